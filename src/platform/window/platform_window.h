// The main window of the platform layer: one SDL2 window whose events arrive as the window messages
// of the runner's window procedure (message numbers, wparam and lparam packed the way the procedure
// reads them), plus cursors, clipboard and display information. Without a display or under -headless
// there is no window; messages then come only from PlatformWindow_PostMessage (tests, recordings).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Message numbers the window procedure understands.
enum : uint32_t {
    WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ACTIVATEAPP = 0x001C, WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024, WM_NCACTIVATE = 0x0086, WM_NCLBUTTONUP = 0x00A2, WM_NCRBUTTONUP = 0x00A5,
    WM_NCMBUTTONUP = 0x00A8, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105, WM_SYSCOMMAND = 0x0112, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A, WM_SIZING = 0x0214, WM_DEVICECHANGE = 0x0219,
    WM_EXITSIZEMOVE = 0x0232,
};
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1 };
enum : uint32_t { SC_KEYMENU = 0xF100, HTCLIENT = 1 };
// Key-state bits of mouse messages.
enum : uint32_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };
// lparam bits of key messages.
constexpr int64_t KEY_EXTENDED_BIT = int64_t(1) << 24;
constexpr int64_t KEY_REPEAT_BIT = int64_t(1) << 30;

// Window styles the fitting and creation code choose between.
enum : uint32_t { WS_POPUP = 0x80000000u, WS_OVERLAPPEDWINDOW = 0x00CF0000u, WS_CAPTION_SYSMENU_MINIMIZE = 0x00CA0000u };

struct WindowMessage {
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

inline int64_t PackPoint(int x, int y) {
    return int64_t((uint32_t(uint16_t(int16_t(x)))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}
inline int LowSigned(int64_t v) { return int16_t(uint16_t(uint64_t(v) & 0xFFFF)); }
inline int HighSigned(int64_t v) { return int16_t(uint16_t((uint64_t(v) >> 16) & 0xFFFF)); }

// Starts the video part of SDL unless headless; false when no display can be opened (then the layer
// behaves as headless).
bool PlatformWindow_Init(bool headless);
void PlatformWindow_Shutdown();
bool PlatformWindow_HasDisplay();

// Screen size and the frame metrics used for fitting a window; tests may inject all of them.
void PlatformWindow_GetScreenSize(int* w, int* h);
void PlatformWindow_GetFrameMetrics(int* caption, int* frame);
void PlatformWindow_SetScreenOverride(int w, int h, int caption, int frame);  // w <= 0 removes it

// Outer rectangle given a client rectangle and a style (the window-rectangle adjustment).
void PlatformWindow_AdjustRect(int* left, int* top, int* right, int* bottom, uint32_t style);

// Creates the window hidden; returns false (and no window) when it cannot. resizable for the
// overlapped style, borderless for WS_POPUP.
bool PlatformWindow_Create(int x, int y, int outerW, int outerH, int clientW, int clientH, uint32_t style);
void PlatformWindow_Destroy();
bool PlatformWindow_Exists();
void* PlatformWindow_Native();  // the SDL_Window, for the graphics back end
void PlatformWindow_Show();
void PlatformWindow_Minimize();
void PlatformWindow_Restore();
void PlatformWindow_Raise();
void PlatformWindow_SetTitle(const char* utf8);
void PlatformWindow_SetClientSize(int w, int h);
void PlatformWindow_GetClientSize(int* w, int* h);
void PlatformWindow_GetOuterSize(int* w, int* h);
void PlatformWindow_SetMinMaxClientSize(int minW, int minH, int maxW, int maxH);
// Top-left of the client area on the desktop; false without a window.
bool PlatformWindow_GetPosition(int* x, int* y);
void PlatformWindow_SetPosition(int x, int y);
// Full screen here is a borderless window covering its display at the desktop's mode (no exclusive mode
// change); false when the system refuses. Without a window both do nothing (false).
bool PlatformWindow_SetFullScreen(bool on);
bool PlatformWindow_IsFullScreen();
void PlatformWindow_CaptureMouse(bool on);
bool PlatformWindow_HasFocus();

// Messages: SDL events are translated on the fly; posted messages join the same queue in order.
bool PlatformWindow_PeekMessage(WindowMessage* out);
void PlatformWindow_PostMessage(const WindowMessage& m);
void PlatformWindow_ClearQueue();
// What the system does with a message the procedure does not handle itself (Alt+F4 closes,
// Alt+Enter becomes the key-menu command).
int64_t PlatformWindow_DefaultProc(const WindowMessage& m);

// The SDL-to-virtual-key table. Returns 0 for keys without a code; *extended is set for the
// right-hand modifiers and the navigation keys, as the extended-key bit of key messages. With
// numLock off the keypad's digit keys give the navigation keys.
int PlatformWindow_KeyToVirtualKey(int sdlScancode, int sdlKeycode, bool numLock, bool* extended);
// Translates one SDL event (an SDL_Event*) into zero or more messages; exposed for tests.
void PlatformWindow_TranslateEvent(const void* sdlEvent, std::vector<WindowMessage>& out);
// Whether an Alt key is down now (the wheel's state mask).
bool PlatformWindow_AltDown();

// The keyboard at this moment, by virtual key (1, 2 and 4 are the left, right and middle mouse buttons;
// 160-165 the left and right Shift, Ctrl and Alt), independent of the message queue. Keys held by
// PlatformWindow_SendSyntheticKey count as held.
bool PlatformWindow_IsVirtualKeyDown(int vk);
// A synthetic key-down or key-up of a virtual key for this program only: the key message joins the
// runner's own queue (never another program's) and the key counts as held until its key-up. A Num Lock
// key-down toggles the Num Lock state.
void PlatformWindow_SendSyntheticKey(int vk, bool down);
// Whether Num Lock is on and its key not held.
bool PlatformWindow_NumLockOn();
// The cursor's position on the desktop; (0, 0) and false without a display.
bool PlatformWindow_GetCursorScreenPosition(int* x, int* y);

// Cursors: slots 0-14 of the system cursor table (1 is the empty cursor).
void* PlatformWindow_LoadSystemCursor(int slot);
void PlatformWindow_SetCursor(void* cursor);  // null hides the cursor
void PlatformWindow_FreeCursor(void* cursor);

// Clipboard (UTF-8). Without video the runner keeps the text itself.
bool PlatformWindow_SetClipboard(const char* utf8);
std::string PlatformWindow_GetClipboard();
bool PlatformWindow_HasClipboardText();
// The window's display's pixels per inch; 96 each when the system does not tell.
void PlatformWindow_GetDpi(float* x, float* y);

// The desktop rectangle of every display (left, top, right, bottom), in the system's order; empty
// without video. Tests may replace the list (null removes the replacement).
struct DisplayRect { int left, top, right, bottom; };
std::vector<DisplayRect> PlatformWindow_DisplayBounds();
void PlatformWindow_SetDisplayBoundsOverride(const std::vector<DisplayRect>* rects);
// Moves the cursor to a client position of the window, only while it has the input focus.
bool PlatformWindow_WarpMouse(int x, int y);

// Display modes and the refresh rate of the window's display (60 when unknown).
struct DisplayMode { int width, height, refresh; };
std::vector<DisplayMode> PlatformWindow_DisplayModes();
float PlatformWindow_RefreshRate();
