// Moving platforms and the elevator: a platform rests at one end of its point list until a switch sets
// `move`, then travels point to point, easing in over its last 16 pixels, and carries the characters
// standing wholly on top by the same whole-pixel step before moving itself. A rider hanging over an
// edge makes `canMove` 0, which only stops a switch from starting the platform, never a travel under way.
#include "game/game_code.h"

#include <cmath>

#include "core/variable_ids.h"
#include "draw/fn_graphic.h"
#include "lib/fn_math.h"
#include "world/misc_builtins.h"

using namespace gamenum;

namespace {
constexpr int kObjCharacter = 1, kObjEnemyParent = 20;
constexpr double kDroneType = 1;
// Speed gained per step, and the distance in pixels below which Step derives the speed from the
// distance left instead of building it up.
constexpr double kAcceleration = 0.05, kSlowZone = 16;

double BuiltinOf(const RValue& id, int var) {
    RValue v;
    Game_GetBuiltinOf(id, var, &v);
    return Game_Real(v);
}
void SetBuiltinOf(const RValue& id, int var, double d) {
    RValue v(d);
    Variable_SetValue(RValue_ToInt32(&id), GameVar_Id(var), ARRAY_INDEX_WHOLE, &v);
}

// A drone floats through platforms and is never a rider.
bool IsDrone(CInstance* self, CInstance* other, const RValue& c) {
    RValue object, parent(kObjEnemyParent), ancestor, type;
    Game_GetBuiltinOf(c, gamevar::object_index, &object);
    Game_Call(self, other, ancestor, gamefn::object_is_ancestor, {&object, &parent});
    // `type` is read only once the object is known to descend from the enemy parent, because the
    // player's Create sets no such variable.
    if (!Game_AndOperand(ancestor)) return false;
    Game_GetOtherVar(RValue_ToInt32(&c), gamevar::type, &type);
    return Game_Eq(Game_Real(type), kDroneType);
}

struct Box {
    double left, top, right, bottom;
};
Box BoxOf(const RValue& c) {
    return {BuiltinOf(c, gamevar::bbox_left), BuiltinOf(c, gamevar::bbox_top), BuiltinOf(c, gamevar::bbox_right),
            BuiltinOf(c, gamevar::bbox_bottom)};
}
}  // namespace

GAME_EVENT(oPlatformParent, Create_0) {
    GameFrame frame(kEntry_oPlatformParent_Create_0);
    RValue& s = Game_Scratch(kEntry_oPlatformParent_Create_0);
    Game_Call(self, other, s, gamefn::ds_list_create);
    // `path` holds the points as [x, y] arrays in travel order. It starts empty, and until points
    // are added Step finds no target and clears `move`.
    Game_TakeScratch(s, Game_SelfVar(self, gamevar::path));
    SetVar(self, gamevar::pathDir, 0);
    SetVar(self, gamevar::targetNode, 0);
    SetVar(self, gamevar::move, 0);
    SetVar(self, gamevar::canMove, 1);
    SetVar(self, gamevar::spd, 0);
    SetVar(self, gamevar::maxSpd, 0.5);
    SetVar(self, gamevar::hspd, 0);
    SetVar(self, gamevar::vspd, 0);
    RValue zero(0.0);
    Game_NewArray(self, other, s, {&zero, &zero});
    Game_TakeScratch(s, Game_SelfVar(self, gamevar::fraction));
    Game_Call(self, other, s, gamefn::ds_list_create);
    Game_TakeScratch(s, Game_SelfVar(self, gamevar::charList));
}

GAME_EVENT(oPlatformParent, Step_0) {
    GameFrame frame(kEntry_oPlatformParent_Step_0);
    RValue r;
    RValue list = *Game_SelfVar(self, gamevar::charList);
    frame.Line(2);
    // instance_place_list appends to the list it is given, so last step's characters must go first
    // or indexes 0 to n - 1 would name stale entries.
    Game_Call(self, other, r, gamefn::ds_list_clear, {&list});
    // The platform is tested one pixel higher than it stands, so characters resting on its top
    // overlap it. Characters at its side can be found too, which is why both loops below compare
    // bottom with top.
    RValue px(Builtin(self, gamevar::x)), py(Builtin(self, gamevar::y) - 1), character(kObjCharacter), unordered(0.0);
    Game_Call(self, other, r, gamefn::instance_place_list, {&px, &py, &character, &list, &unordered});
    const int n = int(Game_Real(r));
    // Free until a rider proves otherwise. This runs before the `move` test, so a resting platform
    // keeps the flag current as well.
    SetVar(self, gamevar::canMove, 1);

    auto rider = [&](int i) {
        RValue index(i), c;
        Game_Call(self, other, c, gamefn::ds_list_find_value, {&list, &index});
        return c;
    };
    const Box me{Builtin(self, gamevar::bbox_left), Builtin(self, gamevar::bbox_top),
                 Builtin(self, gamevar::bbox_right), Builtin(self, gamevar::bbox_bottom)};
    frame.Line(6);
    for (int i = 0; i < n; ++i) {
        const RValue c = rider(i);
        if (IsDrone(self, other, c)) continue;
        const Box b = BoxOf(c);
        // With a platform spanning 100 to 140, a character on top whose box starts at 97 blocks
        // it. One such rider settles the matter, hence the break.
        if (Game_Lt(b.bottom, me.top) && (Game_Lt(b.left, me.left) || Game_Gt(b.right, me.right))) {
            SetVar(self, gamevar::canMove, 0);
            break;
        }
    }

    if (!Game_Truth(Var(self, gamevar::move))) return;
    frame.Line(16);
    RValue path = *Game_SelfVar(self, gamevar::path), node(Var(self, gamevar::targetNode)), target, size;
    Game_Call(self, other, target, gamefn::ds_list_find_value, {&path, &node});
    Game_Call(self, other, size, gamefn::ds_list_size, {&path});
    // A platform given no point to head for (placed without creation code) has nowhere to go: it
    // stays where it is and stops, instead of indexing an undefined value.
    const RValue* tx = target.Kind() == VALUE_ARRAY ? Game_ArrayRead(target, 0) : nullptr;
    const RValue* ty = tx ? Game_ArrayRead(target, 1) : nullptr;
    if (!tx || !ty) {
        SetVar(self, gamevar::move, 0);
        return;
    }
    const double targetX = Game_Real(*tx), targetY = Game_Real(*ty), m = Game_Real(size);
    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);

    frame.Line(19);
    // Arrival is an equality of positions. It can be met because only whole pixels are added
    // below, so a platform that starts on whole coordinates stays on them.
    if (Game_Eq(x, targetX) && Game_Eq(y, targetY)) {
        const double dir = Var(self, gamevar::pathDir), at = Var(self, gamevar::targetNode);
        // With three points the target runs 0, 1, 2; at 2 the platform stops and pathDir becomes
        // 1. targetNode stays 2, so the next start finds the platform already arrived and heads
        // for 1, then 0, where it stops again and pathDir returns to 0.
        if (Game_Eq(dir, 0) && Game_Lt(at, m - 1)) {
            SetVar(self, gamevar::targetNode, at + 1);
        } else if (Game_Eq(dir, 1) && Game_Gt(at, 0)) {
            SetVar(self, gamevar::targetNode, at - 1);
        } else {
            SetVar(self, gamevar::move, 0);
            SetVar(self, gamevar::pathDir, Game_Truth(dir) ? 0 : 1);
        }
    }

    frame.Line(28);
    // targetX and targetY still hold the point just reached, even if targetNode has moved on. On
    // arrival the distance is therefore 0 and so is the speed, and each leg starts from rest in
    // the following step.
    RValue fx(x), fy(y), gx(targetX), gy(targetY), distance, angle;
    Game_Call(self, other, distance, gamefn::point_distance, {&fx, &fy, &gx, &gy});
    Game_CallDirect(F_PointDirection, "point_direction", self, other, angle, {&fx, &fy, &gx, &gy});
    RValue spd = *Game_SelfVar(self, gamevar::spd);
    if (Game_Gt(Game_Real(distance), kSlowZone)) {
        RValue maxSpd = *Game_SelfVar(self, gamevar::maxSpd), amount(kAcceleration);
        Game_CallScript(tkl_Script_approach, self, other, r, {&spd, &maxSpd, &amount});
    } else {
        RValue zero(0.0), tenth(0.1), eased, maxSpd = *Game_SelfVar(self, gamevar::maxSpd);
        // lerp takes away a tenth of the distance, so 0.4 pixels left give 0.36. The default limit
        // of 0.5 wins while more than about 0.56 pixels remain, and the speed is set at once here,
        // without the gradual gain used farther out.
        Game_Call(self, other, eased, gamefn::lerp, {&distance, &zero, &tenth});
        Game_CallDirect(F_Min, "min", self, other, r, {&maxSpd, &eased});
    }
    Game_Assign(Game_SelfVar(self, gamevar::spd), r);
    spd = r;
    RValue h, v;
    Game_CallDirect(F_LengthDirX, "lengthdir_x", self, other, h, {&spd, &angle});
    Game_CallDirect(F_LengthDirY, "lengthdir_y", self, other, v, {&spd, &angle});

    // Whole pixels move, truncated towards zero; the remainders wait in fraction.
    frame.Line(36);
    RValue* fraction = Game_SelfVar(self, gamevar::fraction);
    // At 0.5 pixels a step to the right the first sum is 0.5: nothing moves and 0.5 waits. The
    // next sum is 1, so one pixel moves and 0 remains. A sum of -1.25 moves -1 and keeps -0.25.
    const double hs = Game_Real(h) + Game_Real(*Game_ArrayRead(*fraction, 0));
    const double vs = Game_Real(v) + Game_Real(*Game_ArrayRead(*fraction, 1));
    const double fh = hs - std::floor(std::fabs(hs)) * Sign(hs), fv = vs - std::floor(std::fabs(vs)) * Sign(vs);
    RValue_SetReal(Game_ArrayWrite(*fraction, 0), fh);
    RValue_SetReal(Game_ArrayWrite(*fraction, 1), fv);
    const double hStep = hs - fh, vStep = vs - fv;
    // These hold the whole-pixel step, while `spd` keeps the true speed that the next step
    // accelerates from.
    SetVar(self, gamevar::hspd, hStep);
    SetVar(self, gamevar::vspd, vStep);

    // The riders move first, by the platform's own step; one hanging over an edge stays behind.
    frame.Line(44);
    for (int i = 0; i < n; ++i) {
        const RValue c = rider(i);
        if (IsDrone(self, other, c)) continue;
        const Box b = BoxOf(c);
        if (Game_Lt(b.bottom, me.top) && Game_Ge(b.left, me.left) && Game_Le(b.right, me.right)) {
            SetBuiltinOf(c, gamevar::x, BuiltinOf(c, gamevar::x) + hStep);
            SetBuiltinOf(c, gamevar::y, BuiltinOf(c, gamevar::y) + vStep);
        }
    }
    frame.Line(52);
    Game_SetBuiltin(self, gamevar::x, RValue(x + hStep));
    Game_SetBuiltin(self, gamevar::y, RValue(y + vStep));
}

GAME_EVENT(oPlatformParent, Draw_0) {
    GameFrame frame(kEntry_oPlatformParent_Draw_0);
    Game_CallDirect(F_DrawSelf, "draw_self", self, other, Game_Scratch(kEntry_oPlatformParent_Draw_0));
}

GAME_EVENT(oPlatformParent, CleanUp_0) {
    GameFrame frame(kEntry_oPlatformParent_CleanUp_0);
    // Data structure lists are not released with the instance that made them, so both lists from
    // Create are destroyed here.
    RValue r, path = *Game_SelfVar(self, gamevar::path), list = *Game_SelfVar(self, gamevar::charList);
    Game_Call(self, other, r, gamefn::ds_list_destroy, {&path});
    Game_Call(self, other, r, gamefn::ds_list_destroy, {&list});
}

GAME_EVENT(oPlatformParent, PreCreate_0) {
    GameFrame frame(kEntry_oPlatformParent_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oElevator, Create_0) {
    GameFrame frame(kEntry_oElevator_Create_0);
    Direct_EventInherited(self, other);
    frame.Line(2);
    // Keeps the sprite from animating by itself; the frame changes only when image_index is set.
    Game_SetBuiltin(self, gamevar::image_speed, RValue(0.0));
}

GAME_EVENT(oElevator, PreCreate_0) {
    GameFrame frame(kEntry_oElevator_PreCreate_0);
    Direct_EventInherited(self, other);
}
