// Under a display, the runner given a game file that is not there says so in a message box (every message
// box runs the same way). Ctrl-C or SIGTERM while the box is up ends the box and the runner, with 128 + the
// signal and no process left behind. The same holds for the "Code Error" box of a fatal error of the
// game's code: the status is 128 + the signal, not the fatal error's. Depending on its version, SDL hands
// a box to zenity on PATH or draws it itself in a copy of the runner process: a stand-in zenity that
// writes down what it was asked to show and never answers stands for the first, and a dialog window with
// the box's title on the display is the second. A case fails at once when the runner ends without either.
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

// A dialog window titled `title` is on the display: SDL marks the box it draws as the dialog type.
bool DialogWindowIsShown(const std::string& title) {
    std::istringstream windows(Capture("xwininfo -root -children 2>/dev/null"));
    std::string line;
    while (std::getline(windows, line)) {
        const size_t at = line.find("0x");
        if (at == std::string::npos || line.find("Root window") != std::string::npos ||
            line.find("Parent window") != std::string::npos)
            continue;
        const std::string id = line.substr(at, line.find_first_of(" \t", at) - at);
        const std::string props = Capture("xprop -id " + id + " _NET_WM_WINDOW_TYPE WM_NAME 2>/dev/null");
        const size_t name = props.find("WM_NAME(");
        if (props.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos && name != std::string::npos &&
            props.find(") = \"" + title + "\"\n", name) != std::string::npos)
            return true;
    }
    return false;
}

// The stand-in zenity in `bin`: it writes its arguments, one a line, to `bin`/asked.txt and never answers.
void PutStandInZenity(const std::filesystem::path& bin) {
    std::filesystem::create_directories(bin);
    std::filesystem::remove(bin / "asked.txt");
    std::ofstream(bin / "zenity") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (bin / "asked.txt").string()
                                  << ".part'\nmv '" << (bin / "asked.txt").string() << ".part' '"
                                  << (bin / "asked.txt").string() << "'\nexec sleep 60\n";
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
}

// The runner shows the box titled `title` whose text holds `text`: the stand-in zenity in `bin` was asked
// to show it and is waiting, or a copy of the runner draws it on the display.
bool BoxIsUp(pid_t runner, const std::filesystem::path& bin, const std::string& title, const std::string& text) {
    if (DialogIsUp(runner, "sleep")) {
        std::ifstream in(bin / "asked.txt");
        std::vector<std::string> asked;
        for (std::string line; std::getline(in, line);) asked.push_back(line);
        bool titled = false, said = false;
        for (size_t i = 0; i < asked.size(); ++i) {
            // SDL writes an empty title as --title="" and any other as --title TITLE.
            titled = titled || (title.empty() && asked[i] == "--title=\"\"") ||
                     (asked[i] == "--title" && i + 1 < asked.size() && asked[i + 1] == title);
            said = said || asked[i].find(text) != std::string::npos;
        }
        return titled && said;
    }
    return DialogIsUp(runner, "runner") && DialogWindowIsShown(title);
}

void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Starts the runner on `game` in `folder`, waits until `dialogUp(runner)` holds, sends the signal and
// returns the runner's wait status (or -1 when it did not end within 20 s). When the dialog never came up
// (the runner ended first, or a minute passed), the runner is killed, `*up` is false and -1 is returned.
int SignalWhileTheDialogIsUp(int sig, const std::string& fakeBin, std::string* children, bool* up,
                             const std::string& game, const std::string& folder,
                             const std::function<bool(pid_t)>& dialogUp, std::vector<std::string> args = {}) {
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
    int st = 0;
    *up = false;
    for (int i = 0; i < 1200 && !*up; ++i) {
        if (waitpid(pid, &st, WNOHANG) == pid) return -1;  // it ended without showing the dialog
        *up = dialogUp(pid);
        if (!*up) SleepMs(50);
    }
    *children = ChildrenOf(pid);
    if (!*up) {
        std::istringstream words(*children);
        for (int child = 0; words >> child;) kill(pid_t(child), SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        return -1;
    }
    kill(pid, sig);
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
    for (int sig : {SIGINT, SIGTERM}) {
        PutStandInZenity(bin);
        std::string children;
        bool up = false;
        // A game without a header has no display name: the box has an empty title.
        const int st = SignalWhileTheDialogIsUp(sig, bin.string(), &children, &up, "qd-no-such-game.win", "/",
                                                [&bin](pid_t p) { return BoxIsUp(p, bin, "", "Unable to find game!!"); });
        ASSERT_TRUE(up) << "no box was shown";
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
    // A global initialisation that reads a variable never set: a fatal error, shown in its dialog.
    std::ofstream(dir / "game.txt") << "[GEN8]\nbytecode_version = 17\nmajor_version = 2\ngame_name = FatalDialog\n\n"
                                       "[CODE tkl_GlobalScript_main]\nasm = main.asm\n\n[GLOB]\ncode = tkl_GlobalScript_main\n";
    std::ofstream(dir / "main.asm") << "push.v $never_set$\npopz.v\n";
    const std::string pack = std::string(QD_BINARY_DIR "/tools/packer ") + (dir / "game.txt").string() + " " +
                             (dir / "game.win").string() + " >/dev/null";
    ASSERT_EQ(system(pack.c_str()), 0);
    for (int sig : {SIGINT, SIGTERM}) {
        PutStandInZenity(dir / "bin");
        std::string children;
        bool up = false;
        // Not before the box is up: while the copy or the stand-in is starting, the signal would race it.
        const std::filesystem::path bin = dir / "bin";
        const int st = SignalWhileTheDialogIsUp(sig, bin.string(), &children, &up, "game.win", dir.string(),
                                                [&bin](pid_t p) { return BoxIsUp(p, bin, "Code Error", "never_set"); });
        ASSERT_TRUE(up) << "no box was shown";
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
        bool up = false;
        const int st = SignalWhileTheDialogIsUp(
            c.sig, (dir / "bin").string(), &children, &up, "game.win", dir.string(),
            [&out](pid_t) {
                std::ifstream in(out);
                std::stringstream text;
                text << in.rdbuf();
                return text.str().find("waiting\n") != std::string::npos;
            },
            {"-output", "out.txt"});
        ASSERT_TRUE(up) << c.wait << ": the game never printed that it waits";
        ASSERT_NE(st, -1) << c.wait << ": the runner did not end on the first signal";
        ASSERT_TRUE(WIFEXITED(st)) << c.wait;
        EXPECT_EQ(WEXITSTATUS(st), 128 + c.sig) << c.wait;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
