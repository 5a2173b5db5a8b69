/*
 * Answers script calls about the mouse, the keyboard and the gesture settings. The mouse checks
 * read the frame's flags of device 0, while the direct key queries and the synthetic keys go
 * straight to the window layer. The two waits hold up the step and pump window messages until a
 * handler has stored a key or button on the pending side. The gesture calls come from macros that
 * read or replace one field of the shared settings; scripts give times in seconds, the settings
 * hold microseconds.
 */
#include "input/input_builtins.h"

#include <cmath>

#include "core/value.h"
#include "core/value_convert.h"
#include "input/gesture_classes.h"
#include "input/gestures.h"
#include "input/io_state.h"
#include "platform/window/platform_window.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "core/timing.h"

namespace {
constexpr int kVkNumLock = 0x90;
constexpr int64_t kWaitSleep = 50000;  // microseconds between polls of a wait

using ButtonFlag = bool (*)(int button, int device);

// 1-3: the button's flag; 0: none of the three; -1: any of them.
double CheckButton(int button, ButtonFlag flag) {
    if (button >= 1 && button <= 3) return flag(button, 0) ? 1.0 : 0.0;
    // Both special values share one scan of the three buttons. With only button 2 down, -1 gives 1
    // and 0 gives 0.
    if (button == 0 || button == -1) {
        const bool any = flag(1, 0) || flag(2, 0) || flag(3, 0);
        return (button == 0 ? !any : any) ? 1.0 : 0.0;
    }
    return 0.0;
}

double Seconds(int64_t microseconds) { return double(microseconds) / 1000000.0; }
// Scales before converting, so a script's 0.16 seconds is stored as 160000.
int64_t Microseconds(double seconds) { return Double_ToInt64(seconds * 1000000.0); }

// Pumps the window messages until the test holds; without a display no person can answer, so only
// the messages already queued count. A quit (the window closed, Ctrl-C or SIGTERM) ends the wait: the
// run then ends as usual.
template <typename Done>
void WaitFor(Done done) {
    for (;;) {
        // The messages are pumped before the test, because it is their handlers that change what
        // the test reads. Even a wait that ends at once has therefore handled the queued messages.
        Win32_ProcessMessages();
        if (done() || Run_GetQuitRequested() || !PlatformWindow_HasDisplay()) return;
        Timing_SleepFor(kWaitSleep);
    }
}
}  // namespace

QD_BUILTIN(F_mouse_check_button) {
    RValue_SetReal(&result, CheckButton(BuiltinArgs{args, argc}.Int(), IO_MouseButtonDown));
}
QD_BUILTIN(F_mouse_check_button_pressed) {
    RValue_SetReal(&result, CheckButton(BuiltinArgs{args, argc}.Int(), IO_MouseButtonPressed));
}
QD_BUILTIN(F_mouse_check_button_released) {
    RValue_SetReal(&result, CheckButton(BuiltinArgs{args, argc}.Int(), IO_MouseButtonReleased));
}

QD_BUILTIN(F_keyboard_check_direct) {
    RValue_SetReal(&result, PlatformWindow_IsVirtualKeyDown(BuiltinArgs{args, argc}.Int()) ? 1.0 : 0.0);
}

QD_BUILTIN(F_keyboard_key_press) { PlatformWindow_SendSyntheticKey(BuiltinArgs{args, argc}.Int(), true); }
QD_BUILTIN(F_keyboard_key_release) { PlatformWindow_SendSyntheticKey(BuiltinArgs{args, argc}.Int(), false); }

QD_BUILTIN(F_keyboard_get_numlock) { RValue_SetReal(&result, PlatformWindow_NumLockOn() ? 1.0 : 0.0); }
QD_BUILTIN(F_keyboard_set_numlock) {
    // Num Lock is a toggle: a key stroke flips it whatever its state, so nothing is sent when it
    // already has the wanted one.
    if (PlatformWindow_NumLockOn() == BuiltinArgs{args, argc}.Bool()) return;
    PlatformWindow_SendSyntheticKey(kVkNumLock, true);
    PlatformWindow_SendSyntheticKey(kVkNumLock, false);
}

QD_BUILTIN(F_keyboard_wait) {
    // Clears the last key on both sides first, otherwise a key from before the call would end the
    // wait at once. The test reads the pending side because the frame side is not merged while the
    // step is held here.
    IO_SetKeyboardLastKey(0);
    WaitFor([] { return IO_Data().pending.keyboardLastKey != 0; });
}

QD_BUILTIN(F_mouse_wait) {
    // Same pattern as the keyboard wait: the old button is forgotten, then the pending side is
    // watched for a new one.
    IO_ClearMouseLastButton();
    WaitFor([] { return IO_Data().pending.mouseLastButton != 0; });
}

// The empty bodies leave result as the caller prepared it, also for the status and the height.
QD_BUILTIN(F_keyboard_virtual_show) {}
QD_BUILTIN(F_keyboard_virtual_hide) {}
QD_BUILTIN(F_keyboard_virtual_status) {}
QD_BUILTIN(F_keyboard_virtual_height) {}

// ---- gesture settings ----

#define GESTURE_SET_TIME(name, field)                                                   \
    QD_BUILTIN(F_##name) {                                                               \
        if (argc < 1) return;                                                            \
        GestureSettings s = Gesture_Settings();                                          \
        s.field = Microseconds(BuiltinArgs{args, argc}.Real());                          \
        Gesture_SetSettings(s);                                                          \
    }
// The float settings are stored in the unit the script passes, without scaling. Like the time
// setters, this changes a copy of the whole set and hands it back, so the other fields keep their
// values; a call without arguments changes nothing.
#define GESTURE_SET_FLOAT(name, field)                                        \
    QD_BUILTIN(F_##name) {                                                    \
        if (argc < 1) return;                                                 \
        GestureSettings s = Gesture_Settings();                               \
        s.field = BuiltinArgs{args, argc}.Float();                            \
        Gesture_SetSettings(s);                                               \
    }
#define GESTURE_GET_TIME(name, field) \
    QD_BUILTIN(F_##name) { RValue_SetReal(&result, Seconds(Gesture_Settings().field)); }
#define GESTURE_GET_FLOAT(name, field) \
    QD_BUILTIN(F_##name) { RValue_SetReal(&result, double(Gesture_Settings().field)); }

// Each line pairs a script name with a field. The three times must go through the TIME macros in
// both directions, or a script would read back microseconds where it had set seconds.
GESTURE_SET_TIME(gesture_drag_time, dragTime)
GESTURE_SET_TIME(gesture_double_tap_time, doubleTapTime)
GESTURE_SET_TIME(gesture_rotate_time, rotateTime)
GESTURE_SET_FLOAT(gesture_drag_distance, dragDistance)
GESTURE_SET_FLOAT(gesture_flick_speed, flickSpeed)
GESTURE_SET_FLOAT(gesture_double_tap_distance, doubleTapDistance)
GESTURE_SET_FLOAT(gesture_pinch_distance, pinchDistance)
GESTURE_SET_FLOAT(gesture_pinch_angle_towards, pinchAngleTowards)
GESTURE_SET_FLOAT(gesture_pinch_angle_away, pinchAngleAway)
GESTURE_SET_FLOAT(gesture_rotate_angle, rotateAngle)
QD_BUILTIN(F_gesture_tap_count) {
    if (argc < 1) return;
    GestureSettings s = Gesture_Settings();
    // The one boolean setting, written out by hand because the macros convert to a time or a
    // float.
    s.tapCount = BuiltinArgs{args, argc}.Bool();
    Gesture_SetSettings(s);
}

GESTURE_GET_TIME(gesture_get_drag_time, dragTime)
GESTURE_GET_TIME(gesture_get_double_tap_time, doubleTapTime)
GESTURE_GET_TIME(gesture_get_rotate_time, rotateTime)
GESTURE_GET_FLOAT(gesture_get_drag_distance, dragDistance)
GESTURE_GET_FLOAT(gesture_get_flick_speed, flickSpeed)
GESTURE_GET_FLOAT(gesture_get_double_tap_distance, doubleTapDistance)
GESTURE_GET_FLOAT(gesture_get_pinch_distance, pinchDistance)
GESTURE_GET_FLOAT(gesture_get_pinch_angle_towards, pinchAngleTowards)
GESTURE_GET_FLOAT(gesture_get_pinch_angle_away, pinchAngleAway)
GESTURE_GET_FLOAT(gesture_get_rotate_angle, rotateAngle)
QD_BUILTIN(F_gesture_get_tap_count) { RValue_SetReal(&result, Gesture_Settings().tapCount ? 1.0 : 0.0); }
