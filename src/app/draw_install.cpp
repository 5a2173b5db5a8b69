#include "app/draw_install.h"

#include <vector>

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "draw/font.h"
#include "draw/text_draw.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "lib/ds_map.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "world/tile_builtins.h"
#include "world/world_hooks.h"
#include "runner/shell_state.h"
#include "world/world_install.h"

namespace {
// The graphic built-ins in their slot and the texture-page handles forgotten with the textures at its end.
void InstallDrawRoad() {
    TKLFamily_Set(TKL_GRAPHIC, [] {
        GraphicFunctions_Register();
        TileFunctions_Register();
    });
    g_TextDrawer = TextModule_Get();
    ReleaseStep_Set(RELEASE_TEXTURES, [] {
        TextureHandle_Reset();
        GR_Texture_FreeAll();
    });
    // OPTN "@@DrawColour" is stored whole into the packed draw colour when the options are read, and
    // game start puts it back in newer mode.
    LoadGame_Hooks().setDrawColour = GR_Draw_SetPackedColour;
}

// Sprites and backgrounds: their chunk readers, the life of their tables, and what they call in other
// subsystems (asynchronous-event maps). The world's tables are emptied with them.
void InstallSpritesAndBackgrounds() {
    ChunkReader_Set(asset::kTagSPRT, Sprite_Load);
    ChunkReader_Set(asset::kTagBGND, Background_Load);
    ChunkReader_Set(asset::kTagFONT, Font_Load);
    LoadGame_Hooks().emptyAssetTables = [] {
        Sprite_ClearTable();
        Background_ClearTable();
        Font_Reset();
        World_EmptyAssetTables();
    };
    ReleaseStep_Set(RELEASE_SPRITES, Sprite_FreeAll);
    ReleaseStep_Set(RELEASE_BACKGROUNDS, Background_FreeAll);
    ReleaseStep_Set(RELEASE_FONTS, [] {
        Font_FreeAll();
        GR_Text_Shutdown();
    });
    Sprite_Hooks().createAsyncMap = [](int count, const char* const* keys, const double* numbers,
                                       const char* const* texts) {
        std::vector<DsMapPair> pairs(size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) pairs[size_t(i)] = DsMapPair{keys[i], numbers[i], texts[i]};
        return DsMap_CreateFromPairs(count, pairs.data());
    };
}
}  // namespace

void App_InstallDraw() {
    InstallDrawRoad();
    InstallSpritesAndBackgrounds();
}
