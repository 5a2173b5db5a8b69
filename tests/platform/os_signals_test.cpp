// Ctrl-C and SIGTERM: the first signal is recorded and ends the helper processes a dialog waits on;
// a forked helper ends on its own first signal; a second signal ends the process at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/dialogs/dialog_driver.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/zenity.h"
#include "platform/os/os_signals.h"

extern char** environ;

namespace {

// Runs the body in a child process (signal dispositions stay out of the test program); returns the
// child's wait status.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
}

TEST(OsSignals, FirstSignalEndsHelpersAndIsRecordedSecondEndsTheProcess) {
    const int st = InChild([] {
        OS_InstallTerminationSignals();
        if (OS_TerminationSignal() != 0) _exit(10);
        // A helper the main thread started, as the file dialog's zenity is.
        pid_t helper = 0;
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
        if (posix_spawnp(&helper, "sleep", nullptr, nullptr, argv, environ) != 0) _exit(11);
        // A forked copy of the process, as the one a message box runs in: its own first signal ends it.
        const pid_t copy = fork();
        if (copy == 0) {
            for (;;) pause();
        }
        raise(SIGTERM);
        if (OS_TerminationSignal() != SIGTERM) _exit(12);
        int hs = 0;
        if (waitpid(helper, &hs, 0) != helper || !WIFSIGNALED(hs) || WTERMSIG(hs) != SIGTERM) _exit(13);
        int cs = 0;
        if (waitpid(copy, &cs, 0) != copy || !WIFEXITED(cs) || WEXITSTATUS(cs) != 128 + SIGTERM) _exit(14);
        // No dialog opens once the process is ending.
        ZenityJob job;
        if (Zenity_Start({"--info"}, &job)) _exit(15);
        const MessageBoxButton ok{1, "OK", true};
        if (MessageBox_Show("t", "x", &ok, 1, MESSAGEBOX_INFO) != MESSAGEBOX_CANNOT_OPEN) _exit(16);
        raise(SIGINT);  // the second signal: the process ends here
        _exit(17);
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGINT);
}

// A signal that arrives while the process is already ending with a status of its own (a fatal error's
// exit under way) still gives 128 + the signal.
TEST(OsSignals, ASignalDuringTheExitDecidesTheStatus) {
    const int st = InChild([] {
        OS_InstallTerminationSignals();
        raise(SIGTERM);
        std::exit(255);
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM);
}

// get_string at a terminal: a line is read without its line end, and the first Ctrl-C or SIGTERM ends
// the wait for one (the handlers restart interrupted reads, so a plain read would swallow it).
TEST(OsSignals, TerminalReadGivesALineAndEndsOnTheFirstSignal) {
    const int st = InChild([] {
        OS_InstallTerminationSignals();
        int fds[2];
        if (pipe(fds) != 0) _exit(10);
        const char typed[] = "typed text\r\nnext";
        if (write(fds[1], typed, sizeof typed - 1) != ssize_t(sizeof typed - 1)) _exit(11);
        std::string line;
        if (!Dialogs_ReadTerminalLine(fds[0], &line) || line != "typed text") _exit(12);
        // Nothing more is typed: only the signal ends the wait.
        std::string rest;
        std::thread later([] {
            usleep(200000);
            kill(getpid(), SIGTERM);
        });
        const bool got = Dialogs_ReadTerminalLine(fds[0], &rest);
        later.join();
        if (rest == "next" && !got && OS_TerminationSignal() == SIGTERM) _exit(0);
        _exit(13);
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

// A dialog that was past its check when the signal came (or a message box falling back to another
// kind) starts its process after the signal: that process is ended too.
TEST(OsSignals, AHelperStartedAfterTheFirstSignalIsEndedToo) {
    const int st = InChild([] {
        OS_InstallTerminationSignals();
        raise(SIGINT);
        if (OS_TerminationSignal() != SIGINT) _exit(10);
        pid_t helper = 0;
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("5"), nullptr};
        if (posix_spawnp(&helper, "sleep", nullptr, nullptr, argv, environ) != 0) _exit(11);
        int hs = 0;
        if (waitpid(helper, &hs, 0) != helper) _exit(13);
        _exit(WIFSIGNALED(hs) && WTERMSIG(hs) == SIGTERM ? 0 : 12);
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "the helper ran to its end";
}

}  // namespace
