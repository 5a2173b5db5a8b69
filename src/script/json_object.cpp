// The global JSON object: parse through json-c's tokener into script values (objects become plain objects,
// arrays Arrays, true and false the numbers 1 and 0, null undefined) and stringify through the runner's
// JSON writer (json-c's spaced layout, numbers with six decimals). No reviver, replacer or spacing.
#include <json-c/json.h>

#include <cstdio>
#include <cstring>

#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "lib/json_value.h"
#include "script/library_objects.h"

namespace {
void ValueFromJSON(json_object* value, RValue* out);

void ObjectFromJSON(json_object* value, RValue* out) {
    RValue made;
    QDObjectBase* obj = JS_NewPlainObject(&made);
    GC_PushOwner(obj);
    json_object_object_foreach(value, name, item) {
        RValue v;
        v.kind = VALUE_UNDEFINED;
        ValueFromJSON(item, &v);
        JS_DefineValue(obj, name, &v, PROPERTY_ALL);
    }
    GC_PopOwner();
    *out = std::move(made);
}

void ArrayFromJSON(json_object* value, RValue* out) {
    const size_t n = json_object_array_length(value);
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(n));
    if (!arr) return;
    GC_PushOwner(arr);
    QDObjectBase* store = JS_ElementStore(arr);
    for (size_t i = 0; i < n; ++i) {
        RValue v;
        v.kind = VALUE_UNDEFINED;
        ValueFromJSON(json_object_array_get_idx(value, i), &v);
        JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &v);
    }
    GC_PopOwner();
    *out = std::move(made);
}

// json-c's tokener bounds the nesting (32 levels), so this recursion is bounded too.
void ValueFromJSON(json_object* value, RValue* out) {
    switch (json_object_get_type(value)) {
    case json_type_object: ObjectFromJSON(value, out); break;
    case json_type_array: ArrayFromJSON(value, out); break;
    default: JSON_ToValue(value, out); break;
    }
}

QD_BUILTIN(JSON_Parse) {
    RValue undefinedValue;
    undefinedValue.kind = VALUE_UNDEFINED;
    RValue text;
    text.kind = VALUE_UNDEFINED;
    const int rc = F_JS_ToString(&text, argc > 0 ? &args[0] : &undefinedValue);
    if (rc == JS_THROWN) return;
    if (rc != JS_DONE || !RValue_GetText(&text)) {
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* s = RValue_GetText(&text);
    const size_t length = std::strlen(s);
    json_tokener* tok = json_tokener_new();
    if (!tok) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    // The terminator goes to the tokener too: it ends a number or a word at the end of the text.
    json_object* parsed = json_tokener_parse_ex(tok, s, static_cast<int>(length + 1));
    const json_tokener_error error = json_tokener_get_error(tok);
    const size_t end = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    if (end < length) {
        if (parsed) json_object_put(parsed);
        char message[128];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(end));
        JS_ThrowSyntaxError(message);
        return;
    }
    if (error != json_tokener_success) {
        if (parsed) json_object_put(parsed);
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    RValue_ReleaseToUndefined(&result);
    ValueFromJSON(parsed, &result);
    if (parsed) json_object_put(parsed);
}

QD_BUILTIN(JSON_Stringify) {
    RValue undefinedValue;
    undefinedValue.kind = VALUE_UNDEFINED;
    json_object* j = JSON_FromValue(argc > 0 ? args[0] : undefinedValue);
    RValue_SetString(&result, json_object_to_json_string(j));
    if (j) json_object_put(j);
}
}  // namespace

void JS_JSON_Init() {
    RValue jsonValue;
    QDObjectBase* json = JS_NewPlainObject(&jsonValue);
    json->className = "JSON";
    JS_AddMethod(json, "parse", JSON_Parse, 0, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_AddMethod(json, "stringify", JSON_Stringify, 0, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    JS_BindGlobal("JSON", json, 0);
}
