#include "audio/audio_state.h"

#include "audio/al_library.h"
#include "audio/audio_engine.h"
#include "audio/sound_table.h"

void Audio_ResetState() {
    Sound_FreeAll();
    AudioEngine_ResetState();
    Sound_EndSystem();
    AudioLibrary_ResetState();
}
