/*
 * Connects script variables for the mouse, keyboard, frame rate and event data to the layers that
 * hold their values. A getter fetches the value from its layer and stores it in the caller's
 * RValue as a number or text; a setter converts the written value and hands it on, so no state is
 * kept here. Families_SetVariableAccessors attaches the pairs by variable name, after the physics
 * layer has attached its own.
 */
#include "families/variable_accessors.h"

#include "core/value.h"
#include "core/variable_registry.h"
#include "draw/skeleton_draw.h"
#include "draw/window_ops.h"
#include "input/gestures.h"
#include "input/io_state.h"
#include "physics/physics_variables.h"
#include "runner/debug_overlay.h"
#include "world/builtin_variables.h"

namespace {
bool SetReal(RValue* out, double v) {
    RValue_SetReal(out, v);
    return true;
}
bool SetText(RValue* out, const char* text) {
    // A null text reads as an empty string, so the getters can pass on what their layer returns.
    RValue_SetString(out, text ? text : "");
    return true;
}

// mouse_x and mouse_y: device 0 in room coordinates, through the window-view table.
template <int Axis>
bool GetMouse(CInstance*, int32_t, RValue* out) {
    int32_t x = 0, y = 0;
    GR_Window_DeviceMouseToRoom(0, &x, &y);
    return SetReal(out, Axis ? y : x);
}

// Numeric writes are rounded before they are checked or stored: 2.4 is handled as 2.
int InputNumber(RValue* v) { return Variable_RoundToInt(Variable_Number(v)); }
// A mouse button outside 1 .. 3 is ignored.
bool IsMouseButton(int n) { return n >= 1 && n <= 3; }

bool GetMouseButton(CInstance*, int32_t, RValue* out) { return SetReal(out, IO_GetMouseButton(0)); }
bool SetMouseButton(CInstance*, int32_t, RValue* v) {
    // An ignored number still returns true, the same answer as an accepted one.
    if (const int n = InputNumber(v); IsMouseButton(n)) IO_SetMouseButton(n, 0);
    return true;
}
bool GetMouseLastButton(CInstance*, int32_t, RValue* out) { return SetReal(out, IO_GetMouseLastButton(0)); }
bool SetMouseLastButton(CInstance*, int32_t, RValue* v) {
    if (const int n = InputNumber(v); IsMouseButton(n)) IO_SetMouseLastButton(n, 0);
    return true;
}
bool GetKeyboardKey(CInstance*, int32_t, RValue* out) { return SetReal(out, IO_GetKeyboardKey()); }
bool SetKeyboardKey(CInstance*, int32_t, RValue* v) {
    IO_SetKeyboardKey(InputNumber(v));
    return true;
}
bool GetKeyboardLastKey(CInstance*, int32_t, RValue* out) { return SetReal(out, IO_GetKeyboardLastKey()); }
bool SetKeyboardLastKey(CInstance*, int32_t, RValue* v) {
    IO_SetKeyboardLastKey(InputNumber(v));
    return true;
}

// keyboard_lastchar: one UTF-16 unit as UTF-8 text; a write keeps the text's first byte.
bool GetLastChar(CInstance*, int32_t, RValue* out) {
    // The unit's size picks one, two or three bytes: 0x41 stays 41, 0xE9 becomes C3 A9, and 0x20AC
    // becomes E2 82 AC. The array starts zeroed and at most three bytes are filled, so the text is
    // always terminated; zero or a negative unit gives empty text.
    const int c = IO_GetKeyboardLastChar();
    char text[4] = {};
    if (c > 0 && c < 0x80) {
        text[0] = char(c);
    } else if (c >= 0x80 && c < 0x800) {
        text[0] = char(0xC0 | (c >> 6));
        text[1] = char(0x80 | (c & 0x3F));
    } else if (c >= 0x800) {
        text[0] = char(0xE0 | ((c >> 12) & 0x0F));
        text[1] = char(0x80 | ((c >> 6) & 0x3F));
        text[2] = char(0x80 | (c & 0x3F));
    }
    return SetText(out, text);
}
bool SetLastChar(CInstance*, int32_t, RValue* v) {
    // Only text is taken: a number leaves the last character as it was, while empty text stores 0.
    if (v->Kind() != VALUE_STRING) return true;
    const char* t = RValue_GetText(v);
    IO_SetKeyboardLastChar(char(t ? uint8_t(t[0]) : 0));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* out) { return SetText(out, IO_GetKeyboardString()); }
// A value that is not text clears it.
bool SetKeyboardString(CInstance*, int32_t, RValue* v) {
    IO_SetKeyboardString(v->Kind() == VALUE_STRING ? RValue_GetText(v) : nullptr);
    return true;
}
bool GetFpsReal(CInstance*, int32_t, RValue* out) { return SetReal(out, DebugOverlay_RealFps()); }
// event_data: the map of the keyed animation event or gesture event being performed (-1 outside one).
bool GetEventData(CInstance*, int32_t, RValue* out) {
    // Map 0 is a valid index, hence the test for >= 0. An animation event's map is preferred over
    // a gesture's.
    const int32_t skeleton = SkeletonDraw_EventData();
    return SetReal(out, skeleton >= 0 ? skeleton : Gestures_EventData());
}
}  // namespace

void Families_SetVariableAccessors() {
    Physics_SetVariableAccessors();
    // A null third argument marks a name that has no setter above.
    auto set = BuiltinVariable_SetAccessors;
    set("mouse_x", GetMouse<0>, nullptr);
    set("event_data", GetEventData, nullptr);
    set("mouse_y", GetMouse<1>, nullptr);
    set("mouse_button", GetMouseButton, SetMouseButton);
    set("mouse_lastbutton", GetMouseLastButton, SetMouseLastButton);
    set("keyboard_key", GetKeyboardKey, SetKeyboardKey);
    set("keyboard_lastkey", GetKeyboardLastKey, SetKeyboardLastKey);
    set("keyboard_lastchar", GetLastChar, SetLastChar);
    set("keyboard_string", GetKeyboardString, SetKeyboardString);
    set("fps_real", GetFpsReal, nullptr);
}
