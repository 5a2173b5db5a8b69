// Precise collision: sprite against sprite in its three mappings, the four shape tests, masks built for
// sprite_collision_mask and the run-length masks of vector sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "assets/sprite.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"

namespace {
// A bitmap-kind sprite of w x h with one unpacked mask set where `on` says (default: everywhere).
struct MaskSprite {
    CSprite s;
    MaskSprite(int w, int h, bool (*on)(int x, int y) = nullptr, int xo = 0, int yo = 0) {
        s.width = w;
        s.height = h;
        s.frameCount = 1;
        s.xOrigin = xo;
        s.yOrigin = yo;
        s.masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask), true));
        s.masks[0].size = w * h;
        s.masks[0].bytes = static_cast<uint8_t*>(QD_ALLOC(size_t(w) * h, true));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.masks[0].bytes[y * w + x] = on ? on(x, y) : 1;
        s.maskCount = 1;
        s.masksUnpacked = 1;
    }
};
}  // namespace

TEST(PreciseCollision, CornersOfTwoFullSpritesMeetAtOnePixel) {
    MaskSprite a(16, 16), b(16, 16);
    EXPECT_TRUE(a.s.PreciseCollision(0, {0, 0, 15, 15}, 0, 0, 1, 1, 0, &b.s, 0, {15, 15, 30, 30}, 15, 15, 1, 1, 0));
    EXPECT_FALSE(a.s.PreciseCollision(0, {0, 0, 15, 15}, 0, 0, 1, 1, 0, &b.s, 0, {16, 16, 31, 31}, 16, 16, 1, 1, 0));
    // No frames, or no other sprite: never.
    EXPECT_FALSE(a.s.PreciseCollision(0, {0, 0, 15, 15}, 0, 0, 1, 1, 0, nullptr, 0, {0, 0, 15, 15}, 0, 0, 1, 1, 0));
    b.s.frameCount = 0;
    EXPECT_FALSE(a.s.PreciseCollision(0, {0, 0, 15, 15}, 0, 0, 1, 1, 0, &b.s, 0, {0, 0, 15, 15}, 0, 0, 1, 1, 0));
}

TEST(PreciseCollision, MirroredSpriteMapsPixelNineToColumnZero) {
    // A: 4 x 1, only column 0 set, mirrored at x = 10 (covers room pixels 7..10 - 1).
    MaskSprite a(4, 1, [](int x, int) { return x == 0; });
    MaskSprite probe(1, 1);
    auto hitAt = [&](int px, float angleA) {
        return a.s.PreciseCollision(0, {0, 0, 20, 0}, 10, 0, -1, 1, angleA, &probe.s, 0, {px, 0, px, 0}, px, 0, 1, 1, 0);
    };
    EXPECT_TRUE(hitAt(9, 0));    // column 0
    EXPECT_FALSE(hitAt(10, 0));  // outside the image
    EXPECT_FALSE(hitAt(8, 0));   // column 1, not set
    // The rectangle test samples pixel centres and finds the same columns.
    const SpriteRect box{0, 0, 20, 0};
    EXPECT_TRUE(a.s.CollideRectangle(0, box, 10, 0, -1, 1, 0, {9, 0, 9, 0}));
    EXPECT_FALSE(a.s.CollideRectangle(0, box, 10, 0, -1, 1, 0, {10, 0, 10, 0}));
    EXPECT_FALSE(a.s.CollideRectangle(0, box, 10, 0, -1, 1, 0, {8, 0, 8, 0}));
}

// The rotated path against a naive mapping with its own trigonometry over a grid of placements.
TEST(PreciseCollision, RotatedPathAgreesWithADirectMapping) {
    MaskSprite a(8, 4, [](int x, int y) { return (x + y) % 3 == 0; }, 4, 2);
    MaskSprite b(6, 6, [](int x, int y) { return x == y; }, 3, 3);
    auto naive = [&](int xa, int ya, float ang, int xb, int yb) {
        const float phi = ang * -3.14159265358979f / 180.0f;
        const float c = float(std::cos(double(phi))), s = float(std::sin(double(phi)));
        for (int i = -20; i <= 40; ++i)
            for (int j = -20; j <= 40; ++j) {
                const float du = float(i - xa), dv = float(j - ya);
                const float fx = (du * c + dv * s) + 4.0f, fy = (dv * c - du * s) + 2.0f;
                if (!(fx >= 0 && fx < 8 && fy >= 0 && fy < 4)) continue;
                if ((int(fx) + int(fy)) % 3 != 0) continue;
                const int bx = i - xb + 3, by = j - yb + 3;
                if (bx >= 0 && bx < 6 && by >= 0 && by < 6 && bx == by) return true;
            }
        return false;
    };
    int hits = 0;
    for (int xb = 0; xb < 16; ++xb)
        for (int yb = 0; yb < 12; ++yb) {
            const bool got = a.s.PreciseCollision(0, {-20, -20, 40, 40}, 10, 8, 1, 1, 37.0f, &b.s, 0, {-20, -20, 40, 40},
                                                  xb, yb, 1, 1, 0);
            ASSERT_EQ(got, naive(10, 8, 37.0f, xb, yb)) << xb << "," << yb;
            hits += got;
        }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, 16 * 12);
}

TEST(ShapeTests, EllipseRoundsOnlyInTheUnscaledPath) {
    // Pixel (8, 5) of the ellipse box {0, 0, 9, 9}: e = 1.0625.
    MaskSprite a(20, 20);
    const SpriteRect box{0, 0, 19, 19};
    auto onlyPixel = [&](float xs) {
        // The instance box is cut to that pixel, so only it is sampled.
        return a.s.CollideEllipse(0, {8, 5, 8, 5}, 0, 0, xs, 1, 0, {0, 0, 9, 9});
    };
    EXPECT_TRUE(onlyPixel(1));
    EXPECT_FALSE(onlyPixel(1.0001f));
    (void)box;
    // A box two pixels wide has radius 0: only its centre column, over all its rows.
    EXPECT_TRUE(a.s.CollideEllipse(0, {5, 0, 5, 19}, 0, 0, 1, 1, 0, {5, 2, 6, 9}));
    EXPECT_FALSE(a.s.CollideEllipse(0, {6, 0, 6, 19}, 0, 0, 1, 1, 0, {5, 2, 6, 9}));
    EXPECT_TRUE(a.s.CollideEllipse(0, {5, 9, 5, 9}, 0, 0, 1, 1, 0, {5, 2, 6, 9}));
}

TEST(ShapeTests, SegmentsPointsAndEmptyMasks) {
    // Only column 15 of row 5 is set.
    MaskSprite a(20, 10, [](int x, int y) { return x == 15 && y == 5; });
    const SpriteRect box{0, 0, 19, 9};
    // A horizontal segment from (20, 5) back to (10, 5) is the rectangle {10, 5, 20, 5}.
    EXPECT_TRUE(a.s.CollideLine(0, box, 0, 0, 1, 1, 0, 20, 5, 10, 5));
    EXPECT_FALSE(a.s.CollideLine(0, box, 0, 0, 1, 1, 0, 20, 4, 10, 4));
    // A diagonal through (15, 5).
    EXPECT_TRUE(a.s.CollideLine(0, box, 0, 0, 1, 1, 0, 10, 0, 20, 10));
    EXPECT_FALSE(a.s.CollideLine(0, box, 0, 0, 1, 1, 0, 10, 1, 20, 11));
    // The point test ignores the instance box.
    EXPECT_TRUE(a.s.CollidePoint(0, {0, 0, 0, 0}, 0, 0, 1, 1, 0, 15, 5));
    EXPECT_FALSE(a.s.CollidePoint(0, box, 0, 0, 1, 1, 0, 25, 5));
    // Without masks the caller's box test stands; without frames nothing collides.
    CSprite plain;
    plain.width = plain.height = 4;
    plain.frameCount = 1;
    EXPECT_TRUE(plain.CollidePoint(0, box, 0, 0, 1, 1, 0, 100, 100));
    plain.frameCount = 0;
    EXPECT_FALSE(plain.CollideRectangle(0, box, 0, 0, 1, 1, 0, box));
}

TEST(Masks, RunLengthBlocksOfVectorSprites) {
    CSprite s;
    s.width = 4;
    s.height = 2;
    s.precise = 1;
    // 0x83: four 1 bytes; 0x00: one 0; a run past the end stops there.
    const uint8_t block[] = {0x83, 0x00, 0x85};
    const uint8_t* blocks[] = {block};
    const uint32_t lengths[] = {3};
    s.SetVectorMasks(blocks, lengths, 1);
    ASSERT_EQ(s.maskCount, 1);
    const uint8_t want[8] = {1, 1, 1, 1, 0, 1, 1, 1};
    EXPECT_EQ(std::memcmp(s.masks[0].bytes, want, 8), 0);
    // Not precise: no masks at all.
    s.precise = 0;
    s.SetVectorMasks(blocks, lengths, 1);
    EXPECT_EQ(s.maskCount, 0);
    EXPECT_EQ(s.masksUnpacked, 0);
}

TEST(Masks, CollisionMaskShapesAndTolerance) {
    CSprite s;
    TBitmap* grab = TBitmap::FromPixels32(std::vector<uint8_t>(10 * 10 * 4, 0).data(), 10, 10);
    s.CreateFromBitmap(grab, true, false, false, true, 0, 0, true);
    delete grab;
    // Alpha 1 at (1, 1), 254 at (2, 2), 255 at (3, 3).
    uint32_t* px = s.bitmaps[0]->Pixels();
    px[11] = 0x01000000u;
    px[22] = 0xFE000000u;
    px[33] = 0xFF000000u;
    struct Case {
        int shape, tolerance;
        std::vector<int> set, clear;  // pixel indices
    } cases[] = {
        {0, 0, {11, 22, 33}, {0, 44}},
        {0, 254, {33}, {11, 22}},
        {1, 0, {0, 9, 90, 99}, {}},              // full box
        {2, 0, {44, 45, 54, 4}, {0, 9, 99}},     // inscribed ellipse: centre and edge middles, no corners
        {3, 0, {44, 4, 40}, {0, 1, 10, 98}},     // diamond
    };
    for (const Case& c : cases) {
        s.BuildCollisionMasks(true, SPRITE_BOX_FULL, {0, 0, 0, 0}, c.shape, c.tolerance);
        ASSERT_EQ(s.maskCount, 1);
        for (int i : c.set) EXPECT_EQ(s.masks[0].bytes[i], 1) << "shape " << c.shape << " pixel " << i;
        for (int i : c.clear) EXPECT_EQ(s.masks[0].bytes[i], 0) << "shape " << c.shape << " pixel " << i;
    }
    // A manual box is clamped to the image.
    s.BuildCollisionMasks(true, SPRITE_BOX_MANUAL, {-5, -5, 100, 100}, 1, 0);
    EXPECT_EQ(s.bboxLeft, 0);
    EXPECT_EQ(s.bboxRight, 9);
    EXPECT_EQ(s.bboxBottom, 9);
}
