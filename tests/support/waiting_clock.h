// A clock for tests that run frames without the program's test clock: it moves only when the program
// waits (a sleep moves it by the time slept) and by 1 µs at each reading, so that a wait that polls it
// ends. Installed for the object's life.
#pragma once
#include <cstdint>

#include "core/timing.h"

namespace testsupport {

struct WaitingClock {
    int64_t now = 0;
    WaitingClock() {
        TimingClock c;
        c.now = [](void* p) { return ++static_cast<WaitingClock*>(p)->now; };
        c.coarseSleep = [](int64_t us, void* p) { static_cast<WaitingClock*>(p)->now += us; };
        c.ctx = this;
        Timing_SetClock(c);
    }
    ~WaitingClock() { Timing_SetClock(TimingClock{}); }
    WaitingClock(const WaitingClock&) = delete;
    WaitingClock& operator=(const WaitingClock&) = delete;
};

}  // namespace testsupport
