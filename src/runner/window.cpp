#include "runner/window.h"

#include "core/console.h"
#include "core/run_state.h"
#include "platform/window/platform_window.h"
#include "core/run_state.h"
#include "runner/message_pump.h"

MainWindowState g_MainWindow;

namespace {
WindowConfig g_config;
WindowHooks g_hooks;
QD_HOOKS_TABLE(g_hooks);

constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_F4 = 0x73;
constexpr int VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;

bool FullScreenOn() { return g_hooks.isFullScreen && g_hooks.isFullScreen(); }

int64_t Default(uint32_t msg, uint64_t wp, int64_t lp) {
    return PlatformWindow_DefaultProc(WindowMessage{msg, wp, lp});
}

void KeyDown(int key, bool repeat) {
    if (g_hooks.onKeyDown) g_hooks.onKeyDown(key, repeat);
}
void KeyUp(int key) {
    if (g_hooks.onKeyUp) g_hooks.onKeyUp(key);
}

// Returns true when the message is to go on to the default procedure.
bool HandleKey(uint32_t msg, uint64_t wp, int64_t lp) {
    int vk = int(wp & 0xFF);
    bool extended = (lp & KEY_EXTENDED_BIT) != 0;
    bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (down) {
        bool repeat = (lp & KEY_REPEAT_BIT) != 0;
        if (vk == VK_MENU) {
            KeyDown(VK_MENU, repeat);
            KeyDown(extended ? VK_RMENU : VK_LMENU, repeat);
        } else if (vk == VK_CONTROL) {
            KeyDown(VK_CONTROL, repeat);
            KeyDown(extended ? VK_RCONTROL : VK_LCONTROL, repeat);
        } else if (vk == VK_SHIFT) {
            KeyDown(VK_SHIFT, repeat);
        } else if (msg == WM_SYSKEYDOWN && vk == VK_F4) {
            if (!Run_LaunchedByPlayer()) return true;
            Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
            KeyDown(VK_F4, repeat);
        } else {
            KeyDown(vk, repeat);
        }
        return false;
    }
    if (vk == VK_MENU) {
        KeyUp(VK_MENU);
        KeyUp(extended ? VK_RMENU : VK_LMENU);
    } else if (vk == VK_CONTROL) {
        KeyUp(VK_CONTROL);
        KeyUp(extended ? VK_RCONTROL : VK_LCONTROL);
    } else {
        KeyUp(vk);
    }
    return false;
}

void ButtonDown(int button, int64_t lp) {
    if (++g_MainWindow.captureCount == 1) PlatformWindow_CaptureMouse(true);
    if (g_hooks.onMouseDown) g_hooks.onMouseDown(button, LowSigned(lp), HighSigned(lp));
}

void ButtonUp(int button, int64_t lp) {
    if (--g_MainWindow.captureCount <= 0) {
        g_MainWindow.captureCount = 0;
        PlatformWindow_CaptureMouse(false);
    }
    if (g_hooks.onMouseUp) g_hooks.onMouseUp(button, LowSigned(lp), HighSigned(lp));
}

void ApplyCursor() {
    PlatformWindow_SetCursor(g_config.optShowCursor ? g_MainWindow.currentCursor : nullptr);
}

}  // namespace

void Window_SetConfig(const WindowConfig& config) { g_config = config; }
const WindowConfig& Window_GetConfig() { return g_config; }
void Window_SetHooks(const WindowHooks& hooks) { g_hooks = hooks; }
WindowHooks& Window_Hooks() { return g_hooks; }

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
    fit.creationStyle = (flags & INFO_FULLSCREEN) ? WS_POPUP : fit.windowedStyle;
    return fit;
}

bool Win32_CreateMainWindow(int w, int h) {
    MainWindowState& s = g_MainWindow;
    if (g_hooks.createGamepadSlots) g_hooks.createGamepadSlots();
    int sw, sh, caption, frame;
    PlatformWindow_GetScreenSize(&sw, &sh);
    PlatformWindow_GetFrameMetrics(&caption, &frame);
    WindowFit fit = Window_Fit(w, h, g_config.infoFlags, sw, sh, caption, frame);

    s.fullScreenStyle = WS_POPUP;
    s.backBufferWidth = fit.width;
    s.backBufferHeight = fit.height;
    s.windowedStyle = fit.windowedStyle;
    s.creationStyle = fit.creationStyle;
    s.windowedWidth = w;
    s.windowedHeight = h;
    if (g_config.infoFlags & INFO_FULLSCREEN) {
        s.fullScreenWidth = w;
        s.fullScreenHeight = h;
    }

    int left = (sw - fit.width) / 2, top = (sh - fit.height) / 2;
    int right = left + fit.width, bottom = top + fit.height;
    QuietConsole()->Output("AdjustWindowRectEx\n");
    PlatformWindow_AdjustRect(&left, &top, &right, &bottom, s.creationStyle);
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
    s.created = true;
    s.windowActive = 1;
    s.captureCount = 0;
    s.inSizeMove = 0;
    if (g_hooks.setCaption) g_hooks.setCaption(true);

    for (int i = 0; i < 15; ++i) s.systemCursors[i] = PlatformWindow_LoadSystemCursor(i);
    if ((g_config.infoFlags & INFO_SHOW_CURSOR) && g_config.optShowCursor) {
        s.currentCursor = s.systemCursors[0];
        s.cursorValue = 0;
    } else {
        s.currentCursor = nullptr;
        s.cursorValue = -1;
    }
    PlatformWindow_SetCursor(s.currentCursor);
    if (s.minWidth > 0 || s.minHeight > 0 || s.maxWidth > 0 || s.maxHeight > 0)
        PlatformWindow_SetMinMaxClientSize(s.minWidth, s.minHeight, s.maxWidth, s.maxHeight);
    return true;
}

int64_t Win32_MainWindowProc(uint32_t msg, uint64_t wp, int64_t lp) {
    MainWindowState& s = g_MainWindow;
    switch (msg) {
        case WM_DESTROY:
            PostQuitToWindow();
            return Default(msg, wp, lp);
        case WM_SIZE:
            if (!s.inSizeMove && !FullScreenOn() && (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED) &&
                !(g_hooks.inDisplayReset && g_hooks.inDisplayReset())) {
                if (s.skipFirstSize) {
                    s.skipFirstSize = 0;
                } else {
                    int cw = int(lp & 0xFFFF), ch = int((lp >> 16) & 0xFFFF);
                    s.sizeChanged = 1;
                    if (cw == 0 || ch == 0) { s.pendingWidth = -1; s.pendingHeight = -1; }
                    else { s.pendingWidth = cw; s.pendingHeight = ch; }
                    s.displayResetCountdown = 10;
                }
            }
            return Default(msg, wp, lp);
        case WM_ACTIVATE:
            if (FullScreenOn()) {
                if ((wp & 0xFFFF) == WA_INACTIVE) PlatformWindow_Minimize();
                else PlatformWindow_Restore();
            }
            return Default(msg, wp, lp);
        case WM_SETFOCUS: s.windowActive = 1; return 0;
        case WM_KILLFOCUS: s.windowActive = 0; return 0;
        case WM_CLOSE: PostQuitToWindow(); return 0;
        case WM_ACTIVATEAPP:
            if (g_hooks.ioClear) g_hooks.ioClear();
            s.windowActive = wp != 0 ? 1 : 0;
            return Default(msg, wp, lp);
        case WM_SETCURSOR:
            if ((lp & 0xFFFF) == HTCLIENT) { ApplyCursor(); return 1; }
            return Default(msg, wp, lp);
        case WM_GETMINMAXINFO:
            PlatformWindow_SetMinMaxClientSize(s.minWidth, s.minHeight, s.maxWidth, s.maxHeight);
            return Default(msg, wp, lp);
        case WM_NCACTIVATE:
            if (s.windowActive == 0 && wp == 1) s.windowActive = 1;
            if (g_hooks.fullScreenWanted && g_hooks.fullScreenWanted() && !FullScreenOn()) {
                DebugConsole()->Output("Trying to reset display as we're not in fullscreen\n");
                s.displayResetCountdown = 10;
            }
            return Default(msg, wp, lp);
        case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP:
            if (HandleKey(msg, wp, lp)) return Default(msg, wp, lp);
            // Alt+Enter still goes on to become the key-menu command.
            if (msg == WM_SYSKEYDOWN && (wp & 0xFF) == 0x0D) Default(msg, wp, lp);
            return 0;
        case WM_CHAR:
            if (g_hooks.onChar) g_hooks.onChar(uint32_t(wp));
            return 0;
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_KEYMENU && lp == 13 && g_config.optAltEnter && g_hooks.setFullScreen)
                g_hooks.setFullScreen(!FullScreenOn());
            return Default(msg, wp, lp);
        case WM_MOUSEMOVE:
            s.mouseX = LowSigned(lp);
            s.mouseY = HighSigned(lp);
            if (g_hooks.onMouseMove) g_hooks.onMouseMove(s.mouseX, s.mouseY);
            return Default(msg, wp, lp);
        case WM_LBUTTONDOWN: ButtonDown(1, lp); return Default(msg, wp, lp);
        case WM_RBUTTONDOWN: ButtonDown(2, lp); return Default(msg, wp, lp);
        case WM_MBUTTONDOWN: ButtonDown(3, lp); return Default(msg, wp, lp);
        case WM_LBUTTONUP: case WM_NCLBUTTONUP: ButtonUp(1, lp); return Default(msg, wp, lp);
        case WM_RBUTTONUP: case WM_NCRBUTTONUP: ButtonUp(2, lp); return Default(msg, wp, lp);
        case WM_MBUTTONUP: case WM_NCMBUTTONUP: ButtonUp(3, lp); return Default(msg, wp, lp);
        case WM_MOUSEWHEEL: {
            int delta = HighSigned(int64_t(wp));
            uint32_t ks = uint32_t(wp & 0xFFFF);
            uint32_t mask = 0;
            if (ks & MK_SHIFT) mask |= 0x1;
            if (PlatformWindow_AltDown()) mask |= 0x2;
            if (ks & MK_CONTROL) mask |= 0x4;
            if (ks & MK_LBUTTON) mask |= 0x8;
            if (ks & MK_RBUTTON) mask |= 0x10;
            if (ks & MK_MBUTTON) mask |= 0x20;
            bool handled = false;
            if (delta > 0 && g_hooks.onWheelUp) g_hooks.onWheelUp(mask, LowSigned(lp), HighSigned(lp), &handled);
            else if (delta < 0 && g_hooks.onWheelDown) g_hooks.onWheelDown(mask, LowSigned(lp), HighSigned(lp), &handled);
            return handled ? 0 : 1;
        }
        case WM_SIZING: s.inSizeMove = 1; return 0;
        case WM_DEVICECHANGE:
            if (g_hooks.pollJoysticks) g_hooks.pollJoysticks();
            return Default(msg, wp, lp);
        case WM_EXITSIZEMOVE:
            if (s.inSizeMove) {
                s.inSizeMove = 0;
                s.sizeChanged = 1;
                int cw = 0, ch = 0;
                PlatformWindow_GetClientSize(&cw, &ch);
                s.pendingWidth = cw < 1 ? 1 : cw;
                s.pendingHeight = ch < 1 ? 1 : ch;
                s.displayResetCountdown = 10;
            }
            return 0;
        default:
            return Default(msg, wp, lp);
    }
}

void PostQuitToWindow() { PlatformWindow_PostMessage(WindowMessage{WM_QUIT, 0, 0}); }

void Win32_BringToFront() {
    if (!g_MainWindow.created) return;
    PlatformWindow_Raise();
}

void Win32_DestroyMainWindow() {
    MainWindowState& s = g_MainWindow;
    if (!s.created) return;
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

void Window_SetCursorSlot(int slot) {
    g_MainWindow.currentCursor = (slot >= 0 && slot < 15) ? g_MainWindow.systemCursors[slot] : nullptr;
    ApplyCursor();
}
