// The table of built-in functions. Each registration gets a dense index; compiled game code calls by index,
// bytecode by the id of its call instruction. Function_Find maps any function name into the one id space:
//   0 .. count-1      a built-in (its registry index)
//   100000 + s        script s
//   499999            script_execute while the runner executes bytecode
//   500000 + e        extension function e
//   -1                not found
#pragma once
#include <cstdint>
#include <span>

#include "core/builtin_handler.h"

constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

// The longest registered name has 64 characters; the field keeps it whole with its terminator.
constexpr int FUNCTION_NAME_MAX = 64;

struct FunctionRecord {
    char name[FUNCTION_NAME_MAX + 1];  // first field: error texts and stack frames read the name through it
    BuiltinHandler handler;
    int32_t argc;      // declared count, -1 for variable; not enforced by callers
    uint8_t flag;      // 0 or 1, stored and handed out
    int32_t reserved;  // -1
};

struct FunctionTable {
    // The registry (main thread; written at start-up and by Function_Replace).
    FunctionRecord* records = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
// The registry's one state, a constant-initialised static (no guard, no call): the interpreter's call paths
// read it in line. Only the registry and core's inline readers below name it.
inline FunctionTable& Function_Table() {
    constinit static FunctionTable table;
    return table;
}
inline const FunctionRecord* Function_Records() { return Function_Table().records; }
inline int32_t Function_Count() { return Function_Table().count; }

// One row of a family's table: every family registers through Function_AddRows, in its table's order.
// A row without a handler names a built-in whose group is not built yet: it is not registered (a game that
// calls it fails its load with "Unable to find function").
struct BuiltinRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argc;      // declared count, -1 for variable
    uint8_t flag = 0;  // stored in the record as given
};
void Function_AddRows(std::span<const BuiltinRow> rows);
// One record; the families go through Function_AddRows.
void Function_Add(const char* name, BuiltinHandler handler, int32_t argc, uint8_t flag);
bool Function_Find(const char* name, int32_t* outId);
// Reads record id into the given outputs (any may be null); nothing is written for an id out of range.
void Function_Get(int32_t id, const char** outName, BuiltinHandler* outHandler, int32_t* outArgc,
                  uint8_t* outFlag);
void Function_Replace(const char* name, BuiltinHandler handler);
void Function_FreeAll();

