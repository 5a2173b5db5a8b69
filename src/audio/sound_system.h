// The two sound systems side by side: the legacy sound table (audio/legacy/) and the newer audio engine
// (audio/engine/) never call each other; what chooses between them for a whole game lives here, above
// both: which of them the SOND and AUDO chunks feed, and the frame's tick of both.
#pragma once

struct ChunkContext;

// The SOND chunk: the engine's asset sounds in new-audio mode, else the legacy table.
bool Sounds_ReadChunk(const ChunkContext& chunk);
// The game file's AUDO chunk: the engine's group-0 sound bytes in new-audio mode, else the legacy
// records' sample data.
bool Waves_ReadChunk(const ChunkContext& chunk);
// The frame's sound work (the engine's per-frame call): the legacy fades and the audio engine's tick,
// nothing when audio is switched off.
void SoundTick();
