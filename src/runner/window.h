// The main window: created from the general header's size and flags; its state, which the window
// procedure (input/window_proc.h) keeps up to date, and its cursor and size limits.
#pragma once
#include <cstdint>

// General-header info flags the window reads.
enum : uint32_t {
    INFO_FULLSCREEN = 0x0001, INFO_KEEP_ASPECT = 0x0010, INFO_SHOW_CURSOR = 0x0020, INFO_SIZEABLE = 0x0040,
    INFO_BORDERLESS = 0x4000,
};

// What the window reads of the general header and the options of the running game.
struct WindowConfig {
    uint32_t infoFlags = 0;
    bool optShowCursor = false;  // OPTN option bit 4
    bool optAltEnter = false;    // OPTN option bit 9
};

struct MainWindowState {
    WindowConfig config;
    bool created = false;
    uint8_t windowActive = 1;
    int32_t captureCount = 0;
    uint8_t inSizeMove = 0;
    uint8_t skipFirstSize = 1;  // once per process
    uint8_t sizeChanged = 0;
    int32_t pendingWidth = -1, pendingHeight = -1;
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
// The window's state as other libraries read it; the window procedure and the display built-ins change it
// through the operations below.
const MainWindowState& Window_Get();
void Window_SetActive(bool active);
void Window_SetMousePosition(int32_t x, int32_t y);
void Window_SetInSizeMove(bool on);
void Window_SetCursorValue(int32_t value);
// True once, for the process's first size message, which is not the user's (it clears the mark).
bool Window_SkipFirstSize();
void Window_SetSkipFirstSize(bool skip);
// A size the user gave the window (-1 x -1 when unknown), for the next Window_TakeUserSize.
void Window_SetUserSize(int32_t w, int32_t h);
// Mouse capture is counted over the buttons held: true when the first press begins it, and when the last
// release ends it.
bool Window_CaptureBegin();
bool Window_CaptureEnd();
// A size the user gave the window since the last call (the mark is cleared); false, with *w and *h
// unchanged, when none.
bool Window_TakeUserSize(int32_t* w, int32_t* h);

void Window_SetConfig(const WindowConfig& config);
const WindowConfig& Window_GetConfig();
// Back to the state of a new process (no window, nothing configured).
void Window_ResetState();
// The same, unless the window is open: an open window keeps what it knows of itself until whoever opened
// it closes it.
void Window_ResetUnlessOpen();

// The client size after fitting a w x h window on an SW x SH screen (the fit rules of creation).
struct WindowFit {
    int width, height;
    uint32_t creationStyle, windowedStyle;
};
WindowFit Window_Fit(int w, int h, uint32_t infoFlags, int screenW, int screenH, int caption, int frame);

// The caller makes the gamepad slots first and titles the window after (their owners sit above).
bool Win32_CreateMainWindow(int width, int height);
void PostQuitToWindow();
void Win32_BringToFront();
void Win32_DestroyMainWindow();

// Client-size limits of window_set_min_width and its siblings; 0 or less means no limit.
void Window_SetSizeLimits(int minW, int minH, int maxW, int maxH);
// Cursor of the client area: the system cursor table slot, or -1 for none.
void Window_SetCursorSlot(int slot);
// Shows the current cursor over the client area, or none when the options hide it.
void Window_ApplyCursor();
// The game's show-cursor option (read with its options after the window is made): an open window starts its
// cursor again from it.
void Window_SetShowCursorOption(bool show);
