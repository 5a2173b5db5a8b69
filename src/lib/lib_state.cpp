/*
 * Restores library state in turn: data structures freed, then tables reset, then date state.
 */
#include "lib/lib_state.h"

#include "lib/ds_builtins.h"
#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "lib/fn_date.h"
#include "core/fresh_state.h"
#include "core/memory_manager.h"

void Lib_ResetState() {
    DS_FreeAll();
    DS_ResetTables();
    Date_ResetState();
}
