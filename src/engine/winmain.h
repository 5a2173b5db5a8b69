// The process entry: one-time set-up, then one run of the game per pass of the relaunch loop.
#pragma once

// Runs the process with its arguments (argv without the program name is the first run's command
// line). Returns the process exit status: 0, or 1 when the last run could not start its game.
int WinMain(int argc, char** argv);
// WinMain, then the exit pass of the process-lifetime tables.
int Runner_Main(int argc, char** argv);
