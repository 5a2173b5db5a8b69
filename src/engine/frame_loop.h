// One pass of the main loop: pacing to the game speed, frame counting, the game step between the
// graphics back end's begin and end of frame, and the room-change code acted on at the frame's end.
#pragma once
#include <cstdint>

#include "core/run_state.h"
#include "core/timing.h"

constexpr uint32_t kRestartRandomSeed = 2101988;

struct FrameTiming {
    int64_t frameStart = 0;
    int64_t now = 0;
    int64_t elapsed = 0;
    int64_t sleepTime = 0;
    int64_t targetFps = 60;
    int64_t fpsSecondStart = 0;
    int32_t framesThisSecond = 0;
    int32_t swapInterval = 0;
    uint8_t vsyncPacing = 1;
    uint8_t verticalSync = 1;
    uint8_t alternativeTiming = 0;
    float refreshRate = 60.0f;
    // Whether the swap really waits for the display. A frame paced by the swap (no sleep) that took far
    // less than its refresh period shows a swap that returned at once (no vsync on a virtual display, a
    // driver forcing it off); after kShortSwapsToDistrust such frames in a row the clock paces instead,
    // until the target, the refresh rate or the swap interval changes.
    uint8_t swapWaits = 1;
    uint8_t lastFrameSwapPaced = 0;  // the last frame presented and left its wait to the swap
    int32_t shortSwaps = 0;
    int64_t swapPeriod = 0;          // microseconds the last swap-paced frame should have lasted
    int64_t pacingKey = 0;           // target, refresh rate and interval the judgement holds for
};
constexpr int32_t kShortSwapsToDistrust = 6;
// The loop's pacing as it stands (the test clock moves to the display's refresh by it).
const FrameTiming& FrameLoop_Timing();
// Whether the swap waits for the display: off for a back end that presents nothing.
void FrameLoop_SetVsyncPacing(bool on);

// Sleep time and swap interval for a target rate and the time the frame already used (steps 5 and 6).
struct FramePacing {
    int64_t sleepTime;
    int32_t swapInterval;
    bool bySwap = false;      // the swap interval paces the frame: the sleep was dropped
    int64_t clockSleep = 0;   // the sleep that paces the frame by the clock alone
};
// Judges the frame that just ended from its length (frame start to the next frame's start, its
// wait included): a frame left to the swap that lasted under three quarters of the swap's period
// counts as a swap that did not wait. Returns whether the swap is still trusted to pace.
bool FrameLoop_JudgeSwap(FrameTiming& t, int64_t lastFrameLength);
FramePacing FrameLoop_Pace(int64_t target, int64_t elapsed, bool pacingAllowed, bool sleepAllowed,
                           const FrameTiming& settings);

int64_t Run_Frame();
void Run_ResetFrameTimers();
// The frame timing and the step-time base back to their start values (a process that ran no frame).
void FrameLoop_ResetState();
// The step-time base of delta_time, rebased by Run_ResetFrameTimers.
int64_t Run_StepTimeBase();
