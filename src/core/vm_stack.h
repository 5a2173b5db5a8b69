// The interpreter's byte stack: typed cells of 4, 8 and 16 bytes that grow downward, read and written
// bytewise because a 4-byte item leaves the cells below it 4-byte aligned only.
//
// String cells. The bytecode's encoding gives a string item 4 bytes on the stack, which cannot hold a
// native pointer. A string cell therefore holds a handle: an index into one process-wide table of
// `RefString` pointers (handle 0 is the null string). The table entry owns the reference the cell stands
// for; taking the string out of a cell frees the handle, duplicating a cell makes a second handle with a
// second reference. Freed handles are kept on a free list (the next free index stored in the entry, tagged
// with bit 0), so the table grows only with the number of string items alive at once.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/value.h"

// ---- string handles ----
// A handle for a holder; the cell takes over one reference of it. Null gives handle 0.
uint32_t VMString_New(RefString* holder);
// The holder a handle names (no reference taken); null for 0 or a handle that names nothing.
RefString* VMString_Get(uint32_t handle);
// Frees the handle and hands its reference to the caller.
RefString* VMString_Take(uint32_t handle);
// Frees the handle and its reference.
void VMString_Release(uint32_t handle);
// A second handle to the same holder, with a reference of its own.
uint32_t VMString_Dup(uint32_t handle);
// Handles in use (tests check that code gives back what it took).
int32_t VMString_LiveCount();
// Frees the handle table (with the references live handles hold) and the spare block: the start state.
void VMStack_ResetState();

// ---- cell access ----
inline int32_t VMCell_I32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline uint32_t VMCell_U32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline int64_t VMCell_I64(const uint8_t* p) { int64_t v; std::memcpy(&v, p, 8); return v; }
inline double VMCell_F64(const uint8_t* p) { double v; std::memcpy(&v, p, 8); return v; }
inline float VMCell_F32(const uint8_t* p) { float v; std::memcpy(&v, p, 4); return v; }
inline void* VMCell_Ptr(const uint8_t* p) { void* v; std::memcpy(&v, p, sizeof v); return v; }
inline void VMCell_SetI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void VMCell_SetI64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }
inline void VMCell_SetF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }
inline void VMCell_SetF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
inline void VMCell_SetPtr(uint8_t* p, const void* v) { std::memcpy(p, &v, sizeof v); }
inline uint32_t VMCell_Kind(const uint8_t* p) { return VMCell_U32(p + 12); }

// A variable cell moved out into an aligned value: the value takes over what the cell held. An array
// whose owner was the cell gets the value as owner.
inline void VMCell_LoadVar(RValue* out, const uint8_t* p) {
    std::memcpy(static_cast<void*>(out), p, sizeof(RValue));
    if ((out->kind & KIND_MASK) == VALUE_ARRAY && out->pRefArray &&
        out->pRefArray->owner == reinterpret_cast<const RValue*>(p))
        out->pRefArray->owner = out;
}
// Moves a value into a cell; the value is left undefined (it gives up what it held).
inline void VMCell_StoreVar(uint8_t* p, RValue* v) {
    if ((v->kind & KIND_MASK) == VALUE_ARRAY && v->pRefArray && v->pRefArray->owner == v)
        v->pRefArray->owner = nullptr;
    std::memcpy(p, static_cast<const void*>(v), sizeof(RValue));
    v->kind = VALUE_UNDEFINED;
    v->flags = 0;
    v->v64 = 0;
}
inline void VMCell_StoreReal(uint8_t* p, double d) {
    RValue v(d);
    VMCell_StoreVar(p, &v);
}
// Releases what a variable cell holds and leaves the cell undefined.
void VMCell_ReleaseVar(uint8_t* p);
// Releases the item of a type code at p (strings: the handle; variables: the value).
void VMCell_ReleaseTyped(int type, uint8_t* p);
// Reads a typed cell into a value that owns what it read (a string cell's handle is freed).
const uint8_t* VMCell_TakeValue(RValue* out, int type, const uint8_t* p);
// A copy of the typed item at src written at dst (strings: a new handle; variables: a value copy).
void VMCell_CopyTyped(int type, uint8_t* dst, const uint8_t* src);

// ---- stack blocks ----
constexpr int32_t VM_STACK_BLOCK_SIZE = 32768;
constexpr int32_t VM_STACK_GROW_STEP = 16384;
// Room every instruction may use without checking: the loop grows the block when less is left.
constexpr int32_t VM_STACK_MARGIN = 1024;
// The pool block the last finished execution gave back, or null: the next execution (every event of every
// instance runs one) takes it in line, without a call or a trip through the pool. The one slot lives in this
// function (a constant-initialised static: no guard); it stores `block` and returns what it held.
inline uint8_t* VMStack_SwapKeptBlock(uint8_t* block) {
    constinit static uint8_t* kept = nullptr;
    uint8_t* const held = kept;
    kept = block;
    return held;
}
// A pool block from the pool itself (the kept one is taken).
uint8_t* VMStack_TakePoolBlock();
inline uint8_t* VMStack_TakeBlock() {
    if (uint8_t* block = VMStack_SwapKeptBlock(nullptr)) return block;
    return VMStack_TakePoolBlock();
}
// Gives a block back: to the pool when it came from there. A grown block of size bytes is kept as the
// spare for the next growth when it is the largest seen (deep recursion then finds its room without new
// pages), else it goes to the memory manager.
void VMStack_GiveBlock(uint8_t* block, bool fromPool, int32_t size = 0);
// An execution's block given back at its end: a pool block is kept in line (one kept before goes back to
// the pool).
inline void VMStack_GiveExecutionBlock(uint8_t* block, bool fromPool, int32_t size) {
    if (!fromPool) VMStack_GiveBlock(block, false, size);
    else if (uint8_t* held = VMStack_SwapKeptBlock(block)) VMStack_GiveBlock(held, true);
}
// A grown block of at least *size bytes: the spare when it is large enough (*size becomes its size), else
// a new one. Its contents are not cleared.
uint8_t* VMStack_TakeGrown(int32_t* size);
// Frees the spare grown block: the next deep recursion allocates (and touches) its pages anew, as a new
// process would.
void VMStack_ReleaseSpare();
