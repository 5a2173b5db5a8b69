#include "audio/audio_state.h"

#include "audio/al/al_library.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"

void Audio_ResetState() {
    AudioEngine_ResetState();
    Sound_ResetState();  // the legacy system's records, slots and music, while the library is still open
    AudioLibrary_ResetState();
}
