// The projectile parent, the companion's and the player's projectiles. The parent moves in whole
// pixels and carries the remainder; the companion's shot adds the pause and the enemy hit. The
// player's shot serves all four weapons: Buster and Bouncer end on their first enemy, the Flamer and
// the Missile's explosion hurt each overlapped enemy once (a list of the ones already hit), the
// Missile homes on the nearest enemy in sight, and a boss head that sleeps takes no damage.
#include "game/game_code.h"

#include <cmath>

#include "draw/fn_graphic.h"
#include "game/body_calls.h"
#include "lib/fn_debug.h"
#include "lib/fn_math.h"
#include "world/builtins.h"
#include "world/misc_builtins.h"

using namespace gamenum;

namespace {
constexpr int kObjCtrl = 0, kObjWall = 15, kObjEnemyParent = 20, kObjBossHead = 24;
// The value GameMaker's instance_place and collision_line give when they find nothing; code below
// must test for it before using a result as an instance id.
constexpr double kNoone = -4;
constexpr int kSprExplosion = 14, kSprCrosshair = 15;
// These numbers are the values of an instance's type field. A new player shot has type -1, so
// whoever creates it must set one of these before its first Step.
constexpr int kBuster = 0, kBouncer = 1, kFlamer = 2, kMissile = 3;

bool Paused() {
    RValue v;
    Game_GetOtherVar(kObjCtrl, gamevar::pause, &v);
    return Game_Truth(v);
}
// A fresh [0, 0] in the instance's fraction.
void ZeroFraction(CInstance* self, CInstance* other) {
    // Both Step events below read fraction, so a Create event has to call this before the first
    // Step runs.
    RValue zero(0.0), fraction;
    Game_NewArray(self, other, fraction, {&zero, &zero});
    Game_Assign(Game_SelfVar(self, gamevar::fraction), fraction);
}
double Element(CInstance* self, int var, int i) {
    const RValue* e = Game_ArrayRead(*Game_SelfVar(self, var), i);
    // An element that can't be read counts as 0, so the movement goes on without a remainder.
    return e ? Game_Real(*e) : 0.0;
}
void SetElement(CInstance* self, int var, int i, double d) {
    RValue_SetReal(Game_ArrayWrite(*Game_SelfVar(self, var), i), d);
}
// A boss head met while the first boss head sleeps (state -1) takes no damage.
bool ImmuneBossHead(double enemy) {
    // The object test comes first, so the sleeping state is looked up only once an enemy has
    // turned out to be a boss head, when one surely exists. The comparison is with that exact
    // object index, so an object derived from it would not match.
    return Game_Eq(BuiltinOf(enemy, gamevar::object_index), kObjBossHead) && Game_Eq(OtherVar(kObjBossHead, gamevar::state), -1);
}
// Only subtracts: hp 2 with dmg 5 leaves -3. Nothing here clamps the value or removes the enemy.
void Hurt(double enemy, double dmg) {
    Game_SetOtherVar(int32_t(enemy), gamevar::hp, RValue(OtherVar(enemy, gamevar::hp) - dmg));
}
void ListCall(CInstance* self, CInstance* other, int fn, std::initializer_list<RValue*> args) {
    RValue r;
    Game_Call(self, other, r, fn, args);
}
}  // namespace

GAME_EVENT(oParProjectile, Create_0) {
    GameFrame frame(kEntry_oParProjectile_Create_0);
    frame.Line(1);
    for (int v : {gamevar::spd, gamevar::dir, gamevar::hspd, gamevar::vspd}) SetVar(self, v, 0);
    ZeroFraction(self, other);
    SetVar(self, gamevar::dmg, 0);
}

// The wall test uses the position reached in the previous step, before moving. A shot that moves
// into a wall therefore overlaps it until its next Step, where it is destroyed without moving
// further.
GAME_EVENT(oParProjectile, Step_0) {
    GameFrame frame(kEntry_oParProjectile_Step_0);
    frame.Line(1);
    if (PlaceMeeting(self, other, Builtin(self, gamevar::x), Builtin(self, gamevar::y), kObjWall)) {
        Destroy(self, other);
        return;
    }
    frame.Line(5);
    // The remainder of the last step is added back before the new speed. With x 10, fraction 0.4
    // and hspd 2.5 the sum is 12.9, which ends as x 12 and fraction 0.9; the next step gives 15.4,
    // so x 15 and fraction 0.4.
    SetBuiltin(self, gamevar::x, Builtin(self, gamevar::x) + Element(self, gamevar::fraction, 0) + Var(self, gamevar::hspd));
    SetBuiltin(self, gamevar::y, Builtin(self, gamevar::y) + Element(self, gamevar::fraction, 1) + Var(self, gamevar::vspd));
    RValue x(Builtin(self, gamevar::x)), y(Builtin(self, gamevar::y));
    // The fraction must be taken while the position still holds the unrounded sum; the two lines
    // after these then remove it, which leaves a whole pixel.
    SetElement(self, gamevar::fraction, 0, CallReal(self, other, gamefn::frac, {&x}));
    SetElement(self, gamevar::fraction, 1, CallReal(self, other, gamefn::frac, {&y}));
    SetBuiltin(self, gamevar::x, Builtin(self, gamevar::x) - Element(self, gamevar::fraction, 0));
    SetBuiltin(self, gamevar::y, Builtin(self, gamevar::y) - Element(self, gamevar::fraction, 1));
}

GAME_EVENT(oParProjectile, PreCreate_0) {
    GameFrame frame(kEntry_oParProjectile_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oCompProjectile, Step_0) {
    GameFrame frame(kEntry_oCompProjectile_Step_0);
    frame.Line(1);
    // The parent's Step has no pause test of its own, so this return is what holds the shot still.
    // It also holds back the wall and enemy tests.
    if (Paused()) return;
    frame.Line(3);
    RValue px(Builtin(self, gamevar::x)), py(Builtin(self, gamevar::y)), enemies(kObjEnemyParent);
    // Gives one overlapped enemy, or noone. For noone the loop below has no instance to visit and
    // control goes on to the inherited Step.
    const double enemy = CallReal(self, other, gamefn::instance_place, {&px, &py, &enemies});
    // The enemy test comes first: a shot on an enemy and a wall at once still hurts the enemy.
    for (GameWith w(self, other, int32_t(enemy)); w.Next();) {
        // Inside the loop self is the enemy and other is the shot, so hp belongs to the first and
        // dmg to the second.
        SetVar(self, gamevar::hp, Var(self, gamevar::hp) - Var(other, gamevar::dmg));
        RValue shot, r;
        // The shot has to be destroyed by its id, because instance_destroy without an argument
        // would act on self, which is the enemy here.
        Game_GetBuiltin(other, gamevar::id, &shot);
        Game_CallDirect(F_InstanceDestroy, "instance_destroy", self, other, r, {&shot});
        // Leaving at once limits the shot to one enemy and skips the parent's move and wall test
        // for a shot that is already destroyed.
        return;
    }
    frame.Line(9);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oCompProjectile, PreCreate_0) {
    GameFrame frame(kEntry_oCompProjectile_PreCreate_0);
    Direct_EventInherited(self, other);
}

// Does not call the inherited Create event, so it sets the speeds, dmg and fraction itself.
GAME_EVENT(oPlayerProjectile, Create_0) {
    GameFrame frame(kEntry_oPlayerProjectile_Create_0);
    frame.Line(1);
    SetVar(self, gamevar::type, -1);
    SetVar(self, gamevar::dmg, 0);
    SetVar(self, gamevar::hspd, 0);
    SetVar(self, gamevar::vspd, 0);
    SetVar(self, gamevar::grav, 0.3);
    ZeroFraction(self, other);
    // -1 stands for no list yet. Real list handles start at 0, so the two can't be confused; Step
    // makes the list only for the weapons that need one.
    SetVar(self, gamevar::damaged, -1);
    SetVar(self, gamevar::lifetime, 0);
    SetVar(self, gamevar::target, kNoone);
    // Zero makes a Missile look for a target in its very first step instead of waiting out the
    // timer.
    SetVar(self, gamevar::targetTimer, 0);
}

GAME_EVENT(oPlayerProjectile, Step_0) {
    GameFrame frame(kEntry_oPlayerProjectile_Step_0);
    frame.Line(1);
    if (Paused()) return;
    const double type = Var(self, gamevar::type);
    const int kind = int(type);  // truncated towards zero
    // Frees the list but leaves the old handle in the field, so each caller destroys the shot
    // right afterwards and returns.
    auto destroyList = [&] {
        RValue list = *Game_SelfVar(self, gamevar::damaged);
        ListCall(self, other, gamefn::ds_list_destroy, {&list});
    };
    // Must run before anything that frees or searches the list. On later steps the handle is no
    // longer -1 and the same list is kept, which is how hits are remembered between steps.
    auto ensureList = [&] {
        if (Game_Eq(Var(self, gamevar::damaged), -1)) Game_Call(self, other, *Game_SelfVar(self, gamevar::damaged), gamefn::ds_list_create);
    };
    // The sprite itself is the Missile's state: no separate flag tells flight from explosion.
    auto exploding = [&] { return Game_Eq(Builtin(self, gamevar::sprite_index), kSprExplosion); };

    // Walls: the Missile turns into its explosion, the Bouncer is not stopped, the others end.
    frame.Line(3);
    if (!Game_Eq(type, kBouncer) && PlaceMeeting(self, other, Builtin(self, gamevar::x), Builtin(self, gamevar::y), kObjWall)) {
        if (Game_Eq(type, kMissile)) {
            // No return here: the Missile case below then stops the shot, and the hit test at the
            // end already runs for the explosion in this same step.
            SetBuiltin(self, gamevar::sprite_index, kSprExplosion);
        } else {
            // The list may not exist: Buster never makes one, and a Flamer that starts inside a
            // wall gets here before ensureList has run.
            if (!Game_Eq(Var(self, gamevar::damaged), -1)) destroyList();
            Destroy(self, other);
            return;
        }
    }
    frame.Line(12);
    // Counted after the pause return, so paused time does not use up a shot's life.
    SetVar(self, gamevar::lifetime, Var(self, gamevar::lifetime) + 1);
    const double lifetime = Var(self, gamevar::lifetime);
    frame.Line(14);
    switch (kind) {
    case kBuster:
        // The shot survives steps 1 to 35 and ends in the 36th, before it moves or hits again.
        if (Game_Gt(lifetime, 35)) {
            Destroy(self, other);
            return;
        }
        break;
    case kBouncer:
        // Past its time it is marked for removal but still finishes this step.
        if (Game_Gt(lifetime, 240)) Destroy(self, other);
        // Positive vspd points down, so this is gravity of 0.2 per step towards a falling speed of
        // 3.
        SetVar(self, gamevar::vspd, Approach(self, other, Var(self, gamevar::vspd), 3, 0.2));
        break;
    case kFlamer:
        // Comes before the lifetime test because that branch frees the list and needs a real one.
        ensureList();
        if (Game_Gt(lifetime, 45)) {
            destroyList();
            Destroy(self, other);
            return;
        }
        // The flame drifts upwards while its sideways speed fades: an hspd of 2 reaches 0 after 40
        // steps, shortly before the shot ends.
        SetVar(self, gamevar::vspd, Approach(self, other, Var(self, gamevar::vspd), -2, 0.1));
        SetVar(self, gamevar::hspd, Approach(self, other, Var(self, gamevar::hspd), 0, 0.05));
        break;
    case kMissile: {
        ensureList();
        // An explosion is exempt from the time limit; the Other_7 event removes it when its
        // animation has finished.
        if (Game_Gt(lifetime, 240) && !exploding()) {
            destroyList();
            Destroy(self, other);
            return;
        }
        if (exploding()) {
            // The break also skips the search and steering below, which would set a new speed from
            // the angle.
            SetVar(self, gamevar::hspd, 0);
            SetVar(self, gamevar::vspd, 0);
            break;
        }
        frame.Line(40);
        const double x = Builtin(self, gamevar::x), y = Builtin(self, gamevar::y);
        // The search is done every third step: it sets the timer to 2, the next two steps count it
        // down to 0, and the one after searches again.
        if (Game_Eq(Var(self, gamevar::targetTimer), 0)) {
            // The nearest enemy within 48 pixels with no wall on the line to it; none keeps the old target.
            RValue px(x), py(y), radius(48.0), enemies(kObjEnemyParent), no(0.0), yes(1.0);
            // This list is shared through a global and GameMaker's list functions append to it, so
            // each use has to clear it again or the next search would read old entries.
            RValue list = *Game_GlobalVar(gamevar::collList);
            const double n = CallReal(self, other, gamefn::collision_circle_list, {&px, &py, &radius, &enemies, &no, &yes, &list, &no});
            // Larger than the search radius, so the first enemy in clear sight is accepted
            // whatever its distance.
            double best = 1000;
            for (double i = 0; Game_Lt(i, n); ++i) {
                RValue at(i), e;
                Game_Call(self, other, e, gamefn::ds_list_find_value, {&list, &at});
                const double d = CallReal(self, other, gamefn::distance_to_object, {&e});
                // The distance test comes before the line test, so walls are checked only for
                // enemies that could win. At equal distance the earlier one stays.
                if (!Game_Lt(d, best)) continue;
                RValue ex(BuiltinOf(Game_Real(e), gamevar::x)), ey(BuiltinOf(Game_Real(e), gamevar::y)), walls(kObjWall);
                if (Game_Eq(CallReal(self, other, gamefn::collision_line, {&px, &py, &ex, &ey, &walls, &no, &yes}), kNoone)) {
                    best = d;
                    Game_Assign(Game_SelfVar(self, gamevar::target), e);
                }
            }
            ListCall(self, other, gamefn::ds_list_clear, {&list});
            SetVar(self, gamevar::targetTimer, 2);
        } else {
            SetVar(self, gamevar::targetTimer, Var(self, gamevar::targetTimer) - 1);
        }
        frame.Line(55);
        const double target = Var(self, gamevar::target);
        // The target may be noone or may have been destroyed since the last search; the Missile
        // then flies straight on at its present angle.
        if (Exists(self, other, target)) {
            RValue px(x), py(y), tx(BuiltinOf(target, gamevar::x)), ty(BuiltinOf(target, gamevar::y)), r;
            Game_CallDirect(F_PointDirection, "point_direction", self, other, r, {&px, &py, &tx, &ty});
            RValue angle(Builtin(self, gamevar::image_angle)), dir = r;
            const double diff = CallReal(self, other, gamefn::angle_difference, {&angle, &dir});
            // Turns at most 3 degrees per step, the short way round. At angle 10 with the target
            // at 50 the difference is -40, its sign times -3 is +3, and the new angle is 13.
            SetBuiltin(self, gamevar::image_angle, Builtin(self, gamevar::image_angle) + Sign(diff) * -3);
        }
        // The velocity is rebuilt from the angle each step, so a starting speed given at creation
        // has no effect on a Missile. At angle 90 it is hspd 0 and vspd -3, straight up.
        RValue speed(3.0), angle(Builtin(self, gamevar::image_angle)), r;
        Game_CallDirect(F_LengthDirX, "lengthdir_x", self, other, r, {&speed, &angle});
        SetVar(self, gamevar::hspd, Game_Real(r));
        Game_CallDirect(F_LengthDirY, "lengthdir_y", self, other, r, {&speed, &angle});
        SetVar(self, gamevar::vspd, Game_Real(r));
        break;
    }
    default: {
        // Only the four weapons make shots; any other kind has no list for the hit test below, so
        // it says so and stays where it is.
        RValue text, r;
        RValue_SetString(&text, "Undefined ammo type");
        Game_CallDirect(F_ShowDebugMessage, "show_debug_message", self, other, r, {&text});
        return;
    }
    }

    // Whole-pixel velocities with the remainder carried; the Flamer keeps fractional ones.
    frame.Line(70);
    if (kind != kFlamer) {
        double h = Var(self, gamevar::hspd) + Element(self, gamevar::fraction, 0);
        double v = Var(self, gamevar::vspd) + Element(self, gamevar::fraction, 1);
        // Cuts towards zero, so the remainder keeps the sign: h of -2.7 gives floor 2, times -1 is
        // -2, leaving fh -0.7 and a stored hspd of -2. A plain floor would move 3 pixels to the
        // left instead.
        const double fh = h - std::floor(std::fabs(h)) * Sign(h), fv = v - std::floor(std::fabs(v)) * Sign(v);
        SetElement(self, gamevar::fraction, 0, fh);
        SetElement(self, gamevar::fraction, 1, fv);
        SetVar(self, gamevar::hspd, h - fh);
        SetVar(self, gamevar::vspd, v - fv);
    }

    frame.Line(80);
    const double hspd = Var(self, gamevar::hspd), vspd = Var(self, gamevar::vspd);
    if (kind == kBouncer) {
        const double x = Builtin(self, gamevar::x);
        // The axes are tested one after the other, the vertical one from the new x. A blocked move
        // turns hspd round and leaves x where it is for this step.
        if (PlaceMeeting(self, other, x + hspd, Builtin(self, gamevar::y), kObjWall)) SetVar(self, gamevar::hspd, -hspd);
        else SetBuiltin(self, gamevar::x, x + hspd);
        const double y = Builtin(self, gamevar::y);
        // The rebound speed is fixed at 3 upwards, however fast the shot was falling.
        if (PlaceMeeting(self, other, Builtin(self, gamevar::x), y + vspd, kObjWall)) SetVar(self, gamevar::vspd, -3);
        else SetBuiltin(self, gamevar::y, y + vspd);
    } else {
        SetBuiltin(self, gamevar::x, Builtin(self, gamevar::x) + hspd);
        SetBuiltin(self, gamevar::y, Builtin(self, gamevar::y) + vspd);
    }

    frame.Line(92);
    RValue px(Builtin(self, gamevar::x)), py(Builtin(self, gamevar::y)), enemies(kObjEnemyParent);
    if (kind == kBuster || kind == kBouncer) {
        const double e = CallReal(self, other, gamefn::instance_place, {&px, &py, &enemies});
        // Noone must be ruled out before the boss test, which reads from the instance. A shot on
        // an immune head is not used up and flies on.
        if (Game_Eq(e, kNoone) || ImmuneBossHead(e)) return;
        Hurt(e, Var(self, gamevar::dmg));
        Destroy(self, other);
        return;
    }
    // Flamer and explosion: every overlapped enemy once over the shot's whole life.
    RValue list = *Game_GlobalVar(gamevar::collList), no(0.0);
    // A Missile still in flight gets here too, so its direct hit counts as the hit of the later
    // explosion. With no overlap nothing was appended, and the early return needs no clearing.
    const double n = CallReal(self, other, gamefn::instance_place_list, {&px, &py, &enemies, &list, &no});
    if (!Game_Gt(n, 0)) return;
    RValue damaged = *Game_SelfVar(self, gamevar::damaged);
    for (double i = 0; Game_Lt(i, n); ++i) {
        RValue at(i), e;
        Game_Call(self, other, e, gamefn::ds_list_find_value, {&list, &at});
        // ds_list_find_index gives -1 for a value that is not in the list; anything else means
        // this shot has already dealt with the enemy.
        if (!Game_Eq(CallReal(self, other, gamefn::ds_list_find_index, {&damaged, &e}), -1)) continue;
        if (!ImmuneBossHead(Game_Real(e))) Hurt(Game_Real(e), Var(self, gamevar::dmg));
        // An immune head is entered as well, so a head that wakes up while this shot lasts is
        // still not hurt by it.
        ListCall(self, other, gamefn::ds_list_add, {&damaged, &e});
    }
    ListCall(self, other, gamefn::ds_list_clear, {&list});
    // Any overlap sets off the explosion, even when the only enemy met was immune.
    if (kind == kMissile) SetBuiltin(self, gamevar::sprite_index, kSprExplosion);
}

// GameMaker's animation end event. It fires for the flying sprites as well, hence the sprite test:
// only a finished explosion is removed.
GAME_EVENT(oPlayerProjectile, Other_7) {
    GameFrame frame(kEntry_oPlayerProjectile_Other_7);
    frame.Line(1);
    if (!Game_Eq(Builtin(self, gamevar::sprite_index), kSprExplosion)) return;
    Destroy(self, other);
    // The field is still readable after Destroy within this event. The list surely exists, because
    // the Step that sets the explosion sprite also runs ensureList.
    RValue list = *Game_SelfVar(self, gamevar::damaged);
    ListCall(self, other, gamefn::ds_list_destroy, {&list});
}

GAME_EVENT(oPlayerProjectile, Draw_0) {
    GameFrame frame(kEntry_oPlayerProjectile_Draw_0);
    frame.Line(1);
    RValue r;
    Game_CallDirect(F_DrawSelf, "draw_self", self, other, r);
    frame.Line(2);
    const double target = Var(self, gamevar::target);
    // Only a Missile gets a target in Step. The target is checked again here because it may have
    // been destroyed since then.
    if (!Game_Eq(Var(self, gamevar::type), kMissile) || !Exists(self, other, target)) return;
    RValue spr(kSprCrosshair), sub(0.0), tx(BuiltinOf(target, gamevar::x)), ty(BuiltinOf(target, gamevar::y));
    Game_CallDirect(F_DrawSprite, "draw_sprite", self, other, r, {&spr, &sub, &tx, &ty});
}

GAME_EVENT(oPlayerProjectile, PreCreate_0) {
    GameFrame frame(kEntry_oPlayerProjectile_PreCreate_0);
    Direct_EventInherited(self, other);
}
