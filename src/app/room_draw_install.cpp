// Room drawing's connections: the draw phase and screen sizing the world calls, the surface stack's views,
// the cursor's mouse position and the GUI mapping.
#include "app/room_draw_install.h"

#include "assets/background.h"
#include "assets/background_table.h"
#include "draw/draw_hooks.h"
#include "draw/layer_draw.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "gfx/frame.h"
#include "gfx/surfaces.h"
#include "input/io_state.h"
#include "engine/startup.h"
#include "runner/gen8_header.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
// The surface stack's view set-up and GUI view through the room drawer.
void InstallSurfaceViews() {
    Surface_Hooks().setView = [](float x, float y, float w, float hh, float angle) {
        if (Runner_NewerMode()) View_SetProjection(x, y, w, hh, angle);
        else GR_D3D_SetViewArea(x, y, w, hh, angle);
    };
    Surface_Hooks().drawingGui = GUI_InPass;
    Surface_Hooks().setGuiView = DrawRoom_SetGUIView;
}

// Tile sets and the drawing of tiles and tilemaps for the layer built-ins (draw_tile, draw_tilemap).
void InstallTileDrawing() {
    WorldHooks& l = World_Hooks();
    l.drawTile = [](int32_t tileset, uint32_t data, int32_t frame, float x, float y, float depth) {
        DrawRoom_DrawTile(GR_D3D_VisibleRect(), tileset, data, frame, x, y, depth, Layer_State().tilemapGlobalMask);
    };
    l.drawTilemap = [](const CRoomLayerTilemap* t, float x, float y, float depth) {
        DrawRoom_DrawTilemap(GR_D3D_VisibleRect(), nullptr, *t, x, y, depth, Layer_State().tilemapGlobalMask);
    };
}
}  // namespace

void App_InstallRoomDraw() {
    // The cursor sprite follows the mouse in window pixels.
    Draw_InputHooks().cursorPosition = [](int32_t* x, int32_t* y) {
        IO_PointerFramePosition(0, x, y);
    };

    InstallSurfaceViews();
    InstallTileDrawing();
}
