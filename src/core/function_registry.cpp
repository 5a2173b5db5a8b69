#include "core/function_registry.h"

#include <cstring>

#include "core/compiled_link.h"
#include "core/memory_manager.h"
#include "core/script.h"

FunctionRecord* g_FunctionRecords = nullptr;
int32_t g_FunctionCount = 0;
int32_t g_FunctionCapacity = 0;

namespace {
constexpr int32_t kGrowBy = 500;
}

void Function_Add(const char* name, BuiltinHandler handler, int32_t argc, uint8_t flag) {
    if (g_FunctionCount >= g_FunctionCapacity) {
        g_FunctionCapacity += kGrowBy;
        g_FunctionRecords = static_cast<FunctionRecord*>(MemoryManager_Realloc(
            g_FunctionRecords, sizeof(FunctionRecord) * static_cast<size_t>(g_FunctionCapacity),
            "Files\\Code\\Code_Function", 71));
    }
    FunctionRecord& rec = g_FunctionRecords[g_FunctionCount];
    // Never past the field: a longer name is cut, and the field always ends with a terminator.
    size_t len = name ? strnlen(name, FUNCTION_NAME_MAX) : 0;
    if (len) memcpy(rec.name, name, len);
    rec.name[len] = '\0';
    rec.handler = handler;
    rec.argc = argc;
    rec.flag = flag;
    rec.reserved = -1;
    ++g_FunctionCount;
}

bool Function_Find(const char* name, int32_t* outId) {
    *outId = -1;
    if (name == nullptr || name[0] == '\0') return false;
    int32_t s = Script_Find(name);
    if (s >= 0) {
        *outId = FUNCTION_ID_SCRIPT_BASE + s;
        return true;
    }
    if (!g_CompiledMode && strcmp(name, "script_execute") == 0) {
        *outId = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    for (int32_t i = 0; i < g_FunctionCount; ++i) {
        if (strcmp(g_FunctionRecords[i].name, name) == 0) {
            *outId = i;
            return true;
        }
    }
    return false;
}

void Function_Get(int32_t id, const char** outName, BuiltinHandler* outHandler, int32_t* outArgc,
                  uint8_t* outFlag) {
    if (id < 0 || id >= g_FunctionCount) return;
    const FunctionRecord& rec = g_FunctionRecords[id];
    if (outName) *outName = rec.name;
    if (outHandler) *outHandler = rec.handler;
    if (outArgc) *outArgc = rec.argc;
    if (outFlag) *outFlag = rec.flag;
}

void Function_Replace(const char* name, BuiltinHandler handler) {
    if (name == nullptr) return;
    for (int32_t i = 0; i < g_FunctionCount; ++i) {
        if (strcmp(g_FunctionRecords[i].name, name) == 0) {
            g_FunctionRecords[i].handler = handler;
            return;
        }
    }
}

void Function_FreeAll() {
    MemoryManager_Free(g_FunctionRecords);
    g_FunctionRecords = nullptr;
    g_FunctionCount = 0;
    g_FunctionCapacity = 0;
}
