/*
 * Holds the run's settings in one file-local struct behind plain accessors; the game speed alone
 * lives in a timer object, which stores, reports and ticks it through its own methods.
 */
#include "core/run_state.h"

#include "core/timing.h"
#include "core/fresh_state.h"

namespace {
struct RunSettings {
    int32_t roomChange = ROOM_CHANGE_NONE;
    int64_t stepCount = 0;
    int32_t fps = 0;
    CFrameTimer gameTimer;  // the speed of the newer timing mode
};
RunSettings g_Run;
}  // namespace

void Run_RequestRoomChange(int32_t code) { g_Run.roomChange = code; }
int32_t Run_RoomChangeRequest() { return g_Run.roomChange; }

int64_t Run_StepCount() { return g_Run.stepCount; }
void Run_SetStepCount(int64_t steps) { g_Run.stepCount = steps; }

double Run_GameSpeed() { return g_Run.gameTimer.GetFPS(); }
// Reads the timer's stored fps, so a zero or negative speed counts as not set.
bool Run_GameSpeedSet() { return g_Run.gameTimer.fps > 0.0; }
void Run_SetGameSpeed(double fps) { g_Run.gameTimer.SetFPS(fps); }
void Run_TickGameTimer() { g_Run.gameTimer.Tick(); }

int32_t Run_Fps() { return g_Run.fps; }
void Run_SetFps(int32_t fps) { g_Run.fps = fps; }

void Run_ResetRunSettings() { State_MakeFresh(&g_Run); }
