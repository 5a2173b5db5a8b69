// The program users get, in a window on a virtual display, with input as the X server delivers it to the
// runner's window (events go straight to its window, so other windows on the display do not matter):
// - with Num Lock off, the keypad's 1, 7 and 8 keys reach the game as End, Home and Up (35, 36, 38), not as
//   the keypad digits (97, 103, 104): a small packed game prints keyboard_lastkey in its any-key Key Press
//   event;
// - a pointer pressed inside a virtual key sets the key it stands for, one pressed outside does not, and
//   device_mouse_x/_y of device 0 follow the pointer.
#include <algorithm>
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
#include <utility>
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
[CODE tkl_Object_oKeys_Step_0]
asm = focus.asm

[OBJT oKeys]
event = 0 0 tkl_Object_oKeys_Create_0
event = 9 1 tkl_Object_oKeys_KeyPress_1
event = 3 0 tkl_Object_oKeys_Step_0

[ROOM rMain]
instance = 0 0 0 100001
)";
constexpr const char* kCreate = "push.d 0\nconv.d.v\npop.v.v $focused$ scope=global\n"
                                "push.s \"ready\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n";
// A step that prints "focus" once the window has the input focus.
constexpr const char* kFocusStep = R"(push.v $focused$ scope=global
conv.v.b
bt end
call.i window_has_focus argc=0
conv.v.b
bf end
push.s "focus"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
pop.v.v $focused$ scope=global
end: push.i 0
popz.i
)";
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

// Gaining the focus clears the input state, so the window is given it, and the game has said so, before
// the first event: a focus that came late (the display server delivers it a while after the window is
// raised) would take back a press already made. False when the game never said so.
bool AwaitFocus(int (*setInputFocus)(Display*, Window, int, Time), int (*sync)(Display*, Bool), Display* d,
                unsigned long window, const fs::path& out) {
    setInputFocus(d, window, RevertToParent, CurrentTime);
    sync(d, False);
    for (int i = 0; i < 1200; ++i) {
        const std::vector<std::string> lines = GameLines(out);
        if (std::find(lines.begin(), lines.end(), "focus") != lines.end()) return true;
        SleepMs(50);
    }
    return false;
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
    int (*setInputFocus)(Display*, Window, int, Time) = nullptr;
    int (*warpPointer)(Display*, Window, Window, int, int, unsigned, unsigned, int, int) = nullptr;
    Xlib() {
        if (!lib) return;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(lib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(lib, "XCloseDisplay"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(dlsym(lib, "XKeysymToKeycode"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(lib, "XSendEvent"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
        setInputFocus = reinterpret_cast<decltype(setInputFocus)>(dlsym(lib, "XSetInputFocus"));
        warpPointer = reinterpret_cast<decltype(warpPointer)>(dlsym(lib, "XWarpPointer"));
    }
    bool ok() const {
        return openDisplay && closeDisplay && keysymToKeycode && sendEvent && sync && setInputFocus && warpPointer;
    }
};

// The pointer moved to (x, y) of `window`, and with `button` > 0 that button pressed (press true) or let go.
void SendPointer(const Xlib& x, Display* d, Window window, int px, int py, unsigned button, bool press) {
    XEvent ev{};
    if (button == 0) {
        // The server's own pointer goes there too: a press reports where the library last saw the pointer,
        // and the crossing events of the runner's grab on a press report the server's pointer. Left
        // elsewhere, either can put the press outside the key.
        x.warpPointer(d, None, window, 0, 0, 0, 0, px, py);
        ev.xmotion.type = MotionNotify;
        ev.xmotion.display = d;
        ev.xmotion.window = window;
        ev.xmotion.root = DefaultRootWindow(d);
        ev.xmotion.time = CurrentTime;
        ev.xmotion.same_screen = True;
        ev.xmotion.x = px;
        ev.xmotion.y = py;
        x.sendEvent(d, window, False, PointerMotionMask, &ev);
    } else {
        ev.xbutton.type = press ? ButtonPress : ButtonRelease;
        ev.xbutton.display = d;
        ev.xbutton.window = window;
        ev.xbutton.root = DefaultRootWindow(d);
        ev.xbutton.time = CurrentTime;
        ev.xbutton.same_screen = True;
        ev.xbutton.x = px;
        ev.xbutton.y = py;
        ev.xbutton.button = button;
        ev.xbutton.state = press ? 0 : Button1Mask;
        x.sendEvent(d, window, False, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    }
    x.sync(d, False);
}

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

// Packs `files` (name, text; the first is game.txt) into dir/game.win; false when the packer fails.
bool PackGame(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : files) std::ofstream(dir / name) << text;
    const std::string pack = std::string(QD_BINARY_DIR "/tools/packer ") + (dir / "game.txt").string() + " " +
                             (dir / "game.win").string() + " >/dev/null";
    return system(pack.c_str()) == 0;
}

// Ends the runner with SIGTERM (SIGKILL if it does not go) and gives its wait status.
int StopRunner(pid_t pid) {
    kill(pid, SIGTERM);
    int st = 0;
    for (int i = 0; i < 400 && waitpid(pid, &st, WNOHANG) != pid; ++i) SleepMs(50);
    if (!WIFEXITED(st) && !WIFSIGNALED(st)) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    return st;
}

TEST(WindowKeypad, KeypadKeysWithNumLockOffAreTheNavigationKeys) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const Xlib x;
    ASSERT_TRUE(x.ok()) << "the X library is not there";
    const fs::path dir = fs::temp_directory_path() / ("qd_window_keypad_" + std::to_string(getpid()));
    ASSERT_TRUE(PackGame(dir, {{"game.txt", kGame}, {"create.asm", kCreate}, {"press.asm", kPress}, {"focus.asm", kFocusStep}}));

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
    if (window != 0) {
        EXPECT_TRUE(AwaitFocus(x.setInputFocus, x.sync, d, window, out)) << "the window never had the input focus";
    }
    // One key at a time, each once the line of the one before is there: a step reports its last press.
    size_t expected = 2;
    // On a loaded display server a synthetic key sent just as the focus settles can be dropped before the
    // window sees it: a key whose line has not come within 10 s is sent again (at most three times).
    for (const KeySym key : {XK_KP_End, XK_KP_Home, XK_KP_Up}) {
        if (window == 0) break;
        ++expected;
        for (int attempt = 0; attempt < 3 && GameLines(out).size() < expected; ++attempt) {
            PressKey(x, d, window, key);
            for (int i = 0; i < 200 && GameLines(out).size() < expected; ++i) SleepMs(50);
        }
    }
    x.closeDisplay(d);

    const int st = StopRunner(pid);
    ASSERT_NE(window, 0u) << "the game's window never appeared";
    EXPECT_EQ(GameLines(out), (std::vector<std::string>{"ready", "focus", "35", "36", "38"}));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM);
    fs::remove_all(dir);
}
// A virtual key over the room's top-left 50x50 pixels stands for 'A' (65). Each step prints keyboard_check
// of 65, device 0's left button and device_mouse_x/_y of device 0, when that line differs from the last.
constexpr const char* kPointerGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = VirtualKeyWindow
room_order = 0

[CODE tkl_Object_oWatch_Create_0]
asm = create.asm
[CODE tkl_Object_oWatch_Step_0]
asm = step.asm

[OBJT oWatch]
event = 0 0 tkl_Object_oWatch_Create_0
event = 3 0 tkl_Object_oWatch_Step_0

[ROOM rMain]
instance = 0 0 0 100001
)";
constexpr const char* kPointerCreate = R"(push.d 65
conv.d.v
push.d 50
conv.d.v
push.d 50
conv.d.v
push.d 0
conv.d.v
push.d 0
conv.d.v
call.i virtual_key_add argc=5
popz.v
push.s ""
conv.s.v
pop.v.v $last$ scope=global
push.d 0
conv.d.v
pop.v.v $focused$ scope=global
push.s "ready"
conv.s.v
call.i show_debug_message argc=1
popz.v
)";
constexpr const char* kPointerStep = R"(push.v $focused$ scope=global
conv.v.b
bt watch
call.i window_has_focus argc=0
conv.v.b
bf watch
push.s "focus"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
pop.v.v $focused$ scope=global
watch: push.s "key="
conv.s.v
push.d 65
conv.d.v
call.i keyboard_check argc=1
call.i string argc=1
add.v.v
push.s " button="
conv.s.v
add.v.v
push.d 1
conv.d.v
push.d 0
conv.d.v
call.i device_mouse_check_button argc=2
call.i string argc=1
add.v.v
push.s " x="
conv.s.v
add.v.v
push.d 0
conv.d.v
call.i device_mouse_x argc=1
call.i string argc=1
add.v.v
push.s " y="
conv.s.v
add.v.v
push.d 0
conv.d.v
call.i device_mouse_y argc=1
call.i string argc=1
add.v.v
pop.v.v $line$ scope=global
push.v $line$ scope=global
push.v $last$ scope=global
set.v.v ne
bf end
push.v $line$ scope=global
call.i show_debug_message argc=1
popz.v
push.v $line$ scope=global
pop.v.v $last$ scope=global
end: push.i 0
popz.i
)";

TEST(WindowPointer, APressInsideAVirtualKeySetsItsKeyAndTheDeviceFollows) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const Xlib x;
    ASSERT_TRUE(x.ok()) << "the X library is not there";
    const fs::path dir = fs::temp_directory_path() / ("qd_window_pointer_" + std::to_string(getpid()));
    ASSERT_TRUE(PackGame(dir, {{"game.txt", kPointerGame}, {"create.asm", kPointerCreate}, {"step.asm", kPointerStep}}));
    const pid_t pid = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/runner", "-game", "game.win", "-output", "out.txt"}, dir);
    ASSERT_NE(pid, 0);
    const fs::path out = dir / "out.txt";
    unsigned long window = 0;
    for (int i = 0; i < 1200 && (GameLines(out).size() < 2 || (window = WindowOf(pid)) == 0); ++i) SleepMs(50);
    Display* d = x.openDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    if (window != 0) {
        EXPECT_TRUE(AwaitFocus(x.setInputFocus, x.sync, d, window, out)) << "the window never had the input focus";
    }
    // Each event, then its line: the step after the event prints it (a line can only follow a change).
    struct Move {
        int x, y;
        unsigned button;
        bool press;
        const char* line;
    };
    const Move moves[] = {
        {20, 30, 0, false, "key=0 button=0 x=20 y=30"},
        {20, 30, 1, true, "key=1 button=1 x=20 y=30"},  // inside the key: 'A' is held
        {20, 30, 1, false, "key=0 button=0 x=20 y=30"},
        {200, 100, 0, false, "key=0 button=0 x=200 y=100"},
        {200, 100, 1, true, "key=0 button=1 x=200 y=100"},  // outside: the button only
        {200, 100, 1, false, "key=0 button=0 x=200 y=100"},
    };
    std::vector<std::string> seen;
    size_t from = 0;
    // Waits for `line` among the lines printed since the last one found.
    const auto await = [&](const char* line) {
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> lines = GameLines(out);
            for (size_t k = from; k < lines.size(); ++k)
                if (lines[k] == line) {
                    from = k + 1;
                    seen.push_back(line);
                    return;
                }
            SleepMs(50);
        }
    };
    for (const Move& m : moves) {
        if (window == 0) break;
        SendPointer(x, d, window, m.x, m.y, m.button, m.press);
        await(m.line);
    }
    x.closeDisplay(d);
    StopRunner(pid);
    ASSERT_NE(window, 0u) << "the game's window never appeared";
    std::vector<std::string> expected;
    for (const Move& m : moves) expected.push_back(m.line);
    EXPECT_EQ(seen, expected) << "the game printed:\n" << testing::PrintToString(GameLines(out));
    fs::remove_all(dir);
}
}  // namespace
