// Threads as the operating system sees them: the priority of the calling thread, the bounds of its
// stack, and whether the process has ever started a second thread.
#pragma once
#include <cstdint>
#include <sys/single_threaded.h>

// Priorities of the calling thread: below normal is one step nicer than the process; time-critical
// asks for the highest, which unprivileged users are refused (then nothing changes).
enum OsThreadPriority { OS_PRIORITY_BELOW_NORMAL = 0, OS_PRIORITY_NORMAL = 1, OS_PRIORITY_TIME_CRITICAL = 2 };
void OS_SetCurrentThreadPriority(int priority);

// Lowest address of the calling thread's stack; 0 when the system does not tell.
uintptr_t OS_CurrentStackLow();

// True while the process has only ever had one thread: shared counts may then skip atomic operations.
// Inline: reference counting asks on every copy.
inline bool OS_SingleThreaded() { return __libc_single_threaded; }
