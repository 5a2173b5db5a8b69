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


bool Runner_InitRuntime();
bool Runner_StartUp();
bool Runner_InitGraphics();
void Run_Start();
void Run_EndGame();
// Every subsystem's release at the end of a run, in a fixed order (the next run starts from nothing).
void ReleaseAllSubsystems();

// The fitted rectangle (fractions of the back buffer) of a w x h image in a W x H buffer.
struct SplashRect {
    float left, top, width, height;
};
SplashRect Splash_Fit(float bufferW, float bufferH, float imageW, float imageH);
