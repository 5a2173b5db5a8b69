/*
 * Turns the input state of one step into the events that objects receive. Keyboard and mouse read
 * the frame-side flags, so the frame must have been merged before these functions run; joysticks
 * are read from the pad driver and reported as mouse subtypes. The joystick state kept here
 * remembers whether the game has such events and which of the two devices are present.
 */
#include "input/input_events.h"

#include "input/gestures.h"
#include "input/io_state.h"
#include "platform/pads/pads.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "world/dispatch.h"
#include "world/event.h"

namespace {
JoystickState g_Joystick;
}  // namespace

void Joystick_ResetState() { g_Joystick = JoystickState{}; }

void DispatchKeyboardEvents() {
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    for (int k = 8; k <= 255; ++k) {
        const bool pressed = IO_KeyPressed(k);
        // A key pressed and let go within one step is no longer down, but its press still counts
        // as held, so it gets the keyboard event too.
        if (IO_KeyDown(k) || pressed) {
            PerformKeyboardEvent(k);
            if (pressed) {
                PerformKeyPressEvent(k);
                anyPressed = true;
            }
            anyHeld = true;
        }
        if (IO_KeyReleased(k)) {
            PerformKeyReleaseEvent(k);
            anyReleased = true;
        }
    }
    // Subtype 1 stands for some key and 0 for none, which is why the loop starts above them. One
    // of the two runs in each group, after the events of the single keys.
    PerformKeyboardEvent(anyHeld ? 1 : 0);
    PerformKeyPressEvent(anyPressed ? 1 : 0);
    PerformKeyReleaseEvent(anyReleased ? 1 : 0);
}

void Joystick_PollPresence() {
    // Before the first HandleJoysticks has counted the events this returns early; the poll-again
    // bit set at the start makes up for it.
    if (!g_Joystick.hasEvents) return;
    PadDriver* pads = Pads_Driver();
    uint32_t p = g_Joystick.presence & ~3u;
    if (pads->Present(1)) p |= 1;
    if (pads->Present(2)) p |= 2;
    g_Joystick.presence = p;
}

void HandleJoysticks() {
    if (Runner_StartupSettings().noDirectInput) return;
    JoystickState& j = g_Joystick;
    if (!j.computed) {
        // The joystick subtypes: 16-19 and 21-28 for joystick 1, 31-34 and 36-43 for joystick 2.
        // Without objects for them the driver is never asked.
        static const int kRanges[][2] = {{16, 19}, {21, 28}, {31, 34}, {36, 43}};
        int32_t total = 0;
        for (const auto& r : kRanges)
            for (int s = r[0]; s <= r[1]; ++s) total += ObjectLists_Count(6, s);
        j.hasEvents = total > 0;
        j.computed = 1;
    }
    if (!j.hasEvents) return;
    if (j.presence & 0x10000u) {
        // The bit is cleared before polling, so one request causes one poll.
        j.presence &= ~0x10000u;
        Joystick_PollPresence();
    }
    if ((j.presence & 3u) == 0) return;
    for (int n = 1; n <= 2; ++n) {
        if (!(j.presence & (1u << (n - 1)))) continue;
        PadJoystickState s;
        if (!Pads_Driver()->Read(n, &s)) continue;
        // Joystick 1 counts from 16 and joystick 2 from 31. Button 1 of joystick 2 is 31 + 4 + 1 =
        // 36, button 8 is 43. An axis value from 20000 to 44000 gives no direction event.
        const int b = n == 1 ? 16 : 31;
        if (s.x < 20000) PerformMouseEvent(b);
        if (s.x > 44000) PerformMouseEvent(b + 1);
        if (s.y < 20000) PerformMouseEvent(b + 2);
        if (s.y > 44000) PerformMouseEvent(b + 3);
        for (int i = 1; i <= 8; ++i)
            if (s.buttons & (1u << (i - 1))) PerformMouseEvent(b + 4 + i);
    }
}

void HandleMouse(int32_t roomX, int32_t roomY) {
    // Gestures and the room position come before the mouse events, so that their handlers already
    // see the new position.
    if (Runner_NewerMode()) ProcessGestures();
    Dispatch_MoveMouse(roomX, roomY);
    auto heldPhase = [] {
        bool any = false;
        for (int b = 1; b <= 3; ++b)
            if (IO_MouseButtonDown(b, 0) || IO_MouseButtonPressed(b, 0)) {
                PerformMouseEventUnderCursor(b - 1);
                PerformMouseEvent(49 + b);
                any = true;
            }
        if (!any) PerformMouseEventUnderCursor(3);
    };
    // The held phase runs before the presses in the older mode and after them in the newer one.
    if (!Runner_NewerMode()) heldPhase();
    for (int b = 1; b <= 3; ++b)
        if (IO_MouseButtonPressed(b, 0)) {
            // Button 1 gives 4 under the cursor and 53 globally, button 3 gives 6 and 55; subtype
            // 12 runs for each pressed button.
            PerformMouseEventUnderCursor(b + 3);
            PerformMouseEvent(12);
            PerformMouseEvent(52 + b);
        }
    if (Runner_NewerMode()) heldPhase();
    for (int b = 1; b <= 3; ++b)
        if (IO_MouseButtonReleased(b, 0)) {
            PerformMouseEventUnderCursor(b + 6);
            PerformMouseEvent(13);
            PerformMouseEvent(55 + b);
        }
    HandleMouseEnterLeave();
    if (IO_MouseWheelUp(0)) PerformMouseEvent(60);
    if (IO_MouseWheelDown(0)) PerformMouseEvent(61);
}
