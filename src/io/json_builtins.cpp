#include "io/json_builtins.h"

#include <cstdio>
#include <string>

#include "lib/json_value.h"

QD_BUILTIN(F_JsonEncode) {
    const int32_t map = BuiltinArgs{args, argc}.Int();
    std::string text;
    JSON_EncodeMap(map, &text);
    RValue_SetString(&result, text.c_str());
}

// A text that is no JSON object is wrapped under the key "default"; a number becomes its text with two
// decimals.
QD_BUILTIN(F_JsonDecode) {
    const char* text = argc > 0 ? RValue_GetText(&args[0]) : nullptr;
    if (text) return RValue_SetReal(&result, JSON_DecodeText(text));
    const double d = argc > 0 ? BuiltinArgs{args, argc}.Real() : 0.0;
    char wrapped[512];
    std::snprintf(wrapped, sizeof wrapped, "{ \"default\" : \"%.2f\" }", d);
    RValue_SetReal(&result, JSON_DecodeToMap(wrapped, -1));
}
