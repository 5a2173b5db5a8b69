// The newer audio engine's chunk readers: the asset sounds of the SOND chunk (kind, file name, gain,
// group and AUDO index of each), the audio groups of AGRP, and the sound bytes of the game file's own
// AUDO chunk (group 0). Each checks every count and offset against the file and fails with "Format
// error loading <chunk>".
#pragma once

struct ChunkContext;

bool Audio_Load(const ChunkContext& chunk);       // SOND (new-audio mode: audio/sound_system.h chooses)
bool AudioGroup_Load(const ChunkContext& chunk);  // AGRP; nothing on the legacy system
bool Audio_ReadAUDO(const ChunkContext& chunk);   // AUDO of the game's file (group 0)
void Audio_Prepare();  // makes the mixer data of group 0's sounds
