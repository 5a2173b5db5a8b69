/*
 * Hands the tests' reset of the core registries on to Core_ResetState, which does the work.
 */
#include "support/subsystem_reset.h"

#include "core/compiled_link.h"
#include "core/core_state.h"
#include "core/function_registry.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"

namespace testsupport {

void ResetCoreRegistries() { Core_ResetState(); }

}  // namespace testsupport
