// Error objects and the typed throwers.
#include "core/js_errors.h"

#include "core/js_object.h"
#include "core/script_object.h"
#include "core/vm_exec.h"
#include "core/fresh_state.h"

namespace {
// Builds script error objects and throws them. The typed throwers all go through JS_ThrowError,
// which wraps the text in a value, has JS_CreateErrorObject build the object, and hands it to the
// interpreter's throw. The prototype table starts out null, so a prototype must be set for a type
// before its errors can inherit from it.
struct JSErrorState {
    QDObjectBase* prototypes[JS_ERROR_TYPE_COUNT] = {};
};
JSErrorState s_errors;

// Indexed by JSErrorType, so the order must match the enum: JS_TYPE_ERROR is 5 and takes
// "TypeError" here and prototypes[5] above.
const char* const kTypeNames[JS_ERROR_TYPE_COUNT] = {"Error",       "EvalError", "RangeError", "ReferenceError",
                                                     "SyntaxError", "TypeError", "URIError"};
}  // namespace

const char* JS_ErrorTypeName(JSErrorType type) { return kTypeNames[type]; }
QDObjectBase* JS_ErrorPrototype(JSErrorType type) { return s_errors.prototypes[type]; }
void JS_SetErrorPrototype(JSErrorType type, QDObjectBase* proto) { s_errors.prototypes[type] = proto; }
void JS_ResetErrorState() { State_MakeFresh(&s_errors); }

void JS_CreateErrorObject(const char* typeName, QDObjectBase* typePrototype, RValue* out, CInstance*, CInstance*,
                          int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const char* message = a.Has() ? a.TextOrEmpty() : "";
    RValue_ReleaseToUndefined(out);
    QDObjectBase* obj = RValue_NewObject(out);
    JS_SetDefaultHooks(obj);
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    // The class is the same for all types; a TypeError and a RangeError differ only in their name
    // and prototype.
    obj->className = "Error";
    JS_SetPrototype(obj, typePrototype);
    obj->AddString("message", message, 0);
    obj->AddString("name", typeName, 0);
    obj->AddString("callstack", "", 0);
    JS_StoreObjectInSlot(obj, 0, JS_NewConstructorLink(obj), PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

void JS_Throw(const RValue* value) { VM_Throw(value); }

int JS_ThrowError(JSErrorType type, const char* message) {
    RValue text;
    // A null message becomes empty text, so the error object still gets a string as its message.
    RValue_SetString(&text, message ? message : "");
    RValue error = RValue::Undefined();
    JS_CreateErrorObject(kTypeNames[type], s_errors.prototypes[type], &error, nullptr, nullptr, 1, &text);
    JS_Throw(&error);
    return 2;
}

int JS_ThrowRangeError(const char* message) { return JS_ThrowError(JS_RANGE_ERROR, message); }
int JS_ThrowReferenceError(const char* message) { return JS_ThrowError(JS_REFERENCE_ERROR, message); }
int JS_ThrowSyntaxError(const char* message) { return JS_ThrowError(JS_SYNTAX_ERROR, message); }
int JS_ThrowTypeError(const char* message) { return JS_ThrowError(JS_TYPE_ERROR, message); }
