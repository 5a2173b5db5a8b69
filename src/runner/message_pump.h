// Draining the main thread's window messages, and the run-state values the pump and the frame loop share.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

struct WindowMessage;

// The window procedure the pump hands every message it drains. It turns messages into calls of the input
// state and the display above this layer, while the pump is called from this layer and below it too (the
// dialogs, the error dialog, and through their hooks the interpreter and the frame loop's sleep).
#define QD_MESSAGE_PUMP_HOOKS(X) \
    X(required, int64_t, windowProc, (uint32_t message, uint64_t wparam, int64_t lparam))
struct MessagePumpHooks {
    QD_HOOK_SLOTS(MessagePumpHooks, QD_MESSAGE_PUMP_HOOKS)
};
MessagePumpHooks& MessagePump_Hooks();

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

void Win32_ProcessMessages();
// The monotonic clock (OS_MonotonicNanos) when the main thread last drained its messages; 0 before that.
int64_t MessagePump_LastDrainNanos();
