#include "platform/os/os_crash.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

void OS_SetCrashEntry(OSCrashEntry entry) {
    struct sigaction sa {};
    // The entry has the three-argument handler's shape; only the record's type is hidden from callers.
    sa.sa_sigaction = reinterpret_cast<void (*)(int, siginfo_t*, void*)>(reinterpret_cast<void (*)()>(entry));
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
}

void* OS_FaultAddress(const void* info) { return info ? static_cast<const siginfo_t*>(info)->si_addr : nullptr; }

void OS_WriteStdout(const char* text) {
    if (text) (void)!write(STDOUT_FILENO, text, strlen(text));
}

void OS_ExitNow(int status) { _exit(status); }
