// Events run by hand, alarms and the game speed. The event machinery (lookup through the parent chain,
// the current event, the recursion guard, the room-change rule) is the world's event performing; these
// built-ins only pick the object, type and subtype.
#include "core/error_report.h"
#include "core/run_state.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/run_state.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/misc_builtins.h"
#include "world/object_type.h"

namespace {
// The parent object of the current event's object, -1 when there is none (or no event runs).
int32_t CurrentEventParent() {
    const CObjectType* type = Object_Exists(Error_EventContext().objectIndex) ? Object_Get(Error_EventContext().objectIndex) : nullptr;
    return type ? type->parentIndex : -1;
}
}  // namespace

bool Direct_EventInherited(CInstance* self, CInstance* other) {
    const int32_t parent = CurrentEventParent();
    if (parent < 0) return false;
    return Event_PerformForObject(self, other, parent, Error_EventContext().eventType, Error_EventContext().eventSubtype);
}

QD_BUILTIN(F_EventInherited) {
    const int32_t parent = CurrentEventParent();
    if (!Object_Exists(parent)) return;
    Event_PerformForObject(self, other, parent, Error_EventContext().eventType, Error_EventContext().eventSubtype);
}

QD_BUILTIN(F_EventPerform) {
    Event_Perform(Instance_Of(self), other, BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int());
}

QD_BUILTIN(F_EventUser) {
    Event_Perform(Instance_Of(self), other, 7, BuiltinArgs{args, argc}.Int() + 10);
}

QD_BUILTIN(F_EventPerformObject) {
    Event_PerformForObject(Instance_Of(self), other, BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(),
                           BuiltinArgs{args, argc}.At(2).Int());
}

QD_BUILTIN(F_AlarmSet) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    const int32_t value = BuiltinArgs{args, argc}.At(1).Int();
    if (CInstance* inst = Instance_Of(self)) inst->SetAlarm(index, value);
}

QD_BUILTIN(F_AlarmGet) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    const CInstance* inst = Instance_Of(self);
    RValue_SetReal(&result, inst ? inst->GetAlarm(index) : -1);
}

QD_BUILTIN(F_GameSetSpeed) {
    const double speed = BuiltinArgs{args, argc}.Real();
    const int32_t unit = BuiltinArgs{args, argc}.At(1).Int();
    if (speed < 0) {
        Error_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    if (speed == 0) {
        Run_SetGameSpeed(0);
    } else if (unit == 0) {
        Run_SetGameSpeed(speed);
    } else if (unit == 1) {
        Run_SetGameSpeed(1000000.0 / speed);
    }
}

QD_BUILTIN(F_GameGetSpeed) {
    const int32_t unit = BuiltinArgs{args, argc}.Int();
    double r = 0;
    if (Run_GameSpeedSet()) r = unit == 0 ? Run_GameSpeed() : 1000000.0 / Run_GameSpeed();
    RValue_SetReal(&result, r);
}
