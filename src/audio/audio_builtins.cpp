#include "audio/audio_builtins.h"

#include "audio/engine/engine_builtins.h"
#include "audio/legacy/legacy_builtins.h"
#include "core/function_registry.h"

// The legacy rows come first, then the engine's: the family's order.
void SoundFunctions_Register() {
    Function_AddRows(LegacySound_BuiltinRows());
    Function_AddRows(AudioEngine_BuiltinRows());
}
