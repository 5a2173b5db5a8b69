// Branches taken by their handlers, and with-environments: the record a with-block pushes, the
// instances it visits one after the other, and its pop.
#include <algorithm>
#include <vector>

#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"

// ---------------------------------------------------------------- branches

void VM_BranchTo(VMExecFrame* f, uint32_t word) {
    // The offset counts 4-byte words from the current instruction, not from the next: at offset
    // 100 with a branch offset of 5, the target is byte 120.
    const int32_t target = f->currentOffset + 4 * VMOpcode{word}.BranchOffset();
    // A target with no index in the buffer fails here, before pc or nextIndex is written, so the
    // two change together or not at all.
    const int32_t idx = f->buffer->IndexAt(target);
    if (idx < 0) {
        VM_Fail(f, "Branch target %d is outside the code", target);
        return;
    }
    f->pc = target;
    f->nextIndex = idx;
}

static inline void CountSlowBranch() {
    // The mask is zero when the low 12 bits are, so VM_BranchBatch runs once per 4096 counted
    // branches. The with-environment handlers call VM_BranchTo directly and are not counted.
    if ((++VM_State().branchCount & 4095u) == 0) VM_BranchBatch();
}

uint8_t* VM_DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    CountSlowBranch();
    VM_BranchTo(f, word);
    return sp;
}

uint8_t* VM_DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    CountSlowBranch();
    const int32_t v = VMCell_I32(sp);
    if (v != 0) VM_BranchTo(f, word);
    // The 4-byte condition is popped whether or not the branch is taken, so both paths go on with
    // the same stack height.
    return sp + 4;
}

uint8_t* VM_DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    CountSlowBranch();
    const int32_t v = VMCell_I32(sp);
    if (v == 0) VM_BranchTo(f, word);
    return sp + 4;
}

// ---------------------------------------------------------------- with-environments
// A record is kVMEnvRecordSize bytes whatever the instances, so that the items above it lie at places the
// code alone decides (an error's unwinding finds them). Entries, top first, one native pointer each:
//   pending: null, the marker (-1) of a list, or the second instance of two, not yet visited
//   cursor:  a list's next instance (below it in the array, which holds null first)
//   array:   a list's instance array (freed with the record)
//   saved other, saved self

namespace {
constexpr size_t P = sizeof(void*);
void* const kListMarker = reinterpret_cast<void*>(intptr_t(-1));
static_assert(kVMEnvRecordSize == 5 * P);

// Saves self and other as they stand, so callers must push before they change either. The null top
// entry means nothing is left to visit: VM_DoPopEnv then goes straight to the restore.
uint8_t* PushSingle(uint8_t* sp, VMExecFrame* f) {
    sp -= 5 * P;
    VMCell_SetPtr(sp, nullptr);
    VMCell_SetPtr(sp + P, nullptr);
    VMCell_SetPtr(sp + 2 * P, nullptr);
    VMCell_SetPtr(sp + 3 * P, f->other);
    VMCell_SetPtr(sp + 4 * P, f->self);
    return sp;
}

void CollectObject(std::vector<CInstance*>& c, int32_t target) {
    InstanceWorld* w = Instance_World();
    auto add = [&](CInstance* i) {
        // An instance can turn up in more than one of the walked lists; the search keeps its first
        // place and stops the body from running twice for it.
        if (std::find(c.begin(), c.end(), i) == c.end()) c.push_back(i);
    };
    InstanceWorld_Walk(w, InstanceListKind::Object, target, [&](CInstance* i) {
        if (w->IsActive(i)) add(i);
        return true;
    });
    for (InstanceListKind k : {InstanceListKind::PendingChange, InstanceListKind::PendingActivation})
        InstanceWorld_Walk(w, k, target, [&](CInstance* i) {
            // The pending walks check the object index as well, so that only instances of the
            // target itself are added from them.
            if (w->IsActive(i) && w->ObjectIndex(i) == target) add(i);
            return true;
        });
}

// Installs the record for the collected instances; false when there are none (the caller branches).
uint8_t* PushCollected(uint8_t* sp, VMExecFrame* f, const std::vector<CInstance*>& c, bool* none) {
    CInstance* savedSelf = f->self;
    const size_t n = c.size();
    *none = n == 0;
    sp = PushSingle(sp, f);
    if (n == 0) return sp;
    if (n == 2) {
        // Two instances need no array: c[0] runs first and c[1] waits in the top entry.
        VMCell_SetPtr(sp, c[1]);
        f->other = savedSelf;
        f->self = c[0];
        return sp;
    }
    if (n == 1) {
        f->other = savedSelf;
        f->self = c[0];
        return sp;
    }
    CInstance** array = static_cast<CInstance**>(MemoryManager_Alloc(sizeof(CInstance*) * n, "VM_Exec", __LINE__, true));
    // Slot 0 is left for the null that ends the list. With A, B, C collected, the array is null,
    // A, B and the cursor starts one past B. C becomes self at once, then the pops step down to B
    // and A, so a list runs in reverse order of collection.
    for (size_t i = 0; i + 1 < n; ++i) array[i + 1] = c[i];
    VMCell_SetPtr(sp, kListMarker);
    VMCell_SetPtr(sp + P, array + n);
    VMCell_SetPtr(sp + 2 * P, array);
    f->other = savedSelf;
    f->self = c[n - 1];
    return sp;
}
}  // namespace

void VM_ReleaseEnvRecord(uint8_t* record) {
    // Only a list owns memory. Clearing the top entry afterwards keeps a second call from freeing
    // the array again, and also drops a waiting second instance.
    if (VMCell_Ptr(record) == kListMarker) MemoryManager_Free(VMCell_Ptr(record + 2 * P));
    VMCell_SetPtr(record, nullptr);
}

uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    if (word & VM_PUSHENV_OBJECT) {
        RValue v;
        VMCell_LoadVar(&v, sp);
        sp += 16;
        if ((v.kind & KIND_MASK) == VALUE_OBJECT && v.pObj) {
            sp = PushSingle(sp, f);
            f->other = f->self;
            f->self = reinterpret_cast<CInstance*>(v.pObj);
        } else {
            // No record is pushed on this path, though the 16-byte value is already off the stack.
            VM_Fail(f, "FOo");
        }
        RValue_ReleaseToUndefined(&v);
        return sp;
    }
    const int32_t target = VMCell_I32(sp);
    sp += 4;
    InstanceWorld* w = Instance_World();
    bool none = false;
    switch (target) {
    case VM_SCOPE_SELF: case VM_SCOPE_BUILTIN:
        sp = PushSingle(sp, f);
        // Self stays the same and other becomes equal to it until the pop restores the saved pair.
        f->other = f->self;
        return sp;
    case VM_SCOPE_OTHER:
        sp = PushSingle(sp, f);
        std::swap(f->self, f->other);
        return sp;
    case VM_SCOPE_GLOBAL: VM_Fail(f, "Cannot use global in with statement"); return sp;
    case VM_SCOPE_LOCAL: VM_Fail(f, "Cannot use local in with statement"); return sp;
    case VM_SCOPE_ALL: {
        // The instances are gathered before the body runs, so ones created by the body are not
        // visited by this block.
        std::vector<CInstance*> c;
        if (w)
            InstanceWorld_Walk(w, InstanceListKind::Room, 0, [&](CInstance* i) {
                if (w->IsActive(i)) c.push_back(i);
                return true;
            });
        sp = PushCollected(sp, f, c, &none);
        break;
    }
    default:
        if (target >= VM_FIRST_INSTANCE_ID) {
            // The record goes on before the lookup, so a missing or inactive instance still leaves
            // one for the pop to remove.
            sp = PushSingle(sp, f);
            CInstance* inst = Instance_Find(target);
            if (inst && w && w->IsActive(inst)) {
                f->other = f->self;
                f->self = inst;
            } else {
                none = true;
            }
        } else if (target >= 0 && w) {
            std::vector<CInstance*> c;
            CollectObject(c, target);
            sp = PushCollected(sp, f, c, &none);
        } else {
            sp = PushSingle(sp, f);
            none = true;
        }
        break;
    }
    // With nothing to visit, the body is skipped but the record stays on the stack, holding the
    // unchanged self and other.
    if (none) VM_BranchTo(f, word);
    return sp;
}

uint8_t* VM_DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    // The stack grows downwards, so a whole record must fit between sp and the call record; ending
    // exactly at it is allowed.
    if (sp + 5 * P > f->callRecord) {
        VM_Fail(f, "Stack underflow");
        return sp;
    }
    void* top = VMCell_Ptr(sp);
    const bool leave = ((word >> 16) & 0xFF) == VM_POPENV_LEAVE;
    if (top == kListMarker) {
        CInstance** cursor = static_cast<CInstance**>(VMCell_Ptr(sp + P));
        CInstance** array = static_cast<CInstance**>(VMCell_Ptr(sp + 2 * P));
        // Leaving early skips the remaining instances but still falls through to the free and the
        // restore. The comparison keeps the cursor from stepping below the array.
        if (!leave && cursor > array) {
            --cursor;
            if (*cursor) {
                VMCell_SetPtr(sp + P, cursor);
                // Only self moves on between instances; other remains the self from outside the
                // block.
                f->self = *cursor;
                VM_BranchTo(f, word);
                return sp;
            }
        }
        MemoryManager_Free(array);
    } else if (top && !leave) {
        // the second of two instances
        VMCell_SetPtr(sp, nullptr);
        f->self = static_cast<CInstance*>(top);
        VM_BranchTo(f, word);
        return sp;
    }
    f->other = static_cast<CInstance*>(VMCell_Ptr(sp + 3 * P));
    f->self = static_cast<CInstance*>(VMCell_Ptr(sp + 4 * P));
    return sp + 5 * P;
}
