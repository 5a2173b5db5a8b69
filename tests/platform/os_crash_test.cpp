// A fatal signal runs the installed report with the signal and the faulting address, then ends the
// process with status 1; a fault inside the report ends it the system's way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/os/os_crash.h"

namespace {

void WriteReport(int signal, void* address) {
    char text[64];
    snprintf(text, sizeof text, "signal %d at %p\n", signal, address);
    OS_WriteStdout(text);
}

void FaultingReport(int signal, void*) {
    OS_WriteStdout("reporting\n");
    *reinterpret_cast<volatile int*>(uintptr_t(24)) = signal;
}

// Signal entries as the program writes its own: the report, then the end with status 1.
void WriteEntry(int signal, void* info, void*) {
    WriteReport(signal, OS_FaultAddress(info));
    OS_ExitNow(1);
}
void FaultingEntry(int signal, void* info, void*) {
    FaultingReport(signal, OS_FaultAddress(info));
    OS_ExitNow(1);
}

// Runs the body in a child whose standard output is a pipe; returns its wait status and output.
template <typename Body>
int InChildWithOutput(Body body, std::string* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        body();
        _exit(0);
    }
    close(fds[1]);
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out->append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
}

TEST(OsCrash, FaultRunsTheReportWithSignalAndAddressThenEndsWithOne) {
    std::string out;
    const int st = InChildWithOutput(
        [] {
            OS_SetCrashEntry(WriteEntry);
            *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1;
        },
        &out);
    ASSERT_TRUE(WIFEXITED(st)) << out;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    char expected[64];
    snprintf(expected, sizeof expected, "signal %d at %p\n", SIGSEGV, reinterpret_cast<void*>(uintptr_t(16)));
    EXPECT_EQ(out, expected);
}

TEST(OsCrash, ArithmeticFaultAndSecondFaultInsideTheReport) {
    std::string out;
    int st = InChildWithOutput(
        [] {
            OS_SetCrashEntry(WriteEntry);
            raise(SIGFPE);
        },
        &out);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(out.rfind("signal " + std::to_string(SIGFPE) + " at ", 0), 0u) << out;

    out.clear();
    st = InChildWithOutput(
        [] {
            OS_SetCrashEntry(FaultingEntry);
            *reinterpret_cast<volatile int*>(uintptr_t(16)) = 1;
        },
        &out);
    EXPECT_EQ(out, "reporting\n");
    // The handler was taken back before the report ran: the second fault is not caught again.
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), SIGSEGV);
}

}  // namespace
