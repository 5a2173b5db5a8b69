// The game step and the room changes: the phase order, a room change cutting the step short, persistent
// instances carried between rooms, the freeze of an inactive window, and the start-up wiring.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/game_load.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "io/async_events.h"
#include "runner/dialogs.h"
#include "core/instance_fwd.h"
#include "core/run_state.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "engine/startup.h"
#include "runner/window.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "world/world_hooks.h"
#include "world/world_install.h"
#include "draw/room_views.h"
#include "world/run_values.h"

namespace {
class Step : public WorldFixture {
protected:
    static Step* self_;
    void SetUp() override {
        WorldFixture::SetUp();
        self_ = this;
        AddSprite({.right = 15, .bottom = 15});
    }
    // A step that notes "draw" in the log when it drew the room (the draw phase comes last).
    void StepNotingDraw() {
        const int64_t frames = DrawRoom_FrameNumber();
        DoAStep();
        if (DrawRoom_FrameNumber() == frames + 1) log.push_back("draw");
    }
    // An object B whose collision event with `a` logs "B Collision<a>" (made before the game starts).
    int32_t AddCollider(int32_t a) {
        const int32_t b = AddObject("B");
        On(b, 4, a);
        return b;
    }
    // A B instance over `inst`, both with a 16 x 16 mask: they meet in every collision phase.
    void Overlap(CInstance* inst, int32_t b) {
        inst->SetMaskIndex(0);
        Create(b, inst->x, inst->y)->SetMaskIndex(0);
    }
};
Step* Step::self_ = nullptr;

TEST_F(Step, PhasesRunInTheirOrder) {
    const int32_t a = AddObject("A");
    const int32_t b = AddCollider(a);
    for (auto [type, subtype] : {std::pair{3, 1}, {3, 0}, {3, 2}, {2, 0}, {5, 0}, {7, 0}, {7, 7}})
        On(a, type, subtype);
    // An answered dialog waits for the asynchronous phase; its map is async_load during the event only.
    static int32_t seenMap = -2;
    On(a, 7, kDialogEventSubtype, [](CInstance*) { seenMap = Dispatch_AsyncLoad(); });
    const int id = InputQuery_GetLoginAsync(Async_DialogResult, "user", "");
    char* answer = static_cast<char*>(QD_ALLOC(6, false));
    memcpy(answer, "ann#x", 6);
    InputQuery_PostLogin(id, 3, answer);
    StartGame();
    CInstance* inst = Create(a, -50, 10);
    inst->SetAlarm(0, 1);
    Overlap(inst, b);
    log.clear();
    Run_SetDrawEventsEnabled(true);
    StepNotingDraw();
    // Older mode without a sprite: the animation wraps by 0 frames every step (Animation End).
    EXPECT_EQ(Joined(),
              "A Other7, A BeginStep, A Alarm0, A Key0, A Step, A Other0, A Other63, B Collision0, A EndStep, draw");
    EXPECT_EQ(Run_StepCount(), 1);
    EXPECT_GE(seenMap, 0);
    EXPECT_EQ(Dispatch_AsyncLoad(), -1);
    InputQuery_Reset();
}

TEST_F(Step, ARoomChangeInBeginStepSkipsTheRestOfTheStepAndTheDrawing) {
    const int32_t a = AddObject("A");
    On(a, 3, 1, [](CInstance*) { Command_RoomGoto(1); });
    On(a, 3, 0);
    On(a, 3, 2);
    StartGame(2);
    Create(a);
    DoAStep();
    EXPECT_EQ(Joined(), "A BeginStep");
    EXPECT_EQ(Run_RoomChangeRequest(), 1);
    EXPECT_EQ(Run_StepCount(), 0);
    // With a change pending, only some events of a persistent instance or room would still run.
    Room_Running()->persistent = 0;
    log.clear();
    Event_Perform(Room_Running()->activeInstances.first, nullptr, 3, 0);
    EXPECT_EQ(Joined(), "");
}

TEST_F(Step, APersistentInstanceKeepsItsIdAcrossRoomsWithoutASecondCreate) {
    const int32_t p = AddObject("P");
    Object_Get(p)->flags |= OBJECT_FLAG_PERSISTENT;
    const int32_t q = AddObject("Q");
    On(p, 0, 0);
    On(p, 7, 4);  // Room Start
    On(p, 7, 5);  // Room End
    On(q, 0, 0);
    std::vector<int32_t> order = {Room_Add(), Room_Add()};
    Room_SetOrder(order);
    const int32_t id = Room_Get(0)->AddInstanceDefinition(10.9f, 20.2f, p);
    Room_Get(0)->AddInstanceDefinition(0, 0, q);
    Room_Get(1)->AddInstanceDefinition(0, 0, q);
    Run_StartGame();
    CInstance* first = InstanceMap_Find(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 10.0f);  // definitions keep whole positions
    first->SetAlarm(3, 9);
    EXPECT_EQ(Joined(), "P Create, Q Create, P Other4");
    log.clear();
    SwitchRoom(1);
    CInstance* carried = InstanceMap_Find(id);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->GetAlarm(3), 9);
    EXPECT_EQ(carried->x, 10.0f);
    EXPECT_EQ(Room_Running()->activeInstances.count, 2);
    EXPECT_EQ(Joined(), "P Other5, Q Create, P Other4");
    EXPECT_EQ(Step_State().currentRoom, 1);
}

TEST_F(Step, APersistentRoomIsNotCreatedTwice) {
    const int32_t q = AddObject("Q");
    On(q, 0, 0);
    std::vector<int32_t> order = {Room_Add(), Room_Add()};
    Room_SetOrder(order);
    Room_Get(0)->persistent = 1;
    const int32_t id = Room_Get(0)->AddInstanceDefinition(0, 0, q);
    Run_StartGame();
    SwitchRoom(1);
    EXPECT_EQ(InstanceMap_Find(id), nullptr);  // a kept room's instances leave the id table
    SwitchRoom(0);
    EXPECT_EQ(InstanceMap_Find(id), Room_Running()->activeInstances.first);
    EXPECT_EQ(Joined(), "Q Create");
}

TEST_F(Step, AFrozenGameRunsNoEventsWhileItsWindowIsInactive) {
    const int32_t a = AddObject("A");
    const int32_t b = AddCollider(a);
    On(a, 3, 0);
    On(a, 7, 7);
    StartGame();
    Overlap(Create(a), b);
    log.clear();
    Options_SetBit(15, true);
    Window_SetActive(false);
    Run_SetDrawEventsEnabled(true);
    StepNotingDraw();
    EXPECT_EQ(Joined(), "");
    Window_SetActive(true);
    StepNotingDraw();
    EXPECT_EQ(Joined(), "A Other7, A Step, B Collision0, draw");
}

TEST_F(Step, TheGameEndsThroughItsRoomsEndAndGameEndEvents) {
    const int32_t a = AddObject("A");
    On(a, 7, 2);  // Game Start
    On(a, 7, 3);  // Game End
    On(a, 7, 5);  // Room End
    const int32_t room = Room_Add();
    Room_SetOrder({room});
    Room_Get(room)->AddInstanceDefinition(0, 0, a);
    Run_StartGame();
    World_EndGame();
    EXPECT_EQ(Joined(), "A Other2, A Other5, A Other3");
    EXPECT_EQ(Room_Running(), nullptr);
    EXPECT_EQ(InstanceMap_Count(), 0);
}

TEST_F(Step, AnEmptyRoomOrderEndsTheGameAndAMissingRoomIsReported) {
    Run_StartGame();
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
    Room_SetOrder({4});
    Run_StartGame();
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_QUIT);
    EXPECT_STREQ(Error_LastMessage(), "Unexisting room number: 4");
}

TEST(WorldInstall, TheStartUpWiresTheReadersAndTheInstanceWorld) {
    World_Install();
    EXPECT_EQ(Engine_ChunkReader(asset::kTagOBJT), &Object_Load);
    EXPECT_EQ(Engine_ChunkReader(asset::kTagROOM), &Room_Load);
    EXPECT_NE(Instance_World(), nullptr);
    Instance_SetWorld(nullptr);
}
}  // namespace
