#include "platform/os/os_signals.h"

#include "platform/os/os_file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
struct SignalState {
    std::atomic<int> signal{0};
    pid_t mainPid = 0;
};
SignalState s_signals;

// Builds "/proc/<pid>/task/<pid>/children" without the C library's formatting (signal context).
void ChildrenPath(pid_t pid, char* out) {
    char digits[16];
    int n = 0;
    for (unsigned v = unsigned(pid); v > 0 || n == 0; v /= 10) digits[n++] = char('0' + v % 10);
    const char* parts[] = {"/proc/", nullptr, "/task/", nullptr, "/children"};
    char* p = out;
    for (const char* part : parts) {
        if (part) {
            while (*part) *p++ = *part++;
        } else {
            for (int i = n - 1; i >= 0; --i) *p++ = digits[i];
        }
    }
    *p = 0;
}

// Sends SIGTERM to every child of the main thread; only async-signal-safe calls.
void EndChildren() {
    char path[64];
    ChildrenPath(s_signals.mainPid, path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[512];
    pid_t child = 0;
    bool inNumber = false;
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buf[i] >= '0' && buf[i] <= '9') {
                child = child * 10 + (buf[i] - '0');
                inNumber = true;
            } else if (inNumber) {
                if (child > 0) kill(child, SIGTERM);
                child = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber && child > 0) kill(child, SIGTERM);
    close(fd);
}

// A dialog may be starting while the signal arrives (past its check, its process not yet a child),
// and a message box that fails falls back to another kind: so after the first signal the children are
// ended again every 50 ms until the process is gone. A forked child does not inherit the timer.
void OnAlarm(int) {
    if (getpid() == s_signals.mainPid && s_signals.signal.load() != 0) EndChildren();
}

void OnTerminate(int sig) {
    // A forked helper (the child a message box runs in) inherits this handler: it just ends.
    if (getpid() != s_signals.mainPid) _exit(128 + sig);
    if (s_signals.signal.load() != 0) {
        // The second signal ends the process now, perhaps inside a write: the half-made files go.
        OS_RemoveUnfinishedFiles();
        _exit(128 + sig);
    }
    s_signals.signal.store(sig);
    EndChildren();
    struct sigaction sa {};
    sa.sa_handler = OnAlarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, nullptr);
    const itimerval every{{0, 50000}, {0, 50000}};
    setitimer(ITIMER_REAL, &every, nullptr);
}

// The process's last exit step (registered before any later teardown, so it runs after it): a signal
// that came while the process was already ending, with a status of its own chosen (a fatal error's
// dialog failing as Ctrl-C arrives, the end of the run), still decides the status.
void EndWithTheSignal() {
    if (getpid() != s_signals.mainPid) return;
    if (const int sig = s_signals.signal.load()) {
        fflush(nullptr);
        _exit(128 + sig);
    }
}
}  // namespace

void OS_InstallTerminationSignals() {
    if (s_signals.mainPid != 0) return;
    s_signals.mainPid = getpid();
    atexit(EndWithTheSignal);
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int OS_TerminationSignal() { return s_signals.signal.load(); }
