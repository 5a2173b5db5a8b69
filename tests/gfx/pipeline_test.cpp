// The frame pipeline on the null device: batches as they reach the device, quad writers, textures and
// render targets, present and device loss.
#include "engine/game_load.h"
#include "gfx/batcher.h"
#include "gfx/builtin_images.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "gfx/vertex_formats.h"
#include "core/console.h"
#include "platform/gpu/gpu_null.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "engine/overlay_frame.h"
#include "runner/debug_overlay.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>
#include "support/console_capture.h"

namespace {
struct Draw {
    int kind;
    uint32_t count, stride;
    CTexture* texture;
    std::vector<uint8_t> bytes;
    const SVertexTCP* tcp() const { return reinterpret_cast<const SVertexTCP*>(bytes.data()); }
};
std::vector<Draw> g_Draws;
void Observe(const BatchDraw& d) {
    g_Draws.push_back(Draw{d.kind, d.count, d.stride, d.texture,
                           std::vector<uint8_t>(d.vertices, d.vertices + size_t(d.count) * d.stride)});
}

using testsupport::CaptureConsole;

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = MainConsole();
        Console_SetMain(&console);
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        ASSERT_NE(GR_D3D_Device(), nullptr);
        GR_Batch_SetDrawObserver(Observe);
        GR_Quad_ResetState();
        Start_Frame();
        GR_Batch_Flush();
        g_Draws.clear();
        page = GR_Texture_CreateFromPixels(4, 4, Pixels(4, 4).data(), 64);
    }
    void TearDown() override {
        End_Frame(false);
        GR_Batch_SetDrawObserver(nullptr);
        GR_Texture_FreeAll();
        GR_D3D_Close();
        Console_SetMain(saved);
    }
    static std::vector<uint8_t> Pixels(int w, int h) {
        std::vector<uint8_t> p(size_t(w) * h * 4);
        for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + 1);
        return p;
    }
    STexturePageItem Item() { return STexturePageItem{1, 1, 2, 2, 3, 4, 2, 2, 8, 8, int16_t(page)}; }
    CaptureConsole console;
    tagIConsole* saved = nullptr;
    int page = -1;
};

TEST_F(PipelineTest, SpritesOfOnePageShareOneDrawAndStateChangesSplit) {
    STexturePageItem it = Item();
    GR_Texture_DrawItemSimple(&it, 10, 10);
    GR_Texture_DrawItemSimple(&it, 20, 10);
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].count, 12u);
    EXPECT_EQ(g_Draws[0].kind, PRIM_TRIANGLELIST);
    EXPECT_EQ(g_Draws[0].stride, 24u);
    g_Draws.clear();
    GR_Texture_DrawItemSimple(&it, 10, 10);
    GR_D3D_SetBlendMode(1);
    GR_Texture_DrawItemSimple(&it, 20, 10);
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 2u);
    EXPECT_EQ(g_Draws[0].count, 6u);
    EXPECT_EQ(g_Draws[1].count, 6u);
    GR_D3D_SetBlendMode(0);
}

TEST_F(PipelineTest, FansStripsAndTheVertexLimit) {
    auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLEFAN, nullptr, 16, 5));
    for (int i = 0; i < 5; ++i) v[i] = SVertexPC{float(i), 0, 0, uint32_t(i)};
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].kind, PRIM_TRIANGLELIST);
    ASSERT_EQ(g_Draws[0].count, 9u);
    const auto* out = reinterpret_cast<const SVertexPC*>(g_Draws[0].bytes.data());
    const uint32_t want[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i].colour, want[i]) << i;
    // Short fans draw nothing and break nothing.
    g_Draws.clear();
    for (int n : {0, 1, 2}) {
        GR_Batch_Alloc(PRIM_TRIANGLEFAN, nullptr, 16, n);
        GR_Batch_Flush();
    }
    EXPECT_TRUE(g_Draws.empty());
    // Two strips are two draws.
    GR_Batch_Alloc(PRIM_TRIANGLESTRIP, nullptr, 16, 4);
    GR_Batch_Alloc(PRIM_TRIANGLESTRIP, nullptr, 16, 4);
    GR_Batch_Flush();
    EXPECT_EQ(g_Draws.size(), 2u);
    // 0x4000 vertices fit one batch; one more flushes first.
    g_Draws.clear();
    ASSERT_NE(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, 24, 0x4000 - 6), nullptr);
    GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, 24, 6);
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_EQ(GR_Batch_Count(), 0x4000);
    GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, 24, 1);
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].count, 0x4000u);
    GR_Batch_Reset();
}

// A discard of the vertex ring fences what the device was given so far; in the middle of a frame that
// hands the frame's drawing over half-way. Frames of a steady size move the ring on between frames only,
// whether one batch fits the ring's first size, makes it grow, or the frame takes several batches.
TEST_F(PipelineTest, SteadyFramesDiscardTheVertexRingOnlyBetweenFrames) {
    auto* dev = static_cast<GpuNullDevice*>(GR_D3D_Device());
    STexturePageItem it = Item();
    for (int quads : {300, 2000, 7000}) {
        uint64_t midFrame = 0;
        const uint64_t atStart = dev->discardMaps;
        for (int frame = 0; frame < 12; ++frame) {
            End_Frame(false);
            Start_Frame();
            const uint64_t before = dev->discardMaps;
            for (int q = 0; q < quads; ++q) GR_Texture_DrawItemSimple(&it, float(q % 50), float(q % 40));
            GR_Batch_Flush();
            if (frame >= 3) midFrame += dev->discardMaps - before;  // the ring has grown by then
        }
        EXPECT_EQ(midFrame, 0u) << quads << " quads a frame";
        // The ring is reused, not grown without end: it was moved on between the frames.
        EXPECT_GE(dev->discardMaps - atStart, 3u) << quads << " quads a frame";
    }
}

// The draws are handed to the device's queue whenever those since the last hand-over reach half the
// batch limit, so that the rasteriser starts on them while the frame is still being made; a frame of fewer
// vertices hands nothing over before its end. Small batches count together: 3000 quads that alternate
// between two pages are 3000 draws of 6 vertices.
TEST_F(PipelineTest, DrawsAreHandedOverEveryHalfBatchOfVertices) {
    auto* dev = static_cast<GpuNullDevice*>(GR_D3D_Device());
    const int other = GR_Texture_CreateFromPixels(4, 4, Pixels(4, 4).data(), 64);
    STexturePageItem items[2] = {Item(), Item()};
    items[1].page = int16_t(other);
    struct Case { int quads; int pages; uint64_t handOvers; };
    // 6 vertices a quad, 0x4000 a batch: 2000 quads are one batch of 12000 vertices; 7000 quads are two
    // full batches and one of 9232.
    for (const Case c : {Case{300, 1, 0}, Case{1000, 1, 0}, Case{2000, 1, 1}, Case{7000, 1, 3}, Case{3000, 2, 2}}) {
        End_Frame(false);
        Start_Frame();
        const uint64_t before = dev->flushes;
        for (int q = 0; q < c.quads; ++q) GR_Texture_DrawItemSimple(&items[q % c.pages], float(q % 50), float(q % 40));
        GR_Batch_Flush();
        EXPECT_EQ(dev->flushes - before, c.handOvers) << c.quads << " quads on " << c.pages << " pages";
    }
}

// Batches are written straight into the vertex ring while it has room, and continue in the batch memory
// when they reach its end: either way the device draws exactly the vertices written (read here from the
// buffer and offset it was given), in one draw, frame after frame (the ring grows after the first
// frames). White sprites get the pixel shader without the colour multiply, tinted ones the other.
TEST_F(PipelineTest, BatchesDrawTheVerticesAsWrittenWhereverTheyLie) {
    auto* dev = static_cast<GpuNullDevice*>(GR_D3D_Device());
    STexturePageItem it = Item();
    GpuPixelShader* shader[2] = {};  // tinted, white
    for (int quads : {1, 300, 1000, 2500}) {
        for (int frame = 0; frame < 4; ++frame) {
            End_Frame(false);
            Start_Frame();
            g_Draws.clear();
            const bool white = frame % 2 == 0;
            GR_Quad_SetAlpha(white ? 1.0f : 0.5f);
            for (int q = 0; q < quads; ++q) GR_Texture_DrawItemSimple(&it, float(q % 50), float(q / 50));
            const uint64_t drawsBefore = dev->draws;
            GR_Batch_Flush();
            ASSERT_EQ(g_Draws.size(), 1u) << quads << " quads, frame " << frame;
            ASSERT_EQ(g_Draws[0].count, uint32_t(quads) * 6);
            ASSERT_EQ(dev->draws, drawsBefore + 1);
            auto* ring = static_cast<GpuNullBuffer*>(dev->bound.vertexBuffer);
            ASSERT_NE(ring, nullptr);
            ASSERT_EQ(dev->bound.stride, 24u);
            ASSERT_LE(size_t(dev->bound.offset) + size_t(quads) * 6 * 24, ring->bytes.size());
            const auto* v = reinterpret_cast<const SVertexTCP*>(ring->bytes.data() + dev->bound.offset);
            const uint32_t colour = white ? 0xFFFFFFFFu : 0x7FFFFFFFu;
            for (int q = 0; q < quads; ++q) {
                const float x = float(q % 50 + 3), y = float(q / 50 + 4);
                const float want[6][2] = {{x, y}, {x + 2, y}, {x + 2, y + 2}, {x + 2, y + 2}, {x, y + 2}, {x, y}};
                for (int k = 0; k < 6; ++k) {
                    const SVertexTCP& got = v[q * 6 + k];
                    ASSERT_EQ(got.x, want[k][0]) << quads << " quads, frame " << frame << ", quad " << q << ", corner " << k;
                    ASSERT_EQ(got.y, want[k][1]) << quads << " quads, frame " << frame << ", quad " << q << ", corner " << k;
                    ASSERT_EQ(got.colour, colour);
                }
            }
            ASSERT_EQ(memcmp(v, g_Draws[0].bytes.data(), g_Draws[0].bytes.size()), 0);
            if (!shader[white]) shader[white] = dev->bound.ps;
            EXPECT_EQ(dev->bound.ps, shader[white]) << quads << " quads, frame " << frame;
        }
    }
    EXPECT_NE(shader[0], shader[1]);
    GR_Quad_SetAlpha(1.0f);
}

// A draw samples a texture only where one is bound: with the white stand-in on the stage, 2-D and 3-D
// vertices alike are drawn by the pixel shader that only passes the colour on (the same colours, as white
// times a colour is that colour). Binding a texture brings the sampling shader back.
TEST_F(PipelineTest, PixelShadersSampleOnlyWhereATextureIsBound) {
    auto* dev = static_cast<GpuNullDevice*>(GR_D3D_Device());
    CTexture* tex = GR_Texture_GetD3DTexture(page);
    ASSERT_NE(tex, nullptr);
    const auto samples = [&] {
        const auto* ps = static_cast<const GpuNullPixelShader*>(dev->bound.ps);
        if (!ps) return std::string("none");
        const std::string code(ps->code.begin(), ps->code.end());
        return std::string(code.find("texture(") != std::string::npos ? "sampling" : "colour only");
    };
    struct Case {
        uint32_t stride;
        bool textured;
        uint32_t colour;
    };
    for (const Case c : {Case{24, true, 0x80FFFFFFu}, Case{24, false, 0x80FFFFFFu}, Case{24, false, 0xFFFFFFFFu},
                         Case{36, true, 0xFF204060u}, Case{36, false, 0xFF204060u}, Case{24, true, 0xFFFFFFFFu}}) {
        void* v = GR_Batch_Alloc(PRIM_TRIANGLELIST, c.textured ? tex : nullptr, c.stride, 3);
        ASSERT_NE(v, nullptr);
        std::memset(v, 0, size_t(c.stride) * 3);
        for (int k = 0; k < 3; ++k) {
            uint8_t* at = static_cast<uint8_t*>(v) + size_t(k) * c.stride;
            std::memcpy(at + (c.stride == 24 ? offsetof(SVertexTCP, colour) : offsetof(SVertexPNCT, colour)), &c.colour, 4);
        }
        const uint64_t draws = dev->draws;
        GR_Batch_Flush();
        ASSERT_EQ(dev->draws, draws + 1) << c.stride;
        EXPECT_EQ(GR_D3D_StageSamplesWhite(0), !c.textured) << c.stride;
        EXPECT_EQ(samples(), c.textured ? "sampling" : "colour only") << "stride " << c.stride << ", colour " << std::hex
                                                                       << c.colour;
    }
}

// The writers' upright one-colour quads (no corner ids) place corners, texture coordinates and colour
// exactly as the general corner writer does (with ids, whose bits are masked out here).
TEST_F(PipelineTest, UprightQuadsMatchTheGeneralCornerWriter) {
    STexturePageItem it = Item();
    struct Case { float xo, yo, x, y, xs, ys, angle; uint32_t colour; float alpha; };
    const Case cases[] = {{0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1},           {1.5f, 2, 7.25f, -3, 2, 0.5f, 0.0005f, 0xFF, 0.5f},
                          {4, 4, 100, 50, -1, 1, -0.0009f, 0x00FF00, 0.2f}, {0, 0, 0.1f, 0.3f, 3, -2, NAN, 0x123456, 0.999f}};
    // Each case drawn by the transformed writer, then (at its position) by the simple one, each with and
    // without corner ids.
    for (const Case& c : cases) {
        for (int simple = 0; simple < 2; ++simple) {
            std::vector<SVertexTCP> got[2];
            for (int ids = 0; ids < 2; ++ids) {
                g_Draws.clear();
                GR_Quad_SetCornerIds(ids == 1);
                GR_Quad_SetAlpha(c.alpha);
                if (simple) GR_Texture_DrawItemSimple(&it, c.x, c.y);
                else GR_Texture_DrawItem(&it, c.xo, c.yo, c.x, c.y, c.xs, c.ys, c.angle, c.colour, c.alpha);
                GR_Quad_SetCornerIds(false);
                GR_Quad_SetAlpha(1);
                GR_Batch_Flush();
                ASSERT_EQ(g_Draws.size(), 1u);
                got[ids].assign(g_Draws[0].tcp(), g_Draws[0].tcp() + g_Draws[0].count);
            }
            ASSERT_EQ(got[0].size(), 6u);
            ASSERT_EQ(got[1].size(), 6u);
            for (int k = 0; k < 6; ++k) {
                const SVertexTCP &a = got[0][k], &b = got[1][k];
                EXPECT_EQ(a.x, b.x) << simple << " " << k;
                EXPECT_EQ(a.y, b.y) << simple << " " << k;
                EXPECT_EQ(a.u, b.u) << simple << " " << k;
                EXPECT_EQ(a.v, b.v) << simple << " " << k;
                EXPECT_EQ(a.z, b.z) << simple << " " << k;
                EXPECT_EQ(a.colour & ~0x010001u, b.colour & ~0x010001u) << simple << " " << k;
            }
        }
    }
}

// A script-made format of 64 bytes a vertex: position and colour, then three float4 and a float1.
int32_t WideFormat() {
    VertexFormat_Begin();
    VertexFormat_AddFixed(VTYPE_FLOAT2, VUSAGE_POSITION, "vertex_format_add_position");
    VertexFormat_AddFixed(VTYPE_COLOUR, VUSAGE_COLOUR, "vertex_format_add_colour");
    for (int i = 0; i < 3; ++i) VertexFormat_AddCustom(VTYPE_FLOAT4, 5);
    VertexFormat_AddCustom(VTYPE_FLOAT1, 5);
    return VertexFormat_End();
}

TEST_F(PipelineTest, WideVertexFormatsNeverOverrunTheBatch) {
    const uint32_t fmt = uint32_t(WideFormat());
    ASSERT_EQ(VertexFormat_Find(int32_t(fmt))->stride, 64);
    // 0x90000 / 64 = 9216 vertices fit; the batch flushes before going past its memory.
    ASSERT_NE(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, fmt, 9000), nullptr);
    ASSERT_NE(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, fmt, 216), nullptr);
    EXPECT_EQ(GR_Batch_Count(), 9216);
    ASSERT_NE(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, fmt, 3), nullptr);
    EXPECT_EQ(GR_Batch_Count(), 3);
    EXPECT_EQ(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, fmt, 10000), nullptr);
    EXPECT_NE(console.text.find("too large"), std::string::npos);
    GR_Batch_Reset();
    VertexFormat_FreeAll();
}

// Corner order, texture coordinates, colours and alpha rules of the writers.
TEST_F(PipelineTest, QuadWriters) {
    STexturePageItem it = Item();
    STextureEntry* e = GR_Texture_Entry(page);
    ASSERT_NE(e, nullptr);
    GR_Quad_SetCornerIds(true);
    GR_Texture_DrawItem(&it, 0, 0, 100, 50, 2, 1, 0.0005f, 0x0000FF, 0.5f);
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    const SVertexTCP* v = g_Draws[0].tcp();
    // TL, TR, BR, BR, BL, TL; anchor + offsets (3, 4) scaled by (2, 1); unrotated below the threshold.
    const float xy[6][2] = {{106, 54}, {110, 54}, {110, 56}, {110, 56}, {106, 56}, {106, 54}};
    const uint32_t ids[6] = {0, 1, 0x10000, 0x10000, 0x10001, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, xy[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, xy[i][1]) << i;
        EXPECT_EQ(v[i].colour, (0x7F0000FEu | ids[i])) << i;  // red with its low bit used for the id
    }
    EXPECT_FLOAT_EQ(v[0].u, 1 * e->texelW);
    EXPECT_FLOAT_EQ(v[2].v, 3 * e->texelH);
    GR_Quad_SetCornerIds(false);

    // Alpha rules: truncation against rounding.
    g_Draws.clear();
    GR_Texture_DrawGeneral(page, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0.999f);
    GR_Texture_DrawItemGeneral(&it, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0.999f);
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].tcp()[0].colour >> 24, 254u);
    EXPECT_EQ(g_Draws[0].tcp()[6].colour >> 24, 255u);

    // Simple item writer: left edge at x + xoffset, draw alpha, white.
    g_Draws.clear();
    GR_Quad_SetAlpha(1.0f);
    GR_Texture_DrawItemSimple(&it, 10, 10);
    GR_Batch_Flush();
    EXPECT_FLOAT_EQ(g_Draws[0].tcp()[0].x, 13);
    EXPECT_EQ(g_Draws[0].tcp()[0].colour, 0xFFFFFFFFu);

    // Part writer: a part wholly outside the trimmed rectangle draws nothing and succeeds.
    g_Draws.clear();
    EXPECT_TRUE(GR_Texture_DrawItemPart(&it, 20, 20, 2, 2, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    GR_Batch_Flush();
    EXPECT_TRUE(g_Draws.empty());
    // A part clipped on the left: order TL, TR, BL, TR, BR, BL.
    EXPECT_TRUE(GR_Texture_DrawItemPart(&it, 2, 4, 4, 2, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    const SVertexTCP* p = g_Draws[0].tcp();
    EXPECT_FLOAT_EQ(p[0].x, 1);     // anchor moved by the one trimmed column
    EXPECT_FLOAT_EQ(p[1].x, 3);     // width = cropW - left = 2
    EXPECT_FLOAT_EQ(p[2].y, 2);
    EXPECT_FLOAT_EQ(p[4].x, 3);
    EXPECT_FLOAT_EQ(p[4].y, 2);

    // Bad indices and items draw nothing.
    EXPECT_FALSE(GR_Texture_Draw(999, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_DrawItem(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));

    // Tiled without tiling: exactly one fan of 4.
    g_Draws.clear();
    EXPECT_TRUE(GR_Texture_DrawTiled(page, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 64, 48, 0xFF, 1));
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].count, 6u);
    EXPECT_EQ(g_Draws[0].tcp()[0].colour, 0xFF0000FFu);
    // Tiled over a 16 x 8 region with 4 x 4 tiles: 4 columns by 2 rows of separate fans.
    g_Draws.clear();
    GR_Texture_DrawTiled(page, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 16, 8, 0xFF, 1);
    GR_Batch_Flush();
    EXPECT_EQ(g_Draws.size(), 8u);
}

TEST_F(PipelineTest, TexturesPadToPowersOfTwoAndRepeatTheEdge) {
    auto px = Pixels(300, 200);
    const int t = GR_Texture_CreateFromPixels(300, 200, px.data(), uint32_t(px.size()));
    CTexture* tex = GR_Texture_GetD3DTexture(t);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 512);
    EXPECT_EQ(tex->height, 256);
    auto at = [&](const uint8_t* base, int pitch, int x, int y) { uint32_t v; memcpy(&v, base + (size_t(y) * pitch + x) * 4, 4); return v; };
    // The device copy holds the padded image.
    auto* dev = static_cast<GpuNullTexture*>(tex->device->texture);
    const uint8_t* d = dev->Level(0).data();
    EXPECT_EQ(at(d, 512, 300, 17), at(px.data(), 300, 299, 17));
    EXPECT_EQ(at(d, 512, 17, 200), at(px.data(), 300, 17, 199));
    EXPECT_EQ(at(d, 512, 300, 200), at(px.data(), 300, 299, 199));
    const int s = GR_Texture_CreateFromPixels(100, 50, Pixels(100, 50).data(), 100 * 50 * 4);
    EXPECT_DOUBLE_EQ(GR_Texture_GetWidth(s), 0.78125);
    EXPECT_DOUBLE_EQ(GR_Texture_GetHeight(s), 0.78125);
    // Freed indices are reused.
    GR_Texture_Free(t);
    EXPECT_EQ(GR_Texture_CreateFromPixels(1, 1, px.data(), 4), t);
}

TEST_F(PipelineTest, RawBlobsAreCheckedAgainstTheirSize) {
    std::vector<uint8_t> raw(16 + 2 * 2 * 2);
    memcpy(raw.data(), "RAW ", 4);
    const uint32_t hdr[3] = {2, 2, 1};
    memcpy(raw.data() + 4, hdr, 12);
    TextureInfo info{};
    CTexture* t = GR_D3D_CreateTextureFromBlob(raw.data(), uint32_t(raw.size()), &info);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(t->format, TEXFMT_B5G6R5);
    GR_D3D_PrefetchTexture(t);
    ASSERT_NE(t->device, nullptr);
    EXPECT_EQ(t->device->texture->desc.format, GpuFormat::B5G6R5_UNorm);
    GR_D3D_FreeTexture(t);
    // Kind 0 claims 4 bytes a pixel: 16 bytes short.
    const uint32_t big[3] = {2, 2, 0};
    memcpy(raw.data() + 4, big, 12);
    EXPECT_EQ(GR_D3D_CreateTextureFromBlob(raw.data(), uint32_t(raw.size()), &info), nullptr);
    EXPECT_EQ(GR_D3D_CreateTextureFromBlob(raw.data(), 10, &info), nullptr);
    EXPECT_EQ(GR_D3D_CreateTextureFromBlob(nullptr, 0, &info), nullptr);
    // A page that is not an image gives a valid entry without a texture.
    const int i = GR_Texture_CreateFromPage(raw.data(), 3);
    EXPECT_TRUE(GR_Texture_Exists(i));
    EXPECT_EQ(GR_Texture_GetD3DTexture(i), nullptr);
    EXPECT_EQ(GR_D3D_CreateTextureFromEmbedded(99, &info), nullptr);
    RunnerImages_Init(RunnerImages_Block());
    CTexture* white = GR_D3D_CreateTextureFromEmbedded(0, &info);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(info.width, 64);
    GR_D3D_FreeTexture(white);
}

TEST_F(PipelineTest, RenderTargetStackAndStageRules) {
    // Level 0 holds the screen texture after frame begin; eight pushes fit, the ninth fails.
    EXPECT_EQ(GR_D3D_RenderTarget(0), GR_D3D_ScreenTexture());
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_D3D_PushRenderTargets()) << i;
    EXPECT_FALSE(GR_D3D_PushRenderTargets());
    for (int i = 0; i < 7; ++i) GR_D3D_PopRenderTargets();
    CTexture* surf = GR_D3D_CreateTexture(8, 8, 0, TEXCREATE_RENDER_TARGET, TEXFMT_RGBA8);
    GR_D3D_SetRenderTarget(0, surf);
    console.text.clear();
    CTexture* before = GR_D3D_StageTexture(0);
    GR_D3D_SetTexture(0, surf);
    EXPECT_NE(console.text.find("Trying to set texture that is also bound as"), std::string::npos);
    EXPECT_EQ(GR_D3D_StageTexture(0), before);
    // Freeing a current target is refused; after the pop it is allowed.
    GR_D3D_FreeTexture(surf);
    EXPECT_EQ(GR_D3D_RenderTarget(0), surf);
    GR_D3D_PopRenderTargets();
    EXPECT_EQ(GR_D3D_RenderTargetLevel(), 0);
    GR_D3D_FreeTexture(surf);
}

TEST_F(PipelineTest, MipLevelsFollowMipEnable) {
    CTexture* t = GR_Texture_GetD3DTexture(page);
    GR_RS_SetSamplerState(1, SS_MIPENABLE, 1);
    GR_RS_Flush();
    GR_D3D_SetTexture(1, t);
    ASSERT_NE(t->device, nullptr);
    EXPECT_EQ(t->device->mipLevels, 3u);  // 4 x 4: 4, 2, 1
    auto* dev = static_cast<GpuNullTexture*>(t->device->texture);
    ASSERT_EQ(dev->LevelCount(), 3u);
    // Level 1 pixel 0 averages the top-left 2 x 2 block.
    const auto p = Pixels(4, 4);
    EXPECT_EQ(dev->Level(1)[0], uint8_t((p[0] + p[4] + p[16] + p[20]) / 4));
    GR_D3D_SetTexture(1, nullptr);
    GR_RS_SetSamplerState(1, SS_MIPENABLE, 0);
    GR_RS_Flush();
    GR_D3D_SetTexture(1, t);
    EXPECT_EQ(t->device->mipLevels, 1u);
    GR_D3D_SetTexture(1, nullptr);
}

// The present draws the screen texture into the back buffer with one strip; where that draw is a plain
// copy (same size, shown unscaled, no fog, solid fill, no stencil) the device copies instead. Either way
// the back buffer ends up holding the screen texture's bytes.
TEST_F(PipelineTest, PresentCopiesWhereTheStripWouldBeAPlainCopy) {
    auto* screen = static_cast<GpuNullTexture*>(GR_D3D_ScreenTexture()->device->texture);
    struct Case {
        const char* what;
        int state;
        int32_t value;
        bool copyAllowed;
        uint32_t backW, backH;
        bool strip;
    };
    const Case cases[] = {
        {"plain", 0, 0, true, 64, 48, false},
        {"fog", RS_FOGENABLE, 1, true, 64, 48, true},
        {"wireframe", RS_FILLMODE, 2, true, 64, 48, true},
        {"stencil", RS_STENCILENABLE, 1, true, 64, 48, true},
        {"back buffer of another size", 0, 0, true, 32, 24, true},
        {"copy not allowed", 0, 0, false, 64, 48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GR_D3D_SetPresentCopy(c.copyAllowed);
        const int32_t saved = c.state ? GR_RenderStates().GetRenderState(c.state) : 0;
        if (c.state) GR_D3D_SetRenderState(c.state, c.value);
        ASSERT_EQ(GR_D3D_Device()->ResizeBackBuffer(c.backW, c.backH), GPU_OK);
        auto* back = static_cast<GpuNullTexture*>(GR_D3D_Device()->BackBuffer());
        std::vector<uint8_t> image(screen->Level(0).size());
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 5);
        screen->Level(0) = image;
        g_Draws.clear();
        End_Frame(true);
        const bool strip = !g_Draws.empty() && g_Draws.back().texture == GR_D3D_ScreenTexture() &&
                           g_Draws.back().kind == PRIM_TRIANGLESTRIP && g_Draws.back().count == 4;
        EXPECT_EQ(strip, c.strip);
        if (!c.strip) {
            EXPECT_EQ(back->Level(0), image);
        }
        if (c.state) GR_D3D_SetRenderState(c.state, saved);
        Start_Frame();
    }
    GR_D3D_SetPresentCopy(true);
    ASSERT_EQ(GR_D3D_Device()->ResizeBackBuffer(64, 48), GPU_OK);
}

TEST_F(PipelineTest, PresentAndDeviceLoss) {
    STexturePageItem it = Item();
    GR_Texture_DrawItemSimple(&it, 0, 0);
    g_Draws.clear();
    End_Frame(true);
    ASSERT_GE(g_Draws.size(), 1u);  // the frame's batch (the present copies the screen texture)
    EXPECT_TRUE(GR_D3D_FrameEnded());
    GpuDevice* before = GR_D3D_Device();
    GR_D3D_HandlePresentResult(GPU_E_DEVICE_REMOVED);
    ASSERT_NE(GR_D3D_Device(), nullptr);
    EXPECT_TRUE(GR_Display().deviceReady);
    (void)before;
    CTexture* t = GR_Texture_GetD3DTexture(page);
    EXPECT_EQ(t->device, nullptr);  // uploaded again on next use
    Start_Frame();
    g_Draws.clear();
    GR_Texture_DrawItemSimple(&it, 0, 0);
    GR_Batch_Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    ASSERT_NE(t->device, nullptr);
}

// Setting the matrices in force again changes nothing: the open batch goes on and no constants are
// marked for upload. The debug overlay with nothing to show leaves the matrices alone (even hand-set
// ones) and the render states untouched; drawing, it uses its own view and then puts the view area's back.
TEST_F(PipelineTest, UnchangedMatricesAndAnIdleOverlayKeepTheBatch) {
    STexturePageItem it = Item();
    SMatrix view, proj;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &proj);
    GR_Texture_DrawItemSimple(&it, 0, 0);
    StateManager_ClearDirty();
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_D3D_SetMatrices(nullptr, &view, &proj);
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_EQ(GR_Batch_Count(), 6);
    EXPECT_EQ(GR_StateManager().dirty & SM_DIRTY_MVP, 0u);
    SMatrix moved = view;
    moved.m[3][0] += 1;
    GR_D3D_SetMatrix(MATRIX_VIEW, moved);
    EXPECT_EQ(g_Draws.size(), 1u);
    EXPECT_NE(GR_StateManager().dirty & SM_DIRTY_MVP, 0u);

    SMatrix after;
    GR_D3D_SetBlendMode(1);  // the game's own blend mode, applied
    GR_Batch_Flush();
    DebugOverlay_SetFlags(0);
    Engine_DrawDebugOverlay();  // as the present draws it
    GR_D3D_GetMatrix(MATRIX_VIEW, &after);
    EXPECT_EQ(memcmp(&after, &moved, sizeof after), 0);
    EXPECT_FALSE(GR_RS_AnyDirty()) << "the overlay changed no render state on its way";
    GR_D3D_SetBlendMode(0);
    DebugOverlay_SetFlags(OVERLAY_FPS);
    g_Draws.clear();
    Engine_DrawDebugOverlay();  // as the present draws it
    EXPECT_FALSE(g_Draws.empty());
    GR_D3D_GetMatrix(MATRIX_VIEW, &after);
    EXPECT_EQ(memcmp(&after, &view, sizeof after), 0);
    DebugOverlay_SetFlags(0);
}

TEST_F(PipelineTest, ViewSetUp) {
    GR_D3D_SetVisibleRect(10, 20, 100, 50, 0.0005f);
    EXPECT_EQ(GR_D3D_VisibleRect()[0], 9);
    EXPECT_EQ(GR_D3D_VisibleRect()[3], 70);
    GR_D3D_SetVisibleRect(0, 0, 100, 50, 90);
    EXPECT_NEAR(GR_D3D_VisibleRect()[2] - GR_D3D_VisibleRect()[0], 50, 1);
    EXPECT_NEAR(GR_D3D_VisibleRect()[3] - GR_D3D_VisibleRect()[1], 100, 1);
    SMatrix z{};
    EXPECT_FALSE(Matrix_Invert(&z));
    GR_D3D_Clear(0xFF0000FF, 1.0f, 0, 0);  // flags 0: nothing
}

// A clear of part of the target draws a quad over the viewport with the clear's states; a clear of the
// whole target uses the device's clear and draws nothing.
struct ClearSeen {
    std::vector<SVertexPC> v;
    int kind;
    int32_t colourWrite, zfunc;
    uint8_t blend, ztest, zwrite;
    bool identity;
};
std::vector<ClearSeen> g_Clears;
void ObserveClear(const BatchDraw& d) {
    const D3DStateBlock& b = GR_StateManager().block;
    SMatrix wvp;
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &wvp);
    SMatrix id;
    Matrix_BuildIdentity(&id);
    ClearSeen c{{}, d.kind, b.colorwriteenable, b.zfunc, b.blendenable, b.ztestenable, b.zwriteenable,
                memcmp(&wvp, &id, sizeof id) == 0};
    const auto* v = reinterpret_cast<const SVertexPC*>(d.vertices);
    if (d.stride == sizeof(SVertexPC)) c.v.assign(v, v + d.count);
    g_Clears.push_back(c);
}

TEST_F(PipelineTest, ClearOfPartOfTheTargetIsDrawn) {
    GR_Batch_SetDrawObserver(ObserveClear);
    g_Clears.clear();
    GR_D3D_Clear(0xFF112233u, 1.0f, 0, 3);  // the whole target
    EXPECT_TRUE(g_Clears.empty());
    SMatrix before;
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &before);
    const D3DStateBlock saved = GR_StateManager().block;
    GR_D3D_SetViewport(4, 4, 10, 10);
    struct Case { uint32_t flags; int32_t colourWrite; uint8_t ztest; };
    for (const Case& k : {Case{1, 15, 0}, Case{2, 0, 1}, Case{3, 15, 1}}) {
        SCOPED_TRACE(k.flags);
        g_Clears.clear();
        GR_D3D_Clear(0xFF112233u, 0.25f, 0, k.flags);
        ASSERT_EQ(g_Clears.size(), 1u);
        const ClearSeen& c = g_Clears[0];
        EXPECT_EQ(c.kind, PRIM_TRIANGLESTRIP);
        ASSERT_EQ(c.v.size(), 4u);
        for (const SVertexPC& v : c.v) {
            EXPECT_EQ(std::fabs(v.x), 1.0f);
            EXPECT_EQ(std::fabs(v.y), 1.0f);
            EXPECT_EQ(v.z, 0.25f);
            EXPECT_EQ(v.colour, 0xFF112233u);
        }
        EXPECT_TRUE(c.identity);
        EXPECT_EQ(c.blend, 0);
        EXPECT_EQ(c.colourWrite, k.colourWrite);
        EXPECT_EQ(c.ztest, k.ztest);
        if (k.ztest) {
            EXPECT_EQ(c.zfunc, 8);
            EXPECT_EQ(c.zwrite, 1);
        }
        // Matrices and states are back as they were.
        SMatrix after;
        GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &after);
        EXPECT_EQ(memcmp(&after, &before, sizeof after), 0);
        EXPECT_EQ(memcmp(&GR_StateManager().block, &saved, sizeof saved), 0);
    }
}

// The EMBI chunk reaches the embedded-image table through the game load's reader.
TEST_F(PipelineTest, EmbeddedImagesAreReadFromTheirChunk) {
    ChunkReader reader = Engine_ChunkReader(asset::kTagEMBI);
    ASSERT_NE(reader, nullptr);
    // File: [body: version, count, (name, item) x 2] [name "pt_shape_disk\0"] [item].
    std::vector<uint8_t> file(128, 0);
    auto put = [&](size_t at, uint32_t v) { memcpy(&file[at], &v, 4); };
    put(0, 1);
    put(4, 2);
    put(8, 32);
    put(12, 64);
    put(16, 0);   // no name
    put(20, 64);
    memcpy(&file[32], "pt_shape_disk", 14);
    const STexturePageItem item{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0};
    memcpy(&file[64], &item, sizeof item);
    ChunkContext c{file.data(), uint32_t(file.size()), file.data(), 24, 0, asset::kTagEMBI};
    EXPECT_TRUE(reader(c));
    const SEmbeddedImage* e = EmbeddedImage_Find("pt_shape_disk", false);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->item, nullptr);
    EXPECT_EQ(e->item->w, 3);
    EXPECT_EQ(EmbeddedImage_Find("disk", true), e);
    EXPECT_EQ(EmbeddedImage_Find("disk", false), nullptr);
    // Another version: nothing is read, the load goes on.
    EmbeddedImage_Free();
    put(0, 2);
    EXPECT_TRUE(reader(c));
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false), nullptr);
}
}  // namespace
