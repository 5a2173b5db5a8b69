#include "core/core_state.h"

#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/run_state.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"

void Core_ResetState() {
    QDObjectBase_DeleteFreeList();
    CompiledLink_Free();
    Function_FreeAll();
    BuiltinVariable_FreeAll();
    Variable_FreeTables();
    Error_ResetState();
    Run_ResetRunSettings();
}
