/*
 * Runs zenity as a child process and collects its answer through a pipe. A job is started, then
 * polled or waited on until it finishes, and discarded when its output should be wiped or the
 * child stopped early. The job's pid and descriptor return to -1 once reaped or closed, which is
 * how later calls know that nothing is left to release.
 */
#include "platform/dialogs/zenity.h"

#include "platform/os/os_signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void SecureWipe(void* p, size_t n) {
    // Writes through volatile cannot be dropped by the optimiser, even though the memory is not
    // read again.
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = 0;
}

void SecureWipe(std::string& s) {
    // Covers the whole capacity, since characters from an earlier, longer value can remain past
    // the current size.
    if (s.capacity()) SecureWipe(s.data(), s.capacity());
    s.clear();
}

bool Zenity_FindOnPath(const char* name, std::string* full) {
    const char* path = getenv("PATH");
    if (!path || !*path) return false;
    const char* p = path;
    while (true) {
        const char* end = strchr(p, ':');
        std::string dir(p, end ? size_t(end - p) : strlen(p));
        // An empty PATH entry, as in "/bin::/usr/bin", means the current folder.
        if (dir.empty()) dir = std::string(1, '.');  // built: GCC 12 -O2 misreads a one-letter literal (-Wrestrict)
        std::string candidate = dir + "/" + name;
        struct stat st;
        // Directories can carry execute permission too, hence the regular-file test.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            if (full) *full = candidate;
            return true;
        }
        if (!end) return false;
        p = end + 1;
    }
}

bool Zenity_Available() {
    const char* x = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    bool display = (x && *x) || (w && *w);
    return display && Zenity_FindOnPath("zenity", nullptr);
}

bool Zenity_Start(const std::vector<std::string>& args, ZenityJob* job) {
    std::string exe;
    if (OS_TerminationSignal()) return false;  // the process is ending: no dialog opens
    if (!Zenity_FindOnPath("zenity", &exe)) return false;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of other child processes; the dup2 below gives zenity
    // a stdout copy without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("zenity"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write end, or the pipe would never report end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    // Non-blocking reads let a poll return at once while the dialog is still open.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    job->pid = pid;
    job->outFd = fds[0];
    job->output.clear();
    job->finished = false;
    job->exitCode = -1;
    return true;
}

namespace {
void Drain(ZenityJob* job) {
    if (job->outFd < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(job->outFd, buf, sizeof buf);
        if (n > 0) {
            // Cap what a dialog can hand back; more than a dialog's answer is not kept.
            if (job->output.size() < 65536) job->output.append(buf, size_t(n));
            continue;
        }
        if (n == 0) { close(job->outFd); job->outFd = -1; }
        else if (errno == EINTR) continue;
        break;
    }
    // The stack buffer may have held a password.
    SecureWipe(buf, sizeof buf);
}
}  // namespace

bool Zenity_Poll(ZenityJob* job) {
    if (job->finished) return true;
    if (job->pid < 0) { job->finished = true; return true; }
    Drain(job);
    int status = 0;
    pid_t r = waitpid(job->pid, &status, WNOHANG);
    if (r == job->pid) {
        // A second drain picks up what zenity wrote between the first drain and its exit.
        Drain(job);
        if (job->outFd >= 0) { close(job->outFd); job->outFd = -1; }
        // Death by a signal counts as failure, not as Cancel.
        job->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        job->pid = -1;
        // The child can no longer be waited for, so the job ends with exitCode still -1.
        job->finished = true;
    } else if (r < 0 && errno != EINTR) {
        job->pid = -1;
        job->finished = true;
        if (job->outFd >= 0) { close(job->outFd); job->outFd = -1; }
    }
    return job->finished;
}

void Zenity_Wait(ZenityJob* job, void (*idle)()) {
    while (!Zenity_Poll(job)) {
        if (idle) idle();
        timespec ts{0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

void Zenity_Discard(ZenityJob* job) {
    if (job->pid > 0) {
        // A reaped job has pid -1 and never gets here, so the signal cannot hit an unrelated
        // process that reused the number. The wait that follows prevents a zombie.
        kill(job->pid, SIGTERM);
        int status;
        waitpid(job->pid, &status, 0);
        job->pid = -1;
    }
    if (job->outFd >= 0) { close(job->outFd); job->outFd = -1; }
    SecureWipe(job->output);
    job->finished = true;
}
