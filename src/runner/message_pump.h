// Draining the main thread's window messages, and the run-state values the pump and the frame loop share.
#pragma once
#include <cstdint>

struct WindowMessage;

// The running state, quit request and player-launch flag: the pump keeps them, the process entry and
// the frame loop read and change them through these functions.
int Run_GetRunningState();
void Run_SetRunningState(int running);
bool Run_GetQuitRequested();
void Run_SetQuitRequested(bool q);
bool Run_LaunchedByPlayer();
void Run_SetLaunchedByPlayer(bool on);

// The thread that called this last is the main thread; the pump does nothing on any other.
void MessagePump_SetMainThread();
bool MessagePump_IsMainThread();

void Win32_ProcessMessages();
