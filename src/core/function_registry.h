// The table of built-in functions. Each registration gets a dense index; compiled game code calls by index,
// bytecode by the id of its call instruction. Function_Find maps any function name into the one id space:
//   0 .. count-1      a built-in (its registry index)
//   100000 + s        script s
//   499999            script_execute while the runner executes bytecode
//   500000 + e        extension function e
//   -1                not found
#pragma once
#include <cstdint>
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

// The registry (main thread; written at start-up and by Function_Replace).
extern FunctionRecord* g_FunctionRecords;
extern int32_t g_FunctionCount;
extern int32_t g_FunctionCapacity;

void Function_Add(const char* name, BuiltinHandler handler, int32_t argc, uint8_t flag);
bool Function_Find(const char* name, int32_t* outId);
// Reads record id into the given outputs (any may be null); nothing is written for an id out of range.
void Function_Get(int32_t id, const char** outName, BuiltinHandler* outHandler, int32_t* outArgc,
                  uint8_t* outFlag);
void Function_Replace(const char* name, BuiltinHandler handler);
void Function_FreeAll();

