// Command-line switches and run state read across subsystems; set by the runner's start-up.
#pragma once

struct RunnerFlags {
    bool headless = false;  // -headless: no window, no dialogs, nothing on standard output
    bool noErrors = false;  // -noerrors: error dialogs off, errors go to the console
    bool launchedByPlayer = false;  // started by qdg_player_run: a fatal error ends the game, not the process
    bool errorsAlwaysFatal = false;  // game option: every runtime error is fatal
};
extern RunnerFlags g_RunnerFlags;
inline auto& Runner_Headless() { return g_RunnerFlags.headless; }
inline auto& Runner_NoErrors() { return g_RunnerFlags.noErrors; }
inline auto& Runner_LaunchedByPlayer() { return g_RunnerFlags.launchedByPlayer; }
inline auto& Runner_ErrorsAlwaysFatal() { return g_RunnerFlags.errorsAlwaysFatal; }
