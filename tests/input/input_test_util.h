// Helpers of the input tests: a clean input state, one game step as the main loop runs it, a clock the
// test moves, and the window procedure wired to the input handlers as the runner's start-up wires it.
#pragma once
#include <cstdint>

#include "gfx/view_mapping.h"
#include "input/input_state.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "runner/command_line.h"
#include "runner/message_pump.h"
#include "core/timing.h"
#include "runner/window.h"

namespace inputtest {

// No recording or playback, the state of a run after its first step, an empty virtual-key table, GUI space unset.
inline void ResetInput() {
    CommandLine_SetRecordFile("");
    CommandLine_SetPlaybackFile("");
    GR_View_InitTable();
    Input_ResetState();
    IO_Init();
    UpdateInputState();  // the first merge adopts the frame side; messages from here on count
}

// One turn of the main loop as far as input goes: the pointer table copy, then the step's frame start.
inline void Step() {
    IO_CopyPointerEvents();
    IO_StartFrame();
}

// A clock that only moves when the test moves it.
struct TestClock {
    int64_t now = 1000000;
    TestClock() {
        TimingClock c;
        c.now = [](void* p) { return static_cast<TestClock*>(p)->now; };
        c.coarseSleep = [](int64_t us, void* p) { static_cast<TestClock*>(p)->now += us; };
        c.ctx = this;
        Timing_SetClock(c);
    }
    ~TestClock() { Timing_SetClock(TimingClock{}); }
};

// The calling thread drains the window's messages into the window procedure, as the runner's main
// thread does.
inline void WireInputAsTheRunnerDoes() { MessagePump_SetMainThread(); }

}  // namespace inputtest
