// The start-up driver and shutdown of one run: runtime initialisation before game data, the start-up
// steps that load, prepare and start the game, and the release of every subsystem at the end.
#pragma once
#include <cstdint>

#include "runner/shell_state.h"

// Version figures of the banner "Quendar Games Runner v1.0(999)[r32908]".
constexpr int kRunnerVersionMajor = 1;
constexpr int kRunnerVersionMinor = 0;
constexpr int kRunnerVersionBuild = 999;
constexpr int kRunnerRevision = 32908;

// What the start-up calls in subsystems that plug in later. Null entries do nothing; a null
// initGraphicsDevice succeeds.
struct StartupHooks {
    void (*runtimePreInit)() = nullptr;          // built-in images, pointer-event table, temp folder,
                                                 // circle precision, views, particles
    void (*registerBuiltinVariables)() = nullptr;
    void (*runtimePostInit)() = nullptr;         // path table, high scores, pending lists
    void (*registerCameraFunctions)() = nullptr;
    void (*setDisplayMode)(int depthBits, int width, int height, int frequency) = nullptr;
    bool (*initGraphicsDevice)(int width, int height, uint32_t infoFlags) = nullptr;
    void (*initBackgroundTextures)() = nullptr;
    void (*initSpriteTextures)() = nullptr;
    void (*initFontTextures)() = nullptr;
    bool (*ioInit)() = nullptr;  // false: the run cannot start (its input file was refused)
    void (*startFrame)() = nullptr;
    void (*particleTextures)() = nullptr;
    void (*debuggerInit)() = nullptr;
    void (*vmInit)() = nullptr;                  // clears the interpreter's breakpoint slots
    void (*createScoreForm)() = nullptr;
    // The splash: drawing one frame (index 0-4) and releasing it (-1); null: no splash.
    bool (*showSplash)(int index) = nullptr;
    // Run_Start's game start and the game end of the main loop (rooms).
    void (*runStartGame)() = nullptr;
    void (*runEndGame)() = nullptr;
    void (*startProfiler)(const char* file, int frames) = nullptr;
    void (*inputShutdown)() = nullptr;
    void (*profilerEndRun)() = nullptr;
    void (*copyPointerEvents)() = nullptr;        // each frame of the main loop
    void (*clearPointerEvents)() = nullptr;       // the runtime start clears the current table
};
StartupHooks& Startup_Hooks();

bool Runner_InitRuntime();
bool Runner_StartUp();
bool Runner_InitGraphics();
void Run_Start();
void Run_EndGame();

// The splash: a splash.png in the game's folder and a drawing hook; not under -headless.
bool Splash_IsAvailable();
// The fitted rectangle (fractions of the back buffer) of a w x h image in a W x H buffer.
struct SplashRect {
    float left, top, width, height;
};
SplashRect Splash_Fit(float bufferW, float bufferH, float imageW, float imageH);
