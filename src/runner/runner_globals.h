// The process-lifetime tables of the runner: made before the process entry runs, released once at
// process exit in the reverse of the order in which they were made. A relaunch inside the process
// keeps them.
#pragma once

// The tables in construction order; the exit pass runs from the last to the first.
enum RunnerGlobal : int {
    GLOBAL_INSTANCE_TABLE, GLOBAL_OBJECT_TABLE, GLOBAL_GC_GENERATIONS, GLOBAL_BUILTIN_VARIABLE_SLOTS,
    GLOBAL_COMPILED_VARIABLE_TABLES, GLOBAL_PHYSICS_FIXTURES, GLOBAL_SPRITE_NAMES, GLOBAL_LAYER_ELEMENT_POOLS,
    GLOBAL_PENDING_INSTANCE_LISTS, GLOBAL_PERSISTENT_INSTANCES, GLOBAL_MAIN_DEBUG_CONSOLES, GLOBAL_ROOM_COPIES,
    GLOBAL_FRAME_TIMER, GLOBAL_EXTENSION_FUNCTIONS, GLOBAL_RENDER_STATE_CACHE, GLOBAL_CAMERA_MANAGER,
    GLOBAL_SURFACES, GLOBAL_QUIET_CONSOLE, GLOBAL_GAME_RANDOM, GLOBAL_ROOM_TABLE, GLOBAL_LEGACY_SOUNDS,
    GLOBAL_AUDIO_ARRAYS, GLOBAL_CAMERA_SLOTS, GLOBAL_HIGHSCORE_TEXTS, GLOBAL_GESTURE_LISTS,
    GLOBAL_RENDER_TARGETS, GLOBAL_PHYSICS_JOINTS, GLOBAL_GRAPHICS_DEFAULTS, GLOBAL_VERTEX_FORMATS,
    GLOBAL_PHYSICS_CONTACTS, GLOBAL_AUDIO_INITIALISER, GLOBAL_COUNT
};

const char* RunnerGlobals_Name(RunnerGlobal global);
// The exit pass: the tables that need a step at exit (the consoles, the compiled variable tables,
// the built-in variable slots, the object table), from the last made to the first. Afterwards nothing
// may print through the consoles (they are the bare silent interface). A second call does nothing.
void RunnerGlobals_Exit();
bool RunnerGlobals_Exited();
// Back to before the exit pass (tests).
void RunnerGlobals_ResetForTests();
