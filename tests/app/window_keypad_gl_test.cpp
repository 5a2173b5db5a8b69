// The program users get, in a window on a virtual display whose Num Lock is off: the keypad's 1, 7 and 8
// keys, as the X server delivers them to the runner's window, reach the game as End, Home and Up (35, 36,
// 38), not as the keypad digits (97, 103, 104). A small packed game prints keyboard_lastkey in its
// any-key Key Press event; the keys go straight to its window, so other windows on the display do not
// matter.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

#include "support/process_output.h"

using testsupport::Capture;
using testsupport::SleepMs;

namespace {
constexpr const char* kGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = KeypadKeys
room_order = 0

[CODE tkl_Object_oKeys_Create_0]
asm = create.asm
[CODE tkl_Object_oKeys_KeyPress_1]
asm = press.asm

[OBJT oKeys]
event = 0 0 tkl_Object_oKeys_Create_0
event = 9 1 tkl_Object_oKeys_KeyPress_1

[ROOM rMain]
instance = 0 0 0 100001
)";
constexpr const char* kCreate = "push.s \"ready\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n";
constexpr const char* kPress = ".builtin keyboard_lastkey\npush.v $keyboard_lastkey$\ncall.i string argc=1\n"
                               "call.i show_debug_message argc=1\npopz.v\n";

// The game's lines on the main console: from its "ready" on (the start-up lines come before it).
std::vector<std::string> GameLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!lines.empty() || line == "ready") lines.push_back(line);
    return lines;
}

// The top-level window of process `pid` on the display, 0 while it has none.
unsigned long WindowOf(pid_t pid) {
    std::istringstream tree(Capture("xwininfo -root -tree 2>/dev/null"));
    std::string line;
    while (std::getline(tree, line)) {
        const size_t id = line.find("0x");
        if (id == std::string::npos) continue;
        const std::string window = line.substr(id, line.find(' ', id) - id);
        const std::string owner = Capture("xprop -id " + window + " _NET_WM_PID 2>/dev/null");
        if (owner.find("= " + std::to_string(pid) + "\n") != std::string::npos) return std::stoul(window, nullptr, 16);
    }
    return 0;
}

// The few Xlib calls the test makes, from the system's library (the test programs do not link it).
struct Xlib {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    KeyCode (*keysymToKeycode)(Display*, KeySym) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    Xlib() {
        if (!lib) return;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(lib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(lib, "XCloseDisplay"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(dlsym(lib, "XKeysymToKeycode"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(lib, "XSendEvent"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
    }
    bool ok() const { return openDisplay && closeDisplay && keysymToKeycode && sendEvent && sync; }
};

// A press and release of the key of `keysym` (no modifier held: Num Lock off), sent to `window`.
void PressKey(const Xlib& x, Display* d, Window window, KeySym keysym) {
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent ev{};
        ev.xkey.type = type;
        ev.xkey.display = d;
        ev.xkey.window = window;
        ev.xkey.root = DefaultRootWindow(d);
        ev.xkey.time = CurrentTime;
        ev.xkey.same_screen = True;
        ev.xkey.state = 0;
        ev.xkey.keycode = x.keysymToKeycode(d, keysym);
        x.sendEvent(d, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
        x.sync(d, False);
    }
}

TEST(WindowKeypad, KeypadKeysWithNumLockOffAreTheNavigationKeys) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const Xlib x;
    ASSERT_TRUE(x.ok()) << "the X library is not there";
    const fs::path dir = fs::temp_directory_path() / ("qd_window_keypad_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "game.txt") << kGame;
    std::ofstream(dir / "create.asm") << kCreate;
    std::ofstream(dir / "press.asm") << kPress;
    const std::string pack = std::string(QD_BINARY_DIR "/tools/packer ") + (dir / "game.txt").string() + " " +
                             (dir / "game.win").string() + " >/dev/null";
    ASSERT_EQ(system(pack.c_str()), 0);

    const std::string program = QD_BINARY_DIR "/runner";
    // The program as users start it: no test switch.
    const pid_t pid = testsupport::SpawnAsUsersDo({program, "-game", "game.win", "-output", "out.txt"}, dir);
    ASSERT_NE(pid, 0);

    // The game runs once it said so; its window is then on the display.
    const fs::path out = dir / "out.txt";
    unsigned long window = 0;
    for (int i = 0; i < 1200 && (GameLines(out).empty() || (window = WindowOf(pid)) == 0); ++i) SleepMs(50);
    Display* d = x.openDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // One key at a time, each once the line of the one before is there: a step reports its last press.
    size_t expected = 1;
    for (const KeySym key : {XK_KP_End, XK_KP_Home, XK_KP_Up}) {
        if (window == 0) break;
        PressKey(x, d, window, key);
        ++expected;
        for (int i = 0; i < 400 && GameLines(out).size() < expected; ++i) SleepMs(50);
    }
    x.closeDisplay(d);

    kill(pid, SIGTERM);
    int st = 0;
    for (int i = 0; i < 400 && waitpid(pid, &st, WNOHANG) != pid; ++i) SleepMs(50);
    if (!WIFEXITED(st) && !WIFSIGNALED(st)) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    ASSERT_NE(window, 0u) << "the game's window never appeared";
    EXPECT_EQ(GameLines(out), (std::vector<std::string>{"ready", "35", "36", "38"}));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM);
    fs::remove_all(dir);
}
}  // namespace
