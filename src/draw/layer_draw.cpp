/*
 * Draws the contents of the running room, either layer by layer or, for legacy rooms, as one walk
 * by falling depth. DrawRoom_DrawLayers sets the depth of each visible layer, runs its scripts and
 * sends its elements through DrawRoom_DrawElement, which picks the drawer by kind. The legacy
 * functions merge instances, particles and, in one of them, tiles. Tilemaps turn each cell into a
 * tileset frame and write quads straight into the batch, or go through the background's own
 * drawing when its page entry is trimmed. The walks share the lists in g_LayerLists and refill
 * them at their start.
 */
#include "draw/layer_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "gfx/batcher.h"
#include "gfx/colour.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "draw/particles.h"
#include "draw/room_views.h"
#include "world/event_pass.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/room.h"
#include "core/fresh_state.h"

namespace {
// The lists the draw walk reuses from frame to frame: instances and layers in drawing order.
struct LayerDrawLists {
    std::vector<CInstance*> drawList;
    std::vector<CRoomLayer*> drawLayers;
};
// Kept between frames so the vectors keep their memory. The contents are valid only during the
// walk that filled them.
LayerDrawLists g_LayerLists;
constexpr uint32_t kTileIndexMask = 0x7FFFF;  // bits 0-18
constexpr uint32_t kMirror = 1u << 28, kFlip = 1u << 29, kRotate = 1u << 30;
// The floor for particle depths: a next depth at or below it means no particle system is left to
// draw.
constexpr float kNoParticles = -1e8f;

int32_t Trunc(float v) {
    // Converting a float outside the int32 range is undefined in C++, so such values give 0. The
    // comparison is written negated so that NaN, which fails both tests, lands here too.
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0;
    return int32_t(v);
}

void SetDepth(float d) { GR_Quad_SetDepth(d); }

// ---- particles interleaved by depth (legacy rooms) ----
float DrawParticlesAt(float p) {
    // Draws the systems at depth p and returns the next lower depth, which the caller uses as its
    // new p.
    ParticleSystem_DrawAtDepth(p);
    return ParticleSystem_NextDrawDepthBelow(p);
}

// ---- the tileset image ----
struct TilesetLayout {
    CTexture* texture = nullptr;
    // Texture coordinates: the size of one tile, the corner of tile 0 and the distance from one
    // tile to the next.
    float tileU = 0, tileV = 0, firstU = 0, firstV = 0, stepU = 0, stepV = 0;
    bool slow = false;  // a trimmed page entry: drawn cell by cell
    // Stored pixels for each pixel of the original image, below 1 when the page holds a reduced
    // copy.
    float kx = 1, ky = 1;
};

bool Layout(const CBackground* bg, TilesetLayout* out) {
    const float tw = float(bg->tileWidth), th = float(bg->tileHeight);
    const float sx = float(bg->tileBorderX), sy = float(bg->tileBorderY);
    const BackgroundTexture t = bg->GetTexture();
    if (t.item) {
        STexturePageItem* it = t.item;
        STextureEntry* e = GR_Texture_Entry(it->page);
        if (!e || !e->texture || it->origW <= 0 || it->origH <= 0 || e->width <= 0 || e->height <= 0) return false;
        out->texture = e->texture;
        // An image 512 wide stored as 256 gives kx = 0.5, and each distance measured in the image
        // is halved before it is divided by the page size.
        out->kx = float(it->w) / float(it->origW);
        out->ky = float(it->h) / float(it->origH);
        // With parts cut off, a tile's place on the page no longer follows from its number alone,
        // so only the texture and the scales are filled in.
        if (it->xoffset != 0 || it->yoffset != 0 || it->cropW != it->origW || it->cropH != it->origH) {
            out->slow = true;
            return true;
        }
        const float pw = float(e->width), ph = float(e->height);
        out->tileU = tw * out->kx / pw;
        out->firstU = (float(it->x) + sx * out->kx) / pw;
        // Each tile has a border on both sides. Tiles of 16 with a border of 2 are 20 apart and
        // begin at 2; with the image at x = 100 on a page and kx = 1, column 3 starts at 100 + 2 +
        // 3 * 20 = 162, divided by the page width.
        out->stepU = (2 * sx * out->kx + tw * out->kx) / pw;
        out->tileV = th * out->ky / ph;
        out->firstV = (float(it->y) + sy * out->ky) / ph;
        out->stepV = (2 * sy * out->ky + th * out->ky) / ph;
        return true;
    }
    // Without a page item the texture is the image itself, so no page offset or scale takes part.
    STextureEntry* e = GR_Texture_Entry(t.texture);
    if (!e || !e->texture || e->width <= 0 || e->height <= 0) return false;
    out->texture = e->texture;
    const float W = float(e->width), H = float(e->height);
    out->tileU = tw / W;
    out->tileV = th / H;
    out->firstU = sx / W;
    out->firstV = sy / H;
    out->stepU = 2 * sx / W + tw / W;
    out->stepV = 2 * sy / H + th / H;
    return true;
}

// The frame-table entry drawn for tile t at frame f; 0 (nothing) outside the table.
uint32_t FrameEntry(const CBackground* bg, uint32_t t, int32_t f) {
    if (!bg->tiles || bg->framesPerTile <= 0) return 0;
    // The frames of a tile lie side by side: tile 5 at frame 2 with 4 frames a tile is entry 22.
    // The product is taken in 64 bits so that a large index cannot wrap back into the table.
    const int64_t i = int64_t(t) * bg->framesPerTile + f;
    if (i < 0 || i >= int64_t(bg->tileCount) * bg->framesPerTile) return 0;
    return bg->tiles[i];
}

// The frame of a tilemap's animation: never negative, whatever the frame value.
int32_t AnimFrame(const CBackground* bg, float frame) {
    const int32_t n = bg->framesPerTile > 0 ? bg->framesPerTile : 1;
    // The remainder keeps the sign of the frame: -1 % 4 is -1, and adding 4 gives frame 3.
    const int32_t f = Trunc(frame) % n;
    return f < 0 ? f + n : f;
}

void WriteQuad(SVertexTCP* v, const TilesetLayout& L, const CBackground* bg, uint32_t cell, uint32_t d, float x0,
               float y0, float depth) {
    const int32_t cols = bg->tileColumns > 0 ? bg->tileColumns : 1;
    // The tile number counts along the rows of the tileset: with 8 columns, d = 19 is column 3 of
    // row 2.
    const float lu = float(d % uint32_t(cols)) * L.stepU + L.firstU;
    const float tv = float(d / uint32_t(cols)) * L.stepV + L.firstV;
    float uv[4][2];
    Tile_CornerUVs(cell, lu, tv, lu + L.tileU, tv + L.tileV, uv);
    const float x1 = x0 + float(bg->tileWidth), y1 = y0 + float(bg->tileHeight);
    const float pos[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    // Corners are numbered top left, top right, bottom left, bottom right, as in Tile_CornerUVs.
    // The two triangles share the edge from corner 1 to corner 2.
    static const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        v[i] = SVertexTCP{uv[c][0], uv[c][1], 0xFFFFFFFFu, pos[c][0], pos[c][1], depth};
    }
}

// The per-cell path of trimmed page entries.
void DrawCellSlow(CBackground* bg, const TilesetLayout& L, uint32_t cell, uint32_t d, float x, float y) {
    const int32_t cols = bg->tileColumns > 0 ? bg->tileColumns : 1;
    const float tw = float(bg->tileWidth), th = float(bg->tileHeight);
    const float sx = float(bg->tileBorderX), sy = float(bg->tileBorderY);
    // The same grid as in Layout, but in stored pixels from the image's own corner. DrawGeneral
    // gets the tile in that scale and the factors 1 / kx and 1 / ky bring it back to full size.
    const float left = (tw * L.kx + 2 * sx * L.kx) * float(d % uint32_t(cols)) + sx * L.kx;
    const float top = (th * L.ky + 2 * sy * L.ky) * float(d / uint32_t(cols)) + sy * L.ky;
    const float mirror = (cell & kMirror) ? 1.0f : 0.0f, flip = (cell & kFlip) ? 1.0f : 0.0f;
    const bool rotate = (cell & kRotate) != 0;
    // A negative scale or a turn moves the image off its cell, so the starting point is shifted to
    // compensate. A mirrored tile grows to the left and starts at x + tw. A tile turned by -90
    // degrees reaches th to the left and starts at x + th, or at x when it is flipped as well.
    const float ox = rotate ? (1 - flip) * th : mirror * tw;
    const float oy = rotate ? mirror * tw : flip * th;
    bg->DrawGeneral(left, top, tw * L.kx, th * L.ky, x + ox, y + oy, (1 - 2 * mirror) / L.kx, (1 - 2 * flip) / L.ky,
                    rotate ? -90.0f : 0.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
}

// ---- element drawers ----
void DrawBackgroundElement(const int32_t rect[4], const CRoomLayer& layer, const LayerBackgroundSettings& e) {
    if (!e.visible) return;
    const uint32_t colour = uint32_t(e.blend) & 0xFFFFFF;
    if (CSprite* s = Sprite_Get(e.sprite)) {
        float xs = e.xscale, ys = e.yscale;
        const CRoom* room = Room_Running();
        // Stretching replaces the element's own scales: a sprite 320 wide in a room 1280 wide is
        // drawn at 4.
        if (e.stretch && room && s->width > 0 && s->height > 0) {
            xs = float(room->width) / float(s->width);
            ys = float(room->height) / float(s->height);
        }
        const int32_t ox = s->xOrigin, oy = s->yOrigin;
        // With the origin at 0 the image's top left corner lands on the layer position. The sprite
        // is shared with its other users, so the origin is put back after the draw.
        s->xOrigin = s->yOrigin = 0;
        s->SpriteDrawTiled(Trunc(e.imageIndex), layer.x, layer.y, xs, ys, e.htiled != 0, e.vtiled != 0,
                           float(rect[0]), float(rect[1]), float(rect[2] - rect[0]), float(rect[3] - rect[1]), colour,
                           e.alpha);
        s->xOrigin = ox;
        s->yOrigin = oy;
        return;
    }
    // No sprite: the colour fills the whole viewport, whatever the view shows.
    SMatrix saved[3];
    // With identity matrices the vertices below are already in clip space, where -1 to 1 spans the
    // viewport.
    GR_D3D_SetIdentityMatrices(saved);
    GR_RS_PushState();
    GR_RS_SetRenderState(RS_CULLMODE, 0);  // none
    // Alpha is clamped before the conversion, so values outside 0 to 1 cannot wrap in the byte:
    // 0.5 becomes 127 and 2.0 becomes 255.
    const uint32_t c = Colour_ARGB(colour, uint8_t(std::clamp(e.alpha, 0.0f, 1.0f) * 255.0f));
    CTexture* white = GR_Texture_GetD3DTexture(GR_D3D_WhiteTexture());
    if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLESTRIP, white, sizeof(SVertexPC), 4))) {
        v[0] = SVertexPC{-1, 1, 1, c};
        v[1] = SVertexPC{1, 1, 1, c};
        v[2] = SVertexPC{-1, -1, 1, c};
        v[3] = SVertexPC{1, -1, 1, c};
    }
    // The quad has to be drawn while the identity matrices and the culling state are still set, so
    // the flush comes before both are restored.
    GR_Batch_Flush();
    GR_D3D_RestoreMatrices(saved);
    GR_RS_PopState();
}

bool Touches(const int32_t rect[4], float x, float y, float w, float h) {
    // A negative scale gives a negative width or height, so the edges are ordered first.
    // Rectangles that only share an edge count as touching.
    const float x0 = std::min(x, x + w), x1 = std::max(x, x + w);
    const float y0 = std::min(y, y + h), y1 = std::max(y, y + h);
    return x0 <= float(rect[2]) && y0 <= float(rect[3]) && x1 >= float(rect[0]) && y1 >= float(rect[1]);
}

// A tile element of a layer: a part of a sprite.
void DrawSpriteTile(const int32_t rect[4], const CRoomLayer& layer, const CRoomLayerTile& t) {
    if (!t.visible) return;
    CSprite* s = Sprite_Get(t.sprite);
    if (!s || !Touches(rect, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale)) return;
    s->SpriteDrawPart(0, float(t.left), float(t.top), float(t.width), float(t.height), layer.x + t.x, layer.y + t.y,
                      t.xscale, t.yscale, t.blend & 0xFFFFFF, t.alpha);
}

// A legacy room tile: a part of a background.
void DrawRoomTile(const int32_t rect[4], const RoomTile& t) {
    CBackground* bg = Background_Get(t.background);
    if (!bg || !Touches(rect, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale)) return;
    bg->DrawPart(float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y, t.xscale, t.yscale,
                 uint32_t(t.blend), t.alpha);
}

}  // namespace

// ---------------------------------------------------------------- tiles and tilemaps

void Tile_CornerUVs(uint32_t cell, float left, float top, float right, float bottom, float out[4][2]) {
    // Mirror and flip act on the tile before it is turned, so the swaps must come before the
    // rotation below.
    if (cell & kMirror) std::swap(left, right);
    if (cell & kFlip) std::swap(top, bottom);
    const float tl[2] = {left, top}, tr[2] = {right, top}, bl[2] = {left, bottom}, br[2] = {right, bottom};
    const float* c[4] = {tl, tr, bl, br};
    if (cell & kRotate) {
        // A quarter turn clockwise: the top left corner of the cell shows the tile's bottom left,
        // the top right its top left, and so on round.
        c[0] = bl;
        c[1] = tl;
        c[2] = br;
        c[3] = tr;
    }
    for (int i = 0; i < 4; ++i) {
        out[i][0] = c[i][0];
        out[i][1] = c[i][1];
    }
}

void Tilemap_VisibleCells(const int32_t rect[4], float X, float Y, int32_t tw, int32_t th, int32_t w, int32_t h,
                          int32_t out[4]) {
    const int64_t ix = Trunc(X), iy = Trunc(Y);
    // The ranges are half open and cut to the map. With 32-pixel tiles at X = 0 and a view from
    // 100 to 420, the first column is 100 / 32 = 3 and the end is 452 / 32 = 14, so columns 3 to
    // 13 are drawn. The tile sizes must not be 0, which DrawRoom_DrawTilemap checks beforehand.
    out[0] = int32_t(std::max<int64_t>(0, (rect[0] - ix) / tw));
    out[1] = int32_t(std::min<int64_t>(w, (rect[2] + tw - ix) / tw));
    out[2] = int32_t(std::max<int64_t>(0, (rect[1] - iy) / th));
    out[3] = int32_t(std::min<int64_t>(h, (rect[3] + th - iy) / th));
}

void DrawRoom_DrawTilemap(const int32_t rect[4], const CRoomLayer* layer, const CRoomLayerTilemap& tm, float x,
                          float y, float depth, uint32_t globalMask) {
    CBackground* bg = Background_Get(tm.tileset);
    if (!bg || !tm.cells || tm.width <= 0 || tm.height <= 0 || bg->tileWidth <= 0 || bg->tileHeight <= 0) return;
    TilesetLayout L;
    if (!Layout(bg, &L)) return;
    float X = x, Y = y;
    // A tilemap on a layer takes its place from the map and the layer, and its depth from the
    // current quad depth; the x, y and depth arguments count only without a layer.
    if (layer) {
        X = tm.x + layer->x;
        Y = tm.y + layer->y;
        depth = GR_Quad_Depth();
    }
    // The mask is applied to the whole cell before it is read, so it can take away the mirror,
    // flip and rotate bits as well as index bits.
    const uint32_t mask = tm.mask & globalMask;
    const int32_t frame = AnimFrame(bg, tm.frame);
    const int32_t tw = bg->tileWidth, th = bg->tileHeight;
    if (L.slow) {
        for (int32_t r = 0; r < tm.height; ++r)
            for (int32_t c = 0; c < tm.width; ++c) {
                const uint32_t cell = tm.cells[size_t(r) * size_t(tm.width) + size_t(c)] & mask;
                // Index 0 is the empty cell. The index picks a row of the frame table, and the
                // entry found there is the tile image drawn; an entry of 0 draws nothing.
                const uint32_t t = cell & kTileIndexMask;
                if (t == 0 || int64_t(t) >= bg->tileCount) continue;
                const uint32_t d = FrameEntry(bg, t, frame);
                if (d == 0) continue;
                DrawCellSlow(bg, L, cell, d, float(c * tw) + X, float(r * th) + Y);
            }
        return;
    }
    int32_t vis[4];
    Tilemap_VisibleCells(rect, X, Y, tw, th, tm.width, tm.height, vis);
    if (vis[2] >= vis[3] || vis[0] >= vis[1]) return;
    // Cells still to visit, the current one included. It falls for skipped cells too, as the loop
    // header counts it down.
    int64_t toVisit = int64_t(vis[1] - vis[0]) * (vis[3] - vis[2]);
    SVertexTCP* v = nullptr;
    int32_t left = 0;  // quads still free in the reserved chunk
    for (int32_t r = vis[2]; r < vis[3]; ++r)
        for (int32_t c = vis[0]; c < vis[1]; ++c, --toVisit) {
            const uint32_t cell = tm.cells[size_t(r) * size_t(tm.width) + size_t(c)] & mask;
            const uint32_t t = cell & kTileIndexMask;
            // A tile index past the tileset's tiles would read beyond its frame table: skipped.
            if (t == 0 || int64_t(t) >= bg->tileCount) continue;
            const uint32_t d = FrameEntry(bg, t, frame);
            if (d == 0) continue;
            if (left == 0) {
                // Space is reserved in chunks, never for more quads than there are cells left, so
                // a large map needs few batch calls and a small one does not reserve a full chunk.
                const int32_t n = int32_t(std::min<int64_t>(toVisit, kTilemapChunkQuads));
                v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, L.texture, sizeof(SVertexTCP), n * 6, true));
                if (!v) return;
                left = n;
            }
            WriteQuad(v, L, bg, cell, d, float(c * tw) + X, float(r * th) + Y, depth);
            v += 6;
            --left;
        }
    // Skipped cells leave part of the last chunk unused: 40 quads reserved and 25 written give
    // back 15 * 6 = 90 vertices. This relies on the loop making no other batch allocation after
    // the chunk it is filling.
    if (left > 0) GR_Batch_Unalloc(left * 6);
}

void DrawRoom_DrawTile(const int32_t rect[4], int32_t tileset, uint32_t cell, int32_t frame, float x, float y,
                       float depth, uint32_t globalMask) {
    (void)rect;
    CBackground* bg = Background_Get(tileset);
    if (!bg || bg->tileWidth <= 0 || bg->tileHeight <= 0) return;
    TilesetLayout L;
    if (!Layout(bg, &L)) return;
    // From here a single cell follows the same steps as a cell of a tilemap: mask, index check,
    // frame entry, then the slow or the quad path.
    cell &= globalMask;
    const uint32_t t = cell & kTileIndexMask;
    if (t == 0 || int64_t(t) >= bg->tileCount) return;
    const uint32_t d = FrameEntry(bg, t, AnimFrame(bg, float(frame)));
    if (d == 0) return;
    if (L.slow) {
        DrawCellSlow(bg, L, cell, d, x, y);
        return;
    }
    if (auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, L.texture, sizeof(SVertexTCP), 6, true)))
        WriteQuad(v, L, bg, cell, d, x, y, depth);
}

// ---------------------------------------------------------------- layers

bool DrawRoom_DrawElement(const int32_t rect[4], const CRoomLayer& layer, const CRoomLayerElement& e,
                          DrawEventMemo* memo) {
    // The kind tells the element's concrete type, and the casts below rely on it, so a new kind
    // needs a case with the matching type.
    switch (e.kind) {
        case LAYER_ELEMENT_BACKGROUND:
            if (const LayerBackgroundSettings* b = static_cast<const CRoomLayerBackground&>(e).settings)
                DrawBackgroundElement(rect, layer, *b);
            break;
        case LAYER_ELEMENT_INSTANCE: {
            CInstance* inst = static_cast<const CRoomLayerInstance&>(e).instance;
            if (!inst) break;
            // The one case that returns false; DrawRoom_DrawLayers then leaves the remaining
            // elements of this layer.
            if (inst->deactivated) return false;
            DrawRoom_DrawInstance(inst, memo);
            break;
        }
        case LAYER_ELEMENT_SPRITE: {
            const auto& s = static_cast<const CRoomLayerSprite&>(e);
            if (CSprite* sprite = Sprite_Get(s.sprite))
                sprite->SpriteDraw(Trunc(s.imageIndex), s.x + layer.x, s.y + layer.y, s.xscale, s.yscale, s.angle,
                                   s.blend & 0xFFFFFF, s.alpha);
            break;
        }
        case LAYER_ELEMENT_TILEMAP:
            DrawRoom_DrawTilemap(rect, &layer, static_cast<const CRoomLayerTilemap&>(e), 0, 0, 0, Layer_State().tilemapGlobalMask);
            break;
        case LAYER_ELEMENT_PARTICLES:
            ParticleSystem_DrawIfAutomatic(static_cast<const CRoomLayerParticleSystem&>(e).system);
            break;
        case LAYER_ELEMENT_TILE: DrawSpriteTile(rect, layer, static_cast<const CRoomLayerTile&>(e)); break;
        default: break;
    }
    return true;
}

void DrawRoom_ResetLayerLists() { State_MakeFresh(&g_LayerLists); }

void DrawRoom_DrawLayers(const int32_t rect[4]) {
    CRoom* room = Room_Running();
    if (!room) return;
    std::vector<CRoomLayer*>& layers = g_LayerLists.drawLayers;
    DrawRoom_LayersInDrawOrder(room, &layers);
    DrawEventMemo memo;
    for (const CRoomLayer* layer : layers) {
        if (!layer->visible) continue;
        // Set before the begin script, so the scripts start from the same depth as the elements;
        // tilemaps read it back through GR_Quad_Depth.
        SetDepth(Layer_State().forceDrawDepth ? float(Layer_State().forcedDepth) : float(layer->depth));
        DrawRoom_RunLayerScript(layer->id, layer->beginScript, 8, 0);
        {
            // The Draw event pass covers the elements only, with the layer scripts run outside it.
            // The memo outlives the pass, so its pointer is cleared before the pass goes out of
            // scope.
            EventPass pass(EVENT_DRAW, EVENT_DRAW_NORMAL);
            memo.pass = &pass;
            for (const CRoomLayerElement* e = layer->elements.first; e; e = e->next)
                if (!DrawRoom_DrawElement(rect, *layer, *e, &memo)) break;
            memo.pass = nullptr;
        }
        DrawRoom_RunLayerScript(layer->id, layer->endScript, 8, 0);
    }
    // Quads still queued are drawn before the caller goes on.
    GR_Batch_Flush();
}

// ---------------------------------------------------------------- legacy rooms

void DrawRoom_DrawBackgrounds(const int32_t rect[4], bool foreground) {
    const CRoom* room = Room_Running();
    if (!room) return;
    for (const RoomBackground& b : room->backgrounds) {
        // One call draws either the background or the foreground entries, so a caller that wants
        // both calls twice.
        if (!b.visible || (b.foreground != 0) != foreground) continue;
        CBackground* bg = Background_Get(b.index);
        if (!bg) continue;
        bg->DrawTiled(b.x, b.y, b.xscale, b.yscale, b.htiled, b.vtiled, float(rect[0]), float(rect[1]),
                      float(rect[2] - rect[0]), float(rect[3] - rect[1]), uint32_t(b.blend), b.alpha);
    }
}

void DrawRoom_DrawLegacyMerged(const int32_t rect[4]) {
    const CRoom* room = Room_Running();
    if (!room) return;
    DrawRoom_DrawList(room, &g_LayerLists.drawList);
    DrawEventMemo memo;
    EventPass pass(EVENT_DRAW, EVENT_DRAW_NORMAL);
    memo.pass = &pass;
    // Merges three sources by falling depth: instances at i, tiles at t and particle systems at
    // depth p. Each turn draws from the source with the greatest depth and moves only that one on,
    // so it relies on both lists being ordered from the greatest depth down.
    size_t i = 0;
    int32_t t = 0;
    float p = ParticleSystem_MaxDrawDepth();
    for (;;) {
        // The tile list is read afresh each turn: a Draw event may add or remove tiles.
        const int32_t tileCount = DrawRoom_TileCount(room);
        const RoomTile* tiles = room->tiles.data();
        // Pass over what is not drawn.
        while (i < g_LayerLists.drawList.size() && !DrawRoom_Drawable(g_LayerLists.drawList[i])) ++i;
        while (t < tileCount && !tiles[t].visible) ++t;
        const bool haveInst = i < g_LayerLists.drawList.size(), haveTile = t < tileCount, haveParts = p > kNoParticles;
        if (!haveInst && !haveTile && !haveParts) break;
        const float depth = haveInst ? g_LayerLists.drawList[i]->depth : 0.0f;
        // At equal depths an instance goes first, then particles, then the tile. With one of each
        // at 50, p > depth fails and the instance is drawn; next p >= 50 lets the particles
        // through, and the tile is left for last.
        if (haveParts && (!haveInst || p > depth) && (!haveTile || p >= tiles[t].depth)) {
            // The limit applies only to the depth given to the quads. The order is still decided
            // by the full value, so 16000 is drawn before 12000 although both are set as 11000.
            SetDepth(std::min(p, 11000.0f));
            p = DrawParticlesAt(p);
        } else if (haveInst && (!haveTile || depth >= tiles[t].depth)) {
            SetDepth(std::min(depth, 11000.0f));
            DrawRoom_DrawInstance(g_LayerLists.drawList[i++], &memo);
        } else {
            SetDepth(std::min(tiles[t].depth, 11000.0f));
            const RoomTile tile = tiles[t++];
            DrawRoomTile(rect, tile);
        }
    }
    GR_Batch_Flush();
}

void DrawRoom_DrawInstancesAndParticles(const int32_t rect[4]) {
    (void)rect;
    // The same merge as DrawRoom_DrawLegacyMerged without tiles; here too an instance goes before
    // particles of equal depth.
    DrawRoom_DrawList(Room_Running(), &g_LayerLists.drawList);
    DrawEventMemo memo;
    EventPass pass(EVENT_DRAW, EVENT_DRAW_NORMAL);
    memo.pass = &pass;
    size_t i = 0;
    float p = ParticleSystem_MaxDrawDepth();
    for (;;) {
        while (i < g_LayerLists.drawList.size() && !DrawRoom_Drawable(g_LayerLists.drawList[i])) ++i;
        const bool haveInst = i < g_LayerLists.drawList.size(), haveParts = p > kNoParticles;
        if (!haveInst && !haveParts) break;
        const float depth = haveInst ? g_LayerLists.drawList[i]->depth : 0.0f;
        if (haveParts && (!haveInst || p > depth)) {
            // The quad depth is changed only in 3D mode; otherwise it keeps its value and the
            // order of drawing alone decides what lies on top.
            if (GR_D3D_Is3D()) SetDepth(std::min(p, 11000.0f));
            p = DrawParticlesAt(p);
        } else {
            if (GR_D3D_Is3D()) SetDepth(std::min(depth, 11000.0f));
            DrawRoom_DrawInstance(g_LayerLists.drawList[i++], &memo);
        }
    }
}

void DrawRoom_DrawInstances() {
    DrawRoom_DrawList(Room_Running(), &g_LayerLists.drawList);
    DrawEventMemo memo;
    EventPass pass(EVENT_DRAW, EVENT_DRAW_NORMAL);
    memo.pass = &pass;
    // The loop holds iterators into the shared list, so nothing reached from a Draw event may
    // refill g_LayerLists.drawList.
    for (CInstance* inst : g_LayerLists.drawList) {
        if (GR_D3D_Is3D()) SetDepth(std::min(inst->depth, 11000.0f));
        DrawRoom_DrawInstance(inst, &memo);
    }
}
