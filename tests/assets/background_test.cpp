// Backgrounds: the BGND chunk with its tile sets, lookups by name, images made at run time, copies of
// asset backgrounds read back from their pages, and the drawing operations' geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/background.h"
#include "assets/background_table.h"
#include "draw/draw_test_util.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/textures.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using drawtest::LoadAssets;
using drawtest::NullGraphics;
using drawtest::Pattern;

namespace {
// Six tile entries at two frames per tile make 6 / 2 = 3 tiles, the tileCount the version test
// expects. Entry i holds the value i, so a table read from a wrong offset shows up in tiles[5].
packer::BackgroundSpec Tileset(const char* name, int item) {
    packer::BackgroundSpec b;
    b.name = name;
    b.item = item;
    b.tileWidth = 16;
    b.tileHeight = 8;
    b.tileBorderX = 2;
    b.tileBorderY = 1;
    b.tileColumns = 4;
    b.framesPerTile = 2;
    b.frameLength = 250000;
    b.tiles = {0, 1, 2, 3, 4, 5};
    return b;
}

// Filled by Observe, which has no other place to leave its results. It only appends, so a test
// empties them before each drawing it measures.
std::vector<float> xs, ys;
void Observe(const BatchDraw& d) {
    for (uint32_t i = 0; i < d.count; ++i) {
        // Steps by the batch's own stride, not by sizeof(SVertexTCP), so vertices with extra data
        // after x and y are still found.
        const auto* v = reinterpret_cast<const SVertexTCP*>(d.vertices + size_t(i) * d.stride);
        xs.push_back(v->x);
        ys.push_back(v->y);
    }
}
}  // namespace

TEST(BackgroundChunk, TileSetOnlyFromVersionTwoInNewVersionMode) {
    // One case meets both conditions; each of the other two breaks just one, so neither the mode
    // nor the version can be enough alone.
    struct Case {
        bool newMode;
        uint32_t version;
        bool tiles;
    } cases[] = {{true, 2, true}, {true, 1, false}, {false, 2, false}};
    for (const Case& c : cases) {
        packer::AssetWriter w;
        // The area on the page is 64 x 32 but the original size is 100 x 50, so a width taken from
        // the wrong field fails the test.
        const int item = w.AddTexturePageItem({0, 0, 64, 32, 0, 0, 64, 32, 100, 50, 0});
        packer::BackgroundSpec b = Tileset("bg_tiles", item);
        b.tileVersion = c.version;
        b.transparent = 1;
        w.AddBackground(b);
        auto l = LoadAssets(w, c.newMode);
        ASSERT_TRUE(l.ok);
        const CBackground* g = Background_Get(0);
        EXPECT_EQ(g->GetWidth(), 100);  // the item's original size
        EXPECT_EQ(g->GetHeight(), 50);
        EXPECT_TRUE(g->GetTransparent());
        EXPECT_EQ(g->GetTexture().item, g->pageItem);
        if (c.tiles) {
            EXPECT_EQ(g->tileCount, 3);
            EXPECT_EQ(g->framesPerTile, 2);
            EXPECT_EQ(g->tileColumns, 4);
            EXPECT_EQ(g->frameLength, 250000);
            // Stops here on a null table, since the next line reads through it.
            ASSERT_NE(g->tiles, nullptr);
            EXPECT_EQ(g->tiles[5], 5u);
        } else {
            EXPECT_EQ(g->tileCount, 0);
            EXPECT_EQ(g->tileWidth, 0);
            EXPECT_EQ(g->tiles, nullptr);
        }
        // The table outlives the round, and the next round looks up index 0 again.
        Background_ClearTable();
    }
}

TEST(BackgroundChunk, BrokenRecordsFailTheLoad) {
    struct Case {
        const char* what;
        void (*edit)(packer::BackgroundSpec&);
    } cases[] = {
        {"tile table past the chunk", [](packer::BackgroundSpec& b) { b.tileCountWord = 0x01000000; }},
        {"item past the end", [](packer::BackgroundSpec& b) { b.rawItemOffset = 0x7FFFFF00u; }},
        {"odd item offset", [](packer::BackgroundSpec& b) { b.rawItemOffset = 11u; }},
    };
    for (const Case& c : cases) {
        packer::AssetWriter w;
        // The item itself is valid, so the single edit is the only reason for the load to fail.
        packer::BackgroundSpec b = Tileset("bg_bad", w.AddTexturePageItem({}));
        c.edit(b);
        w.AddBackground(b);
        auto l = LoadAssets(w, true);
        EXPECT_FALSE(l.ok) << c.what;
        // Cleared after a refused load too, so that no record entered before the refusal reaches
        // the next case.
        Background_ClearTable();
    }
}

TEST(BackgroundTable, FindByNameGivesTheFirstAndSkipsEmptySlots) {
    packer::AssetWriter w;
    packer::BackgroundSpec gap;
    // The absent record still takes index 0, which puts the two backgrounds of the same name at 1
    // and 2.
    gap.present = false;
    w.AddBackground(gap);
    packer::BackgroundSpec a;
    a.name = "bg_sky";
    w.AddBackground(a);
    w.AddBackground(a);
    auto l = LoadAssets(w, false);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Background_FindByName("bg_sky"), 1);
    // Deleting empties slot 1 without moving the later ones, so the search now passes it and gives
    // 2.
    EXPECT_TRUE(Background_Delete(1));
    EXPECT_EQ(Background_FindByName("bg_sky"), 2);
    EXPECT_EQ(Background_FindByName("bg_none"), -1);
    EXPECT_STREQ(Background_GetName(0), "<undefined>");
    EXPECT_EQ(Background_Get(2)->GetWidth(), 0);  // no page item: 0 x 0
    Background_ClearTable();
}

TEST(BackgroundImages, StretchedDrawingScalesToTheTarget) {
    NullGraphics gfx;
    CBackground b;
    b.CreateColour(100, 50, 0xFFFFFF, true);
    GR_Batch_SetDrawObserver(Observe);
    xs.clear(), ys.clear();
    // 200 / 100 and 100 / 50 both scale by 2: x runs from 10 to 10 + 200 = 210, and y ends at 20 +
    // 100 = 120.
    b.DrawStretched(10, 20, 200, 100, 0xFFFFFF, 1);
    // The observer sees vertices when the batch is flushed, so the flush has to come before the
    // checks.
    GR_Batch_Flush();
    ASSERT_FALSE(xs.empty());
    EXPECT_FLOAT_EQ(*std::min_element(xs.begin(), xs.end()), 10);
    EXPECT_FLOAT_EQ(*std::max_element(xs.begin(), xs.end()), 210);
    EXPECT_FLOAT_EQ(*std::max_element(ys.begin(), ys.end()), 120);
    xs.clear();
    // A target of zero width has to leave no vertices at all, not a flat quad.
    b.DrawStretched(10, 20, 0, 100, 0xFFFFFF, 1);
    GR_Batch_Flush();
    EXPECT_TRUE(xs.empty());
    // Takes the observer out again, or drawing in later tests would go on filling the vectors.
    GR_Batch_SetDrawObserver(nullptr);
}

TEST(BackgroundImages, ImagesWiderThanATextureBecomeRed) {
    NullGraphics gfx;
    testsupport::ConsoleCapture console;
    const int32_t max = GR_D3D_GetMaxTextureSize();
    ASSERT_GT(max, 0);
    // Only the width is over the limit, by 100 columns. Every byte is 0x40, so the red checked
    // below can't come from the source pixels.
    std::vector<uint8_t> wide(size_t(max + 100) * 4, 0x40);
    TBitmap* image = TBitmap::FromPixels32(wide.data(), max + 100, 1);
    CBackground b;
    b.CreateFromBitmap(image, false, false, true, true);
    // The source goes before the checks, so the background has to hold a bitmap of its own.
    delete image;
    EXPECT_EQ(console.console.calls.back(),
              "Error creating background: image width or height exceeds maximum texture size of " + std::to_string(max) + "\n");
    EXPECT_EQ(b.GetWidth(), max);
    EXPECT_EQ(b.bitmap->GetWidth(), max);
    EXPECT_EQ(b.bitmap->Pixels()[0], 0xFFFF0000u);  // opaque red
}

TEST(BackgroundImages, CopyOfAHalfSizeAssetBackgroundKeepsItsFullSize) {
    NullGraphics gfx;
    const int page = GR_Texture_CreateFromPixels(16, 16, Pattern(16, 16).data(), 16 * 16 * 4);
    packer::AssetWriter w;
    packer::BackgroundSpec b;
    b.name = "bg_half";
    // A 16 x 8 area of the page stands for a 32 x 16 image, half size both ways.
    b.item = w.AddTexturePageItem({0, 0, 16, 8, 0, 0, 32, 16, 32, 16, int16_t(page)});
    w.AddBackground(b);
    auto l = LoadAssets(w, true);
    ASSERT_TRUE(l.ok);
    const int copy = Background_Duplicate(0);
    const CBackground* c = Background_Get(copy);
    ASSERT_NE(c->bitmap, nullptr);
    EXPECT_EQ(c->bitmap->GetWidth(), 16);
    EXPECT_EQ(c->bitmap->GetHeight(), 8);
    // The copy needs its own page item: its bitmap stays 16 x 8, and only the item still carries
    // the 32 x 16 size that GetWidth reports.
    ASSERT_TRUE(c->ownsPageItem);
    EXPECT_EQ(c->pageItem->origW, 32);
    EXPECT_EQ(c->pageItem->cropH, 16);
    EXPECT_EQ(c->GetWidth(), 32);
    // Row 3, column 5 of the 16 wide copy; the mask leaves alpha out of the comparison.
    EXPECT_EQ(c->bitmap->Pixels()[3 * 16 + 5] & 0xFFFFFFu, 0x050307u);  // red 5, green 3, blue 7
    // Alpha from another background: only when both hold bitmaps.
    CBackground plain;
    testsupport::ConsoleCapture console;
    // Here the source holds a bitmap but the target doesn't, which is enough for the call to be
    // refused with the message.
    plain.SetAlphaFromBackground(c);
    EXPECT_EQ(console.console.calls.back(), "Both bitmaps need to be duplicated first\n");
}
