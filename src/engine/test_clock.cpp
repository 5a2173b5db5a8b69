#include "engine/test_clock.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/run_state.h"
#include "core/timing.h"
#include "platform/os/os_env.h"
#include "runner/debug_overlay.h"
#include "engine/frame_loop.h"

namespace {
std::atomic<int64_t> g_now{0};  // the collector's thread reads the clock too
struct TestClockState {
    int64_t endUs = 0;
    double seconds = 0;
    int64_t steps = 0;
    bool installed = false;
    bool drivesFrames = false;  // the last start-up installed it (a later one without the variable did not)
    bool endAfterFirstFrame = false;  // QD_END_AFTER_FIRST_FRAME: the first shown frame ends the game
    bool firstFrameShown = false;
};
TestClockState g_clock;

int64_t Now(void*) { return g_now.fetch_add(1) + 1; }
void CoarseSleep(int64_t us, void*) { g_now.fetch_add(us); }
}  // namespace

void TestClock_Stepped() {
    if (!g_clock.drivesFrames) return;
    ++g_clock.steps;
    if (Timing_Time() >= g_clock.endUs) Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
}

// A frame paced by the display (vsync, no sleep) waits in its swap until the display's next refresh
// (swap interval refreshes on): the clock moves to that refresh there, or a windowed run would step as
// fast as the machine draws. Refreshes at fixed times keep the steps of a run independent of how often
// the clock was read.
void TestClock_FrameEnded(bool present) {
    if (present && g_clock.endAfterFirstFrame && !g_clock.firstFrameShown) {
        g_clock.firstFrameShown = true;
        MainConsole()->Output("first frame shown\n");
        Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
    }
    if (!g_clock.drivesFrames) return;
    const FrameTiming& t = FrameLoop_Timing();
    if (!present || !t.vsyncPacing || t.alternativeTiming || t.swapInterval <= 0 || !(t.refreshRate > 0)) return;
    const double period = 1000000.0 / double(t.refreshRate);
    int64_t now = g_now.load();
    int64_t next;
    do {
        next = int64_t((std::floor(double(now) / period) + double(t.swapInterval)) * period);
    } while (!g_now.compare_exchange_weak(now, next));
}

void TestClock_StartGame() { g_clock.steps = 0; }

void TestClock_EndGame() {
    if (!g_clock.installed) return;
    MainConsole()->Output("test clock: %lld steps in %g s\n", (long long)g_clock.steps, g_clock.seconds);
    MainConsole()->Output("test clock: fps %d\n", int(Run_Fps()));
    MainConsole()->Output("test clock: debug overlay %u\n", unsigned(DebugOverlay_Flags()));
    MainConsole()->Output("test clock: sleep margin %d ms\n", int(Timing_GetSleepMargin()));
}

bool TestClock_InstallFromEnvironment() {
    g_clock.drivesFrames = false;
    const char* first = OS_GetEnv("QD_END_AFTER_FIRST_FRAME");
    g_clock.endAfterFirstFrame = first && std::strcmp(first, "1") == 0;
    g_clock.firstFrameShown = false;
    const char* text = OS_GetEnv("QD_TEST_CLOCK");
    if (!text || !*text) return false;
    char* end = nullptr;
    g_clock.seconds = strtod(text, &end);
    if (!end || *end || !(g_clock.seconds > 0) || g_clock.seconds > 3600) return false;
    g_clock.endUs = int64_t(g_clock.seconds * 1000000.0);
    Timing_SetClock(TimingClock{Now, CoarseSleep, nullptr});
    g_clock.installed = true;
    g_clock.drivesFrames = true;
    return true;
}
