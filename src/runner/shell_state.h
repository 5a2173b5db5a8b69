// The shell's run start and registries: the slots of the built-in families and the running room. The
// engine's start-up and end of a run use them; every subsystem fills its own slots. (The script-visible
// run values, score, lives, captions ..., are the world's: world/run_values.h.)
#pragma once
#include <cstdint>

// Built-in families registered by InitTKLFunctions, in registration order; each subsystem puts its
// registration routine in its slot when it starts.
enum TKLFamily : int {
    TKL_HIGHSCORE, TKL_GAME, TKL_MATH, TKL_GRAPHIC, TKL_ACTION, TKL_FILE, TKL_RESOURCE, TKL_INTERACTION,
    TKL_3D, TKL_PARTICLE, TKL_MISC, TKL_DS, TKL_SOUND, TKL_PHYSICS, TKL_GAMEPAD, TKL_BUFFERS, TKL_VERTEX,
    TKL_NETWORKING, TKL_SHADERS, TKL_VERTEX_FORMATS, TKL_STEAM, TKL_PUSH, TKL_QUENDAR, TKL_WIN8, TKL_LAYERS,
    TKL_FAMILY_COUNT
};
void TKLFamily_Set(TKLFamily family, void (*registerFn)());
void (*TKLFamily_Get(TKLFamily family))();  // null when the slot is empty
void TKLFamily_ResetAll();
void InitTKLFunctions();

// The start of a run: not running, no quit or room change asked, no game id yet.
void Run_InitState();
// The end of a run: the game file's path, the loader's run files and the game id let go.
void Run_FreeState();
void Matrix_BuildIdentity(float m[16]);

// The running room (set by the rooms' start and end).
void Run_SetCurrentRoom(void* room);
void* Run_GetCurrentRoom();
