#include "app/variables_install.h"

#include "draw/sprite.h"
#include "draw/sprite_table.h"
#include "game/misc_register.h"
#include "input/io_state.h"
#include "lib/fn_date.h"
#include "runner/debug_overlay.h"
#include "runner/startup.h"
#include "world/builtin_variables.h"
#include "world/world_hooks.h"

// What the built-in variables read of input, sprites, the calendar and the frame timing, and the misc
// family's slot. mouse_x and mouse_y read the world's room-position hook; until views map the window
// into the room it is the window position, which is room space for a room drawn 1:1.
void App_InstallVariables() {
    BuiltinVariableHooks& h = g_BuiltinVariableHooks;
    h.mouseButton = [] { return IO_GetMouseButton(0); };
    h.setMouseButton = [](int b) { IO_SetMouseButton(b, 0); };
    h.mouseLastButton = [] { return IO_GetMouseLastButton(0); };
    h.setMouseLastButton = [](int b) { IO_SetMouseLastButton(b, 0); };
    h.keyboardKey = IO_GetKeyboardKey;
    h.setKeyboardKey = IO_SetKeyboardKey;
    h.keyboardLastKey = IO_GetKeyboardLastKey;
    h.setKeyboardLastKey = IO_SetKeyboardLastKey;
    h.keyboardLastChar = IO_GetKeyboardLastChar;
    h.setKeyboardLastChar = [](int c) { IO_SetKeyboardLastChar(char(c)); };
    h.keyboardString = IO_GetKeyboardString;
    h.setKeyboardString = IO_SetKeyboardString;
    h.spriteSize = [](int32_t s, int32_t* w, int32_t* hgt, int32_t* xo, int32_t* yo) {
        if (!Sprite_Exists(s)) return false;
        const CSprite* sp = Sprite_Get(s);
        *w = sp->width;
        *hgt = sp->height;
        *xo = sp->xOrigin;
        *yo = sp->yOrigin;
        return true;
    };
    h.dateNow = Date_GetNow;
    h.fpsReal = DebugOverlay_RealFps;
    if (!g_WorldHooks.mouseRoomPosition) {
        g_WorldHooks.mouseRoomPosition = [](int* x, int* y) {
            *x = IO_GetDeviceWindowX(0);
            *y = IO_GetDeviceWindowY(0);
        };
    }
    TKLFamily_Set(TKL_MISC, MiscFunctions_Register);
}
