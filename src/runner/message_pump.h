// Draining the main thread's window messages, and the run-state values the pump and the frame loop share.
#pragma once
#include <cstdint>

#include "platform/window/platform_window.h"


// The running state and quit request: the pump keeps them, the process entry and the frame loop read and
// change them through these functions. (Whether another game launched this one is Runner_LaunchedByPlayer
// of core/runner_flags.h.)
int Run_GetRunningState();
void Run_SetRunningState(int running);
bool Run_GetQuitRequested();
void Run_SetQuitRequested(bool q);

// Back to the state of a new process: not running, no quit asked, the calling thread the main thread.
void MessagePump_ResetState();

// The thread that called this last is the main thread (the one that runs the game); the pump does nothing
// on any other.
void MessagePump_SetMainThread();
bool MessagePump_IsMainThread();

// Draining the main thread's window messages, in two steps so that the caller hands each message to the
// window procedure itself (Win32_ProcessMessages, input/window_proc.h, is the whole drain):
// MessagePump_BeginDrain is false on any other thread and when Ctrl-C or SIGTERM ended the run (as WM_QUIT
// does); MessagePump_Next gives the next message, false when none is left or WM_QUIT ended the run.
// Code below the window procedure drains through the host's pump (Timing_Pump, core/timing.h).
bool MessagePump_BeginDrain();
bool MessagePump_Next(WindowMessage* message);
