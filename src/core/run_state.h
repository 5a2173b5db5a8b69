// The run's own settings, one copy each: the room-change request, the step count and the game speed.
// The engine drives them (it acts on the request at the end of a frame, counts the steps, paces the
// frames to the speed); scripts, the world and error reports change them only through these
// functions. They sit at the bottom of the program because the ones that ask for a room change
// (the interpreter's error reports, the world's built-ins) cannot call upward.
#pragma once
#include <cstdint>

// Room-change codes: a room index, or one of these. -1 when nothing is pending.
enum : int32_t {
    ROOM_CHANGE_NONE = -1,
    ROOM_CHANGE_END_GAME = -100,
    ROOM_CHANGE_RESTART = -200,
    ROOM_CHANGE_LOAD = -300,
    ROOM_CHANGE_QUIT = -400,
};

// The one function that writes the request; the last request of a step wins.
void Run_RequestRoomChange(int32_t code);
int32_t Run_RoomChangeRequest();
inline bool Run_RoomChangePending() { return Run_RoomChangeRequest() != ROOM_CHANGE_NONE; }

// Steps run since the game started (the engine counts them; a loaded game sets them back).
int64_t Run_StepCount();
void Run_SetStepCount(int64_t steps);

// The game speed of the newer timing mode, in frames per second (0: not set, no pacing); the frame
// loop ticks its timer once a frame.
double Run_GameSpeed();
bool Run_GameSpeedSet();
void Run_SetGameSpeed(double fps);
void Run_TickGameTimer();

// Frames shown in the last whole second (the `fps` variable); the frame loop counts them.
int32_t Run_Fps();
void Run_SetFps(int32_t fps);

// Back to the values of a process that has run nothing.
void Run_ResetRunSettings();
