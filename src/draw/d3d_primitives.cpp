/*
 * Collects vertices into one shared builder and hands finished primitives to the vertex batch or
 * to a recorder node, and builds solid shapes on top of that. A primitive runs from
 * GR_3D_PrimitiveBegin, which resolves the texture, through GR_3D_AddVertex, which packs colour
 * and maps texture coordinates, to GR_3D_PrimitiveEnd, which picks the destination. When the array
 * fills up, ContinuePrimitive passes on what is there and restarts with the vertices the next
 * piece shares. The shapes use this same path through ShapeVertex, so they can be recorded like
 * hand-built primitives. As there is a single builder, drawing a shape replaces any primitive
 * still open.
 */
#include "draw/d3d_primitives.h"

#include <cmath>
#include <cstring>

#include "core/fresh_state.h"
#include "draw/draw_state.h"
#include "gfx/graphics_recorder.h"
#include "gfx/render_state.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"

namespace {
// State of the open primitive. Array entries from count onward are leftovers; pageW and pageH
// matter only while hasItem is set. The target is borrowed, so whoever sets it must clear it
// before the node is destroyed.
struct PrimitiveBuilder3D {
    SVertexPNCT vertices[kPrimitiveBuilderSize];
    int count = 0;
    int capacity = kPrimitiveBuilderSize;
    int kind = 0;
    int textureIndex = -1;
    bool hasItem = false;
    STexturePageItem item{};
    float pageW = 1.0f, pageH = 1.0f;
    CRecorderNode* target = nullptr;
};
PrimitiveBuilder3D g_Builder;

constexpr float kShapePi = 3.1415927f;

// Splits a full primitive without a visible seam. The shared vertices are copied first, the piece
// is sent, and the copies open the next piece. A full strip of 1000 holds 998 triangles, an even
// number, so the alternating winding of the next piece starts in step.
void ContinuePrimitive() {
    PrimitiveBuilder3D& b = g_Builder;
    const SVertexPNCT first = b.vertices[0];
    const SVertexPNCT secondLast = b.count >= 2 ? b.vertices[b.count - 2] : first;
    const SVertexPNCT last = b.count >= 1 ? b.vertices[b.count - 1] : first;
    GR_3D_PrimitiveEnd();
    // GR_3D_PrimitiveEnd leaves the count alone, so it is reset here. For lists and points nothing
    // is carried over.
    b.count = 0;
    switch (b.kind) {
    case PRIM_LINESTRIP: b.vertices[b.count++] = last; break;
    case PRIM_TRIANGLESTRIP:
        b.vertices[b.count++] = secondLast;
        b.vertices[b.count++] = last;
        break;
    // Each triangle of a fan uses the first vertex, so the centre is carried over with the last
    // rim vertex.
    case PRIM_TRIANGLEFAN:
        b.vertices[b.count++] = first;
        b.vertices[b.count++] = last;
        break;
    default: break;
    }
}

// The shapes' frame: the batch flushed and texture repeat on, both restored at the end.
struct ShapeScope {
    bool repeat;
    // Flushes before switching, so that vertices queued earlier are not drawn with the shape's
    // repeat setting. The destructor flushes the shape itself before it restores the old one, also
    // on an early return.
    ShapeScope() : repeat(GR_D3D_GetTextureRepeat()) {
        GR_Batch_Flush();
        GR_D3D_SetTextureRepeat(true);
    }
    ~ShapeScope() {
        GR_Batch_Flush();
        GR_D3D_SetTextureRepeat(repeat);
    }
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;
};

void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Vertex3DArgs a;
    a.x = x, a.y = y, a.z = z, a.nx = nx, a.ny = ny, a.nz = nz, a.u = u, a.v = v;
    GR_3D_AddVertex(V3D_NORMAL | V3D_TEXTURE, a);
}

// The upper bound belongs to ShapeRing's arrays: 128 steps need 129 points, so both must change
// together.
int RingSteps(int32_t steps) { return steps < 3 ? 3 : steps > 128 ? 128 : steps; }

struct ShapeRing {
    int n;
    float c[129], s[129];
    explicit ShapeRing(int32_t steps) : n(RingSteps(steps)) {
        // Runs to n inclusive, so the last point meets the first again and closes the ring. With n
        // = 4 the points are about (1,0), (0,1), (-1,0), (0,-1), (1,0).
        for (int k = 0; k <= n; ++k) {
            const float a = float(k) * 2.0f * kShapePi / float(n);
            c[k] = float(std::cos(double(a)));
            s[k] = float(std::sin(double(a)));
        }
    }
};

// Closes a cylinder or cone at z1. The ring is walked backwards, opposite to the cylinder's top
// fan, so that the winding suits a face looking towards -z.
void BottomFan(const ShapeRing& r, float cx, float cy, float rx, float ry, float z1, int64_t texture) {
    GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    ShapeVertex(cx, cy, z1, 0, 0, -1, 0, 0);
    for (int k = r.n; k >= 0; --k) ShapeVertex(cx + r.c[k] * rx, cy + r.s[k] * ry, z1, 0, 0, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}
}  // namespace

void GR_3D_SetRecordTarget(CRecorderNode* node) { g_Builder.target = node; }
int GR_3D_BuilderCount() { return g_Builder.count; }
const SVertexPNCT* GR_3D_BuilderVertices() { return g_Builder.vertices; }
void Primitives3D_ResetState() { State_MakeFresh(&g_Builder); }

void GR_3D_PrimitiveBegin(int kind, int64_t texture) {
    PrimitiveBuilder3D& b = g_Builder;
    b.count = 0;
    b.kind = kind;
    b.textureIndex = -1;
    b.hasItem = false;
    // A texture index is tried first, then a page item. The range test keeps a large handle from
    // being cut down to some existing index.
    if (texture >= INT32_MIN && texture <= INT32_MAX && GR_Texture_Exists(int32_t(texture))) {
        b.textureIndex = int32_t(texture);
    } else if (texture != -1) {
        // A handle that names neither a texture nor a page item draws untextured.
        if (const STexturePageItem* item = TextureHandle_Item(texture)) {
            b.hasItem = true;
            // The item is copied, so the mapping of this primitive does not depend on the item's
            // lifetime.
            b.item = *item;
            b.textureIndex = item->page;
            const CTexture* t = GR_Texture_Exists(item->page) ? GR_Texture_GetD3DTexture(item->page) : nullptr;
            // A page without its GPU texture maps with size 1: finite coordinates rather than inf or NaN.
            b.pageW = t && t->width > 0 ? float(t->width) : 1.0f;
            b.pageH = t && t->height > 0 ? float(t->height) : 1.0f;
        }
    }
    // 999 is a multiple of 3, so a full triangle list splits between triangles and not inside one.
    b.capacity = kind == PRIM_TRIANGLELIST ? kPrimitiveBuilderSize - 1 : kPrimitiveBuilderSize;
}

void GR_3D_PrimitiveEnd() {
    PrimitiveBuilder3D& b = g_Builder;
    // With a kind outside the known range nothing is sent. Vertices added under such a kind are
    // discarded when the builder fills up.
    if (b.kind < PRIM_POINTLIST || b.kind > PRIM_TRIANGLEFAN || b.count <= 0) return;
    // Recording comes before the checks below, so a node also receives strips and fans shorter
    // than 3 vertices.
    if (b.target) {
        GraphicsRecorder_AddPrimitive(b.target, b.kind, b.count, b.vertices);
        return;
    }
    // Strips and fans of fewer than 3 vertices have no triangle.
    if ((b.kind == PRIM_TRIANGLESTRIP || b.kind == PRIM_TRIANGLEFAN) && b.count < 3) return;
    // Existence is tested again, because the texture may have been removed since the primitive
    // began; it then draws untextured.
    CTexture* t = b.textureIndex >= 0 && GR_Texture_Exists(b.textureIndex) ? GR_Texture_GetD3DTexture(b.textureIndex)
                                                                          : nullptr;
    void* dst = GR_Batch_Alloc(b.kind, t, sizeof(SVertexPNCT), b.count);
    // Without batch memory the primitive is dropped.
    if (dst) memcpy(dst, b.vertices, size_t(b.count) * sizeof(SVertexPNCT));
}

uint32_t GR_3D_VertexColour(int32_t colour, float alpha) {
    // Written as a negated test so that NaN becomes 0 as well. Clamping keeps the product within
    // 0..255 for the top byte.
    if (!(alpha > 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    const uint32_t a = uint32_t(alpha * 255.0f);
    // Example: colour 0x204060 with alpha 0.5 gives 0x7F204061, as 127.5 is cut to 127 and bit 0
    // is set.
    return ((uint32_t(colour) | 1u) & 0xFFFFFFu) | (a << 24);
}

void GR_3D_AddVertex(int flags, const Vertex3DArgs& a) {
    PrimitiveBuilder3D& b = g_Builder;
    // Tested on arrival of a further vertex, so a primitive that exactly fills the builder is not
    // split.
    if (b.count >= b.capacity) ContinuePrimitive();
    SVertexPNCT& v = b.vertices[b.count++];
    v.x = a.x, v.y = a.y, v.z = a.z;
    // Absent parts are written as zero because the array is reused and would otherwise show values
    // of an earlier primitive.
    if (flags & V3D_NORMAL) v.nx = a.nx, v.ny = a.ny, v.nz = a.nz;
    else v.nx = v.ny = v.nz = 0.0f;
    v.colour = (flags & V3D_COLOUR) ? GR_3D_VertexColour(a.colour, a.alpha) : (GR_Draw_GetColour() & ~1u);
    if (!(flags & V3D_TEXTURE)) {
        v.u = v.v = 0.0f;
    } else if (b.hasItem) {
        // Maps 0..1 over the item to its area on the page. With cropW 32, x 64 and a page 256
        // wide, u = 0.5 gives (16 + 64) / 256 = 0.3125. Values above 1 run past the item into its
        // neighbours on the page.
        v.u = (float(b.item.cropW) * a.u + float(b.item.x)) / b.pageW;
        v.v = (float(b.item.cropH) * a.v + float(b.item.y)) / b.pageH;
    } else {
        v.u = a.u;
        v.v = a.v;
    }
}

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v) {
    ShapeScope scope;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLELIST, texture);
    struct Face { float n[3]; float p[6][3]; float uv[6][2]; };
    // Two triangles per face, six vertices each, 36 in all. The z2 face lists its corners along x
    // first where the z1 face goes along y first, so it needs q2 to keep u along x and v along y.
    const float q[6][2] = {{0, 0}, {0, v}, {h, v}, {h, v}, {h, 0}, {0, 0}};
    const float q2[6][2] = {{0, 0}, {h, 0}, {h, v}, {h, v}, {0, v}, {0, 0}};
    const Face faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y2, z1}, {x2, y1, z1}, {x1, y1, z1}}, {}},
        {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x2, y2, z2}, {x1, y2, z2}, {x1, y1, z2}}, {}},
        {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z2}, {x2, y2, z1}, {x1, y2, z1}}, {}},
        {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z2}, {x2, y1, z1}, {x2, y2, z1}}, {}},
        {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z2}, {x1, y1, z1}, {x2, y1, z1}}, {}},
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z2}, {x1, y2, z1}, {x1, y1, z1}}, {}},
    };
    for (int f = 0; f < 6; ++f) {
        const float (*uv)[2] = f == 1 ? q2 : q;
        for (int i = 0; i < 6; ++i)
            ShapeVertex(faces[f].p[i][0], faces[f].p[i][1], faces[f].p[i][2], faces[f].n[0], faces[f].n[1], faces[f].n[2],
               uv[i][0], uv[i][1]);
    }
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        bool closed, int32_t steps) {
    ShapeScope scope;
    const ShapeRing r(steps);
    // Centre and half extents of the box: x1 = 0 and x2 = 10 give cx = 5 and rx = 5. Unequal rx
    // and ry give an elliptical outline.
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f, rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f;
    if (closed) {
        GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
        ShapeVertex(cx, cy, z2, 0, 0, 1, 0, v);
        for (int k = 0; k <= r.n; ++k) ShapeVertex(cx + r.c[k] * rx, cy + r.s[k] * ry, z2, 0, 0, 1, 0, v);
        GR_3D_PrimitiveEnd();
    }
    GR_3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
    // Each step adds a top and a bottom vertex with the ring direction as normal, which shades the
    // side smoothly. With h = 2 and 4 steps, u runs 0, 0.5, 1, 1.5, 2.
    for (int k = 0; k <= r.n; ++k) {
        const float u = float(k) * h / float(r.n);
        ShapeVertex(cx + r.c[k] * rx, cy + r.s[k] * ry, z2, r.c[k], r.s[k], 0, u, v);
        ShapeVertex(cx + r.c[k] * rx, cy + r.s[k] * ry, z1, r.c[k], r.s[k], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) BottomFan(r, cx, cy, rx, ry, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                    bool closed, int32_t steps) {
    ShapeScope scope;
    const ShapeRing r(steps);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f, rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
    for (int k = 0; k <= r.n; ++k) {
        const float u = float(k) * h / float(r.n);
        // The tip is repeated at each step so that it can carry that step's u. Every second
        // triangle of the strip has two corners at the tip and so covers no area.
        ShapeVertex(cx, cy, z2, 0, 0, 1, u, v);
        ShapeVertex(cx + r.c[k] * rx, cy + r.s[k] * ry, z1, r.c[k], r.s[k], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) BottomFan(r, cx, cy, rx, ry, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                         int32_t steps) {
    ShapeScope scope;
    const ShapeRing r(steps);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f, cz = (z1 + z2) * 0.5f;
    const float rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f, rz = (z2 - z1) * 0.5f;
    // Half as many bands from pole to pole as steps around, rounded up: 5 steps give 3 bands, 128
    // give 64.
    const int m = (r.n + 1) / 2;
    for (int j = 0; j < m; ++j) {
        // Angles are measured from the z2 pole, so j = 0 starts at z2 and the last band ends at
        // z1. At the poles the sine is about 0 and the row of vertices shrinks to a point.
        const float a0 = float(j) * kShapePi / float(m), a1 = float(j + 1) * kShapePi / float(m);
        const float s0 = float(std::sin(double(a0))), c0 = float(std::cos(double(a0)));
        const float s1 = float(std::sin(double(a1))), c1 = float(std::cos(double(a1)));
        const float v0 = float(j) * v / float(m), v1 = float(j + 1) * v / float(m);
        // One strip per band; the largest has 258 vertices, which fits the builder without a
        // split.
        GR_3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
        for (int k = 0; k <= r.n; ++k) {
            const float u = float(k) * h / float(r.n);
            ShapeVertex(cx + rx * s0 * r.c[k], cy + ry * s0 * r.s[k], cz + rz * c0, r.c[k] * s0, r.s[k] * s0, c0, u, v0);
            ShapeVertex(cx + rx * s1 * r.c[k], cy + ry * s1 * r.s[k], cz + rz * c1, r.c[k] * s1, r.s[k] * s1, c1, u, v1);
        }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v) {
    ShapeScope scope;
    const float l = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
    // A wall whose two ends have the same x and y has no direction for a normal, so nothing is
    // drawn; NaN input stops here too.
    if (!(l > 0.0f)) return;
    // The normal is the wall's direction turned a quarter in the xy plane: from (0,0) to (3,4) the
    // length is 5 and the normal (0.8, -0.6).
    const float nx = (y2 - y1) / l, ny = -(x2 - x1) / l;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    ShapeVertex(x2, y2, z1, nx, ny, 0, h, 0);
    ShapeVertex(x2, y2, z2, nx, ny, 0, h, v);
    ShapeVertex(x1, y1, z2, nx, ny, 0, 0, v);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v) {
    ShapeScope scope;
    // The floor slopes along x only, from z1 at x1 to z2 at x2, so y plays no part in the length
    // or normal. With x 0 to 4 and z 0 to 3 the normal is (-0.6, 0, 0.8); a level floor with x2
    // above x1 gets (0, 0, 1).
    const float l = std::sqrt((z2 - z1) * (z2 - z1) + (x2 - x1) * (x2 - x1));
    if (!(l > 0.0f)) return;
    const float nx = -(z2 - z1) / l, nz = (x2 - x1) / l;
    GR_3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    ShapeVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    ShapeVertex(x1, y2, z1, nx, 0, nz, 0, v);
    ShapeVertex(x2, y2, z2, nx, 0, nz, h, v);
    ShapeVertex(x2, y1, z2, nx, 0, nz, h, 0);
    GR_3D_PrimitiveEnd();
}
