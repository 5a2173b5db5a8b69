// Resets of the process-wide state that tests change, one per subsystem, so that every test puts a
// subsystem back the same way.
#pragma once

namespace testsupport {

// Core: Core_ResetState (the script objects' free list, the compiled link, the built-in and built-in
// variable registries, the variable tables and the error state).
void ResetCoreRegistries();
// Runner: the asset loader's chunk readers.
void ResetLoaderReaders();
// Runner: the start-up's hooks, built-in family slots and release steps.
void ResetStartupSlots();

}  // namespace testsupport
