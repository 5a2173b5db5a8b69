// Collision and placement queries: the tree and the list walks agree on random scenes, and the edge cases
// of self exclusion, solids, special targets, the list forms and the distance and containment built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/error_report.h"
#include "core/value.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "runner/options.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtins.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/place_queries.h"

namespace {
using testsupport::Bool;
using testsupport::Num;

// Sprites 0..2: plain boxes of 16 x 16, 8 x 24 and 30 x 6 pixels with the origin at the top left.
const TestSprite kSprites[] = {{.right = 15, .bottom = 15}, {.right = 7, .bottom = 23}, {.right = 29, .bottom = 5}};


class PlaceQueries : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        for (const TestSprite& s : kSprites) AddSprite(s);
        list_ = DsList_Create();
        // Box edges rounded in both modes, so only the search differs between them.
        Options_SetBit(27, true);
    }
    void TearDown() override {
        WorldFixture::TearDown();
    }
    static void TreeMode(bool on) {
        Options_SetBit(26, on);
        if (on && !RTree_Current()) RTree_Rebuild();
    }
    CInstance* At(int32_t obj, float x, float y, int32_t sprite = 0, bool solid = false) {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(sprite);
        i->solid = solid;
        return i;
    }
    friend void SelfSolidsAndSpecialTargets(PlaceQueries* t, bool tree);
    // The ids the list forms appended to the test's list, which is emptied.
    std::vector<double> Taken() {
        std::vector<double> out;
        CDS_List* l = DsList_Lookup(list_);
        for (int32_t k = 0; k < l->Size(); ++k) out.push_back(l->GetItem(k)->val);
        l->Clear();
        return out;
    }
    int32_t list_ = -1;
    static double Call(BuiltinHandler f, CInstance* self, std::vector<RValue> args) {
        RValue r(0.0);
        f(r, self, nullptr, int(args.size()), args.data());
        const double v = r.val;
        RValue_ReleaseToUndefined(&r);
        return v;
    }
};

std::vector<int32_t> Ids(const InstanceHits& hits) {
    std::vector<int32_t> ids;
    for (const CInstance* i : hits.items) ids.push_back(i->id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(PlaceQueries, TreeAndListWalksFindTheSameInstancesOnRandomScenes) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B", a);  // B's instances count as A's too
    const int32_t c = AddObject("C");
    TreeMode(true);
    StartGame();
    std::mt19937 rng(20);
    auto coord = [&](int lo, int hi) { return float(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    std::vector<CInstance*> all;
    const int32_t objects[] = {a, b, c};
    for (int n = 0; n < 90; ++n)
        all.push_back(At(objects[n % 3], coord(0, 400), coord(0, 400), n % 3, n % 4 == 0));
    int found = 0, placeHits = 0, notEmpty = 0;
    for (int q = 0; q < 400; ++q) {
        TreeMode(true);
        // Instances move between queries, so the tree is brought up to date by the queries themselves.
        all[size_t(q) % all.size()]->SetPosition(coord(0, 400), coord(0, 400));
        // And a few pixels: a move the tree may absorb without re-filing the instance.
        CInstance* nudged = all[size_t(q * 5 + 1) % all.size()];
        nudged->SetPosition(nudged->x + coord(-4, 4), nudged->y + coord(-4, 4));
        const int32_t target = q % 3 == 0 ? -3 : q % 3 == 1 ? a : c;
        ASSERT_EQ(Command_CollisionMode(target), 1);
        // Fractional and negative corners too: the tree's integer bounds must not narrow the search.
        const float x1 = coord(-20, 420) - 0.5f, y1 = coord(-20, 420), x2 = coord(-20, 420), y2 = coord(-20, 420) + 0.25f;
        CInstance* self = all[size_t(q * 7) % all.size()];
        const float px = coord(0, 400), py = coord(0, 400);
        const float sx = self->x, sy = self->y;
        InstanceHits rectTree, lineTree, lineBack, placeTree;
        Command_CollisionRectangle(self, x1, y1, x2, y2, target, true, q % 2 == 0, &rectTree);
        Command_CollisionLine(self, x1, y1, x2, y2, target, true, false, &lineTree);
        Command_CollisionLine(self, x2, y2, x1, y1, target, true, false, &lineBack);
        Command_InstancePlace(self, px, py, target, &placeTree);
        const bool emptyTree = Command_PlaceEmpty(self, px, py), freeTree = Command_PlaceFree(self, px, py);

        TreeMode(false);
        ASSERT_EQ(Command_CollisionMode(target), 2);
        InstanceHits rectList, lineList, placeList;
        Command_CollisionRectangle(self, x1, y1, x2, y2, target, true, q % 2 == 0, &rectList);
        Command_CollisionLine(self, x1, y1, x2, y2, target, true, false, &lineList);
        Command_InstancePlace(self, px, py, target, &placeList);
        SCOPED_TRACE(q);
        EXPECT_EQ(Ids(rectTree), Ids(rectList));
        EXPECT_EQ(Ids(lineTree), Ids(lineList));
        EXPECT_EQ(Ids(lineBack), Ids(lineList));
        EXPECT_EQ(Ids(placeTree), Ids(placeList));
        EXPECT_EQ(emptyTree, Command_PlaceEmpty(self, px, py));
        EXPECT_EQ(freeTree, Command_PlaceFree(self, px, py));
        // The first hit without a list is one of the hits.
        const CInstance* first = Command_CollisionRectangle(self, x1, y1, x2, y2, target, true, q % 2 == 0, nullptr);
        EXPECT_EQ(first != nullptr, !rectList.items.empty());
        EXPECT_EQ(self->x, sx);  // self is back where it was
        EXPECT_EQ(self->y, sy);
        found += int(rectList.items.size() + lineList.items.size());
        placeHits += int(placeList.items.size());
        notEmpty += !emptyTree;
    }
    EXPECT_GT(found, 400);  // the scenes are not empty
    EXPECT_GT(placeHits, 50);
    EXPECT_GT(notEmpty, 50);
}

void SelfSolidsAndSpecialTargets(PlaceQueries* t, bool tree);
TEST_F(PlaceQueries, SelfSolidsAndSpecialTargetsWithTheLists) { SelfSolidsAndSpecialTargets(this, false); }
TEST_F(PlaceQueries, SelfSolidsAndSpecialTargetsWithTheTree) { SelfSolidsAndSpecialTargets(this, true); }

TEST_F(PlaceQueries, ListFormsAppendIdsNearestFirstWhenAskedAndRefuseAMissingList) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* far = At(a, 40, 0, 2);
    CInstance* near = At(a, 10, 0, 2);
    EXPECT_EQ(Call(F_CollisionRectangleList, nullptr,
                   {Num(0), Num(0), Num(40), Num(3), Num(a), Bool(0), Bool(0), Num(list_), Bool(1)}),
              2);
    EXPECT_EQ(Taken(), (std::vector<double>{double(near->id), double(far->id)}));  // from the centre (20, 1.5)
    // collision_line_list measures from its first point.
    EXPECT_EQ(Call(F_CollisionLineList, nullptr,
                   {Num(100), Num(2), Num(0), Num(2), Num(a), Bool(0), Bool(0), Num(list_), Bool(1)}),
              2);
    EXPECT_EQ(Taken(), (std::vector<double>{double(far->id), double(near->id)}));
    // instance_position_list is registered with four arguments: without the fifth it is not ordered.
    EXPECT_EQ(Call(F_InstancePositionList, nullptr, {Num(41), Num(1), Num(a), Num(list_)}), 1);
    EXPECT_EQ(Taken(), (std::vector<double>{double(far->id)}));
    EXPECT_EQ(Call(F_CollisionPointList, nullptr, {Num(41), Num(1), Num(a), Bool(0), Bool(0), Num(list_ + 1), Bool(0)}), 0);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(PlaceQueries, DistancesBetweenBoxes) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    StartGame();
    CInstance* self = At(a, 0, 0);  // pixels 0..15
    EXPECT_EQ(Call(F_DistanceToObject, self, {Num(b)}), 1000000);
    CInstance* other = At(b, 15, 0);  // shares column 15
    EXPECT_EQ(Call(F_DistanceToObject, self, {Num(b)}), 0);
    other->SetPosition(16, 0);  // side by side
    EXPECT_EQ(Call(F_DistanceToObject, self, {Num(b)}), 1);
    other->SetPosition(19, 19);
    EXPECT_FLOAT_EQ(float(Call(F_DistanceToObject, self, {Num(b)})), std::sqrt(32.0f));
    EXPECT_EQ(Call(F_DistanceToPoint, self, {Num(5), Num(5)}), 0);
    EXPECT_EQ(Call(F_DistanceToPoint, self, {Num(18), Num(19)}), 5);
    EXPECT_EQ(Call(F_PlaceSnapped, self, {Num(0), Num(0)}), 1);
    self->SetPosition(48, 8);
    EXPECT_EQ(Call(F_PlaceSnapped, self, {Num(16), Num(0)}), 1);
    EXPECT_EQ(Call(F_PlaceSnapped, self, {Num(16), Num(16)}), 0);
}

void SelfSolidsAndSpecialTargets(PlaceQueries* t, bool tree) {
    const int32_t a = t->AddObject("A");
    const int32_t empty = t->AddObject("Empty");
    PlaceQueries::TreeMode(tree);
    t->StartGame();
    CInstance* self = t->At(a, 0, 0);
    CInstance* other = t->At(a, 8, 8);  // overlaps self, not solid
    CInstance* solid = t->At(a, 100, 0, 0, true);
    // Self under the point, excluded: the other one is found, never self.
    EXPECT_EQ(Command_CollisionPoint(self, 4, 4, a, false, true, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionPoint(self, 10, 10, a, false, true, nullptr), other);
    EXPECT_EQ(Command_InstancePlace(self, 0, 0, self->id, nullptr), nullptr);  // an instance never meets itself
    EXPECT_EQ(PlaceQueries::Call(F_PlaceMeeting, self, {Num(0), Num(0), Num(-1)}), 0);
    EXPECT_EQ(PlaceQueries::Call(F_PlaceMeeting, self, {Num(0), Num(0), Num(-4)}), 0);
    EXPECT_EQ(PlaceQueries::Call(F_PlaceMeeting, self, {Num(0), Num(0), Num(a)}), 1);
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0));  // only a non-solid is met
    EXPECT_FALSE(Command_PlaceEmpty(self, 0, 0));
    EXPECT_FALSE(Command_PlaceFree(self, 95, 0));
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(Command_InstancePlace(self, 95, 0, empty, nullptr), nullptr);  // an object without instances
    EXPECT_EQ(Command_InstancePlace(self, 95, 0, 999, nullptr), nullptr);    // no such object
    // Swapped corners find the same instances.
    EXPECT_EQ(Command_CollisionRectangle(self, 120, 20, 90, -5, -3, false, false, nullptr), solid);
    // position_meeting: the tree tests whole pixels, truncated toward zero.
    EXPECT_EQ(Direct_PositionMeeting(self, nullptr, -0.5f, 3, -3), tree);
    EXPECT_TRUE(Direct_PositionMeeting(self, nullptr, 100.5f, 3, -3));
    EXPECT_TRUE(Direct_PositionMeeting(self, nullptr, 100.5f, 3, -1) == false);  // self is at 0
}

TEST(Containment, PointsAndRectanglesAgainstShapes) {
    struct Case {
        BuiltinHandler f;
        std::vector<double> args;
        double want;
    } cases[] = {
        {F_PointInRectangle, {5, 5, 0, 0, 5, 5}, 1},
        {F_PointInRectangle, {5, 5, 5, 5, 0, 0}, 0},  // not normalised
        {F_PointInCircle, {3, 4, 0, 0, 5}, 1},        // on the edge
        {F_PointInCircle, {3, 4.1, 0, 0, 5}, 0},
        {F_PointInTriangle, {0, 0, 0, 0, 10, 0, 0, 10}, 1},  // a vertex
        {F_PointInTriangle, {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // the far edge
        {F_PointInTriangle, {1, 1, 0, 0, 5, 5, 10, 10}, 0},  // degenerate
        {F_RectangleInRectangle, {0, 0, 10, 10, 10, 0, 20, 10}, 2},  // sharing an edge
        {F_RectangleInRectangle, {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {F_RectangleInRectangle, {10, 10, 0, 0, 0, 0, 10, 10}, 1},
        {F_RectangleInRectangle, {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {F_RectangleInCircle, {-20, -20, 20, 20, 0, 0, 5}, 2},  // encloses the circle
        {F_RectangleInCircle, {-1, -1, 1, 1, 0, 0, 5}, 1},
        {F_RectangleInCircle, {10, 10, 20, 20, 0, 0, 5}, 0},
        {F_RectangleInTriangle, {-100, -100, 100, 100, 0, 0, 1, 0, 0, 1}, 0},
        {F_RectangleInTriangle, {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {F_RectangleInTriangle, {1, 1, 9, 9, 0, 0, 10, 0, 0, 10}, 2},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(RValue(v));
        RValue r(-1.0);
        c.f(r, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_EQ(r.val, c.want) << c.args[0] << "," << c.args[1] << "," << c.args[2];
    }
}
}  // namespace
