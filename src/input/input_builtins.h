// The built-ins whose handlers belong to the keyboard, mouse and gesture services: the mouse checks, the
// direct keyboard queries and synthetic keys, the waits, the virtual-keyboard names and the 22 gesture
// settings. The interaction family registers them (the gesture names only in new-version mode).
#pragma once
#include "core/builtin_handler.h"


// Device 0: button 1-3 its flag; 0 "no button"; -1 "any button"; anything else 0.
QD_BUILTIN(F_mouse_check_button);
QD_BUILTIN(F_mouse_check_button_pressed);
QD_BUILTIN(F_mouse_check_button_released);
// The keyboard at this moment, apart from the per-step state.
QD_BUILTIN(F_keyboard_check_direct);
// Synthetic key-down and key-up for this program only (never for other programs).
QD_BUILTIN(F_keyboard_key_press);
QD_BUILTIN(F_keyboard_key_release);
QD_BUILTIN(F_keyboard_get_numlock);
QD_BUILTIN(F_keyboard_set_numlock);
// Wait for a key or a mouse button; without a display only the messages already queued count.
QD_BUILTIN(F_keyboard_wait);
QD_BUILTIN(F_mouse_wait);
// No on-screen keyboard here: these do nothing.
QD_BUILTIN(F_keyboard_virtual_show);
QD_BUILTIN(F_keyboard_virtual_hide);
QD_BUILTIN(F_keyboard_virtual_status);
QD_BUILTIN(F_keyboard_virtual_height);

QD_BUILTIN(F_gesture_drag_time);
QD_BUILTIN(F_gesture_drag_distance);
QD_BUILTIN(F_gesture_flick_speed);
QD_BUILTIN(F_gesture_double_tap_time);
QD_BUILTIN(F_gesture_double_tap_distance);
QD_BUILTIN(F_gesture_pinch_distance);
QD_BUILTIN(F_gesture_pinch_angle_towards);
QD_BUILTIN(F_gesture_pinch_angle_away);
QD_BUILTIN(F_gesture_rotate_time);
QD_BUILTIN(F_gesture_rotate_angle);
QD_BUILTIN(F_gesture_tap_count);
QD_BUILTIN(F_gesture_get_drag_time);
QD_BUILTIN(F_gesture_get_drag_distance);
QD_BUILTIN(F_gesture_get_flick_speed);
QD_BUILTIN(F_gesture_get_double_tap_time);
QD_BUILTIN(F_gesture_get_double_tap_distance);
QD_BUILTIN(F_gesture_get_pinch_distance);
QD_BUILTIN(F_gesture_get_pinch_angle_towards);
QD_BUILTIN(F_gesture_get_pinch_angle_away);
QD_BUILTIN(F_gesture_get_rotate_time);
QD_BUILTIN(F_gesture_get_rotate_angle);
QD_BUILTIN(F_gesture_get_tap_count);
