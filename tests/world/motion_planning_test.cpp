// Linear and potential-field motion steps and their path planners, and motion-planning grids with a
// property test of the grid search against an independent breadth-first search.
#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "core/error_report.h"
#include "core/value.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/motion_planning.h"
#include "world/mp_grid.h"
#include "world/path.h"
#include "world/world_hooks.h"

namespace {
using testsupport::Num;

// Each test starts with a running game, sprite 0 as an 8 x 8 box that covers x-4..x+3 round its
// instance, and one object that movers and blocks share. The pixel ranges worked out in the tests
// rest on that box.
class MotionPlanning : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        AddSprite({.right = 7, .bottom = 7, .xOrigin = 4, .yOrigin = 4});
        obj = AddObject("A");
        StartGame();
    }
    void TearDown() override {
        // The potential settings outlive a test, and one test changes them, so they are put back
        // here. The turns expected in the tests follow from these values: at most 30 degrees, in
        // steps of 10, looking 3 steps ahead.
        Motion_PotentialSettings(30, 10, 3, true);
        MotionGrid_FreeAll();
        WorldFixture::TearDown();
    }
    CInstance* At(float x, float y, bool solid = false) {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        i->solid = solid;
        return i;
    }
    int32_t obj = 0;
};

TEST_F(MotionPlanning, PointDirections) {
    // Angles run counter-clockwise in degrees while y grows downward, so a target at y -10 is
    // above and gives 45, and one at y 10 gives 270. Two equal points have no direction, and the
    // answer is 0.
    EXPECT_FLOAT_EQ(Motion_PointDirection(0, 0, 10, -10), 45);
    EXPECT_FLOAT_EQ(Motion_PointDirection(0, 0, -10, 0), 180);
    EXPECT_FLOAT_EQ(Motion_PointDirection(0, 0, 0, 10), 270);
    EXPECT_FLOAT_EQ(Motion_PointDirection(0, 0, 0, 0), 0);
}

TEST_F(MotionPlanning, PotentialStepProbesTheGoalThenBothSidesWithinTheMaximumTurn) {
    // Sprite 1 is one pixel and sprite 2 a 32 x 32 square round its origin.
    AddSprite({});
    AddSprite({.right = 31, .bottom = 31, .xOrigin = 16, .yOrigin = 16});
    auto place = [&](float x, float y, int32_t sprite) {
        CInstance* b = Create(obj, x, y);
        b->SetSpriteIndex(sprite);
        return b;
    };
    // A one-pixel block on the look-ahead point (3 steps of 4) of a direction from (100, 100).
    auto blockAhead = [&](float direction) {
        const float r = direction * float(M_PI) / 180.0f;
        // The sine is subtracted because y grows downward: direction 350 puts the block at about
        // (111.8, 102.1), to the right and slightly below.
        place(100 + std::cos(r) * 12, 100 - std::sin(r) * 12, 1);
    };
    CInstance* i = place(100, 100, 1);
    // A step moves and turns the instance, and the turn limit counts from its present direction,
    // so both are reset before the next step. The blocks stay and add up from one step to the
    // next.
    auto from = [&] {
        i->SetPosition(100, 100);
        i->SetDirection(0);
    };
    blockAhead(0);
    EXPECT_FALSE(Motion_PotentialStep(i, 200, 100, 4, -3, true));
    EXPECT_FLOAT_EQ(i->direction, 350);  // the goal is blocked: the clockwise side is probed first
    // The step is taken along 350 degrees, so x grows by 4 * cos(10°), about 3.94. The call
    // returned false because the goal at x 200 is still far off.
    EXPECT_NEAR(i->x, 100 + 4 * std::cos(10 * M_PI / 180), 1e-3);
    from();
    // Directions 0 and 350 are now both blocked, which leaves 10, the same turn to the other side,
    // as the next probe.
    blockAhead(350);
    EXPECT_FALSE(Motion_PotentialStep(i, 200, 100, 4, -3, true));
    EXPECT_FLOAT_EQ(i->direction, 10);
    // Blocked all round: it turns on the spot by the maximum turn.
    from();
    // The square covers x 96..127 and y 84..115, which holds the instance and its look-ahead
    // points for turns of up to 30 degrees either way.
    place(112, 100, 2);
    EXPECT_FALSE(Motion_PotentialStep(i, 200, 100, 4, -3, true));
    EXPECT_FLOAT_EQ(i->direction, 30);
    EXPECT_FLOAT_EQ(i->x, 100);

    // Zeros come back as 1 in the three numeric settings, while the flag is taken as given.
    Motion_PotentialSettings(0, 0, 0, false);
    const PotentialSettings& s = Motion_GetPotentialSettings();
    EXPECT_EQ(s.maxTurn, 1);
    EXPECT_EQ(s.turnStep, 1);
    EXPECT_EQ(s.lookAhead, 1);
    EXPECT_FALSE(s.turnOnSpot);
    // Directions that no loop could normalise still end.
    EXPECT_FALSE(Motion_TryDirection(1e30f, i, 4, -3, true));
    // Neighbouring floats near 1e30 lie far more than 360 apart, so taking 360 off changes
    // nothing, and infinity stays infinite as well. Folding either into 0..360 by repeated full
    // turns would not end.
    EXPECT_FALSE(Motion_TryDirection(-INFINITY, i, 4, -3, true));
}

TEST_F(MotionPlanning, LinearStepsAndPlannersLeaveTheInstanceWhereItWas) {
    CInstance* i = At(0, 0);
    i->SetDirection(77);
    At(30, 0, true)->SetImageYscale(4);  // a solid block in the way: pixels 26..33 across, -16..15 down
    // A blocked goal within one step: reached, not moved.
    i->SetPosition(20, 0);
    // At x 23 the box would cover 19..26 and touch the block's first pixel, 26. The goal is only 3
    // away, less than the step of 4, so the answer is true although the instance stays at 20.
    EXPECT_TRUE(Motion_LinearStep(i, 23, 0, 4, -3, false));
    EXPECT_EQ(i->x, 20);
    const int32_t path = Path_Add();
    EXPECT_TRUE(Motion_LinearPath(i, path, 23, 0, 4, -3, false));
    // The planner calls below rewrite this same path, so p shows each new result.
    const CPath* p = Path_Get(path);
    ASSERT_EQ(p->control.size(), 2u);
    EXPECT_EQ(p->control.back().x, 23);  // the path still ends on the goal
    EXPECT_FALSE(p->closed);
    EXPECT_EQ(i->x, 20);
    EXPECT_FLOAT_EQ(i->direction, 77);

    i->SetPosition(0, 0);
    EXPECT_FALSE(Motion_LinearPath(i, path, 60, 0, 4, -3, false));  // stuck before the block
    // Steps of 4 are free up to x 20, where the box covers 16..23. At 24 it would cover 20..27 and
    // overlap the block from 26 on.
    EXPECT_EQ(p->control.back().x, 20);
    EXPECT_TRUE(Motion_PotentialPath(i, path, 60, 0, 4, 4, -3, false));  // round the block
    EXPECT_EQ(p->control.back().x, 60);
    // A distance of 60 in steps of 4 needs at least 15 moves, so the count tells a path recorded
    // step by step from one holding just its two ends.
    EXPECT_GT(p->control.size(), 10u);
    EXPECT_FALSE(Motion_PotentialPath(i, path, 60, 0, 4, 1, -3, false));  // no detour allowed
    EXPECT_EQ(i->x, 0);
    EXPECT_EQ(i->y, 0);
    EXPECT_FLOAT_EQ(i->direction, 77);
    // Steps that would never arrive are refused with the path untouched.
    const size_t points = p->control.size();
    // Ordered comparisons with a NaN step are false, so a test for arrival could not succeed, and
    // in the next call finite steps bring an infinite goal no nearer.
    EXPECT_FALSE(Motion_LinearPath(i, path, 60, 0, NAN, -3, false));
    EXPECT_FALSE(Motion_PotentialPath(i, path, INFINITY, 0, 4, 2, -3, false));
    EXPECT_EQ(p->control.size(), points);
}

// ---- grids ----
std::vector<std::pair<float, float>> Points(const CPath* p) {
    std::vector<std::pair<float, float>> out;
    for (const PathPoint& q : p->control) out.push_back({q.x, q.y});
    return out;
}

TEST_F(MotionPlanning, GridPathsRunFromTheExactStartThroughCellCentresToTheExactGoal) {
    const int32_t g = MotionGrid_Create(0, 0, 5, 5, 10, 10);
    CPath path;
    // Both points lie in cell (0, 0), so the path is just start and goal, with no cell centre
    // between them.
    ASSERT_TRUE(MotionGrid_Path(g, &path, 2, 3, 7, 8, false));
    EXPECT_EQ(Points(&path), (std::vector<std::pair<float, float>>{{2, 3}, {7, 8}}));
    // Going from cell (0, 0) to (2, 2) takes four moves without diagonals, and several routes are
    // equally short. The expected points also fix which one is taken: down first, then right.
    ASSERT_TRUE(MotionGrid_Path(g, &path, 5, 5, 25, 25, false));
    EXPECT_EQ(Points(&path),
              (std::vector<std::pair<float, float>>{{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}));
    // A forbidden or outside goal: false, the path as it was.
    MotionGrid_Get(g)->At(4, 4) = -1;
    EXPECT_FALSE(MotionGrid_Path(g, &path, 5, 5, 45, 45, true));
    // 50 / 10 is column 5, one past the last of the five columns.
    EXPECT_FALSE(MotionGrid_Path(g, &path, 5, 5, 50, 5, true));
    EXPECT_EQ(path.control.size(), 5u);
    // Whatever the searches note in the cells must be gone afterwards, also when no path was
    // found.
    for (int32_t h = 0; h < 5; ++h)
        for (int32_t v = 0; v < 5; ++v) EXPECT_TRUE(MotionGrid_GetCell(g, h, v) == 0 || MotionGrid_GetCell(g, h, v) == -1);
    // Reading outside the grid, or from a grid that does not exist, gives -1, the same value as a
    // forbidden cell.
    EXPECT_EQ(MotionGrid_GetCell(g, 5, 0), -1);
    EXPECT_EQ(MotionGrid_GetCell(g + 1, 0, 0), -1);
}

TEST_F(MotionPlanning, GridCreationRectanglesInstancesDrawingAndCopies) {
    // The values are columns, rows, cell width and cell height. The last case has positive sizes
    // throughout but asks for 2^28 cells, which is refused too.
    for (auto bad : std::vector<std::vector<int32_t>>{{0, 5, 10, 10}, {5, 5, 0, 10}, {-1, 5, 10, 10}, {1 << 14, 1 << 14, 1, 1}}) {
        // Without the reset, a message left by the previous case would satisfy the check.
        Error_ResetState();
        EXPECT_EQ(MotionGrid_Create(0, 0, bad[0], bad[1], bad[2], bad[3]), -1);
        EXPECT_NE(Error_LastMessage(), nullptr);
    }
    const int32_t g = MotionGrid_Create(0, 0, 4, 3, 10, 10);
    CGrid* grid = MotionGrid_Get(g);
    grid->SetRectangle(25, 15, 11, 5, -1);  // corners in any order, both inclusive
    // Cells are stored column after column, so with 3 rows cell (h, v) is at h * 3 + v. Columns
    // 1..2 and rows 0..1 are therefore places 3, 4, 6 and 7.
    std::vector<int32_t> want(12, 0);
    for (int h : {1, 2})
        for (int v : {0, 1}) want[size_t(h * 3 + v)] = -1;
    EXPECT_EQ(grid->cells, want);
    grid->SetRectangle(0, 0, 100, 100, 0);
    grid->SetRectangle(-9, 0, -1, 0, -1);  // just left of the grid: column 0 still, as the division truncates
    EXPECT_EQ(grid->At(0, 0), -1);
    grid->SetRectangle(-50, 0, -15, 0, -1);
    // Column 0 still holds the -1 from the rectangle before, so column 1 is the one read: the
    // rectangle wholly to the left, columns -5..-1, must not spill into it.
    EXPECT_EQ(grid->At(1, 0), 0);
    grid->SetRectangle(0, 0, 100, 100, 0);
    At(14, 14);  // box 10..17: cells (1, 1) only
    RValue args[3] = {Num(g), Num(obj), Num(0)};
    RValue r(0.0);
    F_MpGridAddInstances(r, nullptr, nullptr, 3, args);
    EXPECT_EQ(grid->At(1, 1), -1);
    // Cells hold 0 or -1, so values cannot cancel out and a sum of 0 means that these four are
    // free.
    EXPECT_EQ(grid->At(0, 0) + grid->At(2, 2) + grid->At(1, 0) + grid->At(0, 1), 0);

    const int32_t small = MotionGrid_Create(0, 0, 2, 2, 8, 8);
    RValue id = Num(small);
    // mp_grid_to_ds_grid is registered with one argument: without the second there is no destination.
    Error_ResetState();
    F_MpGridToDsGrid(r, nullptr, nullptr, 1, &id);
    EXPECT_STREQ(Error_LastMessage(), "Invalid source or destination grid");
    MotionGrid_Destroy(small);
    EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), small);  // the slot is reused
}

// An independent breadth-first search over the cells: steps from start to goal, -1 when unreachable.
int Distance(const CGrid& g, int hs, int vs, int hg, int vg, bool diagonal) {
    const int W = g.hcells, H = g.vcells;
    // The range is tested before the cell is read, so neighbours beyond the edge count as closed
    // without indexing outside the vector.
    auto open = [&](int h, int v) { return h >= 0 && v >= 0 && h < W && v < H && g.cells[size_t(h * H + v)] == 0; };
    std::vector<int> dist(size_t(W * H), -1);
    std::queue<std::pair<int, int>> q;
    dist[size_t(hs * H + vs)] = 0;
    q.push({hs, vs});
    while (!q.empty()) {
        auto [h, v] = q.front();
        q.pop();
        for (int dh = -1; dh <= 1; ++dh)
            for (int dv = -1; dv <= 1; ++dv) {
                if ((dh == 0 && dv == 0) || (!diagonal && dh != 0 && dv != 0)) continue;
                // A diagonal step needs both cells beside it open: going from (2, 2) to (3, 3)
                // requires (3, 2) and (2, 3).
                if (dh != 0 && dv != 0 && (!open(h + dh, v) || !open(h, v + dv))) continue;
                // The open test comes first because it also keeps the index into dist in range. A
                // distance already set is left alone, since a breadth-first search reaches each
                // cell first by a shortest way.
                if (!open(h + dh, v + dv) || dist[size_t((h + dh) * H + v + dv)] >= 0) continue;
                dist[size_t((h + dh) * H + v + dv)] = dist[size_t(h * H + v)] + 1;
                q.push({h + dh, v + dv});
            }
    }
    return dist[size_t(hg * H + vg)];
}

TEST_F(MotionPlanning, GridSearchesTakeAdjacentOpenStepsAsFewAsABreadthFirstSearch) {
    std::mt19937 rng(241);
    int found = 0;
    for (int trial = 0; trial < 300; ++trial) {
        // Widths run from 12 to 20 and heights from 9 to 15, so most grids are not square and a
        // mix-up of columns and rows would show.
        const int W = 12 + trial % 9, H = 9 + trial % 7, cell = 8;
        const int32_t id = MotionGrid_Create(-16, 24, W, H, cell, cell);
        CGrid& g = *MotionGrid_Get(id);
        for (int32_t& c : g.cells) c = std::uniform_int_distribution<int>(0, 99)(rng) < 30 ? -1 : 0;
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const int hs = pick(W), vs = pick(H), hg = pick(W), vg = pick(H);
        // The two ends are opened after the random fill, and before the copy below is taken, so a
        // failed search means that no way exists, not that an end was forbidden.
        g.At(hs, vs) = 0;
        g.At(hg, vg) = 0;
        const bool diagonal = trial % 2 == 1;
        const std::vector<int32_t> before = g.cells;
        CPath path;
        // The ends fall on any pixel of their cells, not just the centre: with left -16, column 3
        // gives x 8..15.
        const int32_t xs = g.left + hs * cell + pick(cell), ys = g.top + vs * cell + pick(cell);
        const int32_t xg = g.left + hg * cell + pick(cell), yg = g.top + vg * cell + pick(cell);
        const bool ok = MotionGrid_Path(id, &path, xs, ys, xg, yg, diagonal);
        EXPECT_EQ(g.cells, before);  // only 0 and -1, as they were
        const int want = Distance(g, hs, vs, hg, vg, diagonal);
        SCOPED_TRACE(trial);
        ASSERT_EQ(ok, want >= 0);
        // An unreachable trial skips the destroy at the loop's end and leaves its grid to
        // TearDown, which frees them all.
        if (!ok) continue;
        ++found;
        ASSERT_GE(path.control.size(), 2u);
        EXPECT_EQ(path.control.front().x, xs);
        EXPECT_EQ(path.control.back().y, yg);
        // A path of n moves has n + 1 points. When start and goal share a cell the distance is 0,
        // yet the path still holds both ends, hence at least 1.
        EXPECT_EQ(int(path.control.size()) - 1, std::max(want, 1));
        int ph = hs, pv = vs;
        for (const PathPoint& p : path.control) {
            // This turns a point back into its cell: x 12 with left -16 gives 28 / 8 = 3.5, so
            // column 3.
            const int h = int(std::floor((p.x - float(g.left)) / float(cell)));
            const int v = int(std::floor((p.y - float(g.top)) / float(cell)));
            ASSERT_EQ(g.At(h, v), 0);
            const int dh = h - ph, dv = v - pv;
            EXPECT_LE(std::abs(dh), 1);
            EXPECT_LE(std::abs(dv), 1);
            if (!diagonal) {
                EXPECT_LE(std::abs(dh) + std::abs(dv), 1);
            }
            if (dh != 0 && dv != 0) {
                EXPECT_EQ(g.At(ph + dh, pv), 0);  // no cut corner
                EXPECT_EQ(g.At(ph, pv + dv), 0);
            }
            ph = h;
            pv = v;
        }
        MotionGrid_Destroy(id);
    }
    // The path checks run only for reachable trials, so this makes sure that enough of the 300 got
    // that far.
    EXPECT_GT(found, 100);
}
}  // namespace
