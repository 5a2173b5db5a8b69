// Variable ids and the name tables behind them, and access to a variable of a target.
//   0 .. 9999     a built-in variable (its registry index)
//   100000 + n    slot n of the object holding the variable (instance, global object, "Locals")
//   10000000      the name `arguments` (in the instance-name map)
#pragma once
#include "core/vm_inline_context.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct RValue;
class CInstance;
class QDObjectBase;

constexpr int32_t VARIABLE_SLOT_BASE = 100000;
constexpr int32_t VARIABLE_ID_ARGUMENTS = 10000000;
constexpr int32_t VARIABLE_BUILTIN_LIMIT = 10000;
constexpr int32_t GLOBAL_MARK_COUNT = 10000;

// A name table indexed by slot: capacity fixed at reset, count one past the highest used entry.
struct VariableNameTable {
    std::vector<char*> names;  // size == capacity
    int32_t count = 0;

    void Reset(int32_t capacity);
    int32_t Capacity() const { return static_cast<int32_t>(names.size()); }
    void Set(int32_t slot, const char* name);
    int32_t Find(const char* name) const;
    int32_t FirstEmpty() const;
};

// Hash and equality of the instance-name map that also take a name as a string_view, so that a look-up
// by a C string builds no std::string.
struct VariableNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct VariableLocalNames {
    std::string codeName;
    std::vector<std::string> names;
};

// The name tables of the variables and the marks of the globals.
struct VariableTables {
    VariableNameTable globalNames;
    VariableNameTable instanceNames;
    // Instance-name map (name -> slot) and its entries in insertion order for lookups by slot.
    std::unordered_map<std::string, int32_t, VariableNameHash, std::equal_to<>> instanceMap;
    std::vector<std::pair<int32_t, std::string>> instanceMapOrder;
    std::vector<char*> legacyNames;
    std::vector<VariableLocalNames> localNames;
    uint8_t* globalMarks = nullptr;
    int32_t globalMarkCount = 0;
    // Counts the changes of the instance-name map: a cached lookup is good while it stands.
    uint64_t instanceMapGeneration = 1;
};

// Sizes of this run's tables (set by Variable_InitTables).
int32_t Variable_GlobalCount();
int32_t Variable_InstanceCount();
// The global object: global slot n is its slot n. Made by the loader; global access reads it in line.
inline QDObjectBase* Variable_GlobalObject() { return VM_InlineContext().globalObject; }
inline void Variable_SetGlobalObject(QDObjectBase* value) { VM_InlineContext().globalObject = value; }
// Set by Variable_GetValue (and Variable_GetTargetObjectName) when no instance matched. In line: the
// interpreter clears it around every variable access.
inline bool Variable_NotFound() { return VM_InlineContext().variableNotFound; }
inline void Variable_SetNotFound(bool value) { VM_InlineContext().variableNotFound = value; }
// Bytecode version of the loaded file (below 15: ids name entries of the legacy list).
int32_t Variable_BytecodeVersion();
void Variable_SetBytecodeVersion(int32_t value);
// Whether the generational collector runs (the global object then uses the instance-name map).
bool Variable_GenerationalGC();
void Variable_SetGenerationalGC(bool value);
// The name tables, for readers (the debugger's reports, JSON of instances).
const VariableTables& Variable_Tables();

// ---- names and ids ----
// One past the highest slot number a variable name can have now: the counts the file declared, the
// global, instance and legacy names, and the names added since (never below 16). A slot number at or
// above it, read from code, names no variable.
int32_t Variable_SlotCeiling();
void Variable_InitTables(int32_t globalCount, int32_t instanceCount);
int32_t Variable_Define(const char* name, int32_t scope, int32_t slot);
int32_t Variable_FindId(const char* name);
// Names Variable_FindId has numbered in this run (older bytecode: every variable, locals included).
int32_t Variable_LegacyNameCount();
int32_t Variable_FindGlobalName(const char* name);
int32_t Variable_FindSlot(QDObjectBase* obj, const char* name);
int32_t Variable_LookupSlot(QDObjectBase* obj, const char* name);
int32_t Variable_LookupSlotByName(const char* name);
// Keeps slot numbers 0 and 1 from new names (script objects use them by position).
void Variable_ReservePositionalSlots();
// The same, looked up again only when the name map changed since the cache was filled.
struct VariableSlotCache {
    uint64_t generation = 0;
    int32_t slot = -1;
};
int32_t Variable_LookupSlotCached(const char* name, VariableSlotCache* cache);
// Variable_FindSlot of a name on any object but the global one (the name registered when new), looked up
// again only when the name map changed since the cache was filled.
int32_t Variable_FindSlotCached(const char* name, VariableSlotCache* cache);
const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id);
// kind 0 global, 1 instance, 2 local, 3 any. Locals come from the running bytecode frame's code name.
int32_t Variable_FindForDebugger(const char* name, int32_t kind);
// Local names of code entries from the FUNC chunk's locals block; false on a block that does not fit.
bool Variable_LoadLocalNames(const uint8_t* block, uint32_t blockLength, const uint8_t* file, uint32_t fileLength);
// Appends a name at the next global slot (link load of compiled code).
int32_t Variable_AppendGlobalName(const char* name);
// Frees every name table (end of a run).
void Variable_FreeTables();

// ---- access by target (-3 all, an instance id, an object index) ----
bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_GetValue_Direct(CInstance* inst, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetValue_Direct(CInstance* inst, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_GetInstanceValue(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out);
bool Variable_SetInstanceValue(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value);
const char* Variable_GetTargetObjectName(int32_t target);

// ---- global object and scope chain ----
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_GetInChain(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetInChain(int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_DeleteInChain(int32_t id, int32_t arrayIndex);

// ---- global marks ----
bool Variable_IsMarkedGlobal(int32_t id);
void Variable_InitGlobalMarks();
void Variable_FreeGlobalMarks();

// ---- saved games ----
struct RValueWriter;
struct RValueReader;
void Variable_SaveGlobals(RValueWriter* buffer);
// False, with nothing changed, when the section does not match this run's tables or does not read whole
// (a global count that differs reports "Save game format has changed").
bool Variable_LoadGlobals(RValueReader* buffer);
// The same in two halves, for a load that commits only once every section has been read: the section
// read whole into a holder (null when it does not read whole; formatChanged set when the global count
// differs), then taken over or dropped.
struct SavedGlobals;
SavedGlobals* Variable_ReadGlobals(RValueReader* buffer, bool* formatChanged);
void Variable_CommitGlobals(SavedGlobals* saved);
void Variable_DropGlobals(SavedGlobals* saved);
