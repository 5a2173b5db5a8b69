// The two legacy joysticks read at the moment of the call: id 2 is the second joystick, every other
// id the first. Axes come in 0-65535 (centre 32767), the point of view in hundredths of a degree. The
// interaction family registers these names outside new-version mode.
#pragma once
#include "core/builtin_handler.h"

// The numeric-keypad key (97-105) for a stick position; 101 is centred.
int Joystick_Direction(unsigned x, unsigned y);

QD_BUILTIN(F_JoystickExists); QD_BUILTIN(F_JoystickDirection); QD_BUILTIN(F_JoystickName);
QD_BUILTIN(F_JoystickAxes); QD_BUILTIN(F_JoystickButtons); QD_BUILTIN(F_JoystickHasPov);
QD_BUILTIN(F_JoystickCheckButton); QD_BUILTIN(F_JoystickXpos); QD_BUILTIN(F_JoystickYpos);
QD_BUILTIN(F_JoystickZpos); QD_BUILTIN(F_JoystickRpos); QD_BUILTIN(F_JoystickUpos); QD_BUILTIN(F_JoystickVpos);
QD_BUILTIN(F_JoystickPov);
