// The frame loop as the program runs it: a room of the world whose step event takes time and asks for
// room changes, the graphics on the null device, and a clock that moves only when the program waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/c_random.h"
#include "core/run_state.h"
#include "core/timing.h"
#include "engine/frame_loop.h"
#include "engine/test_clock.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/state_manager.h"
#include "input/io_state.h"
#include "platform/gpu/gpu_null.h"
#include "runner/gen8_header.h"
#include "runner/message_pump.h"
#include "runner/window.h"
#include "support/world_fixture.h"
#include "world/room.h"
#include "world/step.h"

namespace {

int64_t g_now = 0;
int64_t g_oversleep = 0;  // how late the timed wait wakes (a busy machine's scheduler)
int64_t Now(void*) { return g_now; }
void CoarseSleep(int64_t us, void*) { g_now += us + g_oversleep; }
// The fine part of a sleep polls the clock and pumps messages: each poll is a microsecond.
void Pump() { ++g_now; }

constexpr int32_t kStepEvent = 3;
constexpr int32_t kOtherEvent = 7;
constexpr int32_t kGameEndSubtype = 3;
constexpr int32_t kRoomEndSubtype = 5;
constexpr int kRooms = 5;

class FrameLoopTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_now = 0;
        g_oversleep = 0;
        Timing_SetClock(TimingClock{Now, CoarseSleep, nullptr});
        Timing_SetHooks({.pump = Pump});
        FrameLoop_ResetState();
        FrameLoop_SetVsyncPacing(false);
        GR_Display_SetResetCountdown(0);
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        const int32_t object = AddObject("A");
        // The step takes its time on the clock, notes a key and writes the room-change codes asked for.
        On(object, kStepEvent, 0, [this](CInstance*) {
            stepTimes.push_back(Timing_Time());
            Timing_SleepFor(stepCost);
            IO_SetKeyboardLastKey(65);
            for (int32_t c : codes) Run_RequestRoomChange(c);
        });
        On(object, kOtherEvent, kRoomEndSubtype);   // logged: the room ends
        On(object, kOtherEvent, kGameEndSubtype);   // logged: the game ends
        StartGame(kRooms);
        Create(object);
        Room_Running()->speed = 30;
        log.clear();
        Run_SetRunningState(1);
        Run_ResetFrameTimers();
    }
    void TearDown() override {
        GR_D3D_Close();
        TestClock_InstallFromEnvironment();  // the variable is not set: a clock a test installed stops driving frames
        Timing_SetHooks({});
        Timing_SetClock(TimingClock());
        Run_SetRunningState(0);
        WorldFixture::TearDown();
    }
    static uint64_t Presents() { return static_cast<GpuNullDevice*>(GR_D3D_Device())->presents; }
    // Runs one frame and returns the sleep it paced itself with.
    int64_t Frame() {
        Run_Frame();
        return FrameLoop_Timing().sleepTime;
    }

    int64_t stepCost = 0;
    std::vector<int32_t> codes;
    std::vector<int64_t> stepTimes;
};

TEST_F(FrameLoopTest, SleepsForTheRestOfTheFrameAtRoomSpeed) {
    g_now = 10000;  // the frame already used 10,000 µs
    EXPECT_EQ(Run_Frame(), 30);
    EXPECT_EQ(FrameLoop_Timing().sleepTime, 23333);
    EXPECT_EQ(g_now, 33333);  // the clock's sleep waited exactly that long
    EXPECT_EQ(Joined(), "A Step");
}

// Frames paced by the clock keep to deadlines a period apart: a wait that wakes late, or a step that
// overruns its frame by less than a period, is made up in the next frame; a stall of more than a period
// starts the schedule afresh instead of running frames back to back.
TEST_F(FrameLoopTest, ClockPacedFramesKeepToDeadlinesAPeriodApart) {
    constexpr int64_t kPeriod = 33333;  // room speed 30: 33,333.33 µs
    g_oversleep = 700;
    stepCost = 2000;
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(stepTimes.size(), 10u);
    // The first frame's deadline is a period after the reset; every wake-up is 700 µs late. The thirds
    // of a microsecond add up: nine periods are 300,000 µs.
    for (size_t i = 1; i < stepTimes.size(); ++i) {
        EXPECT_GE(stepTimes[i] - stepTimes[i - 1], kPeriod) << i;
        EXPECT_LE(stepTimes[i] - stepTimes[i - 1], kPeriod + 1) << i;
    }
    EXPECT_EQ(stepTimes.back() - stepTimes.front(), 300000);
    const int64_t grid = stepTimes.back();

    stepCost = 40000;  // overruns its frame by 6,667 µs: the next frame starts at once, the one after on time
    Frame();
    stepCost = 2000;
    Frame();
    EXPECT_EQ(FrameLoop_Timing().sleepTime, 0);
    Frame();
    EXPECT_NEAR(double(stepTimes.back()), double(grid + 100000), 1.0);

    stepCost = 150000;  // a stall of several periods: no frames to catch up, a period from its end
    Frame();
    const int64_t stallEnd = g_now;
    stepCost = 2000;
    Frame();
    const int64_t afterStall = stepTimes.back();
    EXPECT_GE(afterStall, stallEnd);
    Frame();
    Frame();
    // The frame after the stall's is a full period (and the wake-up's lateness) later, then on time.
    EXPECT_GE(stepTimes[stepTimes.size() - 2] - afterStall, kPeriod);
    EXPECT_LE(stepTimes[stepTimes.size() - 2] - afterStall, kPeriod + 1000);
    EXPECT_NEAR(double(stepTimes.back() - stepTimes[stepTimes.size() - 2]), double(kPeriod), 1.0);
}

TEST(FramePacingTest, VerticalSyncTableOn60Hz) {
    FrameTiming t;
    t.refreshRate = 60.0f;
    struct Case { int64_t target; int64_t sleep; int32_t interval; };
    const Case cases[] = {
        {60, 0, 1},         // r = 1: one refresh per frame
        {30, 0, 2},         // r = 2
        {24, 41666, 1},     // r = 2.5: too far from a whole number, the sleep stays
        {10, 100000, 1},    // r = 6: too many refreshes
    };
    for (const Case& c : cases) {
        FramePacing p = FrameLoop_Pace(c.target, 0, true, true, t);
        EXPECT_EQ(p.sleepTime, c.sleep) << c.target;
        EXPECT_EQ(p.swapInterval, c.interval) << c.target;
    }
    t.verticalSync = 0;
    EXPECT_EQ(FrameLoop_Pace(60, 0, true, true, t).swapInterval, 1);
    EXPECT_EQ(FrameLoop_Pace(24, 0, true, true, t).swapInterval, 0);
    t.alternativeTiming = 1;
    EXPECT_EQ(FrameLoop_Pace(60, 0, true, true, t).sleepTime, 16666);
    // The sleep never goes negative and never passes a second.
    EXPECT_EQ(FrameLoop_Pace(60, 50000, true, true, t).sleepTime, 0);
    EXPECT_EQ(FrameLoop_Pace(1, -5000000, true, true, t).sleepTime, 1000000);
}

// Room speed 60 on a 60 Hz display with vertical sync: the swap is left to pace the frame. Where it
// waits for the refresh (the program's test clock: a presented frame waits for the display's next
// refresh), nothing sleeps; where it returns at once (the null device on a plain clock), the clock
// takes over after a few frames and the game still steps 60 times a second, not as fast as it can draw.
class SwapPacing : public FrameLoopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SwapPacing, ASwapThatDoesNotWaitLeavesThePacingToTheClock) {
    const bool waits = GetParam();
    if (waits) {
        setenv("QD_TEST_CLOCK", "1000", 1);
        ASSERT_TRUE(TestClock_InstallFromEnvironment());
        unsetenv("QD_TEST_CLOCK");
    }
    Room_Running()->speed = 60;
    FrameLoop_SetVsyncPacing(true);
    stepCost = 1500;
    Run_ResetFrameTimers();
    const uint64_t presents = Presents();
    const int64_t start = Timing_Time();
    int steps = 0;
    int64_t slept = 0;
    while (Timing_Time() - start < 2000000) {
        slept += Frame();
        ++steps;
    }
    EXPECT_EQ(Presents() - presents, uint64_t(steps));
    EXPECT_EQ(FrameLoop_Timing().swapInterval, 1);
    EXPECT_EQ(FrameLoop_Timing().swapWaits, waits ? 1 : 0);
    EXPECT_NEAR(steps, 120, waits ? 1 : 1 + kShortSwapsToDistrust);
    if (waits) {
        EXPECT_EQ(slept, 0);
    } else {
        EXPECT_GT(slept, 2000000 * 8 / 10);  // the step's own work is 1.5 ms of each 16.7 ms
    }

    // A new target trusts the swap again, and judges it afresh.
    Room_Running()->speed = 30;
    int64_t last = 0;
    for (int i = 0; i < 3 * kShortSwapsToDistrust; ++i) last = Frame();
    EXPECT_EQ(FrameLoop_Timing().swapInterval, 2);
    EXPECT_EQ(FrameLoop_Timing().swapWaits, waits ? 1 : 0);
    if (waits) {
        EXPECT_EQ(last, 0);
    } else {
        EXPECT_NEAR(double(last), 33333 - 1500, 2.0);
    }
}
INSTANTIATE_TEST_SUITE_P(FrameLoop, SwapPacing, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "SwapWaits" : "SwapReturnsAtOnce"; });

TEST_F(FrameLoopTest, NewerModeWithoutRateDoesNotSleep) {
    GeneralHeader_SetNewerMode(true);
    Run_SetGameSpeed(0);
    g_now = 1000;
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_EQ(FrameLoop_Timing().sleepTime, 0);
    EXPECT_EQ(g_now, 1000);

    Run_SetGameSpeed(50);
    EXPECT_EQ(Run_Frame(), 50);
    EXPECT_EQ(FrameLoop_Timing().sleepTime, 20000);
    EXPECT_EQ(Joined(), "A Step, A Step");
    Run_SetGameSpeed(0);
}

TEST_F(FrameLoopTest, RoomSpeedZeroIsWrittenBackAsOne) {
    Room_Running()->speed = 0;
    EXPECT_EQ(Run_Frame(), 1);
    EXPECT_EQ(Room_Running()->speed, 1);
}

TEST_F(FrameLoopTest, WithoutARoomTheFrameRunsAtSixty) {
    Room_SetRunning(nullptr);
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_EQ(FrameLoop_Timing().sleepTime, 16666);
}

TEST_F(FrameLoopTest, FramesPerSecondCountedPerWholeSecond) {
    Room_Running()->speed = 50;  // 20,000 µs a frame
    int last = -1;
    std::vector<int> seen;
    for (int i = 0; i < 120; ++i) {
        Run_Frame();
        if (Run_Fps() != last) { last = Run_Fps(); seen.push_back(last); }
    }
    // The first second reports 0; the frames of the first second start one frame after the reset
    // (49 of them), then 50 every second.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 49);
    EXPECT_EQ(seen[2], 50);
    EXPECT_EQ(Run_Fps(), 50);
}

TEST_F(FrameLoopTest, ClockGoingBackwardsRebasesTheFrame) {
    g_now = 5000000;
    Run_Frame();
    g_now = 1000;  // the clock went back
    EXPECT_EQ(Frame(), 33333);  // no negative elapsed time, a full frame's sleep
}

struct CodeCase {
    std::vector<int32_t> writes;
    bool presented;
    std::vector<std::string> logAfterStep;
    int running;
    int32_t codeAfter;
    int32_t roomAfter;
};

class RoomChangeCodes : public FrameLoopTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(RoomChangeCodes, ActAtTheEndOfTheFrame) {
    const CodeCase& c = GetParam();
    codes = c.writes;
    const uint64_t presents = Presents();
    Run_Frame();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "A Step");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), c.logAfterStep);
    EXPECT_EQ(Presents() - presents, c.presented ? 1u : 0u);
    EXPECT_EQ(Run_GetRunningState(), c.running);
    EXPECT_EQ(Run_RoomChangeRequest(), c.codeAfter);
    EXPECT_EQ(Step_State().currentRoom, c.roomAfter);
    EXPECT_NE(Room_Running(), nullptr);
}

const CodeCase kCodeCases[] = {
    {{}, true, {}, 1, ROOM_CHANGE_NONE, 0},
    {{ROOM_CHANGE_END_GAME}, true, {}, 0, ROOM_CHANGE_END_GAME, 0},
    {{ROOM_CHANGE_QUIT}, true, {}, 0, ROOM_CHANGE_QUIT, 0},
    // The game ends (room end, game end) and starts again in the first room, empty of the instance made.
    {{ROOM_CHANGE_RESTART}, true, {"A Other5", "A Other3"}, 1, ROOM_CHANGE_NONE, 0},
    {{ROOM_CHANGE_LOAD}, true, {}, 1, ROOM_CHANGE_NONE, 0},
    {{4}, false, {"A Other5"}, 1, ROOM_CHANGE_NONE, 4},  // not presented: a room change is pending
    {{ROOM_CHANGE_LOAD, 3}, false, {"A Other5"}, 1, ROOM_CHANGE_NONE, 3},  // the last value written wins
    {{-7}, true, {}, 1, ROOM_CHANGE_NONE, 0},   // not a listed code: ignored
    {{-250}, true, {}, 1, ROOM_CHANGE_NONE, 0},
};
INSTANTIATE_TEST_SUITE_P(FrameLoop, RoomChangeCodes, ::testing::ValuesIn(kCodeCases));

TEST_F(FrameLoopTest, RestartReseedsTheCGeneratorAndEmptiesTheRoom) {
    codes = {ROOM_CHANGE_RESTART};
    CRandom_Seed(99);
    Run_Frame();
    EXPECT_EQ(CRandom_State(), kRestartRandomSeed);
    EXPECT_EQ(Room_Running()->activeInstances.first, nullptr);
}

TEST_F(FrameLoopTest, LoadCodeClearsTheInput) {
    Run_Frame();
    EXPECT_EQ(IO_GetKeyboardLastKey(), 65);  // what the step noted stays without a load
    codes = {ROOM_CHANGE_LOAD};
    Run_Frame();
    EXPECT_EQ(IO_GetKeyboardLastKey(), 0);
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);
}

TEST_F(FrameLoopTest, StoppedRunSkipsTheStep) {
    Run_SetRunningState(0);
    const uint64_t presents = Presents();
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Presents(), presents);
}

// A display reset asked for counts down one frame at a time: the window is resized toward the size asked
// for on each frame above one, and the display is reset once at one.
TEST_F(FrameLoopTest, DisplayResetCountdown) {
    GR_Display_SetResetCountdown(10);
    mainTap.text.clear();
    std::vector<int> after;
    for (int i = 0; i < 12; ++i) {
        Run_Frame();
        after.push_back(GR_Display_ResetCountdown());
        if (GR_Display_ResetCountdown() > 0) {
            EXPECT_EQ(mainTap.text.find("Resizing swap chain"), std::string::npos);
        }
    }
    EXPECT_EQ(after, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
    const size_t first = mainTap.text.find("Resizing swap chain");
    ASSERT_NE(first, std::string::npos) << mainTap.text;
    EXPECT_EQ(mainTap.text.find("Resizing swap chain", first + 1), std::string::npos);
}

}  // namespace
