/*
 * Stores the built-in functions in a growing array and resolves names to ids. Registration appends
 * records, whose positions are their ids, and lookup goes through a hash index built on first use.
 * Whatever adds, moves or frees records must also invalidate that index.
 */
#include "core/function_registry.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/compiled_link.h"
#include "core/memory_manager.h"
#include "core/script.h"
#include "core/vm_exec.h"
#include "core/fresh_state.h"

namespace {
constexpr int32_t kGrowBy = 500;

// Names to ids, for loading games that name thousands of built-ins. Made again whenever the table
// has grown, moved or been emptied since; the first row of a name wins, as a scan from the start would.
struct NameIndex {
    // The keys are views into the records' name fields, so they dangle once the array is
    // reallocated; FindBuiltin rebuilds the map before searching it.
    std::unordered_map<std::string_view, int32_t> ids;
    const FunctionRecord* records = nullptr;
    int32_t count = -1;
};
NameIndex g_NameIndex;

int32_t FindBuiltin(const char* name) {
    NameIndex& x = g_NameIndex;
    if (x.records != Function_Records() || x.count != Function_Count()) {
        x.ids.clear();
        x.ids.reserve(size_t(Function_Count()));
        // emplace leaves an existing key alone, which is what makes the first row of a duplicate
        // name win.
        for (int32_t i = 0; i < Function_Count(); ++i) x.ids.emplace(Function_Records()[i].name, i);
        x.records = Function_Records();
        x.count = Function_Count();
    }
    const auto it = x.ids.find(name);
    return it == x.ids.end() ? -1 : it->second;
}
}  // namespace

void Function_Add(const char* name, BuiltinHandler handler, int32_t argc, uint8_t flag) {
    FunctionTable& t = Function_Table();
    // The array may move here, so pointers to records must not be kept across registrations.
    if (t.count >= t.capacity) {
        t.capacity += kGrowBy;
        t.records = static_cast<FunctionRecord*>(MemoryManager_Realloc(
            t.records, sizeof(FunctionRecord) * static_cast<size_t>(t.capacity),
            "Files\\Code\\Code_Function", 71));
    }
    FunctionRecord& rec = t.records[t.count];
    // Never past the field: a longer name is cut, and the field always ends with a terminator.
    size_t len = name ? strnlen(name, FUNCTION_NAME_MAX) : 0;
    if (len) memcpy(rec.name, name, len);
    rec.name[len] = '\0';
    rec.handler = handler;
    rec.argc = argc;
    rec.flag = flag;
    rec.reserved = -1;
    ++t.count;
    // No real count is -1, so the next lookup rebuilds the index.
    g_NameIndex.count = -1;
}

void Function_AddRows(std::span<const BuiltinRow> rows) {
    for (const BuiltinRow& row : rows)
        if (row.handler) Function_Add(row.name, row.handler, row.argc, row.flag);
}

bool Function_Find(const char* name, int32_t* outId) {
    *outId = -1;
    if (name == nullptr || name[0] == '\0') return false;
    // The order decides who wins a shared name: a script hides an extension function, which hides
    // a built-in.
    int32_t s = Script_Find(name);
    if (s >= 0) {
        *outId = FUNCTION_ID_SCRIPT_BASE + s;
        return true;
    }
    const int32_t e = VM_GetHooks().extensionFind ? VM_GetHooks().extensionFind(name) : -1;
    if (e >= 0) {
        *outId = FUNCTION_ID_EXTENSION_BASE + e;
        return true;
    }
    if (!CompiledLink_Mode() && strcmp(name, "script_execute") == 0) {
        *outId = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    *outId = FindBuiltin(name);
    return *outId >= 0;
}

void Function_Get(int32_t id, const char** outName, BuiltinHandler* outHandler, int32_t* outArgc,
                  uint8_t* outFlag) {
    // The outputs stay untouched for a bad id, so callers should initialise them.
    if (id < 0 || id >= Function_Count()) return;
    const FunctionRecord& rec = Function_Records()[id];
    if (outName) *outName = rec.name;
    if (outHandler) *outHandler = rec.handler;
    if (outArgc) *outArgc = rec.argc;
    if (outFlag) *outFlag = rec.flag;
}

void Function_Replace(const char* name, BuiltinHandler handler) {
    if (name == nullptr) return;
    for (int32_t i = 0; i < Function_Count(); ++i) {
        // Changes only the first match, the row FindBuiltin also returns; its id and the name
        // index stay valid.
        if (strcmp(Function_Records()[i].name, name) == 0) {
            Function_Table().records[i].handler = handler;
            return;
        }
    }
}

void Function_FreeAll() {
    MemoryManager_Free(Function_Table().records);
    Function_Table() = FunctionTable{};
    // The index goes with the records because its keys point into them.
    State_MakeFresh(&g_NameIndex);
}
