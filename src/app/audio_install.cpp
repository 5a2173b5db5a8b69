/*
 * Registers the sound table's reader for the SOND chunk, the only wiring done here.
 */
#include "app/audio_install.h"

#include "audio/sound_table.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/constants.h"
#include "runner/load_game.h"
#include "engine/startup.h"

void App_InstallAudio() {
    ChunkReader_Set(asset::kTagSOND, Sounds_ReadChunk);
}
