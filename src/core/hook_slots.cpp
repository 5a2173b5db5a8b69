/*
 * Chains hook tables into one list through their own next links, and walks it afresh on each query
 * to report the slots as they stand then.
 */
#include "core/hook_slots.h"

#include <string>

namespace {
// Null before any dynamic initialiser runs, so tables in other sources can list themselves in any
// order.
HookTable* g_Tables = nullptr;  // in listing order
}  // namespace

const HookTable* Hooks_List(HookTable* table) {
    // Walks links, not tables, so an empty list needs no special case.
    HookTable** end = &g_Tables;
    while (*end) end = const_cast<HookTable**>(&(*end)->next);
    *end = table;
    return table;
}

std::vector<HookSlot> Hooks_AllSlots() {
    std::vector<HookSlot> all;
    for (const HookTable* t = g_Tables; t; t = t->next) {
        const std::vector<HookSlot> slots = t->slots();
        all.insert(all.end(), slots.begin(), slots.end());
    }
    return all;
}

std::vector<std::string> Hooks_EmptyRequired() {
    std::vector<std::string> lines;
    for (const HookSlot& s : Hooks_AllSlots())
        if (s.need == HookNeed::required && !s.filled)
            lines.push_back(std::string("The start-up left the hook ") + s.table + "." + s.name + " empty\n");
    return lines;
}
