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

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int, RValue*) {
    const int32_t parent = CurrentEventParent();
    if (!Object_Exists(parent)) return;
    Event_PerformForObject(self, other, parent, Error_EventContext().eventType, Error_EventContext().eventSubtype);
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    Event_Perform(Instance_Of(self), other, QDGetInt32(args, 0, argc), QDGetInt32(args, 1, argc));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    Event_Perform(Instance_Of(self), other, 7, QDGetInt32(args, 0, argc) + 10);
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    Event_PerformForObject(Instance_Of(self), other, QDGetInt32(args, 0, argc), QDGetInt32(args, 1, argc),
                           QDGetInt32(args, 2, argc));
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    const int32_t index = QDGetInt32(args, 0, argc);
    const int32_t value = QDGetInt32(args, 1, argc);
    if (CInstance* inst = Instance_Of(self)) inst->SetAlarm(index, value);
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const int32_t index = QDGetInt32(args, 0, argc);
    const CInstance* inst = Instance_Of(self);
    RValue_SetReal(&result, inst ? inst->GetAlarm(index) : -1);
}

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const double speed = QDGetReal(args, 0, argc);
    const int32_t unit = QDGetInt32(args, 1, argc);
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

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t unit = QDGetInt32(args, 0, argc);
    double r = 0;
    if (Run_GameSpeedSet()) r = unit == 0 ? Run_GameSpeed() : 1000000.0 / Run_GameSpeed();
    RValue_SetReal(&result, r);
}
