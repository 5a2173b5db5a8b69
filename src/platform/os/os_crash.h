// Crash reporting: a handler for the fatal signals (bad memory access, bus error, arithmetic fault,
// illegal instruction) and the async-signal-safe output it may use.
#pragma once

// report runs inside the signal handler (only async-signal-safe work: OS_WriteStdout); the process
// then ends with status 1. The handler is taken back before report runs, so a second fault ends the
// process the system's way.
void OS_InstallCrashHandler(void (*report)(int signal, void* address));
// Writes the text to standard output without buffering; safe inside a signal handler.
void OS_WriteStdout(const char* text);
