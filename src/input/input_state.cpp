/*
 * Resets the input units in one pass, closing the recording before the state that its snapshots
 * are taken from is reset.
 */
#include "input/input_state.h"

#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "input/gestures.h"
#include "input/input_events.h"
#include "input/io_recording.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"

void Input_ResetState() {
    Gestures_ResetState();
    Gamepad_ResetState();
    Joystick_ResetState();
    Mapping_FreeAll();
    IO_ResetRecording();
    IO_FreeVirtualKeys();
    IO_ResetState();
}
