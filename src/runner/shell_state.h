// The shell's run values and registries: the values a run starts with (score, lives, captions ...),
// the slots of the built-in families, the running room and the main-thread marker. The engine's
// start-up and end of a run use them; every subsystem fills its own slots.
#pragma once
#include <cstdint>

// Run state set by Run_InitState at the start of every run (the script-visible ones are read by the
// built-in variables).
struct RunState {
    int32_t transitionKind = 0;
    double score = 0;
    double lives = -1;
    double health = 100.0;
    bool showScore = true, showLives = false, showHealth = false;
    bool showScoreSetByScript = false;
    char* captionHealth = nullptr;  // "Health: " (memory manager)
    char* captionScore = nullptr;   // no text at start
    char* captionLives = nullptr;   // no text at start
    int32_t viewCurrent = 0;
    int32_t cursorSprite = -1;
    bool drawEventsEnabled = true;
    bool pausedByDebugger = false;
    int64_t startTime = 0;  // seconds since 1970, kept by the start-up
};
extern RunState g_RunState;
// The run state as other libraries read and change it. It sits in this layer, below the engine that
// drives it, because the world's built-in variables and the drawing read it too.
inline RunState& Run_State() { return g_RunState; }


void Run_InitState();
void Run_FreeState();
void Matrix_BuildIdentity(float m[16]);

// The running room (set by the rooms' start and end).
void Run_SetCurrentRoom(void* room);
void* Run_GetCurrentRoom();

// True on the thread that runs the game (the marker set by the start-up).
bool Runner_IsMainThread();
void Runner_MarkMainThread();
