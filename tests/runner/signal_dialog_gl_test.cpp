// Under a display, the runner given a game file that is not there says so in a dialog: a zenity process
// it waits on (every message box runs the same way). Ctrl-C or SIGTERM while the dialog is up ends the dialog and the
// runner, with 128 + the signal and no process left behind. A stand-in zenity that never answers
// plays the dialog. The same holds for the "Code Error" dialog of a fatal error of the game's code (a
// message box in a copy of the runner process): the status is 128 + the signal, not the fatal error's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {
std::string ChildrenOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dialog process is up: a child of the runner running `program` (the stand-in zenity's sleep, or the
// runner itself for a message box in a copy of the process).
bool DialogIsUp(pid_t pid, const std::string& program) {
    const pid_t child = pid_t(atoi(ChildrenOf(pid).c_str()));
    if (child <= 0) return false;
    std::ifstream in("/proc/" + std::to_string(child) + "/cmdline");
    std::string argv0;
    std::getline(in, argv0, '\0');
    return argv0 == program || argv0.ends_with("/" + program);
}

void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Starts the runner on `game` in `folder`, waits until its dialog process (running `dialogProgram`) is
// up, sends the signal and returns the runner's wait status (or -1 when it did not end within 20 s).
int SignalWhileTheDialogIsUp(int sig, const std::string& fakeBin, std::string* children,
                             const std::string& game = "qd-no-such-game.win", const std::string& folder = "/",
                             const std::string& dialogProgram = "sleep") {
    const std::string program = QD_BINARY_DIR "/runner";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-game"), const_cast<char*>(game.c_str()),
                    nullptr};
    // The runner's own environment, less the test marker (it makes every dialog headless), with the
    // stand-in zenity first on PATH. The system's D-Bus library keeps a block for the life of a
    // process that opened the display; the leak check would turn that into the exit status.
    std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QD_TEST", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0) continue;
        env.push_back(v.rfind("PATH=", 0) == 0 ? "PATH=" + fakeBin + ":" + v.substr(5) : v);
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    // A loaded machine can take a while to start the runner under the sanitizers and open the display.
    // The dialog is up once the stand-in has become its sleep (before that the child may still be the
    // runner's fork or the script's shell, and the signal would race the dialog's start).
    for (int i = 0; i < 1200 && !DialogIsUp(pid, dialogProgram); ++i) SleepMs(50);
    *children = ChildrenOf(pid);
    SleepMs(300);  // the box is drawn
    kill(pid, sig);
    int st = 0;
    for (int i = 0; i < 400; ++i) {
        if (waitpid(pid, &st, WNOHANG) == pid) return st;
        SleepMs(50);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

TEST(SignalWhileDialog, CtrlCAndSigtermEndTheRunnerAndItsDialog) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const std::filesystem::path bin =
        std::filesystem::temp_directory_path() / ("qd_fake_zenity_" + std::to_string(getpid()));
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    for (int sig : {SIGINT, SIGTERM}) {
        std::string children;
        const int st = SignalWhileTheDialogIsUp(sig, bin.string(), &children);
        EXPECT_FALSE(children.empty()) << "no dialog process appeared";
        ASSERT_NE(st, -1) << "the runner did not end on signal " << sig;
        ASSERT_TRUE(WIFEXITED(st)) << sig;
        EXPECT_EQ(WEXITSTATUS(st), 128 + sig);
        // The dialog's process ended with it: no child of the runner is left over.
        for (const std::string& word : {children}) {
            const pid_t child = pid_t(atoi(word.c_str()));
            if (child > 0) { EXPECT_NE(kill(child, 0), 0) << "process " << child << " is still running"; }
        }
    }
    std::filesystem::remove_all(bin);
}

}  // namespace
