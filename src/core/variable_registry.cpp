/*
 * Keeps the built-in variables in a fixed table and finds them by name through a hash map that
 * holds table indices. Adding a variable fills the next record and maps its name; later changes
 * look the name up and overwrite that record in place, so its id stays the same. Freeing empties
 * table and map together, and ids start from 0 again.
 */
#include "core/variable_registry.h"

#include <string_view>
#include <unordered_map>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/variable_ids.h"


namespace {
// The registry's refusals are printed: no dialog can be shown this early.
void ShowMessage(const char* text) {
    if (MainConsole()) MainConsole()->Output("%s\n", text);
}

// Name -> index, keyed by the registry's own copies (alive until FreeAll clears the map).
std::unordered_map<std::string_view, int32_t>& NameMap() {
    static std::unordered_map<std::string_view, int32_t> map;
    return map;
}
}  // namespace

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    // With 500 records in use the new variable is dropped; the caller gets no result, only the
    // printed message.
    if (BuiltinVariable_Count() >= BUILTIN_VARIABLE_MAX) {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableRecord& rec = BuiltinVariable_Table().records[BuiltinVariable_Count()];
    MemoryManager_Free(rec.name);
    rec.name = String_Duplicate(name);
    rec.getter = getter;
    rec.setter = setter;
    rec.writable = setter != nullptr ? 1 : 0;
    rec.floatField = 0;
    // The count is still the new record's index here: the first variable gets 0. emplace keeps an
    // existing entry, so a repeated name takes a new record while lookups still give the first.
    NameMap().emplace(std::string_view(rec.name ? rec.name : ""), BuiltinVariable_Count());
    ++BuiltinVariable_Table().count;
}

bool BuiltinVariable_SetAccessors(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    const int32_t index = BuiltinVariable_Find(name);
    if (index < 0) return false;
    BuiltinVariableRecord& rec = BuiltinVariable_Table().records[index];
    rec.getter = getter;
    rec.setter = setter;
    rec.writable = setter != nullptr ? 1 : 0;
    // The offset described the old getter, so BuiltinVariable_SetFloatField has to come after this
    // call.
    rec.floatField = 0;
    return true;
}

bool BuiltinVariable_SetFloatField(const char* name, uint32_t offset) {
    const int32_t index = BuiltinVariable_Find(name);
    if (index < 0) return false;
    BuiltinVariable_Table().records[index].floatField = offset;
    return true;
}

int32_t BuiltinVariable_Find(const char* name) {
    // A string_view cannot be built from a null pointer.
    if (name == nullptr) return -1;
    auto& map = NameMap();
    auto it = map.find(std::string_view(name));
    return it == map.end() ? -1 : it->second;
}

const char* BuiltinVariable_GetName(int32_t index) {
    if (index < 0 || index >= BuiltinVariable_Count()) return "<unknown built-in variable>";
    return BuiltinVariable_Records()[index].name;
}

void BuiltinVariable_FreeAll() {
    // Names go before the reset below, which overwrites their pointers.
    for (auto& rec : BuiltinVariable_Table().records) MemoryManager_Free(rec.name);
    BuiltinVariable_Table() = BuiltinVariableTable{};
    NameMap().clear();
    Variable_FreeGlobalMarks();
}
