// The built-in variable registry: up to 500 variables (x, image_index, room_speed ...), each with a getter
// and, unless read-only, a setter. A built-in variable's id is its registry index.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// self is the instance whose variable is meant; arrayIndex the combined index (0x80000000: whole value).
using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

constexpr int BUILTIN_VARIABLE_MAX = 500;

struct BuiltinVariableRecord {
    char* name;  // the registry's own copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    uint8_t writable;
    // 0, or the byte offset of the float member of a room instance that the getter gives as a real (it
    // gives it for any room instance and fails for anything else): the interpreter reads it there itself.
    uint32_t floatField;
};

struct BuiltinVariableTable {
    BuiltinVariableRecord records[BUILTIN_VARIABLE_MAX]{};
    int32_t count = 0;
};
// The registry's one state, a constant-initialised static (no guard, no call): the interpreter reads the
// records in line at every built-in variable access. Only the registry and the readers below name it.
inline BuiltinVariableTable& BuiltinVariable_Table() {
    constinit static BuiltinVariableTable table;
    return table;
}
// The records by id (the interpreter reads them directly; only BuiltinVariable_Add and its kin write them).
inline const auto& BuiltinVariable_Records() { return BuiltinVariable_Table().records; }
inline int32_t BuiltinVariable_Count() { return BuiltinVariable_Table().count; }

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Puts its owner's accessors into a variable registered before (in its place, with stand-ins): the
// owner sits above the registering layer. False when no variable has that name.
bool BuiltinVariable_SetAccessors(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Notes that a variable's getter gives the float member at that byte offset of a room instance as a real
// (BuiltinVariableRecord::floatField); new accessors drop the note. False when no variable has that name.
bool BuiltinVariable_SetFloatField(const char* name, uint32_t offset);
int32_t BuiltinVariable_Find(const char* name);
const char* BuiltinVariable_GetName(int32_t index);
void BuiltinVariable_FreeAll();

