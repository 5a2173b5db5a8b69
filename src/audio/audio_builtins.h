// The sound family's built-ins: the legacy system's (audio/legacy/legacy_builtins.h) and the newer
// engine's (audio/engine/engine_builtins.h), each kept beside its system.
#pragma once

// Registers the family's rows in its order (the slot of the sound family).
void SoundFunctions_Register();
