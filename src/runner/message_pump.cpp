#include "runner/message_pump.h"

#include <thread>

#include "core/fresh_state.h"
#include "core/timing.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_signals.h"
#include "platform/window/platform_window.h"
#include "runner/dialogs.h"

namespace {
// The run values the pump and the frame loop share, and the thread the pump works on.
struct MessagePumpState {
    int running = 0;
    bool quitRequested = false;
    std::thread::id mainThread = std::this_thread::get_id();
};
MessagePumpState g_pump;
}  // namespace

void MessagePump_ResetState() {
    State_MakeFresh(&g_pump);
    Timing_NoteDrain(0);  // the interpreter's long loops go by the pump's last drain
}

int Run_GetRunningState() { return g_pump.running; }
void Run_SetRunningState(int running) { g_pump.running = running; }
bool Run_GetQuitRequested() { return g_pump.quitRequested; }
void Run_SetQuitRequested(bool q) { g_pump.quitRequested = q; }

void MessagePump_SetMainThread() { g_pump.mainThread = std::this_thread::get_id(); }
bool MessagePump_IsMainThread() { return std::this_thread::get_id() == g_pump.mainThread; }

bool MessagePump_BeginDrain() {
    if (!MessagePump_IsMainThread()) return false;
    Timing_NoteDrain(OS_MonotonicNanos());
    // Ctrl-C or SIGTERM: the run ends as on WM_QUIT.
    if (OS_TerminationSignal()) {
        Run_SetRunningState(0);
        Run_SetQuitRequested(true);
        return false;
    }
    InputQuery_Poll();  // an open get_string_async dialog may have been answered
    return true;
}

bool MessagePump_Next(WindowMessage* m) {
    if (!PlatformWindow_PeekMessage(m)) return false;
    if (m->message == WM_QUIT) {
        Run_SetRunningState(0);
        Run_SetQuitRequested(true);
        return false;
    }
    return true;
}
