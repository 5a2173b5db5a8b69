// Instance geometry: the bounding box in both edge modes, mirroring and rotation, the box-first shape
// tests against a sprite of the table with a small mask, and the rotated-box separation test against a
// rasterising oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runner/gen8_header.h"
#include "runner/options.h"
#include "support/world_fixture.h"
#include "world/geometry.h"
#include "world/instance.h"

namespace {
// Sprite 0: the collision sprite each test shapes; sprite 1: precise, with a 4 x 4 mask whose only solid
// pixel is (1, 1) of the frame.

class Geometry : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        AddSprite({.right = 15, .bottom = 15, .xOrigin = 8, .yOrigin = 8});
        std::vector<uint8_t> mask(16, 0);
        mask[1 * 4 + 1] = 1;
        AddSprite({.right = 3, .bottom = 3, .precise = true, .mask = mask});
        obj = AddObject("A");
        StartGame();
    }
    CInstance* At(float x, float y, int32_t sprite = 0) {
        CInstance* inst = Create(obj, x, y);
        inst->SetSpriteIndex(sprite);
        return inst;
    }
    static InstanceBox Box(CInstance* inst) {
        Geometry_ComputeBoundingBox(inst, false);
        return inst->bbox;
    }
    int32_t obj = 0;
};

void ExpectBox(const InstanceBox& b, int l, int r, int t, int bo) {
    EXPECT_EQ(b.left, l);
    EXPECT_EQ(b.right, r);
    EXPECT_EQ(b.top, t);
    EXPECT_EQ(b.bottom, bo);
}

TEST_F(Geometry, BoxEdgesRoundHalfToEvenOrTruncateByTheOptions) {
    struct Case {
        bool truncate;
        float x;
        int left, right;
    } cases[] = {{false, 100.5f, 92, 107}, {true, 100.5f, 92, 107}, {false, 100.7f, 93, 108}, {true, 100.7f, 92, 107}};
    for (const Case& c : cases) {
        Options_SetGame(GameOptions{});
        Options_SetBit(26, c.truncate);  // tree on, box rounding off: truncation
        CInstance* inst = At(c.x, 50);
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Geometry_TruncateEdges(), c.truncate);
        ExpectBox(Box(inst), c.left, c.right, 42, 57);
    }
    // Newer projects always round, whatever the option bits say.
    GeneralHeader_SetNewerMode(true);
    EXPECT_FALSE(Geometry_TruncateEdges());
}

TEST_F(Geometry, MirroringAndRotationTurnTheBox) {
    CInstance* m = At(100.5f, 50);
    m->SetImageXscale(-1);
    ExpectBox(Box(m), 92, 107, 42, 57);  // same width, other side of the origin

    ShapeSprite(0, {.right = 15, .bottom = 7});
    CInstance* r = At(0, 0);
    r->SetImageAngle(90);
    ExpectBox(Box(r), 0, 7, -16, -1);

    CInstance* none = At(10.7f, -3.7f, -1);  // no sprite: a point box at the truncated position
    ExpectBox(Box(none), 10, 10, -3, -3);
}

TEST_F(Geometry, PointTestsRejectOnTheBoxFirstThenAskTheMask) {
    CInstance* inst = At(100, 50);  // box 92..107, 42..57
    EXPECT_TRUE(Geometry_CollisionPoint(inst, 107, 50, true));
    EXPECT_FALSE(Geometry_CollisionPoint(inst, 108, 50, true));  // right + 1
    EXPECT_FALSE(Geometry_CollisionPoint(inst, 91.9f, 50, true));
    inst->marked = 1;
    EXPECT_FALSE(Geometry_CollisionPoint(inst, 100, 50, true));

    CInstance* precise = At(10, 10, 1);  // box 10..13; solid pixel at (11, 11)
    EXPECT_TRUE(Geometry_CollisionPoint(precise, 11, 11, true));
    EXPECT_FALSE(Geometry_CollisionPoint(precise, 12, 12, true));
    EXPECT_TRUE(Geometry_CollisionPoint(precise, 12, 12, false));  // box only
}

TEST_F(Geometry, ShapeTestsWithoutASprite) {
    CInstance* none = At(10, 10, -1);
    EXPECT_TRUE(Collision_Rectangle(none, 5, 5, 15, 15, false));
    EXPECT_TRUE(Collision_Rectangle(none, 15, 15, 5, 5, false));  // swapped corners
    EXPECT_FALSE(Geometry_CollisionPoint(none, 10, 10, false));
    EXPECT_FALSE(Collision_Line(none, 0, 10, 20, 10, false));
}

TEST_F(Geometry, EllipseAndLineTests) {
    CInstance* inst = At(100, 50);  // box 92..107, 42..57
    // The corner (92, 42) lies outside the ellipse inscribed in (80, 30)-(93, 43).
    EXPECT_FALSE(Collision_Ellipse(inst, 80, 30, 93, 43, false));
    EXPECT_TRUE(Collision_Ellipse(inst, 80, 30, 100, 50, false));
    EXPECT_TRUE(Collision_Ellipse(inst, 99.8f, 0, 100.2f, 60, false));  // zero width: the rectangle test
    EXPECT_TRUE(Collision_Line(inst, 0, 0, 200, 100, false));
    EXPECT_FALSE(Collision_Line(inst, 0, 0, 200, 10, false));
    EXPECT_TRUE(EllipseContains(InstanceBox{0, 0, 10, 10}, 5, 0));
    EXPECT_FALSE(EllipseContains(InstanceBox{0, 0, 10, 10}, 0, 0));
}

TEST_F(Geometry, InstancesMeetOnSharedPixelsOnly) {
    CInstance* a = At(100, 50);
    CInstance* b = At(115, 50);  // box 107..122: shares column 107
    EXPECT_TRUE(Collision_Instance(a, b, true));
    b->SetPosition(116, 50);
    EXPECT_FALSE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(a, a, true));
}

// Rasterising oracle: does a pixel-sample grid find a point strictly inside both convex quads?
bool Inside(const RotatedBox& q, double px, double py) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const double cross = (q.x[j] - q.x[i]) * (py - q.y[i]) - (q.y[j] - q.y[i]) * (px - q.x[i]);
        if (cross == 0) return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

TEST_F(Geometry, RotatedBoxesAgreeWithARasterisingOracle) {
    ShapeSprite(0, {.right = 9, .bottom = 5, .xOrigin = 5, .yOrigin = 3, .rotatedRect = true});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 24), ang(0, 360);
    int overlapping = 0;
    for (int n = 0; n < 300; ++n) {
        CInstance* a = At(12, 12);
        a->SetImageAngle(ang(rng));
        CInstance* b = At(std::round(pos(rng)), std::round(pos(rng)));
        b->SetImageAngle(ang(rng));
        RotatedBox ra, rb;
        ASSERT_TRUE(Instance_GetRotatedBox(a, &ra));
        ASSERT_TRUE(Instance_GetRotatedBox(b, &rb));
        // Rounded corners can bend a turned box out of a parallelogram, where two edge normals no longer
        // separate exactly; the oracle judges the parallelograms.
        auto parallelogram = [](const RotatedBox& q) {
            return q.x[0] + q.x[2] == q.x[1] + q.x[3] && q.y[0] + q.y[2] == q.y[1] + q.y[3];
        };
        if (!parallelogram(ra) || !parallelogram(rb)) {
            a->marked = b->marked = 1;
            continue;
        }
        bool oracle = false;
        for (double y = -10; y < 40 && !oracle; y += 1.0 / 16)
            for (double x = -10; x < 40 && !oracle; x += 1.0 / 16)
                oracle = Inside(ra, x + 1.0 / 32, y + 1.0 / 32) && Inside(rb, x + 1.0 / 32, y + 1.0 / 32);
        EXPECT_EQ(RotatedBox_Overlap(ra, rb), oracle) << n << " " << ra.x[0] << "," << ra.y[0] << " " << ra.x[1] << "," << ra.y[1] << " " << ra.x[2] << "," << ra.y[2] << " " << ra.x[3] << "," << ra.y[3] << " / " << rb.x[0] << "," << rb.y[0] << " " << rb.x[1] << "," << rb.y[1] << " " << rb.x[2] << "," << rb.y[2] << " " << rb.x[3] << "," << rb.y[3];
        overlapping += oracle;
        a->marked = b->marked = 1;
    }
    EXPECT_GT(overlapping, 30);
    // Boxes that only touch along an edge are apart.
    RotatedBox p{{0, 10, 10, 0}, {0, 0, 10, 10}}, q{{10, 20, 20, 10}, {0, 0, 10, 10}};
    EXPECT_FALSE(RotatedBox_Overlap(p, q));
    EXPECT_TRUE(RotatedBox_OverlapSegment(p, -5, 5, 5, 5));
    EXPECT_FALSE(RotatedBox_OverlapSegment(p, 10, -5, 10, 15));
}
}  // namespace
