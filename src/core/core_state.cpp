#include "core/core_state.h"

#include "core/c_random.h"
#include "core/code.h"
#include "core/debug_collect.h"
#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/vm_exec.h"

void Core_ResetState() {
    Script_FreeAll();
    Code_FreeTable();
    QDObjectBase_DeleteFreeList();
    CompiledLink_Free();
    Function_FreeAll();
    BuiltinVariable_FreeAll();
    Variable_FreeTables();
    Error_ResetState();
    Profiler_Free();
    Debug_ResetCollectors();
    VM_ResetState();
    JS_ResetObjectState();
    JS_ResetErrorState();
    JS_ResetConvertState();
    Run_ResetRunSettings();
    RunnerFlags_ResetState();
    CRandom_Seed(1);  // the C library generator's state before any seeding
}
