/*
 * Holds the state of the one main window and turns the game's size and flags into a platform
 * window. The configuration is stored first; Win32_CreateMainWindow then fits the size to the
 * screen, centres the window and opens it, and Win32_DestroyMainWindow takes it down. In between,
 * the setters record the mouse, size and capture state in g_MainWindow for others to read. Nothing
 * here locks, so calls from several threads must not overlap.
 */
#include "runner/window.h"

#include "core/console.h"
#include "core/fresh_state.h"
#include "platform/window/platform_window.h"
#include "runner/message_pump.h"

namespace {
MainWindowState g_MainWindow;

// The system cursor of a slot, loaded at its first use while the window exists; null for the empty
// slot and out-of-range slots.
void* SystemCursor(int slot) {
    MainWindowState& s = g_MainWindow;
    if (slot < 0 || slot >= 15) return nullptr;
    // A load that gives null is not remembered, so the next request tries again.
    if (!s.systemCursors[slot] && s.created) s.systemCursors[slot] = PlatformWindow_LoadSystemCursor(slot);
    return s.systemCursors[slot];
}

// The arrow and cursor value 0 when the header and the game's options both show the cursor, else none and -1.
void StartCursor() {
    MainWindowState& s = g_MainWindow;
    if ((s.config.infoFlags & INFO_SHOW_CURSOR) && s.config.optShowCursor) {
        s.currentCursor = SystemCursor(0);
        s.cursorValue = 0;
    } else {
        s.currentCursor = nullptr;
        s.cursorValue = -1;
    }
    PlatformWindow_SetCursor(s.currentCursor);
}
}  // namespace

// On an open window this goes back to the arrow or to no cursor, dropping one chosen with
// Window_SetCursorSlot. Before that the option waits for StartCursor at creation.
void Window_SetShowCursorOption(bool show) {
    g_MainWindow.config.optShowCursor = show;
    if (g_MainWindow.created) StartCursor();
}

// Hides the cursor without forgetting it. Unlike StartCursor it does not look at INFO_SHOW_CURSOR,
// so a slot chosen later shows even when the header asks for none.
void Window_ApplyCursor() {
    PlatformWindow_SetCursor(g_MainWindow.config.optShowCursor ? g_MainWindow.currentCursor : nullptr);
}

void Window_SetConfig(const WindowConfig& config) { g_MainWindow.config = config; }
void Window_ResetState() { State_MakeFresh(&g_MainWindow); }
// An open window keeps its state: without the created flag Win32_DestroyMainWindow would return at
// once and leave the window and its cursors behind.
void Window_ResetUnlessOpen() {
    if (!g_MainWindow.created) State_MakeFresh(&g_MainWindow);
}
const MainWindowState& Window_Get() { return g_MainWindow; }
void Window_SetActive(bool active) { g_MainWindow.windowActive = active ? 1 : 0; }
void Window_SetMousePosition(int32_t x, int32_t y) {
    g_MainWindow.mouseX = x;
    g_MainWindow.mouseY = y;
}
void Window_SetInSizeMove(bool on) { g_MainWindow.inSizeMove = on ? 1 : 0; }
void Window_SetCursorValue(int32_t value) { g_MainWindow.cursorValue = value; }
// True once for each time the flag is set; asking clears it.
bool Window_SkipFirstSize() {
    if (!g_MainWindow.skipFirstSize) return false;
    g_MainWindow.skipFirstSize = 0;
    return true;
}
void Window_SetSkipFirstSize(bool skip) { g_MainWindow.skipFirstSize = skip ? 1 : 0; }
// Only the latest size is kept until Window_TakeUserSize collects it.
void Window_SetUserSize(int32_t w, int32_t h) {
    g_MainWindow.sizeChanged = 1;
    g_MainWindow.pendingWidth = w;
    g_MainWindow.pendingHeight = h;
}
// Nested captures are counted, and only the outermost pair gives true: two begins give true, false
// and the two ends false, true. An end without a begin gives true and leaves the count at 0.
bool Window_CaptureBegin() { return ++g_MainWindow.captureCount == 1; }
bool Window_CaptureEnd() {
    if (--g_MainWindow.captureCount > 0) return false;
    g_MainWindow.captureCount = 0;
    return true;
}
const WindowConfig& Window_GetConfig() { return g_MainWindow.config; }

// Cuts the width first, then the height, which must leave room for the caption and both frames.
// With the aspect kept, 1600x1200 on a 1280x800 screen with caption 30 and frame 5 becomes
// 1280x960, then 1013x760, fractions dropped. Without it the result is 1280x760.
WindowFit Window_Fit(int w, int h, uint32_t flags, int sw, int sh, int caption, int frame) {
    bool keepAspect = (flags & INFO_KEEP_ASPECT) != 0;
    if (w > sw) {
        if (keepAspect) h = int(float(sw) / float(w) * float(h));
        w = sw;
    }
    int allowance = (flags & INFO_BORDERLESS) ? 0 : caption + 2 * frame;
    if (h > sh - allowance) {
        if (keepAspect) w = int(float(sh - allowance) / float(h) * float(w));
        h = sh - allowance;
    }
    WindowFit fit;
    fit.width = w;
    fit.height = h;
    if (flags & INFO_BORDERLESS) fit.windowedStyle = WS_POPUP;
    else if (flags & INFO_SIZEABLE) fit.windowedStyle = WS_OVERLAPPEDWINDOW;
    else fit.windowedStyle = WS_CAPTION_SYSMENU_MINIMIZE;
    // Full screen opens as a popup, while windowedStyle still holds the style for a windowed
    // state.
    fit.creationStyle = (flags & INFO_FULLSCREEN) ? WS_POPUP : fit.windowedStyle;
    return fit;
}

bool Win32_CreateMainWindow(int w, int h) {
    MainWindowState& s = g_MainWindow;
    int sw, sh, caption, frame;
    PlatformWindow_GetScreenSize(&sw, &sh);
    PlatformWindow_GetFrameMetrics(&caption, &frame);
    WindowFit fit = Window_Fit(w, h, g_MainWindow.config.infoFlags, sw, sh, caption, frame);

    s.fullScreenStyle = WS_POPUP;
    // The back buffer takes the fitted size; the windowed and full-screen sizes keep the one asked
    // for.
    s.backBufferWidth = fit.width;
    s.backBufferHeight = fit.height;
    s.windowedStyle = fit.windowedStyle;
    s.creationStyle = fit.creationStyle;
    s.windowedWidth = w;
    s.windowedHeight = h;
    if (g_MainWindow.config.infoFlags & INFO_FULLSCREEN) {
        s.fullScreenWidth = w;
        s.fullScreenHeight = h;
    }

    int left = (sw - fit.width) / 2, top = (sh - fit.height) / 2;
    int right = left + fit.width, bottom = top + fit.height;
    QuietConsole()->Output("AdjustWindowRectEx\n");
    PlatformWindow_AdjustRect(&left, &top, &right, &bottom, s.creationStyle);
    // Centres the outer rectangle, since left - right is minus its width. On a 1920 wide screen an
    // 800 wide client with 5 pixel borders is 810 wide outside, so x is 555.
    int x = (left - right + sw) / 2, y = (top - bottom + sh) / 2;
    int outerW = right - left, outerH = bottom - top;

    // No icon resource on this platform: the window manager's default icon stands in.
    QuietConsole()->Output("RegisterClassEx\n");
    QuietConsole()->Output("CreateWindowEx\n");
    if (!PlatformWindow_Create(x, y, outerW, outerH, fit.width, fit.height, s.creationStyle)) {
        MainConsole()->Output("Failed to create mainwindow\n");
        s.created = false;
        return false;
    }
    // Set before StartCursor, because SystemCursor loads nothing until the window exists.
    s.created = true;
    s.windowActive = 1;
    s.captureCount = 0;
    s.inSizeMove = 0;

    // Each system cursor is loaded when it is first shown: a load is a theme lookup, file reads and a
    // round trip to the display server, which the window's start need not wait for.
    StartCursor();
    // Applies limits that were given before the window existed.
    if (s.minWidth > 0 || s.minHeight > 0 || s.maxWidth > 0 || s.maxHeight > 0)
        PlatformWindow_SetMinMaxClientSize(s.minWidth, s.minHeight, s.maxWidth, s.maxHeight);
    return true;
}

void PostQuitToWindow() { PlatformWindow_PostMessage(WindowMessage{WM_QUIT, 0, 0}); }

void Win32_BringToFront() {
    if (!g_MainWindow.created) return;
    PlatformWindow_Raise();
}

void Win32_DestroyMainWindow() {
    MainWindowState& s = g_MainWindow;
    if (!s.created) return;
    // The handles are nulled so that a later window loads its cursors anew.
    for (void*& c : s.systemCursors) { PlatformWindow_FreeCursor(c); c = nullptr; }
    s.currentCursor = nullptr;
    PlatformWindow_Destroy();
    // Messages posted to a destroyed window go with it, the WM_QUIT of its WM_DESTROY included.
    PlatformWindow_ClearQueue();
    s.created = false;
    s.captureCount = 0;
}

void Window_SetSizeLimits(int minW, int minH, int maxW, int maxH) {
    g_MainWindow.minWidth = minW; g_MainWindow.minHeight = minH;
    g_MainWindow.maxWidth = maxW; g_MainWindow.maxHeight = maxH;
    PlatformWindow_SetMinMaxClientSize(minW, minH, maxW, maxH);
}

// A slot that yields no cursor hides the pointer. cursorValue is not touched here;
// Window_SetCursorValue sets it.
void Window_SetCursorSlot(int slot) {
    g_MainWindow.currentCursor = SystemCursor(slot);
    Window_ApplyCursor();
}

// Hands over each recorded size once; on false the outputs are left as they were.
bool Window_TakeUserSize(int32_t* w, int32_t* h) {
    MainWindowState& s = g_MainWindow;
    if (!s.sizeChanged) return false;
    s.sizeChanged = 0;
    *w = s.pendingWidth;
    *h = s.pendingHeight;
    return true;
}
