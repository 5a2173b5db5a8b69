#include "lib/lib_state.h"

#include "lib/ds_builtins.h"
#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "lib/fn_date.h"
#include "core/fresh_state.h"
#include "core/memory_manager.h"

namespace {
// The emptied table given back whole: a fresh program hands out ids from 0 again.
template <typename T>
void ForgetSlots(DsIndexTable<T>& table) {
    QD_FREE(table.slots);
    table = DsIndexTable<T>{};
}
}  // namespace

void Lib_ResetState() {
    DS_FreeAll();
    ForgetSlots(DS_MapTable());
    ForgetSlots(DS_ListTable());
    ForgetSlots(DS_StackTable());
    ForgetSlots(DS_QueueTable());
    ForgetSlots(DS_GridTable());
    ForgetSlots(DS_PriorityTable());
    State_MakeFresh(&g_DsTables);
    Date_ResetState();
}
