// Command-line switches and run state read across subsystems; set by the runner's start-up.
#pragma once

extern bool g_Headless;           // -headless: no window, no dialogs, nothing on standard output
extern bool g_NoErrors;           // -noerrors: error dialogs off, errors go to the console
extern bool g_LaunchedByPlayer;   // started by qdg_player_run: a fatal error ends the game, not the process
extern bool g_ErrorsAlwaysFatal;  // game option: every runtime error is fatal
