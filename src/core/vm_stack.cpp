/*
 * Manages string handles, typed stack cells and stack blocks for the interpreter. Cell operations
 * branch on the type code: strings go through the handle table, where taking an entry moves its
 * reference out and duplicating adds one, while variables move through an aligned RValue. Blocks
 * return either to the memory manager's pool or, when grown, to a single spare slot. Table and
 * spare share one global state changed without a lock, so calls must not run concurrently.
 */
#include "core/vm_stack.h"

#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/vm_opcodes.h"

namespace {
// The string handles' table and the stack's spare grown block.
struct VMStackState {
    // Entry n: a RefString pointer (possibly null) while handle n is live, or (next free << 1) | 1.
    uintptr_t* table = nullptr;
    // The largest grown block given back, kept for the next growth.
    uint8_t* spare = nullptr;
    uint32_t capacity = 0;
    uint32_t freeHead = 0;  // 0: none (handle 0 is never handed out)
    int32_t live = 0;
    int32_t spareSize = 0;
};
VMStackState g_VMStack;
}  // namespace

namespace {

uint32_t Allocate() {
    if (g_VMStack.freeHead == 0) {
        uint32_t newCap = g_VMStack.capacity ? g_VMStack.capacity * 2 : 1024;
        g_VMStack.table = static_cast<uintptr_t*>(QD_REALLOC(g_VMStack.table, sizeof(uintptr_t) * newCap));
        // Handle 0 stays reserved for the null string; the new entries join the free list, lowest first.
        const uint32_t start = g_VMStack.capacity ? g_VMStack.capacity : 1u;
        // Counting down leaves the lowest new index at the head: the first growth links 1023 down
        // to 1, so handle 1 goes out first. Index 1023 stores next 0, which ends the list.
        for (uint32_t i = newCap; i-- > start;) {
            g_VMStack.table[i] = (uintptr_t(g_VMStack.freeHead) << 1) | 1u;
            g_VMStack.freeHead = i;
        }
        g_VMStack.capacity = newCap;
    }
    uint32_t h = g_VMStack.freeHead;
    g_VMStack.freeHead = uint32_t(g_VMStack.table[h] >> 1);
    ++g_VMStack.live;
    return h;
}

// Bit 0 separates the two entry forms because holder pointers are aligned; a null entry has it
// clear and so counts as live.
bool Live(uint32_t h) { return h != 0 && h < g_VMStack.capacity && (g_VMStack.table[h] & 1u) == 0; }

// The caller must have checked Live: a second free would link the entry twice. The freed index is
// the next one handed out.
void FreeHandle(uint32_t h) {
    g_VMStack.table[h] = (uintptr_t(g_VMStack.freeHead) << 1) | 1u;
    g_VMStack.freeHead = h;
    --g_VMStack.live;
}
}  // namespace

uint32_t VMString_New(RefString* holder) {
    if (!holder) return 0;
    uint32_t h = Allocate();
    g_VMStack.table[h] = reinterpret_cast<uintptr_t>(holder);
    return h;
}

RefString* VMString_Get(uint32_t h) { return Live(h) ? reinterpret_cast<RefString*>(g_VMStack.table[h]) : nullptr; }

RefString* VMString_Take(uint32_t h) {
    if (!Live(h)) return nullptr;
    RefString* s = reinterpret_cast<RefString*>(g_VMStack.table[h]);
    FreeHandle(h);
    return s;
}

void VMString_Release(uint32_t h) { RefString_Release(VMString_Take(h)); }

uint32_t VMString_Dup(uint32_t h) {
    RefString* s = VMString_Get(h);
    if (!s) return 0;
    s->Retain();
    return VMString_New(s);
}

int32_t VMString_LiveCount() { return g_VMStack.live; }

void VMCell_ReleaseVar(uint8_t* p) {
    RValue v;
    VMCell_LoadVar(&v, p);
    RValue_ReleaseToUndefined(&v);
    VMCell_StoreVar(p, &v);
}

void VMCell_ReleaseTyped(int type, uint8_t* p) {
    if (type == VMT_VAR) VMCell_ReleaseVar(p);
    else if (type == VMT_STRING || type == VMT_DSTRING) {
        VMString_Release(VMCell_U32(p));
        // Handle numbers are soon reused, so a stale one left here could release another item's
        // string later.
        VMCell_SetI32(p, 0);
    }
}

// Returns the address just past the item. The cell's bytes stay unchanged although their ownership
// has moved to out, so the caller must treat the cell as popped.
const uint8_t* VMCell_TakeValue(RValue* out, int type, const uint8_t* p) {
    RValue_ReleaseToUndefined(out);
    if (type == VMT_VAR) {
        VMCell_LoadVar(out, p);
        return p + 16;
    }
    if (type == VMT_STRING || type == VMT_DSTRING) {
        out->pRefString = VMString_Take(VMCell_U32(p));
        out->kind = VALUE_STRING;
        return p + 4;
    }
    if (type == VMT_IMM) {
        out->kind = VALUE_REAL;
        out->val = VMCell_I32(p);
        return p + 4;
    }
    return RValue_FromStackCell(out, type, p);
}

void VMCell_CopyTyped(int type, uint8_t* dst, const uint8_t* src) {
    switch (type) {
    case VMT_DOUBLE: case VMT_LONG: std::memmove(dst, src, 8); break;
    case VMT_FLOAT: case VMT_INT: case VMT_BOOL: std::memmove(dst, src, 4); break;
    case VMT_STRING: case VMT_DSTRING: VMCell_SetI32(dst, int32_t(VMString_Dup(VMCell_U32(src)))); break;
    case VMT_VAR: {
        RValue raw;
        std::memcpy(static_cast<void*>(&raw), src, 16);
        RValue copy(raw);  // takes its own references
        // The raw bytes still belong to the source cell; marking them undefined keeps raw's
        // destruction from releasing them.
        raw.kind = VALUE_UNDEFINED;
        VMCell_StoreVar(dst, &copy);
        break;
    }
    default: break;
    }
}

uint8_t* VMStack_TakePoolBlock() { return static_cast<uint8_t*>(MemoryManager_StackBlockAlloc()); }

void VMStack_GiveBlock(uint8_t* block, bool fromPool, int32_t size) {
    if (!block) return;
    if (fromPool) {
        MemoryManager_StackBlockFree(block);
    } else if (size > g_VMStack.spareSize) {
        QD_FREE(g_VMStack.spare);
        g_VMStack.spare = block;
        g_VMStack.spareSize = size;
    } else {
        QD_FREE(block);
    }
}

void VMStack_ReleaseSpare() {
    QD_FREE(g_VMStack.spare);
    g_VMStack.spare = nullptr;
    g_VMStack.spareSize = 0;
}

uint8_t* VMStack_TakeGrown(int32_t* size) {
    if (g_VMStack.spare && g_VMStack.spareSize >= *size) {
        uint8_t* block = g_VMStack.spare;
        *size = g_VMStack.spareSize;
        // Emptying the slot passes ownership to the caller; with spareSize 0, the next grown block
        // given back is kept.
        g_VMStack.spare = nullptr;
        g_VMStack.spareSize = 0;
        return block;
    }
    return static_cast<uint8_t*>(QD_ALLOC(size_t(*size), false));
}

void VMStack_ResetState() {
    for (uint32_t h = 1; h < g_VMStack.capacity; ++h) {
        if ((g_VMStack.table[h] & 1u) == 0) RefString_Release(reinterpret_cast<RefString*>(g_VMStack.table[h]));
    }
    QD_FREE(g_VMStack.table);
    QD_FREE(g_VMStack.spare);
    // This block sits in the inline function's static, outside g_VMStack, so the reset below would
    // not reach it.
    if (uint8_t* kept = VMStack_SwapKeptBlock(nullptr)) MemoryManager_StackBlockFree(kept);
    g_VMStack = VMStackState{};
}
