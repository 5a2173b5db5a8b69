#include "audio/audio_state.h"

#include "audio/al_library.h"
#include "audio/audio_engine.h"
#include "audio/legacy_music.h"
#include "audio/sound_table.h"

void Audio_ResetState() {
    Sound_FreeAll();
    AudioEngine_ResetState();
    Music_ResetState();
    Sound_EndSystem();
    AudioLibrary_ResetState();
}
