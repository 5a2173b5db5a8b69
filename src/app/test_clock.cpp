/*
 * Runs a game against a simulated microsecond clock for a number of seconds taken from the
 * environment. Installing swaps the timing clock and wraps the step, start and end hooks, keeping
 * the previous ones to call through. The step wrapper asks for the game's end once simulated time
 * is reached, and the end wrapper prints the totals.
 */
#include "app/test_clock.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "core/console.h"
#include "core/timing.h"
#include "platform/os/os_env.h"
#include "runner/debug_overlay.h"
#include "runner/frame_loop.h"
#include "runner/startup.h"

namespace {
std::atomic<int64_t> g_now{0};  // the collector's thread reads the clock too
int64_t g_endUs = 0;
double g_seconds = 0;
int64_t g_steps = 0;
void (*g_realStep)() = nullptr;
void (*g_realStart)() = nullptr;
void (*g_realEnd)() = nullptr;

// Each reading moves time on by 1 µs, so a loop that polls the clock still progresses.
int64_t Now(void*) { return g_now.fetch_add(1) + 1; }
void CoarseSleep(int64_t us, void*) { g_now.fetch_add(us); }

void Step() {
    ++g_steps;
    if (g_realStep) g_realStep();
    if (Timing_Time() >= g_endUs) RoomChangeCode = ROOM_CHANGE_END_GAME;
}

void StartGame() {
    g_steps = 0;
    if (g_realStart) g_realStart();
}

void EndGame() {
    if (g_realEnd) g_realEnd();
    MainConsole->Output("test clock: %lld steps in %g s\n", (long long)g_steps, g_seconds);
    MainConsole->Output("test clock: fps %d\n", int(g_FrameTiming.fps));
    MainConsole->Output("test clock: debug overlay %u\n", unsigned(DebugOverlayFlags));
    MainConsole->Output("test clock: sleep margin %d ms\n", int(Timing_GetSleepMargin()));
}
}  // namespace

bool TestClock_InstallFromEnvironment(FrameHooks* frame) {
    const char* text = OS_GetEnv("QD_TEST_CLOCK");
    if (!text || !*text) return false;
    char* end = nullptr;
    g_seconds = strtod(text, &end);
    // Refuses trailing text, zero, negatives, NaN and more than 3600; "2.5" gives an end at
    // 2500000 µs.
    if (!end || *end || !(g_seconds > 0) || g_seconds > 3600) return false;
    g_endUs = int64_t(g_seconds * 1000000.0);
    Timing_SetClock(TimingClock{Now, CoarseSleep, nullptr});
    g_realStep = frame->doAStep;
    frame->doAStep = Step;
    StartupHooks& s = Startup_Hooks();
    g_realStart = s.runStartGame;
    g_realEnd = s.runEndGame;
    // Without rooms, a game with no start of its own would end after its first frame.
    s.runStartGame = StartGame;
    s.runEndGame = EndGame;
    return true;
}
