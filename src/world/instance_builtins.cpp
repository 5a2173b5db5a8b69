// Instance built-ins: create, copy, change, destroy, count, find, activate and deactivate, with the
// direct entries of compiled code.
#include <vector>

#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "runner/gen8_header.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"
#include "world/world_hooks.h"
#include "assets/sprite_table.h"

namespace {
bool ObjectResults() { return (Runner_GeneralHeader().infoFlags & 0x8000u) != 0; }

// A created or found instance: its id, or with the collector on the instance as an object value.
void SetInstanceResult(RValue& result, CInstance* inst, double none) {
    if (ObjectResults()) {
        RValue_ReleaseToUndefined(&result);
        result.kind = VALUE_OBJECT;
        result.pObj = inst;
        return;
    }
    RValue_SetReal(&result, inst ? double(inst->id) : none);
}

void Activate(CInstance* inst) {
    inst->SetDeactivated(false);
    Step_PendingLists().activation.Add(inst);
}
void Deactivate(CInstance* inst) {
    inst->SetDeactivated(true);
    Step_PendingLists().activation.Add(inst);
}

// The running room's instances, the active list then the deactivated list, not marked and deactivated
// or not as asked.
std::vector<CInstance*> Collect(bool wantDeactivated) {
    std::vector<CInstance*> out;
    CRoom* room = Room_Running();
    if (!room) return out;
    for (const InstanceList* list : {&room->activeInstances, &room->deactivatedInstances})
        for (CInstance* i = list->first; i; i = i->listNext)
            if (!i->marked && bool(i->deactivated) == wantDeactivated) out.push_back(i);
    return out;
}

struct ActivationRegion {
    float left, top, right, bottom;
    bool inside;
};

ActivationRegion ReadRegion(int argc, RValue* args, bool inside) {
    const float l = QDGetFloat(args, 0, argc), t = QDGetFloat(args, 1, argc);
    const float w = QDGetFloat(args, 2, argc), h = QDGetFloat(args, 3, argc);
    return ActivationRegion{l, t, l + w, t + h, inside};
}

const InstanceBox& FreshBox(CInstance* inst) {
    if (inst->bboxDirty) Compute_BoundingBox(inst);
    return inst->bbox;
}

bool BoxOutside(const ActivationRegion& r, const InstanceBox& b) {
    return r.bottom < float(b.top) || r.top > float(b.bottom) || r.right < float(b.left) || r.left > float(b.right);
}

// The region rule over the active, live instances; `keep` and `always` decide first when given.
template <typename Decide>
void DeactivateRegion(const ActivationRegion& r, Decide decide) {
    for (CInstance* inst : Collect(false)) {
        const int d = decide(inst);  // 1 deactivate, 0 keep, -1 the region decides
        if (d == 1) Deactivate(inst);
        else if (d < 0 && BoxOutside(r, FreshBox(inst)) != r.inside) Deactivate(inst);
    }
}

void NotMe(CInstance* self, bool notme) {
    if (notme && self && !self->marked && self->deactivated) Activate(self);
}

// The object indices and ids of an array argument's first row; anything else matches nothing.
struct InstanceMatchArray {
    std::vector<double> values;
    InstanceMatchArray(const RValue* args, int index, int argc) {
        if (index >= argc || args[index].Kind() != VALUE_ARRAY || !args[index].pRefArray) return;
        const RefArray* a = args[index].pRefArray;
        if (a->rowCount <= 0 || !a->rows) return;
        for (int32_t i = 0; i < a->rows[0].length; ++i) values.push_back(RValue_ToReal(&a->rows[0].cells[i]));
    }
    bool Matches(const CInstance* inst) const {
        for (double v : values) {
            const int32_t n = Double_ToInt32(v);
            if (v == double(inst->object_index) || v == double(inst->id)) return true;
            if (inst->object && Object_Exists(n) && inst->object->IsDescendantOf(n)) return true;
        }
        return false;
    }
};
}  // namespace

// ---------------------------------------------------------------- direct entries


void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool perf) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    InstanceIterator it(target, self, other);
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        if (perf) {
            Command_InstanceDestroy(inst);
        } else {
            Event_Perform(inst, inst, 12, 0);
            inst->marked = 1;
            ++g_EventState.destroyCount;
        }
    }
}

void Direct_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue* values) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t target = argc >= 1 ? RValue_ToInt32(&values[0]) : -1;
    const bool perf = argc >= 2 ? RValue_ToBool(&values[1]) : true;
    Instance_DestroyTarget(self, other, target, perf);
}

bool Direct_InstanceExists(CInstance* self, CInstance* other, int32_t target) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    InstanceIterator it(target, self, other);
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (inst->Live()) return true;
    }
    return false;
}

int32_t Direct_InstanceNumber(CInstance* self, CInstance* other, int32_t target) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    if (target == -1) return self && self->Live() ? 1 : 0;
    if (target == -2) return other && other->Live() ? 1 : 0;
    return Command_InstanceNumber(target);
}

// Direct_PositionMeeting is with the position built-ins (place_builtins.cpp).

// ---------------------------------------------------------------- handlers

void F_InstanceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = float(QDGetReal(args, 0, argc)), y = float(QDGetReal(args, 1, argc));
    SetInstanceResult(result, Command_InstanceCreate(QDGetInt32(args, 2, argc), x, y), -1);
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = float(QDGetReal(args, 0, argc)), y = float(QDGetReal(args, 1, argc));
    const int32_t depth = QDGetInt32(args, 2, argc);
    SetInstanceResult(result, Command_InstanceCreateDepth(QDGetInt32(args, 3, argc), x, y, depth), -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const float x = float(QDGetReal(args, 0, argc)), y = float(QDGetReal(args, 1, argc));
    const int32_t obj = QDGetInt32(args, 3, argc);
    CInstance* inst;
    if (argc > 2 && args[2].Kind() == VALUE_STRING)
        inst = Command_InstanceCreateLayerNamed(obj, x, y, QDGetString(args, 2, argc));
    else
        inst = Command_InstanceCreateLayer(obj, x, y, QDGetInt32(args, 2, argc));
    SetInstanceResult(result, inst, -4);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    self = Instance_Of(self);
    const bool perf = QDGetBool(args, 0, argc);
    CRoom* room = Room_Running();
    if (!room || !self) {
        RValue_SetReal(&result, -4);
        return;
    }
    CInstance* inst = room->AddInstance(self->x, self->y, self->object_index);
    const int32_t id = inst->id;
    inst->CopyFrom(self, true);
    inst->id = id;
    Step_PendingLists().depthChange.Add(inst);
    if (inst->deactivated) Step_PendingLists().activation.Add(inst);
    if (perf) {
        Event_Perform(inst, inst, 14, 0);
        Event_Perform(inst, inst, 0, 0);
        inst->created = 1;
    }
    RValue_SetReal(&result, double(id));
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = Instance_Of(self);
    const int32_t obj = QDGetInt32(args, 0, argc);
    Command_InstanceChange(self, obj, QDGetBool(args, 1, argc));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t target = argc >= 1 ? QDGetInt32(args, 0, argc) : -1;
    const bool perf = argc >= 2 ? QDGetBool(args, 1, argc) : true;
    Instance_DestroyTarget(self, other, target, perf);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    RValue_SetReal(&result, Direct_InstanceExists(self, other, QDGetInt32(args, 0, argc)) ? 1 : 0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    RValue_SetReal(&result, Direct_InstanceNumber(self, other, QDGetInt32(args, 0, argc)));
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t obj = QDGetInt32(args, 0, argc), n = QDGetInt32(args, 1, argc);
    InstanceIterator it(obj, self, other);
    int32_t counter = -1;
    CInstance* found = nullptr;
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (inst->Live()) ++counter;
        if (counter == n) {
            found = inst;
            break;
        }
    }
    SetInstanceResult(result, found, -4);
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CInstance* inst = Command_InstanceNearest(QDGetFloat(args, 0, argc), QDGetFloat(args, 1, argc),
                                              QDGetInt32(args, 2, argc));
    RValue_SetReal(&result, inst ? double(inst->id) : -4);
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CInstance* inst = Command_InstanceFurthest(QDGetFloat(args, 0, argc), QDGetFloat(args, 1, argc),
                                               QDGetInt32(args, 2, argc));
    RValue_SetReal(&result, inst ? double(inst->id) : -4);
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t n = QDGetInt32(args, 0, argc);
    CRoom* room = Room_Running();
    double id = -4;
    if (room && n >= 0 && n < room->activeInstances.count) {
        CInstance* inst = room->activeInstances.first;
        for (int32_t i = 0; i < n && inst; ++i) inst = inst->listNext;
        if (inst) id = inst->id;
    }
    RValue_SetReal(&result, id);
}

void F_InstanceSprite(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = Instance_Of(self);
    Command_SetSprite(self, QDGetInt32(args, 0, argc));
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = Instance_Of(self);
    const bool notme = QDGetBool(args, 0, argc);
    for (CInstance* inst : Collect(false)) Deactivate(inst);
    if (notme && self && !self->marked) Activate(self);
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    InstanceIterator it(QDGetInt32(args, 0, argc), self, other);
    std::vector<CInstance*> hit;
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        inst->SetDeactivated(true);
        hit.push_back(inst);
    }
    for (CInstance* inst : hit) Step_PendingLists().activation.Add(inst);
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = Instance_Of(self);
    const ActivationRegion r = ReadRegion(argc, args, QDGetBool(args, 4, argc));
    const bool notme = QDGetBool(args, 5, argc);
    DeactivateRegion(r, [](CInstance*) { return -1; });
    NotMe(self, notme);
}

// Registered with 5 arguments, it reads inside, notme, keep and always only when they were given:
// missing ones read as false and as empty match lists.
void F_InstanceDeactivateRegionSpecial(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = Instance_Of(self);
    const bool inside = argc > 4 && QDGetBool(args, 4, argc);
    const bool notme = argc > 5 && QDGetBool(args, 5, argc);
    const ActivationRegion r = ReadRegion(argc, args, inside);
    const InstanceMatchArray keep(args, 6, argc), always(args, 7, argc);
    DeactivateRegion(r, [&](CInstance* inst) {
        if (always.Matches(inst)) return 1;
        if (keep.Matches(inst)) return 0;
        return -1;
    });
    NotMe(self, notme);
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int, RValue*) {
    for (CInstance* inst : Collect(true)) Activate(inst);
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t target = QDGetInt32(args, 0, argc);
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (inst && !inst->marked) Activate(inst);
    } else if (target == -3) {
        for (CInstance* inst : Collect(true)) Activate(inst);
    } else if (target >= 100000) {
        CInstance* inst = InstanceMap_Find(target);
        if (inst && !inst->marked && inst->deactivated) Activate(inst);
    } else if (target >= 0) {
        for (CInstance* inst : Collect(true))
            if (inst->object_index == target || (inst->object && inst->object->IsDescendantOf(target))) Activate(inst);
    }
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const ActivationRegion r = ReadRegion(argc, args, QDGetBool(args, 4, argc));
    for (CInstance* inst : Collect(true)) {
        const bool shape = Sprite_Exists(inst->sprite_index) || Sprite_Exists(inst->mask_index);
        bool outside;
        if (shape)
            outside = BoxOutside(r, FreshBox(inst));
        else
            outside = inst->y > r.bottom || r.top > inst->y || inst->x > r.right || inst->x < r.left;
        if (outside != r.inside) Activate(inst);
    }
}
