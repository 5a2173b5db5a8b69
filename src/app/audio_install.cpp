#include "app/audio_install.h"

#include "audio/sound_table.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/constants.h"
#include "runner/load_game.h"
#include "engine/startup.h"

void App_InstallAudio() {
    ChunkReader_Set(asset::kTagSOND, Sounds_ReadChunk);
    // The output starts before the preloaded sounds ask it for their hardware sounds.
    LoadGame_Hooks().soundPrepare = [] {
        Sound_StartSystem();
        return Sound_Prepare();
    };
    Asset_Finders().sound = Sound_Find;
    Asset_Finders().audio = Audio_Find;
    ReleaseStep_Set(RELEASE_SOUNDS, [] {
        Sound_FreeAll();
        Audio_FreeAll();
    });
}
