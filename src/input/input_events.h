// The input phases of the game step: the keyboard events from the frame's key states, the joysticks'
// mouse events, and the mouse events with the mouse's room position. Each runs the world's event walks.
#pragma once
#include <cstdint>

// Keyboard, press and release events for every key 8 .. 255 that is held, pressed or released this
// frame, then the any-key and no-key events.
void DispatchKeyboardEvents();
// Joystick 1 and 2 as mouse events (16 .. 43), only in games that have such events.
void HandleJoysticks();
// Asks the pad driver again which of joysticks 1 and 2 are present (a device came or went).
void Joystick_PollPresence();
// Gestures (newer mode), then the mouse events of device 0 with the mouse at (roomX, roomY) in the room:
// the held phase, pressed, released, enter and leave, the wheel.
void HandleMouse(int32_t roomX, int32_t roomY);

// Joystick presence: bit 0 joystick 1, bit 1 joystick 2, bit 16 poll again. The game-has-joystick-events
// answer is decided once per process.
struct JoystickState {
    uint32_t presence = 0x10000;
    uint8_t hasEvents = 0;
    uint8_t computed = 0;
};
// Back to the start values (a new process's).
void Joystick_ResetState();
