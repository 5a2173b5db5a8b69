#include "support/subsystem_reset.h"

#include "core/compiled_link.h"
#include "core/core_state.h"
#include "core/function_registry.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "runner/asset_file.h"
#include "runner/shell_state.h"

namespace testsupport {

void ResetCoreRegistries() { Core_ResetState(); }

void ResetLoaderReaders() { ChunkReader_ResetAll(); }

void ResetStartupSlots() {
    TKLFamily_ResetAll();
}

}  // namespace testsupport
