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
// Bears only on results that go through SetInstanceResult; instance copy, nearest, furthest and
// id-get write a numeric id whatever this returns.
bool ObjectResults() { return (Runner_GeneralHeader().infoFlags & 0x8000u) != 0; }

// A created or found instance: its id, or with the collector on the instance as an object value.
void SetInstanceResult(RValue& result, CInstance* inst, double none) {
    // The none value belongs to the numeric form alone: in the object form a null inst is stored
    // as an object value with a null pointer. The old content of result is released before kind
    // and pointer are overwritten, since afterwards it could no longer be reached.
    if (ObjectResults()) {
        RValue_ReleaseToUndefined(&result);
        result.kind = VALUE_OBJECT;
        result.pObj = inst;
        return;
    }
    RValue_SetReal(&result, inst ? double(inst->id) : none);
}

// The flag changes at once, so Live and Collect see it straight away, while the instance is only
// queued for the step to deal with its list. Until then flag and list can disagree.
void Activate(CInstance* inst) {
    inst->SetDeactivated(false);
    Step_PendActivation(inst);
}
void Deactivate(CInstance* inst) {
    inst->SetDeactivated(true);
    Step_PendActivation(inst);
}

// The running room's instances, the active list then the deactivated list, not marked and deactivated
// or not as asked.
std::vector<CInstance*> Collect(bool wantDeactivated) {
    // Both lists are walked and the flag decides, because an instance switched earlier in the step
    // may still sit in the list of its former state. The result is a snapshot, so callers can
    // activate or deactivate while looping over it. Without a running room it is empty.
    std::vector<CInstance*> out;
    CRoom* room = Room_Running();
    if (!room) return out;
    for (const InstanceList* list : {&room->activeInstances, &room->deactivatedInstances})
        for (CInstance* i = list->first; i; i = i->listNext)
            if (!i->marked && bool(i->deactivated) == wantDeactivated) out.push_back(i);
    return out;
}

// Edges in room coordinates; inside chooses whether the instances that meet the rectangle are
// affected or those that miss it.
struct ActivationRegion {
    float left, top, right, bottom;
    bool inside;
};

// The first four arguments are left, top, width and height: 100, 50, 200, 80 gives right 300 and
// bottom 130. A negative width or height is not normalised, so right then lies below left.
ActivationRegion ReadRegion(int argc, RValue* args, bool inside) {
    const float l = BuiltinArgs{args, argc}.Float(), t = BuiltinArgs{args, argc}.At(1).Float();
    const float w = BuiltinArgs{args, argc}.At(2).Float(), h = BuiltinArgs{args, argc}.At(3).Float();
    return ActivationRegion{l, t, l + w, t + h, inside};
}

// Boxes are recomputed lazily, so a region test must come through here or it could use the box
// from before a move. The reference points into the instance itself.
const InstanceBox& FreshBox(CInstance* inst) {
    if (inst->bboxDirty) Compute_BoundingBox(inst);
    return inst->bbox;
}

bool BoxOutside(const ActivationRegion& r, const InstanceBox& b) {
    // Strict comparisons make touching edges count as meeting: with a region right edge of 300, a
    // box whose left is 300 meets it and one at 301 is outside. A NaN region edge fails its
    // comparison and so excludes nothing.
    return r.bottom < float(b.top) || r.top > float(b.bottom) || r.right < float(b.left) || r.left > float(b.right);
}

// The region rule over the active, live instances; `keep` and `always` decide first when given.
template <typename Decide>
void DeactivateRegion(const ActivationRegion& r, Decide decide) {
    for (CInstance* inst : Collect(false)) {
        const int d = decide(inst);  // 1 deactivate, 0 keep, -1 the region decides
        // For -1, the test BoxOutside != inside serves both modes: with inside true a box that
        // meets the region gives false != true and is deactivated; with inside false a box that
        // misses it gives true != false and is deactivated. The box is only brought up to date
        // when the region has to decide.
        if (d == 1) Deactivate(inst);
        else if (d < 0 && BoxOutside(r, FreshBox(inst)) != r.inside) Deactivate(inst);
    }
}

// Has to run after the region pass, as it undoes what that pass did to the caller. A caller the
// pass left alone is not queued again, and a marked one is never brought back.
void NotMe(CInstance* self, bool notme) {
    if (notme && self && !self->marked && self->deactivated) Activate(self);
}

// The object indices and ids of an array argument's first row; anything else matches nothing.
struct InstanceMatchArray {
    // Kept as doubles, so a fractional entry such as 3.5 equals no index or id in Matches; only
    // its int32 conversion is used for the ancestor test.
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
            // Lets an entry naming a parent object match instances of its descendants too.
            // Object_Exists filters out instance ids and other numbers that name no object type.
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
        // The iterator moves on before any event runs, because the event code can destroy or
        // change the instance it would otherwise stand on.
        it.Next();
        // Tested at each visit rather than up front: an instance that an earlier one's events
        // marked or deactivated is skipped, so it is not destroyed twice.
        if (!inst->Live()) continue;
        if (perf) {
            Command_InstanceDestroy(inst);
        } else {
            // Even without perf the type 12 event still runs, and it runs before marked is set, so
            // its code sees the instance as not yet marked by this call.
            Event_Perform(inst, inst, 12, 0);
            inst->marked = 1;
            Event_CountDestroyed();
        }
    }
}

void Direct_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue* values) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    // Without arguments the target is -1, the caller itself, and perf is true. F_InstanceDestroy
    // uses the same defaults, and the two must stay in step.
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
        // The first live match settles it. Marked and deactivated instances do not count, so the
        // id of a deactivated instance gives false.
        if (inst->Live()) return true;
    }
    return false;
}

int32_t Direct_InstanceNumber(CInstance* self, CInstance* other, int32_t target) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    // Self and other are answered here because Command_InstanceNumber receives only the target.
    // The answer is 1 or 0, and 0 as well when self is not an instance.
    if (target == -1) return self && self->Live() ? 1 : 0;
    if (target == -2) return other && other->Live() ? 1 : 0;
    return Command_InstanceNumber(target);
}

// Direct_PositionMeeting is with the position built-ins (place_builtins.cpp).

// ---------------------------------------------------------------- handlers

QD_BUILTIN(F_InstanceCreate) {
    const float x = float(BuiltinArgs{args, argc}.Real()), y = float(BuiltinArgs{args, argc}.At(1).Real());
    // The numeric result for a failed creation is -1 here and in the depth variant, but -4 in the
    // layer variant.
    SetInstanceResult(result, Command_InstanceCreate(BuiltinArgs{args, argc}.At(2).Int(), x, y), -1);
}

QD_BUILTIN(F_InstanceCreateDepth) {
    const float x = float(BuiltinArgs{args, argc}.Real()), y = float(BuiltinArgs{args, argc}.At(1).Real());
    const int32_t depth = BuiltinArgs{args, argc}.At(2).Int();
    SetInstanceResult(result, Command_InstanceCreateDepth(BuiltinArgs{args, argc}.At(3).Int(), x, y, depth), -1);
}

QD_BUILTIN(F_InstanceCreateLayer) {
    const float x = float(BuiltinArgs{args, argc}.Real()), y = float(BuiltinArgs{args, argc}.At(1).Real());
    const int32_t obj = BuiltinArgs{args, argc}.At(3).Int();
    CInstance* inst;
    // The third argument names the layer by string or gives its number; argc is checked first
    // because args[2] is read directly.
    if (argc > 2 && args[2].Kind() == VALUE_STRING)
        inst = Command_InstanceCreateLayerNamed(obj, x, y, BuiltinArgs{args, argc}.At(2).Text());
    else
        inst = Command_InstanceCreateLayer(obj, x, y, BuiltinArgs{args, argc}.At(2).Int());
    SetInstanceResult(result, inst, -4);
}

QD_BUILTIN(F_InstanceCopy) {
    self = Instance_Of(self);
    const bool perf = BuiltinArgs{args, argc}.Bool();
    CRoom* room = Room_Running();
    if (!room || !self) {
        RValue_SetReal(&result, -4);
        return;
    }
    CInstance* inst = room->AddInstance(self->x, self->y, self->object_index);
    // The copy keeps the id AddInstance gave it: it is saved here and put back after CopyFrom,
    // since the id map chains instances by id and two instances must not share one.
    const int32_t id = inst->id;
    inst->CopyFrom(self, true);
    inst->id = id;
    // AddInstance was not told the source's depth, so the copied depth has to be queued for the
    // instance to reach its right place in the depth order. A copied deactivated flag likewise
    // needs queueing.
    Step_PendDepthChange(inst);
    if (inst->deactivated) Step_PendActivation(inst);
    if (perf) {
        // Type 14 runs before type 0, and created is set only after both, so code in either event
        // can still find it unset.
        Event_Perform(inst, inst, 14, 0);
        Event_Perform(inst, inst, 0, 0);
        inst->created = 1;
    }
    RValue_SetReal(&result, double(id));
}

QD_BUILTIN(F_InstanceChange) {
    self = Instance_Of(self);
    const int32_t obj = BuiltinArgs{args, argc}.Int();
    Command_InstanceChange(self, obj, BuiltinArgs{args, argc}.At(1).Bool());
}

QD_BUILTIN(F_InstanceDestroy) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t target = argc >= 1 ? BuiltinArgs{args, argc}.Int() : -1;
    const bool perf = argc >= 2 ? BuiltinArgs{args, argc}.At(1).Bool() : true;
    Instance_DestroyTarget(self, other, target, perf);
}

QD_BUILTIN(F_InstanceExists) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    RValue_SetReal(&result, Direct_InstanceExists(self, other, BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}

QD_BUILTIN(F_InstanceNumber) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    RValue_SetReal(&result, Direct_InstanceNumber(self, other, BuiltinArgs{args, argc}.Int()));
}

QD_BUILTIN(F_InstanceFind) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t obj = BuiltinArgs{args, argc}.Int(), n = BuiltinArgs{args, argc}.At(1).Int();
    InstanceIterator it(obj, self, other);
    int32_t counter = -1;
    CInstance* found = nullptr;
    while (CInstance* inst = it.Get()) {
        it.Next();
        // Only live instances advance the zero-based count. For n = 1 over a live, a marked and a
        // live instance the counter goes 0, 0, 1 and the third is found. When the walk ends first,
        // found stays null.
        if (inst->Live()) ++counter;
        if (counter == n) {
            found = inst;
            break;
        }
    }
    SetInstanceResult(result, found, -4);
}

QD_BUILTIN(F_InstanceNearest) {
    CInstance* inst = Command_InstanceNearest(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(),
                                              BuiltinArgs{args, argc}.At(2).Int());
    RValue_SetReal(&result, inst ? double(inst->id) : -4);
}

QD_BUILTIN(F_InstanceFurthest) {
    CInstance* inst = Command_InstanceFurthest(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(),
                                               BuiltinArgs{args, argc}.At(2).Int());
    RValue_SetReal(&result, inst ? double(inst->id) : -4);
}

QD_BUILTIN(F_InstanceIdGet) {
    const int32_t n = BuiltinArgs{args, argc}.Int();
    CRoom* room = Room_Running();
    double id = -4;
    // n is a zero-based position in the active list: with 3 instances, 0 to 2 are valid and 3
    // gives -4. The list is walked from its head on each call, and marked instances are not
    // skipped.
    if (room && n >= 0 && n < room->activeInstances.count) {
        CInstance* inst = room->activeInstances.first;
        for (int32_t i = 0; i < n && inst; ++i) inst = inst->listNext;
        if (inst) id = inst->id;
    }
    RValue_SetReal(&result, id);
}

QD_BUILTIN(F_InstanceSprite) {
    self = Instance_Of(self);
    Command_SetSprite(self, BuiltinArgs{args, argc}.Int());
}

QD_BUILTIN(F_InstanceDeactivateAll) {
    self = Instance_Of(self);
    const bool notme = BuiltinArgs{args, argc}.Bool();
    for (CInstance* inst : Collect(false)) Deactivate(inst);
    // The caller is switched off with the rest and then on again, so its flag ends clear; this
    // order matters. Unlike NotMe, it is queued even if it was already active.
    if (notme && self && !self->marked) Activate(self);
}

QD_BUILTIN(F_InstanceDeactivateObject) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    InstanceIterator it(BuiltinArgs{args, argc}.Int(), self, other);
    std::vector<CInstance*> hit;
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        // Setting the flag during the walk makes Live reject an instance met a second time, so hit
        // holds no duplicates. Queueing waits until the iterator has finished, so it cannot
        // disturb the walk.
        inst->SetDeactivated(true);
        hit.push_back(inst);
    }
    for (CInstance* inst : hit) Step_PendActivation(inst);
}

QD_BUILTIN(F_InstanceDeactivateRegion) {
    self = Instance_Of(self);
    const ActivationRegion r = ReadRegion(argc, args, BuiltinArgs{args, argc}.At(4).Bool());
    const bool notme = BuiltinArgs{args, argc}.At(5).Bool();
    DeactivateRegion(r, [](CInstance*) { return -1; });
    NotMe(self, notme);
}

// Registered with 5 arguments, it reads inside, notme, keep and always only when they were given:
// missing ones read as false and as empty match lists.
QD_BUILTIN(F_InstanceDeactivateRegionSpecial) {
    self = Instance_Of(self);
    const bool inside = argc > 4 && BuiltinArgs{args, argc}.At(4).Bool();
    const bool notme = argc > 5 && BuiltinArgs{args, argc}.At(5).Bool();
    const ActivationRegion r = ReadRegion(argc, args, inside);
    const InstanceMatchArray keep(args, 6, argc), always(args, 7, argc);
    DeactivateRegion(r, [&](CInstance* inst) {
        // The always list is asked before keep, so an instance in both is deactivated. The region
        // is consulted only for those in neither, and notme afterwards still brings back a caller
        // that always matched.
        if (always.Matches(inst)) return 1;
        if (keep.Matches(inst)) return 0;
        return -1;
    });
    NotMe(self, notme);
}

QD_BUILTIN(F_InstanceActivateAll) {
    for (CInstance* inst : Collect(true)) Activate(inst);
}

QD_BUILTIN(F_InstanceActivateObject) {
    self = Instance_Of(self);
    other = Instance_Of(other);
    const int32_t target = BuiltinArgs{args, argc}.Int();
    // Targets are told apart by range: -1 self, -2 other, -3 all, 100000 and up an instance id, 0
    // to 99999 an object index. Other negative values do nothing.
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (inst && !inst->marked) Activate(inst);
    } else if (target == -3) {
        for (CInstance* inst : Collect(true)) Activate(inst);
    } else if (target >= 100000) {
        CInstance* inst = InstanceMap_Find(target);
        if (inst && !inst->marked && inst->deactivated) Activate(inst);
    } else if (target >= 0) {
        // An object index also covers descendants: if object 7 descends from 5, target 5 activates
        // deactivated instances of both.
        for (CInstance* inst : Collect(true))
            if (inst->object_index == target || (inst->object && inst->object->IsDescendantOf(target))) Activate(inst);
    }
}

QD_BUILTIN(F_InstanceActivateRegion) {
    const ActivationRegion r = ReadRegion(argc, args, BuiltinArgs{args, argc}.At(4).Bool());
    for (CInstance* inst : Collect(true)) {
        // With neither an existing sprite nor an existing mask there is no shape to build a box
        // from, so the position is tested as a point, and a point exactly on an edge counts as
        // inside.
        const bool shape = Sprite_Exists(inst->sprite_index) || Sprite_Exists(inst->mask_index);
        bool outside;
        if (shape)
            outside = BoxOutside(r, FreshBox(inst));
        else
            outside = inst->y > r.bottom || r.top > inst->y || inst->x > r.right || inst->x < r.left;
        // The same rule as in DeactivateRegion: with inside true those meeting the region are
        // activated, with inside false those missing it.
        if (outside != r.inside) Activate(inst);
    }
}
