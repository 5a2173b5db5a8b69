// Vector-shape data: gradient colours and ramps, bitmap fills of the embedded image kinds, and the small
// numeric helpers of the vector drawing.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "assets/sprite.h"
#include "assets/vector_shape.h"
#include "core/memory_manager.h"
#include "draw/draw_test_util.h"
#include "gfx/bitmap32.h"
#include "gfx/matrix.h"
#include "gfx/textures.h"
#include "packer/lib/vector_writer.h"

namespace {
GradientFill Fill(int kind, std::vector<GradientStop> stops) {
    GradientFill f;
    f.kind = kind;
    f.stopCount = int32_t(stops.size());
    f.stops = std::move(stops);
    return f;
}

// The R, G, B, A bytes of texel (x, y) of a texture-table entry.
std::vector<uint8_t> Texel(int texture, int x, int y) {
    CTexture* t = GR_Texture_GetD3DTexture(texture);
    uint8_t* p = GR_Texture_ReadPixels(t, x, y, 1, 1);
    std::vector<uint8_t> v(p, p + 4);
    QD_FREE(p);
    return v;
}
}  // namespace

TEST(VectorGradient, ColourBetweenStopsInIntegerSteps) {
    const uint32_t A = 0x10203040, B = 0xF0E0D0C0;
    const GradientFill f = Fill(0, {{0, A}, {255, B}});
    EXPECT_EQ(VectorGradient_ColourAt(&f, 0), A);
    EXPECT_EQ(VectorGradient_ColourAt(&f, 255), B);
    EXPECT_EQ(VectorGradient_ColourAt(&f, 400), B);  // clamped
    uint32_t want = 0;
    for (int b = 0; b < 4; ++b) {
        const uint32_t hi = (B >> (8 * b)) & 0xFF, lo = (A >> (8 * b)) & 0xFF;
        want |= ((128 * hi) / 256 + (lo * 128) / 256) << (8 * b);  // t = 128 * 256 / 255 = 128
    }
    EXPECT_EQ(VectorGradient_ColourAt(&f, 128), want);
    const GradientFill mid = Fill(0, {{100, A}, {100, B}, {200, A}});
    EXPECT_EQ(VectorGradient_ColourAt(&mid, 50), A);   // before the first stop
    EXPECT_EQ(VectorGradient_ColourAt(&mid, 100), A);  // equal positions: t = 0
    EXPECT_EQ(VectorGradient_ColourAt(nullptr, 10), 0u);
    const GradientFill none = Fill(0, {});
    EXPECT_EQ(VectorGradient_ColourAt(&none, 10), 0u);
}

TEST(VectorGradient, RampTexturesLinearAndRadial) {
    drawtest::NullGraphics gfx;
    CSprite s;
    GradientFill linear = Fill(0, {{0, 0xFF000000}, {255, 0xFF0000FF}});
    s.MakeGradientTexture(&linear);
    ASSERT_GE(linear.texture, 0);
    EXPECT_EQ(GR_Texture_Entry(linear.texture)->width, 256);
    EXPECT_EQ(Texel(linear.texture, 255, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    GradientFill radial = Fill(1, {{0, 0xFF00FF00}, {200, 0xFFFF0000}});
    s.MakeGradientTexture(&radial);
    EXPECT_EQ(GR_Texture_Entry(radial.texture)->height, 64);
    EXPECT_EQ(Texel(radial.texture, 31, 31), (std::vector<uint8_t>{0, 255, 0, 255}));  // the centre: first stop
    EXPECT_EQ(Texel(radial.texture, 0, 0), (std::vector<uint8_t>{0, 0, 255, 255}));    // far: last stop
    GradientFill other = Fill(5, {{0, 1}});
    s.MakeGradientTexture(&other);
    EXPECT_EQ(other.texture, -1);
    GR_Texture_Free(linear.texture);
    GR_Texture_Free(radial.texture);
}

TEST(VectorBitmaps, EmbeddedImageKinds) {
    drawtest::NullGraphics gfx;
    CSprite s;
    // Colour-mapped (rows padded to 4 bytes; palette entries B, G, R, A).
    const std::vector<uint8_t> indices = {0, 1, 9, 9, 1, 0, 9, 9};
    const std::vector<uint8_t> palette = {10, 20, 30, 255, 1, 2, 3, 4};
    BitmapItem mapped;
    s.LoadBitmapFill(&mapped, 5, 2, 2, 8, 0, 8, indices.data(), nullptr, palette.data(), nullptr, 0);
    ASSERT_GE(mapped.texture, 0);
    EXPECT_EQ(Texel(mapped.texture, 0, 0), (std::vector<uint8_t>{30, 20, 10, 255}));
    EXPECT_EQ(Texel(mapped.texture, 1, 0), (std::vector<uint8_t>{3, 2, 1, 4}));
    // An index past the palette makes nothing.
    BitmapItem broken;
    s.LoadBitmapFill(&broken, 8, 2, 2, 8, 0, 4, indices.data(), nullptr, palette.data(), nullptr, 0);
    EXPECT_EQ(broken.texture, -1);
    // 32-bit pixels with blue and red swapped; a block too short for the size makes nothing.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    BitmapItem direct;
    s.LoadBitmapFill(&direct, 7, 2, 1, 8, 0, 0, pixels.data(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Texel(direct.texture, 1, 0), (std::vector<uint8_t>{7, 6, 5, 8}));
    BitmapItem shortBlock;
    s.LoadBitmapFill(&shortBlock, 9, 2, 2, 8, 0, 0, pixels.data(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(shortBlock.texture, -1);
    // PNG data take the decoded size.
    const std::vector<uint8_t> png = drawtest::PngBytes(drawtest::Pattern(3, 2), 3, 2);
    BitmapItem fromPng;
    s.LoadBitmapFill(&fromPng, 3, 99, 99, uint32_t(png.size()), 0, 0, png.data(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(fromPng.width, 3);
    EXPECT_EQ(fromPng.height, 2);
    BitmapItem tooNew;
    s.LoadBitmapFill(&tooNew, 10, 2, 1, 8, 0, 0, pixels.data(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(tooNew.texture, -1);
    for (int t : {mapped.texture, direct.texture, fromPng.texture}) GR_Texture_Free(t);
}

TEST(VectorData, AssetDataKeepTheRecordsBoxUnlessPrecise) {
    packer::VectorDataSpec v;
    v.version = 4;
    v.bounds = {-40, 200, -60, 120};  // twips: -2, 10, -3, 6 pixels
    v.frames = {{{-40, 200, -60, 120}, 0}, {{0, 80, 0, 80}, 2}};
    const std::vector<uint8_t> data = packer::BuildVectorData(v);
    for (const bool precise : {false, true}) {
        CSprite s;
        s.vectorFromAsset = 1;
        s.precise = precise;
        s.bboxLeft = 100;
        s.xOrigin = 7;
        ASSERT_TRUE(s.LoadVectorData(data.data(), uint32_t(data.size()), 1, 1));
        EXPECT_EQ(s.frameCount, 2);
        EXPECT_EQ(s.width, 10);  // right and bottom bounds without masks
        EXPECT_EQ(s.height, 6);
        EXPECT_EQ(s.bboxLeft, precise ? -2 : 100);
        EXPECT_EQ(s.xOrigin, precise ? 1 : 7);
        EXPECT_EQ(s.preload, 1);
        EXPECT_EQ(s.vectorFrames->frames[1].objects.size(), 2u);
        s.kind = SPRITE_KIND_VECTOR;
        EXPECT_EQ(s.GetFrameBounds(1).right, 4);
    }
}

// The bounds are twips: a file's size, box and cull radius are the pixels they cover, truncated; the
// run-length masks' size wins over the bounds.
TEST(VectorData, SizeBoxAndCullRadiusComeFromTheBoundsInPixels) {
    struct Case {
        const char* what;
        std::array<float, 4> bounds;  // left, right, top, bottom, twips
        int originX, originY;
        bool masks;
        int width, height, left, top, right, bottom, cull;
    };
    const Case cases[] = {
        {"a 32-pixel square", {0, 640, 0, 640}, 0, 0, false, 32, 32, 0, 0, 32, 32, 45},  // 45.25
        {"halves truncated toward zero", {-30, 650, -10, 330}, 16, 8, false, 32, 16, -1, 0, 32, 16, 18},  // 18.79
        {"under a pixel", {0, 19, 0, 19}, 0, 0, false, 0, 0, 0, 0, 0, 0, 0},
        {"masks give the size", {0, 640, 0, 320}, 0, 0, true, 2, 1, 0, 0, 32, 16, 35},  // 35.78
    };
    for (const Case& c : cases) {
        packer::VectorDataSpec v;
        v.version = 6;
        v.bounds = c.bounds;
        v.frames = {{c.bounds, 0}};
        if (c.masks) {
            v.maskWidth = 2;
            v.maskHeight = 1;
            v.masks.push_back(packer::MaskRuns({1, 0}));
        }
        const std::vector<uint8_t> data = packer::BuildVectorData(v);
        CSprite s;
        ASSERT_TRUE(s.LoadVectorData(data.data(), uint32_t(data.size()), c.originX, c.originY)) << c.what;
        s.kind = SPRITE_KIND_VECTOR;
        EXPECT_EQ(s.width, c.width) << c.what;
        EXPECT_EQ(s.height, c.height) << c.what;
        EXPECT_EQ(s.cullRadius, c.cull) << c.what;
        const SpriteRect frame = s.GetFrameBounds(0);
        EXPECT_EQ(frame.right, c.right) << c.what;
        EXPECT_EQ(frame.bottom, c.bottom) << c.what;
        // The box as loaded, and again when a box mode change works it out from the kept bounds.
        for (const bool recomputed : {false, true}) {
            if (recomputed) s.SetBoundingBoxMode(SPRITE_BOX_FULL);
            EXPECT_EQ(s.bboxLeft, c.left) << c.what << recomputed;
            EXPECT_EQ(s.bboxTop, c.top) << c.what << recomputed;
            EXPECT_EQ(s.bboxRight, c.right) << c.what << recomputed;
            EXPECT_EQ(s.bboxBottom, c.bottom) << c.what << recomputed;
        }
    }
}

TEST(VectorHelpers, WrapModuloAndTranslation) {
    EXPECT_FLOAT_EQ(Float_WrapModulo(-1, 4), 3);
    EXPECT_FLOAT_EQ(Float_WrapModulo(5, 0), 5);
    EXPECT_FLOAT_EQ(Float_WrapModulo(9, 4), 1);
    SMatrix m;
    Matrix_BuildTranslation(&m, 2, 3, 4);
    EXPECT_EQ(m.m[3][0], 2);
    EXPECT_EQ(m.m[3][2], 4);
    EXPECT_EQ(m.m[0][0], 1);
    EXPECT_EQ(m.m[3][3], 1);
}
