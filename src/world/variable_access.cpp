// Variable access by name: a name becomes a built-in variable id or a slot id of the global object or an
// instance, and is read or written through the same direct accessors compiled code uses, so built-in
// variables (with their getters and setters) and script variables are reached alike. Instance built-ins
// (ids below the first global id) are not global variables.
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "world/builtin_variables.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/misc_builtins.h"

namespace {
// The accessors take a CInstance pointer, so the global object is passed under that type.
CInstance* GlobalSelf() { return reinterpret_cast<CInstance*>(Variable_GlobalObject()); }

// Reads a variable of obj by name into out; false when the name names nothing there (out unset).
bool ReadByName(CInstance* obj, const char* name, bool globalOnly, RValue* out) {
    // Set first, so each failing return leaves out unset.
    RValue_SetUnset(out);
    const int32_t builtin = BuiltinVariable_Find(name);
    // Built-in names are looked up first, so a script variable of the same name is not reached. In
    // global-only mode an instance built-in ends the search instead of falling through to the
    // slots.
    if (builtin >= 0) {
        if (globalOnly && builtin < Variable_GlobalStart()) return false;
        return Variable_GetValue_Direct(obj, builtin, ARRAY_INDEX_WHOLE, out);
    }
    QDObjectBase* base = reinterpret_cast<QDObjectBase*>(obj);
    if (!base) return false;
    const int32_t slot = Variable_LookupSlot(base, name);
    if (slot < 0) return false;
    // A name can have a slot number while this object has no slot storage at all; then it has no
    // such variable.
    if (base->slotCount == 0 && !base->slots && !base->slotMap) return false;
    return Variable_GetValue_Direct(obj, VARIABLE_SLOT_BASE + slot, ARRAY_INDEX_WHOLE, out);
}

// The same, for a slot whose value is the unset kind: no variable.
bool Exists(CInstance* obj, const char* name, bool globalOnly) {
    RValue v;
    const bool ok = ReadByName(obj, name, globalOnly, &v);
    // The kind must be read before the release below, which turns v into undefined.
    const bool exists = ok && v.Kind() != VALUE_UNSET;
    RValue_ReleaseToUndefined(&v);
    return exists;
}

void WriteByName(CInstance* obj, const char* name, bool globalOnly, RValue* value) {
    const int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) {
        if (globalOnly && builtin < Variable_GlobalStart()) return;
        Variable_SetValue_Direct(obj, builtin, ARRAY_INDEX_WHOLE, value);
        return;
    }
    QDObjectBase* base = reinterpret_cast<QDObjectBase*>(obj);
    if (!base) return;
    const int32_t slot = Variable_FindSlot(base, name);
    if (slot < 0) return;
    // Script variables of the global object are written through their own setter, which takes no
    // object.
    if (globalOnly) {
        Variable_SetGlobal(VARIABLE_SLOT_BASE + slot, ARRAY_INDEX_WHOLE, value);
    } else {
        Variable_SetValue_Direct(obj, VARIABLE_SLOT_BASE + slot, ARRAY_INDEX_WHOLE, value);
    }
}

// An instance that is marked is treated as if its id were not found.
CInstance* FindInstance(int32_t id) {
    CInstance* inst = InstanceMap_Find(id);
    return inst && !inst->marked ? inst : nullptr;
}
}  // namespace

QD_BUILTIN(F_VariableGlobalExists) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetBool(&result, Variable_GlobalObject() && name && Exists(GlobalSelf(), name, true));
}

QD_BUILTIN(F_VariableGlobalGet) {
    const char* name = BuiltinArgs{args, argc}.Text();
    // A failed read may have left the result unset, so each failing case is turned into undefined
    // here.
    if (!Variable_GlobalObject() || !name || !ReadByName(GlobalSelf(), name, true, &result) || result.Kind() == VALUE_UNSET)
        RValue_SetUndefined(&result);
}

QD_BUILTIN(F_VariableGlobalSet) {
    const char* name = BuiltinArgs{args, argc}.Text();
    // args[1] is used directly below, so the count is tested first.
    if (!Variable_GlobalObject() || !name || argc < 2) return;
    WriteByName(GlobalSelf(), name, true, &args[1]);
}

QD_BUILTIN(F_VariableInstanceExists) {
    const int32_t target = BuiltinArgs{args, argc}.Int();
    const char* name = BuiltinArgs{args, argc}.At(1).Text();
    bool found = false;
    if (name) {
        // The target can cover several instances, and one live instance with the variable is
        // enough. Get and set below take a single instance id instead.
        InstanceIterator it(target, self, other);
        while (CInstance* inst = it.Get()) {
            // Advances before the tests, so the continue below cannot stay on the same instance
            // forever.
            it.Next();
            if (!inst->Live()) continue;
            if (Exists(inst, name, false)) {
                found = true;
                break;
            }
        }
    }
    RValue_SetBool(&result, found);
}

QD_BUILTIN(F_VariableInstanceGet) {
    CInstance* inst = FindInstance(BuiltinArgs{args, argc}.Int());
    const char* name = BuiltinArgs{args, argc}.At(1).Text();
    if (!inst || !name || !ReadByName(inst, name, false, &result) || result.Kind() == VALUE_UNSET)
        RValue_SetUndefined(&result);
}

QD_BUILTIN(F_VariableInstanceSet) {
    CInstance* inst = FindInstance(BuiltinArgs{args, argc}.Int());
    const char* name = BuiltinArgs{args, argc}.At(1).Text();
    // The value is the third argument, read straight from args.
    if (!inst || !name || argc < 3) return;
    WriteByName(inst, name, false, &args[2]);
}

QD_BUILTIN(F_VariableInstanceGetNames) {
    RValue_ReleaseToUndefined(&result);
    // The array is made before the instance is looked up, so an unknown id yields an empty array,
    // not undefined.
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    CInstance* inst = FindInstance(BuiltinArgs{args, argc}.Int());
    if (!inst) return;
    // Counts the names added, not the slots, so the array has no gaps: with slots 0 and 2 set and
    // slot 1 unset, the names go to elements 0 and 1.
    int32_t next = 0;
    auto add = [&](int32_t slot, const RValue* v) {
        if (!v || v->Kind() == VALUE_UNSET) return;
        RValue name;
        RValue_SetString(&name, Variable_GetName(nullptr, -1, VARIABLE_SLOT_BASE + slot));
        Array_SetElement(&result, &name, next++);
    };
    // Slots are kept either in a map, where the key is the slot number, or in a flat array, where
    // the position is. Only these are walked, so built-in variables are not listed.
    if (inst->slotMap) {
        int32_t cursor = 0, key = 0;
        RValue* v = nullptr;
        while (inst->slotMap->Next(&cursor, &key, &v)) add(key, v);
    } else if (inst->slots) {
        for (int32_t i = 0; i < int32_t(inst->capacity); ++i) add(i, &inst->slots[i]);
    }
}
