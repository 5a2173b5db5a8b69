#include "core/timing.h"

#include <algorithm>

#include "platform/os/os_clock.h"
#include "platform/os/os_crash.h"
#include "platform/os/os_signals.h"

#include <cstdio>

namespace {
TimingHooks g_TimingHooks;
QD_HOOKS_TABLE(g_TimingHooks);
}  // namespace

void Timing_SetHooks(const TimingHooks& hooks) { g_TimingHooks = TimingHooks(hooks).KeepStandIns(); }
const TimingHooks& Timing_GetHooks() { return g_TimingHooks; }
void Timing_Pump() {
    g_TimingHooks.pump();
}

namespace {
// Code that runs long keeps the window answering, while the frames of an ordinary game, which drain once
// each, do not ask the display again from inside their events. A signal while code runs cannot wait for
// the code to return (it may never): the process ends there, its output files already complete.
constexpr int64_t kLongCodeDrainGapNanos = 10'000'000;
int64_t s_lastDrainNanos = 0;
}  // namespace

void Timing_NoteDrain(int64_t monotonicNanos) { s_lastDrainNanos = monotonicNanos; }
int64_t Timing_LastDrainNanos() { return s_lastDrainNanos; }

void Timing_PumpFromLongCode() {
    if (OS_MonotonicNanos() - s_lastDrainNanos >= kLongCodeDrainGapNanos) Timing_Pump();
    if (const int sig = OS_TerminationSignal()) {
        fflush(nullptr);
        OS_ExitNow(128 + sig);
    }
}

namespace {

struct ClockState {
    int64_t origin = 0;
    TimingClock replacement;
    int32_t sleepMargin = kTimingDefaultSleepMargin;
    int64_t wakeLateUs = kTimingFineSpinUs;  // the running mean of the coarse wait's lateness
};
ClockState s_clock;

}  // namespace

void Timing_InitClock() { s_clock.origin = OS_MonotonicNanos(); }

int64_t Timing_Time() {
    if (s_clock.replacement.now) return s_clock.replacement.now(s_clock.replacement.ctx);
    if (s_clock.origin == 0) Timing_InitClock();
    return (OS_MonotonicNanos() - s_clock.origin) / 1000;
}

void Timing_SetClock(const TimingClock& clock) {
    s_clock.replacement = clock;
    s_clock.wakeLateUs = kTimingFineSpinUs;
}
int64_t Timing_FineSpinUs() { return std::clamp(s_clock.wakeLateUs, kTimingFineSpinMinUs, kTimingFineSpinUs); }
void Timing_SetSleepMargin(int32_t ms) { s_clock.sleepMargin = ms; }
int32_t Timing_GetSleepMargin() { return s_clock.sleepMargin; }

int64_t Timing_SleepFor(int64_t d) {
    if (d <= 0) return Timing_Time();
    if (d > 3000000) d = 3000000;
    int64_t start = Timing_Time();
    int64_t target = start + d;
    // The margin is never negative: a negative setting reads as none.
    const int64_t margin = s_clock.sleepMargin > 0 ? int64_t(s_clock.sleepMargin) * 1000 : 0;
    const int64_t fine = Timing_FineSpinUs();
    const int64_t coarse = d - (margin > fine ? margin : fine);
    if (coarse > 0) {
        if (s_clock.replacement.now) {
            if (s_clock.replacement.coarseSleep) s_clock.replacement.coarseSleep(coarse, s_clock.replacement.ctx);
        } else {
            OS_SleepUntilNanos(s_clock.origin + (start + coarse) * 1000);
        }
        if (margin <= fine) {
            const int64_t late = std::clamp<int64_t>(Timing_Time() - (start + coarse), 0, kTimingFineSpinUs);
            s_clock.wakeLateUs += (late - s_clock.wakeLateUs) / 8;
        }
    }
    int64_t now;
    for (;;) {
        g_TimingHooks.pump();
        now = Timing_Time();
        if (now < start || now >= target) break;
    }
    return now;
}

int64_t Timing_Sleep(uint32_t low, uint32_t high) {
    return Timing_SleepFor(int64_t((uint64_t(high) << 32) | low));
}

void CFrameTimer::Tick() {
    // A speed from the game's data may be tiny: a frame of at most a day keeps the step an integer
    // (a larger double does not convert) and the clock's sums far from overflowing.
    constexpr double kLongestFrame = 86400.0 * 1000000.0;
    int64_t tick = fps > 0.0 ? lastTick + int64_t(std::min(1000000.0 / fps, kLongestFrame)) : Timing_Time();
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
