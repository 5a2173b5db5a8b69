#include "engine/frame_loop.h"

#include <cmath>

#include "core/c_random.h"
#include "core/console.h"
#include "core/run_state.h"
#include "gfx/device.h"
#include "runner/debug_overlay.h"
#include "runner/message_pump.h"
#include "runner/window.h"

FrameTiming g_FrameTiming;

namespace {
FrameHooks g_hooks;
int64_t g_stepTimeBase = 0;

template <typename F, typename... A>
void Call(F f, A... a) {
    if (f) f(a...);
}
bool Ask(bool (*f)()) { return f && f(); }

void ActOnRoomChange() {
    int32_t code = Run_RoomChangeRequest();
    if (code == ROOM_CHANGE_NONE) return;
    switch (code) {
        case ROOM_CHANGE_END_GAME:
        case ROOM_CHANGE_QUIT:
            Run_SetRunningState(0);
            break;
        case ROOM_CHANGE_RESTART:
            Call(g_hooks.endGame);
            Call(g_hooks.queueGamepadsDiscovered);
            Call(g_hooks.startGame);
            CRandom_Seed(kRestartRandomSeed);
            break;
        case ROOM_CHANGE_LOAD:
            Run_RequestRoomChange(ROOM_CHANGE_NONE);
            Call(g_hooks.clearInput);
            Call(g_hooks.loadPendingSave);
            break;
        default:
            // Only room indices switch rooms; any other negative code is dropped, never handed on
            // as a room index.
            if (code >= 0) Call(g_hooks.switchRoom, code);
            else Run_RequestRoomChange(ROOM_CHANGE_NONE);
            break;
    }
}

}  // namespace

void FrameLoop_SetHooks(const FrameHooks& hooks) { g_hooks = hooks; }
const FrameHooks& FrameLoop_GetHooks() { return g_hooks; }
int64_t Run_StepTimeBase() { return g_stepTimeBase; }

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
            DebugConsole->Output("The display's buffer swap does not wait for its refresh: frames are paced by the clock\n");
        }
    } else {
        t.shortSwaps = 0;
    }
    return t.swapWaits != 0;
}

void Run_ResetFrameTimers() {
    FrameTiming& t = g_FrameTiming;
    int64_t now = Timing_Time();
    t.frameStart = now;
    t.fpsSecondStart = now;
    Run_SetFps(0);
    t.framesThisSecond = 0;
    // The first frame's length starts here, not at a swap: it says nothing of the swap.
    t.lastFrameSwapPaced = 0;
    t.shortSwaps = 0;
    Win32_ProcessMessages();
    QuietConsole->Output("**********************************.\n");
    QuietConsole->Output("Entering main loop.\n");
    QuietConsole->Output("**********************************.\n");
    g_stepTimeBase = now;
}

int64_t Run_Frame() {
    FrameTiming& t = g_FrameTiming;
    Call(g_hooks.profilerFrameBegin);
    Call(g_hooks.memoryFrameCount);

    int64_t now = Timing_Time();
    t.now = now;
    if (now < t.frameStart) t.frameStart = now;

    bool newer = Ask(g_hooks.newerMode);
    int64_t target = 60;
    bool pacingAllowed = true;
    bool sleepAllowed = true;
    if (newer) {
        Run_TickGameTimer();
        if (Run_GameSpeedSet()) target = int64_t(Run_GameSpeed());
        else { pacingAllowed = false; sleepAllowed = false; }
    } else if (Ask(g_hooks.roomRunning)) {
        int speed = g_hooks.roomSpeed ? g_hooks.roomSpeed() : 60;
        if (speed <= 0) {
            speed = 1;
            Call(g_hooks.setRoomSpeed, speed);
        }
        target = speed;
    }
    t.targetFps = target;

    if (g_hooks.verticalSync) t.verticalSync = g_hooks.verticalSync() ? 1 : 0;
    if (g_hooks.refreshRate) t.refreshRate = g_hooks.refreshRate();
    t.elapsed = now - t.frameStart;
    if (g_hooks.profilerFrameTime) t.elapsed -= g_hooks.profilerFrameTime();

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
    t.swapPeriod = t.refreshRate > 0.0f ? int64_t(1000000.0f * float(pace.swapInterval) / t.refreshRate) : 0;
    t.sleepTime = pace.sleepTime;
    if (pace.swapInterval != t.swapInterval || (t.vsyncPacing && !t.alternativeTiming)) {
        t.swapInterval = pace.swapInterval;
        Call(g_hooks.setSwapInterval, t.swapInterval);
    }
    GR_D3D_SetPresentPacing(t.swapInterval, t.targetFps);

    DebugOverlay_BeginTiming(0xFF804040u, "TimingWait");
    if (g_hooks.sleep) g_hooks.sleep(t.sleepTime);
    else Timing_Sleep(uint32_t(uint64_t(t.sleepTime) & 0xFFFFFFFFu), uint32_t(uint64_t(t.sleepTime) >> 32));
    DebugOverlay_EndTiming();

    if (Run_GetRunningState() == 0) {
        Call(g_hooks.profilerFrameEnd);
        return 60;
    }

    int64_t now2 = Timing_Time();
    t.frameStart = now2;
    if (now2 < t.fpsSecondStart) t.fpsSecondStart = now2;
    if (now2 / 1000000 > t.fpsSecondStart / 1000000) {
        Run_SetFps(t.framesThisSecond);
        t.framesThisSecond = 0;
        t.fpsSecondStart = now2;
    }
    ++t.framesThisSecond;

    Call(g_hooks.audioTick);

    if (!Ask(g_hooks.debuggerPaused)) {
        MainWindowState& w = g_MainWindow;
        if (w.displayResetCountdown > 1) {
            Call(g_hooks.resizeWindowToPending);
            --w.displayResetCountdown;
        } else if (w.displayResetCountdown == 1) {
            Call(g_hooks.resetDisplay);
            w.displayResetCountdown = 0;
        }

        Call(g_hooks.beginFrame);
        Call(g_hooks.doAStep);
        Call(g_hooks.drawVirtualKeys);
        bool present = Run_RoomChangeRequest() < 0 && (!g_hooks.drawEventsEnabled || g_hooks.drawEventsEnabled());
        Call(g_hooks.endFrame, present);
        t.lastFrameSwapPaced = leftToSwap && present ? 1 : 0;

        if (Ask(g_hooks.playerLaunchPending)) Run_RequestRoomChange(ROOM_CHANGE_QUIT);
        ActOnRoomChange();
    }

    Call(g_hooks.profilerFrameEnd);
    Call(g_hooks.debuggerFrameStep);
    if (Run_GetRunningState() == 0) return 60;
    if (newer) return Run_GameSpeedSet() ? int64_t(Run_GameSpeed()) : 60;
    if (Ask(g_hooks.roomRunning)) return target;
    return 60;
}
