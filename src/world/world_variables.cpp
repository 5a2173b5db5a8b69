#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/variable_registry.h"
#include "world/instance.h"
#include "world/world_install.h"

namespace {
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
    BuiltinVariable_Add("id", GetId, nullptr);
    BuiltinVariable_Add("object_index", GetObjectIndex, nullptr);
    BuiltinVariable_Add("alarm", GetAlarm, SetAlarm);
}
