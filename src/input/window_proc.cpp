/*
 * Takes window messages off the queue and sends them one at a time through a single switch. Key
 * and button cases go through small helpers that report to the input state; size, focus and close
 * cases update the window state, which the switch reads through one reference. A resize does not
 * reset the display on the spot: it stores the size and sets a countdown. The return value is the
 * answer to the platform, so a case that consumes a message returns its own number and the others
 * end in the default procedure.
 */
#include "input/window_proc.h"

#include "core/console.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "gfx/device.h"
#include "input/input_events.h"
#include "input/io_state.h"
#include "platform/window/platform_window.h"
#include "runner/message_pump.h"
#include "runner/window.h"

namespace {
// Key messages carry the generic codes for Control and Alt; HandleKey works out the sided codes in
// the second row.
constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_F4 = 0x73;
constexpr int VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;

// The mode actually reached. WM_NCACTIVATE compares it with GR_Window_GetFullscreen, because the
// two can differ.
bool FullScreenOn() { return GR_Display_FullScreenAchieved(); }

int64_t Default(uint32_t msg, uint64_t wp, int64_t lp) {
    return PlatformWindow_DefaultProc(WindowMessage{msg, wp, lp});
}

// Returns true when the message is to go on to the default procedure.
bool HandleKey(uint32_t msg, uint64_t wp, int64_t lp) {
    int vk = int(wp & 0xFF);
    // For Control and Alt the extended bit marks the right-hand key.
    bool extended = (lp & KEY_EXTENDED_BIT) != 0;
    bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (down) {
        bool repeat = (lp & KEY_REPEAT_BIT) != 0;
        // Alt and Control are recorded twice, as the generic key and as the sided one, so a test
        // for either code sees the press. The release below has to clear the same pair.
        if (vk == VK_MENU) {
            IO_OnKeyDown(VK_MENU, repeat);
            IO_OnKeyDown(extended ? VK_RMENU : VK_LMENU, repeat);
        } else if (vk == VK_CONTROL) {
            IO_OnKeyDown(VK_CONTROL, repeat);
            IO_OnKeyDown(extended ? VK_RCONTROL : VK_LCONTROL, repeat);
        } else if (vk == VK_SHIFT) {
            // The extended bit does not tell the two Shift keys apart, so only the generic code is
            // recorded.
            IO_OnKeyDown(VK_SHIFT, repeat);
        } else if (msg == WM_SYSKEYDOWN && vk == VK_F4) {
            // Returning true lets the default procedure turn Alt+F4 into a close. When the player
            // launched the run, the end of the game is requested instead and the key press is
            // still recorded.
            if (!Runner_LaunchedByPlayer()) return true;
            Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
            IO_OnKeyDown(VK_F4, repeat);
        } else {
            IO_OnKeyDown(vk, repeat);
        }
        return false;
    }
    if (vk == VK_MENU) {
        IO_OnKeyUp(VK_MENU);
        IO_OnKeyUp(extended ? VK_RMENU : VK_LMENU);
    } else if (vk == VK_CONTROL) {
        IO_OnKeyUp(VK_CONTROL);
        IO_OnKeyUp(extended ? VK_RCONTROL : VK_LCONTROL);
    } else {
        IO_OnKeyUp(vk);
    }
    return false;
}

void ButtonDown(int button, int64_t lp) {
    // Mouse capture keeps the release coming to this window even when the pointer has left it.
    if (Window_CaptureBegin()) PlatformWindow_CaptureMouse(true);
    IO_OnMouseDown(button, LowSigned(lp), HighSigned(lp));
}

void ButtonUp(int button, int64_t lp) {
    if (Window_CaptureEnd()) PlatformWindow_CaptureMouse(false);
    IO_OnMouseUp(button, LowSigned(lp), HighSigned(lp));
}
}  // namespace

int64_t Win32_MainWindowProc(uint32_t msg, uint64_t wp, int64_t lp) {
    const MainWindowState& s = Window_Get();
    switch (msg) {
        case WM_DESTROY:
            PostQuitToWindow();
            return Default(msg, wp, lp);
        case WM_SIZE:
            // Sizes seen during a drag wait for WM_EXITSIZEMOVE, and sizes that come from full
            // screen or from the display's own resizing must not be stored as the user's choice.
            if (!s.inSizeMove && !FullScreenOn() && (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED) &&
                !GR_Display_Resizing()) {
                if (!Window_SkipFirstSize()) {
                    // The low word is the width and the high word the height: 0x01E00280 is 640 by
                    // 480.
                    int cw = int(lp & 0xFFFF), ch = int((lp >> 16) & 0xFFFF);
                    if (cw == 0 || ch == 0) Window_SetUserSize(-1, -1);
                    else Window_SetUserSize(cw, ch);
                    GR_Display_SetResetCountdown(10);
                }
            }
            return Default(msg, wp, lp);
        case WM_ACTIVATE:
            if (FullScreenOn()) {
                if ((wp & 0xFFFF) == WA_INACTIVE) PlatformWindow_Minimize();
                else PlatformWindow_Restore();
            }
            return Default(msg, wp, lp);
        case WM_SETFOCUS: Window_SetActive(true); return 0;
        case WM_KILLFOCUS: Window_SetActive(false); return 0;
        case WM_CLOSE: PostQuitToWindow(); return 0;
        case WM_ACTIVATEAPP:
            // Keys released while another application is in front send no message here, so held
            // input is dropped at the switch or it would stay down.
            IO_Clear();
            Window_SetActive(wp != 0);
            return Default(msg, wp, lp);
        case WM_SETCURSOR:
            // Answering 1 stops the platform from setting its own cursor over the client area.
            if ((lp & 0xFFFF) == HTCLIENT) { Window_ApplyCursor(); return 1; }
            return Default(msg, wp, lp);
        case WM_GETMINMAXINFO:
            PlatformWindow_SetMinMaxClientSize(s.minWidth, s.minHeight, s.maxWidth, s.maxHeight);
            return Default(msg, wp, lp);
        case WM_NCACTIVATE:
            if (s.windowActive == 0 && wp == 1) Window_SetActive(true);
            // Full screen is wanted but not reached, so another display reset is scheduled.
            if (GR_Window_GetFullscreen() && !FullScreenOn()) {
                DebugConsole()->Output("Trying to reset display as we're not in fullscreen\n");
                GR_Display_SetResetCountdown(10);
            }
            return Default(msg, wp, lp);
        case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP:
            if (HandleKey(msg, wp, lp)) return Default(msg, wp, lp);
            // Alt+Enter still goes on to become the key-menu command.
            if (msg == WM_SYSKEYDOWN && (wp & 0xFF) == 0x0D) Default(msg, wp, lp);
            return 0;
        case WM_CHAR:
            IO_OnChar(uint32_t(wp));
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command belong to the system and are masked off; 13 is the
            // Enter key.
            if ((wp & 0xFFF0) == SC_KEYMENU && lp == 13 && Window_GetConfig().optAltEnter)
                GR_Window_SetFullscreen(!FullScreenOn());
            return Default(msg, wp, lp);
        case WM_MOUSEMOVE:
            Window_SetMousePosition(LowSigned(lp), HighSigned(lp));
            // Reads back what the line above stored, so s must refer to the live state and not to
            // a copy.
            IO_OnMouseMove(s.mouseX, s.mouseY);
            return Default(msg, wp, lp);
        case WM_LBUTTONDOWN: ButtonDown(1, lp); return Default(msg, wp, lp);
        case WM_RBUTTONDOWN: ButtonDown(2, lp); return Default(msg, wp, lp);
        case WM_MBUTTONDOWN: ButtonDown(3, lp); return Default(msg, wp, lp);
        // A button pressed inside may be released over the frame, so the non-client releases count
        // too.
        case WM_LBUTTONUP: case WM_NCLBUTTONUP: ButtonUp(1, lp); return Default(msg, wp, lp);
        case WM_RBUTTONUP: case WM_NCRBUTTONUP: ButtonUp(2, lp); return Default(msg, wp, lp);
        case WM_MBUTTONUP: case WM_NCMBUTTONUP: ButtonUp(3, lp); return Default(msg, wp, lp);
        case WM_MOUSEWHEEL: {
            // The high word is signed: 0xFF88 is -120, a turn towards the user.
            int delta = HighSigned(int64_t(wp));
            uint32_t ks = uint32_t(wp & 0xFFFF);
            uint32_t mask = 0;
            if (ks & MK_SHIFT) mask |= 0x1;
            // The wheel message has no flag for Alt, so its state is asked for separately. Shift
            // with the left button gives 0x9.
            if (PlatformWindow_AltDown()) mask |= 0x2;
            if (ks & MK_CONTROL) mask |= 0x4;
            if (ks & MK_LBUTTON) mask |= 0x8;
            if (ks & MK_RBUTTON) mask |= 0x10;
            if (ks & MK_MBUTTON) mask |= 0x20;
            bool handled = false;
            if (delta > 0) IO_OnWheelUp(mask, LowSigned(lp), HighSigned(lp), &handled);
            else if (delta < 0) IO_OnWheelDown(mask, LowSigned(lp), HighSigned(lp), &handled);
            return handled ? 0 : 1;
        }
        case WM_SIZING: Window_SetInSizeMove(true); return 0;
        case WM_DEVICECHANGE:
            Joystick_PollPresence();
            return Default(msg, wp, lp);
        case WM_EXITSIZEMOVE:
            // A plain move ends with this message too; only a drag that sent WM_SIZING stores a
            // new size.
            if (s.inSizeMove) {
                Window_SetInSizeMove(false);
                int cw = 0, ch = 0;
                PlatformWindow_GetClientSize(&cw, &ch);
                Window_SetUserSize(cw < 1 ? 1 : cw, ch < 1 ? 1 : ch);
                GR_Display_SetResetCountdown(10);
            }
            return 0;
        default:
            return Default(msg, wp, lp);
    }
}

void Win32_ProcessMessages() {
    if (!MessagePump_BeginDrain()) return;
    WindowMessage m;
    while (MessagePump_Next(&m)) Win32_MainWindowProc(m.message, m.wparam, m.lparam);
}
