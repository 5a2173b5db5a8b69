// SDL2 implementation of the platform window: the one window, its event translation and the key table.
#include "platform/window/platform_window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

// The state shared by the functions below. SDL events and posted messages meet in its queue, from
// which the program takes them one by one; without video most functions answer from these fields
// or from defaults.
struct State {
    bool videoUp = false;
    bool headless = true;
    SDL_Window* window = nullptr;
    std::deque<WindowMessage> queue;
    bool closeSeen = false;  // a window close already became WM_CLOSE; the SDL_QUIT behind it is the same request
    bool maximised = false;
    // overrideW above zero is the switch for all four values; the other three are not read without
    // it.
    int overrideW = 0, overrideH = 0, overrideCaption = 0, overrideFrame = 0;
    // The last known client size, which still answers after the window is gone.
    int clientW = 0, clientH = 0;
    // Kept apart from SDL's keyboard state, which knows nothing of keys this program pretends to
    // press.
    uint8_t synthetic[256] = {};  // keys held by synthetic key-downs of this program
    bool numLock = false;         // the Num Lock toggle without a display
    bool boundsOverridden = false;  // tests set the displays' bounds
    std::vector<DisplayRect> boundsOverride;
};
State g;

constexpr int kDefaultCaption = 24;  // typical title-bar height of desktop window managers
constexpr int kDefaultFrame = 4;

// Virtual-key codes of the keys the table names.
enum : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
    VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

void Enqueue(std::vector<WindowMessage>& out, uint32_t msg, uint64_t wp, int64_t lp) {
    out.push_back(WindowMessage{msg, wp, lp});
}

// Builds the button and modifier mask that mouse messages carry in their wParam. Either side's
// Shift or Ctrl counts, as the KMOD masks cover left and right.
uint64_t MouseKeyState(uint32_t buttons, uint16_t mod) {
    uint64_t ks = 0;
    if (buttons & SDL_BUTTON_LMASK) ks |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) ks |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) ks |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) ks |= MK_SHIFT;
    if (mod & KMOD_CTRL) ks |= MK_CONTROL;
    return ks;
}

void PumpSdl() {
    if (!g.videoUp) return;
    SDL_PumpEvents();
    SDL_Event ev;
    std::vector<WindowMessage> out;
    // Takes events of every type off SDL's queue, including those the translation ignores. Other
    // code that polls SDL for events would therefore not find them.
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        out.clear();
        PlatformWindow_TranslateEvent(&ev, out);
        for (auto& m : out) g.queue.push_back(m);
    }
}

}  // namespace

// The result says whether a display is available, so false in headless mode is no error. A second
// call with video already up changes nothing in SDL.
bool PlatformWindow_Init(bool headless) {
    g.headless = headless;
    if (headless) return false;
    if (g.videoUp) return true;
    // The runner ends on its own WM_QUIT, not on SDL's idea of the last window closing.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL holds the screen saver off by default; this hint lets it run as on any desktop.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Ctrl-C and SIGTERM are the runner's own (platform/os/os_signals.h), not a quit event of SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // A machine without a usable display falls back to headless operation instead of ending
        // the program.
        g.headless = true;
        return false;
    }
    g.videoUp = true;
    return true;
}

// The window goes before the video subsystem it belongs to. Messages still waiting are dropped.
void PlatformWindow_Shutdown() {
    PlatformWindow_Destroy();
    if (g.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g.videoUp = false;
    g.queue.clear();
}

bool PlatformWindow_HasDisplay() { return g.videoUp; }

// A width of zero or less turns the override off, and the caption and frame given with it are then
// ignored.
void PlatformWindow_SetScreenOverride(int w, int h, int caption, int frame) {
    g.overrideW = w > 0 ? w : 0;
    g.overrideH = w > 0 ? h : 0;
    g.overrideCaption = caption;
    g.overrideFrame = frame;
}

// The override wins, then the desktop mode of the first display, then a fixed 1024 by 768 so that
// callers always get a usable size.
void PlatformWindow_GetScreenSize(int* w, int* h) {
    if (g.overrideW > 0) { *w = g.overrideW; *h = g.overrideH; return; }
    SDL_DisplayMode mode;
    if (g.videoUp && SDL_GetDesktopDisplayMode(0, &mode) == 0) { *w = mode.w; *h = mode.h; return; }
    *w = 1024; *h = 768;
}

void PlatformWindow_GetFrameMetrics(int* caption, int* frame) {
    if (g.overrideW > 0) { *caption = g.overrideCaption; *frame = g.overrideFrame; return; }
    *caption = kDefaultCaption;
    *frame = kDefaultFrame;
}

// Grows a client rectangle to its outer one. With caption 24 and frame 4, the rectangle 0, 0, 640,
// 480 becomes -4, -28, 644, 484. A popup has no frame and stays as it is.
void PlatformWindow_AdjustRect(int* left, int* top, int* right, int* bottom, uint32_t style) {
    if (style & WS_POPUP) return;
    int caption, frame;
    PlatformWindow_GetFrameMetrics(&caption, &frame);
    *left -= frame; *right += frame;
    *top -= caption + frame; *bottom += frame;
}

bool PlatformWindow_Create(int x, int y, int outerW, int outerH, int clientW, int clientH, uint32_t style) {
    // There is one window at most: a second call reports success and leaves the existing one
    // untouched, whatever size it asks for.
    if (!g.videoUp || g.window) return g.window != nullptr;
    // The window starts hidden, so it can be set up before PlatformWindow_Show puts it on the
    // screen.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    else if ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW) flags |= SDL_WINDOW_RESIZABLE;
    // SDL places the client area; the outer rectangle was centred, so the client sits inside its frame.
    int border = (outerW - clientW) / 2;
    // With an outer size of 648 by 512 and a client of 640 by 480, border is 4 and the client
    // starts at x + 4, y + 28. That is the inverse of PlatformWindow_AdjustRect.
    int cx = x + border, cy = y + (outerH - clientH) - border;
    // An OpenGL window is tried first. Where the system offers no OpenGL, the same window without
    // it is better than none.
    g.window = SDL_CreateWindow("", cx, cy, clientW, clientH, flags | SDL_WINDOW_OPENGL);
    if (!g.window) g.window = SDL_CreateWindow("", cx, cy, clientW, clientH, flags);
    if (!g.window) return false;
    g.clientW = clientW; g.clientH = clientH;
    // A close noted for an earlier window must not swallow a quit request meant for this one.
    g.closeSeen = false;
    g.maximised = false;
    return true;
}

void PlatformWindow_Destroy() {
    if (g.window) SDL_DestroyWindow(g.window);
    // Cleared so that a repeated destroy does nothing and a new window can be created.
    g.window = nullptr;
}

bool PlatformWindow_Exists() { return g.window != nullptr; }
void* PlatformWindow_Native() { return g.window; }
void PlatformWindow_Show() { if (g.window) SDL_ShowWindow(g.window); }
void PlatformWindow_Minimize() { if (g.window) SDL_MinimizeWindow(g.window); }
void PlatformWindow_Restore() { if (g.window) SDL_RestoreWindow(g.window); }
// A hidden window cannot come to the front, so it is shown first.
void PlatformWindow_Raise() { if (g.window) { SDL_ShowWindow(g.window); SDL_RaiseWindow(g.window); } }
void PlatformWindow_SetTitle(const char* utf8) { if (g.window) SDL_SetWindowTitle(g.window, utf8 ? utf8 : ""); }

void PlatformWindow_SetClientSize(int w, int h) {
    if (!g.window || w <= 0 || h <= 0) return;
    SDL_SetWindowSize(g.window, w, h);
    g.clientW = w; g.clientH = h;
}

void PlatformWindow_GetClientSize(int* w, int* h) {
    // These are SDL's window units, not pixels: on a high-DPI display the drawable surface can be
    // larger.
    if (g.window) { SDL_GetWindowSize(g.window, w, h); return; }
    *w = g.clientW; *h = g.clientH;
}

// Adds the real borders to the client size. When there is no window or the system cannot tell the
// borders, the outer size equals the client size.
void PlatformWindow_GetOuterSize(int* w, int* h) {
    PlatformWindow_GetClientSize(w, h);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (g.window && SDL_GetWindowBordersSize(g.window, &top, &left, &bottom, &right) == 0) {
        *w += left + right;
        *h += top + bottom;
    }
}

// Zero or less means no limit. SDL refuses such values, so 1 and 16384 stand for them.
void PlatformWindow_SetMinMaxClientSize(int minW, int minH, int maxW, int maxH) {
    if (!g.window) return;
    SDL_SetWindowMinimumSize(g.window, minW > 0 ? minW : 1, minH > 0 ? minH : 1);
    SDL_SetWindowMaximumSize(g.window, maxW > 0 ? maxW : 16384, maxH > 0 ? maxH : 16384);
}

bool PlatformWindow_GetPosition(int* x, int* y) {
    if (!g.window) return false;
    SDL_GetWindowPosition(g.window, x, y);
    return true;
}

void PlatformWindow_SetPosition(int x, int y) {
    if (g.window) SDL_SetWindowPosition(g.window, x, y);
}

bool PlatformWindow_SetFullScreen(bool on) {
    if (!g.window) return false;
    // Uses the desktop's own resolution, so the display mode does not change and other windows
    // keep their places.
    if (SDL_SetWindowFullscreen(g.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    // The switch alters the window's size, and the remembered size must follow without waiting for
    // the size event.
    SDL_GetWindowSize(g.window, &g.clientW, &g.clientH);
    return true;
}

bool PlatformWindow_IsFullScreen() {
    // SDL's desktop full-screen flag contains the plain full-screen bit, so this test recognises
    // both kinds.
    return g.window && (SDL_GetWindowFlags(g.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PlatformWindow_CaptureMouse(bool on) { if (g.window) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

bool PlatformWindow_HasFocus() {
    return g.window && (SDL_GetWindowFlags(g.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Removes the message it returns. SDL is asked only when the queue is empty, so earlier messages
// are used up before new input is fetched.
bool PlatformWindow_PeekMessage(WindowMessage* out) {
    if (g.queue.empty()) PumpSdl();
    if (g.queue.empty()) return false;
    *out = g.queue.front();
    g.queue.pop_front();
    return true;
}

void PlatformWindow_PostMessage(const WindowMessage& m) {
    PumpSdl();  // what the system already holds comes first
    g.queue.push_back(m);
}

// Empties both places where input can wait; clearing the queue alone would let events still held
// by SDL arrive later.
void PlatformWindow_ClearQueue() {
    g.queue.clear();
    if (g.videoUp) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The default handling of messages the program did not consume itself. Alt+F4 becomes a close
// request and Alt+Enter a system command; anything else is ignored.
int64_t PlatformWindow_DefaultProc(const WindowMessage& m) {
    if (m.message == WM_SYSKEYDOWN && m.wparam == uint64_t(VK_F4)) {
        // Goes straight to the queue without pumping SDL, so it joins behind the messages already
        // translated.
        g.queue.push_back(WindowMessage{WM_CLOSE, 0, 0});
    } else if (m.message == WM_SYSKEYDOWN && m.wparam == uint64_t(VK_RETURN) && !(m.lparam & KEY_REPEAT_BIT)) {
        // 13 is the character code of Enter. Held-key repeats are excluded above, so keeping the
        // keys down does not send the command again and again.
        g.queue.push_back(WindowMessage{WM_SYSCOMMAND, SC_KEYMENU, 13});
    }
    return 0;
}

// The steps go from the particular to the general: keypad navigation, then the character the
// layout gives the key, then its physical position. Returns 0 for a key with no virtual-key code.
// The extended flag separates keys that share a code, such as the two Enter keys.
int PlatformWindow_KeyToVirtualKey(int sc, int kc, bool numLock, bool* extended) {
    *extended = false;
    // With NumLock off the keypad is the second set of navigation keys (not extended, unlike the
    // dedicated ones); 5 is Clear.
    if (!numLock) {
        switch (sc) {
            case SDL_SCANCODE_KP_1: return VK_END;
            case SDL_SCANCODE_KP_2: return VK_DOWN;
            case SDL_SCANCODE_KP_3: return VK_NEXT;
            case SDL_SCANCODE_KP_4: return VK_LEFT;
            case SDL_SCANCODE_KP_5: return VK_CLEAR;
            case SDL_SCANCODE_KP_6: return VK_RIGHT;
            case SDL_SCANCODE_KP_7: return VK_HOME;
            case SDL_SCANCODE_KP_8: return VK_UP;
            case SDL_SCANCODE_KP_9: return VK_PRIOR;
            case SDL_SCANCODE_KP_0: return VK_INSERT;
            case SDL_SCANCODE_KP_PERIOD: return VK_DELETE;
            default: break;
        }
    }
    // Letters, digits and punctuation follow the keyboard layout, as virtual keys do.
    if (kc >= 'a' && kc <= 'z') return kc - 'a' + 'A';
    // Keypad digits are kept out so that they get their own numpad codes further down, not those
    // of the top row.
    if (kc >= '0' && kc <= '9' && !(sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0)) return kc;
    switch (kc) {
        case ';': return VK_OEM_1;  case '=': return VK_OEM_PLUS;  case ',': return VK_OEM_COMMA;
        case '-': return VK_OEM_MINUS;  case '.': return VK_OEM_PERIOD;  case '/': return VK_OEM_2;
        case '`': return VK_OEM_3;  case '[': return VK_OEM_4;  case '\\': return VK_OEM_5;
        case ']': return VK_OEM_6;  case '\'': return VK_OEM_7;
        default: break;
    }
    // The function keys are consecutive in both tables: F4 is three after F1, giving 0x70 + 3 =
    // 0x73.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    // SDL numbers F13 to F24 in a separate block, so the count continues from 12: F13 gives 0x7C.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
    // SDL places keypad 0 after 9, so it is handled in the switch below. Keypad 5 gives 0x60 + 1 +
    // 4 = 0x65.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    // Reached when the layout gives no Latin letter. On a Cyrillic layout the key in the A
    // position still answers as A, so key bindings keep working.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // Serves layouts whose digit row gives other characters: the first key of a French keyboard
    // types an ampersand but still counts as 1. Zero follows 9 in SDL's order and is handled in
    // the switch.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    auto ext = [&](int vk) { *extended = true; return vk; };
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_CLEAR: return VK_CLEAR;
        case SDL_SCANCODE_RETURN: return VK_RETURN;
        case SDL_SCANCODE_KP_ENTER: return ext(VK_RETURN);
        case SDL_SCANCODE_LSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;  // the right Shift is not an extended key
        case SDL_SCANCODE_LCTRL: return VK_CONTROL;
        case SDL_SCANCODE_RCTRL: return ext(VK_CONTROL);
        case SDL_SCANCODE_LALT: return VK_MENU;
        case SDL_SCANCODE_RALT: return ext(VK_MENU);
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_PAGEUP: return ext(VK_PRIOR);
        case SDL_SCANCODE_PAGEDOWN: return ext(VK_NEXT);
        case SDL_SCANCODE_END: return ext(VK_END);
        case SDL_SCANCODE_HOME: return ext(VK_HOME);
        case SDL_SCANCODE_LEFT: return ext(VK_LEFT);
        case SDL_SCANCODE_UP: return ext(VK_UP);
        case SDL_SCANCODE_RIGHT: return ext(VK_RIGHT);
        case SDL_SCANCODE_DOWN: return ext(VK_DOWN);
        case SDL_SCANCODE_PRINTSCREEN: return ext(VK_SNAPSHOT);
        case SDL_SCANCODE_INSERT: return ext(VK_INSERT);
        case SDL_SCANCODE_DELETE: return ext(VK_DELETE);
        case SDL_SCANCODE_LGUI: return ext(VK_LWIN);
        case SDL_SCANCODE_RGUI: return ext(VK_RWIN);
        case SDL_SCANCODE_APPLICATION: return ext(VK_APPS);
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        case SDL_SCANCODE_KP_DIVIDE: return ext(VK_DIVIDE);
        case SDL_SCANCODE_NUMLOCKCLEAR: return ext(VK_NUMLOCK);
        case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
        case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
        // Punctuation whose keycode was not ASCII in this layout: fall back to the US positions.
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
        case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_2;
        case SDL_SCANCODE_GRAVE: return VK_OEM_3;
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
        case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
        default: return 0;
    }
}

// Appends the messages for one SDL event to the list, possibly none or several. It also updates
// the shared close, maximised and client-size state, so events must be passed in the order they
// happened.
void PlatformWindow_TranslateEvent(const void* p, std::vector<WindowMessage>& out) {
    const SDL_Event& ev = *static_cast<const SDL_Event*>(p);
    switch (ev.type) {
        case SDL_QUIT:
            // A signal or session end asks to close like the close box; after a window close it is the same request.
            if (!g.closeSeen) Enqueue(out, WM_CLOSE, 0, 0);
            // The pairing lasts for one quit event; a later one is a request of its own.
            g.closeSeen = false;
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    g.closeSeen = true;
                    Enqueue(out, WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Programs may rely on the order in which these arrive: the application
                    // becomes active first, then the window, and the keyboard focus comes last.
                    Enqueue(out, WM_ACTIVATEAPP, 1, 0);
                    Enqueue(out, WM_NCACTIVATE, 1, 0);
                    Enqueue(out, WM_ACTIVATE, WA_ACTIVE, 0);
                    Enqueue(out, WM_SETFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // On the way out the window is deactivated before the application, the reverse
                    // of gaining focus.
                    Enqueue(out, WM_NCACTIVATE, 0, 0);
                    Enqueue(out, WM_ACTIVATE, WA_INACTIVE, 0);
                    Enqueue(out, WM_ACTIVATEAPP, 0, 0);
                    Enqueue(out, WM_KILLFOCUS, 0, 0);
                    break;
                // Sends nothing by itself; the flag decides how later size changes are labelled.
                case SDL_WINDOWEVENT_MAXIMIZED: g.maximised = true; break;
                case SDL_WINDOWEVENT_RESTORED: g.maximised = false; break;
                // The remembered client size is left alone, so it still holds the size before
                // minimising.
                case SDL_WINDOWEVENT_MINIMIZED: Enqueue(out, WM_SIZE, SIZE_MINIMIZED, 0); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    int w = ev.window.data1, h = ev.window.data2;
                    g.clientW = w; g.clientH = h;
                    // Width goes in the low 16 bits and height in the next 16. For 800 by 600 that
                    // is 0x0320 and 0x0258, together 0x02580320.
                    Enqueue(out, WM_SIZE, g.maximised ? SIZE_MAXIMIZED : SIZE_RESTORED,
                            int64_t((uint32_t(w) & 0xFFFF) | ((uint32_t(h) & 0xFFFF) << 16)));
                    break;
                }
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool extended = false;
            int vk = PlatformWindow_KeyToVirtualKey(ev.key.keysym.scancode, ev.key.keysym.sym,
                                                     (ev.key.keysym.mod & KMOD_NUM) != 0, &extended);
            if (vk == 0) break;
            uint16_t mod = ev.key.keysym.mod;
            // The Alt key's own events count as Alt even when the modifier state does not show it,
            // as can happen on its release.
            bool alt = (mod & KMOD_ALT) || vk == VK_MENU;
            // Ctrl with Alt is how AltGr appears on many layouts, and such keys must stay ordinary
            // ones. For the Alt key itself Ctrl is disregarded, so it is still reported as a
            // system key.
            bool ctrl = (mod & KMOD_CTRL) && vk != VK_MENU;
            // F10 is a system key even without Alt, as on Windows.
            bool sys = (alt && !ctrl) || vk == VK_F10;
            bool down = ev.type == SDL_KEYDOWN;
            // The low word holds a repeat count of 1 and bits 16 to 23 hold SDL's scan code. The A
            // key has code 4, which gives 0x00040001.
            int64_t lp = 1 | (int64_t(ev.key.keysym.scancode & 0xFF) << 16);
            if (extended) lp |= KEY_EXTENDED_BIT;
            if (down && ev.key.repeat) lp |= KEY_REPEAT_BIT;
            // A released key was down before, hence the first bit; bit 31 marks the release.
            // Shifting a 64-bit one keeps the value positive.
            if (!down) lp |= KEY_REPEAT_BIT | (int64_t(1) << 31);
            Enqueue(out, down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP), uint64_t(vk), lp);
            // SDL's text input leaves out the control characters that the keyboard's own character
            // messages carry: backspace, tab, return and escape come from their key-downs (repeats
            // included, as held keys repeat their characters).
            if (down && !sys && (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE))
                Enqueue(out, WM_CHAR, uint64_t(vk), lp);
            break;
        }
        case SDL_TEXTINPUT: {
            // One WM_CHAR per character, decoded from UTF-8.
            const unsigned char* s = reinterpret_cast<const unsigned char*>(ev.text.text);
            // Bounds the length by the buffer's size, so the loop does not run past it if the
            // terminator is absent.
            size_t n = strnlen(ev.text.text, sizeof(ev.text.text));
            for (size_t i = 0; i < n;) {
                uint32_t c = s[i];
                // The leading bits tell the length of the sequence: 110 means two bytes, 1110
                // three and 11110 four. Zero marks a byte that cannot start a character.
                int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
                // A stray byte or a sequence cut off by the end is skipped one byte at a time, so
                // decoding picks up again at the next valid start.
                if (len == 0 || i + size_t(len) > n) { ++i; continue; }
                if (len > 1) {
                    // Strips the length marker from the first byte: the mask is 0x1F for two
                    // bytes, 0x0F for three and 0x07 for four.
                    c &= 0x3Fu >> (len - 1);
                    bool ok = true;
                    for (int k = 1; k < len; ++k) {
                        if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
                        // Each further byte adds six bits. For C3 A9, the first leaves 3 and the
                        // second adds 0x29, giving 0xE9, which is é.
                        c = (c << 6) | (s[i + k] & 0x3F);
                    }
                    if (!ok) { ++i; continue; }
                }
                // The whole code point travels in one message, even above 0xFFFF; it is not split
                // into a surrogate pair.
                Enqueue(out, WM_CHAR, c, 1);
                i += size_t(len);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            // The buttons come from the event, while the modifiers are those at the moment of
            // translation.
            Enqueue(out, WM_MOUSEMOVE, MouseKeyState(ev.motion.state, SDL_GetModState()),
                    PackPoint(ev.motion.x, ev.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg;
            switch (ev.button.button) {
                case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
                case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
                case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
                // Other buttons have no message here. Leaving at once also keeps msg from being
                // used without a value.
                default: return;
            }
            // The button event carries no mask of the other buttons, so the current state is asked
            // for.
            Enqueue(out, msg, MouseKeyState(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState()),
                    PackPoint(ev.button.x, ev.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int dy = ev.wheel.y;
            // With natural scrolling SDL reports the amounts reversed; this turns them back so
            // that positive always means away from the user.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            // One notch counts as 120, the unit wheel messages use.
            int delta = dy * 120;
            uint64_t ks = MouseKeyState(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState());
            // The delta takes the upper half of the low 32 bits. Narrowing it to 16 bits first
            // keeps a negative sign from spilling higher: one notch back is -120, stored as
            // 0xFF88.
            Enqueue(out, WM_MOUSEWHEEL, (ks & 0xFFFF) | (uint64_t(uint16_t(int16_t(delta))) << 16),
                    PackPoint(ev.wheel.mouseX, ev.wheel.mouseY));
            break;
        }
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // A game controller is also a joystick to SDL, so plugging one in can send this
            // message twice. The receiver should look at the devices again and not count messages.
            Enqueue(out, WM_DEVICECHANGE, 0x0007, 0);
            break;
        default: break;
    }
}

bool PlatformWindow_AltDown() { return g.videoUp && (SDL_GetModState() & KMOD_ALT) != 0; }

// Asks about the state now, not about messages still in the queue. Synthetic keys come first,
// which also makes them work without a display.
bool PlatformWindow_IsVirtualKeyDown(int vk) {
    if (vk < 0 || vk > 255) return false;
    if (g.synthetic[vk]) return true;
    if (!g.videoUp) return false;
    // Codes 1, 2 and 4 are the left, right and middle mouse buttons. The global state is used, so
    // a button pressed outside the window counts as well.
    if (vk == 1 || vk == 2 || vk == 4) {
        const uint32_t buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        return (buttons & (vk == 1 ? SDL_BUTTON_LMASK : vk == 2 ? SDL_BUTTON_RMASK : SDL_BUTTON_MMASK)) != 0;
    }
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    // The left and right variants of Shift, Ctrl and Alt are read directly, because the key table
    // folds both sides into one code.
    switch (vk) {
        case 0xA0: return state[SDL_SCANCODE_LSHIFT] != 0;
        case 0xA1: return state[SDL_SCANCODE_RSHIFT] != 0;
        case 0xA2: return state[SDL_SCANCODE_LCTRL] != 0;
        case 0xA3: return state[SDL_SCANCODE_RCTRL] != 0;
        case 0xA4: return state[SDL_SCANCODE_LALT] != 0;
        case 0xA5: return state[SDL_SCANCODE_RALT] != 0;
        default: break;
    }
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    // Several physical keys can share one code, so the held keys are run through the same table as
    // key events until one matches. VK_SHIFT is thus down for either Shift, and VK_RETURN for
    // either Enter.
    for (int sc = 0; sc < n; ++sc) {
        if (!state[sc]) continue;
        bool extended = false;
        const SDL_Scancode code = static_cast<SDL_Scancode>(sc);
        if (PlatformWindow_KeyToVirtualKey(sc, SDL_GetKeyFromScancode(code), numLock, &extended) == vk) return true;
    }
    return false;
}

void PlatformWindow_SendSyntheticKey(int vk, bool down) {
    if (vk < 0 || vk > 255) return;
    // The key counts as held until a matching key-up is sent; a caller that forgets it leaves the
    // key down for every later query.
    g.synthetic[vk] = down ? 1 : 0;
    if (down && vk == VK_NUMLOCK) {
        // The toggle flips on the press alone, so a press and release together change it once.
        if (g.videoUp) SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ KMOD_NUM));
        else g.numLock = !g.numLock;
    }
    // Scan code 0; a key-up carries the previous-state and transition bits.
    const int64_t lp = down ? 1 : (1 | KEY_REPEAT_BIT | (int64_t(1) << 31));
    // Posting pumps SDL first, so real input that came earlier stays ahead of the synthetic key.
    PlatformWindow_PostMessage(WindowMessage{down ? uint32_t(WM_KEYDOWN) : uint32_t(WM_KEYUP), uint64_t(vk), lp});
}

bool PlatformWindow_NumLockOn() {
    const bool toggled = g.videoUp ? (SDL_GetModState() & KMOD_NUM) != 0 : g.numLock;
    // While the Num Lock key itself is held the answer is false, whatever the toggle says.
    return toggled && !PlatformWindow_IsVirtualKeyDown(VK_NUMLOCK);
}

bool PlatformWindow_GetCursorScreenPosition(int* x, int* y) {
    *x = 0;
    *y = 0;
    if (!g.videoUp) return false;
    SDL_GetGlobalMouseState(x, y);
    return true;
}

void* PlatformWindow_LoadSystemCursor(int slot) {
    if (!g.videoUp) return nullptr;
    // Indexed by slot number; -1 marks the slot for which no cursor is made.
    static const int kMap[15] = {
        SDL_SYSTEM_CURSOR_ARROW, -1, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW /* up arrow: no SDL equivalent */, SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND,
        SDL_SYSTEM_CURSOR_NO, SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW /* help */, SDL_SYSTEM_CURSOR_SIZEALL,
    };
    // Slot 1 and slots outside 0 to 14 give null, which PlatformWindow_SetCursor takes as a
    // request to hide the pointer.
    if (slot < 0 || slot >= 15 || kMap[slot] < 0) return nullptr;
    // Creates a new cursor at each call, and the caller hands it back through
    // PlatformWindow_FreeCursor.
    return SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kMap[slot]));
}

void PlatformWindow_SetCursor(void* cursor) {
    if (!g.videoUp) return;
    if (!cursor) { SDL_ShowCursor(SDL_DISABLE); return; }
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    // Needed after a null cursor has hidden the pointer, since setting a shape does not show it
    // again.
    SDL_ShowCursor(SDL_ENABLE);
}

void PlatformWindow_FreeCursor(void* cursor) {
    if (cursor) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

// Without video (-headless) the clipboard is the runner's own text, so a game still reads back what it set.
static std::string& OwnClipboard() {
    static std::string text;
    return text;
}

bool PlatformWindow_SetClipboard(const char* utf8) {
    if (!g.videoUp) {
        OwnClipboard() = utf8 ? utf8 : "";
        return true;
    }
    return SDL_SetClipboardText(utf8 ? utf8 : "") == 0;
}

std::string PlatformWindow_GetClipboard() {
    if (!g.videoUp) return OwnClipboard();
    char* t = SDL_GetClipboardText();
    // The text belongs to SDL's allocator, so it is copied into the string before being freed; a
    // null result reads as empty.
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
}

bool PlatformWindow_HasClipboardText() {
    if (!g.videoUp) return !OwnClipboard().empty();
    return SDL_HasClipboardText() == SDL_TRUE;
}

void PlatformWindow_GetDpi(float* x, float* y) {
    float h = 96.0f, v = 96.0f;
    const int display = g.window ? SDL_GetWindowDisplayIndex(g.window) : 0;
    // If the display gives no resolution or a value that is not positive, both directions go back
    // to 96 together, so the two never come from different sources.
    if (!g.videoUp || SDL_GetDisplayDPI(display < 0 ? 0 : display, nullptr, &h, &v) != 0 || h <= 0 || v <= 0)
        h = v = 96.0f;
    *x = h;
    *y = v;
}

std::vector<DisplayMode> PlatformWindow_DisplayModes() {
    std::vector<DisplayMode> modes;
    if (!g.videoUp) return modes;
    // Lists the modes of the first display. An error gives a negative count, so the loop does not
    // run and the list is empty.
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back(DisplayMode{m.w, m.h, m.refresh_rate});
    }
    return modes;
}

float PlatformWindow_RefreshRate() {
    if (!g.videoUp) return 60.0f;
    int display = g.window ? SDL_GetWindowDisplayIndex(g.window) : 0;
    SDL_DisplayMode m;
    // SDL reports a rate of 0 when it does not know it; 60 is used then, so a caller can divide by
    // the result.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &m) == 0 && m.refresh_rate > 0)
        return float(m.refresh_rate);
    return 60.0f;
}

std::vector<DisplayRect> PlatformWindow_DisplayBounds() {
    // An override with an empty list also counts and means that there are no displays.
    if (g.boundsOverridden) return g.boundsOverride;
    std::vector<DisplayRect> out;
    if (!g.videoUp) return out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        // Right and bottom are one past the last pixel: a 1280-wide display that starts at 1920
        // ends at 3200.
        if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back(DisplayRect{r.x, r.y, r.x + r.w, r.y + r.h});
    }
    return out;
}

// Null returns to the real displays. The list is copied, so the caller's may go away afterwards.
void PlatformWindow_SetDisplayBoundsOverride(const std::vector<DisplayRect>* rects) {
    g.boundsOverridden = rects != nullptr;
    g.boundsOverride = rects ? *rects : std::vector<DisplayRect>();
}

bool PlatformWindow_WarpMouse(int x, int y) {
    // The pointer moves only while this window has the keyboard focus, so a game in the background
    // cannot pull it away from another program.
    if (!g.window || !(SDL_GetWindowFlags(g.window) & SDL_WINDOW_INPUT_FOCUS)) return false;
    SDL_WarpMouseInWindow(g.window, x, y);
    return true;
}
