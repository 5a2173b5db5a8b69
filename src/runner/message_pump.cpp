#include "runner/message_pump.h"

#include <thread>

#include "platform/os/os_signals.h"
#include "platform/window/platform_window.h"
#include "runner/dialogs.h"
#include "runner/window.h"

namespace {
int g_running = 0;
bool g_quitRequested = false;
bool g_launchedByPlayer = false;
std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

int Run_GetRunningState() { return g_running; }
void Run_SetRunningState(int running) { g_running = running; }
bool Run_GetQuitRequested() { return g_quitRequested; }
void Run_SetQuitRequested(bool q) { g_quitRequested = q; }
bool Run_LaunchedByPlayer() { return g_launchedByPlayer; }
void Run_SetLaunchedByPlayer(bool on) { g_launchedByPlayer = on; }

void MessagePump_SetMainThread() { g_mainThread = std::this_thread::get_id(); }
bool MessagePump_IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

void Win32_ProcessMessages() {
    if (!MessagePump_IsMainThread()) return;
    // Ctrl-C or SIGTERM: the run ends as on WM_QUIT.
    if (OS_TerminationSignal()) {
        Run_SetRunningState(0);
        Run_SetQuitRequested(true);
        return;
    }
    InputQuery_Poll();  // an open get_string_async dialog may have been answered
    WindowMessage m;
    while (PlatformWindow_PeekMessage(&m)) {
        if (m.message == WM_QUIT) {
            Run_SetRunningState(0);
            Run_SetQuitRequested(true);
            return;
        }
        Win32_MainWindowProc(m.message, m.wparam, m.lparam);
    }
}
