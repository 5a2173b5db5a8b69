// Pickups: collected when the companion or, failing that, the player touches one; the reward always
// goes to the player. A peashooter raises the weapon power level by one within 1 to 5, an ammunition
// pickup adds 5 rounds to its weapon's counter in whatever number kind the counter holds.
#include "game/game_code.h"

#include "core/variable_ids.h"
#include "core/value_ops.h"
#include "world/builtins.h"
#include "world/misc_builtins.h"

namespace {
constexpr int kObjPlayer = 2, kObjCompanion = 3;
constexpr int kAmmoBouncer = 1, kAmmoFlamer = 2, kAmmoMissile = 3;
constexpr double kRounds = 5;

bool Touches(CInstance* self, CInstance* other, int object) {
    RValue px, py, obj(object), r;
    Game_GetBuiltin(self, gamevar::x, &px);
    Game_GetBuiltin(self, gamevar::y, &py);
    Game_Call(self, other, r, gamefn::place_meeting, {&px, &py, &obj});
    return Game_Truth(r);
}
bool Collected(CInstance* self, CInstance* other) {
    return Touches(self, other, kObjCompanion) || Touches(self, other, kObjPlayer);
}
void Destroy(CInstance* self, CInstance* other, int entry) {
    Game_CallDirect(F_InstanceDestroy, "instance_destroy", self, other, Game_Scratch(entry));
}

// oPlayer.ammo[i] += 5: read from the first player, stored into every player. A counter that holds
// nothing yet reads as 0.
void AddAmmo(int index) {
    const int32_t slot = Game_VarSlot(gamevar::ammo);
    RValue count;
    Variable_GetInstanceValue(kObjPlayer, slot, index, &count);
    if (count.Kind() == VALUE_UNDEFINED || count.Kind() == VALUE_UNSET) RValue_SetReal(&count, 0);
    count += RValue(kRounds);
    Variable_SetInstanceValue(kObjPlayer, slot, index, &count);
}

template <int kEntry>
void AmmoStep(CInstance* self, CInstance* other, int index) {
    GameFrame frame(kEntry);
    if (!Collected(self, other)) return;
    frame.Line(2);
    AddAmmo(index);
    frame.Line(3);
    Destroy(self, other, kEntry);
}
}  // namespace

GAME_EVENT(oPickupParent, Step_0) {
    GameFrame frame(kEntry_oPickupParent_Step_0);
    if (Touches(self, other, kObjCompanion)) Destroy(self, other, kEntry_oPickupParent_Step_0);
}

GAME_EVENT(oPickupParent, PreCreate_0) {
    GameFrame frame(kEntry_oPickupParent_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oPeashooter, Step_0) {
    GameFrame frame(kEntry_oPeashooter_Step_0);
    if (!Collected(self, other)) return;
    frame.Line(2);
    RValue level, raised, lo(1.0), hi(5.0), r;
    Game_GetOtherVar(kObjPlayer, gamevar::weaponPowerLvl, &level);
    RValue_SetReal(&raised, Game_Real(level) + 1);
    Game_Call(self, other, r, gamefn::clamp, {&raised, &lo, &hi});
    Game_SetOtherVar(kObjPlayer, gamevar::weaponPowerLvl, r);
    frame.Line(3);
    Destroy(self, other, kEntry_oPeashooter_Step_0);
}

GAME_EVENT(oPeashooter, PreCreate_0) {
    GameFrame frame(kEntry_oPeashooter_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oBouncerAmmo, Step_0) { AmmoStep<kEntry_oBouncerAmmo_Step_0>(self, other, kAmmoBouncer); }

GAME_EVENT(oBouncerAmmo, PreCreate_0) {
    GameFrame frame(kEntry_oBouncerAmmo_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oMissileAmmo, Step_0) { AmmoStep<kEntry_oMissileAmmo_Step_0>(self, other, kAmmoMissile); }

GAME_EVENT(oMissileAmmo, PreCreate_0) {
    GameFrame frame(kEntry_oMissileAmmo_PreCreate_0);
    Direct_EventInherited(self, other);
}

GAME_EVENT(oFlamerAmmo, Step_0) { AmmoStep<kEntry_oFlamerAmmo_Step_0>(self, other, kAmmoFlamer); }

GAME_EVENT(oFlamerAmmo, PreCreate_0) {
    GameFrame frame(kEntry_oFlamerAmmo_PreCreate_0);
    Direct_EventInherited(self, other);
}
