// The built-ins whose handlers belong to the keyboard, mouse and gesture services: the mouse checks, the
// direct keyboard queries and synthetic keys, the waits, the virtual-keyboard names and the 22 gesture
// settings. The interaction family registers them (the gesture names only in new-version mode).
#pragma once
#include "core/builtin_handler.h"

#define INPUT_BUILTIN(name) void F_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Device 0: button 1-3 its flag; 0 "no button"; -1 "any button"; anything else 0.
INPUT_BUILTIN(mouse_check_button);
INPUT_BUILTIN(mouse_check_button_pressed);
INPUT_BUILTIN(mouse_check_button_released);
// The keyboard at this moment, apart from the per-step state.
INPUT_BUILTIN(keyboard_check_direct);
// Synthetic key-down and key-up for this program only (never for other programs).
INPUT_BUILTIN(keyboard_key_press);
INPUT_BUILTIN(keyboard_key_release);
INPUT_BUILTIN(keyboard_get_numlock);
INPUT_BUILTIN(keyboard_set_numlock);
// Wait for a key or a mouse button; without a display only the messages already queued count.
INPUT_BUILTIN(keyboard_wait);
INPUT_BUILTIN(mouse_wait);
// No on-screen keyboard here: these do nothing.
INPUT_BUILTIN(keyboard_virtual_show);
INPUT_BUILTIN(keyboard_virtual_hide);
INPUT_BUILTIN(keyboard_virtual_status);
INPUT_BUILTIN(keyboard_virtual_height);

INPUT_BUILTIN(gesture_drag_time);
INPUT_BUILTIN(gesture_drag_distance);
INPUT_BUILTIN(gesture_flick_speed);
INPUT_BUILTIN(gesture_double_tap_time);
INPUT_BUILTIN(gesture_double_tap_distance);
INPUT_BUILTIN(gesture_pinch_distance);
INPUT_BUILTIN(gesture_pinch_angle_towards);
INPUT_BUILTIN(gesture_pinch_angle_away);
INPUT_BUILTIN(gesture_rotate_time);
INPUT_BUILTIN(gesture_rotate_angle);
INPUT_BUILTIN(gesture_tap_count);
INPUT_BUILTIN(gesture_get_drag_time);
INPUT_BUILTIN(gesture_get_drag_distance);
INPUT_BUILTIN(gesture_get_flick_speed);
INPUT_BUILTIN(gesture_get_double_tap_time);
INPUT_BUILTIN(gesture_get_double_tap_distance);
INPUT_BUILTIN(gesture_get_pinch_distance);
INPUT_BUILTIN(gesture_get_pinch_angle_towards);
INPUT_BUILTIN(gesture_get_pinch_angle_away);
INPUT_BUILTIN(gesture_get_rotate_time);
INPUT_BUILTIN(gesture_get_rotate_angle);
INPUT_BUILTIN(gesture_get_tap_count);
