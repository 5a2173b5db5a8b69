#include "engine/test_clock.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/console.h"
#include "core/run_state.h"
#include "core/timing.h"
#include "platform/os/os_env.h"
#include "runner/debug_overlay.h"
#include "engine/frame_loop.h"

namespace {
std::atomic<int64_t> g_now{0};  // the collector's thread reads the clock too
int64_t g_endUs = 0;
double g_seconds = 0;
int64_t g_steps = 0;
bool g_installed = false;
bool g_drivesFrames = false;  // the last start-up installed it (a later one without the variable did not)

int64_t Now(void*) { return g_now.fetch_add(1) + 1; }
void CoarseSleep(int64_t us, void*) { g_now.fetch_add(us); }
}  // namespace

void TestClock_Stepped() {
    if (!g_drivesFrames) return;
    ++g_steps;
    if (Timing_Time() >= g_endUs) Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
}

// A frame paced by the display (vsync, no sleep) waits in its swap until the display's next refresh
// (swap interval refreshes on): the clock moves to that refresh there, or a windowed run would step as
// fast as the machine draws. Refreshes at fixed times keep the steps of a run independent of how often
// the clock was read.
void TestClock_FrameEnded(bool present) {
    if (!g_drivesFrames) return;
    const FrameTiming& t = g_FrameTiming;
    if (!present || !t.vsyncPacing || t.alternativeTiming || t.swapInterval <= 0 || !(t.refreshRate > 0)) return;
    const double period = 1000000.0 / double(t.refreshRate);
    int64_t now = g_now.load();
    int64_t next;
    do {
        next = int64_t((std::floor(double(now) / period) + double(t.swapInterval)) * period);
    } while (!g_now.compare_exchange_weak(now, next));
}

void TestClock_StartGame() { g_steps = 0; }

void TestClock_EndGame() {
    if (!g_installed) return;
    MainConsole->Output("test clock: %lld steps in %g s\n", (long long)g_steps, g_seconds);
    MainConsole->Output("test clock: fps %d\n", int(Run_Fps()));
    MainConsole->Output("test clock: debug overlay %u\n", unsigned(DebugOverlayFlags));
    MainConsole->Output("test clock: sleep margin %d ms\n", int(Timing_GetSleepMargin()));
}

bool TestClock_InstallFromEnvironment() {
    g_drivesFrames = false;
    const char* text = OS_GetEnv("QD_TEST_CLOCK");
    if (!text || !*text) return false;
    char* end = nullptr;
    g_seconds = strtod(text, &end);
    if (!end || *end || !(g_seconds > 0) || g_seconds > 3600) return false;
    g_endUs = int64_t(g_seconds * 1000000.0);
    Timing_SetClock(TimingClock{Now, CoarseSleep, nullptr});
    g_installed = true;
    g_drivesFrames = true;
    return true;
}
