#include "core/vm_stack.h"

#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/vm_opcodes.h"

namespace {
// The string handles' table and the stack's spare grown block.
struct VMStackState {
    // Entry n: a RefString pointer (possibly null) while handle n is live, or (next free << 1) | 1.
    uintptr_t* table = nullptr;
    uint32_t capacity = 0;
    uint32_t freeHead = 0;  // 0: none (handle 0 is never handed out)
    int32_t live = 0;
    // The largest grown block given back, kept for the next growth.
    uint8_t* spare = nullptr;
    int32_t spareSize = 0;
};
VMStackState s_stack;

uint32_t Allocate() {
    if (s_stack.freeHead == 0) {
        uint32_t newCap = s_stack.capacity ? s_stack.capacity * 2 : 1024;
        s_stack.table = static_cast<uintptr_t*>(QD_REALLOC(s_stack.table, sizeof(uintptr_t) * newCap));
        // Handle 0 stays reserved for the null string; the new entries join the free list, lowest first.
        const uint32_t start = s_stack.capacity ? s_stack.capacity : 1u;
        for (uint32_t i = newCap; i-- > start;) {
            s_stack.table[i] = (uintptr_t(s_stack.freeHead) << 1) | 1u;
            s_stack.freeHead = i;
        }
        s_stack.capacity = newCap;
    }
    uint32_t h = s_stack.freeHead;
    s_stack.freeHead = uint32_t(s_stack.table[h] >> 1);
    ++s_stack.live;
    return h;
}

bool Live(uint32_t h) { return h != 0 && h < s_stack.capacity && (s_stack.table[h] & 1u) == 0; }

void FreeHandle(uint32_t h) {
    s_stack.table[h] = (uintptr_t(s_stack.freeHead) << 1) | 1u;
    s_stack.freeHead = h;
    --s_stack.live;
}
}  // namespace

uint32_t VMString_New(RefString* holder) {
    if (!holder) return 0;
    uint32_t h = Allocate();
    s_stack.table[h] = reinterpret_cast<uintptr_t>(holder);
    return h;
}

RefString* VMString_Get(uint32_t h) { return Live(h) ? reinterpret_cast<RefString*>(s_stack.table[h]) : nullptr; }

RefString* VMString_Take(uint32_t h) {
    if (!Live(h)) return nullptr;
    RefString* s = reinterpret_cast<RefString*>(s_stack.table[h]);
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

int32_t VMString_LiveCount() { return s_stack.live; }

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
        VMCell_SetI32(p, 0);
    }
}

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
        raw.kind = VALUE_UNDEFINED;
        VMCell_StoreVar(dst, &copy);
        break;
    }
    default: break;
    }
}

uint8_t* g_VMStackKeptBlock = nullptr;

uint8_t* VMStack_TakePoolBlock() { return static_cast<uint8_t*>(MemoryManager_StackBlockPool().Alloc(false)); }

void VMStack_GiveBlock(uint8_t* block, bool fromPool, int32_t size) {
    if (!block) return;
    if (fromPool) {
        if (!g_VMStackKeptBlock) g_VMStackKeptBlock = block;
        else MemoryManager_StackBlockPool().Free(block);
    } else if (size > s_stack.spareSize) {
        QD_FREE(s_stack.spare);
        s_stack.spare = block;
        s_stack.spareSize = size;
    } else {
        QD_FREE(block);
    }
}

void VMStack_ReleaseSpare() {
    QD_FREE(s_stack.spare);
    s_stack.spare = nullptr;
    s_stack.spareSize = 0;
}

uint8_t* VMStack_TakeGrown(int32_t* size) {
    if (s_stack.spare && s_stack.spareSize >= *size) {
        uint8_t* block = s_stack.spare;
        *size = s_stack.spareSize;
        s_stack.spare = nullptr;
        s_stack.spareSize = 0;
        return block;
    }
    return static_cast<uint8_t*>(QD_ALLOC(size_t(*size), false));
}

void VMStack_ResetState() {
    for (uint32_t h = 1; h < s_stack.capacity; ++h) {
        if ((s_stack.table[h] & 1u) == 0) RefString_Release(reinterpret_cast<RefString*>(s_stack.table[h]));
    }
    QD_FREE(s_stack.table);
    QD_FREE(s_stack.spare);
    if (g_VMStackKeptBlock) MemoryManager_StackBlockPool().Free(g_VMStackKeptBlock);
    g_VMStackKeptBlock = nullptr;
    s_stack = VMStackState{};
}
