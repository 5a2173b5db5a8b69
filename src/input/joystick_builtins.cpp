/*
 * Answers the joystick built-ins by asking the pad driver afresh on each call, so no reading is
 * kept between calls. A handler turns its first argument into joystick 1 or 2, fetches either the
 * live state or the capabilities, and writes one result. When the driver's read fails the script
 * gets a neutral value instead of an error: 0, an empty string, 101 for the direction or -1 for
 * the point of view.
 */
#include "input/joystick_builtins.h"

#include "core/value.h"
#include "platform/pads/pads.h"

namespace {

// The joystick an id names: 2 is the second, anything else the first.
int Joystick(BuiltinArgs& a) { return a.Int() == 2 ? 2 : 1; }

bool ReadState(BuiltinArgs& a, PadJoystickState* s) { return Pads_Driver()->Read(Joystick(a), s); }
bool ReadCaps(BuiltinArgs& a, PadJoystickCaps* c) { return Pads_Driver()->Caps(Joystick(a), c); }

// An axis in -1 .. about 1 (centre 0); 0 when the joystick does not answer.
void AxisPos(RValue& result, int argc, RValue* args, uint32_t PadJoystickState::*axis) {
    BuiltinArgs a{args, argc};
    PadJoystickState s;
    // Raw 0 gives -1 and 32767 gives 0, while 65535 gives about 1.00003, so callers can see
    // slightly more than 1.
    RValue_SetReal(&result, ReadState(a, &s) ? double(s.*axis) / 32767.0 - 1.0 : 0.0);
}
}  // namespace

int Joystick_Direction(unsigned x, unsigned y) {
    // The limits 20000 and 44000 both count as centre. A small y picks the upper keypad row: x
    // 50000, y 10000 gives 99 + 6 = 105.
    const int row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
    const int column = x < 20000 ? 97 : x <= 44000 ? 98 : 99;
    return column + row;
}

QD_BUILTIN(F_JoystickExists) {
    BuiltinArgs a{args, argc};
    PadJoystickState s;
    RValue_SetReal(&result, ReadState(a, &s) ? 1 : 0);
}
QD_BUILTIN(F_JoystickDirection) {
    BuiltinArgs a{args, argc};
    PadJoystickState s;
    RValue_SetReal(&result, ReadState(a, &s) ? Joystick_Direction(s.x, s.y) : 101);
}
QD_BUILTIN(F_JoystickName) {
    BuiltinArgs a{args, argc};
    PadJoystickCaps c;
    RValue_SetString(&result, ReadCaps(a, &c) ? c.name.c_str() : "");
}
QD_BUILTIN(F_JoystickAxes) {
    BuiltinArgs a{args, argc};
    PadJoystickCaps c;
    RValue_SetReal(&result, ReadCaps(a, &c) ? c.axes : 0);
}
QD_BUILTIN(F_JoystickButtons) {
    BuiltinArgs a{args, argc};
    PadJoystickCaps c;
    RValue_SetReal(&result, ReadCaps(a, &c) ? c.buttons : 0);
}
QD_BUILTIN(F_JoystickHasPov) {
    BuiltinArgs a{args, argc};
    PadJoystickCaps c;
    RValue_SetReal(&result, ReadCaps(a, &c) && c.hasPov ? 1 : 0);
}
QD_BUILTIN(F_JoystickCheckButton) {
    BuiltinArgs a{args, argc};
    const int joystick = Joystick(a);
    const int32_t button = a.Int();
    PadJoystickState s;
    // The range check keeps the shift below within 0-31, as button 1 is bit 0; a wrong number also
    // skips the driver.
    const bool ok = button >= 1 && button <= 32 && Pads_Driver()->Read(joystick, &s);
    RValue_SetReal(&result, ok && (s.buttons >> (button - 1)) & 1u ? 1 : 0);
}
QD_BUILTIN(F_JoystickXpos) { AxisPos(result, argc, args, &PadJoystickState::x); }
QD_BUILTIN(F_JoystickYpos) { AxisPos(result, argc, args, &PadJoystickState::y); }
QD_BUILTIN(F_JoystickZpos) { AxisPos(result, argc, args, &PadJoystickState::z); }
QD_BUILTIN(F_JoystickRpos) { AxisPos(result, argc, args, &PadJoystickState::r); }
QD_BUILTIN(F_JoystickUpos) { AxisPos(result, argc, args, &PadJoystickState::u); }
QD_BUILTIN(F_JoystickVpos) { AxisPos(result, argc, args, &PadJoystickState::v); }
QD_BUILTIN(F_JoystickPov) {
    BuiltinArgs a{args, argc};
    PadJoystickState s;
    double degrees = -1;
    if (ReadState(a, &s)) {
        degrees = s.pov / 100.0;
        // 9000 becomes 90 degrees; a reading above 36000, such as 65535, gives the same -1 as a
        // joystick that does not answer.
        if (degrees > 360) degrees = -1;
    }
    RValue_SetReal(&result, degrees);
}
