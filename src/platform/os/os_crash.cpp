#include "platform/os/os_crash.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace {
void (*g_report)(int, void*) = nullptr;

void CrashHandler(int sig, siginfo_t* info, void*) {
    if (g_report) g_report(sig, info ? info->si_addr : nullptr);
    _exit(1);
}
}  // namespace

void OS_InstallCrashHandler(void (*report)(int signal, void* address)) {
    g_report = report;
    struct sigaction sa {};
    sa.sa_sigaction = CrashHandler;
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
}

void OS_WriteStdout(const char* text) {
    if (text) (void)!write(STDOUT_FILENO, text, strlen(text));
}

void OS_ExitNow(int status) { _exit(status); }
