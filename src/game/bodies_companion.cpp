// The companion and its shield: the mode wheel and direct mode keys, the timers, candidate targets and
// the table of walking paths to them, the four modes, following the player, flying along the node list
// in whole pixels, its drawing and overlays, and the shield's opening and closing. The companion's
// lists, grid and paths are let go when the instance goes (room end, restart, destroy).
#include "game/game_code.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "draw/fn_graphic.h"
#include "game/body_calls.h"
#include "game/game_link.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"
#include "lib/fn_debug.h"
#include "lib/math_direct.h"
#include "core/instance_fwd.h"
#include "world/builtins.h"
#include "world/misc_builtins.h"
#include "world/instance.h"
#include "world/path.h"

using namespace gamenum;

namespace {
constexpr int kObjCtrl = 0, kObjPlayer = 2, kObjCompanion = 3, kObjCompShield = 4, kObjCompProjectile = 6;
constexpr int kObjPickupParent = 8, kObjTriggerParent = 13, kObjWall = 15, kObjEnemyParent = 20;
constexpr int kSprCompShield = 2, kSprCompShieldAnim = 3, kSprCompIcons = 5, kSprCompTarget = 6;
// Marks an empty target or table row, and is what the collision queries return when they meet
// nothing.
constexpr double kNoone = -4;
constexpr int kRows = 20;           // rows of the path table
constexpr int kCycleRows = 19;      // rows the target cycling looks at
// Lies far above the 300 limit for a usable path, so an ascending sort puts empty rows after the
// reachable ones.
constexpr double kNoPath = 10000;   // length of an empty row
constexpr double kWhite = 16777215, kSonarColour = 16776960;

// ---- variables ----
double CtrlVar(int var) { return OtherVar(kObjCtrl, var); }

// ---- calls ----
double Lerp(CInstance* self, CInstance* other, double a, double b, double t) {
    RValue ra(a), rb(b), rt(t);
    return CallReal(self, other, gamefn::lerp, {&ra, &rb, &rt});
}
double Distance(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    RValue a(x1), b(y1), c(x2), d(y2);
    return CallReal(self, other, gamefn::point_distance, {&a, &b, &c, &d});
}
double Fps(CInstance* self, CInstance* other) {
    // Argument 0 asks for the speed in frames per second. Callers scale waits by it: at 60, a
    // quarter of it gives a refresh every 15 steps or so.
    RValue fps(0.0);
    return CallReal(self, other, gamefn::game_get_speed, {&fps});
}
// The target exists and is an instance of a child of `kind`.
bool LiveOfKind(CInstance* self, CInstance* other, double target, int kind) {
    // Existence comes first, since the object index is then read from the instance itself.
    if (!Exists(self, other, target)) return false;
    RValue object(BuiltinOf(target, gamevar::object_index)), parent(kind);
    // object_is_ancestor looks at parents alone, so an instance of the `kind` object itself does
    // not pass.
    return Game_Truth(CallReal(self, other, gamefn::object_is_ancestor, {&object, &parent}));
}
// collision_line / collision_rectangle against walls: true when a wall is met.
bool WallOnLine(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    // `no` asks for bounding boxes instead of precise shapes, and `yes` leaves the calling
    // instance out of the test.
    RValue a(x1), b(y1), c(x2), d(y2), wall(kObjWall), no(0.0), yes(1.0);
    return !Game_Eq(CallReal(self, other, gamefn::collision_line, {&a, &b, &c, &d, &wall, &no, &yes}), kNoone);
}
bool WallInRectangle(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2) {
    RValue a(x1), b(y1), c(x2), d(y2), wall(kObjWall), no(0.0), yes(1.0);
    return !Game_Eq(CallReal(self, other, gamefn::collision_rectangle, {&a, &b, &c, &d, &wall, &no, &yes}), kNoone);
}
RValue Camera(CInstance* self) {
    RValue cam;
    Game_GetBuiltin(self, gamevar::view_camera, &cam, 0);
    return cam;
}
// The centre of the 320 x 180 view.
void ViewCentre(CInstance* self, CInstance* other, double* cx, double* cy) {
    RValue cam = Camera(self);
    *cx = CallReal(self, other, gamefn::camera_get_view_x, {&cam}) + 160;
    *cy = CallReal(self, other, gamefn::camera_get_view_y, {&cam}) + 90;
}

// ---- paths and the node list ----
void GridPath(CInstance* self, CInstance* other, const RValue& path, double x1, double y1, double x2, double y2) {
    // The route is written into the path passed in, replacing its points, so the caller's path id
    // stays the same. The grid is one global shared by all callers here; the last argument allows
    // diagonal steps.
    RValue grid = *Game_GlobalVar(gamevar::mpGrid), p = path, a(x1), b(y1), c(x2), d(y2), diagonal(1.0);
    RValue r;
    Game_Call(self, other, r, gamefn::mp_grid_path, {&grid, &p, &a, &b, &c, &d, &diagonal});
}
double PathLength(CInstance* self, CInstance* other, const RValue& path) {
    RValue p = path;
    return CallReal(self, other, gamefn::path_get_length, {&p});
}
void AddNode(CInstance* self, CInstance* other, double x, double y) {
    RValue list = *Game_SelfVar(self, gamevar::nodeList), nx(x), ny(y), node, r;
    // A node is a two-element array, x at index 0 and y at 1, which is how Move reads it back.
    Game_NewArray(self, other, node, {&nx, &ny});
    Game_Call(self, other, r, gamefn::ds_list_add, {&list, &node});
}
void ClearNodes(CInstance* self, CInstance* other) {
    RValue list = *Game_SelfVar(self, gamevar::nodeList), r;
    Game_Call(self, other, r, gamefn::ds_list_clear, {&list});
}
// The node list becomes the path's points after its first (the companion's own position).
void FillNodes(CInstance* self, CInstance* other, const RValue& path) {
    RValue p = path;
    const double n = CallReal(self, other, gamefn::path_get_number, {&p});
    ClearNodes(self, other);
    // Starts at 1 to skip the starting point. A path of four points gives three nodes; one with a
    // single point or none leaves the list empty, and Move then slows to a halt.
    for (double i = 1; Game_Lt(i, n); ++i) {
        RValue index(i);
        const double px = CallReal(self, other, gamefn::path_get_point_x, {&p, &index});
        const double py = CallReal(self, other, gamefn::path_get_point_y, {&p, &index});
        AddNode(self, other, px, py);
    }
}
void SingleNode(CInstance* self, CInstance* other, double x, double y) {
    ClearNodes(self, other);
    AddNode(self, other, x, y);
}

// ---- the path table ----
int32_t TableIndex(CInstance* self) { return RValue_ToInt32(Game_SelfVar(self, gamevar::pathsGrid)); }
RValue* Cell(CInstance* self, int column, int row) { return DsGrid_GetDirect(TableIndex(self), column, row); }
void SetCell(CInstance* self, int column, int row, const RValue& v) { DsGrid_SetDirect(TableIndex(self), column, row, &v); }
double CellReal(CInstance* self, int column, int row) { return Game_Real(*Cell(self, column, row)); }

// ---- the shield ----
// Every shield that is not shutting down plays its opening backwards and goes at its end.
void CloseShields(CInstance* self, CInstance* other) {
    // Inside the loop self is the shield and other the companion.
    for (GameWith w(self, other, kObjCompShield); w.Next();) {
        // This function runs in every step outside mode 3. Without the check the closing animation
        // would be set back to its last frame each time and never end.
        if (Game_Truth(Var(self, gamevar::shutDown))) continue;
        SetVar(self, gamevar::shutDown, 1);
        SetBuiltin(self, gamevar::sprite_index, kSprCompShieldAnim);
        // Starting on the last frame with speed -1 runs the animation backwards; at its end
        // Other_7 sees shutDown and destroys the shield.
        SetBuiltin(self, gamevar::image_index, Builtin(self, gamevar::image_number) - 1);
        SetBuiltin(self, gamevar::image_speed, -1);
    }
}

// ---- Step blocks ----
void ModeWheel(CInstance* self, CInstance* other) {
    if (!Game_Truth(Var(self, gamevar::selectState))) {
        const double ease = Var(self, gamevar::menuEase);
        // Each step removes 30% of what is left: 1, 0.7, 0.49 and so on. After nine steps the
        // value is about 0.04, below the cut-off, and the tenth sets it to exactly 0, which ends
        // the wheel's drawing.
        SetVar(self, gamevar::menuEase, Game_Gt(ease, 0.05) ? Lerp(self, other, ease, 0, 0.3) : 0);
        return;
    }
    const double ease = Var(self, gamevar::menuEase);
    // The mirror of the closing case. From 0 it reaches about 0.96 in nine steps and is set to
    // exactly 1 in the tenth. The easing alone would only come near 1, and the next test needs the
    // exact value.
    SetVar(self, gamevar::menuEase, Game_Lt(ease, 0.95) ? Lerp(self, other, ease, 1, 0.3) : 1);
    // Until the wheel is fully open neither the mouse nor the mode keys below are read.
    if (!Game_Eq(Var(self, gamevar::menuEase), 1)) return;

    // Kept so that the block further down can tell a real change of mode from choosing the current
    // one again.
    const double previous = Var(self, gamevar::useState);
    double cx = 0, cy = 0;
    ViewCentre(self, other, &cx, &cy);
    const double mx = Builtin(self, gamevar::mouse_x), my = Builtin(self, gamevar::mouse_y);
    RValue d(Distance(self, other, cx, cy, mx, my)), low(30.0), high(50.0);
    // The mouse picks a mode only in a ring around the view's centre, with 30 and 50 pixels as its
    // bounds.
    if (Game_Truth(ScriptReal(tkl_Script_isBetween, self, other, {&d, &low, &high}))) {
        // Adding 45 centres each quarter on an axis instead of starting it there. A direction of
        // 80 gives 125, and the whole quotient by 90 is 1. A direction of 350 gives 395 and
        // quotient 4, one past the last icon, which is why the result goes through wrap with
        // bounds 0 and 4.
        const float direction = Math_PointDirection(float(cx), float(cy), float(mx), float(my)) + 45.0f;
        RValue q(double(Game_IntDiv(RValue(double(direction)), RValue(90.0)))), zero(0.0), four(4.0);
        SetVar(self, gamevar::menuSelection, ScriptReal(tkl_Script_wrap, self, other, {&q, &zero, &four}));
        RValue left(1.0);
        if (Game_Truth(CallReal(self, other, gamefn::mouse_check_button_pressed, {&left}))) {
            SetVar(self, gamevar::selectState, 0);
            // Icons count from 0 and modes from 1, so icon 2 selects mode 3.
            SetVar(self, gamevar::useState, Var(self, gamevar::menuSelection) + 1);
        }
    } else {
        // Outside the ring no icon is highlighted, and a click there changes nothing.
        SetVar(self, gamevar::menuSelection, -1);
    }
    const int kKeys[] = {gamevar::bSelect0, gamevar::bSelect1, gamevar::bSelect2, gamevar::bSelect3};
    for (int i = 0; i < 4; ++i) {
        // The loop does not stop at the first key: with two down in one step the higher mode wins,
        // and a key also overrides a click made in the same step.
        if (!Game_Truth(CtrlVar(kKeys[i]))) continue;
        SetVar(self, gamevar::useState, i + 1);
        SetVar(self, gamevar::menuSelection, i);
        SetVar(self, gamevar::selectState, 0);
    }
    if (!Game_Eq(Var(self, gamevar::useState), previous)) {
        // The old target belongs to another kind of object, so it is dropped. Setting
        // refreshTargets to 0 makes RefreshTargets, which runs later in this same step, scan for
        // the new kind at once. Choosing the current mode again skips this and keeps the target.
        SetVar(self, gamevar::target, kNoone);
        SetVar(self, gamevar::refreshTargets, 0);
        SetVar(self, gamevar::selectState, 0);
        SetVar(self, gamevar::state, 0);
        if (Game_Eq(Var(self, gamevar::useState), 4)) SetVar(self, gamevar::sonarPulse, 0);
    }
    RValue* growth = Game_SelfVar(self, gamevar::menuSelectionEase);
    for (int i = 0; i < 4; ++i) {
        const double now = Game_Real(*Game_ArrayRead(*growth, i));
        // The highlighted icon eases towards 0.1 of extra scale and the others back to 0, by 15%
        // of the gap per step: the first step from 0 gives 0.015.
        const double to = Game_Eq(Var(self, gamevar::menuSelection), i) ? 0.1 : 0;
        const double next = Lerp(self, other, now, to, 0.15);
        RValue_SetReal(Game_ArrayWrite(*Game_SelfVar(self, gamevar::menuSelectionEase), i), next);
    }
}

void CommandsAndTimers(CInstance* self, CInstance* other) {
    if (Game_Truth(CtrlVar(gamevar::bControl))) {
        SetVar(self, gamevar::selectState, Game_Truth(Var(self, gamevar::selectState)) ? 0 : 1);
        // With no selection, a wheel closed by this key fades without singling out an icon in
        // Draw_73.
        SetVar(self, gamevar::menuSelection, -1);
    }
    SetVar(self, gamevar::floatTimer, Var(self, gamevar::floatTimer) + 1);
    // Dividing by 25 makes one bob last about 157 steps, and the factor 2 keeps it within 2 pixels
    // either way. The offset is used for drawing, the shot's start and the shield, never for the
    // companion's own y.
    RValue angle(Var(self, gamevar::floatTimer) / 25);
    SetVar(self, gamevar::floatPos, CallReal(self, other, gamefn::sin, {&angle}) * 2);
    SetVar(self, gamevar::crossHairPulse, Var(self, gamevar::crossHairPulse) + 1);
    if (Game_Gt(Var(self, gamevar::shootTimer), 0)) SetVar(self, gamevar::shootTimer, Var(self, gamevar::shootTimer) - 1);
    // Strength returns one point at a time up to 5. A gain sets the timer to 60, which takes 60
    // steps to reach 0, and the step after that grants the next point. At full strength the timer
    // rests at 0.
    if (Game_Eq(Var(self, gamevar::shieldTimer), 0)) {
        if (Game_Lt(Var(self, gamevar::shieldStrength), 5)) {
            SetVar(self, gamevar::shieldStrength, Var(self, gamevar::shieldStrength) + 1);
            SetVar(self, gamevar::shieldTimer, 60);
        }
    } else {
        SetVar(self, gamevar::shieldTimer, Var(self, gamevar::shieldTimer) - 1);
    }
    if (Game_Gt(Var(self, gamevar::returnTimer), 0)) SetVar(self, gamevar::returnTimer, Var(self, gamevar::returnTimer) - 1);
    // Called last so that a press of the control key above already counts in this step.
    ModeWheel(self, other);
}

int CandidateKind(double useState) {
    if (Game_Eq(useState, 4)) return kObjPickupParent;
    if (Game_Eq(useState, 2) || Game_Eq(useState, 3)) return kObjEnemyParent;
    // Mode 1 lands here, together with any value outside 2 to 4.
    return kObjTriggerParent;
}

// Height of the flank point over (negative) or under an enemy of that type.
double FlankDy(double type) {
    // With y growing downwards, a length of -60 at 30 degrees gives +30, a point under the enemy;
    // +60 gives -30, a point over it. Other types get no height offset.
    if (Game_Eq(type, 1)) return Math_LengthDirY(-60, 30);
    if (Game_Eq(type, 0) || Game_Eq(type, 2)) return Math_LengthDirY(60, 30);
    return 0;
}

void RefreshTargets(CInstance* self, CInstance* other) {
    // Between scans the list keeps its earlier contents; PruneCandidates removes the instances
    // that have gone meanwhile.
    if (!Game_Eq(Var(self, gamevar::refreshTargets), 0)) {
        SetVar(self, gamevar::refreshTargets, Var(self, gamevar::refreshTargets) - 1);
        return;
    }
    const int kind = CandidateKind(Var(self, gamevar::useState));
    SetVar(self, gamevar::refreshTargets, Fps(self, other) / 4);
    RValue list = *Game_SelfVar(self, gamevar::targetList), r;
    // The collision list calls add to what is already in the list, so it has to be emptied first.
    Game_Call(self, other, r, gamefn::ds_list_clear, {&list});
    RValue cam = Camera(self);
    const double vx = CallReal(self, other, gamefn::camera_get_view_x, {&cam});
    const double vy = CallReal(self, other, gamefn::camera_get_view_y, {&cam});
    RValue object(kind), no(0.0), yes(1.0);
    double count = 0;
    // Modes 1 to 3 take candidates anywhere in the 320 x 180 view; mode 4 takes those within 96
    // pixels of the companion, on screen or not.
    if (!Game_Eq(Var(self, gamevar::useState), 4)) {
        RValue x1(vx), y1(vy), x2(vx + 320), y2(vy + 180);
        count = CallReal(self, other, gamefn::collision_rectangle_list, {&x1, &y1, &x2, &y2, &object, &no, &yes, &list, &no});
    } else {
        RValue x(Builtin(self, gamevar::x)), y(Builtin(self, gamevar::y)), radius(96.0);
        count = CallReal(self, other, gamefn::collision_circle_list, {&x, &y, &radius, &object, &no, &yes, &list, &no});
    }
    const double target = Var(self, gamevar::target);
    // When the target is lost and something else is in range, a zero refreshPath makes
    // RefreshPathTable rebuild the table in this same step, where a new target can be chosen. With
    // nothing in range the target is cleared here.
    if (!LiveOfKind(self, other, target, kind)) {
        if (Game_Gt(count, 0)) SetVar(self, gamevar::refreshPath, 0);
        else SetVar(self, gamevar::target, kNoone);
    }
}

void PruneCandidates(CInstance* self, CInstance* other) {
    RValue list = *Game_SelfVar(self, gamevar::targetList);
    double i = 0;
    // The size is asked again on each pass because the loop may shorten the list.
    while (Game_Lt(i, CallReal(self, other, gamefn::ds_list_size, {&list}))) {
        RValue index(i), id, r;
        Game_Call(self, other, id, gamefn::ds_list_find_value, {&list, &index});
        if (Exists(self, other, Game_Real(id))) {
            // The index moves on past kept entries only. Deleting shifts the rest down: in [a,
            // gone, b], removing index 1 puts b at 1, and advancing as well would skip it.
            ++i;
            continue;
        }
        RValue text, prefix;
        Game_Call(self, other, text, gamefn::string, {&id});
        RValue_SetString(&prefix, (std::string("Deleted: ") + RValue_GetText(&text)).c_str());
        Game_CallDirect(F_ShowDebugMessage, "show_debug_message", self, other, r, {&prefix});
        Game_Call(self, other, r, gamefn::ds_list_delete, {&list, &index});
    }
}

void CycleTargets(CInstance* self, CInstance* other) {
    // The two keys cancel out, so pressing both in one step changes nothing.
    const double d = CtrlVar(gamevar::bTargetN) - CtrlVar(gamevar::bTargetP);
    if (Game_Eq(d, 0)) return;
    const double previous = Var(self, gamevar::target);
    // Ends up as the number of filled rows before the first empty one; cycling stays within these.
    int n = kCycleRows;
    for (int row = 0; row < kCycleRows; ++row)
        if (Game_Eq(CellReal(self, 0, row), kNoone)) {
            n = row;
            break;
        }
    if (n > 0) {
        // -1 stands for no place in the table, either because there is no target or because the
        // search of column 0 did not find it.
        double row = -1;
        if (!Game_Eq(previous, kNoone)) {
            RValue grid = *Game_SelfVar(self, gamevar::pathsGrid), zero(0.0), last(double(kRows - 1)), value(previous);
            row = CallReal(self, other, gamefn::ds_grid_value_y, {&grid, &zero, &zero, &zero, &last, &value});
        }
        if (Game_Eq(row, -1)) {
            // Without a starting row, next begins at the first row and previous at the last filled
            // one.
            Game_Assign(Game_SelfVar(self, gamevar::target), *Cell(self, 0, Game_Eq(d, 1) ? 0 : n - 1));
        } else {
            // Stepping on from row 2 of 3 asks for row 3, and stepping back from row 0 asks for
            // -1; wrap gets the bounds 0 and n to bring such values back into the table.
            RValue next(row + d), zero(0.0), rows(static_cast<double>(n));
            const double wrapped = ScriptReal(tkl_Script_wrap, self, other, {&next, &zero, &rows});
            Game_Assign(Game_SelfVar(self, gamevar::target), *Cell(self, 0, int(wrapped)));
        }
        // State 0 calls off the trip to the old target, so the mode has to set out again for the
        // new one.
        SetVar(self, gamevar::state, 0);
    }
    // The crosshair's pulse restarts only if the target really differs; with a single candidate,
    // cycling may come back to the same one.
    if (Game_Compare(*Game_SelfVar(self, gamevar::target), RValue(previous)) != 0) SetVar(self, gamevar::crossHairPulse, 0);
}

void RefreshPathTable(CInstance* self, CInstance* other) {
    // Read before the table is rebuilt; it decides at the end whether a new target may be chosen.
    const bool exists = Exists(self, other, Var(self, gamevar::target));
    if (!Game_Eq(Var(self, gamevar::refreshPath), 0)) {
        SetVar(self, gamevar::refreshPath, Approach(self, other, Var(self, gamevar::refreshPath), 0, 1));
        return;
    }
    SetVar(self, gamevar::refreshPath, Fps(self, other) / 4);
    RValue grid = *Game_SelfVar(self, gamevar::pathsGrid), zero(0.0), one(1.0), last(double(kRows - 1)), r;
    RValue noone(kNoone), empty(kNoPath);
    // Column 0 is emptied to noone and column 1 to the no-path length. Column 2 is left out
    // because its paths are refilled below.
    Game_Call(self, other, r, gamefn::ds_grid_set_region, {&grid, &zero, &zero, &zero, &last, &noone});
    Game_Call(self, other, r, gamefn::ds_grid_set_region, {&grid, &one, &zero, &one, &last, &empty});
    RValue list = *Game_SelfVar(self, gamevar::targetList);
    double count = CallReal(self, other, gamefn::ds_list_size, {&list});
    // With no candidates the table stays cleared and the present target and path are left alone.
    if (Game_Eq(count, 0)) return;
    // The table has 20 rows: candidates past the twentieth are left out.
    if (Game_Gt(count, kRows)) count = kRows;
    const double px = BuiltinOf(kObjPlayer, gamevar::x);
    const bool aggressive = Game_Eq(Var(self, gamevar::useState), 2);
    for (int i = 0; Game_Lt(i, count); ++i) {
        RValue index(i), t;
        Game_Call(self, other, t, gamefn::ds_list_find_value, {&list, &index});
        const double id = Game_Real(t);
        const double p0 = BuiltinOf(id, gamevar::x), p1 = BuiltinOf(id, gamevar::y);
        double g0 = p0, g1 = p1;
        if (aggressive) {
            // The goal lies beside the enemy on the player's side. For an enemy of type 0 at (100,
            // 100) with the player to its right, side is 1, dy is -30 and the goal is about (152,
            // 70).
            const double side = Math_Sign(px - p0), dy = FlankDy(OtherVar(id, gamevar::type));
            g0 = p0 + Math_LengthDirX(60, 30) * side;
            g1 = p1 + dy;
            // Looks 8 pixels past the goal for a wall. If one is met, the goal moves to the
            // enemy's own x and 24 pixels back towards it: in the example above, from 70 to 94,
            // just over the enemy.
            if (WallInRectangle(self, other, p0, p1, g0 + side * 8, g1)) {
                g0 = p0;
                g1 = g1 - Math_Sign(dy) * 24;
            }
        }
        RValue path = *Cell(self, 2, i);
        GridPath(self, other, path, Builtin(self, gamevar::x), Builtin(self, gamevar::y), g0, g1);
        const double length = PathLength(self, other, path);
        // Candidates at 300 or more keep the cleared values in columns 0 and 1, so they cannot be
        // picked as targets.
        if (Game_Lt(length, 300)) {
            SetCell(self, 0, i, t);
            SetCell(self, 1, i, RValue(length));
        }
    }
    // A target that still exists is never replaced here. The rows then stay in list order, since
    // the sort below is skipped too.
    if (exists) return;
    RValue ascending(1.0);
    // Sorting by length moves whole rows, so ids and paths stay together and the nearest candidate
    // comes to row 0. The paths change rows, but column 2 still holds the same set.
    Game_Call(self, other, r, gamefn::ds_grid_sort, {&grid, &one, &ascending});
    RValue current = *Game_SelfVar(self, gamevar::pathCurr);
    // pathCurr has its own path, so the old one is deleted before its id is overwritten. It takes
    // a duplicate because the path in row 0 is rewritten at the next refresh and must survive for
    // that.
    Game_Call(self, other, r, gamefn::path_delete, {&current});
    RValue shortest = *Cell(self, 2, 0), copy;
    Game_Call(self, other, copy, gamefn::path_duplicate, {&shortest});
    Game_Assign(Game_SelfVar(self, gamevar::pathCurr), copy);
    if (Game_Lt(PathLength(self, other, copy), 300)) Game_Assign(Game_SelfVar(self, gamevar::target), *Cell(self, 0, 0));
}

void Activate(CInstance* self, CInstance* other) {
    const double target = Var(self, gamevar::target);
    if (!LiveOfKind(self, other, target, kObjTriggerParent)) {
        SetVar(self, gamevar::state, 0);
        SetVar(self, gamevar::target, kNoone);
        // Has the table rebuilt in this step, so a replacement can be chosen without waiting.
        SetVar(self, gamevar::refreshPath, 0);
        return;
    }
    const double t0 = BuiltinOf(target, gamevar::x), t1 = BuiltinOf(target, gamevar::y);
    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
    const RValue pathCurr = *Game_SelfVar(self, gamevar::pathCurr);
    // state equal to useState means the companion is on its way; otherwise it is waiting for the
    // send command.
    if (Game_Eq(Var(self, gamevar::state), Var(self, gamevar::useState))) {
        // Move sets spd to 0 on reaching the last node. Asking for that as well as the distance
        // keeps a trigger from firing while the companion flies past.
        if (Game_Eq(Var(self, gamevar::spd), 0) && Game_Lt(Distance(self, other, x, y, t0, t1), 8)) {
            Game_SetOtherVar(int32_t(target), gamevar::activate, RValue(1.0));
            SetVar(self, gamevar::state, 0);
            // Holds the companion at the trigger: Step_0 does not call FollowPlayer until this has
            // run down, 15 steps later.
            SetVar(self, gamevar::returnTimer, 15);
        }
    } else {
        // While it waits, the route is measured again in each step from where the companion now
        // is, and a target more than 150 away along it is given up.
        GridPath(self, other, pathCurr, x, y, t0, t1);
        if (Game_Gt(PathLength(self, other, pathCurr), 150)) SetVar(self, gamevar::target, kNoone);
    }
    RValue send;
    Game_GetOtherVar(kObjCtrl, gamevar::bSend, &send);
    if (Game_AndOperand(send) && !Game_Eq(Var(self, gamevar::target), kNoone) &&
        !Game_Eq(Var(self, gamevar::state), Var(self, gamevar::useState))) {
        if (Game_Lt(PathLength(self, other, pathCurr), 150)) {
            // The nodes are filled once, on setting out. From then on Move uses them up, and
            // refilling is blocked by the state test above.
            FillNodes(self, other, pathCurr);
            SetVar(self, gamevar::state, Var(self, gamevar::useState));
        } else {
            SetVar(self, gamevar::state, 0);
        }
    }
}

// Heads from (x, y) for the goal (g0, g1) beside the player at (p0, p1): along a path round the walls when
// a wall stands between the companion and the player, else straight.
void GoNearPlayer(CInstance* self, CInstance* other, double x, double y, double p0, double p1, double g0, double g1) {
    // The test line runs to the player and not to the goal beside it.
    if (WallOnLine(self, other, x, y, p0, p1)) {
        // A separate path is used so that the route to the target in pathCurr is not overwritten.
        const RValue pathNeutral = *Game_SelfVar(self, gamevar::pathNeutral);
        GridPath(self, other, pathNeutral, x, y, g0, g1);
        FillNodes(self, other, pathNeutral);
    } else {
        SingleNode(self, other, g0, g1);
    }
}

// The enemy the companion is set on, for the fighting modes.
struct Enemy {
    double id = 0;
    double x = 0, y = 0;
    double distance = 0;  // from the companion
};

// The companion's target while it is a live enemy; otherwise the companion goes back to following (state 0).
bool TargetEnemy(CInstance* self, CInstance* other, Enemy* enemy) {
    const double target = Var(self, gamevar::target);
    if (!LiveOfKind(self, other, target, kObjEnemyParent)) {
        SetVar(self, gamevar::state, 0);
        return false;
    }
    enemy->id = target;
    enemy->x = BuiltinOf(target, gamevar::x);
    enemy->y = BuiltinOf(target, gamevar::y);
    RValue targetId(target);
    // Measured between the bounding boxes, so it comes out shorter than the distance between the
    // two positions.
    enemy->distance = CallReal(self, other, gamefn::distance_to_object, {&targetId});
    return true;
}

void Aggressive(CInstance* self, CInstance* other) {
    Enemy enemy;
    if (!TargetEnemy(self, other, &enemy)) return;
    const double target = enemy.id, t0 = enemy.x, t1 = enemy.y, dist = enemy.distance;
    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
    // Sight is taken from the companion here, while Defensive takes it from the player.
    const bool sight = !WallOnLine(self, other, x, y, t0, t1);
    const double dy = FlankDy(OtherVar(target, gamevar::type));
    const double side = Math_Sign(BuiltinOf(kObjPlayer, gamevar::x) - t0);
    const RValue pathCurr = *Game_SelfVar(self, gamevar::pathCurr);
    // The position to fight from is about 58 pixels beside the enemy on the player's side, and 30
    // over or under it for types 0 to 2.
    GridPath(self, other, pathCurr, x, y, t0 + side * Math_LengthDirX(60, 15), t1 + dy);
    if (Game_Lt(PathLength(self, other, pathCurr), 250)) {
        // Refilled in every step, unlike in Activate and Search, because the goal moves with both
        // the enemy and the player.
        FillNodes(self, other, pathCurr);
        SetVar(self, gamevar::state, Var(self, gamevar::useState));
    } else {
        SetVar(self, gamevar::target, kNoone);
    }
    // The enemy's values were copied above, so a shot can still be fired in the step in which the
    // target was just given up.
    if (!(Game_Eq(Var(self, gamevar::shootTimer), 0) && sight && Game_Lt(dist, 96))) return;
    RValue* stats = Game_SelfVar(self, gamevar::ammoStats);
    const RValue ammo = *Game_ArrayRead(*stats, RValue_ToInt32(Game_SelfVar(self, gamevar::ammoType)));
    // Aims and fires from the height at which the companion is drawn, bobbing included, rounded to
    // a whole pixel.
    RValue raised(y + Var(self, gamevar::floatPos));
    const double sy = CallReal(self, other, gamefn::round, {&raised});
    // Adds up to 2 degrees of spread to either side.
    const double direction = Math_PointDirection(float(x), float(sy), float(t0), float(t1)) + Math_RandomRange(-2, 2);
    RValue object(kObjCompProjectile), px(x), py(sy), speed(8.0), dir(direction), shot;
    Game_CallScript(tkl_Script_projectileCreate, self, other, shot, {&object, &px, &py, &speed, &dir});
    RValue ammoCopy = ammo;
    // In an ammo row, index 1 is the damage given to the shot and index 0 the wait before the next
    // one: type 0 does 0.5 and waits 20 steps.
    Game_SetOtherVar(RValue_ToInt32(&shot), gamevar::dmg, *Game_ArrayRead(ammoCopy, 1));
    Game_Assign(Game_SelfVar(self, gamevar::shootTimer), *Game_ArrayRead(ammoCopy, 0));
}

void Defensive(CInstance* self, CInstance* other) {
    Enemy enemy;
    if (!TargetEnemy(self, other, &enemy)) {
        // With no live enemy to guard against the companion goes back to following, as in the other modes.
        CloseShields(self, other);
        return;
    }
    const double t0 = enemy.x, t1 = enemy.y, dist = enemy.distance;
    const double p0 = BuiltinOf(kObjPlayer, gamevar::x), p1 = BuiltinOf(kObjPlayer, gamevar::y);
    // What matters is whether the enemy can see the player, since that is the line the shield has
    // to block. The distance limit below is still measured from the companion.
    const bool sight = !WallOnLine(self, other, p0, p1, t0, t1);
    const float dir = Math_PointDirection(float(p0), float(p1), float(t0), float(t1));
    if (!(sight && Game_Lt(dist, 150))) {
        SetVar(self, gamevar::state, 0);
        SetVar(self, gamevar::refreshPath, 0);
        CloseShields(self, other);
        return;
    }
    SetVar(self, gamevar::state, Var(self, gamevar::useState));
    // Stands 22 pixels from the player on the line to the enemy: with the player at (100, 100) and
    // the enemy straight to the right, the goal is (122, 100).
    const double g0 = p0 + Math_LengthDirX(22, dir), g1 = p1 + Math_LengthDirY(22, dir);
    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
    GoNearPlayer(self, other, x, y, p0, p1, g0, g1);
    RValue shield(kObjCompShield), r;
    Game_CallDirect(F_InstanceExists, "instance_exists", self, other, r, {&shield});
    // A shield that is still closing counts as existing, so a new one cannot open until it is
    // gone. With no strength left none is made.
    if (!Game_Truth(r) && Game_Gt(Var(self, gamevar::shieldStrength), 0)) {
        RValue cx(x), cy(y), depth(Builtin(self, gamevar::depth));
        Game_Call(self, other, r, gamefn::instance_create_depth, {&cx, &cy, &depth, &shield});
        return;
    }
    for (GameWith w(self, other, kObjCompShield); w.Next();) {
        // Here self is the shield and other the companion. At zero strength only the flag is set,
        // and the shield goes when the animation it is playing ends.
        if (Game_Le(Var(other, gamevar::shieldStrength), 0)) SetVar(self, gamevar::shutDown, 1);
        SetBuiltin(self, gamevar::x, Builtin(other, gamevar::x));
        // Includes the bobbing, so the shield stays centred on the companion as drawn.
        SetBuiltin(self, gamevar::y, Builtin(other, gamevar::y) + Var(other, gamevar::floatPos));
        SetBuiltin(self, gamevar::image_angle, dir);
    }
}

void Search(CInstance* self, CInstance* other) {
    const double pulse = Var(self, gamevar::sonarPulse);
    // Counts up for a second and a half, then starts again at 0: at 60 steps a second it runs from
    // 0 to 90. Draw_73 shows the ring for the early part of each round.
    SetVar(self, gamevar::sonarPulse, Game_Lt(pulse, Fps(self, other) * 1.5) ? pulse + 1 : 0);
    const double target = Var(self, gamevar::target);
    if (!LiveOfKind(self, other, target, kObjPickupParent)) {
        SetVar(self, gamevar::state, 0);
        return;
    }
    const RValue pathCurr = *Game_SelfVar(self, gamevar::pathCurr);
    GridPath(self, other, pathCurr, Builtin(self, gamevar::x), Builtin(self, gamevar::y), BuiltinOf(target, gamevar::x),
             BuiltinOf(target, gamevar::y));
    if (Game_Lt(PathLength(self, other, pathCurr), 200)) {
        // Nodes are taken once per trip. Filling them again in each step would undo what Move has
        // already used up.
        if (!Game_Eq(Var(self, gamevar::state), Var(self, gamevar::useState))) {
            FillNodes(self, other, pathCurr);
            SetVar(self, gamevar::state, Var(self, gamevar::useState));
        }
    } else {
        // A route of 200 or more sends the companion back to following but keeps the target, so it
        // sets out again as soon as the route is short enough.
        SetVar(self, gamevar::state, 0);
    }
}

void FollowPlayer(CInstance* self, CInstance* other) {
    const double p0 = BuiltinOf(kObjPlayer, gamevar::x), p1 = BuiltinOf(kObjPlayer, gamevar::y);
    const double xs = BuiltinOf(kObjPlayer, gamevar::image_xscale);
    // Hovers behind the player's back and above: facing right at (100, 100) gives (82, 80). If a
    // wall lies there or up to 8 pixels beyond, it goes straight above the player instead, to
    // (100, 80).
    double g0 = p0 - xs * 18, g1 = p1 - 20;
    if (WallInRectangle(self, other, p0, p1, g0 - xs * 8, g1)) g0 = p0, g1 = p1 - 20;
    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
    GoNearPlayer(self, other, x, y, p0, p1, g0, g1);
}

void Move(CInstance* self, CInstance* other) {
    RValue list = *Game_SelfVar(self, gamevar::nodeList);
    const double n = CallReal(self, other, gamefn::ds_list_size, {&list});
    if (Game_Gt(n, 0)) {
        const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
        RValue first(0.0), node;
        Game_Call(self, other, node, gamefn::ds_list_find_value, {&list, &first});
        double n0 = Game_Real(*Game_ArrayRead(node, 0)), n1 = Game_Real(*Game_ArrayRead(node, 1));
        double d = Distance(self, other, x, y, n0, n1);
        if (Game_Gt(n, 1)) {
            RValue second(1.0), node2;
            Game_Call(self, other, node2, gamefn::ds_list_find_value, {&list, &second});
            const double m0 = Game_Real(*Game_ArrayRead(node2, 0)), m1 = Game_Real(*Game_ArrayRead(node2, 1));
            const double d2 = Distance(self, other, x, y, m0, m1);
            // Drops the first node once the second is within 16 pixels or the first is nearer than
            // one step of movement. This rounds off corners and avoids circling a node that has in
            // effect been reached.
            if (Game_Le(d2, 16) || Game_Lt(d, Var(self, gamevar::spd))) {
                RValue r;
                Game_Call(self, other, r, gamefn::ds_list_delete, {&list, &first});
                // Steers for the second node at once. n keeps the old count, so the arrival case
                // below cannot apply until the next step.
                n0 = m0, n1 = m1, d = d2;
            }
        }
        const float dir = Math_PointDirection(float(x), float(y), float(n0), float(n1));
        // On the last node within 8 pixels, flight stops and the position closes 10% of the gap
        // per step. The zero speed set here is what Activate takes as arrival.
        if (Game_Eq(n, 1) && Game_Lt(d, 8)) {
            SetVar(self, gamevar::spd, 0);
            SetBuiltin(self, gamevar::x, Lerp(self, other, x, n0, 0.1));
            SetBuiltin(self, gamevar::y, Lerp(self, other, y, n1, 0.1));
        } else {
            // Following cruises at 2 when within 12 pixels of its node and at 2.5 otherwise; the
            // speed changes by at most 0.15 a step towards that.
            const double cruise = Game_Eq(Var(self, gamevar::state), 0) && Game_Lt(d, 12) ? 2 : 2.5;
            SetVar(self, gamevar::spd, Approach(self, other, Var(self, gamevar::spd), cruise, 0.15));
        }
        RValue spd = *Game_SelfVar(self, gamevar::spd), dist(d), least;
        RValue* pair[] = {&spd, &dist};
        // Never moves further than the node's distance, which would overshoot it and turn the
        // companion back.
        Math_Min(least, 2, pair);
        const double speed = Game_Real(least);
        SetVar(self, gamevar::spd, speed);
        SetVar(self, gamevar::hspd, Math_LengthDirX(float(speed), dir));
        SetVar(self, gamevar::vspd, Math_LengthDirY(float(speed), dir));
    } else {
        // With no nodes the last movement dies away by 0.2 a step on each axis.
        SetVar(self, gamevar::hspd, Approach(self, other, Var(self, gamevar::hspd), 0, 0.2));
        SetVar(self, gamevar::vspd, Approach(self, other, Var(self, gamevar::vspd), 0, 0.2));
    }
    // Whole pixels move; the remainders wait in fraction.
    RValue* fraction = Game_SelfVar(self, gamevar::fraction);
    const double h = Var(self, gamevar::hspd) + Game_Real(*Game_ArrayRead(*fraction, 0));
    const double v = Var(self, gamevar::vspd) + Game_Real(*Game_ArrayRead(*fraction, 1));
    // Flooring the absolute value rounds towards zero, so both directions behave alike: 2.75 moves
    // 2 and keeps 0.75, and -2.75 moves -2 and keeps -0.75. Without the kept part, speeds below
    // one pixel would never move the companion.
    const double fh = h - std::floor(std::fabs(h)) * Math_Sign(h), fv = v - std::floor(std::fabs(v)) * Math_Sign(v);
    RValue_SetReal(Game_ArrayWrite(*Game_SelfVar(self, gamevar::fraction), 0), fh);
    RValue_SetReal(Game_ArrayWrite(*Game_SelfVar(self, gamevar::fraction), 1), fv);
    // The speeds are stored as whole numbers from here on; what was cut off is already in
    // fraction.
    SetVar(self, gamevar::hspd, h - fh);
    SetVar(self, gamevar::vspd, v - fv);
    SetBuiltin(self, gamevar::x, Builtin(self, gamevar::x) + (h - fh));
    SetBuiltin(self, gamevar::y, Builtin(self, gamevar::y) + (v - fv));
}

void DrawSprite(CInstance* self, CInstance* other, double sprite, double frame, double x, double y) {
    RValue s(sprite), f(frame), px(x), py(y), r;
    Game_CallDirect(F_DrawSprite, "draw_sprite", self, other, r, {&s, &f, &px, &py});
}

// Lets go of a structure the companion made, when it still exists.
void FreeList(const RValue& v) {
    // A slot that does not hold a number has no list to free, as when Create has not filled it.
    if (v.Kind() != VALUE_REAL) return;
    const int32_t index = RValue_ToInt32(&v);
    if (!DS_List(index)) return;
    RValue arg(static_cast<double>(index)), r;
    F_ds_list_destroy(r, nullptr, nullptr, 1, &arg);
}
void FreePath(const RValue& v) {
    if (v.Kind() == VALUE_REAL) Path_Delete(RValue_ToInt32(&v));
}
}  // namespace

void Companion_InstanceFreed(CInstance* inst) {
    // A persistent companion keeps its lists and paths, as it goes on using them.
    if (!inst || inst->object_index != kObjCompanion || inst->persistent) return;
    QDObjectBase* object = Instance_World()->AsObject(inst);
    if (!object) return;
    // The variables are read straight from the instance's slots.
    auto slot = [&](int var) { return object->GetSlot(Game_VarSlot(var)); };
    FreeList(*slot(gamevar::targetList));
    FreeList(*slot(gamevar::nodeList));
    FreePath(*slot(gamevar::pathCurr));
    FreePath(*slot(gamevar::pathNeutral));
    const RValue* table = slot(gamevar::pathsGrid);
    if (table->Kind() != VALUE_REAL) return;
    const int32_t grid = RValue_ToInt32(table);
    if (!DS_Grid(grid)) return;
    // The row paths go before the grid, since column 2 is the one place where their ids are kept.
    for (int row = 0; row < kRows; ++row) FreePath(*DsGrid_GetDirect(grid, 2, row));
    RValue arg(static_cast<double>(grid)), r;
    F_ds_grid_destroy(r, nullptr, nullptr, 1, &arg);
}

GAME_EVENT(oCompanion, Create_0) {
    GameFrame frame(kEntry_oCompanion_Create_0);
    RValue r;
    Game_Call(self, other, *Game_SelfVar(self, gamevar::targetList), gamefn::ds_list_create);
    SetVar(self, gamevar::pathsGrid, DsGrid_Create(3, kRows));
    for (int i = 0; i < kRows; ++i) {
        SetCell(self, 0, i, RValue(-1.0));
        SetCell(self, 1, i, RValue(kNoPath));
    }
    for (int i = 0; i < kRows; ++i) {
        // One path per row, kept for the companion's whole life and moved between rows by the
        // sort.
        Game_Call(self, other, r, gamefn::path_add);
        SetCell(self, 2, i, r);
    }
    SetVar(self, gamevar::refreshTargets, 0);
    // The first table would wait for this count, but a scan in the first step that finds a
    // candidate sets it to 0.
    SetVar(self, gamevar::refreshPath, 10);
    SetVar(self, gamevar::spd, 0);
    Game_Call(self, other, *Game_SelfVar(self, gamevar::pathCurr), gamefn::path_add);
    Game_Call(self, other, *Game_SelfVar(self, gamevar::pathNeutral), gamefn::path_add);
    Game_Call(self, other, *Game_SelfVar(self, gamevar::nodeList), gamefn::ds_list_create);
    SetVar(self, gamevar::shieldStrength, 5);
    SetVar(self, gamevar::shieldTimer, 0);
    RValue names[5];
    // The order follows the state numbers: 0 is following the player, and 1 to 4 are the modes
    // that Step_0 tells apart.
    const char* const kNames[] = {"Neutral", "Activate", "Aggressive", "Defensive", "Search"};
    for (int i = 0; i < 5; ++i) RValue_SetString(&names[i], kNames[i]);
    RValue stateStr;
    Game_NewArray(self, other, stateStr, {&names[0], &names[1], &names[2], &names[3], &names[4]});
    Game_Assign(Game_SelfVar(self, gamevar::stateStr), stateStr);
    SetVar(self, gamevar::state, 0);
    SetVar(self, gamevar::useState, 1);
    SetVar(self, gamevar::selectState, 0);
    SetVar(self, gamevar::menuEase, 0);
    SetVar(self, gamevar::menuSelection, -1);
    RValue zero(0.0), growth;
    Game_NewArray(self, other, growth, {&zero, &zero, &zero, &zero});
    Game_Assign(Game_SelfVar(self, gamevar::menuSelectionEase), growth);
    SetVar(self, gamevar::crossHairPulse, 0);
    SetVar(self, gamevar::sonarPulse, 0);
    SetVar(self, gamevar::returnTimer, 0);
    SetBuiltin(self, gamevar::image_speed, 0);
    SetVar(self, gamevar::floatPos, 0);
    SetVar(self, gamevar::floatTimer, 0);
    SetVar(self, gamevar::hspd, 0);
    SetVar(self, gamevar::vspd, 0);
    RValue fraction;
    Game_NewArray(self, other, fraction, {&zero, &zero});
    Game_Assign(Game_SelfVar(self, gamevar::fraction), fraction);
    SetVar(self, gamevar::target, kNoone);
    SetVar(self, gamevar::shootTimer, 0);
    // One row per ammo type: steps between shots, damage, and a third value that is not used in
    // these functions.
    const double kStats[2][3] = {{20, 0.5, 0}, {15, 0.5, 1}};
    for (int i = 0; i < 2; ++i) {
        RValue a(kStats[i][0]), b(kStats[i][1]), c(kStats[i][2]), kind;
        Game_NewArray(self, other, kind, {&a, &b, &c});
        Game_Assign(Game_ArrayWrite(*Game_SelfVar(self, gamevar::ammoStats), i), kind);
    }
    SetVar(self, gamevar::ammoType, 0);
}

GAME_EVENT(oCompanion, Step_0) {
    GameFrame frame(kEntry_oCompanion_Step_0);
    if (Game_Truth(CtrlVar(gamevar::pause))) return;
    frame.Line(2);
    // Runs first because a change of mode clears the target and calls for a new scan, which the
    // calls below then carry out in the same step.
    CommandsAndTimers(self, other);
    frame.Line(3);
    RefreshTargets(self, other);
    // Has to come before RefreshPathTable, which reads the position of each listed instance
    // without checking that it still exists.
    PruneCandidates(self, other);
    CycleTargets(self, other);
    RefreshPathTable(self, other);
    frame.Line(4);
    // Read after the wheel has run, so a newly chosen mode acts at once.
    const double mode = Var(self, gamevar::useState);
    if (Game_Eq(mode, 1)) Activate(self, other);
    if (Game_Eq(mode, 2)) Aggressive(self, other);
    // The else belongs to this test alone: in modes 1, 2 and 4 any open shield is told to close.
    if (Game_Eq(mode, 3)) Defensive(self, other);
    else CloseShields(self, other);
    if (Game_Eq(mode, 4)) Search(self, other);
    frame.Line(5);
    // Runs after the modes because they may have just set state to 0. It replaces the node list in
    // each step, so the companion keeps up with a moving player.
    if (Game_Eq(Var(self, gamevar::state), 0) && Game_Eq(Var(self, gamevar::returnTimer), 0)) FollowPlayer(self, other);
    frame.Line(6);
    // Comes last so that it flies along the nodes filled in this step.
    Move(self, other);
}

GAME_EVENT(oCompanion, Draw_0) {
    GameFrame frame(kEntry_oCompanion_Draw_0);
    // The sprite has a frame per mode, counted from 0. The bobbing changes the drawn height alone.
    DrawSprite(self, other, Builtin(self, gamevar::sprite_index), Var(self, gamevar::useState) - 1, Builtin(self, gamevar::x),
               Builtin(self, gamevar::y) + Var(self, gamevar::floatPos));
}

GAME_EVENT(oCompanion, Draw_73) {
    GameFrame frame(kEntry_oCompanion_Draw_73);
    RValue r;
    const double target = Var(self, gamevar::target), useState = Var(self, gamevar::useState);
    // In mode 4 the crosshair stays hidden until the companion is on its way to the pickup.
    if (Exists(self, other, target) && !(Game_Eq(useState, 4) && Game_Eq(Var(self, gamevar::state), 0))) {
        // The sprite's frames come in pairs, the second of each being used in mode 2: the centre
        // uses frame 0 or 1, the corners 2 to 9.
        const double off = Game_Eq(useState, 2) ? 1 : 0;
        const double l = BuiltinOf(target, gamevar::bbox_left), t = BuiltinOf(target, gamevar::bbox_top);
        const double rr = BuiltinOf(target, gamevar::bbox_right), b = BuiltinOf(target, gamevar::bbox_bottom);
        const double c0 = (l + rr) / 2, c1 = (t + b) / 2;
        RValue angle(Var(self, gamevar::crossHairPulse) / 10);
        const double p = CallReal(self, other, gamefn::sin, {&angle});
        // The corners sit on the target's box but at most 32 pixels from its centre, so a box 100
        // wide is marked at 32 and one 20 wide at 10. p moves them in and out by up to a pixel.
        const double right = std::fmin(c0 + 32, rr) + p, left = std::fmax(c0 - 32, l) - p;
        const double top = std::fmax(c1 - 32, t) - p, bottom = std::fmin(c1 + 32, b) + p;
        DrawSprite(self, other, kSprCompTarget, 0 + off, c0, c1);
        DrawSprite(self, other, kSprCompTarget, 2 + off, right, top);
        DrawSprite(self, other, kSprCompTarget, 4 + off, left, top);
        DrawSprite(self, other, kSprCompTarget, 6 + off, left, bottom);
        DrawSprite(self, other, kSprCompTarget, 8 + off, right, bottom);
    }
    const double ease = Var(self, gamevar::menuEase);
    if (Game_Gt(ease, 0)) {
        double cx = 0, cy = 0;
        ViewCentre(self, other, &cx, &cy);
        const bool closing = RValue_ToInt64(Game_SelfVar(self, gamevar::selectState)) < 1;
        for (int i = 0; i < 4; ++i) {
            double scale = 0, alpha = 0;
            // While the wheel closes, the chosen icon grows and fades: at ease 0.49 its scale is
            // 1.51 and its alpha 0.49. The others shrink with ease instead and keep an alpha of at
            // least 0.25.
            if (closing && Game_Eq(Var(self, gamevar::menuSelection), i)) {
                scale = std::fabs(ease - 1) + 1;
                alpha = ease;
            } else {
                scale = ease + Game_Real(*Game_ArrayRead(*Game_SelfVar(self, gamevar::menuSelectionEase), i));
                alpha = std::fmax(ease, 0.25);
            }
            RValue s(static_cast<double>(kSprCompIcons)), f(static_cast<double>(i)), px(cx), py(cy), sx(scale), sy(scale), rot(0.0), colour(kWhite),
                a(alpha);
            Game_CallDirect(F_DrawSpriteExt, "draw_sprite_ext", self, other, r, {&s, &f, &px, &py, &sx, &sy, &rot, &colour, &a});
        }
    }
    RValue pulse = *Game_SelfVar(self, gamevar::sonarPulse), zero(0.0), end(32.0);
    if (Game_Truth(ScriptReal(tkl_Script_isBetween, self, other, {&pulse, &zero, &end})) && Game_Eq(useState, 4)) {
        RValue colour(kSonarColour), alpha(0.75), white(kWhite), opaque(1.0);
        Game_Call(self, other, r, gamefn::draw_set_colour, {&colour});
        Game_CallDirect(F_DrawSetAlpha, "draw_set_alpha", self, other, r, {&alpha});
        // The radius grows 3 pixels per count and reaches 96 at 32, the same reach as the pickup
        // scan in RefreshTargets.
        RValue x(Builtin(self, gamevar::x)), y(Builtin(self, gamevar::y)), radius(Game_Real(pulse) * 3), outline(1.0);
        Game_Call(self, other, r, gamefn::draw_circle, {&x, &y, &radius, &outline});
        // Colour and alpha stay set for whatever is drawn next, so both are put back to white and
        // opaque.
        Game_Call(self, other, r, gamefn::draw_set_colour, {&white});
        Game_CallDirect(F_DrawSetAlpha, "draw_set_alpha", self, other, r, {&opaque});
    }
}

GAME_EVENT(oCompanion, PreCreate_0) {
    GameFrame frame(kEntry_oCompanion_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oCompShield, Create_0) {
    GameFrame frame(kEntry_oCompShield_Create_0);
    SetVar(self, gamevar::shutDown, 0);
}

GAME_EVENT(oCompShield, Other_7) {
    GameFrame frame(kEntry_oCompShield_Other_7);
    // The event serves both ends of the shield's life: a finished closing destroys it, while a
    // finished opening changes to the steady sprite.
    if (Game_Truth(Var(self, gamevar::shutDown))) {
        RValue r;
        Game_CallDirect(F_InstanceDestroy, "instance_destroy", self, other, r);
    } else {
        SetBuiltin(self, gamevar::sprite_index, kSprCompShield);
    }
}

GAME_EVENT(oCompShield, PreCreate_0) {
    GameFrame frame(kEntry_oCompShield_PreCreate_0);
    Direct_EventInherited(self, other);
}
