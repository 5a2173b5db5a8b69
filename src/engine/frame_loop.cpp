#include "engine/frame_loop.h"

#include <cmath>

#include "audio/sound_system.h"
#include "core/c_random.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "draw/font.h"
#include "engine/game_step.h"
#include "families/debug_link.h"
#include "engine/overlay_frame.h"
#include "engine/test_clock.h"
#include "engine/test_screenshot.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "input/gamepad.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "io/profiler_dump.h"
#include "runner/debug_overlay.h"
#include "runner/gen8_header.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/window.h"
#include "world/room.h"

namespace {
struct FrameLoopState {
    FrameTiming timing;
    int64_t stepTimeBase = 0;
    // The part of a microsecond by which the schedule's deadline lies past the frame start: periods are
    // not whole microseconds (16,666.67 at 60), and dropping the part would run the schedule fast.
    double deadlineFraction = 0;
};
FrameLoopState g_FrameLoop;

// The step, with the test clock's count and end when that clock runs.
void FrameStep() {
    const bool profiled = Profiler_Active();
    if (profiled) Profiler_BeginStep();
    DoAStep();
    if (profiled && Profiler_Active()) Profiler_EndStep();
    TestClock_Stepped();
}

// The frame's begin: the debug overlay begins with a frame that begins drawing.
void FrameBegin() {
    const bool begins = GR_D3D_Device() && !GR_D3D_DrawingBegun();
    {
        ProfilerScope marker(PM_Start_Frame);
        Start_Frame();
    }
    if (begins) DebugOverlay_BeginFrame();
}

// The debug overlay is drawn over a frame that has begun drawing, before it is shown.
void FrameDrawOverlay() {
    if (GR_D3D_Device() && GR_D3D_DrawingBegun()) Engine_DrawDebugOverlay();
}

// The frame's end. A screenshot asked for by the environment is read before the picture is shown; the
// test clock moves to the display's next refresh after a presenting frame.
void FrameEnd(bool present) {
    FrameDrawOverlay();
    if (TestScreenshot_Wanted()) {
        {
            ProfilerScope marker(PM_End_Frame);
            End_Frame(false);
        }
        TestClock_FrameEnded(false);
        TestScreenshot_Take();
        if (present) GR_D3D_PresentFrame();
        return;
    }
    {
        ProfilerScope marker(PM_End_Frame);
        End_Frame(present);
    }
    TestClock_FrameEnded(present);
}

void ActOnRoomChange() {
    int32_t code = Run_RoomChangeRequest();
    if (code == ROOM_CHANGE_NONE) return;
    switch (code) {
        case ROOM_CHANGE_END_GAME:
        case ROOM_CHANGE_QUIT:
            Run_SetRunningState(0);
            break;
        case ROOM_CHANGE_RESTART:
            World_EndGame();
            Gamepad_AnnounceConnected();  // a restart announces the connected pads again
            Run_StartGame();
            CRandom_Seed(kRestartRandomSeed);
            break;
        case ROOM_CHANGE_LOAD:
            Run_RequestRoomChange(ROOM_CHANGE_NONE);
            IO_Clear();
            break;
        default:
            // Only room indices switch rooms; any other negative code is dropped, never handed on
            // as a room index.
            if (code >= 0) SwitchRoom(code);
            else Run_RequestRoomChange(ROOM_CHANGE_NONE);
            break;
    }
}

}  // namespace

int64_t Run_StepTimeBase() { return g_FrameLoop.stepTimeBase; }

FramePacing FrameLoop_Pace(int64_t target, int64_t elapsed, bool pacingAllowed, bool sleepAllowed,
                           const FrameTiming& t) {
    FramePacing p{0, t.swapInterval};
    if (sleepAllowed && target > 0) {
        float s = 1000000.0f / float(target) - float(elapsed);
        int64_t v = int64_t(std::fmax(s, 0.0f));
        p.sleepTime = v < 1000000 ? v : 1000000;
    }
    p.clockSleep = p.sleepTime;
    if (t.vsyncPacing && !t.alternativeTiming) {
        p.swapInterval = t.verticalSync ? 1 : 0;
        if (pacingAllowed && target > 0) {
            float r = t.refreshRate / float(target);
            float fl = std::floor(r);
            float frac = r - fl;
            float n = frac > 0.5f ? fl + 1.0f : fl;  // exactly one half rounds down
            float d = std::fabs(r - n);
            if (d < 0.1f && n < 5.0f) {
                p.sleepTime = 0;
                if (int32_t(n) > p.swapInterval) p.swapInterval = int32_t(n);
                p.bySwap = p.swapInterval > 0;
            }
        }
    }
    return p;
}

bool FrameLoop_JudgeSwap(FrameTiming& t, int64_t lastFrameLength) {
    if (!t.lastFrameSwapPaced || !t.swapWaits) return t.swapWaits != 0;
    if (lastFrameLength * 4 < t.swapPeriod * 3) {
        if (++t.shortSwaps >= kShortSwapsToDistrust) {
            t.swapWaits = 0;
            DebugConsole()->Output("The display's buffer swap does not wait for its refresh: frames are paced by the clock\n");
        }
    } else {
        t.shortSwaps = 0;
    }
    return t.swapWaits != 0;
}

const FrameTiming& FrameLoop_Timing() { return g_FrameLoop.timing; }
void FrameLoop_SetVsyncPacing(bool on) { g_FrameLoop.timing.vsyncPacing = on ? 1 : 0; }

void FrameLoop_ResetState() {
    State_MakeFresh(&g_FrameLoop);
}

void Run_ResetFrameTimers() {
    FrameTiming& t = g_FrameLoop.timing;
    int64_t now = Timing_Time();
    t.frameStart = now;
    t.fpsSecondStart = now;
    Run_SetFps(0);
    t.framesThisSecond = 0;
    // The first frame's length starts here, not at a swap: it says nothing of the swap.
    t.lastFrameSwapPaced = 0;
    t.shortSwaps = 0;
    Win32_ProcessMessages();
    QuietConsole()->Output("**********************************.\n");
    QuietConsole()->Output("Entering main loop.\n");
    QuietConsole()->Output("**********************************.\n");
    g_FrameLoop.stepTimeBase = now;
    g_FrameLoop.deadlineFraction = 0;
}

int64_t Run_Frame() {
    FrameTiming& t = g_FrameLoop.timing;
    Profiler_BeginFrame();
    int64_t now = Timing_Time();
    t.now = now;
    if (now < t.frameStart) t.frameStart = now;

    bool newer = Runner_NewerMode();
    int64_t target = 60;
    bool pacingAllowed = true;
    bool sleepAllowed = true;
    if (newer) {
        Run_TickGameTimer();
        if (Run_GameSpeedSet()) target = int64_t(Run_GameSpeed());
        else { pacingAllowed = false; sleepAllowed = false; }
    } else if (CRoom* room = Room_Running()) {
        if (room->speed <= 0) room->speed = 1;
        target = room->speed;
    }
    // The debugger may switch pacing off: frames then follow one another without waiting.
    if (Debug_PacingOff()) sleepAllowed = false;
    t.targetFps = target;

    t.verticalSync = GR_Display().verticalSync ? 1 : 0;
    t.refreshRate = GR_Display().refreshRate;
    t.elapsed = now - t.frameStart;
    // The profiler's own time in the frame before does not count against the frame rate.
    if (Profiler_Active()) t.elapsed -= int64_t(Profiler_PreviousFrameOverhead());

    FramePacing pace = FrameLoop_Pace(target, t.elapsed, pacingAllowed, sleepAllowed, t);
    // A new target, refresh rate or interval: the swap is trusted again until it is seen not to wait.
    const int64_t key = (target << 24) ^ (int64_t(t.refreshRate * 16.0f) << 4) ^ pace.swapInterval;
    if (key != t.pacingKey) {
        t.pacingKey = key;
        t.swapWaits = 1;
        t.shortSwaps = 0;
        t.lastFrameSwapPaced = 0;
    }
    // The frame before left its wait to the swap: its length (the elapsed time, no sleep in it) tells
    // whether the swap waited. When it does not, the clock paces.
    if (pace.bySwap && !FrameLoop_JudgeSwap(t, t.elapsed)) pace.sleepTime = pace.clockSleep;
    const bool leftToSwap = pace.bySwap && t.swapWaits;
    t.lastFrameSwapPaced = 0;
    // The clock paces this frame: its wait ends at a deadline one period after the frame's start.
    const bool clockPaced = sleepAllowed && target > 0 && !leftToSwap;
    const double period = target > 0 ? 1000000.0 / double(target) : 0.0;
    const double due = double(t.frameStart) + g_FrameLoop.deadlineFraction + period;
    const int64_t deadline = int64_t(std::floor(due));
    t.swapPeriod = t.refreshRate > 0.0f ? int64_t(1000000.0f * float(pace.swapInterval) / t.refreshRate) : 0;
    t.sleepTime = pace.sleepTime;
    t.swapInterval = pace.swapInterval;
    GR_D3D_SetPresentPacing(t.swapInterval, t.targetFps);

    DebugOverlay_BeginTiming(0xFF804040u, "TimingWait");
    {
        ProfilerScope marker(PM_RoomSpeedSync);
        Timing_Sleep(uint32_t(uint64_t(t.sleepTime) & 0xFFFFFFFFu), uint32_t(uint64_t(t.sleepTime) >> 32));
    }
    DebugOverlay_EndTiming();

    if (Run_GetRunningState() == 0) return 60;

    int64_t now2 = Timing_Time();
    t.frameStart = now2;
    // The next frame is due a period after this one's deadline, not after the wake-up: a wait that
    // ends late (the scheduler of a busy machine) does not delay every frame after it. A frame later
    // than a whole period (a stall, a step that overran) starts the schedule afresh from now instead
    // of running frames back to back to catch up.
    // The wait itself lasts whole microseconds: it may end the part of one before the deadline.
    g_FrameLoop.deadlineFraction = 0;
    if (clockPaced && now2 + 1 >= deadline && double(now2 - deadline) < period) {
        t.frameStart = deadline;
        g_FrameLoop.deadlineFraction = due - double(deadline);
    }
    if (now2 < t.fpsSecondStart) t.fpsSecondStart = now2;
    if (now2 / 1000000 > t.fpsSecondStart / 1000000) {
        Run_SetFps(t.framesThisSecond);
        t.framesThisSecond = 0;
        t.fpsSecondStart = now2;
    }
    ++t.framesThisSecond;
    {
        ProfilerScope marker(PM_SoundTick);
        SoundTick();
    }

    const int32_t countdown = GR_Display_ResetCountdown();
    if (countdown > 1) {
        int32_t w = -1, h = -1;
        Window_TakeUserSize(&w, &h);
        GR_D3D_ResizeStep(w, h);
        GR_Display_SetResetCountdown(countdown - 1);
    } else if (countdown == 1) {
        GR_D3D_ResetDisplay();
        GR_Display_SetResetCountdown(0);
    }

    // Glyph-cache slots are stamped with the frame they were last drawn in.
    FrameBegin();
    Font_NextFrame();
    // A game held by the debugger draws its frames without stepping.
    if (!Debug_IsPaused()) FrameStep();
    IO_DrawVirtualKeys();
    bool present = Run_RoomChangeRequest() < 0;
    FrameEnd(present);
    t.lastFrameSwapPaced = leftToSwap && present ? 1 : 0;

    ActOnRoomChange();
    if (Debug_ServerOpen()) {
        ProfilerScope marker(PM_TickDebugger);
        Debug_Tick();
    }
    if (Profiler_EndFrame()) Profiler_Dump();

    if (Run_GetRunningState() == 0) return 60;
    if (newer) return Run_GameSpeedSet() ? int64_t(Run_GameSpeed()) : 60;
    if (Room_Running()) return target;
    return 60;
}
