// Crash reporting: a handler for the fatal signals (bad memory access, bus error, arithmetic fault,
// illegal instruction), the async-signal-safe output it may use, and ending the process at once.
#pragma once

// report runs inside the signal handler (only async-signal-safe work: OS_WriteStdout); the process
// then ends with status 1. The handler is taken back before report runs, so a second fault ends the
// process the system's way.
void OS_InstallCrashHandler(void (*report)(int signal, void* address));
// Writes the text to standard output without buffering; safe inside a signal handler.
void OS_WriteStdout(const char* text);
// Ends the process at once with the status: no exit handlers, no destructors of static objects.
[[noreturn]] void OS_ExitNow(int status);
