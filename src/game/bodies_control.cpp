// The control object: the two global structures, input flags at the start of every step, pause and
// help switches, the camera that trails the player, and the pause cover and help text.
#include "game/game_code.h"

#include "core/variable_ids.h"
#include "draw/fn_graphic.h"
#include "families/interaction.h"
#include "game/body_calls.h"
#include "game/game_link.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "world/instance.h"
#include "world/mp_grid.h"

using namespace gamenum;

namespace {
// These indices go to the runtime as they stand: the wall index selects which instances block the
// motion grid, and the player index selects whose speed and position the camera reads.
constexpr int kObjPlayer = 2, kObjWall = 15;
constexpr double kBlack = 0;
constexpr int kVkTab = 9, kVkEscape = 27, kVkF3 = 114;
constexpr double kMbLeft = 1;
constexpr double kGpFace1 = 32769, kGpFace2 = 32770, kGpFace3 = 32771, kGpFace4 = 32772;
constexpr double kGpShoulderL = 32773, kGpShoulderR = 32774, kGpShoulderLB = 32775, kGpShoulderRB = 32776;
constexpr double kGpPadU = 32781, kGpPadD = 32782, kGpPadL = 32783, kGpPadR = 32784;
constexpr double kFaLeft = 0, kFaCenter = 1;

const char* const kHelp =
    "Move: WASD\r\nShoot: Left mb\r\nChoose weapon: 1-4 or tab\r\n\r\nCompanion mode: Q\r\nSelect mode: 1-4 or mouse\r\n"
    "Send companion: E\r\nMouse Scroll: change target\r\n\r\nPause: Esc\r\nHide this: F3";


// Reads element 0 of the view_camera array, so the follow code and the pause cover both work with
// the first view's camera.
RValue Camera(CInstance* self) {
    RValue cam;
    Game_GetBuiltin(self, gamevar::view_camera, &cam, 0);
    return cam;
}
}  // namespace

GAME_EVENT(Ctrl, Create_0) {
    GameFrame frame(kEntry_Ctrl_Create_0);
    RValue surface, w(960.0), h(540.0), r;
    Game_GetBuiltin(self, gamevar::application_surface, &surface);
    Game_Call(self, other, r, gamefn::surface_resize, {&surface, &w, &h});
    SetVar(self, gamevar::viewRounding, 0.333333333333333);
    for (int v : {gamevar::hideInst, gamevar::pause, gamevar::drawMP}) SetVar(self, v, 0);
    // The one gamepad slot that Step_1 polls for buttons.
    SetVar(self, gamevar::gpad, 4);
    SetVar(self, gamevar::ctrlType, 0);
    // The input flags start at 0 so that they hold a number before the first Step_1 rewrites them.
    for (int v : {gamevar::bLeft, gamevar::bRight, gamevar::bUp, gamevar::bDown, gamevar::bControl, gamevar::bSend,
                  gamevar::bShoot, gamevar::bAction, gamevar::bSwapWeapon, gamevar::bSelect0, gamevar::bSelect1,
                  gamevar::bSelect2, gamevar::bSelect3, gamevar::bTargetN, gamevar::bTargetP})
        SetVar(self, v, 0);
    RValue rw, rh;
    Game_GetBuiltin(self, gamevar::room_width, &rw);
    Game_GetBuiltin(self, gamevar::room_height, &rh);
    // The division drops any remainder, so the grid holds whole 16-pixel cells only: a room 1000
    // wide gets 62 columns covering 992 pixels, and the last 8 lie outside the grid.
    RValue zero(0.0), cells(16.0), cw(double(Game_IntDiv(rw, cells))), ch(double(Game_IntDiv(rh, cells)));
    Game_Call(self, other, *Game_GlobalVar(gamevar::mpGrid), gamefn::mp_grid_create, {&zero, &zero, &cw, &ch, &cells, &cells});
    // The grid index is read back only after mp_grid_create has stored it. Walls are marked once
    // here, so a wall that is created or moved later does not change the grid by itself.
    RValue wall(kObjWall), prec(0.0), grid = *Game_GlobalVar(gamevar::mpGrid);
    Game_Call(self, other, r, gamefn::mp_grid_add_instances, {&grid, &wall, &prec});
    Game_Call(self, other, *Game_GlobalVar(gamevar::collList), gamefn::ds_list_create);
}

// This is the Begin Step event, so the flags are fresh before any Step or End Step code runs in
// the same frame, including the camera code in Step_2.
GAME_EVENT(Ctrl, Step_1) {
    GameFrame frame(kEntry_Ctrl_Step_1);
    RValue pad = *Game_SelfVar(self, gamevar::gpad);
    auto padHeld = [&](double b) {
        RValue button(b);
        return Game_Truth(CallReal(self, other, gamefn::gamepad_button_check, {&pad, &button}));
    };
    auto padPressed = [&](double b) {
        RValue button(b);
        return Game_Truth(CallReal(self, other, gamefn::gamepad_button_check_pressed, {&pad, &button}));
    };
    auto keyPressed = [&](int key) {
        RValue k(key);
        return Game_Truth(CallReal(self, other, gamefn::keyboard_check_pressed, {&k}));
    };
    // The pad test is passed as a callable and runs only when the keyboard or mouse test failed.
    // Each flag is rewritten to 0 or 1 every step, so one fed by a "pressed" test stays up for a
    // single step.
    auto flag = [&](int var, bool keyboard, auto gamepad) { SetVar(self, var, keyboard || gamepad() ? 1 : 0); };
    // Letter and digit keys are given by their character codes: 65, 68, 87 and 83 are A, D, W and
    // S. Movement uses held tests, so these flags stay at 1 for as long as the key is down.
    flag(gamevar::bLeft, Keyboard_Check(65), [&] { return padHeld(kGpPadL); });
    flag(gamevar::bRight, Keyboard_Check(68), [&] { return padHeld(kGpPadR); });
    flag(gamevar::bUp, Keyboard_Check(87), [&] { return padHeld(kGpPadU); });
    flag(gamevar::bDown, Keyboard_Check(83), [&] { return padHeld(kGpPadD); });
    flag(gamevar::bControl, keyPressed(81), [&] { return padPressed(kGpShoulderR); });
    flag(gamevar::bSend, keyPressed(69), [&] { return padPressed(kGpFace3); });
    RValue mb(kMbLeft);
    flag(gamevar::bShoot, Game_Truth(CallReal(self, other, gamefn::mouse_check_button, {&mb})),
         [&] { return padHeld(kGpFace1); });
    flag(gamevar::bSwapWeapon, keyPressed(kVkTab), [&] { return padPressed(kGpShoulderL); });
    // Codes 49 to 52 are the digits 1 to 4. The key side fires once per press, while the pad side
    // repeats as long as the button is held. Pad buttons are shared too: face 1 raises both bShoot
    // and bSelect3, and face 3 both bSend and bSelect2.
    flag(gamevar::bSelect0, keyPressed(49), [&] { return padHeld(kGpFace2); });
    flag(gamevar::bSelect1, keyPressed(50), [&] { return padHeld(kGpFace4); });
    flag(gamevar::bSelect2, keyPressed(51), [&] { return padHeld(kGpFace3); });
    flag(gamevar::bSelect3, keyPressed(52), [&] { return padHeld(kGpFace1); });
    flag(gamevar::bTargetN, Game_Truth(CallReal(self, other, gamefn::mouse_wheel_up)),
         [&] { return padPressed(kGpShoulderRB); });
    flag(gamevar::bTargetP, Game_Truth(CallReal(self, other, gamefn::mouse_wheel_down)),
         [&] { return padPressed(kGpShoulderLB); });
    // Toggles on the press, not the hold, so keeping Escape down does not flicker the pause state.
    if (keyPressed(kVkEscape)) SetVar(self, gamevar::pause, Game_Truth(Var(self, gamevar::pause)) ? 0 : 1);
    if (keyPressed(kVkF3)) SetVar(self, gamevar::hideInst, Game_Truth(Var(self, gamevar::hideInst)) ? 0 : 1);
}

GAME_EVENT(Ctrl, Step_0) { GameFrame frame(kEntry_Ctrl_Step_0); }

// End Step runs after the Step events, so the camera follows the position the player reached in
// this frame.
GAME_EVENT(Ctrl, Step_2) {
    GameFrame frame(kEntry_Ctrl_Step_2);
    RValue cam = Camera(self);
    RValue playerHspd, playerX, playerY, player(kObjPlayer);
    Game_GetOtherVar(kObjPlayer, gamevar::hspd, &playerHspd);
    Game_GetBuiltinOf(player, gamevar::x, &playerX);
    Game_GetBuiltinOf(player, gamevar::y, &playerY);
    // offX is where in the view the player should settle. It shifts against the motion to show
    // more of what lies ahead: with a view 320 wide and hspd 2 it is 160 - 32 = 128, left of
    // centre.
    const double offX = CallReal(self, other, gamefn::camera_get_view_width, {&cam}) / 2 - Game_Real(playerHspd) * 16;
    RValue height(CallReal(self, other, gamefn::camera_get_view_height, {&cam}) * 0.6);
    // The player rests at 60% of the view height, 108 for a view 180 high. Holding up makes it
    // 132, which reveals more above; holding down makes it 84, and holding both cancels out.
    const double offY =
        CallReal(self, other, gamefn::round, {&height}) + (Var(self, gamevar::bUp) - Var(self, gamevar::bDown)) * 24;
    // The smoothing works on the world point under the offset, not on the view corner. With view x
    // 100, offX 128 and the player at 328, the point moves a tenth of the way from 228 to 238, and
    // taking offX off again gives a new view x of 110. A sudden change of offset is therefore
    // eased in as well.
    RValue fromX(CallReal(self, other, gamefn::camera_get_view_x, {&cam}) + offX), tenth(0.1);
    RValue fromY(CallReal(self, other, gamefn::camera_get_view_y, {&cam}) + offY);
    RValue px(Game_Real(playerX)), py(Game_Real(playerY));
    const double tx = CallReal(self, other, gamefn::lerp, {&fromX, &px, &tenth});
    const double ty = CallReal(self, other, gamefn::lerp, {&fromY, &py, &tenth});
    RValue step = *Game_SelfVar(self, gamevar::viewRounding), ax(tx - offX), ay(ty - offY), nx, ny, r;
    // The rounded position is what gets stored in the camera, so it is also the starting point for
    // the next step's smoothing.
    Game_CallScript(tkl_Script_round_n, self, other, nx, {&ax, &step});
    Game_CallScript(tkl_Script_round_n, self, other, ny, {&ay, &step});
    Game_Call(self, other, r, gamefn::camera_set_view_pos, {&cam, &nx, &ny});
}

GAME_EVENT(Ctrl, Draw_73) {
    GameFrame frame(kEntry_Ctrl_Draw_73);
    RValue r;
    if (Game_Truth(Var(self, gamevar::drawMP))) {
        RValue grid = *Game_GlobalVar(gamevar::mpGrid);
        Game_Call(self, other, r, gamefn::mp_grid_draw, {&grid});
    }
    if (Game_Truth(Var(self, gamevar::pause))) {
        // Draw End uses room coordinates, so the cover has to be placed at the view's current
        // corner to stay on screen.
        RValue cam = Camera(self);
        const double vx = CallReal(self, other, gamefn::camera_get_view_x, {&cam});
        const double vy = CallReal(self, other, gamefn::camera_get_view_y, {&cam});
        // The cover size is fixed at 320 by 180 and the text offset of 160 and 90 is half of that,
        // so a different view size needs all four numbers changed together.
        RValue x(vx), y(vy), w(320.0), h(180.0), colour(kBlack), alpha(0.5);
        Game_CallScript(tkl_Script_drawRectangle, self, other, r, {&x, &y, &w, &h, &colour, &alpha});
        RValue centre(kFaCenter), left(kFaLeft), tx(vx + 160), ty(vy + 90), text;
        RValue_SetString(&text, "PAUSE");
        Game_CallDirect(F_DrawSetHalign, "draw_set_halign", self, other, r, {&centre});
        Game_Call(self, other, r, gamefn::draw_text, {&tx, &ty, &text});
        // Alignment is global draw state; without this reset, text drawn later would come out
        // centred too.
        Game_CallDirect(F_DrawSetHalign, "draw_set_halign", self, other, r, {&left});
    }
}

// Draw GUI uses screen coordinates, so position 0, 0 needs no camera offset. hideInst starts at 0,
// so the help shows until F3 is pressed.
GAME_EVENT(Ctrl, Draw_64) {
    GameFrame frame(kEntry_Ctrl_Draw_64);
    if (Game_Truth(Var(self, gamevar::hideInst))) return;
    RValue help, zero(0.0), r;
    RValue_SetString(&help, kHelp);
    Game_CallScript(tkl_Script_debugDrawText, self, other, r, {&help, &zero, &zero});
}

GAME_EVENT(Ctrl, PreCreate_0) { GameFrame frame(kEntry_Ctrl_PreCreate_0); }

// Every Create of the control object (each room start and restart) makes a new global motion grid and
// collision list; they go with the instance. Only an instance whose Create ran made them: the room's
// creation-code host and carried copies share its object index but not its structures. The globals
// become undefined so that no later free reaches an index given to a new structure.
void Ctrl_InstanceFreed(CInstance* inst) {
    // Without a global object there are no global variables to look up, so nothing is released.
    if (!inst->created || !Variable_GlobalObject()) return;
    RValue* grid = Game_GlobalVar(gamevar::mpGrid);
    // Only a real number is taken as a grid index, so a global already reset to undefined is
    // passed over.
    if (grid->Kind() == VALUE_REAL) MotionGrid_Destroy(RValue_ToInt32(grid));
    RValue_ReleaseToUndefined(grid);
    RValue* list = Game_GlobalVar(gamevar::collList);
    // The list must also still exist under its index, so one that was destroyed elsewhere is not
    // destroyed again.
    if (list->Kind() == VALUE_REAL && DS_List(RValue_ToInt32(list))) {
        RValue arg(static_cast<double>(RValue_ToInt32(list))), r;
        F_ds_list_destroy(r, nullptr, nullptr, 1, &arg);
    }
    RValue_ReleaseToUndefined(list);
}
