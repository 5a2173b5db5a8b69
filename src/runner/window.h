// The main window: created from the general header's size and flags, its window procedure turning
// messages into calls of the input services and the display code.
#pragma once
#include <cstdint>

#include "core/hook_slots.h"

// General-header info flags the window reads.
enum : uint32_t {
    INFO_FULLSCREEN = 0x0001, INFO_KEEP_ASPECT = 0x0010, INFO_SHOW_CURSOR = 0x0020, INFO_SIZEABLE = 0x0040,
    INFO_BORDERLESS = 0x4000,
};

struct MainWindowState {
    bool created = false;
    uint8_t windowActive = 1;
    int32_t captureCount = 0;
    uint8_t inSizeMove = 0;
    uint8_t skipFirstSize = 1;  // once per process
    uint8_t sizeChanged = 0;
    int32_t pendingWidth = -1, pendingHeight = -1;
    int32_t displayResetCountdown = 0;
    uint32_t windowedStyle = 0;
    uint32_t fullScreenStyle = 0;
    uint32_t creationStyle = 0;
    int32_t windowedWidth = 0, windowedHeight = 0;
    int32_t fullScreenWidth = 0, fullScreenHeight = 0;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    void* currentCursor = nullptr;
    int32_t cursorValue = 0;
    void* systemCursors[15] = {};
    int32_t mouseX = 0, mouseY = 0;
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};
extern MainWindowState g_MainWindow;
// The window's state as other libraries read and change it.
inline MainWindowState& Runner_MainWindow() { return g_MainWindow; }

// What the window reads of the general header and the options of the running game.
struct WindowConfig {
    uint32_t infoFlags = 0;
    bool optShowCursor = false;  // OPTN option bit 4
    bool optAltEnter = false;    // OPTN option bit 9
};
void Window_SetConfig(const WindowConfig& config);
const WindowConfig& Window_GetConfig();

// The services the window calls in the input, display and pad code above it.
#define QD_WINDOW_HOOKS(X)                                                                  \
    X(required, void, onKeyDown, (int key, bool repeat))                                    \
    X(required, void, onKeyUp, (int key))                                                   \
    X(required, void, onChar, (uint32_t ch))                                                \
    X(required, void, onMouseDown, (int button, int x, int y))                              \
    X(required, void, onMouseUp, (int button, int x, int y))                                \
    X(required, void, onMouseMove, (int x, int y)) /* client coordinates, signed 16-bit */  \
    X(required, void, onWheelUp, (uint32_t state, int x, int y, bool* handled))             \
    X(required, void, onWheelDown, (uint32_t state, int x, int y, bool* handled))           \
    X(required, void, ioClear, ())                                                          \
    X(required, bool, isFullScreen, ())                                                     \
    X(required, bool, fullScreenWanted, ())                                                 \
    X(required, bool, inDisplayReset, ())                                                   \
    X(required, void, setFullScreen, (bool on))                                             \
    X(required, void, setCaption, (bool force))                                             \
    X(required, void, createGamepadSlots, ())                                               \
    X(required, void, pollJoysticks, ())
struct WindowHooks {
    QD_HOOK_SLOTS(WindowHooks, QD_WINDOW_HOOKS)
};
void Window_SetHooks(const WindowHooks& hooks);
// The installed hooks, for a subsystem that fills only its own entries.
WindowHooks& Window_Hooks();

// The client size after fitting a w x h window on an SW x SH screen (the fit rules of creation).
struct WindowFit {
    int width, height;
    uint32_t creationStyle, windowedStyle;
};
WindowFit Window_Fit(int w, int h, uint32_t infoFlags, int screenW, int screenH, int caption, int frame);

bool Win32_CreateMainWindow(int width, int height);
int64_t Win32_MainWindowProc(uint32_t message, uint64_t wparam, int64_t lparam);
void PostQuitToWindow();
void Win32_BringToFront();
void Win32_DestroyMainWindow();

// Client-size limits of window_set_min_width and its siblings; 0 or less means no limit.
void Window_SetSizeLimits(int minW, int minH, int maxW, int maxH);
// Cursor of the client area: the system cursor table slot, or -1 for none.
void Window_SetCursorSlot(int slot);
