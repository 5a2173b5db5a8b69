#include "core/core_state.h"

#include <cstring>

#include "core/c_random.h"
#include "core/code.h"
#include "core/debug_collect.h"
#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/gc.h"
#include "core/instance_fwd.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/value_convert.h"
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
    // The interpreter's in-line context as a new program has it, but for the instance host that start-up
    // installs once and the idle built-in name (every call puts back the one it found: a reset sits
    // outside them, or inside one that puts it back).
    InstanceWorld* const world = Instance_World();
    const char* const name = Builtin_CurrentName();
    VM_InlineContext().gcOwners.Release();
    // Copied as bytes from a constant one, padding included, so that it is byte for byte a fresh one.
    static constexpr VMInlineContext kFresh{};
    std::memcpy(static_cast<void*>(&VM_InlineContext()), &kFresh, sizeof kFresh);
    Instance_SetWorld(world);
    Builtin_SetCurrentName(name);
}

void Core_FreeAllObjects() {
    const bool dispose = ObjectPools_DisposeEnabled();
    ObjectPools_SetDisposeEnabled(false);
    const QDObjectTable& t = Object_Table();
    // Freeing an object can free others it owns (an owned pointer value): walk again until a pass frees none.
    while (t.count > 0) {
        const int32_t before = t.count;
        for (int32_t i = 0; i < t.capacity; ++i) {
            QDObjectBase* obj = t.items[i];
            if (!obj) continue;
            if (obj->kind == OBJECT_KIND_INSTANCE) {
                QDObjectTable::Remove(i);
                obj->tableIndex = -1;
                continue;
            }
            if (obj->tableIndex != i) obj->tableIndex = i;
            QDObjectBase_Free(obj);
        }
        if (t.count >= before) break;  // nothing could be taken: do not loop for ever
    }
    ObjectPools_SetDisposeEnabled(dispose);
}
