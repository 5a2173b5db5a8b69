// The boss: a head that sleeps until the player touches it, then shuts the door, grows two hands and
// attacks in turns with a fan of three shots or a punch by the hand on the player's side, whose landing
// hurts a player under it and sends two shock waves along the floor. Out of hit points it shakes and
// sinks with its hands; 128 pixels down the game shows the victory message and restarts.
#include "game/game_code.h"

#include <cmath>

#include "core/variable_ids.h"
#include "draw/fn_graphic.h"
#include "game/body_calls.h"
#include "lib/fn_math.h"
#include "lib/fn_random.h"
#include "world/builtins.h"
#include "world/misc_builtins.h"

using namespace gamenum;

namespace {
constexpr int kObjCtrl = 0, kObjPlayer = 2, kObjEnemyDroneProj = 23, kObjBossHead = 24, kObjBossHand = 25;
constexpr int kObjBossShockwave = 26, kObjDoor = 29;
constexpr int kSprBossArmSpawn = 21, kSprBossArmPunch = 22;
constexpr double kWhite = 0xFFFFFF;
// These are values of the head's state. kAwake has no case in the Step switch: it lasts until the
// first timer runs out, when an attack replaces it.
constexpr int kAsleep = -1, kFan = 1, kPunch = 2, kDying = 4, kAwake = 3;

// Writes a built-in variable of every instance of an object, or of one instance id; noone is skipped.
void SetBuiltinOf(double target, int var, double d) {
    RValue v(d);
    Variable_SetValue(int32_t(target), GameVar_Id(var), ARRAY_INDEX_WHOLE, &v);
}
// The Step events ask this before they count anything down, so a pause freezes timers and movement
// and they resume where they stopped.
bool Paused() { return Game_Truth(OtherVar(kObjCtrl, gamevar::pause)); }

// Returns the new instance's id, which callers store or use to write to that one instance.
double CreateDepth(CInstance* self, CInstance* other, double x, double y, double depth, int object) {
    RValue px(x), py(y), d(depth), obj(object), id;
    Game_Call(self, other, id, gamefn::instance_create_depth, {&px, &py, &d, &obj});
    return Game_Real(id);
}
}  // namespace

// The arms start as -4 (noone) because the hands are not created until the head wakes. genTimer at
// 0 means that nothing is being waited for.
GAME_EVENT(oBossHead, Create_0) {
    GameFrame frame(kEntry_oBossHead_Create_0);
    Direct_EventInherited(self, other);
    SetVar(self, gamevar::type, 2);
    SetVar(self, gamevar::active, 0);
    SetVar(self, gamevar::state, kAsleep);
    SetVar(self, gamevar::genTimer, 0);
    SetVar(self, gamevar::hp, 80);
    SetVar(self, gamevar::lArm, -4);
    SetVar(self, gamevar::rArm, -4);
    SetVar(self, gamevar::shakeXOffset, 0);
    SetVar(self, gamevar::shakeYOffset, 0);
    SetBuiltin(self, gamevar::image_speed, 0);
    SetBuiltin(self, gamevar::image_index, 1);
}

GAME_EVENT(oBossHead, Step_0) {
    GameFrame frame(kEntry_oBossHead_Step_0);
    if (Paused()) return;
    // Counting down before the tests below means that a timer set to 120 lets the head act again
    // exactly 120 unpaused steps later.
    if (Game_Gt(Var(self, gamevar::genTimer), 0)) SetVar(self, gamevar::genTimer, Var(self, gamevar::genTimer) - 1);
    const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);

    // Woken by the player's touch: the door behind shuts and the hands grow.
    if (Game_Eq(Var(self, gamevar::state), kAsleep) && PlaceMeeting(self, other, x, y, kObjPlayer)) {
        SetVar(self, gamevar::state, kAwake);
        SetBuiltin(self, gamevar::image_index, 0);
        // Gives the player 60 steps between the touch and the first attack.
        SetVar(self, gamevar::genTimer, 60);
        SetBuiltinOf(kObjDoor, gamevar::y, BuiltinOf(kObjDoor, gamevar::y) + 48);
        // A larger depth draws further back, so the hands sit behind the head. The right one is
        // the left one mirrored.
        const double depth = Builtin(self, gamevar::depth);
        SetVar(self, gamevar::lArm, CreateDepth(self, other, x - 64, y, depth + 1, kObjBossHand));
        SetVar(self, gamevar::rArm, CreateDepth(self, other, x + 64, y, depth + 1, kObjBossHand));
        SetBuiltinOf(Var(self, gamevar::rArm), gamevar::image_xscale, -1);
    }
    // Out of hit points it dies, from any state, asleep too.
    if (Game_Le(Var(self, gamevar::hp), 0)) {
        SetVar(self, gamevar::state, kDying);
        // This repeats in each step once hp is gone. Holding the timer at 0 lets the dying case
        // run every step instead of waiting out an attack's pause.
        SetVar(self, gamevar::genTimer, 0);
    }
    if (Game_Eq(Var(self, gamevar::state), kAsleep)) return;
    if (!Game_Eq(Var(self, gamevar::genTimer), 0)) return;

    RValue r;
    if (!Game_Eq(Var(self, gamevar::state), kDying)) {
        RValue punch{double(kPunch)}, fan{double(kFan)};
        // fan is listed twice, so a punch comes up one time in three and a fan two times in three.
        Game_CallDirect(F_Choose, "choose", self, other, r, {&punch, &fan, &fan});
        Game_Assign(Game_SelfVar(self, gamevar::state), r);
    }
    // Clears the last shake before the dying case picks a new one, so offsets replace each other
    // and do not add up.
    SetVar(self, gamevar::shakeXOffset, 0);
    SetVar(self, gamevar::shakeYOffset, 0);
    switch (int(Var(self, gamevar::state))) {
    case kFan: {
        SetVar(self, gamevar::genTimer, 120);
        RValue x1(x), y1(y), x2(BuiltinOf(kObjPlayer, gamevar::x)), y2(BuiltinOf(kObjPlayer, gamevar::y));
        Game_CallDirect(F_PointDirection, "point_direction", self, other, r, {&x1, &y1, &x2, &y2});
        // Starts one spacing to the side of the player and adds 45 per shot, so the middle shot is
        // the aimed one: with the player at 180 the shots go at 135, 180 and 225.
        double angle = Game_Real(r) - 45;
        for (int i = 0; i < 3; ++i) {
            RValue obj(kObjEnemyDroneProj), sx(x), sy(y), speed(1.0), dir(angle);
            Game_CallScript(tkl_Script_projectileCreate, self, other, r, {&obj, &sx, &sy, &speed, &dir});
            angle += 45;
        }
        break;
    }
    case kPunch:
        SetVar(self, gamevar::genTimer, 180);
        // Writing 120 to the hand's timer is what starts its punch. The head waits 180, so the
        // hand has finished before another attack is chosen. A player exactly level with the
        // head's x gets the right hand.
        Game_SetOtherVar(int32_t(Var(self, Game_Lt(BuiltinOf(kObjPlayer, gamevar::x), x) ? gamevar::lArm : gamevar::rArm)),
                         gamevar::timer, RValue(120.0));
        break;
    case kDying:
        SetBuiltin(self, gamevar::image_index, 0);
        SetVar(self, gamevar::shakeXOffset, RandomRange(self, other, -1, 1));
        SetVar(self, gamevar::shakeYOffset, RandomRange(self, other, -1, 1));
        // Sinking 2 pixels a step from ystart takes 64 steps to cover the 128 pixels; the next
        // step shows the message and restarts.
        if (Game_Lt(std::fabs(y - Builtin(self, gamevar::ystart)), 128)) {
            SetBuiltin(self, gamevar::y, y + 2);
            // The hands are lowered by the same 2 pixels so that they stay level with the head.
            for (int arm : {gamevar::lArm, gamevar::rArm}) {
                const double id = Var(self, arm);
                SetBuiltinOf(id, gamevar::y, BuiltinOf(id, gamevar::y) + 2);
            }
        } else {
            RValue text;
            RValue_SetString(&text, "You killed the Fish! Congratulations, you won!");
            Game_Call(self, other, r, gamefn::show_message, {&text});
            Game_CallDirect(F_GameRestart, "game_restart", self, other, r);
        }
        break;
    default:
        break;
    }
}

GAME_EVENT(oBossHead, Draw_0) {
    GameFrame frame(kEntry_oBossHead_Draw_0);
    RValue sprite(Builtin(self, gamevar::sprite_index)), sub(Builtin(self, gamevar::image_index));
    // The shake is added to the drawn position alone; x and y, which collisions and the sinking
    // use, stay as they are.
    RValue x(Builtin(self, gamevar::x) + Var(self, gamevar::shakeXOffset));
    RValue y(Builtin(self, gamevar::y) + Var(self, gamevar::shakeYOffset)), r;
    Game_CallDirect(F_DrawSprite, "draw_sprite", self, other, r, {&sprite, &sub, &x, &y});
}

GAME_EVENT(oBossHead, PreCreate_0) {
    GameFrame frame(kEntry_oBossHead_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oBossHand, Create_0) {
    GameFrame frame(kEntry_oBossHand_Create_0);
    // At 0 the hand's Step does nothing; the head starts a punch by raising it.
    SetVar(self, gamevar::timer, 0);
}

GAME_EVENT(oBossHand, Step_0) {
    GameFrame frame(kEntry_oBossHand_Step_0);
    if (Paused()) return;
    if (!Game_Gt(Var(self, gamevar::timer), 0)) return;
    // The punch sprite has two frames: the raised hand's last rising frame falls back to 0.
    SetBuiltin(self, gamevar::sprite_index, kSprBossArmPunch);
    SetVar(self, gamevar::timer, Var(self, gamevar::timer) - 1);
    // It lands once: frame 1 stays until the hand rises again.
    if (Game_Lt(Var(self, gamevar::timer), 40) && Game_Eq(Builtin(self, gamevar::image_index), 0)) {
        // Setting frame 1 makes the test above fail in the later steps, so waves and damage come
        // once per punch. From 120 the timer first drops below 40 on the 81st step.
        SetBuiltin(self, gamevar::image_index, 1);
        const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
        const double scale = Builtin(self, gamevar::image_xscale), depth = Builtin(self, gamevar::depth);
        // scale is -1 for the right hand, which mirrors the offsets: a left hand at x 200 places
        // waves at 152 and 168, a right hand there at 248 and 232. Depth - 2 draws them in front
        // of the hand and the head.
        CreateDepth(self, other, x - 48 * scale, y + 64, depth - 2, kObjBossShockwave);
        const double second = CreateDepth(self, other, x - 32 * scale, y + 64, depth - 2, kObjBossShockwave);
        // The wave's Step moves it against its image_xscale, so this one travels right and the
        // first one left.
        SetBuiltinOf(second, gamevar::image_xscale, -1);
        // Tested on the landing step alone, so walking under a hand that is already down costs
        // nothing here.
        if (PlaceMeeting(self, other, x, y, kObjPlayer))
            Game_SetOtherVar(kObjPlayer, gamevar::hp, RValue(OtherVar(kObjPlayer, gamevar::hp) - 2));
    }
    if (Game_Eq(Var(self, gamevar::timer), 0)) {
        SetBuiltin(self, gamevar::sprite_index, kSprBossArmSpawn);
        // Restarts the rising animation from frame 0; Other_7 stops it at its end.
        SetBuiltin(self, gamevar::image_speed, 1);
        SetBuiltin(self, gamevar::image_index, 0);
    }
}

// The rising animation holds its last frame.
GAME_EVENT(oBossHand, Other_7) {
    GameFrame frame(kEntry_oBossHand_Other_7);
    // The punch sprite's frames are set by Step, so its animation end must not change them.
    if (!Game_Eq(Builtin(self, gamevar::sprite_index), kSprBossArmSpawn)) return;
    SetBuiltin(self, gamevar::image_speed, 0);
    SetBuiltin(self, gamevar::image_index, Builtin(self, gamevar::image_number) - 1);
}

GAME_EVENT(oBossHand, Draw_0) {
    GameFrame frame(kEntry_oBossHand_Draw_0);
    RValue sprite(Builtin(self, gamevar::sprite_index)), sub(Builtin(self, gamevar::image_index));
    // Both hands take the head's offsets, so head and hands shake as one.
    RValue x(Builtin(self, gamevar::x) + OtherVar(kObjBossHead, gamevar::shakeXOffset));
    RValue y(Builtin(self, gamevar::y) + OtherVar(kObjBossHead, gamevar::shakeYOffset));
    RValue xscale(Builtin(self, gamevar::image_xscale)), yscale(1.0), angle(0.0), colour(kWhite), alpha(1.0), r;
    Game_CallDirect(F_DrawSpriteExt, "draw_sprite_ext", self, other, r,
                    {&sprite, &sub, &x, &y, &xscale, &yscale, &angle, &colour, &alpha});
}

GAME_EVENT(oBossHand, PreCreate_0) {
    GameFrame frame(kEntry_oBossHand_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oBossShockwave, Create_0) { GameFrame frame(kEntry_oBossShockwave_Create_0); }

GAME_EVENT(oBossShockwave, Step_0) {
    GameFrame frame(kEntry_oBossShockwave_Step_0);
    if (Paused()) return;
    SetBuiltin(self, gamevar::x, Builtin(self, gamevar::x) - Builtin(self, gamevar::image_xscale) * 2);
    // At 2 pixels a step the wave is 96 away after 48 steps, which still passes; the 49th step
    // makes it 98 and removes it.
    if (Game_Gt(std::fabs(Builtin(self, gamevar::x) - Builtin(self, gamevar::xstart)), 96)) {
        RValue r;
        Game_CallDirect(F_InstanceDestroy, "instance_destroy", self, other, r);
    }
}

GAME_EVENT(oBossShockwave, PreCreate_0) {
    GameFrame frame(kEntry_oBossShockwave_PreCreate_0);
    Direct_EventInherited(self, other);
}
