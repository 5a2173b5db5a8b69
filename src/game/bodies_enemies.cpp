// The enemy parent, the grunt, the drone and its projectile. Every enemy carries hit points, a kind code,
// speed fields, sub-pixel remainders and an activity flag tied to view 0; the parent's Step removes it
// when its hit points are gone. The drone flies the motion grid towards the player, takes a post beside
// and above the player and fires slow shots that the companion's shield or the player pay for.
#include "game/game_code.h"

#include <cmath>

#include "core/variable_ids.h"
#include "draw/fn_graphic.h"
#include "game/body_calls.h"
#include "lib/fn_math.h"
#include "world/builtins.h"
#include "world/misc_builtins.h"

using namespace gamenum;

namespace {
constexpr int kObjCtrl = 0, kObjPlayer = 2, kObjCompanion = 3, kObjCompShield = 4, kObjWall = 15;
constexpr int kObjEnemyDrone = 22, kObjEnemyDroneProj = 23;
constexpr double kNoone = -4;

bool Paused() { return Game_Truth(OtherVar(kObjCtrl, gamevar::pause)); }

double PointDistance(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    RValue a(x1), b(y1), c(x2), d(y2);
    return CallReal(self, other, gamefn::point_distance, {&a, &b, &c, &d});
}
double PointDirection(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    RValue a(x1), b(y1), c(x2), d(y2), r;
    Game_CallDirect(F_PointDirection, "point_direction", self, other, r, {&a, &b, &c, &d});
    return Game_Real(r);
}
// A new [x, y].
RValue Pair(CInstance* self, CInstance* other, double x, double y) {
    RValue a(x), b(y), pair;
    Game_NewArray(self, other, pair, {&a, &b});
    return pair;
}
double Element(RValue& array, int32_t i) {
    const RValue* e = Game_ArrayRead(array, i);
    return e ? Game_Real(*e) : 0.0;
}
}  // namespace

GAME_EVENT(oEnemyParent, Create_0) {
    GameFrame frame(kEntry_oEnemyParent_Create_0);
    SetVar(self, gamevar::hp, 10);
    SetVar(self, gamevar::type, -1);
    SetVar(self, gamevar::spd, 0);
    SetVar(self, gamevar::hspd, 0);
    SetVar(self, gamevar::vspd, 0);
    RValue fraction = Pair(self, other, 0, 0);
    Game_Assign(Game_SelfVar(self, gamevar::fraction), fraction);
    SetVar(self, gamevar::active, 0);
}

// No pause test: an enemy out of hit points goes even while the game is paused.
GAME_EVENT(oEnemyParent, Step_0) {
    GameFrame frame(kEntry_oEnemyParent_Step_0);
    if (Game_Le(Var(self, gamevar::hp), 0)) Destroy(self, other);
}

GAME_EVENT(oEnemyParent, Other_40) {
    GameFrame frame(kEntry_oEnemyParent_Other_40);
    SetVar(self, gamevar::active, 0);
}

GAME_EVENT(oEnemyParent, Other_50) {
    GameFrame frame(kEntry_oEnemyParent_Other_50);
    if (!Game_Truth(*Game_SelfVar(self, gamevar::active))) SetVar(self, gamevar::active, 1);
}

GAME_EVENT(oEnemyParent, PreCreate_0) {
    GameFrame frame(kEntry_oEnemyParent_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oEnemyGrunt, Create_0) {
    GameFrame frame(kEntry_oEnemyGrunt_Create_0);
    Direct_EventInherited(self, other);
    SetVar(self, gamevar::type, 0);
}

GAME_EVENT(oEnemyGrunt, PreCreate_0) {
    GameFrame frame(kEntry_oEnemyGrunt_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oEnemyDrone, Create_0) {
    GameFrame frame(kEntry_oEnemyDrone_Create_0);
    Direct_EventInherited(self, other);
    SetVar(self, gamevar::type, 1);
    Game_Call(self, other, *Game_SelfVar(self, gamevar::path), gamefn::path_add);
    Game_Call(self, other, *Game_SelfVar(self, gamevar::nodeList), gamefn::ds_list_create);
    SetVar(self, gamevar::refreshTimer, 0);
    SetVar(self, gamevar::shootTimer, 0);
}

GAME_EVENT(oEnemyDrone, Step_0) {
    GameFrame frame(kEntry_oEnemyDrone_Step_0);
    if (Paused()) return;
    Direct_EventInherited(self, other);  // may mark the drone destroyed; the rest still runs

    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
    const double px = BuiltinOf(kObjPlayer, gamevar::x), py = BuiltinOf(kObjPlayer, gamevar::y);
    RValue path = *Game_SelfVar(self, gamevar::path), r;

    // The grid path is recomputed every 31st frame. A drone that the parent's step has just destroyed
    // has released its path with its list (Clean Up): there is no path left to compute.
    if (Game_Eq(Var(self, gamevar::refreshTimer), 0)) {
        if (!Game_Eq(Var(self, gamevar::nodeList), -1)) {
            RValue grid = *Game_GlobalVar(gamevar::mpGrid), sx(x), sy(y), gx(px), gy(py - 16), diagonal(1.0);
            Game_Call(self, other, r, gamefn::mp_grid_path, {&grid, &path, &sx, &sy, &gx, &gy, &diagonal});
        }
        SetVar(self, gamevar::refreshTimer, 30);
    } else {
        SetVar(self, gamevar::refreshTimer, Var(self, gamevar::refreshTimer) - 1);
    }

    // Firing: in range it shoots and reloads; out of range the timer stays 0 and it tries again next frame.
    if (Game_Eq(Var(self, gamevar::shootTimer), 0)) {
        if (Game_Le(PointDistance(self, other, x, y, px, py), 96)) {
            RValue obj(kObjEnemyDroneProj), sx(x), sy(y), speed(1.0), dir(PointDirection(self, other, x, y, px, py));
            Game_CallScript(tkl_Script_projectileCreate, self, other, r, {&obj, &sx, &sy, &speed, &dir});
            SetVar(self, gamevar::shootTimer, 75);
        }
    } else {
        SetVar(self, gamevar::shootTimer, Var(self, gamevar::shootTimer) - 1);
    }

    if (Game_Eq(Var(self, gamevar::nodeList), -1)) return;  // cleaned up
    RValue list = *Game_SelfVar(self, gamevar::nodeList);

    // Near enough: a post beside and above the player, straight there when the way is clear, else the path.
    RValue length(CallReal(self, other, gamefn::path_get_length, {&path})), lo(1.0), hi(200.0), between;
    Game_CallScript(tkl_Script_isBetween, self, other, between, {&length, &lo, &hi});
    if (Game_Truth(between)) {
        RValue player = Pair(self, other, px, py);
        const double p0 = Element(player, 0), p1 = Element(player, 1);
        const double side = Game_Lt(x, p0) ? -1 : 1;
        double offset = 64;
        RValue post = Pair(self, other, p0 + side * offset, p1 - 48);
        for (;;) {
            RValue x1(p0), y1(p1), x2(Element(post, 0)), y2(Element(post, 1)), wall(kObjWall), no(0.0), yes(1.0);
            if (Game_Eq(CallReal(self, other, gamefn::collision_rectangle, {&x1, &y1, &x2, &y2, &wall, &no, &yes}), kNoone))
                break;
            if (Game_Lt(offset, -64)) break;
            offset -= 32;
            post = Pair(self, other, p0 - side * offset, p1 - 48);
        }
        RValue x1(x), y1(y), x2(Element(post, 0)), y2(Element(post, 1)), wall(kObjWall), no(0.0), yes(1.0);
        if (Game_Eq(CallReal(self, other, gamefn::collision_line, {&x1, &y1, &x2, &y2, &wall, &no, &yes}), kNoone)) {
            Game_Call(self, other, r, gamefn::ds_list_clear, {&list});
            Game_Call(self, other, r, gamefn::ds_list_add, {&list, &post});
        } else {
            const double n = CallReal(self, other, gamefn::path_get_number, {&path});
            Game_Call(self, other, r, gamefn::ds_list_clear, {&list});
            for (int i = 1; Game_Lt(i, n); ++i) {
                RValue index(i);
                const double nx = CallReal(self, other, gamefn::path_get_point_x, {&path, &index});
                const double ny = CallReal(self, other, gamefn::path_get_point_y, {&path, &index});
                RValue node = Pair(self, other, nx, ny);
                Game_Call(self, other, r, gamefn::ds_list_add, {&list, &node});
            }
        }
    }

    // Following the list: the first node, or the second once it is near; easing in at the last one.
    double size = CallReal(self, other, gamefn::ds_list_size, {&list});
    if (Game_Gt(size, 0)) {
        RValue zero(0.0), node;
        Game_Call(self, other, node, gamefn::ds_list_find_value, {&list, &zero});
        double nx = Element(node, 0), ny = Element(node, 1);
        double distance = PointDistance(self, other, x, y, nx, ny);
        size = CallReal(self, other, gamefn::ds_list_size, {&list});
        if (Game_Gt(size, 1)) {
            RValue one(1.0), node2;
            Game_Call(self, other, node2, gamefn::ds_list_find_value, {&list, &one});
            const double n2x = Element(node2, 0), n2y = Element(node2, 1);
            const double distance2 = PointDistance(self, other, x, y, n2x, n2y);
            if (Game_Le(distance2, 16) || Game_Lt(distance, Var(self, gamevar::spd))) {
                Game_Call(self, other, r, gamefn::ds_list_delete, {&list, &zero});
                nx = n2x, ny = n2y, distance = distance2;
            }
        }
        RValue angle(PointDirection(self, other, x, y, nx, ny));
        if (Game_Eq(size, 1) && Game_Lt(distance, 8)) {
            SetVar(self, gamevar::spd, 0);
            RValue ax(x), ay(y), tx(nx), ty(ny), tenth(0.1);
            SetBuiltin(self, gamevar::x, CallReal(self, other, gamefn::lerp, {&ax, &tx, &tenth}));
            SetBuiltin(self, gamevar::y, CallReal(self, other, gamefn::lerp, {&ay, &ty, &tenth}));
        } else {
            SetVar(self, gamevar::spd, Approach(self, other, Var(self, gamevar::spd), 1.5, 0.15));
        }
        RValue spd(Var(self, gamevar::spd)), dist(distance);
        Game_CallDirect(F_Min, "min", self, other, r, {&spd, &dist});
        Game_Assign(Game_SelfVar(self, gamevar::spd), r);
        RValue_SetReal(&spd, Var(self, gamevar::spd));
        Game_CallDirect(F_LengthDirX, "lengthdir_x", self, other, r, {&spd, &angle});
        Game_Assign(Game_SelfVar(self, gamevar::hspd), r);
        Game_CallDirect(F_LengthDirY, "lengthdir_y", self, other, r, {&spd, &angle});
        Game_Assign(Game_SelfVar(self, gamevar::vspd), r);
    } else {
        SetVar(self, gamevar::hspd, Approach(self, other, Var(self, gamevar::hspd), 0, 0.2));
        SetVar(self, gamevar::vspd, Approach(self, other, Var(self, gamevar::vspd), 0, 0.2));
    }

    // Whole pixels move; the remainders wait in fraction.
    RValue* fraction = Game_SelfVar(self, gamevar::fraction);
    const double h = Var(self, gamevar::hspd) + Element(*fraction, 0);
    const double v = Var(self, gamevar::vspd) + Element(*fraction, 1);
    const double fh = h - std::floor(std::fabs(h)) * Sign(h), fv = v - std::floor(std::fabs(v)) * Sign(v);
    RValue_SetReal(Game_ArrayWrite(*fraction, 0), fh);
    RValue_SetReal(Game_ArrayWrite(*fraction, 1), fv);
    SetVar(self, gamevar::hspd, h - fh);
    SetVar(self, gamevar::vspd, v - fv);

    // Drones block each other: no move onto another one.
    const double cx = Builtin(self, gamevar::x), cy = Builtin(self, gamevar::y);
    const double dx = Var(self, gamevar::hspd), dy = Var(self, gamevar::vspd);
    if (!PlaceMeeting(self, other, cx + dx, cy + dy, kObjEnemyDrone)) {
        SetBuiltin(self, gamevar::x, cx + dx);
        SetBuiltin(self, gamevar::y, cy + dy);
    }
}

GAME_EVENT(oEnemyDrone, Draw_0) {
    GameFrame frame(kEntry_oEnemyDrone_Draw_0);
    RValue r;
    Game_CallDirect(F_DrawSelf, "draw_self", self, other, r);
}

GAME_EVENT(oEnemyDrone, CleanUp_0) {
    GameFrame frame(kEntry_oEnemyDrone_CleanUp_0);
    RValue path = *Game_SelfVar(self, gamevar::path), list = *Game_SelfVar(self, gamevar::nodeList), r;
    Game_Call(self, other, r, gamefn::path_delete, {&path});
    Game_Call(self, other, r, gamefn::ds_list_destroy, {&list});
    SetVar(self, gamevar::nodeList, -1);
}

GAME_EVENT(oEnemyDrone, PreCreate_0) {
    GameFrame frame(kEntry_oEnemyDrone_PreCreate_0);
    Direct_EventInherited(self, other);
}

// A shot that meets a wall, the shield and the player in one frame costs the shield and the player a
// point each. The runner lets an ended instance meet nothing, so both hits are found before anything
// ends the shot: a shot on a wall is tested where it stands, since the parent ends it there unmoved.
GAME_EVENT(oEnemyDroneProj, Step_0) {
    GameFrame frame(kEntry_oEnemyDroneProj_Step_0);
    if (Paused()) return;
    bool shield = false, player = false;
    auto test = [&] {
        const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
        shield = PlaceMeeting(self, other, x, y, kObjCompShield);
        player = PlaceMeeting(self, other, x, y, kObjPlayer);
    };
    const bool onWall = PlaceMeeting(self, other, Builtin(self, gamevar::x), Builtin(self, gamevar::y), kObjWall);
    if (onWall) test();
    Direct_EventInherited(self, other);
    if (!onWall) test();
    if (shield && !Game_Truth(OtherVar(kObjCompShield, gamevar::shutDown))) {
        Game_SetOtherVar(kObjCompanion, gamevar::shieldStrength, RValue(OtherVar(kObjCompanion, gamevar::shieldStrength) - 1));
        Game_SetOtherVar(kObjCompanion, gamevar::shieldTimer, RValue(60.0));
        Destroy(self, other);
    }
    if (player) {
        Game_SetOtherVar(kObjPlayer, gamevar::hp, RValue(OtherVar(kObjPlayer, gamevar::hp) - 1));
        Destroy(self, other);
    }
}

GAME_EVENT(oEnemyDroneProj, PreCreate_0) {
    GameFrame frame(kEntry_oEnemyDroneProj_PreCreate_0);
    Direct_EventInherited(self, other);
}
