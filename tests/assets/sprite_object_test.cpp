// Sprite objects and their frames: a new sprite, frames added and merged at run time, the automatic and
// full-image boxes, and sprites whose frames live in the game file's pages.
#include "draw/draw_road_test_util.h"

#include <memory>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/fn_graphic.h"
#include "gfx/bitmap32.h"

using drawtest::NullDeviceTest;

namespace {
// A w x h grab where column x has blue x and alpha `alpha` (bytes B, G, R, A).
std::unique_ptr<TBitmap> Grab(int w, int h, uint8_t alpha = 255) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 9;
            p[3] = alpha;
        }
    return std::unique_ptr<TBitmap>(TBitmap::FromPixels32(px.data(), w, h));
}

class SpriteObjects : public NullDeviceTest {};

TEST_F(SpriteObjects, ANewSpriteAndTheFirstFrames) {
    CSprite s;
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_TRUE(s.transparent && s.preload && s.precise);
    EXPECT_FALSE(s.smooth);
    EXPECT_EQ(s.playbackSpeed, 30.0f);
    EXPECT_EQ(s.speedType, 0);
    // The first frame sets the size; a later, larger grab is scaled down to it, every second column.
    auto first = Grab(32, 32), wide = Grab(64, 32);
    ASSERT_TRUE(s.AddFrame(first.get(), false, false, true));
    EXPECT_EQ(s.width, 32);
    ASSERT_TRUE(s.AddFrame(wide.get(), false, false, true));
    ASSERT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.bitmaps[1]->GetWidth(), 32);
    EXPECT_EQ(s.bitmaps[1]->Pixels()[5] & 0xFF, 10u);  // column 5 of the copy is column 10 of the grab
    // Frames made at run time draw from owned page items over their own textures.
    EXPECT_TRUE(s.ownsPageItems);
    EXPECT_EQ(s.bitmapCount, s.frameCount);
    EXPECT_EQ(s.textureCount, s.frameCount);
    // Merging four frames into these two gives six, the new ones at this sprite's size.
    CSprite four;
    auto big = Grab(16, 8);
    for (int i = 0; i < 4; ++i) four.AddFrame(big.get(), false, false, true);
    s.Merge(&four);
    EXPECT_EQ(s.frameCount, 6);
    EXPECT_EQ(s.bitmaps[5]->GetWidth(), 32);
    EXPECT_EQ(s.bitmaps[5]->GetHeight(), 32);
}

TEST_F(SpriteObjects, AutomaticBoxOfTransparentFramesAndTheFullImageMode) {
    CSprite s;
    auto clear = Grab(20, 10, 0);
    s.AddFrame(clear.get(), false, false, true);
    EXPECT_EQ(s.bboxLeft, 19);
    EXPECT_EQ(s.bboxTop, 9);
    EXPECT_EQ(s.bboxRight, 0);
    EXPECT_EQ(s.bboxBottom, 0);
    s.bboxMode = SPRITE_BOX_FULL;
    s.ComputeBoundingBox();
    EXPECT_EQ(s.bboxLeft, 0);
    EXPECT_EQ(s.bboxTop, 0);
    EXPECT_EQ(s.bboxRight, 19);
    EXPECT_EQ(s.bboxBottom, 9);
}

TEST_F(SpriteObjects, FramesOfTheGameFileKeepTheirBoxAndTakeNoNewFrames) {
    STexturePageItem item{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
    STexturePageItem* items[1] = {&item};
    CSprite s;
    s.frameCount = 1;
    s.width = s.height = 32;
    s.pageItems = items;
    s.pageItemCount = 1;
    s.bboxLeft = 3;
    s.bboxTop = 4;
    s.bboxRight = 20;
    s.bboxBottom = 21;
    // Automatic mode: the record's box stands (there are no frame bitmaps to measure).
    s.ComputeBoundingBox();
    EXPECT_EQ(s.bboxLeft, 3);
    EXPECT_EQ(s.bboxBottom, 21);
    EXPECT_EQ(s.cullRadius, 46);
    s.bboxMode = SPRITE_BOX_FULL;
    s.ComputeBoundingBox();
    EXPECT_EQ(s.bboxLeft, 0);
    EXPECT_EQ(s.bboxRight, 31);
    auto grab = Grab(32, 32);
    EXPECT_FALSE(s.AddFrame(grab.get(), false, false, true));
    EXPECT_EQ(s.frameCount, 1);
    EXPECT_EQ(s.pageItems, items);
    s.pageItems = nullptr;  // not the sprite's to free
    s.pageItemCount = 0;
}

TEST_F(SpriteObjects, FramesMadeAtRunTimeHandOutTextureIndices) {
    Sprite_ClearTable();
    const int32_t index = Sprite_CreateEmpty();
    auto grab = Grab(8, 8);
    ASSERT_TRUE(Sprite_Get(index)->AddFrame(grab.get(), false, false, true));
    const RValue handle = testsupport::Call(F_SpriteGetTexture, {RValue(index), RValue(0)});
    EXPECT_EQ(intptr_t(handle.ptr), Sprite_Get(index)->textures[0]);
    EXPECT_EQ(testsupport::Call(F_TextureExists, {handle}).val, 1);
    Sprite_ClearTable();
}
}  // namespace
