// The shell's run start and registries: the slots of the built-in families and the running room. The
// engine's start-up and end of a run use them; every subsystem fills its own slots. (The script-visible
// run values, score, lives, captions ..., are the world's: world/run_values.h.)
#pragma once
#include <cstdint>

class CRoom;

// The start of a run: not running, no quit or room change asked, no game id yet.
void Run_InitState();
// The end of a run: the game file's path, the loader's run files and the game id let go.
void Run_FreeState();
void Matrix_BuildIdentity(float m[16]);

// The running room (set by the rooms' start and end).
void Run_SetCurrentRoom(CRoom* room);
CRoom* Run_GetCurrentRoom();
