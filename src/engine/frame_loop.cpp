#include "engine/frame_loop.h"

#include <cmath>

#include "core/console.h"
#include "core/run_state.h"
#include "runner/c_random.h"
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
            }
        }
    }
    return p;
}

void Run_ResetFrameTimers() {
    FrameTiming& t = g_FrameTiming;
    int64_t now = Timing_Time();
    t.frameStart = now;
    t.fpsSecondStart = now;
    Run_SetFps(0);
    t.framesThisSecond = 0;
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
    t.sleepTime = pace.sleepTime;
    if (pace.swapInterval != t.swapInterval || (t.vsyncPacing && !t.alternativeTiming)) {
        t.swapInterval = pace.swapInterval;
        Call(g_hooks.setSwapInterval, t.swapInterval);
    }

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
