// The input library's state as a whole: one reset for every unit of it.
#pragma once

// Every input unit back to its state at process start: the key, mouse and pointer state and the key map,
// the virtual keys, the gestures and their settings, the gamepads and their mapping database, the
// legacy joysticks, the recording (closed).
void Input_ResetState();
