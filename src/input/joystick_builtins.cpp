#include "input/joystick_builtins.h"

#include "core/function_registry.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "platform/pads/pads.h"

namespace {

int Joystick(RValue* args, int argc) { return QDGetInt32(args, 0, argc) == 2 ? 2 : 1; }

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
    const int button = QDGetInt32(args, 1, argc);
    const bool ok = ReadState(args, argc, &s) && button >= 1 && button <= 32;
    RValue_SetReal(&result, ok && (s.buttons >> (button - 1)) & 1u ? 1 : 0);
}
template <uint32_t PadJoystickState::*Axis>
void AxisPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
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

void AddJoystickBuiltin(const char* name, BuiltinHandler h, int32_t argc) { Function_Add(name, h, argc, 0); }
}  // namespace

int Joystick_Direction(unsigned x, unsigned y) {
    const int row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
    const int column = x < 20000 ? 97 : x <= 44000 ? 98 : 99;
    return column + row;
}

void JoystickFunctions_Register() {
    AddJoystickBuiltin("joystick_exists", F_JoystickExists, 1);
    AddJoystickBuiltin("joystick_direction", F_JoystickDirection, 1);
    AddJoystickBuiltin("joystick_name", F_JoystickName, 1);
    AddJoystickBuiltin("joystick_axes", F_JoystickAxes, 1);
    AddJoystickBuiltin("joystick_buttons", F_JoystickButtons, 1);
    AddJoystickBuiltin("joystick_has_pov", F_JoystickHasPov, 1);
    AddJoystickBuiltin("joystick_check_button", F_JoystickCheckButton, 2);
    AddJoystickBuiltin("joystick_xpos", AxisPos<&PadJoystickState::x>, 1);
    AddJoystickBuiltin("joystick_ypos", AxisPos<&PadJoystickState::y>, 1);
    AddJoystickBuiltin("joystick_zpos", AxisPos<&PadJoystickState::z>, 1);
    AddJoystickBuiltin("joystick_rpos", AxisPos<&PadJoystickState::r>, 1);
    AddJoystickBuiltin("joystick_upos", AxisPos<&PadJoystickState::u>, 1);
    AddJoystickBuiltin("joystick_vpos", AxisPos<&PadJoystickState::v>, 1);
    AddJoystickBuiltin("joystick_pov", F_JoystickPov, 1);
}
