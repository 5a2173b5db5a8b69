// The calls the body files share: a built-in or a script called for its number, and the built-ins they
// call directly. A body file takes them, with the number forms, by `using namespace gamenum;`.
#pragma once
#include <initializer_list>

#include "game/game_code.h"
#include "lib/fn_random.h"
#include "world/builtins.h"

namespace gamenum {
inline double CallReal(CInstance* self, CInstance* other, int fn, std::initializer_list<RValue*> args = {}) {
    RValue r;
    Game_Call(self, other, r, fn, args);
    return Game_Real(r);
}
inline double ScriptReal(CompiledScriptBody script, CInstance* self, CInstance* other,
                         std::initializer_list<RValue*> args) {
    RValue r;
    Game_CallScript(script, self, other, r, args);
    return Game_Real(r);
}
// The game's approach(value, target, amount) script.
inline double Approach(CInstance* self, CInstance* other, double value, double target, double amount) {
    RValue v(value), t(target), a(amount);
    return ScriptReal(tkl_Script_approach, self, other, {&v, &t, &a});
}
// place_meeting(x, y, object) as the game calls it.
inline bool PlaceMeeting(CInstance* self, CInstance* other, double x, double y, int object) {
    RValue px(x), py(y), obj(object), r;
    Game_Call(self, other, r, gamefn::place_meeting, {&px, &py, &obj});
    return Game_Truth(r);
}
inline void Destroy(CInstance* self, CInstance* other) {
    RValue r;
    Game_CallDirect(F_InstanceDestroy, "instance_destroy", self, other, r);
}
inline bool Exists(CInstance* self, CInstance* other, double id) {
    RValue target(id), r;
    Game_CallDirect(F_InstanceExists, "instance_exists", self, other, r, {&target});
    return Game_Truth(r);
}
inline double RandomRange(CInstance* self, CInstance* other, double a, double b) {
    RValue lo(a), hi(b), r;
    Game_CallDirect(F_RandomRange, "random_range", self, other, r, {&lo, &hi});
    return Game_Real(r);
}
}  // namespace gamenum
