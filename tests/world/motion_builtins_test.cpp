// Motion built-ins on the calling instance: wrapping round the room, starting and ending paths, and the
// path check of path-writing motion planning.
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "core/value.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/path.h"
#include "world/room.h"

namespace {
class MotionBuiltins : public WorldFixture {
protected:
    // The instance is passed in both instance slots of the handler. The result starts as the
    // number 0, so a handler that writes nothing hands 0 back, which the deleted-path test relies
    // on.
    RValue CallOn(BuiltinHandler h, CInstance* self, std::vector<RValue> args) {
        RValue r(0.0);
        h(r, self, self, int(args.size()), args.data());
        return r;
    }
};

TEST_F(MotionBuiltins, MoveWrapTakesAnInstanceRoundTheRoom) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a, -1, 5);
    ASSERT_EQ(Room_Running()->width, 640);
    struct Case {
        float from, to;
    } cases[] = {{-1, 639}, {641, 1}, {320, 320}};
    for (const Case& c : cases) {
        // With a margin of 0 and a width of 640, -1 becomes -1 + 640 = 639 and 641 becomes 1,
        // while 320 stays. The y of -7 lies outside the room as well, so vertical wrapping done by
        // mistake would show.
        inst->SetPosition(c.from, -7);
        CallOn(F_MoveWrap, inst, {testsupport::Bool(1), testsupport::Bool(0), testsupport::Num(0)});
        EXPECT_EQ(inst->x, c.to) << c.from;
        EXPECT_EQ(inst->y, -7);  // vertical wrapping not asked
    }
}

TEST_F(MotionBuiltins, PathStartEndAndPlanningOnADeletedPath) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* inst = Create(a, 50, 50);
    const int32_t path = Path_Add();
    // The path starts at (10, 20), away from the instance at (50, 50), so the x of 10 checked
    // below can only come from the path.
    Path_Get(path)->AddPoint(10, 20, 100);
    Path_Get(path)->AddPoint(30, 20, 100);
    CallOn(F_PathStart, inst, {testsupport::Num(path), testsupport::Num(2), testsupport::Num(0), testsupport::Bool(1)});
    EXPECT_EQ(inst->path_index, path);
    EXPECT_EQ(inst->x, 10);  // absolute: moved to the path's start
    CallOn(F_PathEnd, inst, {});
    EXPECT_EQ(inst->path_index, -1);
    // Ending the path lets go of it but does not put the instance back at 50.
    EXPECT_EQ(inst->x, 10);

    // The number in path outlives the path itself, so the planner below is given an index with
    // nothing behind it.
    Path_Delete(path);
    const RValue r = CallOn(F_MpLinearPath, inst,
                            {testsupport::Num(path), testsupport::Num(0), testsupport::Num(0), testsupport::Num(4),
                             testsupport::Bool(0)});
    EXPECT_STREQ(Error_LastMessage(), "Trying to assign to a non-existing path.");
    EXPECT_EQ(r.kind, RValue(0.0).kind);
    EXPECT_EQ(r.val, 0.0);  // the result is left as it was
}
}  // namespace
