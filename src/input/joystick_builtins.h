// The two legacy joysticks read at the moment of the call: id 2 is the second joystick, every other
// id the first. Axes come in 0-65535 (centre 32767), the point of view in hundredths of a degree.
#pragma once
#include "core/builtin_handler.h"

// The numeric-keypad key (97-105) for a stick position; 101 is centred.
int Joystick_Direction(unsigned x, unsigned y);

void JoystickFunctions_Register();
