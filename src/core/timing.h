// The microsecond clock every timing of the runner rests on, the sleep of the frame loop and the
// frame timer of the newer timing mode.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

// Microseconds since the clock origin. The one clock for game timing; tests replace it.
int64_t Timing_Time();
// Rebases the origin to now (start-up).
void Timing_InitClock();

// A replacement clock: now() gives microseconds; coarseSleep(us) stands for the timed wait.
struct TimingClock {
    int64_t (*now)(void* ctx) = nullptr;
    void (*coarseSleep)(int64_t us, void* ctx) = nullptr;
    void* ctx = nullptr;
};
// Installs a replacement clock; a clock with now == nullptr restores the system clock.
void Timing_SetClock(const TimingClock& clock);

// A named span of a frame in Timing_Time's microseconds: what the shell measures and the debug overlay
// draws as one bar of its timing line.
struct OverlayBar {
    int64_t start, end;
    uint32_t colour;   // 0xAABBGGRR
    const char* name;  // not copied
};

// The sleeps and the interpreter's long loops call back to their host, above core: its message pump
// keeps the window answering.
#define QD_TIMING_HOOKS(X)                                                                               \
    /* the host's message pump: while the fine part of a sleep polls the clock, and from long code */    \
    X(required, void, pump, ())
struct TimingHooks {
    QD_HOOK_SLOTS(TimingHooks, QD_TIMING_HOOKS)
};
// Start-up installs them (tests save and restore them around a change).
void Timing_SetHooks(const TimingHooks& hooks);
const TimingHooks& Timing_GetHooks();
// The host's message pump, which the sleeps call; the dialogs below the window procedure drain through it.
void Timing_Pump();
// The host's pump notes each drain of the window's messages (monotonic clock, nanoseconds; 0: none yet).
void Timing_NoteDrain(int64_t monotonicNanos);
int64_t Timing_LastDrainNanos();
// From the interpreter every 4,096 branches: the host's pump when no drain happened in the last 10 ms (an
// ordinary frame does not poll the display from inside its events, a long script keeps the window
// answering), and the exit on Ctrl-C or SIGTERM, which a script that never returns would hold off.
void Timing_PumpFromLongCode();

// The sleep margin in milliseconds: the coarse wait stops this early. Initially 0: the coarse wait
// sleeps on the precise monotonic clock to the microsecond, so the part left to polling is only the
// fine part (below) unless a margin asks for more.
constexpr int32_t kTimingDefaultSleepMargin = 0;
void Timing_SetSleepMargin(int32_t ms);
int32_t Timing_GetSleepMargin();

// The fine part: how long before the target the coarse wait ends, for the clock to be polled to the
// target. It follows how late the system's timer has lately woken the coarse wait (a running mean, each
// wake counted up to kTimingFineSpinUs), kept between the two bounds: polling a fixed 200 us cost an idle
// game more than its own frame's work where the timer is late by a third of that. A new clock
// (Timing_SetClock) starts again from the upper bound.
constexpr int64_t kTimingFineSpinUs = 200;
constexpr int64_t kTimingFineSpinMinUs = 20;
int64_t Timing_FineSpinUs();

// Sleeps d microseconds (at most 3 s): a coarse wait to max(sleep margin, the fine part) before the end,
// then pumping messages and polling the clock. Returns the last clock value read.
int64_t Timing_SleepFor(int64_t d);
int64_t Timing_Sleep(uint32_t low, uint32_t high);

class CFrameTimer {
public:
    void Tick();
    double GetFPS() const;
    void Reset();
    void SetFPS(double fps);

    int64_t accumulated = 0;
    int64_t lastTick = 0;
    uint8_t paused = 0;
    double fps = 0.0;
    int64_t lastDelta = 0;
};
