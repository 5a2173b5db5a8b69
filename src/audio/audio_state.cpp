#include "audio/audio_state.h"

#include "audio/al/al_library.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/legacy_music.h"
#include "audio/legacy/sound_table.h"

void Audio_ResetState() {
    Sound_FreeAll();  // the legacy records before the engine's state, while the library is still open
    AudioEngine_ResetState();
    Music_ResetState();
    Sound_ResetState();
    AudioLibrary_ResetState();
}
