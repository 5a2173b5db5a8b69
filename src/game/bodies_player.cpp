// The character parent and the player: creation, death and walking with acceleration, slippery floors,
// sub-pixel carry and edge and wall stops; its four weapons (cycling, direct choice, cooling, firing a
// configured projectile) and the display of hit points and the current weapon.
#include "game/game_code.h"

#include <cmath>

#include <string>

#include "draw/fn_graphic.h"
#include "game/body_calls.h"
#include "lib/fn_math.h"
#include "lib/fn_random.h"
#include "world/builtins.h"

using namespace gamenum;

namespace {
constexpr int kObjCtrl = 0, kObjCompanion = 3, kObjWallSlippery = 16, kObjWall = 15, kObjBridge = 18;
constexpr int kObjPlatformParent = 27, kObjPlayerProjectile = 7;
constexpr int kSprShot = 10, kSprBouncy = 11, kSprFlame = 12, kSprHoming = 13;

double CtrlVar(int var) { return OtherVar(kObjCtrl, var); }

// The pixel under the leading foot corner after moving d is on a wall, bridge or platform.
bool GroundAhead(CInstance* self, CInstance* other, double dir, double d) {
    // A single point is tested, one pixel below the box: with the right edge at 110 and d = 2 it
    // lies at x = 112. The pixels in between are not looked at.
    for (int object : {kObjWall, kObjBridge, kObjPlatformParent}) {
        const double edge = Builtin(self, dir == 1 ? gamevar::bbox_right : gamevar::bbox_left);
        RValue px(edge + d), py(Builtin(self, gamevar::bbox_bottom) + 1), obj(object), r;
        Game_CallDirect(F_PositionMeeting, "position_meeting", self, other, r, {&px, &py, &obj});
        if (Game_Truth(r)) return true;
    }
    return false;
}
// A missing element counts as 0. Create gives element 0 no value, so callers treat weapon 0 apart
// instead of relying on its count.
double Ammo(CInstance* self, double weapon) {
    const RValue* a = Game_ArrayRead(*Game_SelfVar(self, gamevar::ammo), int32_t(weapon));
    return a ? Game_Real(*a) : 0.0;
}
double Wrap(CInstance* self, CInstance* other, double value) {
    // The bounds passed are 0 and 4, one past the last weapon number, so that 3 + 1 comes round to
    // 0.
    RValue v(value), lo(0.0), hi(4.0), r;
    Game_CallScript(tkl_Script_wrap, self, other, r, {&v, &lo, &hi});
    return Game_Real(r);
}
std::string Text(CInstance* self, CInstance* other, const RValue& v) {
    RValue arg = v, r;
    Game_Call(self, other, r, gamefn::string, {&arg});
    return r.Kind() == VALUE_STRING ? RValue_GetText(&r) : "";
}

// Cycling, direct choice, cooling and firing, after the walk.
void WeaponSteps(CInstance* self, CInstance* other, GameFrame& frame) {
    // Choosing comes before firing, so a weapon picked this frame can fire in the same frame
    // against its own ammunition count.
    frame.Line(60);
    if (Game_Truth(CtrlVar(gamevar::bSwapWeapon))) {
        // With the starting 10, 30 and 0 rounds, swapping from weapon 2 gives 3, finds it empty
        // and goes on to 0. Weapon 0 ends the loop below even when the other counters are all
        // empty.
        SetVar(self, gamevar::weapon, Wrap(self, other, Var(self, gamevar::weapon) + 1));
        // Weapons without ammunition are passed over; the Buster always has some.
        while (Game_Eq(Ammo(self, Var(self, gamevar::weapon)), 0) && !Game_Eq(Var(self, gamevar::weapon), 0))
            SetVar(self, gamevar::weapon, Wrap(self, other, Var(self, gamevar::weapon) + 1));
    }
    // While the companion's menu is open the selection keys are its own.
    frame.Line(66);
    RValue menu;
    Game_GetOtherVar(kObjCompanion, gamevar::selectState, &menu);
    if (!Game_Truth(menu)) {
        if (Game_Truth(CtrlVar(gamevar::bSelect0))) SetVar(self, gamevar::weapon, 0);
        const int keys[] = {gamevar::bSelect1, gamevar::bSelect2, gamevar::bSelect3};
        // An empty weapon cannot be chosen by key, while weapon 0 can. With several keys down the
        // highest number wins, since each later match overwrites `weapon`.
        for (int w = 1; w <= 3; ++w) {
            RValue key;
            Game_GetOtherVar(kObjCtrl, keys[w - 1], &key);
            if (Game_AndOperand(key) && Game_Gt(Ammo(self, w), 0)) SetVar(self, gamevar::weapon, w);
        }
    }
    frame.Line(73);
    // Counting down before the firing test lets a timer of 15 allow the next shot 15 unpaused
    // steps later. That test wants 0, so the values stored in the timer must be whole numbers.
    if (Game_Gt(Var(self, gamevar::shootTimer), 0)) SetVar(self, gamevar::shootTimer, Var(self, gamevar::shootTimer) - 1);

    frame.Line(76);
    RValue shoot;
    Game_GetOtherVar(kObjCtrl, gamevar::bShoot, &shoot);
    const double weapon = Var(self, gamevar::weapon);
    if (!Game_AndOperand(shoot) || !Game_Eq(Var(self, gamevar::shootTimer), 0) ||
        !(Game_Gt(Ammo(self, weapon), 0) || Game_Eq(weapon, 0)))
        return;
    if (Game_Gt(weapon, 0)) RValue_SetReal(Game_ArrayWrite(*Game_SelfVar(self, gamevar::ammo), int32_t(weapon)), Ammo(self, weapon) - 1);
    // This base value must be set before the switch: weapon 0 subtracts from it, and weapons 1 to
    // 3 replace it with 10, 3 and 20.
    SetVar(self, gamevar::shootTimer, 15);
    // Read before the `with` loop, where self becomes the shot and has an image_xscale of its own.
    // Walking sets it to 1 or -1, so it also serves as the sign for the offset and the speed.
    const double facing = Builtin(self, gamevar::image_xscale);
    const int kind = int(weapon);
    frame.Line(81);
    RValue px(Builtin(self, gamevar::x) + facing * 8), py(Builtin(self, gamevar::y)), depth(Builtin(self, gamevar::depth));
    RValue obj(kObjPlayerProjectile), shot;
    Game_Call(self, other, shot, gamefn::instance_create_depth, {&px, &py, &depth, &obj});
    for (GameWith w(self, other, RValue_ToInt32(&shot)); w.Next();) {
        // self is the shot, other the player.
        frame.Line(83);
        SetVar(self, gamevar::type, kind);
        const double angle = Game_Eq(facing, 1) ? 0 : 180;
        switch (kind) {
        case 0: {
            Game_SetBuiltin(self, gamevar::sprite_index, RValue(double(kSprShot)));
            Game_SetBuiltin(self, gamevar::image_angle, RValue(angle));
            SetVar(self, gamevar::hspd, 5 * facing);
            // Power levels 1 to 5 give damage 1, 1, 2, 2 and 3, and bring the timer from 15 down
            // to 14, 13, 12, 11 and 10. The pickup's clamp to 5 keeps the timer well above 0.
            RValue half(Var(other, gamevar::weaponPowerLvl) / 2);
            SetVar(self, gamevar::dmg, CallReal(self, other, gamefn::ceil, {&half}));
            SetVar(other, gamevar::shootTimer, Var(other, gamevar::shootTimer) - Var(other, gamevar::weaponPowerLvl));
            break;
        }
        case 1:
            SetVar(other, gamevar::shootTimer, 10);
            Game_SetBuiltin(self, gamevar::sprite_index, RValue(double(kSprBouncy)));
            SetVar(self, gamevar::hspd, 3 * facing);
            SetVar(self, gamevar::dmg, 1);
            break;
        case 2:
            SetVar(other, gamevar::shootTimer, 3);
            Game_SetBuiltin(self, gamevar::sprite_index, RValue(double(kSprFlame)));
            // Random speeds, 2.5 to 3 along the facing and up to 0.5 in vspd, make successive
            // flames spread.
            SetVar(self, gamevar::hspd, RandomRange(self, other, 2.5, 3) * facing);
            SetVar(self, gamevar::vspd, RandomRange(self, other, 0.5, 0));
            SetVar(self, gamevar::dmg, 1);
            break;
        case 3:
            SetVar(other, gamevar::shootTimer, 20);
            Game_SetBuiltin(self, gamevar::sprite_index, RValue(double(kSprHoming)));
            // Unlike the other weapons this one is given no hspd here; the shot gets its direction
            // as image_angle alone, 0 for right and 180 for left.
            Game_SetBuiltin(self, gamevar::image_angle, RValue(angle));
            SetVar(self, gamevar::dmg, 3);
            break;
        default:
            break;
        }
    }
}
}  // namespace

GAME_EVENT(oCharacter, PreCreate_0) { GameFrame frame(kEntry_oCharacter_PreCreate_0); }

GAME_EVENT(oPlayer, Create_0) {
    GameFrame frame(kEntry_oPlayer_Create_0);
    // Facing right at x = 100 the companion starts at 84, behind the player. Its Create event runs
    // inside the creation call, before the fields below are set, so it cannot count on them.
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
    // Indexed by weapon number, as are weaponNames and the cases of the firing switch; all three
    // must keep the same order.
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
    // Returning here also freezes the weapon cooldown, since WeaponSteps is called at the end of
    // this event.
    if (Game_Truth(CtrlVar(gamevar::pause))) return;
    RValue r;
    if (Game_Le(Var(self, gamevar::hp), 0)) {
        RValue text;
        RValue_SetString(&text, "You died! :C");
        Game_Call(self, other, r, gamefn::show_message, {&text});
        Game_CallDirect(F_GameRestart, "game_restart", self, other, r);
    }
    // Both keys down cancel out to 0, which brakes the player without turning; one key alone gives
    // 1 or -1.
    const double move = CtrlVar(gamevar::bRight) - CtrlVar(gamevar::bLeft);
    RValue px(Builtin(self, gamevar::x)), py(Builtin(self, gamevar::bbox_bottom) + 1), slipObj(kObjWallSlippery);
    RValue no(0.0), yes(1.0), slip;
    Game_Call(self, other, slip, gamefn::collision_point, {&px, &py, &slipObj, &no, &yes});
    // collision_point yields an instance id or noone, which is -4. Truth begins above 0.5, so
    // noone reads as false.
    const bool slippery = Game_Truth(slip);
    RValue hspd = *Game_SelfVar(self, gamevar::hspd), target, amount, moved;
    if (Game_Eq(move, 0)) {
        RValue_SetReal(&target, 0);
        // A slippery floor cuts braking from 1 to 0.1 a step and, below, halves the acceleration
        // from 0.5 to 0.25.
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
    // hspd is overwritten with the whole step, and the next frame's approach starts from that; the
    // rest lives on in fraction. Walking right from rest on a normal floor, the sums are 0.5, 1,
    // 1.5 and 2, so the player moves 0, 1, 1 and 2 pixels.
    SetVar(self, gamevar::hspd, h - fh);
    SetVar(self, gamevar::vspd, v - fv);

    const double step = Var(self, gamevar::hspd);
    if (!Game_Eq(step, 0)) {
        const double dir = Sign(step);
        const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
        if (!PlaceMeeting(self, other, x + step, y, kObjWall) && GroundAhead(self, other, dir, step)) {
            Game_SetBuiltin(self, gamevar::x, RValue(x + step));
        } else {
            // The full step is blocked, so the player closes up pixel by pixel. The loop ends
            // because step is whole: the position that failed above comes up again after at most
            // |step| - 1 moves. With a step of 2 the player moves 1 pixel or none.
            while (!PlaceMeeting(self, other, Builtin(self, gamevar::x) + dir, y, kObjWall) &&
                   GroundAhead(self, other, dir, dir))
                Game_SetBuiltin(self, gamevar::x, RValue(Builtin(self, gamevar::x) + dir));
        }
    }
    // Called after the walk, so a shot starts from the new position and flies the way the player
    // turned this frame.
    WeaponSteps(self, other, frame);
}

GAME_EVENT(oPlayer, Step_2) { GameFrame frame(kEntry_oPlayer_Step_2); }
GAME_EVENT(oPlayer, Draw_0) {
    GameFrame frame(kEntry_oPlayer_Draw_0);
    frame.Line(1);
    RValue r;
    Game_CallDirect(F_DrawSelf, "draw_self", self, other, r);
    frame.Line(3);
    RValue cam;
    Game_GetBuiltin(self, gamevar::view_camera, &cam, 0);
    // Draw events work in room coordinates, so adding the view's corner keeps the text in place on
    // the screen.
    const double vx = CallReal(self, other, gamefn::camera_get_view_x, {&cam});
    const double vy = CallReal(self, other, gamefn::camera_get_view_y, {&cam});
    // Only the displayed number is clamped; hp itself can fall below 0, as a hit subtracts without
    // a lower bound.
    RValue hp = *Game_SelfVar(self, gamevar::hp), lo(0.0), hi(5.0), shown;
    Game_Call(self, other, shown, gamefn::clamp, {&hp, &lo, &hi});
    RValue hpText, x(vx), y(vy + 180 - 19);
    RValue_SetString(&hpText, ("HP: " + Text(self, other, shown)).c_str());
    Game_CallScript(tkl_Script_debugDrawText, self, other, r, {&hpText, &x, &y});

    // "Buster: ∞ (lvl.1)" or "Flamer: 30", right-aligned 4 pixels from the view's edge.
    frame.Line(6);
    const double weapon = Var(self, gamevar::weapon);
    RValue count;
    if (Game_Eq(weapon, 0)) {
        RValue lvl = *Game_SelfVar(self, gamevar::weaponPowerLvl);
        RValue_SetString(&count, ("\xE2\x88\x9E (lvl." + Text(self, other, lvl) + ")").c_str());
    } else {
        const RValue* a = Game_ArrayRead(*Game_SelfVar(self, gamevar::ammo), int32_t(weapon));
        if (a) count = *a;
    }
    const RValue* name = Game_ArrayRead(*Game_SelfVar(self, gamevar::weaponNames), int32_t(weapon));
    RValue weaponText;
    RValue_SetString(&weaponText, (Text(self, other, name ? *name : RValue()) + ": " + Text(self, other, count)).c_str());
    // The width must be measured on the finished text. With the view at 100 and a text 60 wide, x
    // is 100 + 320 - 60 - 4 = 356, so the text ends at 416, 4 short of the edge at 420.
    RValue wx(vx + 320 - CallReal(self, other, gamefn::string_width, {&weaponText}) - 4);
    Game_CallScript(tkl_Script_debugDrawText, self, other, r, {&weaponText, &wx, &y});
}
GAME_EVENT(oPlayer, PreCreate_0) { GameFrame frame(kEntry_oPlayer_PreCreate_0); }
