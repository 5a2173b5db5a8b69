// Switches and doors. A switch starts its device (a platform or a door, named by instance id in
// `device`) when the companion has set `activate` and the device reports `canMove` without `move`; a
// request that finds the device blocked or busy is dropped. A door rises its own height once, freeing
// the motion-grid cells it leaves from the bottom up, and then reports that it can no longer move.
#include "game/game_code.h"

#include "draw/fn_graphic.h"
#include "world/builtins.h"
#include "world/misc_builtins.h"

using namespace gamenum;

namespace {
// These are object indices that Step_0 compares with the device's object_index. They have to
// follow the asset numbering, because a device that matches neither is ignored by the switch.
constexpr int kObjPlatformParent = 27, kObjDoor = 29;
// kCellMargin is kCell - 1, so it takes the last pixel row of a 16-pixel cell to its first: a door
// whose bbox_bottom is 111 gets 111 - 15 = 96, the top of row 6.
constexpr double kUsedFrames = 20, kDoorRise = 48, kCell = 16, kCellMargin = 15;
constexpr double kFrameIdle = 0, kFrameUsed = 1, kFrameBlocked = 2;

// Returns the value itself, so the caller can choose between the Game_Truth and Game_AndOperand
// rules. Pass the target as int32_t: a double would select the gamenum overload, which returns a
// plain number.
RValue OtherVar(int32_t target, int var) {
    RValue v;
    Game_GetOtherVar(target, var, &v);
    return v;
}
}  // namespace

GAME_EVENT(oTriggerParent, Create_0) {
    GameFrame frame(kEntry_oTriggerParent_Create_0);
    SetVar(self, gamevar::device, -4);
    SetVar(self, gamevar::activate, 0);
    SetVar(self, gamevar::activateTimer, 0);
    // Step_0 picks the frame by hand, so automatic animation has to stand still or it would move
    // image_index on.
    Game_SetBuiltin(self, gamevar::image_speed, RValue(0.0));
}

GAME_EVENT(oTriggerParent, Step_0) {
    GameFrame frame(kEntry_oTriggerParent_Step_0);
    frame.Line(1);
    // The frame is decided afresh in each step, with later writes winning: idle first, then
    // blocked if the device cannot move, then used while the timer runs.
    Game_SetBuiltin(self, gamevar::image_index, RValue(kFrameIdle));
    const RValue device = *Game_SelfVar(self, gamevar::device);
    const int32_t id = RValue_ToInt32(&device);
    frame.Line(3);
    if (Direct_InstanceExists(self, other, id)) {
        RValue object, parent(kObjPlatformParent), ancestor;
        Game_GetBuiltinOf(device, gamevar::object_index, &object);
        Game_Call(self, other, ancestor, gamefn::object_is_ancestor, {&object, &parent});
        // The ancestor test admits the platforms derived from the parent object; a door is
        // admitted by its own index.
        if (Game_Truth(ancestor) || Game_Eq(Game_Real(object), kObjDoor)) {
            frame.Line(6);
            if (!Game_Truth(OtherVar(id, gamevar::canMove)))
                Game_SetBuiltin(self, gamevar::image_index, RValue(kFrameBlocked));
            frame.Line(8);
            if (Game_Truth(Var(self, gamevar::activate))) {
                // A moving door still reports canMove as 1, so move has to be tested as well to
                // keep a second request from restarting the timer.
                if (Game_AndOperand(OtherVar(id, gamevar::canMove)) && !Game_Truth(OtherVar(id, gamevar::move))) {
                    Game_SetOtherVar(id, gamevar::move, RValue(1.0));
                    SetVar(self, gamevar::activateTimer, kUsedFrames);
                }
                // Cleared whether or not the device started. With no accepted device this line is
                // not reached and the request stays set.
                SetVar(self, gamevar::activate, 0);
            }
        }
    }
    frame.Line(16);
    // This runs after the device block, so a timer set to 20 there shows the used frame in the
    // same step and drops to 19; the frame lasts 20 steps in all.
    if (Game_Gt(Var(self, gamevar::activateTimer), 0)) {
        Game_SetBuiltin(self, gamevar::image_index, RValue(kFrameUsed));
        SetVar(self, gamevar::activateTimer, Var(self, gamevar::activateTimer) - 1);
    }
}

GAME_EVENT(oTriggerParent, Draw_0) {
    GameFrame frame(kEntry_oTriggerParent_Draw_0);
    Game_CallDirect(F_DrawSelf, "draw_self", self, other, Game_Scratch(kEntry_oTriggerParent_Draw_0));
}

GAME_EVENT(oTriggerParent, PreCreate_0) {
    GameFrame frame(kEntry_oTriggerParent_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oSwitch, PreCreate_0) {
    GameFrame frame(kEntry_oSwitch_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oDoor, Create_0) {
    GameFrame frame(kEntry_oDoor_Create_0);
    SetVar(self, gamevar::canMove, 1);
    SetVar(self, gamevar::move, 0);
    SetVar(self, gamevar::vspd, 0);
    SetVar(self, gamevar::targetY, Builtin(self, gamevar::y) - kDoorRise);
    // Marks the top of the cell at the door's foot; Step_0 frees that cell once the whole bounding
    // box is above the mark.
    SetVar(self, gamevar::bottomY, Builtin(self, gamevar::bbox_bottom) - kCellMargin);
}

GAME_EVENT(oDoor, Step_0) {
    GameFrame frame(kEntry_oDoor_Step_0);
    frame.Line(1);
    if (!(Game_AndOperand(*Game_SelfVar(self, gamevar::move)) &&
          Game_Gt(Builtin(self, gamevar::y), Var(self, gamevar::targetY))))
        return;
    frame.Line(2);
    RValue vspd = *Game_SelfVar(self, gamevar::vspd), one(1.0), amount(0.05), r;
    // The script gets the present speed, the target 1 and the amount 0.05. Its result is kept as
    // the new speed and subtracted from y, so a positive speed lifts the door.
    Game_CallScript(tkl_Script_approach, self, other, r, {&vspd, &one, &amount});
    Game_Assign(Game_SelfVar(self, gamevar::vspd), r);
    Game_SetBuiltin(self, gamevar::y, RValue(Builtin(self, gamevar::y) - Game_Real(r)));
    frame.Line(4);
    // The last move may overshoot, so y is set to targetY exactly. Clearing canMove makes the door
    // a one-time device, and clearing move lets the guard above end later steps early. This step
    // still goes on to the cell test.
    if (Game_Le(Builtin(self, gamevar::y), Var(self, gamevar::targetY))) {
        SetVar(self, gamevar::move, 0);
        SetVar(self, gamevar::canMove, 0);
        SetVar(self, gamevar::vspd, 0);
        Game_SetBuiltin(self, gamevar::y, *Game_SelfVar(self, gamevar::targetY));
    }
    // The cell the door's foot has just left is open for paths.
    frame.Line(10);
    if (Game_Lt(Builtin(self, gamevar::bbox_bottom), Var(self, gamevar::bottomY))) {
        RValue grid = *Game_GlobalVar(gamevar::mpGrid), x, bottom = *Game_SelfVar(self, gamevar::bottomY), cell(kCell);
        Game_GetBuiltin(self, gamevar::x, &x);
        // The row comes from the old mark, not from the present foot: with bottomY 96 the test
        // passes once bbox_bottom is below 96, and 96 / 16 clears row 6. Only the column holding
        // the door's x is cleared.
        RValue column(double(Game_IntDiv(x, cell))), row(double(Game_IntDiv(bottom, cell)));
        Game_Call(self, other, r, gamefn::mp_grid_clear_cell, {&grid, &column, &row});
        // The mark moves only after the old one has been used; a bbox_bottom of 95 gives 80, so
        // row 5 is next.
        SetVar(self, gamevar::bottomY, Builtin(self, gamevar::bbox_bottom) - kCellMargin);
    }
}

GAME_EVENT(oDoor, Draw_0) {
    GameFrame frame(kEntry_oDoor_Draw_0);
    Game_CallDirect(F_DrawSelf, "draw_self", self, other, Game_Scratch(kEntry_oDoor_Draw_0));
}

GAME_EVENT(oDoor, PreCreate_0) {
    GameFrame frame(kEntry_oDoor_PreCreate_0);
    Direct_EventInherited(self, other);
}
