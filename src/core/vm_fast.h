// Internal to the interpreter: the checks and reads its fast paths share (vm_exec_fast.cpp, the loop).
#pragma once
#include <cstring>

#include "core/code.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"

namespace vm_fast {

// Kinds whose copy is the 16 bytes as they stand: no reference to count, no owner to move, no hook.
inline bool PlainKind(uint32_t kind) {
    const uint32_t k = kind & KIND_MASK;
    return k < 32 && ((1u << k) & ((1u << VALUE_REAL) | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL) |
                                   (1u << VALUE_UNDEFINED))) != 0;
}
// Kinds the arithmetic and comparison handlers read as a double (the whole kind word: marks make a value
// malformed there).
inline bool RealKind(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_BOOL; }

// The slot of a local in the dense slots, or null when the general path must decide.
inline RValue* LocalSlot(VMExecFrame* f, uint32_t ref) {
    QDObjectBase* l = f->locals;
    const uint32_t slot = uint32_t(int32_t(ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE);
    if (l && l->slots && slot < l->capacity) return &l->slots[slot];
    return nullptr;
}
// The same over the locals' slot array and capacity as the loop keeps them (null, 0: no dense slots).
inline RValue* LocalAt(RValue* slots, uint32_t capacity, uint32_t ref) {
    const uint32_t slot = uint32_t(int32_t(ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE);
    return slot < capacity ? &slots[slot] : nullptr;
}
// The cell of a current argument, or null.
inline const uint8_t* ArgumentSlot(uint32_t ref) {
    const int32_t id = int32_t(ref & VMREF_ID_MASK);
    const int32_t n = id & 0xFF;
    if ((id & 0xFF00) != 0 || n >= g_CurrentArgCount || !g_CurrentArgs) return nullptr;
    return reinterpret_cast<const uint8_t*>(g_CurrentArgs) + 16 * n;
}

// What a whole-variable read of scope -7 or -13 does to the shared error state before reading.
inline void ClearReadErrors() {
    ArrayRangeError.flag = 0;
    g_VariableNotFound = false;
}

// A plain value of a push.v operand (local or argument), as 16 bytes; false when not plain.
inline bool ReadPlain(VMExecFrame* f, uint32_t word, uint32_t ref, uint8_t* out) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        const RValue* s = LocalSlot(f, ref);
        if (!s || !PlainKind(s->kind)) return false;
        std::memcpy(out, static_cast<const void*>(s), 16);
        return true;
    }
    const uint8_t* c = ArgumentSlot(ref);
    if (!c || !PlainKind(VMCell_Kind(c))) return false;
    std::memcpy(out, c, 16);
    return true;
}

// A real read by a push.v operand, for the fused runs; false when the variable holds no real.
inline bool ReadReal(VMExecFrame* f, uint32_t word, uint32_t ref, double* out) {
    uint8_t cell[16];
    if (!ReadPlain(f, word, ref, cell) || !RealKind(VMCell_Kind(cell))) return false;
    *out = VMCell_F64(cell);
    return true;
}

// ReadPlain and ReadReal over the loop's copy of the locals' slots.
inline bool ReadPlainAt(RValue* slots, uint32_t capacity, uint32_t word, uint32_t ref, uint8_t* out) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        const RValue* s = LocalAt(slots, capacity, ref);
        if (!s || !PlainKind(s->kind)) return false;
        std::memcpy(out, static_cast<const void*>(s), 16);
        return true;
    }
    const uint8_t* c = ArgumentSlot(ref);
    if (!c || !PlainKind(VMCell_Kind(c))) return false;
    std::memcpy(out, c, 16);
    return true;
}
inline bool ReadRealAt(RValue* slots, uint32_t capacity, uint32_t word, uint32_t ref, double* out) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        const RValue* s = LocalAt(slots, capacity, ref);
        if (!s || !RealKind(s->kind)) return false;
        *out = s->val;
        return true;
    }
    const uint8_t* c = ArgumentSlot(ref);
    if (!c || !RealKind(VMCell_Kind(c))) return false;
    *out = VMCell_F64(c);
    return true;
}

// The plain element of a local's array that a push.v reads, or null when the general path must decide.
inline const RValue* ReadableElement(RValue* s, int32_t index) {
    if (!s || s->Kind() != VALUE_ARRAY || !s->pRefArray) return nullptr;
    RefArray* a = s->pRefArray;
    int32_t row, column;
    Array_SplitIndex(index, &row, &column);
    if (index == ARRAY_INDEX_WHOLE || row < 0 || row >= a->rowCount || column < 0 || column >= a->rows[row].length)
        return nullptr;
    const RValue* cell = &a->rows[row].cells[column];
    if (!PlainKind(cell->kind)) return nullptr;
    if (!a->owner) a->owner = s;
    return cell;
}

// The element of a local's array that a pop.v.v of a plain value writes: one that exists and holds a plain
// value, or one the write adds (the row grows with real zeros, as the general path grows it); null when the
// general path must decide (no array, a shared one, a negative index, a value to release).
inline RValue* WritableElement(RValue* s, int32_t index) {
    if (!s || s->Kind() != VALUE_ARRAY || !s->pRefArray) return nullptr;
    RefArray* a = s->pRefArray;
    int32_t row, column;
    Array_SplitIndex(index, &row, &column);
    if (index == ARRAY_INDEX_WHOLE || row < 0 || column < 0 ||
        (a->owner != s && std::atomic_ref<int32_t>(a->refCount).load(std::memory_order_acquire) != 1))
        return nullptr;
    RValue* cell;
    if (row < a->rowCount && column < a->rows[row].length) {
        cell = &a->rows[row].cells[column];
        if (!PlainKind(cell->kind)) return nullptr;
    } else {
        cell = RefArray_EnsureCell(a, row, column);
        if (!cell) return nullptr;
    }
    ArrayRangeError.flag = 0;
    if (!a->owner) a->owner = s;
    return cell;
}

inline void StoreRealCell(uint8_t* p, double d) {
    VMCell_SetF64(p, d);
    VMCell_SetI32(p + 8, 0);
    VMCell_SetI32(p + 12, VALUE_REAL);
}

inline bool TestDiff(int kind, double d) {
    const double e = g_CompareEpsilon;
    switch (kind) {
    case VMCMP_LT: return d < -e;
    case VMCMP_LE: return d <= e;
    case VMCMP_EQ: return d >= -e && d <= e;
    case VMCMP_NE: return d < -e || d > e;
    case VMCMP_GE: return d >= -e;
    case VMCMP_GT: return d > e;
    default: return false;
    }
}

inline void CountBranch() {
    if ((++g_VMBranchCount & 4095u) == 0 && VM_ProcessMessagesHook) VM_ProcessMessagesHook();
}

// Branch of a pre-decoded branch word at an offset: its target was checked when the buffer was made.
inline void Jump(VMExecFrame* f, int32_t at, uint32_t word) {
    const int32_t target = at + 4 * VMOpcode{word}.BranchOffset();
    f->pc = target;
    f->nextIndex = f->wordMap[target >> 2];
}

}  // namespace vm_fast
