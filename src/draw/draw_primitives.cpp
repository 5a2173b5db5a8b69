/*
 * Turns shape calls into vertices written directly into the shared batch, and collects
 * script-built primitives in a private buffer until they are complete. The public functions settle
 * the colours, then call a core routine or write the vertices themselves; when the batch returns
 * null, that part of the drawing is skipped. Script primitives follow a fixed order: begin picks
 * the texture, vertex calls append, end trims the list and copies it out. Round shapes read the
 * cosine and sine tables of the draw state, which must have been filled beforehand.
 */
#include "draw/draw_primitives.h"

#include "core/fresh_state.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/error_report.h"
#include "draw/draw_state.h"
#include "gfx/colour.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"

namespace {
constexpr uint32_t kPC = sizeof(SVertexPC);
constexpr uint32_t kTCP = sizeof(SVertexTCP);

CTexture* White() { return GR_Texture_GetD3DTexture(GR_D3D_WhiteTexture()); }
float Z() { return GR_Quad_Depth(); }
// Added to shape coordinates; nothing changes it.
constexpr float kShapeOffset = 1.0f;
float OX() { return kShapeOffset; }
float OY() { return kShapeOffset; }
uint32_t Col() { return GR_Draw_GetColour(); }
uint32_t Packed(uint32_t c) { return Colour_ARGB(c, uint8_t(GR_Draw_GetAlphaByte())); }

SVertexPC* AllocPC(int kind, int n) { return static_cast<SVertexPC*>(GR_Batch_Alloc(kind, White(), kPC, n)); }
SVertexTCP* AllocTCP(int kind, int n) { return static_cast<SVertexTCP*>(GR_Batch_Alloc(kind, White(), kTCP, n)); }

void PutPC(SVertexPC* v, float x, float y, uint32_t c) { *v = SVertexPC{x, y, Z(), c}; }
void PutTCP(SVertexTCP* v, float x, float y, uint32_t c) { *v = SVertexTCP{0.0f, 0.0f, c, x, y, Z()}; }
bool Whole(float v) { return std::floor(v) == v; }

void LineWidthCore(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
    const float L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line of zero length has no direction and would divide by zero below, so it draws nothing.
    if (!(L != 0.0f)) return;
    const float X1 = OX() + x1, Y1 = OY() + y1, X2 = OX() + x2, Y2 = OY() + y2;
    // (px, py) is half the width, turned across the line. From (0, 0) to (10, 0) with w = 4, px is
    // 0 and py is 2, so with the offset of 1 the corners are (1, 3), (11, 3), (11, -1) and (1,
    // -1).
    const float px = (Y2 - Y1) * (w / 2) / L, py = (X2 - X1) * (w / 2) / L;
    SVertexPC* v = AllocPC(PRIM_TRIANGLEFAN, 4);
    if (!v) return;
    PutPC(v + 0, X1 - px, Y1 + py, c1);
    PutPC(v + 1, X2 - px, Y2 + py, c2);
    PutPC(v + 2, X2 + px, Y2 - py, c2);
    PutPC(v + 3, X1 + px, Y1 - py, c1);
}

void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
                  bool outline) {
    const float ox = OX(), oy = OY();
    // The outline needs a fourth vertex, the first corner again, because a line strip does not
    // close itself.
    SVertexTCP* v = AllocTCP(outline ? PRIM_LINESTRIP : PRIM_TRIANGLELIST, outline ? 4 : 3);
    if (!v) return;
    PutTCP(v + 0, ox + x1, oy + y1, c1);
    PutTCP(v + 1, ox + x2, oy + y2, c2);
    PutTCP(v + 2, ox + x3, oy + y3, c3);
    if (outline) PutTCP(v + 3, ox + x1, oy + y1, c1);
}

void EllipseCore(float x1, float y1, float x2, float y2, uint32_t cc, uint32_t rc, bool outline) {
    const float ox = OX(), oy = OY();
    // The centre carries the shape offset, while the radii come from the plain coordinates: x1 =
    // 40 and x2 = 60 give cx = 51 and rx = 10. fabs makes the order of the corners irrelevant.
    const float cx = ((ox + x1) + (ox + x2)) / 2, rx = std::fabs((x1 - x2) / 2);
    const float cy = ((oy + y1) + (oy + y2)) / 2, ry = std::fabs((y1 - y2) / 2);
    const int n = GR_Draw_CirclePrecision();
    const float* cs = GR_Draw_CircleCos();
    const float* sn = GR_Draw_CircleSin();
    if (outline) {
        // Table entry n repeats entry 0, so n + 1 points close the ring.
        SVertexPC* v = AllocPC(PRIM_LINESTRIP, n + 1);
        if (!v) return;
        for (int i = 0; i <= n; ++i) PutPC(v + i, cs[i] * rx + cx, sn[i] * ry + cy, rc);
        return;
    }
    // Each segment is a separate triangle from the centre to the rim: 24 segments take 72
    // vertices.
    SVertexPC* v = AllocPC(PRIM_TRIANGLELIST, 3 * n);
    if (!v) return;
    for (int i = 0; i < n; ++i) {
        PutPC(v + 3 * i, cx, cy, cc);
        PutPC(v + 3 * i + 1, cs[i] * rx + cx, sn[i] * ry + cy, rc);
        PutPC(v + 3 * i + 2, cs[i + 1] * rx + cx, sn[i + 1] * ry + cy, rc);
    }
}

void RoundRectCore(float left, float top, float right, float bottom, float rx, float ry, uint32_t cc, uint32_t rc,
                   bool outline) {
    const float X1 = OX() + left, X2 = OX() + right, Y1 = OY() + top, Y2 = OY() + bottom;
    const float cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
    const float W = std::fabs(X2 - X1), H = std::fabs(Y2 - Y1);
    // rx and ry act as corner diameters, since the arcs are scaled by half of them. The cap at the
    // box size keeps dx and dy from going negative. With W = 100 and rx = 20, dx is 40 and the arc
    // adds 10, which reaches the edge at 50.
    rx = std::fmin(rx, W);
    ry = std::fmin(ry, H);
    const float dx = W / 2 - rx / 2, dy = H / 2 - ry / 2;
    const int n = GR_Draw_CirclePrecision();
    const float* cs = GR_Draw_CircleCos();
    const float* sn = GR_Draw_CircleSin();
    // One centre, four arcs of n / 4 + 1 points and one closing vertex: for n = 24 that is 1 + 28
    // + 1 = 30.
    SVertexTCP* v = AllocTCP(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, n + 6);
    if (!v) return;
    PutTCP(v, cx, cy, cc);
    int k = 1;
    // Neighbouring arcs share a table index but not a centre, and the jump between the two centres
    // forms the straight side. The precision is a multiple of four, so the quarters split exactly
    // on the axes and those sides come out level or upright.
    const struct { int a, b; float ax, ay; } arcs[4] = {
        {0, n / 4, cx + dx, cy + dy}, {n / 4, n / 2, cx - dx, cy + dy},
        {n / 2, 3 * n / 4, cx - dx, cy - dy}, {3 * n / 4, n, cx + dx, cy - dy}};
    for (const auto& arc : arcs)
        for (int i = arc.a; i <= arc.b; ++i)
            PutTCP(v + k++, cs[i] * rx / 2 + arc.ax, sn[i] * ry / 2 + arc.ay, rc);
    // The ring is closed with a copy of its first point. An outline has no use for the centre, so
    // slot 0 takes the same point and the strip merely starts with a segment of no length.
    v[k] = v[1];
    if (outline) v[0] = v[1];
}

// The entry operations: corners in order, whole right and bottom edges nudged inside the last pixel.
void OrderRoundRect(float& x1, float& y1, float& x2, float& y2) {
    // Sorting comes before the nudge, so that the 0.01 lands on the larger edges.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (Whole(x2)) x2 += 0.01f;
    if (Whole(y2)) y2 += 0.01f;
}

// Vertices are stored finished, with the depth and colour in force when each was added, so later
// changes to the draw settings do not alter them.
struct PrimitiveBatch {
    SVertexTCP vertices[kPrimitiveBatchMax];
    int count = 0;
    int kind = 0;
    int texture = -1;
    bool hasItem = false;
    // What the textured vertices need of the item, copied at begin so that a freed item is never read.
    float itemX = 0, itemY = 0, cropW = 0, cropH = 0, pageW = 1, pageH = 1;
};
PrimitiveBatch g_Prim;

void AddVertex(float x, float y, float u, float v, uint32_t colour) {
    // Vertices past the limit are dropped silently, and count stays at kPrimitiveBatchMax.
    if (g_Prim.count > kPrimitiveBatchMax - 1) return;
    g_Prim.vertices[g_Prim.count++] = SVertexTCP{u, v, colour, x, y, Z()};
}

uint32_t VertexColour(uint32_t colour, float alpha) { return Colour_ARGB(colour, Colour_AlphaToByte(alpha)); }

void TexturedVertex(float x, float y, float u, float v, uint32_t colour) {
    if (g_Prim.hasItem) {
        // u and v run from 0 to 1 across the item's crop and are turned into page coordinates:
        // with cropW 64, itemX 128 and pageW 256, u = 0.5 gives (32 + 128) / 256 = 0.625.
        u = (g_Prim.cropW * u + g_Prim.itemX) / g_Prim.pageW;
        v = (g_Prim.cropH * v + g_Prim.itemY) / g_Prim.pageH;
    }
    AddVertex(x, y, u, v, colour);
}
}  // namespace

void GR_Draw_Clear(uint32_t colour) {
    // Shapes queued before the clear must be drawn first; left in the batch, they would appear on
    // top of the cleared picture.
    GR_Batch_Flush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) {
    GR_Batch_Flush();
    GR_D3D_Clear((colour & 0xFFFFFF) | uint32_t(Colour_AlphaToByte(alpha)) << 24, 1.0f, 0, 7);
}

// Red goes to the low byte: r = 0x12, g = 0x34, b = 0x56 gives 0x563412.
uint32_t Colour_MakeRGB(uint8_t r, uint8_t g, uint8_t b) { return r | uint32_t(g) << 8 | uint32_t(b) << 16; }

void GR_Draw_Point(float x, float y) {
    if (SVertexPC* v = AllocPC(PRIM_POINTLIST, 1)) PutPC(v, OX() + x, OY() + y, Col());
}
void GR_Draw_PointColour(float x, float y, uint32_t colour) {
    if (SVertexPC* v = AllocPC(PRIM_POINTLIST, 1)) PutPC(v, OX() + x, OY() + y, Packed(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    SVertexPC* v = AllocPC(PRIM_LINELIST, 2);
    if (!v) return;
    PutPC(v, OX() + x1, OY() + y1, Col());
    PutPC(v + 1, OX() + x2, OY() + y2, Col());
}
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    SVertexPC* v = AllocPC(PRIM_LINELIST, 2);
    if (!v) return;
    PutPC(v, OX() + x1, OY() + y1, Packed(c1));
    PutPC(v + 1, OX() + x2, OY() + y2, Packed(c2));
}

void GR_Draw_LineStrip(const float* xy, int count) {
    // A single point makes no segment, and the check keeps the vertex count below positive.
    if (count < 2) return;
    // As segments: strips that follow each other in one batch would be joined.
    SVertexPC* v = AllocPC(PRIM_LINELIST, 2 * (count - 1));
    if (!v) return;
    for (int i = 0; i + 1 < count; ++i) {
        PutPC(v + 2 * i, OX() + xy[2 * i], OY() + xy[2 * i + 1], Col());
        PutPC(v + 2 * i + 1, OX() + xy[2 * i + 2], OY() + xy[2 * i + 3], Col());
    }
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float w) {
    LineWidthCore(x1, y1, x2, y2, w, Col(), Col());
}
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
    LineWidthCore(x1, y1, x2, y2, w, Packed(c1), Packed(c2));
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!(L != 0.0f)) return;
    const float ox = OX(), oy = OY();
    const uint32_t c = Col();
    if (SVertexPC* v = AllocPC(PRIM_LINELIST, 2)) {
        PutPC(v, ox + x1, oy + y1, c);
        PutPC(v + 1, ox + x2, oy + y2, c);
    }
    // The head is never longer than the arrow, and its half-width is a third of its length. From
    // (0, 0) to (10, 0) with size 6, the tip is (11, 1) and the base corners are (5, 3) and (5,
    // -1).
    const float h = std::fmin(L, size);
    const float hx = (x2 - x1) * h / L, hy = (y2 - y1) * h / L;
    SVertexTCP* v = AllocTCP(PRIM_TRIANGLELIST, 3);
    if (!v) return;
    PutTCP(v, x2 - hx - hy / 3 + ox, y2 - hy + hx / 3 + oy, c);
    PutTCP(v + 1, x2 + ox, y2 + oy, c);
    PutTCP(v + 2, x2 - hx + hy / 3 + ox, y2 - hy - hx / 3 + oy, c);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const float ox = OX(), oy = OY();
    const uint32_t c = Col();
    if (outline) {
        const float xs[5] = {ox + x1, ox + x2, ox + x2, ox + x1, ox + x1};
        const float ys[5] = {oy + y1, oy + y1, oy + y2, oy + y2, oy + y1};
        if (SVertexTCP* v = AllocTCP(PRIM_LINESTRIP, 5))
            for (int i = 0; i < 5; ++i) PutTCP(v + i, xs[i], ys[i], c);
        // Corner pixels lit whatever the line rasteriser leaves out.
        if (SVertexTCP* v = AllocTCP(PRIM_POINTLIST, 4))
            for (int i = 0; i < 4; ++i) PutTCP(v + i, xs[i], ys[i], c);
        return;
    }
    // Only the right and bottom edges take the offset, so the fill includes the end pixels: x1 =
    // 10 and x2 = 19 span 10 to 20, ten pixels.
    const float L = x1, T = y1, R = ox + x2, B = oy + y2;
    SVertexTCP* v = AllocTCP(PRIM_TRIANGLELIST, 6);
    if (!v) return;
    PutTCP(v + 0, L, T, c);
    PutTCP(v + 1, R, T, c);
    PutTCP(v + 2, R, B, c);
    PutTCP(v + 3, R, B, c);
    PutTCP(v + 4, L, B, c);
    PutTCP(v + 5, L, T, c);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline) {
    // The colours belong to positions after sorting, not to the arguments as passed: c1 top left,
    // c2 top right, c3 bottom right, c4 bottom left.
    float R = OX() + x2, B = OY() + y2;
    if (x1 > R) std::swap(x1, R);
    if (y1 > B) std::swap(y1, B);
    if (Whole(R)) R += 0.01f;
    if (Whole(B)) B += 0.01f;
    // Five vertices serve both kinds: the last closes the outline strip, and in the fan it only
    // adds a triangle of no area.
    SVertexTCP* v = AllocTCP(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, 5);
    if (!v) return;
    PutTCP(v + 0, x1, y1, Packed(c1));
    PutTCP(v + 1, R, y1, Packed(c2));
    PutTCP(v + 2, R, B, Packed(c3));
    PutTCP(v + 3, x1, B, Packed(c4));
    PutTCP(v + 4, x1, y1, Packed(c1));
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    OrderRoundRect(x1, y1, x2, y2);
    RoundRectCore(x1, y1, x2, y2, rx, ry, Col(), Col(), outline);
}
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                             bool outline) {
    OrderRoundRect(x1, y1, x2, y2);
    RoundRectCore(x1, y1, x2, y2, rx, ry, Packed(c1), Packed(c2), outline);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    TriangleCore(x1, y1, x2, y2, x3, y3, Col(), Col(), Col(), outline);
}
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline) {
    TriangleCore(x1, y1, x2, y2, x3, y3, Packed(c1), Packed(c2), Packed(c3), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    EllipseCore(x - r, y - r, x + r, y + r, Col(), Col(), outline);
}
// c1 colours the centre and c2 the rim; an outline uses c2 alone.
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline) {
    EllipseCore(x - r, y - r, x + r, y + r, Packed(c1), Packed(c2), outline);
}
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    EllipseCore(x1, y1, x2, y2, Col(), Col(), outline);
}
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline) {
    EllipseCore(x1, y1, x2, y2, Packed(c1), Packed(c2), outline);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = up ? 0xFFFFFF : 0x808080, dark = up ? 0x808080 : 0xFFFFFF;
    // One shade fills the upper left half and the other the lower right. The face, in the current
    // draw colour, must come last because it covers all but a rim of both.
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minCol,
                       uint32_t midCol, uint32_t maxCol, int32_t direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    if (!(amount >= 0.0f)) amount = 0.0f;  // NaN too
    if (amount > 100.0f) amount = 100.0f;
    // An empty bar ends here, after the back has been drawn.
    if (amount == 0.0f) return;
    const float k = amount / 100.0f;
    // The bar stays attached to one edge: right for 1, top for 2, bottom for 3, otherwise left.
    // With x1 = 100, x2 = 200 and amount 75, direction 1 moves x1 to 125.
    switch (direction) {
    case 1: x1 = x2 - k * (x2 - x1); break;
    case 2: y2 = y1 + k * (y2 - y1); break;
    case 3: y1 = y2 - k * (y2 - y1); break;
    default: x2 = x1 + k * (x2 - x1); break;
    }
    // Two blends meet at midCol: 25 is halfway from minCol to midCol, 75 halfway from midCol to
    // maxCol.
    const uint32_t c = amount > 50.0f ? Colour_Lerp(midCol, maxCol, (amount - 50.0f) / 50.0f)
                                      : Colour_Lerp(minCol, midCol, amount / 50.0f);
    GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture) {
    // The low 32 bits are tried as a texture index first, and only a larger value that is no index
    // counts as a handle. The illegal case returns before g_Prim is touched.
    const uint32_t t = uint32_t(texture);
    const bool index = int32_t(t) == -1 || GR_Texture_Exists(int32_t(t));
    if (!index && t <= 0x4000) {
        Error_Report("Illegal texture supplied.", true);
        return;
    }
    g_Prim.count = 0;
    g_Prim.kind = kind;
    g_Prim.hasItem = false;
    if (index) {
        g_Prim.texture = int32_t(t);
        return;
    }
    // A page-item handle; one that names no live item binds no texture.
    g_Prim.texture = -1;
    const STexturePageItem* item = TextureHandle_Item(int64_t(t));
    const CTexture* page = item ? GR_Texture_GetD3DTexture(item->page) : nullptr;
    // hasItem is set only once the page is known to have a positive size, because TexturedVertex
    // divides by it.
    if (!page || page->width <= 0 || page->height <= 0) return;
    g_Prim.texture = item->page;
    g_Prim.hasItem = true;
    g_Prim.itemX = item->x;
    g_Prim.itemY = item->y;
    g_Prim.cropW = item->cropW;
    g_Prim.cropH = item->cropH;
    g_Prim.pageW = float(page->width);
    g_Prim.pageH = float(page->height);
}

void GR_Draw_Vertex(float x, float y) { AddVertex(x, y, 0, 0, Col()); }
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
    AddVertex(x, y, 0, 0, VertexColour(colour, alpha));
}
void GR_Draw_VertexTexture(float x, float y, float u, float v) { TexturedVertex(x, y, u, v, Col()); }
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    TexturedVertex(x, y, u, v, VertexColour(colour, alpha));
}

void GR_Draw_PrimitiveEnd() {
    // Only whole primitives go to the batch: a list's leftover vertices would be joined to the next shape.
    int n = g_Prim.count;
    // Seven vertices of a triangle list are cut to six, and an unknown kind to none. Only n is
    // trimmed: g_Prim.count keeps the stored number, which GR_Draw_PrimitiveCount still returns
    // after the end.
    switch (g_Prim.kind) {
    case PRIM_POINTLIST: break;
    case PRIM_LINELIST: n -= n % 2; break;
    case PRIM_LINESTRIP: if (n < 2) n = 0; break;
    case PRIM_TRIANGLELIST: n -= n % 3; break;
    case PRIM_TRIANGLESTRIP: case PRIM_TRIANGLEFAN: if (n < 3) n = 0; break;
    default: n = 0; break;
    }
    if (n < 1) return;
    void* v = GR_Batch_Alloc(g_Prim.kind, GR_Texture_GetD3DTexture(g_Prim.texture), kTCP, n);
    if (v) memcpy(v, g_Prim.vertices, size_t(n) * kTCP);
}

int GR_Draw_PrimitiveCount() { return g_Prim.count; }
int GR_Draw_PrimitiveTexture() { return g_Prim.texture; }

void DrawPrimitive_ResetState() { State_MakeFresh(&g_Prim); }
