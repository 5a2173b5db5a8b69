// Command-line switches and game options read across subsystems, one copy each: the command line and
// the game's options set them at start-up, everything else reads them. They sit in core because the
// error reports read them (a fatal error ends the game or the process, a dialog or the console).
#pragma once

bool Runner_Headless();  // -headless: no window, no dialogs, nothing on standard output
void Runner_SetHeadless(bool on);
bool Runner_NoErrors();  // -noerrors: error dialogs off, errors go to the console
void Runner_SetNoErrors(bool on);
// Started by another game (qdg_player_run, or the relaunch with -exit): a fatal error ends the game,
// not the process, and Alt+F4 asks for the end of the game instead of closing the window.
bool Runner_LaunchedByPlayer();
void Runner_SetLaunchedByPlayer(bool on);
// True in the process's first run; the run loop clears it when a run ends, so every relaunched run
// (through qdg_player_run or -exit) sees false.
bool Runner_FirstRun();
void Runner_EndFirstRun();
bool Runner_ErrorsAlwaysFatal();  // game option: every runtime error is fatal
void Runner_SetErrorsAlwaysFatal(bool on);

// Every flag back to its value in a new process.
void RunnerFlags_ResetState();
