// Slot storage shared by the data-structure classes: zero-filled memory-manager blocks of RValue that
// only grow. A value whose array names it as owner keeps that title when its slot moves.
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

// Makes the block hold at least `needed` slots; returns the block. The capacity a structure records (and
// writes) follows its own growth rule; the block under it grows geometrically, so that small steps of
// that rule do not copy the whole block each time. Slots never used are the number 0 either way.
inline RValue* Grow(RValue* items, int32_t& slots, int32_t needed) {
    if (needed <= slots && items) return items;
    const int32_t oldCap = items ? slots : 0;
    int64_t want = static_cast<int64_t>(oldCap) * 2;
    if (want < needed) want = needed;
    if (want > INT32_MAX) want = INT32_MAX;
    const int32_t newCap = static_cast<int32_t>(want);
    const uintptr_t oldBase = reinterpret_cast<uintptr_t>(items);
    RValue* block = static_cast<RValue*>(
        MemoryManager_Realloc(items, static_cast<size_t>(newCap) * sizeof(RValue), __FILE__, __LINE__));
    slots = newCap;
    if (items && block != items) {
        const uintptr_t oldEnd = oldBase + static_cast<uintptr_t>(oldCap) * sizeof(RValue);
        for (int32_t i = 0; i < oldCap; ++i) {
            RValue* v = &block[i];
            if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) continue;
            const uintptr_t o = reinterpret_cast<uintptr_t>(v->pRefArray->owner);
            if (o >= oldBase && o < oldEnd) v->pRefArray->owner = block + (o - oldBase) / sizeof(RValue);
        }
    }
    return block;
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

// Stores a copy of v into a slot that holds a valid value (the old content is released).
inline void Store(RValue* slot, const RValue& v) { *slot = v; }

inline void ReleaseRange(RValue* items, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) RValue_ReleaseToUndefined(&items[i]);
}

}  // namespace ds_slots
