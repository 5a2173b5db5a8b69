// Needs a display: runs under xvfb-run with a 1280 x 1024 screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gfx/device.h"
#include "platform/window/platform_window.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "engine/frame_loop.h"
#include "input/input_state.h"
#include "input/io_state.h"
#include "input/window_proc.h"
#include "runner/command_line.h"
#include "runner/message_pump.h"
#include "runner/window.h"
#include "support/process_output.h"

// Last: the X headers define names (None, Bool, Status ...) that other headers may use.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// SDL's desktop integration keeps D-Bus connection state for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// One step's view of the input: what the window procedure delivered since the last one.
void Step() {
    IO_CopyPointerEvents();
    IO_StartFrame();
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(PlatformWindow_Init(false)) << SDL_GetError(); }
    static void TearDownTestSuite() { PlatformWindow_Shutdown(); }
    void SetUp() override {
        Input_ResetState();
        IO_Init();
        UpdateInputState();
        Window_SetConfig(WindowConfig());
        PlatformWindow_SetScreenOverride(1280, 1024, 20, 4);
        MessagePump_SetMainThread();
        Run_SetRunningState(1);
        Run_SetQuitRequested(false);
        Runner_SetLaunchedByPlayer(false);
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
    }
    void TearDown() override {
        Win32_DestroyMainWindow();
        PlatformWindow_SetScreenOverride(0, 0, 0, 0);
        Run_SetRunningState(0);
    }
    void Create(int w, int h, uint32_t flags) {
        WindowConfig c;
        c.infoFlags = flags;
        Window_SetConfig(c);
        ASSERT_TRUE(Win32_CreateMainWindow(w, h));
    }
    void PushKey(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod, bool repeat = false) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(PlatformWindow_Native()));
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.repeat = repeat ? 1 : 0;
        ev.key.keysym.scancode = sc;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        SDL_PushEvent(&ev);
    }
};

TEST(WindowFitTest, FitRules) {
    struct Case { int w, h; uint32_t flags; int fw, fh; uint32_t style; };
    const Case cases[] = {
        {1920, 1080, INFO_KEEP_ASPECT, 1280, 720, WS_CAPTION_SYSMENU_MINIMIZE},
        {1920, 1080, 0, 1280, 996, WS_CAPTION_SYSMENU_MINIMIZE},
        {1000, 1020, INFO_KEEP_ASPECT, 976, 996, WS_CAPTION_SYSMENU_MINIMIZE},  // height fit scales the width
        {1920, 1080, INFO_BORDERLESS, 1280, 1024, WS_POPUP},
        {800, 600, INFO_SIZEABLE, 800, 600, WS_OVERLAPPEDWINDOW},
    };
    for (const Case& c : cases) {
        WindowFit f = Window_Fit(c.w, c.h, c.flags, 1280, 1024, 20, 4);
        EXPECT_EQ(f.width, c.fw) << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_EQ(f.height, c.fh) << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_EQ(f.windowedStyle, c.style);
    }
    EXPECT_EQ(Window_Fit(640, 480, INFO_FULLSCREEN, 1280, 1024, 20, 4).creationStyle, WS_POPUP);
}

TEST_F(WindowTest, TakesTheHeaderSize) {
    Create(640, 480, 0);
    int w = 0, h = 0;
    PlatformWindow_GetClientSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(Window_Get().backBufferWidth, 640);
    EXPECT_EQ(Window_Get().windowedHeight, 480);
    EXPECT_EQ(Window_Get().cursorValue, -1);  // no show-cursor flag
}

TEST_F(WindowTest, OversizedWindowIsFittedToTheScreen) {
    for (uint32_t flags : {uint32_t(INFO_KEEP_ASPECT), uint32_t(0)}) {
        Create(1920, 1080, flags);
        int w = 0, h = 0;
        PlatformWindow_GetClientSize(&w, &h);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, flags ? 720 : 996);
        EXPECT_EQ(Window_Get().backBufferHeight, h);
        EXPECT_EQ(Window_Get().windowedWidth, 1920);  // kept for leaving full screen
        Win32_DestroyMainWindow();
    }
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
    Create(320, 240, 0);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    ev.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(PlatformWindow_Native()));
    SDL_PushEvent(&ev);
    Win32_ProcessMessages();
    EXPECT_EQ(Run_GetRunningState(), 0);
    EXPECT_TRUE(Run_GetQuitRequested());
}

TEST_F(WindowTest, KeysArriveAsVirtualKeyCodes) {
    Create(320, 240, 0);
    PushKey(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT);
    PushKey(false, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    PushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL | KMOD_LCTRL);
    PushKey(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT);
    PushKey(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true);  // auto-repeat
    PushKey(true, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE);
    PushKey(true, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM);
    PushKey(true, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE);
    Win32_ProcessMessages();
    Step();
    // Right Alt went down and up: Alt and right Alt; each Ctrl also as Ctrl; Shift alone; then the rest.
    for (int vk : {0x12, 0xA5}) {
        EXPECT_TRUE(IO_KeyPressed(vk)) << vk;
        EXPECT_TRUE(IO_KeyReleased(vk)) << vk;
        EXPECT_FALSE(IO_KeyDown(vk)) << vk;
    }
    for (int vk : {0x11, 0xA2, 0xA3, 0x10, 0x41, 0x25, 0x74, 0x67, 0xBA}) {
        EXPECT_TRUE(IO_KeyPressed(vk)) << vk;
        EXPECT_TRUE(IO_KeyDown(vk)) << vk;
    }
    for (int vk : {0xA0, 0xA1, 0xA4}) EXPECT_FALSE(IO_KeyPressed(vk)) << vk;  // no side of Shift, no left Alt
    EXPECT_EQ(IO_GetKeyboardLastKey(), 0xBA);

    // An auto-repeat arrives as one: the key is held but not newly pressed.
    PushKey(false, SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    Win32_ProcessMessages();
    Step();
    PushKey(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true);
    Win32_ProcessMessages();
    Step();
    EXPECT_TRUE(IO_KeyDown(0x41));
    EXPECT_FALSE(IO_KeyPressed(0x41));
}

TEST_F(WindowTest, AltF4ClosesUnlessLaunchedByThePlayer) {
    Create(320, 240, 0);
    PushKey(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    Win32_ProcessMessages();
    Step();
    EXPECT_FALSE(IO_KeyPressed(0x73));
    EXPECT_EQ(Run_GetRunningState(), 0);
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);

    Run_SetRunningState(1);
    Runner_SetLaunchedByPlayer(true);
    PushKey(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    Win32_ProcessMessages();
    Step();
    EXPECT_TRUE(IO_KeyPressed(0x73));
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
    EXPECT_EQ(Run_GetRunningState(), 1);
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
    ~Xlib() {
        if (lib) dlclose(lib);
    }
    bool ok() const { return openDisplay && closeDisplay && keysymToKeycode && sendEvent && sync; }
    // A key event as the X server delivers it to `window`, with the modifier state `state`.
    void Key(Display* d, Window window, int type, KeySym keysym, unsigned state) const {
        XEvent ev{};
        ev.xkey.type = type;
        ev.xkey.display = d;
        ev.xkey.window = window;
        ev.xkey.root = DefaultRootWindow(d);
        ev.xkey.time = CurrentTime;
        ev.xkey.same_screen = True;
        ev.xkey.state = state;
        ev.xkey.keycode = keysymToKeycode(d, keysym);
        sendEvent(d, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
        sync(d, False);
    }
};

// A game launched by another game (the run loop's relaunch for a player target, which passes -exit to
// come back): Alt+F4 from the X server asks for the end of the game instead of closing the window.
TEST_F(WindowTest, AltF4FromTheServerEndsAGameLaunchedByAnotherGame) {
    const Xlib x;
    ASSERT_TRUE(x.ok()) << "the X library is not there";
    CommandLine_RequestRelaunch({"launched.win", "launcher.win", ""});
    std::vector<std::string> next;
    ASSERT_TRUE(BuildRelaunchCommandLine(&next));
    EXPECT_EQ(next, (std::vector<std::string>{"-game", "launched.win", "-exit", "launcher.win"}));
    CommandLine_ResetState();

    Create(320, 240, 0);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(PlatformWindow_Native()), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const Window window = info.info.x11.window;
    Display* d = x.openDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Win32_ProcessMessages();  // the window's mapping and focus come first

    x.Key(d, window, KeyPress, XK_Alt_L, 0);
    x.Key(d, window, KeyPress, XK_F4, Mod1Mask);
    for (int i = 0; i < 200 && Run_RoomChangeRequest() == ROOM_CHANGE_NONE; ++i) {
        Win32_ProcessMessages();
        Step();
        if (Run_RoomChangeRequest() == ROOM_CHANGE_NONE) testsupport::SleepMs(10);
    }
    x.Key(d, window, KeyRelease, XK_F4, Mod1Mask);
    x.Key(d, window, KeyRelease, XK_Alt_L, Mod1Mask);
    x.closeDisplay(d);
    Win32_ProcessMessages();
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);
    EXPECT_EQ(Run_GetRunningState(), 1);  // the window stays: the launching game comes back after this one

    // Back through -exit: the flag goes, and Alt+F4 closes the window again.
    CommandLine_SetExitGame("launcher.win");
    ASSERT_TRUE(BuildRelaunchCommandLine(&next));
    EXPECT_FALSE(Runner_LaunchedByPlayer());
    CommandLine_ResetState();
}

TEST_F(WindowTest, QuitInTheMiddleLeavesTheRestQueued) {
    PlatformWindow_ClearQueue();
    PlatformWindow_PostMessage(WindowMessage{WM_MOUSEMOVE, 0, PackPoint(-3, 7)});
    PostQuitToWindow();
    PlatformWindow_PostMessage(WindowMessage{WM_MOUSEMOVE, 0, PackPoint(40, 50)});
    Win32_ProcessMessages();
    EXPECT_EQ(Window_Get().mouseX, -3);
    EXPECT_EQ(Window_Get().mouseY, 7);
    EXPECT_EQ(Run_GetRunningState(), 0);
    Win32_ProcessMessages();
    EXPECT_EQ(Window_Get().mouseX, 40);
}

TEST_F(WindowTest, PumpOnAWorkerThreadDoesNothing) {
    PlatformWindow_ClearQueue();
    PlatformWindow_PostMessage(WindowMessage{WM_MOUSEMOVE, 0, PackPoint(11, 12)});
    std::thread([] { Win32_ProcessMessages(); }).join();
    EXPECT_NE(Window_Get().mouseX, 11);
    Win32_ProcessMessages();
    EXPECT_EQ(Window_Get().mouseX, 11);
}

TEST_F(WindowTest, SizeMessagesAndWheel) {
    const MainWindowState& s = Window_Get();
    Window_SetSkipFirstSize(true);
    GR_Display_SetResetCountdown(0);
    int32_t w = 0, h = 0;
    Window_TakeUserSize(&w, &h);  // no size mark left from before
    Win32_MainWindowProc(WM_SIZE, SIZE_RESTORED, PackPoint(800, 600));
    EXPECT_EQ(s.sizeChanged, 0);  // the process's first size message is swallowed
    Win32_MainWindowProc(WM_SIZE, SIZE_MAXIMIZED, PackPoint(1280, 996));
    EXPECT_EQ(s.sizeChanged, 1);
    EXPECT_EQ(s.pendingWidth, 1280);
    EXPECT_EQ(GR_Display_ResetCountdown(), 10);
    Win32_MainWindowProc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(s.pendingWidth, -1);
    EXPECT_EQ(s.pendingHeight, -1);
    GR_Display_SetResetCountdown(0);
    Win32_MainWindowProc(WM_SIZING, 0, 0);
    Win32_MainWindowProc(WM_SIZE, SIZE_RESTORED, PackPoint(700, 500));
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);  // ignored while dragging
    Win32_MainWindowProc(WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(GR_Display_ResetCountdown(), 10);
    EXPECT_EQ(s.inSizeMove, 0);

    Step();
    EXPECT_EQ(Win32_MainWindowProc(WM_MOUSEWHEEL, 0, 0), 1);  // delta 0 reaches no one
    Step();
    EXPECT_FALSE(IO_MouseWheelUp(0));
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_EQ(Win32_MainWindowProc(WM_MOUSEWHEEL, uint64_t(120) << 16, 0), 0);
    Step();
    EXPECT_TRUE(IO_MouseWheelUp(0));
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_EQ(Win32_MainWindowProc(WM_MOUSEWHEEL, uint64_t(uint16_t(-240)) << 16, 0), 0);
    Step();
    EXPECT_FALSE(IO_MouseWheelUp(0));
    EXPECT_TRUE(IO_MouseWheelDown(0));

    // Unbalanced button-ups leave the capture count at 0.
    Win32_MainWindowProc(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(s.captureCount, 0);
    Win32_MainWindowProc(WM_LBUTTONDOWN, 0, 0);
    Win32_MainWindowProc(WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(s.captureCount, 2);
}

TEST_F(WindowTest, DisplayInformationAndClipboard) {
    EXPECT_GT(PlatformWindow_RefreshRate(), 0.0f);
    EXPECT_FALSE(PlatformWindow_DisplayModes().empty());
    Create(320, 240, 0);
    ASSERT_TRUE(PlatformWindow_SetClipboard("copied text"));
    EXPECT_EQ(PlatformWindow_GetClipboard(), "copied text");
    const auto loaded = [] {
        int n = 0;
        for (void* c : Window_Get().systemCursors) n += c != nullptr;
        return n;
    };
    EXPECT_EQ(loaded(), 0);  // the cursor is hidden: none is loaded with the window
    // A slot's cursor is loaded when it is first shown, and kept for the next time.
    for (int slot = 0; slot < 15; ++slot) {
        Window_SetCursorSlot(slot);
        EXPECT_EQ(Window_Get().currentCursor != nullptr, slot != 1) << slot;  // slot 1 is the empty cursor
        EXPECT_EQ(Window_Get().currentCursor, Window_Get().systemCursors[slot]) << slot;
    }
    EXPECT_EQ(loaded(), 14);
    void* const crosshair = Window_Get().systemCursors[2];
    Window_SetCursorSlot(2);
    EXPECT_EQ(Window_Get().currentCursor, crosshair);
    Window_SetCursorSlot(15);
    EXPECT_EQ(Window_Get().currentCursor, nullptr);

    Win32_DestroyMainWindow();
    EXPECT_EQ(loaded(), 0);
    WindowConfig shown;
    shown.infoFlags = INFO_SHOW_CURSOR;
    shown.optShowCursor = true;
    Window_SetConfig(shown);
    ASSERT_TRUE(Win32_CreateMainWindow(320, 240));
    EXPECT_EQ(loaded(), 1);  // the arrow it shows
    EXPECT_NE(Window_Get().systemCursors[0], nullptr);
    EXPECT_EQ(Window_Get().currentCursor, Window_Get().systemCursors[0]);
}

}  // namespace
