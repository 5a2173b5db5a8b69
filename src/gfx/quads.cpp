/*
 * Turns texture draws into coloured, textured vertices and hands them to the batcher. A draw finds
 * its texture page entry, works out four corner positions, texture coordinates and colours, then
 * writes them as triangles into memory obtained from GR_Batch_Alloc. Depth, corner ids, the
 * visible rectangle and the default alpha come from one shared state read at the time of the draw,
 * so they must be set beforehand. Draws that take a page index use the whole page's pixels, while
 * those that take an item also allow for the border trimmed from its image. When the batcher gives
 * no memory the draw is dropped without changing the result, so true does not prove that anything
 * was stored.
 */
#include "gfx/quads.h"

#include "gfx/batcher.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "core/fresh_state.h"

#include <cmath>

namespace {
// Vertices copy these values as they are written, so a change affects later draws only, not quads
// already in the batch.
struct QuadDrawState {
    float depth = 0.0f;
    // Used here by the two Simple draws; the other writers take alpha as an argument.
    float alpha = 1.0f;
    // Besides marking the colours, this sends the item draws with a PutRect shortcut down the
    // general path, since PutRect gives all corners one colour.
    bool cornerIds = false;
    // Together with the state manager's newVersionMode, this makes GR_Texture_DrawItemTiled draw a
    // single image instead of a grid.
    bool cameraIs3D = false;
    int32_t visibleRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
};
QuadDrawState g_QuadState;
}  // namespace

void GR_Quad_ResetState() { State_MakeFresh(&g_QuadState); }
float GR_Quad_Depth() { return g_QuadState.depth; }
void GR_Quad_SetDepth(float depth) { g_QuadState.depth = depth; }
float GR_Quad_Alpha() { return g_QuadState.alpha; }
void GR_Quad_SetAlpha(float alpha) { g_QuadState.alpha = alpha; }
bool GR_Quad_CornerIds() { return g_QuadState.cornerIds; }
void GR_Quad_SetCornerIds(bool on) { g_QuadState.cornerIds = on; }
bool GR_Quad_CameraIs3D() { return g_QuadState.cameraIs3D; }
void GR_Quad_SetCameraIs3D(bool on) { g_QuadState.cameraIs3D = on; }
void GR_Quad_SetVisibleRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t* r = g_QuadState.visibleRect;
    r[0] = left; r[1] = top; r[2] = right; r[3] = bottom;
}

namespace {
constexpr uint32_t kTCP = 24;
// Clockwise on a screen whose y grows downwards. The position, texture coordinate and colour
// arrays and the id table in WithId all use this order, some as plain literals, so a change here
// must be made there too.
enum Corner { TL, TR, BR, BL };

struct P { float x, y; };

// Corner id bits: top-left red 0 blue 0, top-right red 1, bottom-right blue 1, bottom-left both.
uint32_t WithId(uint32_t c, int corner, bool ids) {
    // Both the writer's own choice and the global switch must be on.
    if (!ids || !g_QuadState.cornerIds) return c;
    static const uint32_t bits[4] = {0x000000, 0x000001, 0x010000, 0x010001};
    // Both id bits are cleared before the corner's are set, so the colour's own low bits cannot be
    // mistaken for an id: 0xFFFFFFFF at the top right becomes 0xFFFEFFFF.
    return (c & ~0x010001u) | bits[corner];
}

// Any alpha already in the colour is discarded: 0x00FF00 with alpha 127 gives 0x7F00FF00.
uint32_t Colour(uint32_t colour, uint32_t alphaByte) { return (colour & 0xFFFFFF) | (alphaByte << 24); }

// Places the corner (dx, dy) relative to the anchor, rotated when |angle| reaches the threshold.
struct Placer {
    float x, y, s, c;
    bool rotate;
    // The angle is in radians. Below the threshold the sine and cosine are skipped and the corners
    // are plain sums, which keeps unrotated images free of rounding from the rotation.
    Placer(float x, float y, float angle, float threshold) : x(x), y(y), s(0), c(1), rotate(std::fabs(angle) >= threshold) {
        if (rotate) { s = sinf(angle); c = cosf(angle); }
    }
    P operator()(float dx, float dy) const {
        if (!rotate) return {x + dx, y + dy};
        // A positive angle turns anticlockwise on a y-down screen: at pi / 2 the offset (1, 0)
        // lands at about (x, y - 1).
        return {x + c * dx + s * dy, y - s * dx + c * dy};
    }
};

void Put(SVertexTCP* v, P p, float u, float vv, uint32_t colour) {
    *v = SVertexTCP{u, vv, colour, p.x, p.y, g_QuadState.depth};
}

// A quad in the usual order TL, TR, BR, BR, BL, TL.
bool Emit(CTexture* tex, const P pos[4], const float uv[4][2], const uint32_t col[4], bool ids) {
    uint32_t c[4];
    for (int k = 0; k < 4; ++k) c[k] = WithId(col[k], k, ids);
    // The AND is all ones only if every corner is opaque white. It is taken after the ids are
    // added, so a quad carrying ids is not reported to the batcher as white.
    const bool white = (c[0] & c[1] & c[2] & c[3]) == 0xFFFFFFFFu;
    auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, tex, kTCP, 6, white));
    if (!v) return false;
    static const int order[6] = {TL, TR, BR, BR, BL, TL};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        Put(v + i, pos[k], uv[k][0], uv[k][1], c[k]);
    }
    return true;
}

// An upright rectangle (x0, y0)-(x1, y1) with texture rectangle (u0, v0)-(u1, v1) and one colour c at
// every corner, in Emit's order, into six vertices from the batch: the writers' common case, without
// corner ids or rotation. The repeated corners are written from the values, never read back: the batch
// may be mapped vertex memory, where reading a vertex just written waits for its stores (and write-combined
// memory is not cached at all).
void PutRect(SVertexTCP* v, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             uint32_t c) {
    const float z = g_QuadState.depth;
    const SVertexTCP tl{u0, v0, c, x0, y0, z}, br{u1, v1, c, x1, y1, z};
    v[0] = tl;
    v[1] = SVertexTCP{u1, v0, c, x1, y0, z};
    v[2] = br;
    v[3] = br;
    v[4] = SVertexTCP{u0, v1, c, x0, y1, z};
    v[5] = tl;
}

// For one colour, this comparison gives the same white flag as Emit's test over four corners.
SVertexTCP* AllocQuad(CTexture* tex, uint32_t c) {
    return static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, tex, kTCP, 6, c == 0xFFFFFFFFu));
}

// Takes offsets from the placer's anchor, not screen positions. A negative scale makes x1 less
// than x0 and so mirrors the image, because each corner keeps its texture coordinate.
void Rect(const Placer& pl, float x0, float y0, float x1, float y1, P out[4]) {
    out[TL] = pl(x0, y0);
    out[TR] = pl(x1, y0);
    out[BR] = pl(x1, y1);
    out[BL] = pl(x0, y1);
}

// Converts page pixels to texture coordinates: with texelW at 0.125, pixel 2 becomes 0.25.
void UV(const STextureEntry* e, float l, float t, float r, float b, float uv[4][2]) {
    const float u0 = l * e->texelW, v0 = t * e->texelH, u1 = r * e->texelW, v1 = b * e->texelH;
    uv[TL][0] = u0; uv[TL][1] = v0;
    uv[TR][0] = u1; uv[TR][1] = v0;
    uv[BR][0] = u1; uv[BR][1] = v1;
    uv[BL][0] = u0; uv[BL][1] = v1;
}

// An entry without a size is given 8 x 8 through the pointer, with the matching texel size, so
// that the full page still spans 0..1 (8 * 0.125).
STextureEntry* IndexEntry(int index) {
    STextureEntry* e = GR_Texture_Entry(index);
    if (e && (e->width == 0 || e->height == 0)) {
        e->width = e->height = 8;
        e->texelW = e->texelH = 0.125f;
    }
    return e;
}

// Raises a zero crop size to 1 in the item itself; GR_Texture_DrawItemPart divides by both sizes.
STextureEntry* ItemEntry(STexturePageItem* item) {
    if (!item) return nullptr;
    STextureEntry* e = GR_Texture_Entry(item->page);
    if (!e) return nullptr;
    if (item->cropW == 0) item->cropW = 1;
    if (item->cropH == 0) item->cropH = 1;
    return e;
}

void Same(uint32_t c, uint32_t out[4]) { out[0] = out[1] = out[2] = out[3] = c; }

// Moves the part rectangle into the trimmed image (steps 1 and 2 of the part writers).
void TrimPart(const STexturePageItem* it, float& left, float& top, float& w, float& h, float& x, float& y, float xs,
              float ys, float angle) {
    // The rectangle and position are the caller's own variables and are changed in place. The
    // right and bottom limits are left to the caller.
    const float s = sinf(angle), c = cosf(angle);
    // A part starting in the trimmed border loses that strip and its anchor moves to the first
    // stored pixel. With xoffset 10, left 4, w 20, scale 2 and no rotation, d is 6, w becomes 14,
    // x moves by 12 and left becomes 0.
    if (left < it->xoffset) {
        const float d = it->xoffset - left;
        w -= d;
        x += std::trunc(d * c * xs);
        y -= std::trunc(d * s * ys);
        left = 0;
    } else {
        // Past the border only the origin changes: left 30 with xoffset 10 becomes 20.
        left -= it->xoffset;
    }
    // The same for the top strip, with the anchor moving along the rotated downward direction. If
    // the whole part lies in the border, w or h ends at zero or below.
    if (top < it->yoffset) {
        const float d = it->yoffset - top;
        h -= d;
        x += std::trunc(d * s * xs);
        y += std::trunc(d * c * ys);
        top = 0;
    } else {
        top -= it->yoffset;
    }
}
}  // namespace

// Truncates, so 0.5 (127.5) gives 127. The negated comparison also sends NaN to 0 before the
// integer conversion.
uint32_t Quad_AlphaRuleA(float alpha) {
    const float f = alpha * 255.0f;
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return uint32_t(int32_t(f));
}

// Rounds to nearest instead, so in the default rounding mode 0.5 gives 128, one more than rule A.
// The two are not interchangeable where exact pixels matter.
uint32_t Quad_AlphaRuleB(float alpha) {
    float f = alpha * 255.0f;
    if (!(f > 0.0f)) f = 0.0f;
    if (f > 255.0f) f = 255.0f;
    return uint32_t(std::nearbyint(f));
}

bool GR_Texture_Draw(int index, float xo, float yo, float x, float y, float xs, float ys, float angle, uint32_t colour,
                     float alpha) {
    STextureEntry* e = IndexEntry(index);
    if (!e) return false;
    P pos[4];
    float uv[4][2];
    uint32_t col[4];
    // The origin is subtracted before scaling and rotation, so the image turns about (x, y). Width
    // 64 with origin 16 and scale 2 spans -32 to 96 around the anchor.
    Rect(Placer(x, y, angle, 0.001f), -xo * xs, -yo * ys, (e->width - xo) * xs, (e->height - yo) * ys, pos);
    UV(e, 0, 0, e->width, e->height, uv);
    Same(Colour(colour, Quad_AlphaRuleA(alpha)), col);
    Emit(e->texture, pos, uv, col, false);
    return true;
}

bool GR_Texture_DrawItem(STexturePageItem* it, float xo, float yo, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha) {
    STextureEntry* e = ItemEntry(it);
    if (!e) return false;
    P pos[4];
    float uv[4][2];
    uint32_t col[4];
    // The origin counts from the untrimmed image's corner, so the trimmed border is added back:
    // xoffset 4, origin 16 and scale 2 start the quad at -24.
    const float x0 = (it->xoffset - xo) * xs, y0 = (it->yoffset - yo) * ys;
    // Shortcut for the plain case. The negated test sends a NaN angle the same way as Placer does,
    // which also leaves it unrotated.
    if (!g_QuadState.cornerIds && !(std::fabs(angle) >= 0.001f)) {  // Placer's threshold: no rotation
        const uint32_t c = Colour(colour, Quad_AlphaRuleA(alpha));
        // The sums are grouped as Rect and Placer group them, offset first and anchor last, so
        // both paths give the same floats. Regrouping could shift edges slightly between them.
        if (SVertexTCP* v = AllocQuad(e->texture, c))
            PutRect(v, x + x0, y + y0, x + (x0 + it->cropW * xs), y + (y0 + it->cropH * ys), float(it->x) * e->texelW,
                    float(it->y) * e->texelH, float(it->x + it->w) * e->texelW, float(it->y + it->h) * e->texelH, c);
        return true;
    }
    Rect(Placer(x, y, angle, 0.001f), x0, y0, x0 + it->cropW * xs, y0 + it->cropH * ys, pos);
    // w and h measure the image on the page, while cropW and cropH above give its drawn size; the
    // two may differ.
    UV(e, it->x, it->y, it->x + it->w, it->y + it->h, uv);
    Same(Colour(colour, Quad_AlphaRuleA(alpha)), col);
    Emit(e->texture, pos, uv, col, true);
    return true;
}

bool GR_Texture_DrawPart(int index, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, uint32_t colour, float alpha) {
    STextureEntry* e = IndexEntry(index);
    if (!e) return false;
    P pos[4];
    float uv[4][2];
    uint32_t col[4];
    // The anchor is the part's top left corner, and there is no origin. The part is not clipped to
    // the page, so a larger one gets texture coordinates outside 0..1.
    Rect(Placer(x, y, angle, 0.001f), 0, 0, w * xs, h * ys, pos);
    UV(e, left, top, left + w, top + h, uv);
    Same(Colour(colour, Quad_AlphaRuleA(alpha)), col);
    Emit(e->texture, pos, uv, col, false);
    return true;
}

bool GR_Texture_DrawItemPart(STexturePageItem* it, float left, float top, float w, float h, float x, float y, float xs,
                             float ys, float angle, uint32_t colour, float alpha) {
    STextureEntry* e = ItemEntry(it);
    if (!e) return false;
    // Must come before the limits below, which compare with the crop size and so need left and top
    // measured from the trimmed image.
    TrimPart(it, left, top, w, h, x, y, xs, ys, angle);
    // With cropW 50, left 40 and w 20, only 10 remain.
    if (left + w > it->cropW) w = it->cropW - left;
    if (top + h > it->cropH) h = it->cropH - top;
    // Nothing left to show counts as success; false is kept for a missing item or page.
    if (w <= 0 || h <= 0) return true;
    P pos[4];
    float uv[4][2];
    Rect(Placer(x, y, angle, 0.001f), 0, 0, w * xs, h * ys, pos);
    // Page pixels per crop pixel: an image 64 wide stored as 32 gives 0.5, so left 10 reads from 5
    // pixels into its place on the page.
    const float kx = float(it->w) / it->cropW, ky = float(it->h) / it->cropH;
    UV(e, it->x + kx * left, it->y + ky * top, it->x + kx * (left + w), it->y + ky * (top + h), uv);
    const uint32_t c = Colour(colour, Quad_AlphaRuleA(alpha));
    auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, e->texture, kTCP, 6));
    if (!v) return true;
    // Splits the quad along the top-right to bottom-left diagonal, where Emit uses the other one,
    // so the vertices are written here directly.
    static const int order[6] = {TL, TR, BL, TR, BR, BL};
    for (int i = 0; i < 6; ++i) Put(v + i, pos[order[i]], uv[order[i]][0], uv[order[i]][1], WithId(c, order[i], true));
    return true;
}

bool GR_Texture_DrawGeneral(int index, float left, float top, float w, float h, float x, float y, float xs, float ys,
                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    STextureEntry* e = IndexEntry(index);
    if (!e) return false;
    P pos[4];
    float uv[4][2];
    // The rotation threshold is ten times smaller than in the single-colour draws, so a very
    // slight angle that those ignore still turns this quad.
    Rect(Placer(x, y, angle, 0.0001f), 0, 0, w * xs, h * ys, pos);
    UV(e, left, top, left + w, top + h, uv);
    const uint32_t a = Quad_AlphaRuleA(alpha);
    // The colours run clockwise from the top left and share one alpha; their own top bytes are
    // dropped.
    const uint32_t col[4] = {Colour(c1, a), Colour(c2, a), Colour(c3, a), Colour(c4, a)};
    Emit(e->texture, pos, uv, col, false);
    return true;
}

bool GR_Texture_DrawItemGeneral(STexturePageItem* it, float left, float top, float w, float h, float x, float y,
                                float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha) {
    STextureEntry* e = ItemEntry(it);
    if (!e) return false;
    TrimPart(it, left, top, w, h, x, y, xs, ys, angle);
    if (w > it->cropW) w = it->cropW;
    if (h > it->cropH) h = it->cropH;
    P pos[4];
    Rect(Placer(x, y, angle, 0.0001f), 0, 0, w * xs, h * ys, pos);
    const float corners[8] = {pos[TL].x, pos[TL].y, pos[TR].x, pos[TR].y, pos[BR].x, pos[BR].y, pos[BL].x, pos[BL].y};
    // Rounded alpha, unlike GR_Texture_DrawGeneral: 0.5 becomes 128 here and 127 there.
    const uint32_t a = Quad_AlphaRuleB(alpha);
    // The corner ids have to be added here, as GR_Texture_DrawQuad emits the colours exactly as
    // given.
    return GR_Texture_DrawQuad(e->texture, corners, (it->x + left) * e->texelW, (it->y + top) * e->texelH,
                               (it->x + left + w) * e->texelW, (it->y + top + h) * e->texelH,
                               WithId(Colour(c1, a), TL, true), WithId(Colour(c2, a), TR, true),
                               WithId(Colour(c3, a), BR, true), WithId(Colour(c4, a), BL, true));
}

bool GR_Texture_DrawItemPos(STexturePageItem* it, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, uint32_t colour, float alpha) {
    STextureEntry* e = ItemEntry(it);
    if (!e) return false;
    // The corners are final positions for the stored image, clockwise from the top left; the
    // item's border offsets play no part. The quad need not be a rectangle, but its texture is
    // mapped separately on each side of the top-left to bottom-right diagonal.
    const P pos[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    float uv[4][2];
    uint32_t col[4];
    UV(e, it->x, it->y, it->x + it->w, it->y + it->h, uv);
    Same(Colour(colour, Quad_AlphaRuleA(alpha)), col);
    Emit(e->texture, pos, uv, col, true);
    return true;
}

bool GR_Texture_DrawSimple(int index, float x, float y) {
    STextureEntry* e = IndexEntry(index);
    if (!e) return false;
    P pos[4];
    float uv[4][2];
    uint32_t col[4];
    // Angle 0 under a threshold of 1 means no rotation.
    Rect(Placer(x, y, 0, 1), 0, 0, e->width, e->height, pos);
    UV(e, 0, 0, e->width, e->height, uv);
    Same(Colour(0xFFFFFF, Quad_AlphaRuleA(g_QuadState.alpha)), col);
    Emit(e->texture, pos, uv, col, true);
    return true;
}

bool GR_Texture_DrawItemSimple(STexturePageItem* it, float x, float y) {
    STextureEntry* e = ItemEntry(it);
    if (!e) return false;
    // No angle to test here, so corner ids alone decide between the shortcut and the general path,
    // which place the corners alike.
    if (!g_QuadState.cornerIds) {
        const uint32_t c = Colour(0xFFFFFF, Quad_AlphaRuleA(g_QuadState.alpha));
        if (SVertexTCP* v = AllocQuad(e->texture, c))
            PutRect(v, x + float(it->xoffset), y + float(it->yoffset), x + float(it->xoffset + it->cropW),
                    y + float(it->yoffset + it->cropH), float(it->x) * e->texelW, float(it->y) * e->texelH,
                    float(it->x + it->w) * e->texelW, float(it->y + it->h) * e->texelH, c);
        return true;
    }
    P pos[4];
    float uv[4][2];
    uint32_t col[4];
    Rect(Placer(x, y, 0, 1), it->xoffset, it->yoffset, it->xoffset + it->cropW, it->yoffset + it->cropH, pos);
    UV(e, it->x, it->y, it->x + it->w, it->y + it->h, uv);
    Same(Colour(0xFFFFFF, Quad_AlphaRuleA(g_QuadState.alpha)), col);
    Emit(e->texture, pos, uv, col, true);
    return true;
}

namespace {
// Finds the first tile along one axis. When tiling, size must be above zero, which the caller
// checks first, or the remainder and the loop would fail.
int64_t StartOf(float pos, bool tile, int64_t size, float region) {
    int64_t e = int64_t(std::nearbyint(pos));
    if (tile) {
        // The remainder keeps the sign of the position, so the subtraction brings the start into
        // -size + 1..0. Then whole tiles are skipped until one reaches the region: position 70,
        // size 32 and region 100 go from 6 to -26, then up to 70, whose tile ends at 102.
        e %= size;
        if (e >= 1) e -= size;
        while (region > float(e + size)) e += size;
    }
    return e;
}
}  // namespace

bool GR_Texture_DrawTiled(int index, float xo, float yo, float x, float y, float xs, float ys, bool htile, bool vtile,
                          float rx, float ry, float rw, float rh, uint32_t colour, float alpha) {
    STextureEntry* e = IndexEntry(index);
    if (!e) return false;
    const int64_t tw = int64_t(e->width * xs), th = int64_t(e->height * ys);
    // The step is the scaled size cut to whole pixels. At zero or below, the loops would never
    // move forward.
    if (tw <= 0 || th <= 0) return false;
    const uint32_t c = Colour(colour, Quad_AlphaRuleB(alpha));
    float uv[4][2];
    UV(e, 0, 0, e->width, e->height, uv);
    for (int64_t ex = StartOf(x, htile, tw, rx);; ex += tw) {
        for (int64_t fy = StartOf(y, vtile, th, ry);; fy += th) {
            // Each tile is its own four-vertex fan, which needs the corners in order around the
            // edge, as in pos.
            auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLEFAN, e->texture, kTCP, 4));
            if (!v) return true;
            const float x0 = float(ex) - xo * xs, y0 = float(fy) - yo * ys;
            const float x1 = float(ex) + (e->width - xo) * xs, y1 = float(fy) + (e->height - yo) * ys;
            const P pos[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            for (int k = 0; k < 4; ++k) Put(v + k, pos[k], uv[k][0], uv[k][1], c);
            // Tested after drawing, so at least one tile appears even without tiling. With a
            // region of 0..100 and step 32, a start at 0 gives tiles at 0, 32, 64 and 96.
            if (!vtile || !(ry + rh > float(fy + th))) break;
        }
        if (!htile || !(rx + rw > float(ex + tw))) break;
    }
    return true;
}

bool GR_Texture_DrawItemTiled(STexturePageItem* it, float xo, float yo, float x, float y, float xs, float ys,
                              bool htile, bool vtile, uint32_t colour, float alpha) {
    // Also rejects negative scales; the tile size is a divisor below.
    if (xs < 0.0001f || ys < 0.0001f) return false;
    STextureEntry* e = ItemEntry(it);
    if (!e) return false;
    if ((GR_StateManager().newVersionMode && g_QuadState.cameraIs3D) || (!htile && !vtile))
        return GR_Texture_DrawItem(it, xo, yo, x, y, xs, ys, 0, colour, alpha);
    const int32_t* r = g_QuadState.visibleRect;
    // The step is the untrimmed size, so the trimmed border stays as a gap between neighbouring
    // images.
    const float sx = it->origW * xs, sy = it->origH * ys;
    int cols = 1, rows = 1;
    float startX = x, startY = y;
    if (htile) {
        // The start below can lie almost two tiles left of the view, hence the extra 2. A view 640
        // wide with tiles of 64 gives 12 columns.
        cols = int((float(r[2] - r[0]) + sx - 1) / sx + 2);
        // Keeps the grid in phase with x: for x 100, left edge 0 and tiles of 64, the remainder 36
        // less one tile starts it at -28.
        startX = fmodf(x - float(r[0]), sx) + float(r[0]) - sx;
    }
    if (vtile) {
        rows = int((float(r[3] - r[1]) + sy - 1) / sy + 2);
        startY = fmodf(y - float(r[1]), sy) + float(r[1]) - sy;
    }
    if (cols <= 0 || rows <= 0) return true;
    const uint32_t c = Colour(colour, Quad_AlphaRuleA(alpha));
    float uv[4][2];
    UV(e, it->x, it->y, it->x + it->w, it->y + it->h, uv);
    static const int order[6] = {BL, TL, TR, TR, BR, BL};
    int64_t remaining = int64_t(cols) * rows * 6;
    int64_t tile = 0;
    while (remaining > 0) {
        // A large grid may exceed what one batch allocation can hold, so it is written in pieces.
        int64_t n = remaining < GR_Batch_MaxVerts() ? remaining : GR_Batch_MaxVerts();
        // Rounds down to whole quads so that no tile is split between allocations: a limit of 1000
        // becomes 996.
        if (n > 6) n -= n % 6;
        auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, e->texture, kTCP, int(n)));
        if (!v) return true;
        // The tile number runs on across the pieces, so each allocation continues where the last
        // one stopped.
        for (int64_t q = 0; q < n / 6; ++q, ++tile) {
            // Tiles go down each column in turn: with 3 rows, tile 7 is column 2, row 1.
            const int64_t j = tile / rows, i = tile % rows;
            const float X = startX + it->xoffset * xs + float(j) * sx;
            const float top = startY + it->yoffset * ys + float(i) * sy;
            const P pos[4] = {{X, top}, {X + it->cropW * xs, top}, {X + it->cropW * xs, top + it->cropH * ys},
                              {X, top + it->cropH * ys}};
            for (int k = 0; k < 6; ++k)
                Put(v + q * 6 + k, pos[order[k]], uv[order[k]][0], uv[order[k]][1], WithId(c, order[k], true));
        }
        remaining -= n;
    }
    return true;
}

// Takes finished values: screen corners clockwise from the top left, texture coordinates already
// scaled by the texel size, and colours with their alpha. Only the depth still comes from the
// shared state.
bool GR_Texture_DrawQuad(CTexture* texture, const float k[8], float u0, float v0, float u1, float v1, uint32_t c1,
                         uint32_t c2, uint32_t c3, uint32_t c4) {
    const P pos[4] = {{k[0], k[1]}, {k[2], k[3]}, {k[4], k[5]}, {k[6], k[7]}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const uint32_t col[4] = {c1, c2, c3, c4};
    Emit(texture, pos, uv, col, false);
    return true;
}
