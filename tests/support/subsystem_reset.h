// Resets of the process-wide state that tests change, one per subsystem, so that every test puts a
// subsystem back the same way.
#pragma once

namespace testsupport {

// Core: Core_ResetState (the script objects' free list, the compiled link, the built-in and built-in
// variable registries, the variable tables and the error state).
void ResetCoreRegistries();

}  // namespace testsupport
