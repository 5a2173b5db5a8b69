// World vertices of attachments and the skeleton's bounds: region corners and texture coordinates, a mesh
// on a rotated region, the box of two polygons, the edge rule of the point test and the segment test.
#include <gtest/gtest.h>

#include "skeleton/skeleton_bounds.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kBoundsTol = 1e-5f;

TEST(SkWorldVertices, RegionCornersAndUVs) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 100, sk.y = 50;
    sk.UpdateWorldTransform();
    const SkSlot& s1 = *sk.FindSlot("s1");
    ASSERT_TRUE(s1.attachment);
    float v[8];
    SkRegion_WorldVertices(*s1.attachment, sk.Bones()[size_t(s1.bone)], v);
    // The 16 x 8 head centred on (1, 2) of b1, whose x axis points up.
    const float corners[8] = {112, 43, 104, 43, 104, 59, 112, 59};
    const float uvs[8] = {0, 0.25f, 0, 0, 0.25f, 0, 0.25f, 0.25f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(v[i], corners[i], kBoundsTol) << i;
        EXPECT_FLOAT_EQ(s1.attachment->uvs[i], uvs[i]) << i;
    }
}

// A trimmed, rotated region made into an attachment: the trimmed image keeps its place in the original.
TEST(SkWorldVertices, TrimmedRotatedRegionAttachment) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    auto a = SkAttachment_NewRegion("made", chain.atlas->FindRegion("arm"));
    EXPECT_FLOAT_EQ(a->width, 10);
    EXPECT_FLOAT_EQ(a->height, 6);
    const float offsets[8] = {-4, -1, -4, 3, 4, 3, 4, -1};
    const float uvs[8] = {0.25f, 0, 0.3125f, 0, 0.3125f, 0.25f, 0.25f, 0.25f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(a->offset[i], offsets[i], kBoundsTol) << i;
        EXPECT_FLOAT_EQ(a->uvs[i], uvs[i]) << i;
    }
    // Placed, scaled and turned afterwards.
    a->x = 10, a->scaleX = 2, a->rotation = 90;
    SkAttachment_UpdateRegion(*a);
    EXPECT_NEAR(a->offset[0], 10 + 1, kBoundsTol);  // bottom left (-8, -1) turned a quarter
    EXPECT_NEAR(a->offset[1], -8, kBoundsTol);
}

TEST(SkWorldVertices, MeshOnARotatedRegion) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    const SkAttachment& mesh = *chain.data->defaultSkin->Find(2, "skin-mesh");
    const float uvs[6] = {0.3125f, 0, 0.3125f, 0.25f, 0.25f, 0.25f};
    ASSERT_EQ(mesh.meshUVs.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mesh.meshUVs[size_t(i)], uvs[i]) << i;
    EXPECT_EQ(mesh.triangles, (std::vector<uint16_t>{0, 1, 2}));
}

TEST(SkBoundsTest, BoxOfTwoPolygonsAndThePointRule) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 100, sk.y = 50;
    sk.UpdateWorldTransform();
    SkBounds bounds;
    bounds.Update(sk, true);
    ASSERT_EQ(bounds.Count(), 2);
    // The square [0, 10] on root and the triangle (0, 0) (5, 0) (0, 5) on b2 (x axis up, doubled).
    EXPECT_EQ(bounds.Polygon(0)->attachment->name, "box");
    EXPECT_EQ(bounds.Polygon(1)->slot, 3);
    const std::vector<float> tri = {110, 60, 110, 70, 105, 60};
    for (size_t i = 0; i < tri.size(); ++i) EXPECT_NEAR(bounds.Polygon(1)->vertices[i], tri[i], kBoundsTol);
    EXPECT_EQ(bounds.Polygon(2), nullptr);
    EXPECT_FLOAT_EQ(bounds.minX, 100);
    EXPECT_FLOAT_EQ(bounds.minY, 50);
    EXPECT_FLOAT_EQ(bounds.maxX, 110);
    EXPECT_NEAR(bounds.maxY, 70, kBoundsTol);

    const struct {
        float x, y;
        int polygon;  // -1: none
    } points[] = {
        {105, 55, 0},  {120, 55, -1}, {99.9f, 55, -1},
        {100, 55, 0},  {105, 50, 0},   // low edges: inside
        {110, 55, -1}, {102, 60, -1},  // high edges: outside
        {100, 50, 0},  {110, 60, -1},  // corners follow their edges
        {109, 62, 1},  {106, 68, -1},
    };
    for (const auto& p : points) {
        const SkPolygon* hit = bounds.ContainsPoint(p.x, p.y);
        EXPECT_EQ(hit ? int(hit - bounds.Polygon(0)) : -1, p.polygon) << p.x << ", " << p.y;
    }
    EXPECT_TRUE(bounds.BoxContainsPoint(110, 70));
    EXPECT_FALSE(bounds.BoxContainsPoint(111, 70));
}

TEST(SkBoundsTest, Segments) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 100, sk.y = 50;
    sk.UpdateWorldTransform();
    SkBounds bounds;
    bounds.Update(sk, true);
    const struct {
        float x1, y1, x2, y2;
        int polygon;
    } segments[] = {
        {95, 55, 105, 55, 0},     // crosses the square's left edge
        {102, 52, 108, 58, -1},   // wholly inside the square
        {90, 40, 95, 45, -1},     // wholly outside
        {112, 65, 108, 65, 1},    // through the triangle's long side... and its right edge
        {95, 50, 100, 50, 0},     // touching a corner
        {90, 60, 130, 60, 0},     // along the square's top edge: meets its sides
    };
    for (const auto& s : segments) {
        const SkPolygon* hit = bounds.IntersectsSegment(s.x1, s.y1, s.x2, s.y2);
        EXPECT_EQ(hit ? int(hit - bounds.Polygon(0)) : -1, s.polygon) << s.x1 << ", " << s.y1;
    }
    EXPECT_TRUE(bounds.BoxIntersectsSegment(95, 55, 105, 55));
    EXPECT_FALSE(bounds.BoxIntersectsSegment(90, 40, 95, 45));
}

TEST(SkBoundsTest, NoPolygonsGiveAnEmptyBox) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 30;
    sk.FindSlot("s0")->attachment = nullptr;
    sk.FindSlot("s3")->attachment = nullptr;
    sk.UpdateWorldTransform();
    SkBounds bounds;
    bounds.Update(sk, true);
    EXPECT_EQ(bounds.Count(), 0);
    EXPECT_EQ(bounds.ContainsPoint(0, 0), nullptr);
    EXPECT_EQ(bounds.IntersectsSegment(-100, -100, 100, 100), nullptr);
    EXPECT_FLOAT_EQ(bounds.maxX, 0);
}

}  // namespace
