// Paths: the internal points of smooth and straight paths, position and drawing, transforms, the table
// and its PATH chunk reader, and an instance following a path with its end actions.
#include <gtest/gtest.h>

#include <cmath>

#include "core/error_report.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_format.h"
#include "support/world_fixture.h"
#include "world/instance.h"
#include "world/path.h"
#include "world/path_follow.h"

namespace {
// Exercises paths at three levels: the geometry a CPath derives from its control points, the
// global path table with its chunk reader, and an instance moving along a path. Make sets the
// fields first and calls Compute last, because the internal points and the length depend on them.
// Kind 0 is straight and 1 smooth here, and a point is x, y and speed. The table tests reach paths
// by index, and following one also needs a started game.
CPath Make(int kind, bool closed, int precision, std::initializer_list<PathPoint> points) {
    CPath p;
    p.kind = kind;
    p.closed = closed;
    p.precision = precision;
    p.control = points;
    p.Compute();
    return p;
}

TEST(Path, InternalPointsOfSmoothAndStraightPaths) {
    const CPath open = Make(1, false, 0, {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}});
    ASSERT_EQ(open.internal.size(), 2u);  // precision 0: the first and last point only
    EXPECT_EQ(open.internal[1].x, 50);
    EXPECT_EQ(open.internal[1].y, 50);
    const CPath closedSmooth = Make(1, true, 0, {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}});
    EXPECT_TRUE(closedSmooth.internal.empty());
    EXPECT_EQ(closedSmooth.length, 0);
    const CPath curve = Make(1, true, 4, {{0, 0, 100}, {64, 0, 100}, {64, 64, 100}, {0, 64, 100}});
    ASSERT_GT(curve.internal.size(), 4u);
    EXPECT_EQ(curve.internal.front().x, curve.internal.back().x);
    EXPECT_EQ(curve.internal.front().y, curve.internal.back().y);
    const CPath abc = Make(0, true, 4, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}});
    ASSERT_EQ(abc.internal.size(), 4u);  // A, B, C, A
    EXPECT_EQ(abc.internal[3].x, 0);
    EXPECT_EQ(abc.internal[3].y, 0);
    // The closing side counts too: 10 + 10 plus the diagonal from (10, 10) back to the start,
    // about 34.14.
    EXPECT_FLOAT_EQ(abc.length, 10 + 10 + std::sqrt(200.0f));
}

TEST(Path, PositionDrawingAndTransforms) {
    CPath p = Make(0, false, 4, {{0, 0, 100}, {10, 0, 200}, {10, 0, 50}, {10, 10, 100}});
    float x, y, s;
    // The segments are 10, 0 and 10 long, so 0.25 of 20 lies 5 along the first one, where the
    // speed is halfway from 100 to 200.
    p.GetPosition(0.25f, &x, &y, &s);
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(s, 150);
    p.GetPosition(0.5f, &x, &y, &s);  // the end of the zero-length segment: its point itself
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_EQ(p.GetPoint(-1).speed, 1);

    EXPECT_TRUE(Make(0, false, 4, {{0, 0, 100}, {2, 0, 100}}).DrawVertices(0, 0, true).empty());
    EXPECT_EQ(Make(0, false, 4, {{0, 0, 100}, {6, 0, 100}}).DrawVertices(0, 0, true).size(), 2u * 2);
    // This path also has length 6, out 3 and back 3, yet closing it adds two vertices to the four
    // of the open one.
    EXPECT_EQ(Make(0, true, 4, {{0, 0, 100}, {3, 0, 100}}).DrawVertices(0, 0, true).size(), 3u * 2);

    CPath r = Make(0, false, 4, {{0, 0, 100}, {20, 0, 100}});  // centre (10, 0)
    // (20, 0) lies 10 to the right of the centre; a quarter turn counter-clockwise moves it 10
    // above, and y grows downward.
    r.Rotate(90);
    EXPECT_NEAR(r.control[1].x, 10, 1e-4);
    EXPECT_NEAR(r.control[1].y, -10, 1e-4);  // up on the screen
    r.SetPrecision(12);
    EXPECT_EQ(r.precision, 8);
    r.SetKind(5);
    EXPECT_EQ(r.kind, 0);
}

class PathTable : public WorldFixture {};

TEST_F(PathTable, TheChunkReaderChecksOffsetsAndCounts) {
    packer::AssetWriter w;
    w.header.majorVersion = 2;
    packer::PathSpec p;
    p.name = "pSquare";
    // A flat list of x, y and speed, so six numbers make two points.
    p.points = {0, 0, 100, 10, 0, 100};
    w.AddPath(p);
    packer::PathSpec gap;
    gap.present = false;
    w.AddPath(gap);
    std::vector<uint8_t> file = w.Build();
    ASSERT_TRUE(ReadChunk(file, "PATH", Path_Load));
    EXPECT_EQ(Path_Count(), 2);
    EXPECT_EQ(Path_Find("pSquare"), 0);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_FLOAT_EQ(Path_Get(0)->length, 10);
    EXPECT_STREQ(Path_GetName(1), "<undefined>");

    // Overrides only the count that is written; the list still holds two points.
    p.pointCountWord = 1000000;  // points past the chunk's end
    packer::AssetWriter bad;
    bad.header.majorVersion = 2;
    bad.AddPath(p);
    std::vector<uint8_t> broken = bad.Build();
    EXPECT_FALSE(ReadChunk(broken, "PATH", Path_Load));
}

TEST_F(PathTable, AssignAddDuplicateDelete) {
    const int32_t a = Path_Add();
    EXPECT_STREQ(Path_GetName(a), "__newpath0");
    Path_Get(a)->AddPoint(1, 2, 100);
    const int32_t b = Path_Duplicate(a);
    EXPECT_EQ(Path_Get(b)->control.size(), 1u);
    EXPECT_FALSE(Path_Assign(a, a));
    EXPECT_STREQ(Error_LastMessage(), "ERROR: Can not assign a path to itself!");
    EXPECT_TRUE(Path_Delete(a));
    EXPECT_FALSE(Path_Delete(a));
    EXPECT_EQ(Path_Duplicate(a), -1);
}

TEST_F(PathTable, EndActionsWhenAnInstancePassesAnEnd) {
    const int32_t path = Path_Add();
    Path_Get(path)->AddPoint(0, 0, 100);
    Path_Get(path)->AddPoint(100, 0, 100);
    // Open, the path is 100 long, so a speed of 3 advances the position by 0.03 a step. Closed,
    // the way back would count as well.
    Path_Get(path)->SetClosed(false);
    const int32_t obj = AddObject("A");
    StartGame();
    CInstance* inst = Create(obj, 0, 0);
    Instance_StartPath(inst, path, 3, 1, 0, false, 1);
    inst->path_position = 1.0f;  // this step's advance carries it 0.03 past the end
    EXPECT_TRUE(Instance_AdvancePath(inst));
    EXPECT_NEAR(inst->path_position, 0.03f, 1e-6);
    EXPECT_NEAR(inst->x, 3, 1e-3);

    // End action 3 turns round: 0.2 a step leads from 1.0 to 1.2, which is reflected to 0.8, and
    // the speed changes sign.
    Instance_StartPath(inst, path, 20, 1, 0, false, 3);
    inst->path_position = 1.0f;
    EXPECT_TRUE(Instance_AdvancePath(inst));
    EXPECT_NEAR(inst->path_position, 0.8f, 1e-6);
    EXPECT_LT(inst->path_speed, 0);

    Instance_StartPath(inst, path, 50, 1, 0, true, 0);  // relative, stops at the end
    // At 0.5 a step, three advances are enough to get from the start past the end; an index of -1
    // then means that no path is being followed.
    for (int i = 0; i < 3; ++i) Instance_AdvancePath(inst);
    EXPECT_EQ(inst->path_index, -1);
}
}  // namespace
