// Tilemap element built-ins (make, find, destroy; their drawing is draw/world_draw_builtins.cpp) and the
// tilemap cell built-ins (cells, sizes, masks, positions) with the cell-word built-ins. Cell word: bits 0-18 tile index (0 = empty), bit 28
// mirror, 29 flip, 30 rotate. Cells are stored as given; only the tile-count checks mask them.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/function_registry.h"
#include "core/memory_manager.h"

#include "world/instance.h"
#include "world/layer_builtin_args.h"
#include "world/layer_builtins.h"

namespace {
// Tests the enclosing function's argc and leaves that function when the count is off. The bare
// return hands nothing back, so a handler sets its default result before this line.
#define COUNT_OR_RETURN(n, text) \
    if (!Layer_CountIs(argc, n, text)) return

constexpr uint32_t kIndexMask = 0x7FFFF;

bool Tileset(int32_t index, LayerTilesetInfo* out) { return Layer_TilesetInfo(index, out); }

// The tile index as the tile-count checks see it: the word cut down by the map's own mask, the
// global mask and the index bits. With both masks all ones, 0x10000005 (tile 5, mirrored) gives 5;
// with a map mask of 3 it gives 1.
uint32_t EffectiveIndex(const CRoomLayerTilemap* tm, uint32_t data) {
    return data & tm->mask & Layer_State().tilemapGlobalMask & kIndexMask;
}

// The tilemap of the first argument; with `name` given, a miss writes "<name>() - couldn't find
// specified tilemap\n" on the debug console.
CRoomLayerTilemap* TilemapArg(const RValue* args, int argc, const char* name, CRoomLayer** outLayer = nullptr) {
    // The element kind passed here has to agree with the template type, so the two change
    // together.
    auto* tm = Layer_ElementArg<CRoomLayerTilemap>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_TILEMAP, outLayer);
    if (!tm && name) DebugConsole()->Output("%s() - couldn't find specified tilemap\n", name);
    return tm;
}

// The tilemap fields read and set as they are.
CRoomLayerTilemap* TilemapOf(const RValue* args, int argc) { return TilemapArg(args, argc, nullptr); }
using TM = CRoomLayerTilemap;
// Each field gives its setter's name, its getter's name and the member, in that order. The
// constants have static storage, which lets the templates below take them by reference.
constexpr LayerElementField<TM> kTmX = Layer_Field("tilemap_x", "tilemap_get_x", &TM::x);
constexpr LayerElementField<TM> kTmY = Layer_Field("tilemap_y", "tilemap_get_y", &TM::y);
constexpr LayerElementField<TM> kTmTileset = Layer_Field("tilemap_tileset", "tilemap_get_tileset", &TM::tileset);
constexpr LayerElementField<TM> kTmWidth = Layer_Field(nullptr, "tilemap_get_width", &TM::width);  // set by resizing
constexpr LayerElementField<TM> kTmHeight = Layer_Field(nullptr, "tilemap_get_height", &TM::height);
// One handler is instantiated for each field, because a table row holds a plain handler with no
// place to say which member it works on.
template <const LayerElementField<TM>& F>
constexpr BuiltinHandler SetTilemap = F_SetElementField<TM, TilemapOf, false, F>;
template <const LayerElementField<TM>& F>
constexpr BuiltinHandler GetTilemap = F_GetElementField<TM, TilemapOf, false, F>;

// Pixel to cell: false when the tilemap is missing, corrupted or has no tile set (each reported), or
// the point lies outside the map (silent). With `clamp` the cell is kept inside the map.
bool PixelToCell(const RValue* args, int argc, int xArg, const char* name, const char* tail, bool clamp,
                 CRoomLayerTilemap** outTm, int32_t* cx, int32_t* cy) {
    CRoomLayer* layer = nullptr;
    // The layer is fetched along with the tilemap because cell positions count from the sum of
    // both offsets.
    CRoomLayerTilemap* tm = TilemapArg(args, argc, name, &layer);
    if (!tm) return false;
    char text[160];
    // Null cells are reported as an error here, while tilemap_set takes the same state for a map
    // of 0 by 0.
    if (!tm->cells) {
        snprintf(text, sizeof text, "%s() - tilemap element corrupted%s", name, tail);
        Error_Show(text, false);
        return false;
    }
    LayerTilesetInfo ts;
    // A tile size of zero or less is treated like a missing tile set, since both sizes are
    // divisors below.
    if (!Tileset(tm->tileset, &ts) || ts.tileWidth <= 0 || ts.tileHeight <= 0) {
        snprintf(text, sizeof text, "%s() - could not find tileset for this map%s", name, tail);
        Error_Show(text, false);
        return false;
    }
    // The point is made relative to the map's corner. With the layer at x 20, the map at x 100 and
    // tiles 16 wide, a pixel at 170 lies 50 into the map and falls in column 3.
    const float lx = layer ? layer->x : 0.0f, ly = layer ? layer->y : 0.0f;
    const float px = BuiltinArgs{args, argc}.At(xArg).Float() - (tm->x + lx);
    const float py = BuiltinArgs{args, argc}.At(xArg + 1).Float() - (tm->y + ly);
    // The negated comparisons also turn away NaN, which a plain px < 0 would let through to the
    // integer conversion. The far edges are exclusive: 10 columns of 16 pixels accept 159.9 and
    // refuse 160.
    if (!(px >= 0) || !(py >= 0) || px >= float(ts.tileWidth) * float(tm->width) ||
        py >= float(ts.tileHeight) * float(tm->height))
        return false;
    // The product with a rounded reciprocal can reach the next whole number for a point just
    // inside the far edge, giving a column equal to the width. Callers that index the cells with
    // the answer therefore ask for the clamp.
    int64_t x = int64_t(std::floor(px * (1.0f / float(ts.tileWidth))));
    int64_t y = int64_t(std::floor(py * (1.0f / float(ts.tileHeight))));
    if (clamp) {
        // The last pixel's cell is the last cell, never one past the end.
        x = x < 0 ? 0 : (x > tm->width - 1 ? tm->width - 1 : x);
        y = y < 0 ? 0 : (y > tm->height - 1 ? tm->height - 1 : y);
    }
    *outTm = tm;
    *cx = int32_t(x);
    *cy = int32_t(y);
    return true;
}

// tilemap_get and tilemap_set depend on this test before they index the cells. With a width or
// height of 0 no position passes.
bool CellInside(const CRoomLayerTilemap* tm, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < tm->width && y < tm->height;
}
// Cells lie row by row: in a map 20 wide, column 3 of row 2 is cell 43. The product is widened
// first so that it cannot overflow.
int64_t CellIndex(const CRoomLayerTilemap* tm, int32_t x, int32_t y) { return int64_t(y) * tm->width + x; }

// ---- tilemap elements ----
QD_BUILTIN(F_LayerTilemapCreate) {
    // The arguments are layer, x, y, tile set, width and height, in that order. The -1 set here is
    // the answer on each early return.
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(6, "layer_tilemap_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // The limit is tested on a 64-bit product: 65536 by 65536 is 4294967296 cells, which does not
    // fit in 32 bits and could otherwise slip under the limit.
    int32_t w = BuiltinArgs{args, argc}.At(4).Int(), h = BuiltinArgs{args, argc}.At(5).Int();
    // A non-positive size, or one beyond the cell limit, makes an empty map.
    if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) > LAYER_TILEMAP_MAX_CELLS) w = h = 0;
    // Made only after the layer is known, so no early return leaves behind a tilemap that belongs
    // to no layer.
    CRoomLayerTilemap* tm = Layer_NewTilemap();
    tm->tileset = BuiltinArgs{args, argc}.At(3).Int();
    tm->x = BuiltinArgs{args, argc}.At(1).Float();
    tm->y = BuiltinArgs{args, argc}.At(2).Float();
    if (w > 0) {
        // Four bytes a cell, so 20 by 15 cells take 1200 bytes.
        tm->cells = static_cast<uint32_t*>(
            MemoryManager_Alloc(size_t(int64_t(w) * h) * 4, "Files\\Room\\Room_Layers", __LINE__, true));
        // Marks the block as the map's own. An empty map gets no block, so it never reaches this
        // line.
        tm->ownsCells = 1;
    }
    // The sizes must match the block allocated above, since the bounds checks go by them alone.
    // They are set before the element joins the layer.
    tm->width = w;
    tm->height = h;
    Layer_SetResult(result, Layer_AddElement(room, l, tm, Layer_IsRunning(room)));
}

// The result is -1 whether or not anything was destroyed. The shared helper takes the element from
// the arguments, and no tilemap kind is passed to it.
QD_BUILTIN(F_LayerTilemapDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_tilemap_destroy() - wrong number of arguments");
    Layer_DestroyElementArg(args, argc);
}

QD_BUILTIN(F_LayerTilemapExists) {
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(2, "layer_tilemap_exists() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    // The second argument is an element id, looked up in this one layer. An element of another
    // kind still answers 0.
    CRoomLayerElement* e = Layer_FindElementInLayer(l, BuiltinArgs{args, argc}.At(1).Int());
    if (e && e->kind == LAYER_ELEMENT_TILEMAP) Layer_SetResult(result, 1);
}

QD_BUILTIN(F_LayerTilemapGetId) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_tilemap_get_id() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // A layer's tilemap is taken to be the element that carries the layer's own name. An unnamed
    // layer, or a namesake of another kind, leaves -1.
    CRoomLayerElement* e = l->name ? Layer_FindElementByName(l, l->name) : nullptr;
    if (e && e->kind == LAYER_ELEMENT_TILEMAP) Layer_SetResult(result, e->id);
}

// ---- cells ----
QD_BUILTIN(F_TilemapGet) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(3, "tilemap_get() - wrong number of arguments");
    CRoomLayerTilemap* tm = TilemapArg(args, argc, "tilemap_get");
    if (!tm) return;
    if (!tm->cells) {
        Error_Show("tilemap_get() - tilemap element corrupted", false);
        return;
    }
    const int32_t x = BuiltinArgs{args, argc}.At(1).Int(), y = BuiltinArgs{args, argc}.At(2).Int();
    // The stored word is returned whole, with its mirror, flip and rotate bits and without the
    // masks applied. A position outside the map leaves -1 and reports nothing.
    if (CellInside(tm, x, y)) Layer_SetResult(result, Layer_Unsigned(tm->cells[CellIndex(tm, x, y)]));
}

QD_BUILTIN(F_TilemapSet) {
    RValue_SetBool(&result, false);
    COUNT_OR_RETURN(4, "tilemap_set() - wrong number of arguments\n");
    CRoomLayerTilemap* tm = TilemapArg(args, argc, "tilemap_set");
    if (!tm) return;
    // A map without cells counts as empty here, so it gets a console line instead of the error
    // tilemap_get shows.
    if (!tm->cells) {
        DebugConsole()->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    // The cell word comes before the column and row, which puts the position one argument later
    // than in tilemap_get.
    const uint32_t data = uint32_t(BuiltinArgs{args, argc}.At(1).Int());
    const int32_t x = BuiltinArgs{args, argc}.At(2).Int(), y = BuiltinArgs{args, argc}.At(3).Int();
    if (!CellInside(tm, x, y)) return;
    LayerTilesetInfo ts;
    // The check uses the masked index but the full word is stored: with 16 tiles and a map mask of
    // 15, word 20 is checked as 4, passes and is stored as 20. A tile count of 0 or less refuses
    // every word, while a missing tile set skips the check.
    if (Tileset(tm->tileset, &ts) && EffectiveIndex(tm, data) >= uint32_t(ts.tileCount > 0 ? ts.tileCount : 0)) {
        DebugConsole()->Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    // Writable cells are requested only after the checks have passed, and the store goes through
    // the returned pointer, not through tm->cells.
    Layer_WritableCells(tm)[CellIndex(tm, x, y)] = data;
    RValue_SetBool(&result, true);
}

// The three look-ups at a pixel: the data of the cell it falls in, or that cell's column or row.
enum PixelQuery { kCellAtPixel, kColumnAtPixel, kRowAtPixel };
// PixelToCell formats its own messages from the bare name, while the count check takes a finished
// text, so both are kept.
struct PixelQueryNames {
    const char* name;
    const char* countMessage;
};
// Indexed by PixelQuery, so the rows must stay in the order of that enum.
constexpr PixelQueryNames kPixelQueries[] = {
    {"tilemap_get_at_pixel", "tilemap_get_at_pixel() - wrong number of arguments"},
    {"tilemap_get_cell_x_at_pixel", "tilemap_get_cell_x_at_pixel() - wrong number of arguments"},
    {"tilemap_get_cell_y_at_pixel", "tilemap_get_cell_y_at_pixel() - wrong number of arguments"},
};

// Q selects the texts and the answer at compile time, which gives the table three separate
// handlers from one body.
template <PixelQuery Q>
QD_BUILTIN(F_TilemapAtPixel) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(3, kPixelQueries[Q].countMessage);
    CRoomLayerTilemap* tm;
    int32_t x, y;
    // Only the cell query indexes the array, so only it asks for the clamp. Columns and rows are
    // returned as computed.
    if (!PixelToCell(args, argc, 1, kPixelQueries[Q].name, "", Q == kCellAtPixel, &tm, &x, &y)) return;
    if (Q == kCellAtPixel) Layer_SetResult(result, Layer_Unsigned(tm->cells[CellIndex(tm, x, y)]));
    else Layer_SetResult(result, Q == kColumnAtPixel ? x : y);
}

QD_BUILTIN(F_TilemapSetAtPixel) {
    RValue_SetBool(&result, false);
    COUNT_OR_RETURN(4, "tilemap_set_at_pixel() - wrong number of arguments");
    // Left unset on purpose: PixelToCell fills all three when it returns true, and they are not
    // read otherwise.
    CRoomLayerTilemap* tm;
    int32_t x, y;
    // The pixel is in arguments 2 and 3 because the cell word is argument 1.
    if (!PixelToCell(args, argc, 2, "tilemap_set_at_pixel", "\n", true, &tm, &x, &y)) return;
    const uint32_t data = uint32_t(BuiltinArgs{args, argc}.At(1).Int());
    LayerTilesetInfo ts;
    // The result needs no test, because PixelToCell has just found this same tile set. tilemap_set
    // has no such earlier lookup and tests it.
    Tileset(tm->tileset, &ts);
    if (EffectiveIndex(tm, data) >= uint32_t(ts.tileCount > 0 ? ts.tileCount : 0)) {
        DebugConsole()->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    Layer_WritableCells(tm)[CellIndex(tm, x, y)] = data;
    RValue_SetBool(&result, true);
}

// Writes one word to the whole map with no tile-count check, unlike tilemap_set. The result is -1
// after a successful fill too.
QD_BUILTIN(F_TilemapClear) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "tilemap_clear() - wrong number of arguments");
    CRoomLayerTilemap* tm = TilemapArg(args, argc, nullptr);
    if (!tm) return;
    if (!tm->cells) {
        Error_Show("tilemap_clear() - tilemap element corrupted", false);
        return;
    }
    const uint32_t data = uint32_t(BuiltinArgs{args, argc}.At(1).Int());
    uint32_t* cells = Layer_WritableCells(tm);
    // Widened before the multiplication, for the same reason as in CellIndex.
    const int64_t n = int64_t(tm->width) * tm->height;
    for (int64_t i = 0; i < n; ++i) cells[i] = data;
}

QD_BUILTIN(F_TilemapGetFrame) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "tilemap_get_frame() - wrong number of arguments");
    if (CRoomLayerTilemap* tm = TilemapArg(args, argc, "tilemap_get_frame")) Layer_SetResult(result, tm->frame);
}

QD_BUILTIN(F_TilemapGetMask) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "tilemap_get_mask() - wrong number of arguments");
    if (CRoomLayerTilemap* tm = TilemapArg(args, argc, "tilemap_get_mask"))
        Layer_SetResult(result, Layer_Unsigned(tm->mask));
}

// The mask is stored with all its bits, though the tile-count checks use only those within the
// index. Cells already in the map are not rewritten, and the result is -1 on success as well.
QD_BUILTIN(F_TilemapSetMask) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "tilemap_set_mask() - wrong number of arguments");
    if (CRoomLayerTilemap* tm = TilemapArg(args, argc, "tilemap_set_mask")) tm->mask = BuiltinArgs{args, argc}.At(1).Uint();
}

// This mask belongs to no single map, so there is no argument to count and no tilemap to look up.
QD_BUILTIN(F_TilemapGetGlobalMask) { Layer_SetResult(result, Layer_Unsigned(Layer_State().tilemapGlobalMask)); }

// EffectiveIndex reads the global mask afresh each time, so a change applies to later tile-count
// checks on all maps, not to words already stored.
QD_BUILTIN(F_TilemapSetGlobalMask) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "tilemap_set_global_mask() - wrong number of arguments");
    Layer_SetTilemapGlobalMask(BuiltinArgs{args, argc}.Uint());
}

namespace {
// tilemap_get_tile_width and _height: the map's tile set's field, -1 without one.
void TileSize(RValue& result, int argc, RValue* args, const char* name, int32_t LayerTilesetInfo::*field) {
    // The pointer to member selects width or height, which lets both built-ins share the lookup
    // and the messages.
    Layer_SetResult(result, -1);
    char text[96];
    // Built on each call because COUNT_OR_RETURN takes a finished text. The buffer is used again
    // for the tile set error.
    snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
    COUNT_OR_RETURN(1, text);
    CRoomLayerTilemap* tm = TilemapArg(args, argc, nullptr);
    if (!tm) return;
    LayerTilesetInfo ts;
    if (Tileset(tm->tileset, &ts)) {
        Layer_SetResult(result, ts.*field);
        return;
    }
    snprintf(text, sizeof text, "%s() - could not find tileset for this map", name);
    Error_Show(text, false);
}
}  // namespace

QD_BUILTIN(F_TilemapGetTileWidth) {
    TileSize(result, argc, args, "tilemap_get_tile_width", &LayerTilesetInfo::tileWidth);
}
QD_BUILTIN(F_TilemapGetTileHeight) {
    TileSize(result, argc, args, "tilemap_get_tile_height", &LayerTilesetInfo::tileHeight);
}

// The current height is passed along so that only the width changes. The result stays -1 even on
// success, and a missing tilemap gets no message here.
QD_BUILTIN(F_TilemapSetWidth) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "tilemap_set_width() - wrong number of arguments");
    if (CRoomLayerTilemap* tm = TilemapArg(args, argc, nullptr))
        Layer_ResizeTilemap(tm, BuiltinArgs{args, argc}.At(1).Int(), tm->height);
}
// Passes the current width along, so that only the height changes.
QD_BUILTIN(F_TilemapSetHeight) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "tilemap_set_height() - wrong number of arguments");
    if (CRoomLayerTilemap* tm = TilemapArg(args, argc, nullptr))
        Layer_ResizeTilemap(tm, tm->width, BuiltinArgs{args, argc}.At(1).Int());
}
// ---- cell words ----
#define TILE_WORD(fn, count, text, expr)                    \
    QD_BUILTIN(fn) {                                     \
        Layer_SetResult(result, -1);                        \
        COUNT_OR_RETURN(count, text);                       \
        const uint32_t data = uint32_t(BuiltinArgs{args, argc}.Int()); \
        Layer_SetResult(result, double(int32_t(expr)));     \
    }
// Usable only inside TILE_WORD, whose expansion supplies data and args. A second argument above
// 0.5 sets the bit, anything else clears it: on word 5, setting bit 28 gives 0x10000005 and
// clearing it gives 5 again.
#define BIT_SET(bit) (BuiltinArgs{args, argc}.At(1).Real() > 0.5 ? (data | (1u << bit)) : (data & ~(1u << bit)))
// Only the index bits are cleared, so the flags survive: 0x10000005 becomes 0x10000000. Results
// leave the macro through int32_t, so a word with bit 31 set comes back negative.
TILE_WORD(F_TileSetEmpty, 1, "tile_set_empty() - wrong number of arguments", data & ~kIndexMask)
TILE_WORD(F_TileSetIndex, 2, "tile_set_index() - wrong number of arguments",
          (data & ~kIndexMask) | uint32_t((BuiltinArgs{args, argc}.At(1).Int())))
TILE_WORD(F_TileSetMirror, 2, "tile_set_mirror() - wrong number of arguments", BIT_SET(28))
TILE_WORD(F_TileSetFlip, 2, "tile_set_flip() - wrong number of arguments", BIT_SET(29))
TILE_WORD(F_TileSetRotate, 2, "tile_set_rotate() - wrong number of arguments", BIT_SET(30))
TILE_WORD(F_TileGetEmpty, 1, "tilemap_tile_get_empty() - wrong number of arguments", (data & kIndexMask) == 0 ? 1 : 0)
TILE_WORD(F_TileGetIndex, 1, "tilemap_tile_get_index() - wrong number of arguments", data & kIndexMask)
TILE_WORD(F_TileGetMirror, 1, "tilemap_tile_get_mirror() - wrong number of arguments", (data >> 28) & 1)
TILE_WORD(F_TileGetFlip, 1, "tilemap_tile_get_flip() - wrong number of arguments", (data >> 29) & 1)
TILE_WORD(F_TileGetRotate, 1, "tilemap_tile_get_rotate() - wrong number of arguments", (data >> 30) & 1)

const BuiltinRow kTilemaps[] = {
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 1},
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1, 1},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1, 1},
    {"tilemap_get_tileset", GetTilemap<kTmTileset>, 1, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1, 1},
    {"tilemap_get_width", GetTilemap<kTmWidth>, 1, 1},
    {"tilemap_get_height", GetTilemap<kTmHeight>, 1, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 1, 1},  // registered with 1; the handler takes the id and the size
    {"tilemap_set_height", F_TilemapSetHeight, 1, 1},
    {"tilemap_get_x", GetTilemap<kTmX>, 1, 1},
    {"tilemap_get_y", GetTilemap<kTmY>, 1, 1},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 1},
    {"tilemap_get_mask", F_TilemapGetMask, 1, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1, 1},
    {"tile_set_empty", F_TileSetEmpty, 1, 1},
    {"tile_get_empty", F_TileGetEmpty, 1, 1},
    {"tile_get_index", F_TileGetIndex, 1, 1},
    {"tile_get_flip", F_TileGetFlip, 1, 1},
    {"tile_get_mirror", F_TileGetMirror, 1, 1},
    {"tile_get_rotate", F_TileGetRotate, 1, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2, 1},
    {"tilemap_tileset", SetTilemap<kTmTileset>, 2, 1},
    {"tilemap_x", SetTilemap<kTmX>, 2, 1},
    {"tilemap_y", SetTilemap<kTmY>, 2, 1},
    {"tilemap_clear", F_TilemapClear, 2, 1},
    {"tilemap_set_mask", F_TilemapSetMask, 2, 1},
    {"tile_set_index", F_TileSetIndex, 2, 1},
    {"tile_set_flip", F_TileSetFlip, 2, 1},
    {"tile_set_mirror", F_TileSetMirror, 2, 1},
    {"tile_set_rotate", F_TileSetRotate, 2, 1},
    {"tilemap_get", F_TilemapGet, 3, 1},
    {"tilemap_get_at_pixel", F_TilemapAtPixel<kCellAtPixel>, 3, 1},
    {"tilemap_get_cell_x_at_pixel", F_TilemapAtPixel<kColumnAtPixel>, 3, 1},
    {"tilemap_get_cell_y_at_pixel", F_TilemapAtPixel<kRowAtPixel>, 3, 1},
    {"tilemap_set", F_TilemapSet, 4, 1},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, 1},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6, 1},
};
}  // namespace

// The span only points at the table, which lives as long as the program, so no copy is needed.
std::span<const BuiltinRow> LayerBuiltins_Tilemaps() { return kTilemaps; }

