#include "lib/lib_state.h"

#include "lib/ds_builtins.h"
#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "lib/fn_date.h"

void Lib_ResetState() {
    DS_FreeAll();
    DS_ChecksEnabled() = true;
    DS_SetPrecision(1e-8);
    Date_UseLocalTime = true;
}
