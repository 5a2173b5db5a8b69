/*
 * Exposes instance fields to scripts as named built-in variables. WorldVariables_Register pairs
 * each name with a getter and, where writing is possible, a setter. Each accessor first resolves
 * its object through Instance_Of; on a null result it returns false and touches neither the field
 * nor the output value. Otherwise getters hand the field out as a real, and setters convert the
 * script's value before storing it or passing it to a CInstance setter.
 */
#include <type_traits>

#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/variable_registry.h"
#include "world/instance.h"
#include "world/world_install.h"

namespace {
// INT32_MIN stands for element 0; other indexes pass through unchanged, so 3 stays 3 and -1 stays
// -1. Getter and setter share this, which keeps them on the same alarm.
int32_t AlarmIndex(int32_t arrayIndex) { return arrayIndex == INT32_MIN ? 0 : arrayIndex; }

bool GetId(CInstance* self, int32_t, RValue* out) {
    self = Instance_Of(self);
    if (!self) return false;
    RValue_SetReal(out, self->id);
    return true;
}
bool GetObjectIndex(CInstance* self, int32_t, RValue* out) {
    self = Instance_Of(self);
    if (!self) return false;
    RValue_SetReal(out, self->object_index);
    return true;
}
bool GetAlarm(CInstance* self, int32_t arrayIndex, RValue* out) {
    self = Instance_Of(self);
    if (!self) return false;
    RValue_SetReal(out, self->GetAlarm(AlarmIndex(arrayIndex)));
    return true;
}
bool SetAlarm(CInstance* self, int32_t arrayIndex, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    self->SetAlarm(AlarmIndex(arrayIndex), RValue_ToInt32(value));
    return true;
}
// The time-line variables of an instance (index -1: none).
template <typename T, T CInstance::*Field>
bool GetField(CInstance* self, int32_t, RValue* out) {
    self = Instance_Of(self);
    if (!self) return false;
    // Widening to double is exact for the int32_t, float and uint8_t fields registered below.
    RValue_SetReal(out, double(self->*Field));
    return true;
}
template <typename T, T CInstance::*Field>
bool SetField(CInstance* self, int32_t, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    // The field's type picks the conversion. A float field rounds the real, so 0.1 reads back as
    // about 0.1000000015. A uint8_t field is a flag held to 0 or 1: 0.5 gives 0 and 0.6 gives 1.
    if constexpr (std::is_same_v<T, float>) self->*Field = float(RValue_ToReal(value));
    else if constexpr (std::is_same_v<T, uint8_t>) self->*Field = RValue_ToReal(value) > 0.5 ? 1 : 0;
    else self->*Field = RValue_ToInt32(value);
    return true;
}
bool SetTimelineIndex(CInstance* self, int32_t, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    // Only the index changes here; position, speed and the flags keep their values.
    self->timeline_index = RValue_ToInt32(value);
    return true;
}
// Position and motion: what the collision and path code moves, read and set through the setters that
// keep the box and the derived motion fields consistent.
template <float CInstance::*Field>
bool GetFloat(CInstance* self, int32_t, RValue* out) {
    self = Instance_Of(self);
    if (!self) return false;
    RValue_SetReal(out, self->*Field);
    return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    // The current y goes back in: with y at 40, setting x to 12 calls SetPosition(12, 40).
    self->SetPosition(float(RValue_ToReal(value)), self->y);
    return true;
}
bool SetY(CInstance* self, int32_t, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    self->SetPosition(self->x, float(RValue_ToReal(value)));
    return true;
}
bool SetHspeed(CInstance* self, int32_t, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    self->SetHspeed(float(RValue_ToReal(value)));
    return true;
}
bool SetVspeed(CInstance* self, int32_t, RValue* value) {
    self = Instance_Of(self);
    if (!self) return false;
    self->SetVspeed(float(RValue_ToReal(value)));
    return true;
}
}  // namespace

void WorldVariables_Register() {
    BuiltinVariable_Add("x", GetFloat<&CInstance::x>, SetX);
    BuiltinVariable_Add("y", GetFloat<&CInstance::y>, SetY);
    BuiltinVariable_Add("hspeed", GetFloat<&CInstance::hspeed>, SetHspeed);
    BuiltinVariable_Add("vspeed", GetFloat<&CInstance::vspeed>, SetVspeed);
    // The null stands in the setter's place: id and object_index have only a getter.
    BuiltinVariable_Add("id", GetId, nullptr);
    BuiltinVariable_Add("object_index", GetObjectIndex, nullptr);
    BuiltinVariable_Add("alarm", GetAlarm, SetAlarm);
    // Registered here until the instance variable table takes them over.
    if (BuiltinVariable_Find("timeline_index") < 0) {
        // One lookup decides for all five names: if timeline_index is already registered, none is
        // added, so whoever registers it first must supply the other four too.
        BuiltinVariable_Add("timeline_index", GetField<int32_t, &CInstance::timeline_index>, SetTimelineIndex);
        BuiltinVariable_Add("timeline_position", GetField<float, &CInstance::timeline_position>,
                            SetField<float, &CInstance::timeline_position>);
        BuiltinVariable_Add("timeline_speed", GetField<float, &CInstance::timeline_speed>,
                            SetField<float, &CInstance::timeline_speed>);
        BuiltinVariable_Add("timeline_running", GetField<uint8_t, &CInstance::timeline_running>,
                            SetField<uint8_t, &CInstance::timeline_running>);
        BuiltinVariable_Add("timeline_loop", GetField<uint8_t, &CInstance::timeline_loop>,
                            SetField<uint8_t, &CInstance::timeline_loop>);
    }
}
