// Engine routines seen as script objects: function objects that stand for a built-in variable's getter
// or setter (called through their "[[Call_Cpp_Builtin]]" property), accessor pairs made of two such
// functions, and the table of built-in variables that belong to the namespace object "tk" rather than to
// every instance. Here, below the world and the script library, because both the instance constructor and
// the global object's builder make them.
#pragma once
#include <cstdint>

#include "core/value.h"

class CScriptRef;
class QDObjectBase;
struct BuiltinVariableRecord;

// A function object holding the routine ("length" given); no class, prototype or object hooks of its own.
CScriptRef* JS_WrapNativeFunction(RValue* out, const BuiltinVariableRecord* routine, int32_t length);
// The construct hook of wrapped functions: a new plain object.
void JS_NativeConstruct(RValue& result, CScriptRef* function, CInstance* other, int argc, RValue* args);
// An accessor pair of the record's getter ("length" 0) and setter ("length" 1); a missing one stays unset.
QDObjectBase* JS_CreateNativeAccessor(const BuiltinVariableRecord* record);
// True for the built-in variables of the namespace object; every other one belongs to each instance.
bool JS_IsBuiltinVariableName(const char* name);
// Whose built-in variables an object gets as accessors: the namespace object's, or every other one
// (each instance's).
enum class BuiltinVariableOwner : uint8_t { Namespace, Instance };
// Gives `target` an enumerable accessor property for each registered built-in variable of that owner,
// replacing what the name held.
void JS_AddBuiltinVariableAccessors(QDObjectBase* target, BuiltinVariableOwner owner);
// Gives a new instance the accessors of every built-in variable that is not the namespace object's.
void JS_AddInstanceAccessors(QDObjectBase* instance);
