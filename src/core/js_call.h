// Function objects and their calls: script functions (a code entry run by the interpreter) and native
// ones (a built-in handler), with the call's this, the padding of declared parameters, the arguments
// object, and the construct and hasInstance hooks that `new` and `instanceof` call.
// A call that leaves an exception in flight reports JS_THROWN to its caller, which passes it on.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"
#include "core/function_object.h"
#include "core/value.h"

class CScript;

// How JS_RunFunction is called: a getter or setter (no padding, no bound this) or an ordinary call.
enum JSRunMode { JS_RUN_CALL, JS_RUN_GETTER, JS_RUN_SETTER };
// Runs F's body with this as self and other: the script through the interpreter (a locals object linked
// to F's captured scope, the arguments object when the body uses it), else the native handler, else a
// built-in variable's getter or setter kept in "[[Call_Cpp_Builtin]]".
void JS_RunFunction(CScriptRef* f, QDObjectBase* self, RValue* out, int argc, RValue* args, JSRunMode mode);

int JS_CallFunction(QDObjectBase* self, RValue* out, CScriptRef* f, int argc, RValue* args);
int JS_CallIfFunction(QDObjectBase* self, RValue* out, const RValue* v, int argc, RValue* args);
void JS_CreateArgumentsObject(RValue* out, CScriptRef* f, int argc, const RValue* args, bool strict);
void JS_DefaultConstruct(RValue& out, CScriptRef* f, CInstance* other, int argc, RValue* args);
int JS_DefaultHasInstance(CScriptRef* f, RValue* v);
bool JS_IsCallable(const RValue* v);
bool JS_IsFunctionObject(const QDObjectBase* obj);
QD_BUILTIN(JS_ThrowTypeErrorFunction);

// A script function object for a script (prototype Function.prototype, slot 0 its own "FunctionPrototype"
// object, "length" its declared argument count).
CScriptRef* JS_NewScriptFunction(RValue* out, CScript* script);
// A native function object around a handler ("length" given, attributes 0).
CScriptRef* JS_NewNativeFunction(RValue* out, BuiltinHandler handler, int32_t length);
// True while a thrown value is on its way to a handler.
bool JS_ExceptionInFlight();
// An accessor pair whose getter and setter are native function objects around runtime handlers (either may
// be null: that half then calls nothing).
QDObjectBase* JS_CreateAccessorPair(BuiltinHandler getter, BuiltinHandler setter);
