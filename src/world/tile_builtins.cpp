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
int32_t TileInt(const RValue* a, int argc, int i) { return QDGetInt32(a, i, argc); }
float TileFloat(const RValue* a, int argc, int i) { return QDGetFloat(a, i, argc); }

// The tile named by argument 0 of the running room; reported when there is none.
RoomTile* Found(const RValue* args, int argc) {
    CRoom* room = Room_Running();
    const int32_t at = room ? RoomTiles_Find(room, TileInt(args, argc, 0)) : -1;
    if (at < 0) {
        Error_Show("Tile does not exist.", false);
        return nullptr;
    }
    return &room->tiles[size_t(at)];
}

#define TILE_GET(fn, expr)                                   \
    QD_BUILTIN(fn) {                                       \
        RValue_SetReal(&result, 0);                          \
        if (const RoomTile* t = Found(args, argc)) RValue_SetReal(&result, double(expr)); \
    }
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
TILE_SET(F_TileSetVisible, t->visible = QDGetBool(args, 1, argc) ? 1 : 0)
TILE_SET(F_TileSetBackground, t->background = TileInt(args, argc, 1))
TILE_SET(F_TileSetRegion, t->left = TileInt(args, argc, 1); t->top = TileInt(args, argc, 2); t->width = TileInt(args, argc, 3);
         t->height = TileInt(args, argc, 4))
TILE_SET(F_TileSetPosition, t->x = TileFloat(args, argc, 1); t->y = TileFloat(args, argc, 2))
TILE_SET(F_TileSetDepth, t->depth = TileFloat(args, argc, 1))
TILE_SET(F_TileSetScale, t->xscale = TileFloat(args, argc, 1); t->yscale = TileFloat(args, argc, 2))
TILE_SET(F_TileSetBlend, t->blend = TileInt(args, argc, 1))
TILE_SET(F_TileSetAlpha, t->alpha = TileFloat(args, argc, 1))

QD_BUILTIN(F_TileGetCount) {
    const CRoom* room = Room_Running();
    RValue_SetReal(&result, room ? room->tileCount : 0);
}

QD_BUILTIN(F_TileGetId) {
    const CRoom* room = Room_Running();
    const int32_t i = TileInt(args, argc, 0);
    RValue_SetReal(&result, room && i >= 0 && i < room->tileCount ? room->tiles[size_t(i)].id : -1);
}

QD_BUILTIN(F_TileGetIds) {
    const CRoom* room = Room_Running();
    if (!room || room->tileCount == 0) return;
    if (argc != 0) {
        Error_Show("Incorrect argument count", false);
        return;
    }
    std::vector<double> ids;
    for (int32_t i = 0; i < room->tileCount; ++i) ids.push_back(room->tiles[size_t(i)].id);
    Layer_ArrayResult(result, ids);
}

QD_BUILTIN(F_TileGetIdsAtDepth) {
    const CRoom* room = Room_Running();
    if (!room || room->tileCount == 0) return;
    const float depth = TileFloat(args, argc, 0);
    std::vector<double> ids;
    for (int32_t i = 0; i < room->tileCount; ++i)
        if (room->tiles[size_t(i)].depth == depth) ids.push_back(room->tiles[size_t(i)].id);
    if (ids.empty()) ids.push_back(0);  // no match: the one-element array 0
    Layer_ArrayResult(result, ids);
}

QD_BUILTIN(F_TileAdd) {
    RValue_SetReal(&result, -1);
    const CBackground* bg = Background_Get(TileInt(args, argc, 0));
    if (!bg) {
        Error_Show("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Running();
    if (!room) return;
    RoomTile t;
    t.background = TileInt(args, argc, 0);
    t.left = TileInt(args, argc, 1);
    t.top = TileInt(args, argc, 2);
    t.width = TileInt(args, argc, 3);
    t.height = TileInt(args, argc, 4);
    t.x = TileFloat(args, argc, 5);
    t.y = TileFloat(args, argc, 6);
    t.depth = TileFloat(args, argc, 7);
    const int32_t at = RoomTiles_Add(room, t);
    if (at >= 0) RValue_SetReal(&result, room->tiles[size_t(at)].id);
}

QD_BUILTIN(F_TileExists) {
    CRoom* room = Room_Running();
    RValue_SetReal(&result, room && RoomTiles_Find(room, TileInt(args, argc, 0)) >= 0 ? 1 : 0);
}

QD_BUILTIN(F_TileDelete) {
    CRoom* room = Room_Running();
    const int32_t at = room ? RoomTiles_Find(room, TileInt(args, argc, 0)) : -1;
    if (at < 0) {
        Error_Show("Tile does not exist.", false);
        return;
    }
    RoomTiles_Delete(room, at);
}

QD_BUILTIN(F_TileLayerHide) {
    if (CRoom* room = Room_Running()) RoomTiles_ShowLayer(room, TileFloat(args, argc, 0), false);
}
QD_BUILTIN(F_TileLayerShow) {
    if (CRoom* room = Room_Running()) RoomTiles_ShowLayer(room, TileFloat(args, argc, 0), true);
}
QD_BUILTIN(F_TileLayerDelete) {
    if (CRoom* room = Room_Running()) RoomTiles_DeleteLayer(room, TileFloat(args, argc, 0));
}
QD_BUILTIN(F_TileLayerShift) {
    if (CRoom* room = Room_Running()) RoomTiles_ShiftLayer(room, TileFloat(args, argc, 0), TileFloat(args, argc, 1), TileFloat(args, argc, 2));
}
QD_BUILTIN(F_TileLayerFind) {
    CRoom* room = Room_Running();
    const int32_t at = room ? RoomTiles_FindAt(room, TileFloat(args, argc, 0), TileFloat(args, argc, 1), TileFloat(args, argc, 2)) : -1;
    RValue_SetReal(&result, at >= 0 ? room->tiles[size_t(at)].id : -1);
}
QD_BUILTIN(F_TileLayerDeleteAt) {
    if (CRoom* room = Room_Running()) RoomTiles_DeleteAt(room, TileFloat(args, argc, 0), TileFloat(args, argc, 1), TileFloat(args, argc, 2));
}
QD_BUILTIN(F_TileLayerDepth) {
    if (CRoom* room = Room_Running()) RoomTiles_SetLayerDepth(room, TileFloat(args, argc, 0), TileFloat(args, argc, 1));
}

struct TileFunction {
    const char* name;
    int argc;
    uint8_t flag;
    BuiltinHandler handler;
};
// In the graphic family's order, after its other groups.
const TileFunction kTileFunctions[] = {
    {"tile_get_x", 1, 0, F_TileGetX},
    {"tile_get_y", 1, 0, F_TileGetY},
    {"tile_get_left", 1, 0, F_TileGetLeft},
    {"tile_get_top", 1, 0, F_TileGetTop},
    {"tile_get_width", 1, 0, F_TileGetWidth},
    {"tile_get_height", 1, 0, F_TileGetHeight},
    {"tile_get_depth", 1, 0, F_TileGetDepth},
    {"tile_get_visible", 1, 0, F_TileGetVisible},
    {"tile_get_xscale", 1, 0, F_TileGetXscale},
    {"tile_get_yscale", 1, 0, F_TileGetYscale},
    {"tile_get_blend", 1, 0, F_TileGetBlend},
    {"tile_get_alpha", 1, 0, F_TileGetAlpha},
    {"tile_get_background", 1, 0, F_TileGetBackground},
    {"tile_set_visible", 2, 0, F_TileSetVisible},
    {"tile_set_background", 2, 0, F_TileSetBackground},
    {"tile_set_region", 5, 0, F_TileSetRegion},
    {"tile_set_position", 3, 0, F_TileSetPosition},
    {"tile_set_depth", 2, 0, F_TileSetDepth},
    {"tile_set_scale", 3, 0, F_TileSetScale},
    {"tile_set_blend", 2, 1, F_TileSetBlend},
    {"tile_set_alpha", 2, 0, F_TileSetAlpha},
    {"tile_get_count", 0, 0, F_TileGetCount},
    {"tile_get_id", 1, 0, F_TileGetId},
    {"tile_get_ids", 0, 0, F_TileGetIds},
    {"tile_get_ids_at_depth", 1, 0, F_TileGetIdsAtDepth},
    {"tile_add", 8, 0, F_TileAdd},
    {"tile_exists", 1, 0, F_TileExists},
    {"tile_delete", 1, 0, F_TileDelete},
    {"tile_layer_hide", 1, 0, F_TileLayerHide},
    {"tile_layer_show", 1, 0, F_TileLayerShow},
    {"tile_layer_delete", 1, 0, F_TileLayerDelete},
    {"tile_layer_shift", 3, 0, F_TileLayerShift},
    {"tile_layer_find", 3, 0, F_TileLayerFind},
    {"tile_layer_delete_at", 3, 0, F_TileLayerDeleteAt},
    {"tile_layer_depth", 2, 0, F_TileLayerDepth},
};
}  // namespace

void TileFunctions_Register() {
    for (const TileFunction& f : kTileFunctions) Function_Add(f.name, f.handler, f.argc, f.flag);
}

int TileFunctions_Count() { return int(sizeof kTileFunctions / sizeof kTileFunctions[0]); }
