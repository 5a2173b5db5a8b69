// Slot storage shared by the data-structure classes: memory-manager blocks of RValue that only grow; a
// slot is the number 0 until used. A value whose array names it as owner keeps that title when its slot
// moves.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include "core/memory_manager.h"
#include "core/value.h"

// Every data-structure object lives in a memory-manager block.
struct DsAlloc {
    static void* operator new(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, true); }
    static void operator delete(void* p) { MemoryManager_Free(p); }
};

// Visitor over the values a structure holds (collector hooks, debugger walks).
using DsValueVisitor = void (*)(RValue* value, void* context);

namespace ds_slots {

// An array value records the address of its owning value; moving a slot moves that title with it.
inline void FixOwner(RValue* moved, const RValue* from) {
    if ((moved->kind & KIND_MASK) == VALUE_ARRAY && moved->pRefArray && moved->pRefArray->owner == from)
        moved->pRefArray->owner = moved;
}

// Makes the block have space for at least `needed` slots without giving the new ones values; returns
// the block. The values of the first `slots` slots move with it.
inline RValue* Reserve(RValue* items, int32_t slots, int32_t& room, int32_t needed) {
    if (needed <= room && items) return items;
    if (!items) slots = room = 0;
    int64_t want = static_cast<int64_t>(room) * 2;
    if (want < needed) want = needed;
    if (want > INT32_MAX) want = INT32_MAX;
    const int32_t newRoom = static_cast<int32_t>(want);
    const size_t bytes = static_cast<size_t>(newRoom) * sizeof(RValue);
    // A new block, not a reallocation: the values are copied once and nothing else is cleared.
    RValue* block = static_cast<RValue*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    if (!block) MemoryManager_OutOfMemory(bytes);
    if (items) {
        // One pass: each value moves, and an array value whose owner was the old slot names the new one.
        const uintptr_t oldBase = reinterpret_cast<uintptr_t>(items);
        const uintptr_t oldEnd = oldBase + static_cast<uintptr_t>(slots) * sizeof(RValue);
        for (int32_t i = 0; i < slots; ++i) {
            std::memcpy(static_cast<void*>(&block[i]), &items[i], sizeof(RValue));
            RValue* v = &block[i];
            if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) continue;
            const uintptr_t o = reinterpret_cast<uintptr_t>(v->pRefArray->owner);
            if (o >= oldBase && o < oldEnd) v->pRefArray->owner = block + (o - oldBase) / sizeof(RValue);
        }
        MemoryManager_Free(items);
    }
    room = newRoom;
    return block;
}

// Makes the first `needed` slots of the block hold values; returns the block. `slots` counts the slots
// that hold values (the number 0 until used), `room` the slots the block has space for. The capacity a
// structure records (and writes) follows its own growth rule; the block under it grows geometrically, so
// that small steps of that rule do not copy the whole block each time, and space past the slots in use
// is cleared only when a step reaches it (untouched memory costs nothing).
inline RValue* Grow(RValue* items, int32_t& slots, int32_t& room, int32_t needed) {
    if (!items) slots = room = 0;
    if (needed <= slots) return items;
    items = Reserve(items, slots, room, needed);
    std::memset(static_cast<void*>(items + slots), 0, static_cast<size_t>(needed - slots) * sizeof(RValue));
    slots = needed;
    return items;
}

// memmove of n slots that keeps array owners pointing at the moved values.
inline void Move(RValue* dst, RValue* src, int32_t n) {
    if (n <= 0 || dst == src) return;
    std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), static_cast<size_t>(n) * sizeof(RValue));
    const uintptr_t sb = reinterpret_cast<uintptr_t>(src);
    const uintptr_t se = sb + static_cast<uintptr_t>(n) * sizeof(RValue);
    for (int32_t i = 0; i < n; ++i) {
        RValue* v = &dst[i];
        if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) continue;
        const uintptr_t o = reinterpret_cast<uintptr_t>(v->pRefArray->owner);
        if (o >= sb && o < se) v->pRefArray->owner = dst + (o - sb) / sizeof(RValue);
    }
}

// Exchanges the values of two slots, array owners moving with them.
inline void Swap(RValue* a, RValue* b) {
    RValue t;
    std::memcpy(static_cast<void*>(&t), a, sizeof(RValue));
    std::memcpy(static_cast<void*>(a), b, sizeof(RValue));
    std::memcpy(static_cast<void*>(b), &t, sizeof(RValue));
    FixOwner(a, b);
    FixOwner(b, a);
    t.kind = VALUE_REAL;  // the temporary held no reference of its own
}

// Stores a copy of v into a slot that holds a valid value (the old content is released).
inline void Store(RValue* slot, const RValue& v) { *slot = v; }

// dst[i] = src[i] for n slots of two ranges that do not overlap. Pairs of plain values (numbers and
// the like, which hold nothing and need no bookkeeping) are copied as bytes.
inline void CopyValues(RValue* dst, const RValue* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t ks = src[i].kind & KIND_MASK;
        const bool plainSource = ks != VALUE_STRING && ks != VALUE_ARRAY && ks != VALUE_PTR && ks != VALUE_OBJECT;
        if (plainSource && !dst[i].IsReferencing()) std::memcpy(static_cast<void*>(&dst[i]), &src[i], sizeof(RValue));
        else dst[i] = src[i];
    }
}

inline void ReleaseRange(RValue* items, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) RValue_ReleaseToUndefined(&items[i]);
}

// ReleaseRange for a block that is freed next: slots that hold nothing are left as they are.
inline void DropRange(RValue* items, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
        if (items[i].IsReferencing()) RValue_ReleaseToUndefined(&items[i]);
}

}  // namespace ds_slots
