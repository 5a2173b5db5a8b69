// The global JSON object: parse into script values (objects become plain objects, arrays Arrays, true and
// false the numbers 1 and 0, null undefined; script/json_text.h reads plain JSON directly and hands every
// other text to json-c's tokener) and stringify through the runner's
// JSON writer (json-c's spaced layout, numbers with six decimals). No reviver, replacer or spacing.
#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "lib/json_value.h"
#include "script/json_text.h"
#include "script/library_objects.h"

namespace {
QD_BUILTIN(JSON_Parse) {
    RValue undefinedValue = RValue::Undefined();
    RValue text = RValue::Undefined();
    const int rc = F_JS_ToString(&text, argc > 0 ? &args[0] : &undefinedValue);
    if (rc == JS_THROWN) return;
    if (rc != JS_DONE || !RValue_GetText(&text)) {
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* s = RValue_GetText(&text);
    RValue_ReleaseToUndefined(&result);
    // Plain JSON is read straight into values; anything else (errors included) is json-c's to judge.
    if (JSONText_ReadDirect(s, &result)) return;
    size_t end = 0;
    switch (JSONText_ReadTokener(s, &result, &end)) {
    case JSONTextStatus::Read: return;
    case JSONTextStatus::Trailing: {
        char message[128];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(end));
        JS_ThrowSyntaxError(message);
        return;
    }
    case JSONTextStatus::Refused: JS_ThrowSyntaxError("JSON.parse - error parsing input data"); return;
    }
}

QD_BUILTIN(JSON_Stringify) {
    RValue undefinedValue = RValue::Undefined();
    std::string text;
    JSON_WriteValue(argc > 0 ? args[0] : undefinedValue, &text);
    RValue_SetString(&result, text.c_str());
}
}  // namespace

void JS_JSON_Init() {
    RValue jsonValue;
    QDObjectBase* json = JS_NewClassObject(&jsonValue, "JSON");
    JS_AddMethod(json, "parse", JSON_Parse, 0, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_AddMethod(json, "stringify", JSON_Stringify, 0, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_BindGlobal("JSON", json, 0);
}
