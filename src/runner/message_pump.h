// Draining the main thread's window messages, and the run-state values the pump and the frame loop share.
#pragma once
#include <cstdint>

struct WindowMessage;

// The running state, quit request and player-launch flag belong to the process entry; until it
// provides them, the pump keeps its own copies. A table with null entries falls back to those.
struct RunStateHooks {
    int (*getRunning)() = nullptr;
    void (*setRunning)(int) = nullptr;
    void (*setQuitRequested)(bool) = nullptr;
    bool (*launchedByPlayer)() = nullptr;
};
void MessagePump_SetRunStateHooks(const RunStateHooks& hooks);
int Run_GetRunningState();
void Run_SetRunningState(int running);
bool Run_GetQuitRequested();
void Run_SetQuitRequested(bool q);
bool Run_LaunchedByPlayer();
void Run_SetLaunchedByPlayer(bool on);  // own copy only

// The thread that called this last is the main thread; the pump does nothing on any other.
void MessagePump_SetMainThread();
bool MessagePump_IsMainThread();

// The one modeless dialog window that may take messages first (none by default), and a poll run
// at every pump (dialogs that live outside the process are checked there).
void MessagePump_SetModelessDialog(bool (*takes)(const WindowMessage& m));
void MessagePump_SetPoll(void (*poll)());

void Win32_ProcessMessages();
