#include "core/timing.h"

#include "platform/os/os_clock.h"

TimingHooks g_TimingHooks;
QD_HOOKS_TABLE(g_TimingHooks);

namespace {

int64_t g_origin = 0;
TimingClock g_timingClock;
int32_t g_sleepMargin = kTimingDefaultSleepMargin;

}  // namespace

void Timing_InitClock() { g_origin = OS_MonotonicNanos(); }

int64_t Timing_Time() {
    if (g_timingClock.now) return g_timingClock.now(g_timingClock.ctx);
    if (g_origin == 0) Timing_InitClock();
    return (OS_MonotonicNanos() - g_origin) / 1000;
}

void Timing_SetClock(const TimingClock& clock) { g_timingClock = clock; }
void Timing_SetSleepMargin(int32_t ms) { g_sleepMargin = ms; }
int32_t Timing_GetSleepMargin() { return g_sleepMargin; }

int64_t Timing_SleepFor(int64_t d) {
    if (d <= 0) return Timing_Time();
    if (d > 3000000) d = 3000000;
    int64_t start = Timing_Time();
    int64_t target = start + d;
    // The margin is never negative: a negative setting reads as none.
    const int64_t margin = g_sleepMargin > 0 ? int64_t(g_sleepMargin) * 1000 : 0;
    const int64_t coarse = d - (margin > kTimingFineSpinUs ? margin : kTimingFineSpinUs);
    if (coarse > 0) {
        if (g_timingClock.now) {
            if (g_timingClock.coarseSleep) g_timingClock.coarseSleep(coarse, g_timingClock.ctx);
        } else {
            OS_SleepUntilNanos(g_origin + (start + coarse) * 1000);
        }
    }
    int64_t now;
    for (;;) {
        if (g_TimingHooks.pump) g_TimingHooks.pump();
        now = Timing_Time();
        if (now < start || now >= target) break;
    }
    return now;
}

int64_t Timing_Sleep(uint32_t low, uint32_t high) {
    return Timing_SleepFor(int64_t((uint64_t(high) << 32) | low));
}

void CFrameTimer::Tick() {
    int64_t tick = fps > 0.0 ? lastTick + int64_t(1000000.0 / fps) : Timing_Time();
    lastDelta = tick - lastTick;
    if (!paused) accumulated += lastDelta;
    lastTick = tick;
}

double CFrameTimer::GetFPS() const {
    if (fps > 0.0) return fps;
    if (lastDelta > 0) return 1000000.0 / double(lastDelta);
    return 30.0;
}

void CFrameTimer::Reset() {
    accumulated = 0;
    lastTick = fps > 0.0 ? Timing_Time() : 0;
    lastDelta = 0;
    paused = 0;
}

void CFrameTimer::SetFPS(double f) {
    fps = f;
    Reset();
}
