// Vector sprites drawn on the null device and read back from the batch: masks replayed on a small stencil
// model at probe points, the fringe, the vertex limits, the colour maths and gradient coordinates, the
// draw-time index checks, draw_shape's mask queue, and collision_shape.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "assets/vector_shape.h"
#include "draw/draw_state.h"
#include "draw/draw_test_util.h"
#include "draw/vector_draw.h"
#include "gfx/batcher.h"
#include "gfx/render_state.h"
#include "packer/lib/vector_writer.h"
#include "support/console_capture.h"

namespace {
using packer::VectorDataSpec;
using packer::VectorFillSpec;
using packer::VectorItemSpec;
using packer::VectorMeshSpec;
using packer::VectorObjectSpec;
using packer::VectorSubShapeSpec;

// A square piece of side `twips` at the origin in two triangles: (0,0) (s,0) (s,s) and (0,0) (s,s) (0,s).
VectorMeshSpec Square(float s, int32_t fill = 0) {
    VectorMeshSpec m;
    m.fill = fill;
    m.positions = {0, 0, s, 0, s, s, 0, s};
    m.triangles = {{0, 1, 2}, {0, 2, 3}};
    return m;
}

VectorItemSpec ShapeItem(int32_t id, const VectorMeshSpec& piece, VectorFillSpec fill = {}) {
    VectorItemSpec item;
    item.id = id;
    VectorSubShapeSpec sub;
    sub.fills.push_back(fill);
    sub.lineColours = {0xFF0000FFu};
    sub.meshes.push_back(piece);
    item.subShapes.push_back(sub);
    return item;
}

VectorObjectSpec Object(int32_t item, int32_t depth, int32_t clip, int32_t colourAdd) {
    VectorObjectSpec o;
    o.item = item;
    o.depth = depth;
    o.clipDepth = clip;
    o.multiply = {0, 0, 0, 0};
    o.add = {colourAdd, colourAdd, colourAdd, colourAdd};
    return o;
}

// A vector sprite in the sprite table, so that draw_shape's queue may name it.
CSprite* TableSprite(const VectorDataSpec& spec) {
    const std::vector<uint8_t> data = packer::BuildVectorData(spec);
    CSprite* s = Sprite_Get(Sprite_CreateEmpty());
    s->kind = SPRITE_KIND_VECTOR;
    EXPECT_TRUE(s->LoadVectorData(data.data(), uint32_t(data.size()), 0, 0));
    return s;
}

// ---- what reached the device -----------------------------------------------------------------------

struct Vertex {
    float x, y, u, v;
    uint32_t colour;
};

// A point of the target: its stencil value and the colours written there, in order.
struct Probe {
    float x, y;
    int stencil = 0;
    std::vector<uint32_t> colours;
};

std::vector<Vertex> g_vertices;
std::vector<Probe> g_probes;

bool Inside(const Vertex& a, const Vertex& b, const Vertex& c, float px, float py) {
    const auto side = [](const Vertex& p, const Vertex& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const float d1 = side(a, b, px, py), d2 = side(b, c, px, py), d3 = side(c, a, px, py);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

// Every draw's vertices are kept; each triangle is replayed at the probes with the stencil states the
// draw was made with (ALWAYS or EQUAL tests, KEEP, INCR or DECR on pass, colour writes on or off).
void Observe(const BatchDraw& d) {
    ASSERT_EQ(d.kind, PRIM_TRIANGLELIST);
    std::vector<Vertex> vs;
    for (uint32_t i = 0; i < d.count; ++i) {
        const uint8_t* p = d.vertices + size_t(i) * d.stride;
        Vertex v{};
        if (d.stride == sizeof(SVertexTCP)) {
            SVertexTCP t;
            std::memcpy(&t, p, sizeof t);
            v = {t.x, t.y, t.u, t.v, t.colour};
        } else {
            SVertexPC t;
            std::memcpy(&t, p, sizeof t);
            v = {t.x, t.y, 0, 0, t.colour};
        }
        vs.push_back(v);
    }
    g_vertices.insert(g_vertices.end(), vs.begin(), vs.end());
    const CRenderStateCache& rs = GR_RenderStates();
    const bool stencil = rs.AppliedRenderState(RS_STENCILENABLE) != 0;
    const int32_t func = rs.AppliedRenderState(RS_STENCILFUNC), pass = rs.AppliedRenderState(RS_STENCILPASS);
    const int32_t ref = rs.AppliedRenderState(RS_STENCILREF);
    const bool colourWrites = rs.AppliedRenderState(RS_COLORWRITEENABLE) != 0;
    for (size_t t = 0; t + 2 < vs.size(); t += 3)
        for (Probe& p : g_probes) {
            if (!Inside(vs[t], vs[t + 1], vs[t + 2], p.x, p.y)) continue;
            if (stencil) {
                ASSERT_TRUE(func == 8 || func == 3) << func;
                if (func == 3 && p.stencil != ref) continue;
                if (pass == 7) ++p.stencil;
                if (pass == 8) --p.stencil;
            }
            if (colourWrites) p.colours.push_back(vs[t].colour);
        }
}

struct VectorDraw : ::testing::Test {
    drawtest::NullGraphics gfx;
    VectorDraw() {
        g_vertices.clear();
        g_probes.clear();
        GR_Batch_Flush();
        GR_Batch_SetDrawObserver(Observe);
        GR_Draw_SetVectorAA(VectorAASettings{});
    }
    ~VectorDraw() override {
        GR_Batch_SetDrawObserver(nullptr);
        VectorDraw_ResetState();
    }
    static void Flush() { GR_Batch_Flush(); }
    static int32_t State(int i) { return GR_RenderStates().GetRenderState(i); }
};

constexpr int kMaskStates[6] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS,
                                RS_COLORWRITEENABLE, RS_ZWRITEENABLE};

// Items: 0 a 10 x 10 pixel mask square, 1 a 20 x 20 pixel white square; probe (3, 6) lies in the mask,
// probe (15, 6) outside it but inside the big square.
VectorDataSpec MaskScene() {
    VectorDataSpec v;
    v.version = 6;
    v.items = {ShapeItem(1, Square(200)), ShapeItem(2, Square(400))};
    v.bounds = {0, 400, 0, 400};  // twips: 20 x 20 pixels
    return v;
}

TEST_F(VectorDraw, MaskCoversDepthsUpToItsClipDepthAndTheStencilEndsWhereItStarted) {
    VectorDataSpec v = MaskScene();
    packer::VectorFrameSpec f;
    f.displayList.push_back(Object(0, 2, 10, 0));
    for (int depth = 3; depth <= 12; ++depth) f.displayList.push_back(Object(1, depth, 0, depth));
    v.frames = {f};
    CSprite* s = TableSprite(v);

    int32_t before[6];
    for (int i = 0; i < 6; ++i) before[i] = State(kMaskStates[i]);
    g_probes = {{3, 6}, {15, 6}};
    s->SpriteDrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    Flush();

    std::vector<uint32_t> inside, outside;
    for (uint32_t d = 3; d <= 12; ++d) inside.push_back(d * 0x01010101u);
    for (uint32_t d = 11; d <= 12; ++d) outside.push_back(d * 0x01010101u);
    EXPECT_EQ(g_probes[0].colours, inside);
    EXPECT_EQ(g_probes[1].colours, outside);
    for (const Probe& p : g_probes) EXPECT_EQ(p.stencil, 0) << p.x;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(State(kMaskStates[i]), before[i]) << kMaskStates[i];
}

TEST_F(VectorDraw, NestedMasksAndMasksLeftOpenAtTheEnd) {
    // Mask A covers x < 10, mask B (a square moved right by 5 pixels) covers 5 <= x < 15; the object
    // at depth 3 draws only where both cover; nothing closes them before the frame ends.
    VectorDataSpec v = MaskScene();
    packer::VectorFrameSpec f;
    f.displayList.push_back(Object(0, 1, 20, 0));
    VectorObjectSpec b = Object(0, 2, 20, 0);
    b.matrix = {1, 0, 100, 0, 1, 0};
    f.displayList.push_back(b);
    f.displayList.push_back(Object(1, 3, 0, 7));
    v.frames = {f};
    CSprite* s = TableSprite(v);
    g_probes = {{3, 6}, {7, 8}, {12, 6}};
    s->SpriteDrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    Flush();
    EXPECT_TRUE(g_probes[0].colours.empty());
    EXPECT_EQ(g_probes[1].colours, std::vector<uint32_t>{7 * 0x01010101u});
    EXPECT_TRUE(g_probes[2].colours.empty());
    for (const Probe& p : g_probes) EXPECT_EQ(p.stencil, 0) << p.x;
}

TEST_F(VectorDraw, FrameArgumentWrapsIntoTheTimeline) {
    VectorDataSpec v = MaskScene();
    for (int colour : {1, 2, 3}) {
        packer::VectorFrameSpec f;
        f.displayList.push_back(Object(1, 1, 0, colour));
        v.frames.push_back(f);
    }
    CSprite* s = TableSprite(v);
    const struct {
        int frame;
        uint32_t colour;
    } cases[] = {{-1, 3}, {-3, 1}, {4, 2}, {0, 1}};
    for (const auto& c : cases) {
        g_vertices.clear();
        s->SpriteDrawVector(c.frame, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        Flush();
        ASSERT_EQ(g_vertices.size(), 6u) << c.frame;
        EXPECT_EQ(g_vertices[0].colour, c.colour * 0x01010101u) << c.frame;
    }
}

// One piece with fill and line parts, each with a fringe of two edges.
VectorDataSpec FringeScene(int version) {
    VectorDataSpec v;
    v.version = version;
    VectorMeshSpec m = Square(200);
    m.line = 0;
    m.linePositions = {0, 0, 200, 0, 0, 20};
    m.lineTriangles = {{0, 1, 2}};
    m.fillEdges = {{0, 1}, {1, 2}};
    m.fillOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    m.lineEdges = {{0, 1}, {1, 2}};
    m.lineOffsets = {0, -1, 0, -1, 0, 1};
    v.items = {ShapeItem(1, m, VectorFillSpec{1, 0xFF00FF00u})};
    packer::VectorFrameSpec f;
    VectorObjectSpec o = Object(0, 1, 0, 0);
    o.multiply = {256, 256, 256, 256};
    f.displayList.push_back(o);
    v.frames = {f};
    return v;
}

TEST_F(VectorDraw, FringeOnlyWhenSwitchedOnAndOnlyWhereTheDataHaveIt) {
    const struct {
        int version;
        bool on;
        size_t fringeVertices;  // 6 per edge drawn
    } cases[] = {{6, false, 0}, {6, true, 24}, {5, true, 12}, {4, true, 0}};
    for (const auto& c : cases) {
        CSprite* s = TableSprite(FringeScene(c.version));
        GR_Draw_SetVectorAA(VectorAASettings{c.on, GR_Draw_VectorAA().level});
        g_vertices.clear();
        s->SpriteDrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        Flush();
        EXPECT_EQ(g_vertices.size(), 9 + c.fringeVertices) << c.version << c.on;
        // The fill fringe comes first: inner vertices in the fill colour, outer ones with alpha 0.
        if (c.fringeVertices) {
            EXPECT_EQ(g_vertices[0].colour >> 24, 0xFEu);
            EXPECT_EQ(g_vertices[2].colour >> 24, 0u);
            EXPECT_NE(g_vertices[2].x, g_vertices[0].x);
        }
    }
}

TEST_F(VectorDraw, PiecesPastTheVertexLimitOrWithBadIndicesAreSkippedAtDrawTime) {
    testsupport::ConsoleCapture console(testsupport::ConsoleCapture::kDebug);
    const struct {
        const char* what;
        void (*edit)(VectorMeshSpec&);
        size_t vertices;     // drawn
        bool message;
    } cases[] = {
        {"as made", [](VectorMeshSpec&) {}, 9, false},
        {"65,537 fill vertices", [](VectorMeshSpec& m) { m.positions.resize(65537 * 2, 0.0f); }, 3, true},
        {"65,537 line vertices", [](VectorMeshSpec& m) { m.linePositions.resize(65537 * 2, 0.0f); }, 6, true},
        {"line triangle past its vertices", [](VectorMeshSpec& m) { m.lineTriangles[0][1] = 3; }, 6, false},
        {"line style past the list", [](VectorMeshSpec& m) { m.line = 4; }, 6, false},
        {"fringe edge past the vertices", [](VectorMeshSpec& m) { m.fillEdges[1][1] = 9; }, 3 + 12, false},
        {"fewer fringe offsets than vertices", [](VectorMeshSpec& m) { m.fillOffsets.resize(4); }, 3 + 12, false},
    };
    GR_Draw_SetVectorAA(VectorAASettings{true, GR_Draw_VectorAA().level});
    for (const auto& c : cases) {
        VectorDataSpec v = FringeScene(6);
        VectorMeshSpec& m = v.items[0].subShapes[0].meshes[0];
        m.fillEdges.clear();
        m.fillOffsets.clear();
        m.lineEdges.clear();
        m.lineOffsets.clear();
        if (std::string(c.what).find("fringe") != std::string::npos) {
            m.fillEdges = {{0, 1}, {1, 2}};
            m.fillOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
            m.lineEdges = {{0, 1}, {1, 2}};
            m.lineOffsets = {0, -1, 0, -1, 0, 1};
        }
        c.edit(m);
        CSprite* s = TableSprite(v);
        console.console.Clear();
        g_vertices.clear();
        s->SpriteDrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        Flush();
        EXPECT_EQ(g_vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(console.Text().find("SWF subshape has too many verts!!") != std::string::npos, c.message) << c.what;
    }
}

TEST_F(VectorDraw, SolidColourMathsAndGradientCoordinates) {
    const struct {
        uint32_t fill, colour;
        float alpha;
        std::array<int32_t, 4> multiply, add;
        uint32_t want;
    } solids[] = {
        // byte x draw byte >> 8 per channel: 0x20 -> 31, 0x40 -> 63, 0xFF -> 254, 0x80 -> 127
        {0x80FF4020u, 0xFFFFFF, 1, {256, 256, 256, 256}, {0, 0, 0, 0}, 0x7FFE3F1Fu},
        // multiply and add words reach channels 2, 1, 0, 3; the sums clamp to 0..255
        {0x80FF4020u, 0xFFFFFF, 1, {128, 256, 512, 256}, {10, -100, 300, 0}, 0x7F8900FFu},
        // the draw colour's own bytes and its alpha (0.5 -> 127) scale the fill
        {0xFFFFFFFFu, 0x0000FF, 0.5f, {256, 256, 256, 256}, {0, 0, 0, 0}, 0x7E0000FEu},
    };
    for (const auto& c : solids) {
        VectorDataSpec v = MaskScene();
        v.items[1].subShapes[0].fills[0].colour = c.fill;
        packer::VectorFrameSpec f;
        VectorObjectSpec o = Object(1, 1, 0, 0);
        o.multiply = c.multiply;
        o.add = c.add;
        f.displayList.push_back(o);
        v.frames = {f};
        CSprite* s = TableSprite(v);
        g_vertices.clear();
        s->SpriteDrawVector(0, 0, 0, 0, 0, 1, 1, 0, c.colour, c.alpha);
        Flush();
        ASSERT_EQ(g_vertices.size(), 6u);
        EXPECT_EQ(g_vertices[0].colour, c.want) << std::hex << c.want;
    }

    // A linear gradient with matrix (2, 0, 0, 0, 1, -16384): u = 2x / 32768 + 0.5, v = (y - 16384) / 32768 + 0.5.
    VectorDataSpec v;
    v.version = 6;
    VectorFillSpec g;
    g.type = 2;
    g.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    g.matrix = {2, 0, 0, 0, 1, -16384};
    VectorMeshSpec m;
    m.positions = {0, 0, 8192, 0, 0, 16384};
    m.triangles = {{0, 1, 2}};
    v.items = {ShapeItem(1, m, g)};
    packer::VectorFrameSpec f;
    VectorObjectSpec o = Object(0, 1, 0, 0);
    o.multiply = {256, 256, 256, 256};
    o.add = {0, -16, 0, 0};
    f.displayList.push_back(o);
    v.frames = {f};
    CSprite* s = TableSprite(v);
    g_vertices.clear();
    GR_RS_SetSamplerState(0, SS_ADDRESSU, 0);
    s->SpriteDrawVector(0, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1);
    Flush();
    ASSERT_EQ(g_vertices.size(), 3u);
    const float want[3][4] = {{10, 20, 0.5f, 0.0f}, {10 + 409.6f, 20, 1.0f, 0.0f}, {10, 20 + 819.2f, 0.5f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(g_vertices[size_t(i)].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(g_vertices[size_t(i)].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(g_vertices[size_t(i)].u, want[i][2]) << i;
        EXPECT_FLOAT_EQ(g_vertices[size_t(i)].v, want[i][3]) << i;
    }
    // Textured fills take add + draw byte x multiply / 256: 255 everywhere but channel 1 (add -16).
    EXPECT_EQ(g_vertices[0].colour, 0xFFFFEFFFu);
    EXPECT_EQ(GR_RenderStates().GetSamplerState(0, SS_ADDRESSU), 0);  // clamped for the gradient, then put back
}

TEST_F(VectorDraw, BitmapFillsMapThroughTheirMatrixOntoTheirTexture) {
    // Item 0: a 2 x 4 bitmap of 32-bit pixels; item 1: a triangle filled with it through the matrix
    // (0.05, 0, 1, 0, 0.1, 0): u = (0.05 x + 1) / 2, v = 0.1 y / 4. A fill naming no bitmap draws nothing.
    VectorDataSpec v;
    v.version = 6;
    VectorItemSpec bitmap;
    bitmap.type = 2;
    bitmap.id = 9;
    bitmap.imageKind = 6;
    bitmap.width = 2;
    bitmap.height = 4;
    bitmap.block1.assign(2 * 4 * 4, 0x7F);
    VectorFillSpec fill;
    fill.type = 3;
    fill.bitmapId = 9;
    fill.matrix = {0.05f, 0, 1, 0, 0.1f, 0};
    VectorMeshSpec m;
    m.positions = {0, 0, 40, 0, 0, 80};
    m.triangles = {{0, 1, 2}};
    VectorFillSpec missing = fill;
    missing.bitmapId = 10;
    v.items = {bitmap, ShapeItem(1, m, fill), ShapeItem(2, m, missing)};
    packer::VectorFrameSpec f;
    VectorObjectSpec o = Object(1, 1, 0, 0);
    o.multiply = {256, 256, 256, 256};
    f.displayList.push_back(o);
    VectorObjectSpec none = o;
    none.item = 2;
    f.displayList.push_back(none);
    v.frames = {f};
    CSprite* s = TableSprite(v);
    s->SpriteDrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    Flush();
    ASSERT_EQ(g_vertices.size(), 3u);
    const float want[3][2] = {{0.5f, 0.0f}, {1.5f, 0.0f}, {0.5f, 2.0f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(g_vertices[size_t(i)].u, want[i][0]) << i;
        EXPECT_FLOAT_EQ(g_vertices[size_t(i)].v, want[i][1]) << i;
    }
}

TEST_F(VectorDraw, DrawShapeMasksCloseByDepthAndEndRestoresTheBeginStates) {
    VectorDataSpec v = MaskScene();
    v.frames = {packer::VectorFrameSpec{}};
    CSprite* s = TableSprite(v);
    GR_RS_SetRenderState(RS_STENCILREF, 9);
    int32_t before[6];
    for (int i = 0; i < 6; ++i) before[i] = State(kMaskStates[i]);
    g_probes = {{3, 6}, {15, 6}};
    s->DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    s->DrawShape(1, 2, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    s->DrawShape(2, 3, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0x000001, 1);
    s->DrawShape(2, 11, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0x000002, 1);
    s->DrawShape(1, 12, 13, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);  // a mask left open until the end
    EXPECT_EQ(VectorDraw_QueuedMasks(), 1);
    s->DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    Flush();
    EXPECT_EQ(VectorDraw_QueuedMasks(), 0);
    // Multiply 255 on white: 254 x 255 >> 8 = 253 per channel, plus the add colour's bytes (its alpha
    // byte is the alpha, 255).
    EXPECT_EQ(g_probes[0].colours, (std::vector<uint32_t>{0xFFFDFDFEu, 0xFFFDFDFFu}));
    EXPECT_EQ(g_probes[1].colours, (std::vector<uint32_t>{0xFFFDFDFFu}));
    for (const Probe& p : g_probes) EXPECT_EQ(p.stencil, 0) << p.x;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(State(kMaskStates[i]), before[i]) << kMaskStates[i];

    // An end without a begin leaves the states as they are.
    GR_RS_SetRenderState(RS_STENCILREF, 5);
    GR_RS_SetRenderState(RS_COLORWRITEENABLE, 3);
    s->DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(State(RS_STENCILREF), 5);
    EXPECT_EQ(State(RS_COLORWRITEENABLE), 3);
    GR_RS_SetRenderState(RS_COLORWRITEENABLE, before[4]);
}

TEST_F(VectorDraw, DrawShapeRefusesTheMaskPastItsQueue) {
    VectorDataSpec v = MaskScene();
    v.frames = {packer::VectorFrameSpec{}};
    CSprite* s = TableSprite(v);
    testsupport::ConsoleCapture console(testsupport::ConsoleCapture::kDebug);
    g_probes = {{3, 6}};
    s->DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    for (int i = 0; i < 257; ++i) s->DrawShape(1, 1, 1000, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(VectorDraw_QueuedMasks(), 256);
    EXPECT_NE(console.Text().find("more than 256 masks"), std::string::npos);
    s->DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    Flush();
    EXPECT_EQ(g_probes[0].stencil, 0);
}

TEST_F(VectorDraw, CollisionShapeInsideTrianglesOnly) {
    VectorDataSpec v;
    v.version = 6;
    VectorMeshSpec m;
    m.positions = {0, 0, 20, 0, 0, 20};  // (0,0) (1,0) (0,1) in pixels
    m.triangles = {{0, 1, 2}};
    v.items = {ShapeItem(4, m)};
    VectorMeshSpec noFill = m;
    noFill.fill = -1;
    v.items.push_back(ShapeItem(5, noFill));
    v.frames = {packer::VectorFrameSpec{}};
    CSprite* s = TableSprite(v);
    const struct {
        int32_t id;
        float x, y, angle, xs, ys, px, py;
        bool inside;
    } cases[] = {
        {4, 0, 0, 0, 1, 1, 0.25f, 0.25f, true},
        {4, 0, 0, 0, 1, 1, 0.5f, 0.5f, false},   // u + v = 1: the far edge is outside
        {4, 0, 0, 0, 1, 1, 0.0f, 0.0f, true},    // the corner: u = v = 0
        {4, 0, 0, 0, 1, 1, -0.1f, 0.1f, false},
        {4, 10, 10, 0, 4, 4, 11, 11, true},      // placed and scaled
        {4, 10, 10, 0, 4, 4, 9, 11, false},
        {4, 0, 0, 90, 1, 1, 0.25f, -0.25f, true},  // rotated a quarter turn: y' = -x sin
        {5, 0, 0, 0, 1, 1, 0.25f, 0.25f, false},   // no fill
        {6, 0, 0, 0, 1, 1, 0.25f, 0.25f, false},   // no such shape
    };
    for (const auto& c : cases)
        EXPECT_EQ(s->VectorCollidePoint(c.id, c.x, c.y, c.angle, c.xs, c.ys, c.px, c.py), c.inside)
            << c.id << " " << c.px << "," << c.py;
}

TEST_F(VectorDraw, VectorFileIsPreciseOnlyWithMasks) {
    for (const bool masks : {false, true}) {
        VectorDataSpec v = MaskScene();
        v.frames = {packer::VectorFrameSpec{}};
        if (masks) {
            v.maskWidth = 2;
            v.maskHeight = 1;
            v.masks.push_back(packer::MaskRuns({1, 0}));
        }
        const std::vector<uint8_t> data = packer::BuildVectorData(v);
        CSprite s;
        ASSERT_TRUE(s.LoadVectorData(data.data(), uint32_t(data.size()), 3, 4));
        EXPECT_EQ(s.precise, masks ? 1 : 0);
        EXPECT_EQ(s.width, masks ? 2 : 20);
        // The cull radius: the farthest box corner from the origin (3, 4), truncated: |(20, 20) - (3, 4)| = 23.3.
        EXPECT_EQ(s.cullRadius, 23);
    }
}

}  // namespace
