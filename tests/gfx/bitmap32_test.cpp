// CPU bitmaps: construction from colours and gradients, the background-removal and resize treatments,
// conversions from platform bitmaps and the size limit on everything that allocates.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/bitmap32.h"

TEST(Bitmap32, ColourConstructorAndSizesBelowOne) {
    CBitmap32 b(0, -5, 0x0000FF);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(b.Pixels()[0], 0xFFFF0000u);
}

TEST(Bitmap32, HorizontalGradientColumns) {
    CBitmap32* g = CBitmap32::CreateGradient(4, 2, 0x000000, 0xFFFFFF, 0);
    const uint32_t want[4] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(g->Pixels()[x], 0xFF000000u | want[x] * 0x010101u) << x;
    delete g;
    // Ellipse rings: the centre takes colour 2's side, the corners colour 1.
    CBitmap32* e = CBitmap32::CreateGradient(9, 9, 0x000000, 0xFFFFFF, 3);
    EXPECT_EQ(e->Pixels()[0], 0xFF000000u);
    EXPECT_GT(e->Pixels()[4 * 9 + 4] & 0xFF, 0x80u);
    delete e;
}

TEST(Bitmap32, RemoveBackgroundKeysOnTheBottomLeftPixel) {
    // 3 x 2: bottom-left magenta is the key; (1, 0) is magenta too, (0, 0) opaque red.
    const uint32_t px[6] = {0xFFFF0000u, 0xFFFF00FFu, 0xFF00FF00u, 0xFFFF00FFu, 0xFF0000FFu, 0xFF00FF00u};
    TBitmap* t = TBitmap::FromPixels32(reinterpret_cast<const uint8_t*>(px), 3, 2);
    CBitmap32* b = CBitmap32::ConvertFromTBitmap(t, true, false);
    delete t;
    EXPECT_EQ(b->Pixels()[1], 0x00FF0000u);  // transparent, coloured like its left neighbour
    EXPECT_EQ(b->Pixels()[3], 0x000000FFu);  // like its right neighbour
    EXPECT_EQ(b->Pixels()[0], 0xFFFF0000u);
    delete b;
}

TEST(Bitmap32, ResizeRepeatsPixelsAndCopyRectClips) {
    const uint32_t px[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    TBitmap* t = TBitmap::FromPixels32(reinterpret_cast<const uint8_t*>(px), 2, 2);
    CBitmap32* b = CBitmap32::CopyFromTBitmap(t, false, false);
    delete t;
    b->Resize(4, 4);
    const uint32_t want[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b->Pixels()[i] & 0xFF, want[i]) << i;
    CBitmap32* part = CBitmap32::CopyRect(*b, -1, 3, 3, 2);
    ASSERT_TRUE(part->IsValid());
    EXPECT_EQ(part->Pixels()[0], 0u);                // outside: transparent
    EXPECT_EQ(part->Pixels()[1] & 0xFF, 3u);         // (0, 3)
    EXPECT_EQ(part->Pixels()[3], 0u);                // row 4 is outside
    delete part;
    delete b;
}

// The two readers of a TBitmap: the opaque one sets every alpha to 255, the copy keeps the pixels as they
// are; without a source both make an invalid bitmap.
TEST(Bitmap32, OpaqueReaderSetsAlphaAndCopyKeepsIt) {
    const uint32_t px[2] = {0x00123456u, 0x80ABCDEFu};
    TBitmap* t = TBitmap::FromPixels32(reinterpret_cast<const uint8_t*>(px), 2, 1);
    CBitmap32* opaque = CBitmap32::CreateOpaqueFromTBitmap(t, false, false);
    CBitmap32* copy = CBitmap32::CopyFromTBitmap(t, false, false);
    delete t;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(opaque->Pixels()[i], 0xFF000000u | px[i]) << i;
        EXPECT_EQ(copy->Pixels()[i], px[i]) << i;
    }
    delete opaque;
    delete copy;
    for (CBitmap32* none : {CBitmap32::CreateOpaqueFromTBitmap(nullptr, false, false),
                            CBitmap32::CopyFromTBitmap(nullptr, false, false)}) {
        EXPECT_FALSE(none->IsValid());
        delete none;
    }
}

TEST(Bitmap32, SizesPastTheLimitMakeNothing) {
    EXPECT_EQ(TBitmap::FromPixels32(std::vector<uint8_t>(4).data(), 1 << 14, 1 << 14), nullptr);
    CBitmap32* b = CBitmap32::Blank(1 << 14, 1 << 14);
    EXPECT_FALSE(b->IsValid());
    delete b;
    EXPECT_EQ(BitmapLoader::Create(std::vector<uint8_t>(4).data(), -1, 4), nullptr);
}
