#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/c_random.h"
#include "core/run_state.h"
#include "engine/frame_loop.h"
#include "runner/message_pump.h"
#include "runner/window.h"

namespace {

int64_t g_frameNow = 0;
int64_t FakeFrameNow(void*) { return g_frameNow; }

std::vector<std::string> g_log;
std::vector<int64_t> g_sleeps;
std::vector<int32_t> g_stepSequence;  // codes the step writes, in order
int g_roomSpeed = 30;
bool g_newer = false;
bool g_roomRunning = true;
bool g_playerLaunch = false;
int64_t g_frameCost = 0;  // time a step takes
int64_t g_swapCost = 0;   // time a presenting end of frame takes
bool g_swapWaits = false; // a presenting end of frame waits for the swap interval's 60 Hz refresh

void Sleep(int64_t us) {
    g_sleeps.push_back(us);
    g_frameNow += us;
}
void Step() {
    g_log.push_back("step");
    g_frameNow += g_frameCost;
    for (int32_t c : g_stepSequence) Run_RequestRoomChange(c);
}
void EndFrame(bool present) {
    g_log.push_back(present ? "end+present" : "end");
    if (!present) return;
    g_frameNow += g_swapCost;
    if (g_swapWaits) g_frameNow = (g_frameNow / 16667 + g_FrameTiming.swapInterval) * 16667;
}

FrameHooks TestHooks() {
    FrameHooks h;
    h.sleep = Sleep;
    h.doAStep = Step;
    h.beginFrame = [] { g_log.push_back("begin"); };
    h.endFrame = EndFrame;
    h.newerMode = [] { return g_newer; };
    h.roomRunning = [] { return g_roomRunning; };
    h.roomSpeed = [] { return g_roomSpeed; };
    h.setRoomSpeed = [](int s) { g_roomSpeed = s; };
    h.playerLaunchPending = [] { return g_playerLaunch; };
    h.switchRoom = [](int32_t r) {
        g_log.push_back("switch " + std::to_string(r));
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
    };
    h.endGame = [] { g_log.push_back("endGame"); };
    h.startGame = [] {
        g_log.push_back("startGame");
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
        CRandom_Seed(7);  // whatever the start does to the generator, the restart seeds it last
    };
    h.queueGamepadsDiscovered = [] { g_log.push_back("pads"); };
    h.clearInput = [] { g_log.push_back("clearInput"); };
    h.loadPendingSave = [] { g_log.push_back("load " + std::to_string(Run_RoomChangeRequest())); };
    h.audioTick = [] { g_log.push_back("audio"); };
    return h;
}

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimingClock c;
        c.now = FakeFrameNow;
        Timing_SetClock(c);
        g_frameNow = 0;
        g_log.clear();
        g_sleeps.clear();
        g_stepSequence.clear();
        g_roomSpeed = 30;
        g_newer = false;
        g_roomRunning = true;
        g_playerLaunch = false;
        g_frameCost = 0;
        g_swapCost = 0;
        g_swapWaits = false;
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
        g_FrameTiming = FrameTiming();
        g_FrameTiming.vsyncPacing = 0;
        g_MainWindow.displayResetCountdown = 0;
        FrameLoop_SetHooks(TestHooks());
        Run_SetRunningState(1);
        Run_ResetFrameTimers();
    }
    void TearDown() override {
        Timing_SetClock(TimingClock());
        FrameLoop_SetHooks(FrameHooks());
        Run_SetRunningState(0);
    }
};

TEST_F(FrameLoopTest, SleepsForTheRestOfTheFrameAtRoomSpeed) {
    g_frameNow = 10000;  // the frame already used 10,000 µs
    EXPECT_EQ(Run_Frame(), 30);
    ASSERT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(g_sleeps[0], 23333);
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
// waits for the refresh, nothing sleeps; where it returns at once (a virtual display), the clock takes
// over after a few frames and the game still steps 60 times a second, not as fast as it can draw.
TEST_F(FrameLoopTest, SwapThatDoesNotWaitLeavesThePacingToTheClock) {
    for (const bool waits : {true, false}) {
        SetUp();
        g_roomSpeed = 60;
        g_FrameTiming.vsyncPacing = 1;
        g_frameCost = 1000;
        g_swapCost = 500;
        g_swapWaits = waits;
        int steps = 0;
        int64_t slept = 0;
        while (g_frameNow < 2000000) {
            Run_Frame();
            ++steps;
        }
        for (int64_t s : g_sleeps) slept += s;
        EXPECT_EQ(g_FrameTiming.swapInterval, 1);
        EXPECT_EQ(g_FrameTiming.swapWaits, waits ? 1 : 0) << waits;
        EXPECT_NEAR(steps, 120, waits ? 1 : 1 + kShortSwapsToDistrust) << waits;
        if (waits) {
            EXPECT_EQ(slept, 0);
        } else {
            EXPECT_GT(slept, 2000000 * 8 / 10);  // the frame's own work is 1.5 ms of each 16.7 ms
        }

        // A new target trusts the swap again, and judges it afresh.
        g_roomSpeed = 30;
        g_sleeps.clear();
        for (int i = 0; i < 3 * kShortSwapsToDistrust; ++i) Run_Frame();
        EXPECT_EQ(g_FrameTiming.swapInterval, 2);
        EXPECT_EQ(g_FrameTiming.swapWaits, waits ? 1 : 0) << waits;
        if (!waits) {
            EXPECT_NEAR(double(g_sleeps.back()), 33333 - 1500, 2.0);
        }
    }
}

TEST_F(FrameLoopTest, NewerModeWithoutRateDoesNotSleep) {
    g_newer = true;
    Run_SetGameSpeed(0);
    g_frameNow = 1000;
    EXPECT_EQ(Run_Frame(), 60);
    ASSERT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(g_sleeps[0], 0);

    Run_SetGameSpeed(50);
    g_sleeps.clear();
    EXPECT_EQ(Run_Frame(), 50);
    EXPECT_EQ(g_sleeps[0], 20000);
    Run_SetGameSpeed(0);
}

TEST_F(FrameLoopTest, RoomSpeedZeroIsWrittenBackAsOne) {
    g_roomSpeed = 0;
    EXPECT_EQ(Run_Frame(), 1);
    EXPECT_EQ(g_roomSpeed, 1);
}

TEST_F(FrameLoopTest, FramesPerSecondCountedPerWholeSecond) {
    g_roomSpeed = 50;  // 20,000 µs a frame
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
    g_frameNow = 5000000;
    Run_Frame();
    g_frameNow = 1000;  // the clock went back
    g_sleeps.clear();
    Run_Frame();
    EXPECT_EQ(g_sleeps[0], 33333);  // no negative elapsed time, a full frame's sleep
}

struct CodeCase {
    std::vector<int32_t> writes;
    std::vector<std::string> expectLog;  // after "step"
    int running;
    int32_t codeAfter;
};

TEST_F(FrameLoopTest, RoomChangeCodesActAtTheEndOfTheFrame) {
    const CodeCase cases[] = {
        {{}, {"end+present"}, 1, ROOM_CHANGE_NONE},
        {{ROOM_CHANGE_END_GAME}, {"end+present"}, 0, ROOM_CHANGE_END_GAME},
        {{ROOM_CHANGE_QUIT}, {"end+present"}, 0, ROOM_CHANGE_QUIT},
        {{ROOM_CHANGE_RESTART}, {"end+present", "endGame", "pads", "startGame"}, 1, ROOM_CHANGE_NONE},
        {{ROOM_CHANGE_LOAD}, {"end+present", "clearInput", "load -1"}, 1, ROOM_CHANGE_NONE},
        {{4}, {"end", "switch 4"}, 1, ROOM_CHANGE_NONE},  // not presented: a room change is pending
        {{ROOM_CHANGE_LOAD, 3}, {"end", "switch 3"}, 1, ROOM_CHANGE_NONE},  // the last value written wins
        {{-7}, {"end+present"}, 1, ROOM_CHANGE_NONE},   // not a listed code: ignored
        {{-250}, {"end+present"}, 1, ROOM_CHANGE_NONE},
    };
    for (const CodeCase& c : cases) {
        SetUp();
        g_stepSequence = c.writes;
        Run_Frame();
        std::vector<std::string> after;
        bool seenStep = false;
        for (auto& s : g_log) {
            if (seenStep) after.push_back(s);
            if (s == "step") seenStep = true;
        }
        EXPECT_EQ(after, c.expectLog) << (c.writes.empty() ? 0 : c.writes.back());
        EXPECT_EQ(Run_GetRunningState(), c.running);
        EXPECT_EQ(Run_RoomChangeRequest(), c.codeAfter);
    }
}

TEST_F(FrameLoopTest, RestartReseedsTheCGenerator) {
    g_stepSequence = {ROOM_CHANGE_RESTART};
    CRandom_Seed(99);
    Run_Frame();
    EXPECT_EQ(CRandom_State(), kRestartRandomSeed);
}

TEST_F(FrameLoopTest, PendingPlayerLaunchQuits) {
    g_playerLaunch = true;
    Run_Frame();
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_QUIT);
    EXPECT_EQ(Run_GetRunningState(), 0);
}

TEST_F(FrameLoopTest, StoppedRunSkipsTheStep) {
    Run_SetRunningState(0);
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(FrameLoopTest, DisplayResetCountdown) {
    int resizes = 0, resets = 0;
    FrameHooks h = TestHooks();
    static int* pr = nullptr;
    static int* ps = nullptr;
    pr = &resizes;
    ps = &resets;
    h.resizeWindowToPending = [] { ++*pr; };
    h.resetDisplay = [] { ++*ps; };
    FrameLoop_SetHooks(h);
    g_MainWindow.displayResetCountdown = 10;
    for (int i = 0; i < 12; ++i) Run_Frame();
    EXPECT_EQ(resizes, 9);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(g_MainWindow.displayResetCountdown, 0);
}

}  // namespace
