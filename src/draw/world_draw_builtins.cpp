#include "draw/world_draw_builtins.h"

#include <cstring>

#include "core/function_registry.h"
#include "draw/draw_primitives.h"
#include "draw/layer_draw.h"
#include "gfx/frame.h"
#include "world/instance.h"
#include "world/layer_builtin_args.h"
#include "world/layer_builtins.h"
#include "world/layers.h"
#include "world/mp_grid.h"

namespace {
constexpr uint32_t kTileIndexMask = 0x7FFFF;

double InstanceDepth(CInstance* self) {
    CInstance* inst = Instance_Of(self);
    return inst ? inst->depth : 0.0;
}
}  // namespace

QD_BUILTIN(F_DrawTile) {
    Layer_SetResult(result, -1);
    if (!Layer_CountIs(argc, 5, "draw_tile() - wrong number of arguments")) return;
    const int32_t tileset = QDGetInt32(args, 0, argc);
    LayerTilesetInfo ts;
    if (!Layer_TilesetInfo(tileset, &ts)) {
        DebugConsole()->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t data = uint32_t(QDGetInt32(args, 1, argc));
    if ((data & kTileIndexMask) >= uint32_t(ts.tileCount > 0 ? ts.tileCount : 0)) {
        DebugConsole()->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    DrawRoom_DrawTile(GR_D3D_VisibleRect(), tileset, data, QDGetInt32(args, 2, argc), QDGetFloat(args, 3, argc),
                      QDGetFloat(args, 4, argc), float(InstanceDepth(self)), Layer_State().tilemapGlobalMask);
}

QD_BUILTIN(F_DrawTilemap) {
    Layer_SetResult(result, -1);
    if (!Layer_CountIs(argc, 3, "draw_tilemap() - wrong number of arguments")) return;
    auto* tm = Layer_ElementArg<CRoomLayerTilemap>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_TILEMAP);
    if (!tm) {
        DebugConsole()->Output("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    if (!tm->cells) {
        Error_Show("draw_tilemap() - tilemap element corrupted", false);
        return;
    }
    // The layer offset is not added: the tilemap's top-left cell goes at (x, y).
    DrawRoom_DrawTilemap(GR_D3D_VisibleRect(), nullptr, *tm, QDGetFloat(args, 1, argc), QDGetFloat(args, 2, argc),
                         float(InstanceDepth(self)), Layer_State().tilemapGlobalMask);
}

QD_BUILTIN(F_MpGridDraw) {
    (void)result, (void)self, (void)other;
    const CGrid* g = MotionGrid_Get(QDGetInt32(args, 0, argc));
    if (!g) return;
    for (int32_t h = 0; h < g->hcells; ++h)
        for (int32_t v = 0; v < g->vcells; ++v) {
            const float x1 = float(int64_t(g->left) + int64_t(h) * g->cellWidth);
            const float y1 = float(int64_t(g->top) + int64_t(v) * g->cellHeight);
            const uint32_t c = g->cells[size_t(h) * size_t(g->vcells) + size_t(v)] < 0 ? 0x0000FFu : 0x008000u;
            GR_Draw_RectangleColour(x1, y1, x1 + float(g->cellWidth), y1 + float(g->cellHeight), c, c, c, c, false);
        }
}

void LayerFunctions_Register() {
    for (LayerBuiltinTable t : {LayerBuiltins_Layers(), LayerBuiltins_Elements(), LayerBuiltins_Tilemaps()})
        for (int i = 0; i < t.count; ++i) {
            const LayerBuiltinEntry& e = t.entries[i];
            Function_Add(e.name, e.handler, e.argc, 1);
            if (std::strcmp(e.name, "tilemap_get_cell_y_at_pixel") == 0) Function_Add("draw_tilemap", F_DrawTilemap, 3, 1);
            if (std::strcmp(e.name, "tilemap_set_at_pixel") == 0) Function_Add("draw_tile", F_DrawTile, 5, 1);
        }
}
