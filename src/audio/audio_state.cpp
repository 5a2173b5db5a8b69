#include "audio/audio_state.h"

#include "audio/al_library.h"
#include "audio/sound_table.h"

void Audio_ResetState() {
    Sound_FreeAll();
    Audio_FreeAll();
    Sound_EndSystem();
    AudioLibrary_ResetState();
}
