// The two sound systems side by side: the legacy sound table (audio/legacy/) and the newer audio engine
// (audio/engine/) never call each other; what chooses between them for a whole game lives here, above
// both: which of them the SOND and AUDO chunks feed, which form of a built-in runs, and the frame's tick
// of both.
#pragma once
#include "audio/al/al_library.h"
#include "core/builtin_handler.h"

struct ChunkContext;

// A built-in written once for each system: the newer engine's form when the loaded game chose it, else the
// legacy system's. Rows name BySoundSystem<NewForm, LegacyForm>; no handler tests the mode itself.
template <BuiltinHandler NewForm, BuiltinHandler LegacyForm>
QD_BUILTIN(BySoundSystem) {
    (NewAudioMode() ? NewForm : LegacyForm)(result, self, other, argc, args);
}
// The form of a built-in on the system where it does nothing: no argument read, the result left undefined.
QD_BUILTIN(SoundSystem_NoEffect);

// The SOND chunk: the engine's asset sounds in new-audio mode, else the legacy table.
bool Sounds_ReadChunk(const ChunkContext& chunk);
// The game file's AUDO chunk: the engine's group-0 sound bytes in new-audio mode, else the legacy
// records' sample data.
bool Waves_ReadChunk(const ChunkContext& chunk);
// The frame's sound work (the engine's per-frame call): the legacy fades and the audio engine's tick,
// nothing when audio is switched off.
void SoundTick();
