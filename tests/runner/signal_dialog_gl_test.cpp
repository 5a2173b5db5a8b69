// Under a display, the runner given a game file that is not there says so in a dialog: a zenity process
// it waits on (every message box runs the same way). Ctrl-C or SIGTERM while the dialog is up ends the dialog and the
// runner, with 128 + the signal and no process left behind. A stand-in zenity that never answers
// plays the dialog. The same holds for the "Code Error" dialog of a fatal error of the game's code (a
// message box in a copy of the runner process, shown on the display): the status is 128 + the signal,
// not the fatal error's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

#include "support/process_output.h"

using testsupport::Capture;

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

// A window titled `title` is on the display.
bool WindowIsShown(const std::string& title) {
    return Capture("xwininfo -root -tree 2>/dev/null").find("\"" + title + "\"") != std::string::npos;
}

void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Starts the runner on `game` in `folder`, waits until `dialogUp(runner)` holds, sends the signal and
// returns the runner's wait status (or -1 when it did not end within 20 s).
int SignalWhileTheDialogIsUp(int sig, const std::string& fakeBin, std::string* children,
                             const std::string& game = "qd-no-such-game.win", const std::string& folder = "/",
                             const std::function<bool(pid_t)>& dialogUp = [](pid_t p) { return DialogIsUp(p, "sleep"); },
                             std::vector<std::string> args = {}) {
    const std::string program = QD_BINARY_DIR "/runner";
    args.insert(args.begin(), {program, "-game", game});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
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
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    // A loaded machine can take a while to start the runner under the sanitizers and open the display.
    // The dialog is up once the stand-in has become its sleep (before that the child may still be the
    // runner's fork or the script's shell, and the signal would race the dialog's start).
    for (int i = 0; i < 1200 && !dialogUp(pid); ++i) SleepMs(50);
    *children = ChildrenOf(pid);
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

TEST(SignalWhileDialog, CtrlCAndSigtermDuringTheFatalErrorDialogEndWith128PlusTheSignal) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qd_fatal_dialog_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "bin");
    std::ofstream(dir / "bin" / "zenity") << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(dir / "bin" / "zenity", std::filesystem::perms::owner_all);
    // A global initialisation that reads a variable never set: a fatal error, shown in its dialog.
    std::ofstream(dir / "game.txt") << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = FatalDialog\n\n"
                                       "[CODE tkl_GlobalScript_main]\nasm = main.asm\n\n[GLOB]\ncode = tkl_GlobalScript_main\n";
    std::ofstream(dir / "main.asm") << "push.v $never_set$\npopz.v\n";
    const std::string pack = std::string(QD_BINARY_DIR "/tools/packer ") + (dir / "game.txt").string() + " " +
                             (dir / "game.win").string() + " >/dev/null";
    ASSERT_EQ(system(pack.c_str()), 0);
    for (int sig : {SIGINT, SIGTERM}) {
        std::string children;
        // The box is up: a copy of the runner showing it on the display, or, where the display cannot
        // show SDL's own box (no fonts on a bare virtual display), the zenity stand-in SDL turns to.
        // Not before: while the copy is starting, the signal would race the box.
        const int st = SignalWhileTheDialogIsUp(sig, (dir / "bin").string(), &children, "game.win", dir.string(),
                                                [](pid_t p) {
                                                    return DialogIsUp(p, "sleep") ||
                                                           (DialogIsUp(p, "runner") && WindowIsShown("Code Error"));
                                                });
        EXPECT_FALSE(children.empty()) << "no dialog process appeared";
        ASSERT_NE(st, -1) << "the runner did not end on signal " << sig;
        ASSERT_TRUE(WIFEXITED(st)) << sig;
        EXPECT_EQ(WEXITSTATUS(st), 128 + sig);
        const pid_t child = pid_t(atoi(children.c_str()));
        if (child > 0) {
            EXPECT_NE(kill(child, 0), 0) << "process " << child << " is still running";
        }
    }
    std::filesystem::remove_all(dir);
}

// keyboard_wait and mouse_wait in a window wait for a person: the first Ctrl-C or SIGTERM ends the wait
// and the runner, with 128 + the signal.
TEST(SignalWhileDialog, TheFirstSignalEndsKeyboardWaitAndMouseWait) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qd_input_wait_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "bin");
    std::ofstream(dir / "game.txt") << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = InputWait\n\n"
                                       "[CODE tkl_GlobalScript_main]\nasm = main.asm\n\n[GLOB]\ncode = tkl_GlobalScript_main\n";
    const struct {
        const char* wait;
        int sig;
    } cases[] = {{"keyboard_wait", SIGINT}, {"mouse_wait", SIGTERM}};
    for (const auto& c : cases) {
        std::ofstream(dir / "main.asm") << "push.s \"waiting\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n"
                                        << "call.i " << c.wait << " argc=0\npopz.v\n";
        const std::string pack = std::string(QD_BINARY_DIR "/tools/packer ") + (dir / "game.txt").string() + " " +
                                 (dir / "game.win").string() + " >/dev/null";
        ASSERT_EQ(system(pack.c_str()), 0);
        std::filesystem::remove(dir / "out.txt");
        const std::filesystem::path out = dir / "out.txt";
        std::string children;
        const int st = SignalWhileTheDialogIsUp(
            c.sig, (dir / "bin").string(), &children, "game.win", dir.string(),
            [&out](pid_t) {
                std::ifstream in(out);
                std::stringstream text;
                text << in.rdbuf();
                return text.str().find("waiting\n") != std::string::npos;
            },
            {"-output", "out.txt"});
        ASSERT_NE(st, -1) << c.wait << ": the runner did not end on the first signal";
        ASSERT_TRUE(WIFEXITED(st)) << c.wait;
        EXPECT_EQ(WEXITSTATUS(st), 128 + c.sig) << c.wait;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
