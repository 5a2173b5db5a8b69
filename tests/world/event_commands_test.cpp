// Event performing through the command table: the nesting limit, the collision lookup through the other
// object's ancestors, the filter while a room change is pending, and the creation order.
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "core/run_state.h"
#include "engine/frame_loop.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"

namespace {
class EventCommands : public WorldFixture {};

TEST_F(EventCommands, ThirtyTwoNestedEventsRunAndTheThirtyThirdIsReported) {
    const int32_t a = AddObject("A");
    static int runs = 0;
    runs = 0;
    On(a, 7, 10, [a](CInstance* self) {
        ++runs;
        PerformEvent(self, self, a, 7, 10);
    });
    StartGame();
    CInstance* i = Create(a);
    const ErrorHooks saved = Error_GetHooks();
    EXPECT_TRUE(PerformEvent(i, i, a, 7, 10));
    Error_SetHooks(saved);
    EXPECT_EQ(runs, 32);
    EXPECT_STREQ(Error_LastMessage(),
                 "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(Event_PerformDepth(), 0);
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_QUIT);
}

TEST_F(EventCommands, ACollisionEventIsFoundThroughTheOthersParent) {
    const int32_t parent = AddObject("P");
    const int32_t child = AddObject("C", parent);
    const int32_t a = AddObject("A");
    On(a, 4, parent);
    StartGame();
    CInstance* i = Create(a);
    CInstance* o = Create(child);
    log.clear();
    EXPECT_TRUE(Event_Perform(i, o, 4, child));
    // A has only a Collision event with the parent; it runs as the event performed (with the child).
    EXPECT_EQ(Joined(), "A Collision" + std::to_string(child));
    log.clear();
    EXPECT_FALSE(Event_Perform(i, i, 4, a));
}

TEST_F(EventCommands, APendingRoomChangeLetsOnlySomeEventsOfPersistentInstancesRun) {
    const int32_t a = AddObject("A");
    for (int type : {0, 1, 3, 7, 12, 14}) On(a, type, 0);
    StartGame();
    CInstance* plain = Create(a);
    CInstance* kept = Create(a);
    kept->persistent = 1;
    EXPECT_EQ(Joined(), "A PreCreate, A Create, A PreCreate, A Create");  // Pre-Create first
    log.clear();
    Run_RequestRoomChange(0);
    for (CInstance* i : {plain, kept})
        for (int type : {3, 0, 7, 12}) Event_Perform(i, i, type, 0);
    EXPECT_EQ(Joined(), "A CleanUp, A Create, A Other0, A CleanUp");
}
}  // namespace
