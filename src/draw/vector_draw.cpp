// Drawing of vector sprites: a frame's display list with nested clipping masks kept in the stencil buffer,
// colour transforms, gradient and bitmap fills, the optional anti-aliasing fringe, and `draw_shape`, which
// draws single shapes with a mask queue shared between calls.
//
// Masks: a mask object increments the stencil where it covers (no colour or depth writes); the objects
// after it draw where the stencil equals the number of open masks; closing a mask draws it again with a
// decrement, so the stencil ends where it started.
//
// Every index of a piece is checked before it is used: the reader works out once whether a piece's
// triangles and fringe edges name only vertices it has, and a piece where they do not is skipped at every
// draw. Vertices go through fixed scratch tables made at the first draw, so drawing allocates nothing after
// that. Main thread only.
#include "draw/vector_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "assets/vector_shape.h"
#include "core/console.h"
#include "draw/draw_state.h"
#include "gfx/batcher.h"
#include "gfx/colour.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/shader_assets.h"
#include "gfx/texture_pages.h"
#include "core/fresh_state.h"

namespace {
constexpr uint32_t kMaxPieceVerts = 65536;
constexpr int kMaxShapeMasks = 256;
constexpr float kTwips = 0.05f;

// Stencil and sampler values as the render-state cache numbers them.
constexpr int32_t kCmpEqual = 3, kCmpAlways = 8;
constexpr int32_t kOpKeep = 1, kOpIncr = 7, kOpDecr = 8;
constexpr int32_t kAddressWrap = 0, kAddressClamp = 1;
// The render states a masked drawing changes, saved before and restored after.
constexpr int kMaskStates[6] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS,
                                RS_COLORWRITEENABLE, RS_ZWRITEENABLE};

struct ColourTransform {
    int32_t mul[4];
    int32_t add[4];
    int32_t fringeAdd[4];
};

// How one shape is drawn: where to, in which colours, with or without the fringe.
struct ShapeDraw {
    SMatrix toWorld;
    SMatrix gradient;
    float fringeWidth = 1.0f;
    bool fringe = false;
    // Solid fills as textured vertices at one fixed point of a texture page (a user shader is active).
    CTexture* solidTexture = nullptr;
    float solidU = 0, solidV = 0;
    uint32_t drawColour = 0, fringeColour = 0;
    ColourTransform ct;
};

struct QueuedMask {
    const CSprite* sprite;
    int32_t spriteIndex;
    int32_t shapeId;
    int32_t clipDepth;
    ShapeDraw draw;
};

struct VectorDrawState {
    // Scratch tables of one part of a piece: transformed vertices, their fringe vertices, and the
    // texture coordinates of both (x, y pairs).
    std::vector<float> inner, outer, innerUV, outerUV;
    // The positions (x, y by bits) of a solid part drawn without fringe or texture.
    std::vector<uint64_t> plain;
    std::vector<int32_t> openMasks;  // display-object indices, bottom first
    QueuedMask queue[kMaxShapeMasks];
    int queued = 0;
    // draw_shape's begin: the saved mask states.
    bool begun = false;
    int32_t saved[6] = {};
};
VectorDrawState s_vd;

void EnsureScratch() {
    if (s_vd.inner.size() == kMaxPieceVerts * 2) return;
    for (auto* v : {&s_vd.inner, &s_vd.outer, &s_vd.innerUV, &s_vd.outerUV}) v->assign(kMaxPieceVerts * 2, 0.0f);
    s_vd.plain.assign(kMaxPieceVerts, 0);
}

// The 3 x 3 matrix of the data (a, b, tx, c, d, ty) as a row-vector matrix.
SMatrix FromAffine(const float t[6]) {
    SMatrix m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    m.m[0][0] = t[0];
    m.m[1][0] = t[1];
    m.m[3][0] = t[2];
    m.m[0][1] = t[3];
    m.m[1][1] = t[4];
    m.m[3][1] = t[5];
    return m;
}

// a x b, summed in the order Matrix_Multiply sums (so the results are the same), inline: every object
// drawn makes one.
SMatrix Mul(const SMatrix& a, const SMatrix& b) {
    SMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            out.m[i][j] = s;
        }
    return out;
}

SMatrix Scale(float sx, float sy) {
    SMatrix m;
    Matrix_BuildIdentity(&m);
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    return m;
}

SMatrix Translation(float x, float y) {
    SMatrix m;
    Matrix_BuildTranslation(&m, x, y, 0.0f);
    return m;
}

// S(0.05 xs, 0.05 ys) x Rz(angle) x T(x, y).
SMatrix Placement(float x, float y, float xscale, float yscale, float angle) {
    SMatrix r;
    Matrix_BuildRotationZ(&r, angle);
    return Mul(Mul(Scale(kTwips * xscale, kTwips * yscale), r), Translation(x, y));
}

// Twips of a gradient square (-16384..16384) to 0..1.
SMatrix GradientSquare() {
    SMatrix m = Scale(1.0f / 32768.0f, 1.0f / 32768.0f);
    m.m[3][0] += 0.5f;
    m.m[3][1] += 0.5f;
    return m;
}

inline void Apply(const SMatrix& m, float x, float y, float* out) {
    out[0] = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    out[1] = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}

inline uint8_t Byte(uint32_t c, int k) { return uint8_t(c >> (8 * k)); }
// The transform words are whole 32-bit values from the data: the sums are made in 64 bits.
inline uint32_t Clamp255(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); }

uint32_t SolidColour(uint32_t c, uint32_t draw, const int32_t mul[4], const int32_t add[4]) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int64_t v = (int64_t(Byte(c, k)) * int64_t(Byte(draw, k))) >> 8;
        out |= Clamp255(add[k] + ((mul[k] * v) >> 8)) << (8 * k);
    }
    return out;
}

uint32_t TexturedColour(uint32_t draw, const int32_t mul[4], const int32_t add[4]) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= Clamp255(add[k] + int64_t(Byte(draw, k)) * mul[k] / 256) << (8 * k);
    return out;
}

// Four lanes of floats or of their bits (a vector extension gcc and clang share).
typedef float F4 __attribute__((vector_size(16)));
typedef uint64_t Q2 __attribute__((vector_size(16)));
static_assert(sizeof(F4) == sizeof(SVertexPC) && sizeof(Q2) == sizeof(SVertexPC));

// One part (fill or line) of a piece, ready to emit.
struct PartVerts {
    CTexture* texture;
    bool textured;
    uint32_t colour, fringeColour;
};

void Put(const PartVerts& p, void* dst, int i, const float* xy, const float* uv, uint32_t colour, float z) {
    if (p.textured)
        static_cast<SVertexTCP*>(dst)[i] = SVertexTCP{uv[0], uv[1], colour, xy[0], xy[1], z};
    else
        static_cast<SVertexPC*>(dst)[i] = SVertexPC{xy[0], xy[1], z, colour};
}

uint32_t Stride(const PartVerts& p) { return p.textured ? sizeof(SVertexTCP) : sizeof(SVertexPC); }

// The triangles' corners written straight from the scratch tables, one loop per vertex layout.
void WriteCorners(const PartVerts& p, void* dst, const uint32_t* corners, uint32_t n, float z) {
    const float* xy = s_vd.inner.data();
    if (p.textured) {
        const float* uv = s_vd.innerUV.data();
        auto* v = static_cast<SVertexTCP*>(dst);
        for (uint32_t t = 0; t < n; ++t) {
            const uint32_t i = corners[t] & 0xFFFF;
            v[t] = SVertexTCP{uv[2 * i], uv[2 * i + 1], p.colour, xy[2 * i], xy[2 * i + 1], z};
        }
    } else {
        auto* v = static_cast<SVertexPC*>(dst);
        for (uint32_t t = 0; t < n; ++t) {
            const uint32_t i = corners[t] & 0xFFFF;
            v[t] = SVertexPC{xy[2 * i], xy[2 * i + 1], z, p.colour};
        }
    }
}

void EmitTriangles(const PartVerts& p, const std::vector<uint32_t>& tris, uint32_t count, float z) {
    const uint32_t most = uint32_t(GR_Batch_MaxVerts() / 3);
    for (uint32_t done = 0; done < count;) {
        const uint32_t take = std::min(most, count - done);
        void* v = GR_Batch_Alloc(PRIM_TRIANGLELIST, p.texture, Stride(p), int(take * 3));
        if (!v) return;
        WriteCorners(p, v, tris.data() + size_t(done) * 3, take * 3, z);
        done += take;
    }
}

// The common case, a solid part without fringe or texture: the vertices' positions are worked out once
// into the plain table, two at a time (the lanes are worked out in the scalar order, so the sums are the
// same as elsewhere), then each corner joins its position with z and the colour (by bits) as it is
// written. The table holds positions only, so making it takes half the stores whole vertices would.
void EmitPlainTriangles(const float* pos, uint32_t vertexCount, const SMatrix& m, CTexture* texture,
                        uint32_t colour, const std::vector<uint32_t>& tris, uint32_t count, float z) {
    const F4 cx = {m.m[0][0], m.m[0][1], m.m[0][0], m.m[0][1]}, cy = {m.m[1][0], m.m[1][1], m.m[1][0], m.m[1][1]};
    const F4 c0 = {m.m[3][0], m.m[3][1], m.m[3][0], m.m[3][1]};
    uint64_t* plain = s_vd.plain.data();
    const uint32_t pairs = vertexCount / 2;
    for (uint32_t k = 0; k < pairs; ++k) {
        F4 p;
        std::memcpy(&p, pos + 4 * size_t(k), sizeof p);
        const F4 xx = __builtin_shufflevector(p, p, 0, 0, 2, 2), yy = __builtin_shufflevector(p, p, 1, 1, 3, 3);
        const F4 w = xx * cx + yy * cy + c0;
        std::memcpy(&plain[2 * size_t(k)], &w, sizeof w);
    }
    if (vertexCount & 1) {
        const uint32_t i = vertexCount - 1;
        const float x = pos[2 * i], y = pos[2 * i + 1];
        const float xy[2] = {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]};
        std::memcpy(&plain[i], xy, sizeof xy);
    }
    const float zc[2] = {z, 0.0f};
    uint64_t tail;
    std::memcpy(&tail, zc, sizeof tail);
    tail = (tail & 0xFFFFFFFFu) | uint64_t(colour) << 32;
    const uint32_t most = uint32_t(GR_Batch_MaxVerts() / 3);
    for (uint32_t done = 0; done < count;) {
        const uint32_t take = std::min(most, count - done);
        auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, texture, sizeof(SVertexPC), int(take * 3)));
        if (!v) return;
        const uint32_t* c = tris.data() + size_t(done) * 3;
        for (uint32_t t = 0; t < take * 3; ++t) {
            const Q2 q = {plain[c[t] & 0xFFFF], tail};
            std::memcpy(&v[t], &q, sizeof q);
        }
        done += take;
    }
}

// Two triangles per edge (i, j): (i, j, outer i) and (outer i, j, outer j).
void EmitFringe(const PartVerts& p, const std::vector<uint32_t>& edges, uint32_t count) {
    const float z = GR_Quad_Depth();
    const uint32_t most = uint32_t(GR_Batch_MaxVerts() / 6);
    for (uint32_t done = 0; done < count;) {
        const uint32_t take = std::min(most, count - done);
        void* v = GR_Batch_Alloc(PRIM_TRIANGLELIST, p.texture, Stride(p), int(take * 6));
        if (!v) return;
        for (uint32_t e = 0; e < take; ++e) {
            const uint32_t i = edges[size_t(done + e) * 2] & 0xFFFF, j = edges[size_t(done + e) * 2 + 1] & 0xFFFF;
            const int o = int(e * 6);
            Put(p, v, o + 0, &s_vd.inner[2 * i], &s_vd.innerUV[2 * i], p.colour, z);
            Put(p, v, o + 1, &s_vd.inner[2 * j], &s_vd.innerUV[2 * j], p.colour, z);
            Put(p, v, o + 2, &s_vd.outer[2 * i], &s_vd.outerUV[2 * i], p.fringeColour, z);
            Put(p, v, o + 3, &s_vd.outer[2 * i], &s_vd.outerUV[2 * i], p.fringeColour, z);
            Put(p, v, o + 4, &s_vd.inner[2 * j], &s_vd.innerUV[2 * j], p.colour, z);
            Put(p, v, o + 5, &s_vd.outer[2 * j], &s_vd.outerUV[2 * j], p.fringeColour, z);
        }
        done += take;
    }
}

// Where a fill's texture comes from and how shape coordinates map onto it.
struct FillTexture {
    CTexture* texture = nullptr;
    SMatrix uv;
    int32_t address = kAddressClamp;
    // Bitmap on a page item: u = (bx * w / full w + x) / page w; v likewise.
    bool pageMapping = false;
    float pageScale[2] = {}, pageOffset[2] = {};
};

bool ResolveFillTexture(const CSprite& sprite, const VectorFill& f, const ShapeDraw& d, FillTexture* out) {
    if (f.type == VECTOR_FILL_GRADIENT) {
        if (!f.gradient.textureObject) return false;
        out->texture = f.gradient.textureObject;
        out->uv = Mul(FromAffine(f.gradient.transform), d.gradient);
        out->address = kAddressClamp;
        return true;
    }
    if (f.bitmapItem < 0 || f.bitmapItem >= sprite.vectorItemCount) return false;
    const VectorItem* item = sprite.vectorItems[f.bitmapItem];
    if (!item || item->type != VECTOR_ITEM_BITMAP) return false;
    const BitmapItem& b = item->bitmap;
    out->address = (f.mode == 0 || f.mode == 2) ? kAddressWrap : kAddressClamp;
    if (b.textureObject) {
        const STextureEntry* e = GR_Texture_Entry(b.texture);
        if (!e || e->width <= 0 || e->height <= 0) return false;
        out->texture = b.textureObject;
        out->uv = Mul(FromAffine(f.transform), Scale(1.0f / float(e->width), 1.0f / float(e->height)));
        return true;
    }
    if (b.pageItem < 0 || b.pageItem >= sprite.pageItemCount || !sprite.pageItems) return false;
    const STexturePageItem* it = sprite.pageItems[b.pageItem];
    if (!it || b.width <= 0 || b.height <= 0) return false;
    const STextureEntry* e = GR_Texture_Entry(it->page);
    if (!e || !e->texture || e->width <= 0 || e->height <= 0) return false;
    out->texture = e->texture;
    out->uv = FromAffine(f.transform);
    out->pageMapping = true;
    out->pageScale[0] = float(it->w) / float(b.width) / float(e->width);
    out->pageScale[1] = float(it->h) / float(b.height) / float(e->height);
    out->pageOffset[0] = float(it->x) / float(e->width);
    out->pageOffset[1] = float(it->y) / float(e->height);
    return true;
}

inline void TextureCoord(const FillTexture& t, float x, float y, float* uv) {
    Apply(t.uv, x, y, uv);
    if (t.pageMapping) {
        uv[0] = uv[0] * t.pageScale[0] + t.pageOffset[0];
        uv[1] = uv[1] * t.pageScale[1] + t.pageOffset[1];
    }
}

// One part of a piece: vertices (`verts` x, y pairs), triangles, and the fringe's edges and offsets, with
// whether the triangles and edges name only vertices of the part.
struct PartData {
    uint32_t vertexCount;
    const std::vector<uint32_t>* positions;
    uint32_t triangleCount;
    const std::vector<uint32_t>* triangles;
    uint32_t edgeCount, offsetCount;
    const std::vector<uint32_t>* edges;
    const std::vector<uint32_t>* offsets;
    bool trianglesFit, edgesFit;
};

// Transforms the part and emits it: fringe triangles first, then the triangles. `colour` and `fringe` are
// the vertex colours; `tex` null draws untextured (or as a textured solid when the shape draw says so).
void DrawPart(const PartData& part, const ShapeDraw& d, const FillTexture* tex, uint32_t colour, uint32_t fringeColour) {
    if (part.vertexCount > kMaxPieceVerts) {
        DebugConsole()->Output("SWF subshape has too many verts!!\n");
        return;
    }
    if (!part.trianglesFit) return;
    bool withFringe = d.fringe && part.edgeCount > 0 && part.offsetCount > 0;
    if (withFringe && part.offsetCount > kMaxPieceVerts) {
        DebugConsole()->Output("SWF subshape has too many aa verts!!\n");
        return;
    }
    // Every fill vertex needs its offset, and every edge two vertices of the part.
    if (withFringe && (part.offsetCount < part.vertexCount || !part.edgesFit)) return;

    EnsureScratch();
    const float* pos = reinterpret_cast<const float*>(part.positions->data());
    const float* off = withFringe ? reinterpret_cast<const float*>(part.offsets->data()) : nullptr;
    const SMatrix& m = d.toWorld;
    const bool textured = tex != nullptr || d.solidTexture != nullptr;
    const float z = GR_Quad_Depth();
    PartVerts p;
    p.textured = textured;
    p.texture = tex ? tex->texture : d.solidTexture ? d.solidTexture : GR_Texture_GetD3DTexture(GR_D3D_WhiteTexture());
    p.colour = colour;
    p.fringeColour = fringeColour;
    if (!withFringe && !textured) {
        EmitPlainTriangles(pos, part.vertexCount, m, p.texture, colour, *part.triangles, part.triangleCount, z);
        return;
    }
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        const float x = pos[2 * i], y = pos[2 * i + 1];
        Apply(m, x, y, &s_vd.inner[2 * i]);
        float ox = 0, oy = 0;
        if (off) {
            ox = d.fringeWidth * off[2 * i];
            oy = d.fringeWidth * off[2 * i + 1];
            s_vd.outer[2 * i] = s_vd.inner[2 * i] + ox * m.m[0][0] + oy * m.m[1][0];
            s_vd.outer[2 * i + 1] = s_vd.inner[2 * i + 1] + ox * m.m[0][1] + oy * m.m[1][1];
        }
        if (tex) {
            TextureCoord(*tex, x, y, &s_vd.innerUV[2 * i]);
            if (off) TextureCoord(*tex, x + ox, y + oy, &s_vd.outerUV[2 * i]);
        } else if (textured) {
            s_vd.innerUV[2 * i] = s_vd.outerUV[2 * i] = d.solidU;
            s_vd.innerUV[2 * i + 1] = s_vd.outerUV[2 * i + 1] = d.solidV;
        }
    }
    if (withFringe) EmitFringe(p, *part.edges, part.edgeCount);
    EmitTriangles(p, *part.triangles, part.triangleCount, z);
}

void DrawVectorShape(const CSprite& sprite, const VectorItem& item, const ShapeDraw& d) {
    if (item.type != VECTOR_ITEM_SHAPE) return;
    for (const VectorSubShape& sub : item.subShapes)
        for (const VectorMesh& piece : sub.meshes) {
            const int32_t fillIndex = piece.fill;
            if (fillIndex >= 0 && size_t(fillIndex) < sub.fills.size() && piece.counts[MESH_TRIANGLES] > 0) {
                const VectorFill& f = sub.fills[size_t(fillIndex)];
                const PartData part{piece.counts[MESH_POSITIONS], &piece.arrays[MESH_POSITIONS],
                                    piece.counts[MESH_TRIANGLES], &piece.arrays[MESH_TRIANGLES],
                                    piece.counts[MESH_G], piece.counts[MESH_H],
                                    &piece.arrays[MESH_G], &piece.arrays[MESH_H], true, piece.fillEdgesFit};
                if (f.type == VECTOR_FILL_SOLID) {
                    DrawPart(part, d, nullptr, SolidColour(f.colour, d.drawColour, d.ct.mul, d.ct.add),
                             SolidColour(f.colour, d.fringeColour, d.ct.mul, d.ct.fringeAdd));
                } else if (f.type == VECTOR_FILL_GRADIENT || f.type == VECTOR_FILL_BITMAP) {
                    FillTexture tex;
                    if (ResolveFillTexture(sprite, f, d, &tex)) {
                        GR_RS_SetSamplerState(0, SS_ADDRESSU, tex.address);
                        GR_RS_SetSamplerState(0, SS_ADDRESSV, tex.address);
                        DrawPart(part, d, &tex, TexturedColour(d.drawColour, d.ct.mul, d.ct.add),
                                 TexturedColour(d.fringeColour, d.ct.mul, d.ct.fringeAdd));
                    }
                }
            }
            const int32_t lineIndex = int32_t(piece.header[2]);
            const uint32_t lineTris = piece.counts[MESH_E];
            if (lineIndex >= 0 && size_t(lineIndex) < sub.lineColours.size() && lineTris > 0) {
                const uint32_t c = sub.lineColours[size_t(lineIndex)];
                const PartData part{piece.counts[MESH_D], &piece.arrays[MESH_D], lineTris, &piece.arrays[MESH_E],
                                    piece.counts[MESH_I], piece.counts[MESH_J],
                                    &piece.arrays[MESH_I], &piece.arrays[MESH_J], piece.lineTrianglesFit,
                                    piece.lineEdgesFit};
                DrawPart(part, d, nullptr, SolidColour(c, d.drawColour, d.ct.mul, d.ct.add),
                         SolidColour(c, d.fringeColour, d.ct.mul, d.ct.fringeAdd));
            }
        }
}

// Twips per screen pixel at the object's scale (the fringe's width in shape units), times the level.
float FringeWidth(const SMatrix& toWorld) {
    SMatrix wvp;
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &wvp);
    const SMatrix m = Mul(toWorld, wvp);
    const int32_t* vp = GR_D3D_Viewport();
    const float z = GR_Quad_Depth();
    float p[3][2];
    const float in[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const float x = in[i][0], y = in[i][1];
        const float cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
        const float cy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
        const float cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
        p[i][0] = cx / cw * float(vp[2]);
        p[i][1] = cy / cw * float(vp[3]);
    }
    const float ux = std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]);
    const float uy = std::hypot(p[2][0] - p[0][0], p[2][1] - p[0][1]);
    const float half = std::max(ux, uy) * 0.5f;
    const float w = half > 0.0f ? 1.0f / half : 1.0f;
    return w * GR_Draw_VectorAA().level;
}

// Solid fills become textured vertices on the sprite's first texture page while a user shader is active,
// so the shader has a texture to sample.
void ChooseSolidTexture(const CSprite& sprite, ShapeDraw* d) {
    d->solidTexture = nullptr;
    if (!Shader_AnySet() || sprite.pageItemCount <= 0 || !sprite.pageItems || !sprite.pageItems[0]) return;
    const STexturePageItem* it = sprite.pageItems[0];
    const STextureEntry* e = GR_Texture_Entry(it->page);
    if (!e || !e->texture || e->width <= 0 || e->height <= 0) return;
    d->solidTexture = e->texture;
    d->solidU = float(it->x) / float(e->width);
    d->solidV = float(it->y) / float(e->height);
}

ColourTransform ObjectColourTransform(const VectorObject& o) {
    const auto w = [&](int i) { return int32_t(o.colourTransform[i]); };
    return ColourTransform{{w(2), w(1), w(0), w(3)}, {w(6), w(5), w(4), w(7)}, {0, w(5), w(4), w(7)}};
}

const VectorItem* ObjectItem(const CSprite& sprite, const VectorObject& o) {
    const uint32_t index = o.header[1];
    if (index >= uint32_t(sprite.vectorItemCount)) return nullptr;
    return sprite.vectorItems[index];
}

void DrawVectorObject(const CSprite& sprite, const VectorObject& o, const SMatrix& world, const SMatrix& gradient,
                      uint32_t drawColour, uint32_t fringeColour, bool fringe) {
    if (o.header[0] == 0) return;
    const VectorItem* item = ObjectItem(sprite, o);
    if (!item || item->type != VECTOR_ITEM_SHAPE) return;
    ShapeDraw d;
    d.toWorld = Mul(FromAffine(o.transform), world);
    d.gradient = gradient;
    d.fringe = fringe;
    d.fringeWidth = fringe ? FringeWidth(d.toWorld) : 1.0f;
    d.drawColour = drawColour;
    d.fringeColour = fringeColour;
    d.ct = ObjectColourTransform(o);
    ChooseSolidTexture(sprite, &d);
    DrawVectorShape(sprite, *item, d);
}

void SaveMaskStates(int32_t out[6]) {
    for (int i = 0; i < 6; ++i) out[i] = GR_RenderStates().GetRenderState(kMaskStates[i]);
}

void RestoreMaskStates(const int32_t saved[6]) {
    for (int i = 0; i < 6; ++i) GR_RS_SetRenderState(kMaskStates[i], saved[i]);
}

// Mask drawing: stencil incremented (open) or decremented (close) where it covers, nothing else written.
void MaskWriteStates(bool open) {
    GR_RS_SetRenderState(RS_STENCILENABLE, 1);
    GR_RS_SetRenderState(RS_STENCILFUNC, kCmpAlways);
    GR_RS_SetRenderState(RS_STENCILPASS, open ? kOpIncr : kOpDecr);
    GR_RS_SetRenderState(RS_COLORWRITEENABLE, 0);
    GR_RS_SetRenderState(RS_ZWRITEENABLE, 0);
}

// Later drawing only where all `open` masks cover; colour and depth writes as saved.
void MaskTestStates(int open, const int32_t saved[6]) {
    GR_RS_SetRenderState(RS_STENCILREF, open);
    GR_RS_SetRenderState(RS_STENCILFUNC, kCmpEqual);
    GR_RS_SetRenderState(RS_STENCILPASS, kOpKeep);
    GR_RS_SetRenderState(RS_COLORWRITEENABLE, saved[4]);
    GR_RS_SetRenderState(RS_ZWRITEENABLE, saved[5]);
}

bool ValidShapeQueueEntry(const QueuedMask& q) { return Sprite_Get(q.spriteIndex) == q.sprite; }

void DrawQueuedMask(const QueuedMask& q) {
    if (!ValidShapeQueueEntry(q)) return;
    if (const VectorItem* item = q.sprite->FindVectorItem(q.shapeId)) DrawVectorShape(*q.sprite, *item, q.draw);
}
}  // namespace

void VectorDraw_ResetState() { State_MakeFresh(&s_vd); }

int VectorDraw_QueuedMasks() { return s_vd.queued; }

void CSprite::SpriteDrawVector(int32_t frame, float xo, float yo, float x, float y, float xscale, float yscale,
                               float angle, uint32_t colour, float alpha) {
    if (!vectorItems || !vectorFrames || vectorFrames->count <= 0 || !vectorFrames->frames) return;
    const VectorFrame& fr = vectorFrames->frames[Sprite_WrapFrame(frame, vectorFrames->count)];
    const CRenderStateCache& rs = GR_RenderStates();
    const int32_t addressU = rs.GetSamplerState(0, SS_ADDRESSU), addressV = rs.GetSamplerState(0, SS_ADDRESSV);
    int32_t saved[6];
    SaveMaskStates(saved);

    const uint32_t drawColour = Colour_ARGB(colour, Colour_AlphaToByte(alpha));
    const uint32_t fringeColour = colour & 0xFFFFFF;
    SMatrix r;
    Matrix_BuildRotationZ(&r, angle);
    const SMatrix world = Mul(Mul(Mul(Translation(-xo / kTwips, -yo / kTwips), Scale(kTwips * xscale, kTwips * yscale)),
                                  r),
                              Translation(x, y));
    const SMatrix gradient = GradientSquare();
    const bool aa = GR_Draw_VectorAA().enabled;

    std::vector<int32_t>& open = s_vd.openMasks;
    open.clear();
    if (open.capacity() < fr.objects.size()) open.reserve(fr.objects.size());
    for (size_t i = 0; i < fr.objects.size(); ++i) {
        const VectorObject& o = fr.objects[i];
        const int32_t depth = int32_t(o.header[2]), clip = int32_t(o.header[3]);
        for (size_t k = 0; k < open.size();) {
            const VectorObject& m = fr.objects[size_t(open[k])];
            if (int32_t(m.header[3]) < depth) {
                MaskWriteStates(false);
                DrawVectorObject(*this, m, world, gradient, drawColour, fringeColour, false);
                open.erase(open.begin() + std::ptrdiff_t(k));
                MaskTestStates(int(open.size()), saved);
            } else {
                ++k;
            }
        }
        const bool isMask = clip > 0;
        if (isMask) {
            open.push_back(int32_t(i));
            MaskWriteStates(true);
        }
        if (open.empty()) GR_RS_SetRenderState(RS_STENCILENABLE, 0);
        DrawVectorObject(*this, o, world, gradient, drawColour, fringeColour, !isMask && aa);
        if (isMask) MaskTestStates(int(open.size()), saved);
    }
    for (int32_t index : open) {
        MaskWriteStates(false);
        DrawVectorObject(*this, fr.objects[size_t(index)], world, gradient, drawColour, fringeColour, false);
    }
    open.clear();
    GR_RS_SetSamplerState(0, SS_ADDRESSU, addressU);
    GR_RS_SetSamplerState(0, SS_ADDRESSV, addressV);
    RestoreMaskStates(saved);
}

void CSprite::DrawShape(int32_t shape, int32_t depth, int32_t clipDepth, float x, float y, float xscale,
                        float yscale, float angle, uint32_t colour, uint32_t addColour, float alpha) {
    if (!vectorItems || !vectorFrames) return;
    if (shape == -1) {
        SaveMaskStates(s_vd.saved);
        s_vd.begun = true;
        return;
    }
    if (shape == -2) {
        // Without a begin there is nothing saved: the states stand as they are now.
        if (!s_vd.begun) SaveMaskStates(s_vd.saved);
        for (int i = 0; i < s_vd.queued; ++i) {
            MaskWriteStates(false);
            DrawQueuedMask(s_vd.queue[i]);
        }
        s_vd.queued = 0;
        RestoreMaskStates(s_vd.saved);
        s_vd.begun = false;
        return;
    }
    if (clipDepth >= 1 && s_vd.queued >= kMaxShapeMasks) {
        DebugConsole()->Output("draw_shape: more than %d masks are open; the mask is not drawn\n", kMaxShapeMasks);
        return;
    }
    if (!s_vd.begun && s_vd.queued == 0) SaveMaskStates(s_vd.saved);
    const CRenderStateCache& rs = GR_RenderStates();
    const int32_t addressU = rs.GetSamplerState(0, SS_ADDRESSU), addressV = rs.GetSamplerState(0, SS_ADDRESSV);

    ShapeDraw d;
    const uint8_t a = Colour_AlphaToByte(alpha);
    d.drawColour = Colour_ARGB(colour, a);
    d.fringeColour = colour & 0xFFFFFF;
    const uint32_t add = Colour_ARGB(addColour, a);
    d.ct = ColourTransform{{255, 255, 255, 255},
                           {Byte(add, 0), Byte(add, 1), Byte(add, 2), Byte(add, 3)},
                           {Byte(add, 0), Byte(add, 1), Byte(add, 3), 0}};
    d.toWorld = Placement(x, y, xscale, yscale, angle);
    d.gradient = GradientSquare();

    int w = 0;
    for (int i = 0; i < s_vd.queued; ++i) {
        QueuedMask& q = s_vd.queue[i];
        if (q.clipDepth < depth) {
            MaskWriteStates(false);
            DrawQueuedMask(q);
            MaskTestStates(s_vd.queued - (i - w) - 1, s_vd.saved);
        } else {
            if (w != i) s_vd.queue[w] = q;
            ++w;
        }
    }
    s_vd.queued = w;

    const bool isMask = clipDepth >= 1;
    if (isMask) {
        s_vd.queue[s_vd.queued++] = QueuedMask{this, index, shape, clipDepth, d};
        MaskWriteStates(true);
    }
    if (s_vd.queued == 0) GR_RS_SetRenderState(RS_STENCILENABLE, 0);
    d.fringe = !isMask && GR_Draw_VectorAA().enabled;
    d.fringeWidth = d.fringe ? FringeWidth(d.toWorld) : 1.0f;
    ChooseSolidTexture(*this, &d);
    if (const VectorItem* item = FindVectorItem(shape)) DrawVectorShape(*this, *item, d);
    if (isMask) MaskTestStates(s_vd.queued, s_vd.saved);
    GR_RS_SetSamplerState(0, SS_ADDRESSU, addressU);
    GR_RS_SetSamplerState(0, SS_ADDRESSV, addressV);
}
