// What the builders of the script-object library share: the argument values of a native method (read
// through BuiltinArgs), the `this` object of a call, results that are objects, and the adding of native
// methods to prototypes and constructors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/builtin_handler.h"
#include "core/function_object.h"
#include "core/value.h"

class QDObjectBase;
class CScriptRef;

// Argument i of a call as a value (null when it was not given): library methods take values of any kind.
inline const RValue* JS_Arg(const BuiltinArgs& a, int i) {
    return i >= 0 && i < a.argc ? &a.args[i] : nullptr;
}
// The byte count of a value's text, read from its string (a string's text ends at its first zero byte,
// so the count is its strlen); 0 for a value that holds no text.
inline size_t JS_TextLength(const RValue* v) {
    return RValue_GetText(v) ? static_cast<size_t>(v->pRefString->length) : 0;
}
// The call's this as a script object (null when there is none).
inline QDObjectBase* JS_ThisObject(CInstance* self) { return reinterpret_cast<QDObjectBase*>(self); }
void JS_SetObjectResult(RValue& result, QDObjectBase* obj);
// A new plain object of the class named, held by holder (the library's prototypes and namespaces).
QDObjectBase* JS_NewClassObject(RValue* holder, const char* className);
// A native function object around handler, added to target under name with the attributes.
CScriptRef* JS_AddMethod(QDObjectBase* target, const char* name, BuiltinHandler handler, int32_t length,
                         uint32_t attributes);
// One row of the library's method tables: a native method's name, handler and declared length.
struct JSMethodRow {
    const char* name;
    BuiltinHandler handler;
    int32_t length;
};
// JS_AddMethod for each row in turn, every method with the same attributes.
void JS_AddMethods(QDObjectBase* target, std::span<const JSMethodRow> rows, uint32_t attributes);
// A constructor's construct hook that runs its call handler (this is ignored by such handlers).
template <BuiltinHandler Handler>
void JS_ConstructWith(RValue& result, CScriptRef*, CInstance* other, int argc, RValue* args) {
    Handler(result, nullptr, other, argc, args);
}
// The Number and String functions' conversion of their first argument (F_JS_ToNumber with toNumber, else
// F_JS_ToString) into out, which keeps its value when no argument is given. False when the conversion
// threw, or failed (a TypeError with message is then thrown).
bool JS_ConvertFirstArg(bool toNumber, int argc, const RValue* args, const char* message, RValue* out);
// The constructor of a library class: a native function around call with construct as its construct hook,
// joined to proto both ways (its prototype slot, with the attributes given, and proto's "constructor").
CScriptRef* JS_NewConstructor(RValue* holder, QDObjectBase* proto, BuiltinHandler call, int32_t length,
                              ConstructHook construct, uint32_t prototypeAttributes);
// Binds a value in the global object with attributes (nothing when there is no global object).
void JS_BindGlobal(const char* name, QDObjectBase* obj, uint32_t attributes);

// The builders of the library start-up, in the order JS_InitLibrary runs them.
void JS_InitFunction();
void JS_InitGlobalObject();
void JS_Object_Init();
void JS_InitArray();
void JS_String_Init();
void JS_Math_Init();
void JS_InitBoolean();
void JS_Number_Init();
void JS_InitDate();
void JS_RegExp_Init();
void JS_JSON_Init();

// The shared handler of the methods the library names but does not provide: ReferenceError
// "unimplemented function".
QD_BUILTIN(JS_Unimplemented);
// The [[GetOwnProperty]] hook of String objects: named properties as stored, canonical indices below the
// length as one-unit strings (enumerable only).
void JS_String_GetOwnProperty(QDObjectBase* obj, RValue* out, const char* name);
// The library's own state back to before its start-up.
void JS_ResetRegExpState();
void JS_ResetDateState();

// Object.prototype.toString on a value (for Array.prototype.toString's fall-back).
QD_BUILTIN(JS_Object_ToString);
// The object a value converts to (a new wrapper for a primitive, the object itself): 0, or 1 for undefined
// and null.
int JS_ObjectFromValue(RValue* out, const RValue* v);
