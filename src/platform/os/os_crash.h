// Crash reporting: a handler for the fatal signals (bad memory access, bus error, arithmetic fault,
// illegal instruction), the async-signal-safe output it may use, and ending the process at once.
#pragma once

// Writes the text to standard output without buffering; safe inside a signal handler.
void OS_WriteStdout(const char* text);
// Ends the process at once with the status: no exit handlers, no destructors of static objects.
[[noreturn]] void OS_ExitNow(int status);

// What the system calls on a fatal signal: the signal, the system's record of it (read by
// OS_FaultAddress) and the interrupted context.
using OSCrashEntry = void (*)(int signal, void* info, void* context);
// Makes the entry the handler of the fatal signals; it is taken back before the entry runs, so a
// second fault ends the process the system's way.
void OS_SetCrashEntry(OSCrashEntry entry);
// The faulting address of the system's record, or null.
void* OS_FaultAddress(const void* info);
