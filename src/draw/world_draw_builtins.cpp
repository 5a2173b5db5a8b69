/*
 * Script functions that draw one tile, a whole tilemap or a motion-planning grid, plus the
 * registration of the layer function family. The two tile functions check their arguments, then
 * hand the visible rectangle, the calling instance's depth and the global tilemap mask to the room
 * drawer. The grid function draws its rectangles directly. Registration slots the two tile
 * functions in among the world's tilemap rows.
 */
#include "draw/world_draw_builtins.h"

#include <cstring>
#include <span>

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

// Falls back to depth 0 when the caller does not resolve to an instance.
double InstanceDepth(CInstance* self) {
    CInstance* inst = Instance_Of(self);
    return inst ? inst->depth : 0.0;
}
}  // namespace

QD_BUILTIN(F_DrawTile) {
    // Set before the checks, so early exits and a completed draw alike leave -1.
    Layer_SetResult(result, -1);
    if (!Layer_CountIs(argc, 5, "draw_tile() - wrong number of arguments")) return;
    BuiltinArgs a{args, argc};
    const int32_t tileset = a.Int();
    LayerTilesetInfo ts;
    if (!Layer_TilesetInfo(tileset, &ts)) {
        DebugConsole()->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t data = uint32_t(a.Int());
    // Only the low 19 bits are the index: data 0x80005 tests as 5, which needs a count of at least
    // 6. A negative count becomes 0 first, since casting it to unsigned would let huge indices
    // through.
    if ((data & kTileIndexMask) >= uint32_t(ts.tileCount > 0 ? ts.tileCount : 0)) {
        DebugConsole()->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = a.Int();
    const float x = a.Float(), y = a.Float();
    DrawRoom_DrawTile(GR_D3D_VisibleRect(), tileset, data, frame, x, y, float(InstanceDepth(self)),
                      Layer_State().tilemapGlobalMask);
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
    BuiltinArgs a{args, argc};
    // Moves past the tilemap argument, already resolved above, so the next two reads are x and y.
    a.At(1);
    const float x = a.Float(), y = a.Float();
    // The layer offset is not added: the tilemap's top-left cell goes at (x, y).
    DrawRoom_DrawTilemap(GR_D3D_VisibleRect(), nullptr, *tm, x, y, float(InstanceDepth(self)),
                         Layer_State().tilemapGlobalMask);
}

QD_BUILTIN(F_MpGridDraw) {
    const CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int());
    if (!g) return;
    for (int32_t h = 0; h < g->hcells; ++h)
        for (int32_t v = 0; v < g->vcells; ++v) {
            // Widened to 64 bits before multiplying, so large grids do not overflow. With left 10
            // and width 16, column 3 starts at 58.
            const float x1 = float(int64_t(g->left) + int64_t(h) * g->cellWidth);
            const float y1 = float(int64_t(g->top) + int64_t(v) * g->cellHeight);
            // Cells are stored column by column: with 4 rows, column 2, row 1 is index 9.
            const uint32_t c = g->cells[size_t(h) * size_t(g->vcells) + size_t(v)] < 0 ? 0x0000FFu : 0x008000u;
            GR_Draw_RectangleColour(x1, y1, x1 + float(g->cellWidth), y1 + float(g->cellHeight), c, c, c, c, false);
        }
}

namespace {
// The drawing's rows of the layer family, each registered after the world's row it follows.
const BuiltinRow kDrawTilemapRow[] = {{"draw_tilemap", F_DrawTilemap, 3, 1}};
const BuiltinRow kDrawTileRow[] = {{"draw_tile", F_DrawTile, 5, 1}};
}  // namespace

void LayerFunctions_Register() {
    Function_AddRows(LayerBuiltins_Layers());
    Function_AddRows(LayerBuiltins_Elements());
    const std::span<const BuiltinRow> tilemaps = LayerBuiltins_Tilemaps();
    // Rows are added singly so a drawing row can follow its named neighbour; if that name is
    // absent from the table, the drawing row is not registered.
    for (size_t i = 0; i < tilemaps.size(); ++i) {
        Function_AddRows(tilemaps.subspan(i, 1));
        if (std::strcmp(tilemaps[i].name, "tilemap_get_cell_y_at_pixel") == 0) Function_AddRows(kDrawTilemapRow);
        if (std::strcmp(tilemaps[i].name, "tilemap_set_at_pixel") == 0) Function_AddRows(kDrawTileRow);
    }
}
