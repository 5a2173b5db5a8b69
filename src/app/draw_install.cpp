/*
 * Connects 2-D drawing to the runner by registration: a callback for the graphic built-ins, the
 * text drawer, and readers for the sprite, background and font chunks.
 */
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
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "world/tile_builtins.h"
#include "world/world_hooks.h"
#include "runner/shell_state.h"
#include "world/world_install.h"

namespace {
// The graphic built-ins in their slot and the text drawer.
void InstallDrawRoad() {
    // The tile functions share the graphic slot's callback, so replacing this callback would drop
    // both sets.
    TKLFamily_Set(TKL_GRAPHIC, [] {
        GraphicFunctions_Register();
        TileFunctions_Register();
    });
    Draw_SetTextDrawer(TextModule_Get());
}

// Sprites, backgrounds and fonts: their chunk readers.
void InstallSpritesAndBackgrounds() {
    ChunkReader_Set(asset::kTagSPRT, Sprite_Load);
    ChunkReader_Set(asset::kTagBGND, Background_Load);
    ChunkReader_Set(asset::kTagFONT, Font_Load);
}
}  // namespace

void App_InstallDraw() {
    InstallDrawRoad();
    InstallSpritesAndBackgrounds();
}
