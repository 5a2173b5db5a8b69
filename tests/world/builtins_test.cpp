// The instance built-ins and the room and game flow built-ins, called as the interpreter calls them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/ref_array.h"
#include "core/run_state.h"
#include "core/script_object.h"
#include "core/value.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "core/timing.h"
#include "support/world_fixture.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/game_save.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"
#include "lib/fn_debug.h"

namespace {
// Calls the instance, room and game flow built-ins with hand-made arguments and checks the
// returned number, the instance flags, the event log and the requested room change. Call wraps a
// handler that takes self, other, a count and an argument block; the Direct_ functions are called
// without it. Destroying, activating and changing objects take effect in stages: flags and pending
// lists change at once, while UpdateActiveLists or RemoveDestroyedInstances settles the room's
// lists later, so several tests look at both sides of that step.
class Builtins : public WorldFixture {
protected:
    // Arguments in their own heap block, so that a read past the count is caught.
    std::unique_ptr<RValue[]> Args(std::initializer_list<double> values) {
        auto args = std::make_unique<RValue[]>(values.size());
        size_t i = 0;
        for (double v : values) RValue_SetReal(&args[i++], v);
        return args;
    }
    // Boxes of 10 x 10 pixels from each instance's position: the objects' sprite is 10 x 10 with its
    // origin at the top left.
    static void BoxesFromPositions() {
        // The edges are inclusive, so right = 9 makes a box ten pixels wide. The objects are given
        // sprite 0, so this has to be the first sprite a test adds.
        AddSprite({.right = 9, .bottom = 9});
        // Stops at the first index without an object; objects added after this call keep the
        // sprite they came with.
        for (int32_t o = 0; Object_Get(o); ++o) Object_Get(o)->sprite = 0;
    }
    double Call(BuiltinHandler f, CInstance* self, std::initializer_list<double> values) {
        auto args = Args(values);
        RValue result;
        f(result, self, nullptr, int(values.size()), args.get());
        // -999 marks a result that is not a real, so a comparison with an expected number fails
        // instead of reading the payload of another kind.
        const double v = result.Kind() == VALUE_REAL ? result.val : -999;
        RValue_ReleaseToUndefined(&result);
        return v;
    }
};

TEST_F(Builtins, DestroyRunsDestroyOnceAndWithoutPerfOnlyCleanUp) {
    const int32_t a = AddObject("A");
    On(a, 1, 0);
    On(a, 12, 0);
    StartGame();
    CInstance* self = Create(a);
    CInstance* other = Create(a);
    Call(F_InstanceDestroy, self, {});
    // The second call finds the instance already marked, so neither event runs again.
    Call(F_InstanceDestroy, self, {});
    EXPECT_EQ(Joined(), "A Destroy, A CleanUp");
    EXPECT_TRUE(self->marked);
    EXPECT_EQ(Call(F_InstanceNumber, self, {-1}), 0);  // a destroyed instance no longer counts itself
    log.clear();
    // The second argument, 0, leaves out the Destroy event, but CleanUp still runs.
    Call(F_InstanceDestroy, self, {double(other->id), 0});
    EXPECT_EQ(Joined(), "A CleanUp");
    // Destroyed instances stay in the room's lists, marked and counted, until
    // RemoveDestroyedInstances takes them out and brings the count back to 0.
    EXPECT_EQ(Event_DestroyedCount(), 2);
    Room_Running()->RemoveDestroyedInstances();
    EXPECT_EQ(Room_Running()->activeInstances.count, 0);
    EXPECT_EQ(Event_DestroyedCount(), 0);
}

TEST_F(Builtins, FindCountsLiveInstancesAndNumberCountsPendingChanges) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    StartGame();
    CInstance* first = Create(a);
    CInstance* second = Create(a);
    // Marked by hand, with no events run, to show that the flag alone hides an instance from find
    // and exists.
    first->marked = 1;
    EXPECT_EQ(Call(F_InstanceFind, nullptr, {double(a), 0}), second->id);
    EXPECT_EQ(Call(F_InstanceFind, nullptr, {double(a), 1}), -4);
    EXPECT_EQ(Call(F_InstanceExists, nullptr, {double(first->id)}), 0);
    EXPECT_EQ(Call(F_InstanceExists, nullptr, {double(a)}), 1);
    Command_InstanceChange(second, b, false);
    EXPECT_EQ(Call(F_InstanceNumber, nullptr, {double(b)}), 1);  // from the pending object-change list
    EXPECT_EQ(Call(F_InstanceNumber, nullptr, {-3}), 1);
    // Unlike find, this goes by place in the room's list: the marked first instance still holds
    // place 0, so place 1 is the second one.
    EXPECT_EQ(Call(F_InstanceIdGet, nullptr, {1}), second->id);
    EXPECT_EQ(Call(F_InstanceIdGet, nullptr, {2}), -4);
}

TEST_F(Builtins, NearestAndFurthestKeepTheEarlierOfEquals) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* left = Create(a, -10, 0);
    Create(a, 10, 0);
    CInstance* far = Create(a, 100, 0);
    // The instances at -10 and 10 are equally far from 0, and the one created first wins.
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(a)}), left->id);
    EXPECT_EQ(Call(F_InstanceFurthest, nullptr, {0, 0, -3}), far->id);
    EXPECT_EQ(Call(F_InstanceNearest, nullptr, {0, 0, double(left->id)}), -4);  // an id is no candidate list
}

TEST_F(Builtins, RegionDeactivationKeepsAnEdgeTouchingInstanceWhenInsideIsFalse) {
    const int32_t a = AddObject("A");
    StartGame();
    BoxesFromPositions();
    CInstance* touching = Create(a, 100, 0);  // box 100..109 touches the region's right edge at 100
    CInstance* away = Create(a, 200, 0);
    CInstance* self = Create(a, 300, 0);
    // The arguments are left, top, width, height, inside and notme. With inside 0 the instances
    // outside the region go, and touching the edge at 100 is enough to stay.
    Call(F_InstanceDeactivateRegion, self, {0, 0, 100, 100, 0, 1});
    EXPECT_FALSE(touching->deactivated);
    EXPECT_TRUE(away->deactivated);
    EXPECT_FALSE(self->deactivated);  // notme: outside too, but activated again
    UpdateActiveLists();
    EXPECT_EQ(Room_Running()->deactivatedInstances.count, 1);

    // This region runs from 150 to 250, so it reaches the box at 200 to 209.
    Call(F_InstanceActivateRegion, nullptr, {150, 0, 100, 100, 1});
    EXPECT_FALSE(away->deactivated);
    UpdateActiveLists();
    Call(F_InstanceDeactivateRegion, nullptr, {0, 0, 100, 100, 1, 0});
    EXPECT_TRUE(touching->deactivated);  // inside: the touching one goes
}

TEST_F(Builtins, TheSpecialRegionReadsOnlyTheArgumentsItWasGiven) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    StartGame();
    BoxesFromPositions();
    CInstance* ia = Create(a, 500, 500);
    CInstance* ib = Create(b, 500, 500);
    // Registered with five arguments: inside is the fifth; notme, keep and always are absent.
    Call(F_InstanceDeactivateRegionSpecial, ia, {0, 0, 10, 10, 0});
    EXPECT_TRUE(ia->deactivated);
    EXPECT_TRUE(ib->deactivated);
    // Both are brought back and the lists settled, so the second half starts with two active
    // instances.
    ia->SetDeactivated(false);
    ib->SetDeactivated(false);
    UpdateActiveLists();
    // With all eight: keep A, always B, inside true (nothing touches the region).
    auto args = std::make_unique<RValue[]>(8);
    // Gives 0, 0, 10, 10 for the region, then inside 1 and notme 0. Slots 6 and 7 are filled by
    // the next loop.
    for (int i = 0; i < 6; ++i) RValue_SetReal(&args[i], i == 4 ? 1 : (i == 2 || i == 3 ? 10 : 0));
    for (int k : {6, 7}) {
        RValue_ReleaseToUndefined(&args[k]);
        RValue cell;
        RValue_SetReal(&cell, k == 6 ? a : b);
        // Storing at index 0 turns the undefined slot into an array of one element: object A to
        // keep, or object B to deactivate always.
        Array_SetValue(&args[k], &cell, 0);
    }
    RValue result;
    F_InstanceDeactivateRegionSpecial(result, nullptr, nullptr, 8, args.get());
    // Inside is true and both boxes lie at 500, far from the region, so B can only have gone
    // through the always list.
    EXPECT_FALSE(ia->deactivated);
    EXPECT_TRUE(ib->deactivated);
    for (int k = 0; k < 8; ++k) RValue_ReleaseToUndefined(&args[k]);
}

TEST_F(Builtins, ActivationOfSelfCountsAsAChangeAndDeactivateAllSparesTheCaller) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* self = Create(a);
    CInstance* other = Create(a);
    // The target -1 is the caller, which is already active, yet an entry is queued all the same.
    Call(F_InstanceActivateObject, self, {-1});
    EXPECT_EQ(Step_PendingLists().activation.count, 1);
    UpdateActiveLists();
    Call(F_InstanceDeactivateAll, self, {1});
    EXPECT_FALSE(self->deactivated);
    EXPECT_TRUE(other->deactivated);
    UpdateActiveLists();
    Call(F_InstanceActivateObject, nullptr, {double(a)});
    EXPECT_FALSE(other->deactivated);
}

TEST_F(Builtins, CreateLayerWithoutTheLayerOrTheObjectGivesNoone) {
    const int32_t a = AddObject("A");
    On(a, 0, 0);
    StartGame();
    EXPECT_EQ(Call(F_InstanceCreateLayer, nullptr, {0, 0, 5, double(a)}), -4);
    EXPECT_EQ(debugTap.text, "Specified layer does not exist\n");
    // Layer 5 is missing here too, but the error reported is the one about the object.
    EXPECT_EQ(Call(F_InstanceCreateLayer, nullptr, {0, 0, 5, 99}), -4);
    EXPECT_STREQ(Error_LastMessage(), "Creating instance for non-existing object: 99");
    // Plain creation reports a missing object with -1, where the layer version gives -4.
    EXPECT_EQ(Call(F_InstanceCreate, nullptr, {0, 0, 99}), -1);
    const double id = Call(F_InstanceCreateDepth, nullptr, {4, 5, -7, double(a)});
    CInstance* made = InstanceMap_Find(int32_t(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->depth, -7.0f);
    EXPECT_EQ(Joined(), "A Create");
    EXPECT_TRUE(made->created);

    // With the collector on the create built-ins give the instance itself.
    GeneralHeader_SetInfoFlags(0x8000);
    auto args = Args({0, 0, double(a)});
    RValue result;
    F_InstanceCreate(result, nullptr, nullptr, 3, args.get());
    EXPECT_EQ(result.Kind(), VALUE_OBJECT);
    EXPECT_EQ(reinterpret_cast<CInstance*>(result.pObj)->object_index, a);
    // The flag is global to the run and has to be off again for later tests. The result still
    // points at an instance in the room, so its kind is overwritten rather than released.
    GeneralHeader_SetInfoFlags(0);
    result.kind = VALUE_UNDEFINED;
}

TEST_F(Builtins, CopyTakesVariablesAndANewIdWithoutCreateUnlessAsked) {
    const int32_t a = AddObject("A");
    On(a, 0, 0);
    StartGame();
    CInstance* self = Create(a, 3, 4);
    self->SetAlarm(2, 7);
    // Drops the Create event of the original, so that anything logged from here on comes from the
    // copies.
    log.clear();
    const double id = Call(F_InstanceCopy, self, {0});
    CInstance* copy = InstanceMap_Find(int32_t(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id, self->id);
    EXPECT_EQ(copy->GetAlarm(2), 7);
    EXPECT_EQ(copy->x, 3.0f);
    EXPECT_EQ(Joined(), "");
    Call(F_InstanceCopy, self, {1});
    EXPECT_EQ(Joined(), "A Create");
}

TEST_F(Builtins, RoomRequestsAndTheirChecks) {
    StartGame(2);
    Call(F_RoomGoto, nullptr, {1});
    Call(F_RoomGoto, nullptr, {0});
    EXPECT_EQ(Run_RoomChangeRequest(), 0);  // one code is held: the last request wins
    // There are two rooms, 0 and 1. A step past either end gives -1, and so does a room that is
    // not in the order, such as 7.
    EXPECT_EQ(Call(F_RoomNext, nullptr, {0}), 1);
    EXPECT_EQ(Call(F_RoomNext, nullptr, {1}), -1);
    EXPECT_EQ(Call(F_RoomPrevious, nullptr, {0}), -1);
    EXPECT_EQ(Call(F_RoomPrevious, nullptr, {1}), 0);
    EXPECT_EQ(Call(F_RoomNext, nullptr, {7}), -1);
    Call(F_GameEnd, nullptr, {});
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
    Call(F_GameRestart, nullptr, {});
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_RESTART);
    EXPECT_EQ(Call(F_TransitionExists, nullptr, {3}), -1);
    Call(F_RoomGoto, nullptr, {7});
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_QUIT);
    EXPECT_EQ(mainTap.text.find("Unexisting room number: 7") != std::string::npos, true);
    // Clears the error state and the pending request, so that the message and the quit checked
    // next come from F_RoomGotoNext.
    Error_ResetState();
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    Step_SetCurrentRoom(1);
    Call(F_RoomGotoNext, nullptr, {});
    EXPECT_STREQ(Error_LastMessage(), "Moving to next room after the last room.");
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_QUIT);
    Error_ResetState();
    Step_SetCurrentRoom(0);
    Call(F_RoomGotoNext, nullptr, {});
    EXPECT_EQ(Run_RoomChangeRequest(), 1);
    // A restart is requested as a change to the current room's own number, here 0.
    Call(F_RoomRestart, nullptr, {});
    EXPECT_EQ(Run_RoomChangeRequest(), 0);
}

// Time in microseconds that moves only when the clock is read or slept on, so the test does not
// really wait.
struct FakeClock {
    int64_t now = 0;
};
TEST_F(Builtins, SleepStopsAtThreeSecondsOnTheInjectedClock) {
    FakeClock clock;
    TimingClock c;
    // Each read moves time on by 100 microseconds, so a loop that polls the clock for its deadline
    // comes to an end.
    c.now = [](void* ctx) { return static_cast<FakeClock*>(ctx)->now += 100; };
    c.coarseSleep = [](int64_t us, void* ctx) { static_cast<FakeClock*>(ctx)->now += us; };
    c.ctx = &clock;
    Timing_SetClock(c);
    // 5000 milliseconds are asked for, and the sleep ends at 3000000 microseconds. The upper bound
    // leaves 100000 for the steps that reading the clock adds.
    Call(F_Sleep, nullptr, {5000});
    EXPECT_GE(clock.now, 3000000);
    EXPECT_LT(clock.now, 3100000);
    // The injected clock points at a local variable, so the default has to be back before the test
    // returns.
    Timing_SetClock(TimingClock());
}
TEST_F(Builtins, TheDirectEntriesOfCompiledCode) {
    const int32_t a = AddObject("A");
    On(a, 1, 0);
    On(a, 12, 0);
    StartGame();
    CInstance* self = Create(a);
    CInstance* other = Create(a);
    // -2 stands for other, the second instance passed in.
    EXPECT_TRUE(Direct_InstanceExists(self, other, -2));
    EXPECT_EQ(Direct_InstanceNumber(self, other, a), 2);
    RValue values[2];
    RValue_SetReal(&values[0], other->id);
    // False as the second value leaves out the Destroy event, as the 0 does in the handler form.
    RValue_SetBool(&values[1], false);
    Direct_InstanceDestroy(self, other, 2, values);
    EXPECT_EQ(Joined(), "A CleanUp");
    Direct_InstanceDestroy(self, other, 0, nullptr);  // no value: self, with its Destroy event
    EXPECT_EQ(Joined(), "A CleanUp, A Destroy, A CleanUp");
    EXPECT_FALSE(Direct_InstanceExists(self, other, a));
    Direct_GameEnd();
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
}

// The position commands answer through the instances in the room: none without a box, the one whose
// box holds the point otherwise.
TEST_F(Builtins, PositionCommandsAnswerThroughTheInstancesInTheRoom) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* i = Create(a, 5, 5);  // no sprite: no box
    EXPECT_FALSE(Command_PlaceMeeting(i, a, 5, 5));
    EXPECT_EQ(Command_CollisionLine(i, 0, 0, 9, 9, -3, true, false, nullptr), nullptr);
    EXPECT_FALSE(Direct_PositionMeeting(i, nullptr, 5, 5, a));
    BoxesFromPositions();
    // The instance was created before its object got the sprite, so it has to be given one itself
    // before it has a box.
    i->SetSpriteIndex(0);  // box 5..14
    EXPECT_TRUE(Direct_PositionMeeting(i, nullptr, 5, 5, a));
    // The far corner still belongs to the box: 14 is inside, while 4 on the near side is already
    // outside.
    EXPECT_TRUE(Direct_PositionMeeting(i, nullptr, 14, 14, a));
    EXPECT_FALSE(Direct_PositionMeeting(i, nullptr, 4, 5, a));
    EXPECT_FALSE(Direct_PositionMeeting(i, nullptr, 5, 5, AddObject("B")));
}
TEST_F(Builtins, CodeRunningWithAScriptObjectAsSelfHasNoInstance) {
    const int32_t a = AddObject("A");
    On(a, 1, 0);
    StartGame();
    CInstance* inst = Create(a);
    QDObjectBase* plain = QDObjectBase_Alloc(0, VALUE_UNSET, false);
    // Only the base object exists behind this pointer, so the built-ins must find out that it is
    // no instance before they touch any instance field.
    CInstance* self = reinterpret_cast<CInstance*>(plain);  // as room creation code runs with the global object
    Call(F_InstanceDestroy, self, {});
    EXPECT_EQ(Call(F_InstanceNumber, self, {-1}), 0);
    EXPECT_EQ(Call(F_InstanceCopy, self, {0}), -4);
    // The caller is to be spared, but it is no instance, so there is nobody to spare and A is
    // deactivated.
    Call(F_InstanceDeactivateAll, self, {1});
    EXPECT_TRUE(inst->deactivated);
    EXPECT_EQ(Joined(), "");
    QDObjectBase_Free(plain);
}
}  // namespace
