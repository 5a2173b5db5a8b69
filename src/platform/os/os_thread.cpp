/*
 * Sets the calling thread's nice value through its kernel thread id, and reads its stack's lowest
 * address from the pthread attributes.
 */
#include "platform/os/os_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

void OS_SetCurrentThreadPriority(int priority) {
    // Linux priorities are per-thread nice values.
    if (priority != OS_PRIORITY_BELOW_NORMAL && priority != OS_PRIORITY_TIME_CRITICAL) return;
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    // -1 is a valid nice value, so only errno, cleared first, tells a failure of getpriority from
    // a result.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return;
    int nice = priority == OS_PRIORITY_BELOW_NORMAL ? base + 1 : -20;
    // A base of 19 would give 20, beyond the nicest value.
    if (nice > 19) nice = 19;
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

uintptr_t OS_CurrentStackLow() {
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
    }
    return reinterpret_cast<uintptr_t>(addr);
}
