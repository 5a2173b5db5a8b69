/*
 * Routes both sound chunks by the mode in force when each is read, so the mode must be settled
 * before the first.
 */
#include "audio/sound_system.h"

#include "audio/al/al_library.h"
#include "audio/engine/audio_assets.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"

bool Sounds_ReadChunk(const ChunkContext& c) { return NewAudioMode() ? Audio_Load(c) : Sound_Init(c); }
bool Waves_ReadChunk(const ChunkContext& c) { return NewAudioMode() ? Audio_ReadAUDO(c) : Wave_Init(c); }

QD_BUILTIN(SoundSystem_NoEffect) {}

void SoundTick() {
    if (Audio_SwitchedOff()) return;
    LegacySound_Tick();
    // Runs in either mode.
    Audio_Tick();
}
