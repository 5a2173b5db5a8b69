// The per-step dispatchers, seen through the events they run (the input phases with the real input
// state, fed as the window's messages feed it).
#include <gtest/gtest.h>

#include "core/code.h"
#include "core/error_report.h"
#include "core/compiled_link.h"
#include "input/input_events.h"
#include "input/input_test_util.h"
#include "packer/lib/asset_writer.h"
#include "platform/pads/pads.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
class Dispatch : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        inputtest::ResetInput();
    }
    void TearDown() override {
        IO_Clear();
        WorldFixture::TearDown();
    }
};

// Sprite 0: a 9x9 box with its origin in the middle, so an instance covers the points within 4 pixels.
void UseCentredSprite() {
    WorldFixture::AddSprite({.right = 8, .bottom = 8, .xOrigin = 4, .yOrigin = 4});
}

TEST_F(Dispatch, AlarmsCountDownAndFireOnReachingZero) {
    const int32_t a = AddObject("A");
    On(a, 2, 0);
    On(a, 2, 1);
    StartGame();
    CInstance* i = Create(a);
    i->SetAlarm(0, 0);
    i->SetAlarm(1, 1);
    HandleAlarm();
    EXPECT_EQ(Joined(), "A Alarm1");
    EXPECT_EQ(i->GetAlarm(0), -1);  // at 0 it went to -1 without firing
    EXPECT_EQ(i->GetAlarm(1), 0);
    HandleAlarm();
    EXPECT_EQ(Joined(), "A Alarm1");
    EXPECT_EQ(i->GetAlarm(1), -1);
}

TEST_F(Dispatch, AnInstanceMadeDuringAPassWaitsForTheNextPass) {
    const int32_t a = AddObject("A");
    CInstance* made = nullptr;
    On(a, 2, 0, [&](CInstance*) {
        if (!made) {
            made = Command_InstanceCreate(0, 0, 0);
            made->SetAlarm(0, 1);
        }
    });
    StartGame();
    Create(a)->SetAlarm(0, 1);
    HandleAlarm();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(made->GetAlarm(0), 1);  // not counted down in the pass it was made in
    HandleAlarm();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Dispatch, KeysGiveKeyboardEveryStepPressOnceReleaseOnceAndNothingAbove128) {
    const int32_t a = AddObject("A");
    for (int k : {65, 200, 0, 1}) {
        On(a, 5, k);
        On(a, 9, k);
        On(a, 10, k);
    }
    StartGame();
    Create(a);
    // One frame: the window's key messages (down > 0, up < 0), then the keyboard phase.
    auto step = [&](std::initializer_list<int> messages) {
        for (int m : messages) {
            if (m > 0) IO_OnKeyDown(m, false);
            else IO_OnKeyUp(-m);
        }
        inputtest::Step();
        log.clear();
        DispatchKeyboardEvents();
        return Joined();
    };
    EXPECT_EQ(step({}), "A Key0, A Press0, A Release0");
    EXPECT_EQ(step({65}), "A Key65, A Press65, A Key1, A Press1, A Release0");
    EXPECT_EQ(step({}), "A Key65, A Key1, A Press0, A Release0");
    EXPECT_EQ(step({-65}), "A Release65, A Key0, A Press0, A Release1");
    // Key 200 is held and pressed, but no list goes past subtype 128: only the any-key events run.
    EXPECT_EQ(step({200}), "A Key1, A Press1, A Release0");
}

TEST_F(Dispatch, JoystickTwoLeftWithButtonThreeGivesTheTwoMouseEvents) {
    const int32_t a = AddObject("A");
    for (int s = 16; s <= 43; ++s) On(a, 6, s);
    StartGame();
    Create(a);
    ScriptedPads pads;
    pads.present[1] = true;
    pads.state[1].x = 10000;
    pads.state[1].y = 32768;
    pads.state[1].buttons = 1u << 2;
    Pads_SetDriver(&pads);
    HandleJoysticks();
    EXPECT_EQ(Joined(), "A Mouse31, A Mouse38");
    pads.failRead[1] = true;  // a failing read gives no events this step
    log.clear();
    HandleJoysticks();
    EXPECT_EQ(Joined(), "");
    Pads_SetDriver(nullptr);
}

TEST_F(Dispatch, GamesWithoutJoystickEventsNeverAskForJoysticks) {
    const int32_t a = AddObject("A");
    StartGame();
    Create(a);
    ScriptedPads pads;
    pads.present[0] = true;
    Pads_SetDriver(&pads);
    HandleJoysticks();
    HandleJoysticks();
    EXPECT_EQ(pads.presenceQueries + pads.reads, 0);
    Pads_SetDriver(nullptr);
}

TEST_F(Dispatch, OutsideRoomRunsOncePerExitAndBoundaryEveryStep) {
    const int32_t a = AddObject("A");
    On(a, 7, 0);
    On(a, 7, 1);
    StartGame();
    CInstance* i = Create(a, -10, 50);  // no sprite: its position decides
    HandleOther();
    HandleOther();
    EXPECT_EQ(Joined(), "A Other0, A Other1, A Other1");
    i->x = 100;
    HandleOther();
    i->x = 700;
    HandleOther();
    EXPECT_EQ(Joined(), "A Other0, A Other1, A Other1, A Other0, A Other1");
}

TEST_F(Dispatch, ViewsReportInstancesOutsideThem) {
    const int32_t a = AddObject("A");
    On(a, 7, 40);
    On(a, 7, 41);
    StartGame();
    CRoom* room = Room_Running();
    room->enableViews = 1;
    room->views[0].visible = 1;
    room->views[0].xview = 0;
    room->views[0].wview = 100;
    room->views[0].hview = 100;
    room->views[1].visible = 1;
    room->views[1].xview = 200;
    room->views[1].wview = 100;
    room->views[1].hview = 100;
    room->views[1].angle = 45;  // a turned view: its quad decides
    Create(a, 50, 50);
    HandleOther();
    EXPECT_EQ(Joined(), "A Other41");
    log.clear();
    Create(a, 250, 50);  // in the turned view's centre
    Create(a, 299, 1);   // inside that view's rectangle, outside its turned quad
    HandleOther();
    EXPECT_EQ(Joined(), "A Other40, A Other40, A Other41, A Other41");
}

// A time line read from a packed file with moments at 10, 11 and 30, whose code records what ran.
const float kMoments[] = {10, 11, 30};
std::vector<std::pair<int32_t, int32_t>> g_moments;  // (instance id, moment)
bool g_momentMovesPosition = false;

void MomentBody(CInstance* self, CInstance*) {
    if (g_momentMovesPosition) {
        self->timeline_position = 5;
        return;
    }
    int32_t m = 0;
    while (m < 3 && kMoments[m] != float(Error_EventContext().eventSubtype)) ++m;  // the moment's time names it
    g_moments.emplace_back(self->id, m);
}
CompiledFunctionEntry g_MomentEntry{"dispatch_test_moment", reinterpret_cast<void (*)()>(&MomentBody)};

class TimeLines : public Dispatch {
protected:
    void SetUp() override {
        Dispatch::SetUp();
        g_moments.clear();
        g_momentMovesPosition = false;
        TimeLine_Init();
        packer::AssetWriter w;
        for (const char* name : {"m0", "m1", "m2"}) w.AddCode({.name = name, .bytecode = {0, 0, 0, 0}});
        w.AddTimeline({.name = "t", .moments = {{10, 0}, {11, 1}, {30, 2}}});
        std::string error;
        bytes_ = w.Build(&error);
        ASSERT_FALSE(bytes_.empty()) << error;
        ASSERT_TRUE(ReadChunk(bytes_, "TMLN", TimeLine_Load));
        for (int32_t m = 0; m < 3; ++m) {
            auto* e = std::get_if<TimeLineEvent>(const_cast<TimeLineEntry*>(TimeLine_Get(0)->GetEvent(m)));
            ASSERT_TRUE(e && *e && (*e)->code);
            (*e)->code->compiledEntry = &g_MomentEntry;
        }
    }
    void TearDown() override {
        TimeLine_Free();
        Dispatch::TearDown();
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(TimeLines, WindowsOfEachStepAndTheLoopWrap) {
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* i = Create(a);
    i->timeline_index = 0;
    i->timeline_running = 1;
    i->timeline_position = 10;
    AdvanceTimelines();
    EXPECT_EQ(g_moments, (std::vector<std::pair<int32_t, int32_t>>{{i->id, 0}}));
    EXPECT_EQ(i->timeline_position, 11.0f);
    AdvanceTimelines();
    EXPECT_EQ(g_moments.back().second, 1);
    EXPECT_EQ(i->timeline_position, 12.0f);

    g_moments.clear();
    i->timeline_position = 30;
    i->timeline_loop = 1;
    AdvanceTimelines();
    EXPECT_EQ(g_moments, (std::vector<std::pair<int32_t, int32_t>>{{i->id, 2}}));
    EXPECT_EQ(i->timeline_position, 0.0f);  // past the last moment: back to the start

    // Backwards from 31 by 21: every moment in (10, 31], the latest first.
    g_moments.clear();
    i->timeline_loop = 0;
    i->timeline_position = 31;
    i->timeline_speed = -21;
    AdvanceTimelines();
    EXPECT_EQ(g_moments, (std::vector<std::pair<int32_t, int32_t>>{{i->id, 2}, {i->id, 1}}));
    EXPECT_EQ(i->timeline_position, 10.0f);

    // A moment that moves the position keeps its value; a stopped time line runs nothing.
    g_momentMovesPosition = true;
    i->timeline_speed = 1;
    i->timeline_position = 10;
    AdvanceTimelines();
    EXPECT_EQ(i->timeline_position, 5.0f);
    i->timeline_running = 0;
    i->timeline_position = 10;
    AdvanceTimelines();
    EXPECT_EQ(i->timeline_position, 10.0f);
}

TEST_F(Dispatch, MouseButtonsUnderTheCursorAndGlobally) {
    const int32_t a = AddObject("A");
    for (int s : {0, 3, 4, 10, 11, 12, 50, 53}) On(a, 6, s);
    StartGame();
    UseCentredSprite();
    Create(a, 100, 100)->SetSpriteIndex(0);
    IO_OnMouseDown(1, 0, 0);  // the left button goes down
    inputtest::Step();
    HandleMouse(100, 100);
    // Older mode: held phase first; the instance under the cursor then enters.
    EXPECT_EQ(Joined(), "A Mouse0, A Mouse50, A Mouse4, A Mouse12, A Mouse53, A Mouse10");
    log.clear();
    IO_OnMouseUp(1, 0, 0);  // released: A has no release events
    inputtest::Step();
    HandleMouse(300, 100);
    EXPECT_EQ(Joined(), "A Mouse11");  // not over it: no-button goes only to instances under the cursor
    EXPECT_EQ(Event_MouseRoomPosition().previousX, 100);
    EXPECT_EQ(Event_MouseRoomPosition().x, 300);
}
TEST_F(Dispatch, TheMouseOverTestPassesOverAnInstanceMadeForItsPass) {
    const int32_t a = AddObject("A");
    On(a, 6, 10);
    StartGame();
    UseCentredSprite();
    CInstance* i = Create(a);  // under the mouse at (0, 0)
    i->SetSpriteIndex(0);
    // Its stamp equals the next pass value: "less than" leaves it for the next over-test.
    HandleMouseEnterLeave();
    EXPECT_EQ(i->mouseOverState, 2);
    EXPECT_EQ(Joined(), "");
    HandleMouseEnterLeave();
    EXPECT_EQ(i->mouseOverState, 0xD);  // over now (1), changed from not over (2): 3 << 2 | 1
    EXPECT_EQ(Joined(), "A Mouse10");
    HandleMouseEnterLeave();  // still over it: no second Enter
    EXPECT_EQ(Joined(), "A Mouse10");
}
}  // namespace
