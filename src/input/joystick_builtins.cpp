#include "input/joystick_builtins.h"

#include "core/function_registry.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "platform/pads/pads.h"

namespace {

int Joystick(RValue* args, int argc) { return BuiltinArgs{args, argc}.Int() == 2 ? 2 : 1; }

bool ReadState(RValue* args, int argc, PadJoystickState* s) { return Pads_Driver()->Read(Joystick(args, argc), s); }

QD_BUILTIN(F_JoystickExists) {
    PadJoystickState s;
    RValue_SetReal(&result, ReadState(args, argc, &s) ? 1 : 0);
}
QD_BUILTIN(F_JoystickDirection) {
    PadJoystickState s;
    RValue_SetReal(&result, ReadState(args, argc, &s) ? Joystick_Direction(s.x, s.y) : 101);
}
QD_BUILTIN(F_JoystickName) {
    PadJoystickCaps c;
    RValue_SetString(&result, Pads_Driver()->Caps(Joystick(args, argc), &c) ? c.name.c_str() : "");
}
QD_BUILTIN(F_JoystickAxes) {
    PadJoystickCaps c;
    RValue_SetReal(&result, Pads_Driver()->Caps(Joystick(args, argc), &c) ? c.axes : 0);
}
QD_BUILTIN(F_JoystickButtons) {
    PadJoystickCaps c;
    RValue_SetReal(&result, Pads_Driver()->Caps(Joystick(args, argc), &c) ? c.buttons : 0);
}
QD_BUILTIN(F_JoystickHasPov) {
    PadJoystickCaps c;
    RValue_SetReal(&result, Pads_Driver()->Caps(Joystick(args, argc), &c) && c.hasPov ? 1 : 0);
}
QD_BUILTIN(F_JoystickCheckButton) {
    PadJoystickState s;
    const int button = BuiltinArgs{args, argc}.At(1).Int();
    const bool ok = ReadState(args, argc, &s) && button >= 1 && button <= 32;
    RValue_SetReal(&result, ok && (s.buttons >> (button - 1)) & 1u ? 1 : 0);
}
template <uint32_t PadJoystickState::*Axis>
QD_BUILTIN(AxisPos) {
    PadJoystickState s;
    RValue_SetReal(&result, ReadState(args, argc, &s) ? double(s.*Axis) / 32767.0 - 1.0 : 0.0);
}
QD_BUILTIN(F_JoystickPov) {
    PadJoystickState s;
    double degrees = -1;
    if (ReadState(args, argc, &s)) {
        degrees = s.pov / 100.0;
        if (degrees > 360) degrees = -1;
    }
    RValue_SetReal(&result, degrees);
}

const BuiltinRow kJoystickFunctions[] = {
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", AxisPos<&PadJoystickState::x>, 1},
    {"joystick_ypos", AxisPos<&PadJoystickState::y>, 1},
    {"joystick_zpos", AxisPos<&PadJoystickState::z>, 1},
    {"joystick_rpos", AxisPos<&PadJoystickState::r>, 1},
    {"joystick_upos", AxisPos<&PadJoystickState::u>, 1},
    {"joystick_vpos", AxisPos<&PadJoystickState::v>, 1},
    {"joystick_pov", F_JoystickPov, 1},
};
}  // namespace

int Joystick_Direction(unsigned x, unsigned y) {
    const int row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
    const int column = x < 20000 ? 97 : x <= 44000 ? 98 : 99;
    return column + row;
}

void JoystickFunctions_Register() { Function_AddRows(kJoystickFunctions); }
