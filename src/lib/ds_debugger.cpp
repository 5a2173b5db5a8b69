/*
 * Each function turns a debugger's position into the address of a stored value and assigns through
 * it. Apart from the grid's, they finish in Store, which answers false for a null address. Only
 * the map's takes a lock here.
 */
#include "lib/ds_debugger.h"

#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"

namespace {
bool Store(RValue* slot, const RValue& value) {
    if (!slot) return false;
    *slot = value;
    return true;
}
}  // namespace

bool DsList_SetForDebugger(int32_t index, int32_t position, const RValue& value) {
    CDS_List* l = DS_ListTable().Get(index);
    // GetItem does the range check: a null from it makes Store answer false.
    return l && Store(l->GetItem(position), value);
}

bool DsMap_SetForDebugger(int32_t index, int32_t n, const RValue& value) {
    // Held to the end of the function, so the entry found stays valid until its value is replaced.
    DsMutexHold hold;
    CDS_Map* m = DS_MapTable().Get(index);
    if (!m || n < 0 || n >= m->Size()) return false;
    int32_t i = 0;
    DsMapEntry* found = nullptr;
    m->ForEach([&](DsMapEntry& e) {
        if (i++ == n) found = &e;
    });
    return found && Store(&found->value, value);
}

bool DsStack_SetForDebugger(int32_t index, int32_t position, const RValue& value) {
    CDS_Stack* s = DS_StackTable().Get(index);
    if (!s || position < 0 || position >= s->m_count) return false;
    // Counts down from the top: with 5 items, position 1 is slot 3.
    return Store(&s->m_items[s->m_count - 1 - position], value);
}

bool DsQueue_SetForDebugger(int32_t index, int32_t position, const RValue& value) {
    CDS_Queue* q = DS_QueueTable().Get(index);
    if (!q || position < 0 || position >= q->Size()) return false;
    // Live items start at m_head, so with m_head 2 position 1 is slot 3.
    return Store(&q->m_items[q->m_head + position], value);
}

bool DsPriority_SetForDebugger(int32_t index, int32_t position, const RValue& value) {
    CDS_Priority* p = DS_PriorityTable().Get(index);
    if (!p || position < 0 || position >= p->m_count) return false;
    // Only the value changes; the priority is not touched.
    return Store(&p->m_values[position], value);
}

bool DsGrid_SetForDebugger(int32_t index, int32_t column, int32_t row, const RValue& value) {
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g || !g->Inside(column, row)) return false;
    g->SetCell(column, row, value);
    return true;
}
