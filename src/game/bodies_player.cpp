// The character parent and the player: creation, death and walking with acceleration, slippery floors,
// sub-pixel carry and edge and wall stops. The weapon steps and the display are still empty.
#include "game/game_code.h"

#include <cmath>

#include "lib/fn_math.h"
#include "world/builtins.h"

namespace {
constexpr int kObjCtrl = 0, kObjCompanion = 3, kObjWallSlippery = 16, kObjWall = 15, kObjBridge = 18;
constexpr int kObjPlatformParent = 27;

double Var(CInstance* self, int var) { return Game_Real(*Game_SelfVar(self, var)); }
void SetVar(CInstance* self, int var, double d) { Game_SetNumber(Game_SelfVar(self, var), d); }
double Builtin(CInstance* self, int var) {
    RValue v;
    Game_GetBuiltin(self, var, &v);
    return Game_Real(v);
}
double CtrlVar(int var) {
    RValue v;
    Game_GetOtherVar(kObjCtrl, var, &v);
    return Game_Real(v);
}
double Sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

bool PlaceMeeting(CInstance* self, CInstance* other, double x, double y, int object) {
    RValue px(x), py(y), obj(object), r;
    Game_Call(self, other, r, gamefn::place_meeting, {&px, &py, &obj});
    return Game_Truth(r);
}

// The pixel under the leading foot corner after moving d is on a wall, bridge or platform.
bool GroundAhead(CInstance* self, CInstance* other, double dir, double d) {
    for (int object : {kObjWall, kObjBridge, kObjPlatformParent}) {
        const double edge = Builtin(self, dir == 1 ? gamevar::bbox_right : gamevar::bbox_left);
        RValue px(edge + d), py(Builtin(self, gamevar::bbox_bottom) + 1), obj(object), r;
        Game_CallDirect(F_PositionMeeting, "position_meeting", self, other, r, {&px, &py, &obj});
        if (Game_Truth(r)) return true;
    }
    return false;
}
}  // namespace

GAME_EVENT(oCharacter, PreCreate_0) { GameFrame frame(kEntry_oCharacter_PreCreate_0); }

GAME_EVENT(oPlayer, Create_0) {
    GameFrame frame(kEntry_oPlayer_Create_0);
    RValue cx(Builtin(self, gamevar::x) + Sign(Builtin(self, gamevar::image_xscale)) * -16);
    RValue cy(Builtin(self, gamevar::y) - 24), depth(Builtin(self, gamevar::depth)), obj(kObjCompanion), r;
    Game_Call(self, other, r, gamefn::instance_create_depth, {&cx, &cy, &depth, &obj});
    SetVar(self, gamevar::hp, 5);
    SetVar(self, gamevar::hspd, 0);
    SetVar(self, gamevar::vspd, 0);
    SetVar(self, gamevar::acceleration, 0.5);
    SetVar(self, gamevar::maxHspd, 2);
    RValue zero(0.0), fraction;
    Game_NewArray(self, other, fraction, {&zero, &zero});
    Game_Assign(Game_SelfVar(self, gamevar::fraction), fraction);
    SetVar(self, gamevar::state, 0);
    SetVar(self, gamevar::weaponPowerLvl, 1);
    SetVar(self, gamevar::weapon, 0);
    SetVar(self, gamevar::shootTimer, 0);
    RValue* ammo = Game_SelfVar(self, gamevar::ammo);
    RValue_SetReal(Game_ArrayWrite(*ammo, 1), 10);
    RValue_SetReal(Game_ArrayWrite(*ammo, 2), 30);
    RValue_SetReal(Game_ArrayWrite(*ammo, 3), 0);
    RValue names[4];
    const char* const kNames[] = {"Buster", "Bouncer", "Flamer", "Missile"};
    for (int i = 0; i < 4; ++i) RValue_SetString(&names[i], kNames[i]);
    RValue list;
    Game_NewArray(self, other, list, {&names[0], &names[1], &names[2], &names[3]});
    Game_Assign(Game_SelfVar(self, gamevar::weaponNames), list);
}

GAME_EVENT(oPlayer, Step_1) { GameFrame frame(kEntry_oPlayer_Step_1); }

GAME_EVENT(oPlayer, Step_0) {
    GameFrame frame(kEntry_oPlayer_Step_0);
    if (Game_Truth(CtrlVar(gamevar::pause))) return;
    RValue r;
    if (Game_Le(Var(self, gamevar::hp), 0)) {
        RValue text;
        RValue_SetString(&text, "You died! :C");
        Game_Call(self, other, r, gamefn::show_message, {&text});
        Game_CallDirect(F_GameRestart, "game_restart", self, other, r);
    }
    const double move = CtrlVar(gamevar::bRight) - CtrlVar(gamevar::bLeft);
    RValue px(Builtin(self, gamevar::x)), py(Builtin(self, gamevar::bbox_bottom) + 1), slipObj(kObjWallSlippery);
    RValue no(0.0), yes(1.0), slip;
    Game_Call(self, other, slip, gamefn::collision_point, {&px, &py, &slipObj, &no, &yes});
    const bool slippery = Game_Truth(slip);
    RValue hspd = *Game_SelfVar(self, gamevar::hspd), target, amount, moved;
    if (Game_Eq(move, 0)) {
        RValue_SetReal(&target, 0);
        RValue_SetReal(&amount, slippery ? 0.1 : 1);
    } else {
        Game_SetBuiltin(self, gamevar::image_xscale, RValue(move));
        RValue_SetReal(&target, Var(self, gamevar::maxHspd) * move);
        RValue_SetReal(&amount, Var(self, gamevar::acceleration) * (slippery ? 0.5 : 1));
    }
    Game_CallScript(tkl_Script_approach, self, other, moved, {&hspd, &target, &amount});
    Game_Assign(Game_SelfVar(self, gamevar::hspd), moved);

    // Whole pixels move; the remainders wait in fraction.
    RValue* fraction = Game_SelfVar(self, gamevar::fraction);
    double h = Var(self, gamevar::hspd) + Game_Real(*Game_ArrayRead(*fraction, 0));
    double v = Var(self, gamevar::vspd) + Game_Real(*Game_ArrayRead(*fraction, 1));
    const double fh = h - std::floor(std::fabs(h)) * Sign(h), fv = v - std::floor(std::fabs(v)) * Sign(v);
    RValue_SetReal(Game_ArrayWrite(*fraction, 0), fh);
    RValue_SetReal(Game_ArrayWrite(*fraction, 1), fv);
    SetVar(self, gamevar::hspd, h - fh);
    SetVar(self, gamevar::vspd, v - fv);

    const double step = Var(self, gamevar::hspd);
    if (!Game_Eq(step, 0)) {
        const double dir = Sign(step);
        const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
        if (!PlaceMeeting(self, other, x + step, y, kObjWall) && GroundAhead(self, other, dir, step)) {
            Game_SetBuiltin(self, gamevar::x, RValue(x + step));
        } else {
            while (!PlaceMeeting(self, other, Builtin(self, gamevar::x) + dir, y, kObjWall) &&
                   GroundAhead(self, other, dir, dir))
                Game_SetBuiltin(self, gamevar::x, RValue(Builtin(self, gamevar::x) + dir));
        }
    }
}

GAME_EVENT(oPlayer, Step_2) { GameFrame frame(kEntry_oPlayer_Step_2); }
GAME_EVENT(oPlayer, Draw_0) { GameFrame frame(kEntry_oPlayer_Draw_0); }
GAME_EVENT(oPlayer, PreCreate_0) { GameFrame frame(kEntry_oPlayer_PreCreate_0); }
