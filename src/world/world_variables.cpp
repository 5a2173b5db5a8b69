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
}  // namespace

void WorldVariables_Register() {
    BuiltinVariable_Add("id", GetId, nullptr);
    BuiltinVariable_Add("object_index", GetObjectIndex, nullptr);
    BuiltinVariable_Add("alarm", GetAlarm, SetAlarm);
}
