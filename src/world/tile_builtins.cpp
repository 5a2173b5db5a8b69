// The legacy tile built-ins: add, inspect, change and remove the tiles of the running room by id, and the
// per-depth operations. The tile array and its rules are room_tiles.h's; here are the arguments, the
// lookups by id, a new tile's defaults and the reports.
#include "world/tile_builtins.h"

#include <vector>

#include "core/builtin_handler.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "world/layer_builtin_args.h"
#include "world/room.h"
#include "world/room_tiles.h"
#include "world/world_hooks.h"
#include "assets/background_table.h"
#include "assets/background.h"

namespace {

// The tile named by argument 0 of the running room; reported when there is none.
RoomTile* Found(const RValue* args, int argc) {
    CRoom* room = Room_Running();
    // No running room and an unknown id both end as -1, and so in the same report.
    const int32_t at = room ? RoomTiles_Find(room, BuiltinArgs{args, argc}.Int()) : -1;
    if (at < 0) {
        Error_Show("Tile does not exist.", false);
        return nullptr;
    }
    // Points into the room's vector, so it must not be kept across a call that adds, removes or
    // sorts tiles.
    return &room->tiles[size_t(at)];
}

// Builds a getter's whole handler. The result is set to 0 first, so a missing tile gives 0 besides
// the report. `expr` is written in terms of `t`, which exists only inside the macro.
#define TILE_GET(fn, expr)                                   \
    QD_BUILTIN(fn) {                                       \
        RValue_SetReal(&result, 0);                          \
        if (const RoomTile* t = Found(args, argc)) RValue_SetReal(&result, double(expr)); \
    }
// Getters give the fields as stored: a tile 32 wide at xscale 2 still reads 32. The setters below
// write straight into the array element and leave its index alone, so changing a depth does not
// re-sort the tiles.
TILE_GET(F_TileGetX, t->x)
TILE_GET(F_TileGetY, t->y)
TILE_GET(F_TileGetLeft, t->left)
TILE_GET(F_TileGetTop, t->top)
TILE_GET(F_TileGetWidth, t->width)
TILE_GET(F_TileGetHeight, t->height)
TILE_GET(F_TileGetDepth, t->depth)
TILE_GET(F_TileGetVisible, t->visible ? 1 : 0)
TILE_GET(F_TileGetXscale, t->xscale)
TILE_GET(F_TileGetYscale, t->yscale)
TILE_GET(F_TileGetBlend, t->blend)
TILE_GET(F_TileGetAlpha, t->alpha)
TILE_GET(F_TileGetBackground, t->background)

#define TILE_SET(fn, body)                                   \
    QD_BUILTIN(fn) {                                       \
        if (RoomTile* t = Found(args, argc)) { body; }       \
    }
TILE_SET(F_TileSetVisible, t->visible = (BuiltinArgs{args, argc}.At(1).Bool()) ? 1 : 0)
TILE_SET(F_TileSetBackground, t->background = (BuiltinArgs{args, argc}.At(1).Int()))
TILE_SET(F_TileSetRegion, t->left = (BuiltinArgs{args, argc}.At(1).Int()); t->top = (BuiltinArgs{args, argc}.At(2).Int()); t->width = (BuiltinArgs{args, argc}.At(3).Int());
         t->height = (BuiltinArgs{args, argc}.At(4).Int()))
TILE_SET(F_TileSetPosition, t->x = (BuiltinArgs{args, argc}.At(1).Float()); t->y = (BuiltinArgs{args, argc}.At(2).Float()))
TILE_SET(F_TileSetDepth, t->depth = (BuiltinArgs{args, argc}.At(1).Float()))
TILE_SET(F_TileSetScale, t->xscale = (BuiltinArgs{args, argc}.At(1).Float()); t->yscale = (BuiltinArgs{args, argc}.At(2).Float()))
TILE_SET(F_TileSetBlend, t->blend = (BuiltinArgs{args, argc}.At(1).Int()))
TILE_SET(F_TileSetAlpha, t->alpha = (BuiltinArgs{args, argc}.At(1).Float()))

QD_BUILTIN(F_TileGetCount) {
    const CRoom* room = Room_Running();
    // Without a running room the count is 0, with no report.
    RValue_SetReal(&result, room ? room->tileCount : 0);
}

QD_BUILTIN(F_TileGetId) {
    const CRoom* room = Room_Running();
    // This argument is a position from 0 to the count less one, not an id. Removing a tile moves
    // the later ones down by one, so a script that deletes while counting upwards would skip
    // tiles.
    const int32_t i = BuiltinArgs{args, argc}.Int();
    RValue_SetReal(&result, room && i >= 0 && i < room->tileCount ? room->tiles[size_t(i)].id : -1);
}

QD_BUILTIN(F_TileGetIds) {
    const CRoom* room = Room_Running();
    // With no room or no tiles the handler returns without writing a result. This comes before the
    // argument check, so extra arguments are reported only when the room has tiles.
    if (!room || room->tileCount == 0) return;
    if (argc != 0) {
        Error_Show("Incorrect argument count", false);
        return;
    }
    // Collected as doubles, the element type handed to Layer_ArrayResult.
    std::vector<double> ids;
    for (int32_t i = 0; i < room->tileCount; ++i) ids.push_back(room->tiles[size_t(i)].id);
    Layer_ArrayResult(result, ids);
}

QD_BUILTIN(F_TileGetIdsAtDepth) {
    const CRoom* room = Room_Running();
    if (!room || room->tileCount == 0) return;
    // Narrowed to float like the stored depths, so that equality can hold. A tile added at depth
    // 0.1 stores the float nearest to 0.1, which differs from the double 0.1 but equals this
    // narrowed value.
    const float depth = BuiltinArgs{args, argc}.Float();
    std::vector<double> ids;
    for (int32_t i = 0; i < room->tileCount; ++i)
        if (room->tiles[size_t(i)].depth == depth) ids.push_back(room->tiles[size_t(i)].id);
    // This differs from a room without tiles, which returned above with no array at all.
    if (ids.empty()) ids.push_back(0);  // no match: the one-element array 0
    Layer_ArrayResult(result, ids);
}

QD_BUILTIN(F_TileAdd) {
    // Set in advance as the answer for every early return below.
    RValue_SetReal(&result, -1);
    // Checked before the room, so a bad background is reported even when no room is running; a
    // missing room alone gives -1 silently.
    const CBackground* bg = Background_Get(BuiltinArgs{args, argc}.Int());
    if (!bg) {
        Error_Show("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Running();
    if (!room) return;
    // The fields not assigned below, such as scale, blend, alpha and visible, keep what RoomTile's
    // own initialisation gives them.
    RoomTile t;
    t.background = BuiltinArgs{args, argc}.Int();
    // Arguments 1 to 4 are the region in the background, 5 and 6 the position in the room, 7 the
    // depth.
    t.left = BuiltinArgs{args, argc}.At(1).Int();
    t.top = BuiltinArgs{args, argc}.At(2).Int();
    t.width = BuiltinArgs{args, argc}.At(3).Int();
    t.height = BuiltinArgs{args, argc}.At(4).Int();
    t.x = BuiltinArgs{args, argc}.At(5).Float();
    t.y = BuiltinArgs{args, argc}.At(6).Float();
    t.depth = BuiltinArgs{args, argc}.At(7).Float();
    const int32_t at = RoomTiles_Add(room, t);
    // The id is read from the array because RoomTiles_Add stamps it on its stored copy; the local
    // `t` never receives it.
    if (at >= 0) RValue_SetReal(&result, room->tiles[size_t(at)].id);
}

QD_BUILTIN(F_TileExists) {
    CRoom* room = Room_Running();
    // A missing tile is a normal answer here and is not reported. A hit also sets lastTileIndex,
    // so a getter called next with the same id finds the tile without a scan.
    RValue_SetReal(&result, room && RoomTiles_Find(room, BuiltinArgs{args, argc}.Int()) >= 0 ? 1 : 0);
}

QD_BUILTIN(F_TileDelete) {
    CRoom* room = Room_Running();
    // Looks the id up itself instead of using Found, since deletion needs the index and not a
    // pointer.
    const int32_t at = room ? RoomTiles_Find(room, BuiltinArgs{args, argc}.Int()) : -1;
    if (at < 0) {
        Error_Show("Tile does not exist.", false);
        return;
    }
    RoomTiles_Delete(room, at);
}

QD_BUILTIN(F_TileLayerHide) {
    // The per-depth operations report nothing: no running room or no tile at that depth simply
    // changes nothing.
    if (CRoom* room = Room_Running()) RoomTiles_ShowLayer(room, BuiltinArgs{args, argc}.Float(), false);
}
QD_BUILTIN(F_TileLayerShow) {
    // Shows every tile at the depth, including those hidden one by one through tile_set_visible.
    if (CRoom* room = Room_Running()) RoomTiles_ShowLayer(room, BuiltinArgs{args, argc}.Float(), true);
}
QD_BUILTIN(F_TileLayerDelete) {
    // Removes hidden tiles as well, because only the depth is compared.
    if (CRoom* room = Room_Running()) RoomTiles_DeleteLayer(room, BuiltinArgs{args, argc}.Float());
}
QD_BUILTIN(F_TileLayerShift) {
    // The arguments are depth, then the x and y offsets, which are added to each position;
    // negative ones move left and up.
    if (CRoom* room = Room_Running()) RoomTiles_ShiftLayer(room, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float());
}
QD_BUILTIN(F_TileLayerFind) {
    CRoom* room = Room_Running();
    // The arguments are depth, x and y. Where several tiles cover the point only one is chosen,
    // and hidden tiles take part too.
    const int32_t at = room ? RoomTiles_FindAt(room, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float()) : -1;
    RValue_SetReal(&result, at >= 0 ? room->tiles[size_t(at)].id : -1);
}
QD_BUILTIN(F_TileLayerDeleteAt) {
    // Takes the same arguments as tile_layer_find but removes every tile covering the point at
    // that depth, not just the one that function would return.
    if (CRoom* room = Room_Running()) RoomTiles_DeleteAt(room, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float());
}
QD_BUILTIN(F_TileLayerDepth) {
    // Argument 0 is the old depth and 1 the new. If tiles already lie at the new depth the two
    // groups merge, and a later call for that depth affects both.
    if (CRoom* room = Room_Running()) RoomTiles_SetLayerDepth(room, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float());
}

// In the graphic family's order, after its other groups.
const BuiltinRow kTileFunctions[] = {
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXscale, 1},
    {"tile_get_yscale", F_TileGetYscale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2, 1},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, 0},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
    {"tile_add", F_TileAdd, 8},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
};
}  // namespace

// The third value in a row is the argument count and must agree with what the handler reads:
// tile_add reads arguments 0 to 7 and has 8.
void TileFunctions_Register() { Function_AddRows(kTileFunctions); }

// Computed from the table's size, so a row added or removed there needs no change here.
int TileFunctions_Count() { return int(sizeof kTileFunctions / sizeof kTileFunctions[0]); }
