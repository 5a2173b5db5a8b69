#include "core/hook_slots.h"

#include <string>

namespace {
HookTable* g_Tables = nullptr;  // in listing order
}  // namespace

const HookTable* Hooks_List(HookTable* table) {
    HookTable** end = &g_Tables;
    while (*end) end = const_cast<HookTable**>(&(*end)->next);
    *end = table;
    return table;
}

void Hooks_ForEachSlot(void (*each)(const HookSlot& slot, void* context), void* context) {
    for (const HookTable* t = g_Tables; t; t = t->next) t->visit(t->instance, each, context);
}

int Hooks_CheckRequired(void (*report)(const char* line)) {
    struct Check {
        void (*report)(const char*);
        int missing;
    } check{report, 0};
    Hooks_ForEachSlot(
        [](const HookSlot& s, void* c) {
            auto* check = static_cast<Check*>(c);
            if (s.need != HookNeed::required || s.filled) return;
            ++check->missing;
            if (check->report) {
                const std::string line = std::string("The start-up left the hook ") + s.table + "." + s.name + " empty\n";
                check->report(line.c_str());
            }
        },
        &check);
    return check.missing;
}
