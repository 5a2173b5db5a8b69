#include "audio/audio_state.h"

#include "audio/al_library.h"
#include "audio/audio_engine.h"
#include "audio/legacy_music.h"
#include "audio/sound_table.h"

void Audio_ResetState() {
    Sound_FreeAll();  // the legacy records before the engine's state, while the library is still open
    AudioEngine_ResetState();
    Music_ResetState();
    Sound_ResetState();
    AudioLibrary_ResetState();
}
