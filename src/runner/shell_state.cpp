/*
 * Resets the values that mark a run as idle, lets go of the game file at its end and keeps the
 * pointer to the running room.
 */
#include "runner/shell_state.h"

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/script.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/window.h"

namespace {

// The registry of the shell: the running room.
struct ShellState {
    CRoom* currentRoom = nullptr;
};
ShellState g_shell;
}  // namespace

void Run_InitState() {
    Run_SetRunningState(0);
    Run_SetQuitRequested(false);
    Run_RequestRoomChange(ROOM_CHANGE_NONE);
    GeneralHeader_SetGameId(0);
}

// The id ends at 0, the same value Run_InitState starts from, so no id of the ended game is left
// for the next run.
void Run_FreeState() {
    Runner_SetGameFilePath("");
    LoadGame_FreeRun();
    GeneralHeader_SetGameId(0);
}

void Matrix_BuildIdentity(float m[16]) {
    // The multiples of 5 below 16 are 0, 5, 10 and 15, the diagonal of the 4x4 matrix.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Run_SetCurrentRoom(CRoom* room) { g_shell.currentRoom = room; }
CRoom* Run_GetCurrentRoom() { return g_shell.currentRoom; }
