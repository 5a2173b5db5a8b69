// Internal to the interpreter: the checks and reads its fast paths share (vm_exec_fast.cpp, the loop).
#pragma once
#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/code.h"
#include "core/instance_fwd.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"

namespace vm_fast {

// Kinds whose copy is the 16 bytes as they stand: no reference to count, no owner to move, no hook.
// A real, by far the commonest, is told apart with one test.
inline bool PlainKind(uint32_t kind) {
    if (__builtin_expect((kind & KIND_MASK) == VALUE_REAL, 1)) return true;
    const uint32_t k = kind & KIND_MASK;
    return k < 32 && ((1u << k) & ((1u << VALUE_REAL) | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL) |
                                   (1u << VALUE_UNDEFINED))) != 0;
}
// Kinds a read copies as the 16 bytes they are: the plain ones and objects (which hold no count).
inline bool ReadableKind(uint32_t kind) { return PlainKind(kind) || kind == VALUE_OBJECT; }
// A member slot a read copies as it is: a readable kind that is not an accessor pair (whose getter the
// general path runs).
inline bool ReadableMember(const RValue* v) {
    return ReadableKind(v->kind) && !(v->kind == VALUE_OBJECT && v->pObj && v->pObj->kind == OBJECT_KIND_ACCESSOR);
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
    if (slot >= capacity) return nullptr;
    // (slots with a capacity are never null: the callers' tests of the result need not test it again)
    RValue* const s = &slots[slot];
    if (!s) __builtin_unreachable();
    return s;
}
// The cell of a current argument, or null.
inline const uint8_t* ArgumentSlot(uint32_t ref) {
    const int32_t id = int32_t(ref & VMREF_ID_MASK);
    const int32_t n = id & 0xFF;
    if ((id & 0xFF00) != 0 || n >= Code_CurrentArgCount() || !Code_CurrentArgs()) return nullptr;
    return reinterpret_cast<const uint8_t*>(Code_CurrentArgs()) + 16 * n;
}

// What a whole-variable read of scope -7 or -13 does to the shared error state before reading.
inline void ClearReadErrors() {
    Array_ClearRangeErrorFlag();
    Variable_SetNotFound(false);
}

// A plain or object value of a push.v operand (local or argument), as 16 bytes; false for any other.
inline bool ReadPlain(VMExecFrame* f, uint32_t word, uint32_t ref, uint8_t* out) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        const RValue* s = LocalSlot(f, ref);
        if (!s || !ReadableKind(s->kind)) return false;
        std::memcpy(out, static_cast<const void*>(s), 16);
        return true;
    }
    const uint8_t* c = ArgumentSlot(ref);
    if (!c || !ReadableKind(VMCell_Kind(c))) return false;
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

// The current arguments as the loop sees them: the running call's record, whose argument cells lie right
// above it and whose state holds their count, so that a call or return hands the loop one pointer (the
// loop hands them back to Code_CurrentArgs() and Code_CurrentArgCount() before any handler runs).
struct VMArgs {
    const uint8_t* record;
    uint8_t* Cells() const { return const_cast<uint8_t*>(record) + sizeof(VMCallRecord); }
    // The count's 16 bits start at the state word's second byte (a call's count stays below 65536).
    uint32_t Count() const {
        uint16_t n;
        std::memcpy(&n, record + offsetof(VMCallRecord, state) + kVMRecordArgShift / 8, 2);
        return n;
    }
};
static_assert(kVMRecordArgShift == 8, "the argument count starts at the state word's second byte");
static_assert(std::endian::native == std::endian::little, "the argument count read from its low bytes");
inline VMArgs ArgsOf(const uint8_t* record) { return {record}; }

// ReadPlain and ReadReal over the loop's copies of the locals' slots and of the arguments, for the loop's
// fast forms: the pre-decoder gives those only to arguments whose id has no bits 8-15 (ArgumentSlot's
// other test), so the argument is the id's low byte.
inline bool ReadPlainAt(RValue* slots, uint32_t capacity, VMArgs args, uint32_t word, uint32_t ref, uint8_t* out) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        const RValue* s = LocalAt(slots, capacity, ref);
        if (!s || !PlainKind(s->kind)) return false;
        std::memcpy(out, static_cast<const void*>(s), 16);
        return true;
    }
    const uint32_t n = ref & 0xFF;
    if (n >= args.Count()) return false;
    const uint8_t* c = args.Cells() + 16 * n;
    if (!PlainKind(VMCell_Kind(c))) return false;
    std::memcpy(out, c, 16);
    return true;
}
// An object value of a push.v operand, as ReadPlainAt reads a plain one (objects hold no count).
inline bool ReadObjectAt(RValue* slots, uint32_t capacity, VMArgs args, uint32_t word, uint32_t ref, uint8_t* out) {
    const uint8_t* c;
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        c = reinterpret_cast<const uint8_t*>(LocalAt(slots, capacity, ref));
    } else {
        const uint32_t n = ref & 0xFF;
        c = n < args.Count() ? args.Cells() + 16 * n : nullptr;
    }
    if (!c || VMCell_Kind(c) != VALUE_OBJECT) return false;
    std::memcpy(out, c, 16);
    return true;
}
// The cell a push.v of a whole local or argument reads (as ReadPlainAt finds it), or null.
inline const uint8_t* VarCellAt(RValue* slots, uint32_t capacity, VMArgs args, uint32_t word, uint32_t ref) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) return reinterpret_cast<const uint8_t*>(LocalAt(slots, capacity, ref));
    const uint32_t n = ref & 0xFF;
    return n < args.Count() ? args.Cells() + 16 * n : nullptr;
}
inline bool ReadRealAt(RValue* slots, uint32_t capacity, VMArgs args, uint32_t word, uint32_t ref, double* out) {
    if (int16_t(word & 0xFFFF) == VM_SCOPE_LOCAL) {
        const RValue* s = LocalAt(slots, capacity, ref);
        if (!s || !RealKind(s->kind)) return false;
        *out = s->val;
        return true;
    }
    const uint32_t n = ref & 0xFF;
    if (n >= args.Count()) return false;
    const uint8_t* c = args.Cells() + 16 * n;
    if (!RealKind(VMCell_Kind(c))) return false;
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
    } else if (row < a->rowCount && column == a->rows[row].length && column > 0 &&
               std::bit_ceil(uint32_t(column)) > uint32_t(column)) {
        // An append within the room the row's block already has (RefArray_EnsureCell's rule: a block
        // holds the next power of two of its length): the new cell is a real 0 until written.
        ArrayRow& r = a->rows[row];
        cell = &r.cells[column];
        std::memset(static_cast<void*>(cell), 0, sizeof(RValue));  // (its bytes are not a value yet)
        r.length = column + 1;
    } else {
        cell = RefArray_EnsureCell(a, row, column);
        if (!cell) return nullptr;
    }
    Array_ClearRangeErrorFlag();
    if (!a->owner) a->owner = s;
    return cell;
}

// The object holding the variables of an instance scope in the word (self, other, global), or null.
inline QDObjectBase* FieldObject(const VMExecFrame* f, int16_t scope) {
    if (scope == VM_SCOPE_GLOBAL) return Variable_GlobalObject();
    CInstance* inst = scope == VM_SCOPE_SELF ? f->self : f->other;
    if (!inst) return nullptr;
    InstanceWorld* const w = Instance_World();
    return !w || w->objectAtInstance ? reinterpret_cast<QDObjectBase*>(inst) : w->AsObject(inst);
}
// A built-in variable's float member of a room instance (BuiltinVariableRecord::floatField), read as its
// getter gives it; false when the variable has none or inst is no room instance.
inline bool ReadFloatMember(const CInstance* inst, const BuiltinVariableRecord& rec, double* out) {
    if (rec.floatField == 0 || reinterpret_cast<const QDObjectBase*>(inst)->kind != OBJECT_KIND_INSTANCE) return false;
    float member;
    std::memcpy(&member, reinterpret_cast<const uint8_t*>(inst) + rec.floatField, sizeof member);
    *out = member;
    return true;
}
// The same for a whole built-in variable of self or other by its id; false for any other.
inline bool ReadFloatBuiltin(const VMExecFrame* f, int16_t scope, uint32_t id, double* out) {
    CInstance* const inst = scope == VM_SCOPE_SELF ? f->self : scope == VM_SCOPE_OTHER ? f->other : nullptr;
    if (!inst || id >= uint32_t(BuiltinVariable_Count())) return false;
    return ReadFloatMember(inst, BuiltinVariable_Records()[id], out);
}
// The slot of an object's variable (the id's slot) that exists already, dense or in the sparse map (room
// instances keep theirs there), or null when the general path must decide: an object without variables,
// a built-in variable, a slot not made yet.
inline RValue* FieldSlot(QDObjectBase* o, uint32_t ref) {
    const int32_t slot = int32_t(ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    if (!o || slot < 0 || o->slotCount == 0) return nullptr;
    if (o->slots) return uint32_t(slot) < o->capacity ? &o->slots[slot] : nullptr;
    return o->slotMap ? o->slotMap->FindAtHome(slot) : nullptr;
}
// The slot of a member of an object on the stack (scope -9) that exists already, dense or sparse, or null.
// Unlike an instance scope's variables, members do not depend on the object's count of instance variables
// (a script object made while that count is 0 still has its members).
inline RValue* MemberSlot(QDObjectBase* o, uint32_t ref) {
    const int32_t slot = int32_t(ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    if (!o || slot < 0) return nullptr;
    if (o->slots) return uint32_t(slot) < o->capacity ? &o->slots[slot] : nullptr;
    return o->slotMap ? o->slotMap->FindAtHome(slot) : nullptr;
}
// A real written as one 16-byte store: the cell is often copied whole right after (an argument read, a
// value returned), and a 16-byte load that spans several smaller stores waits for them to reach the cache
// instead of reading the store buffer.
inline void StoreRealCell(uint8_t* p, double d) {
#if defined(__SSE2__)
    static_assert(VALUE_REAL == 0, "the real's kind and flags are the zero upper half");
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_castpd_si128(_mm_set_sd(d)));
#else
    VMCell_SetF64(p, d);
    VMCell_SetI32(p + 8, 0);
    VMCell_SetI32(p + 12, VALUE_REAL);
#endif
}

// A store over a variable an object has keeps the slot's flags word when the object is a script object (its
// properties keep their attributes, enumerable among them, as the global object's variables do); a room
// instance's variables take the flags word the value brings.
inline bool KeepsFlags(const QDObjectBase* o) { return o && o->kind != OBJECT_KIND_INSTANCE; }
// The mask a store's old flags word is kept by (a real brings none).
inline uint32_t KeptFlagsMask(const QDObjectBase* o) { return KeepsFlags(o) ? ~0u : 0u; }
// A real written over such a variable in one 16-byte store (as StoreRealCell), its flags word kept by the
// mask (KeptFlagsMask).
inline void StoreRealVariable(RValue* y, double d, uint32_t keptFlags) {
    const uint32_t flags = y->flags & keptFlags;
#if defined(__SSE2__)
    static_assert(VALUE_REAL == 0, "the real's kind is the zero upper word");
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y),
                     _mm_set_epi64x(int64_t(flags), std::bit_cast<int64_t>(d)));
#else
    y->val = d;
    y->flags = flags;
    y->kind = VALUE_REAL;
#endif
}

// A value of a kind without flags written as one 16-byte store (the payload's 8 bytes, flags 0, the kind),
// as StoreRealCell writes a real.
inline void StoreValueCell(uint8_t* p, uint64_t payload, uint32_t kind) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set_epi64x(int64_t(uint64_t(kind) << 32), int64_t(payload)));
#else
    VMCell_SetI64(p, int64_t(payload));
    VMCell_SetI32(p + 8, 0);
    VMCell_SetI32(p + 12, int32_t(kind));
#endif
}

// Kinds the arithmetic handlers take as numbers: reals and bools (read as reals), int32 and int64 values.
inline bool NumberKind(uint32_t kind) {
    return kind < 32 && ((1u << kind) & ((1u << VALUE_REAL) | (1u << VALUE_BOOL) | (1u << VALUE_INT32) |
                                         (1u << VALUE_INT64))) != 0;
}
inline double NumberAsReal(const uint8_t* cell, uint32_t kind) {
    return kind == VALUE_INT32 ? double(VMCell_I32(cell)) : kind == VALUE_INT64 ? double(VMCell_I64(cell)) : VMCell_F64(cell);
}
// An int32 or int64 value widened to 64 bits, as integer arithmetic wraps it.
inline uint64_t IntegerBits(const uint8_t* cell, uint32_t kind) {
    return kind == VALUE_INT32 ? uint64_t(int64_t(VMCell_I32(cell))) : uint64_t(VMCell_I64(cell));
}

// add, sub or mul (the opcode) of two number values other than two reals, as the general handler gives it:
// a real when either is a real or a bool, an int32 when both are int32, else an int64 (integers wrap). The
// result goes to out, which may be one of the operands. False for any other pair: the handler decides
// (and reports).
inline bool MixedArith(uint8_t op, const uint8_t* l, uint32_t kl, const uint8_t* r, uint32_t kr, uint8_t* out) {
    if (!NumberKind(kl) || !NumberKind(kr)) return false;
    if (RealKind(kl) || RealKind(kr)) {
        const double a = NumberAsReal(l, kl), b = NumberAsReal(r, kr);
        StoreRealCell(out, op == VMOP_ADD ? a + b : op == VMOP_SUB ? a - b : a * b);
        return true;
    }
    const uint64_t a = IntegerBits(l, kl), b = IntegerBits(r, kr);
    const uint64_t v = op == VMOP_ADD ? a + b : op == VMOP_SUB ? a - b : a * b;
    if (kl == VALUE_INT32 && kr == VALUE_INT32) StoreValueCell(out, uint32_t(v), VALUE_INT32);
    else StoreValueCell(out, v, VALUE_INT64);
    return true;
}

// The difference a comparison of two number values tests, as the general handler works it out: of the
// reals when either is a real or a bool, else of the integers wrapped in 64 bits when either is an int64,
// else in 32 bits. Both kinds must be NumberKind.
inline double MixedDiff(const uint8_t* l, uint32_t kl, const uint8_t* r, uint32_t kr) {
    if (RealKind(kl) || RealKind(kr)) return NumberAsReal(l, kl) - NumberAsReal(r, kr);
    if (kl == VALUE_INT64 || kr == VALUE_INT64) {
        return double(int64_t(IntegerBits(l, kl) - IntegerBits(r, kr)));
    }
    return double(int32_t(uint32_t(VMCell_I32(l)) - uint32_t(VMCell_I32(r))));
}

// (Always in line: out of line, a method body's branch paid a call for a few instructions.)
inline __attribute__((always_inline)) bool TestDiff(int kind, double d, double e = VM_State().compareEpsilon) {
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

// TestDiff of x - c, with the two kinds that compare below -e tested on c - x against e instead (the same
// difference negated, exactly: no negated epsilon to make).
inline bool TestValues(int kind, double x, double c) {
    const double e = VM_State().compareEpsilon;
    switch (kind) {
    case VMCMP_LT: return c - x > e;
    case VMCMP_GE: return c - x <= e;
    default: return TestDiff(kind, x - c, e);
    }
}

// A loop run as one fused step (VM_SLOT_FUSED_LOOP):
//   T: push.v I; push.d N; set.d.v; bt|bf E        (the test; the branch leaves the loop; N also a constant
//                                                     in another form, or a whole local or argument)
//      push.v X; push.d C; add|sub|mul.d.v; pop.v.v Y   (zero or more body stores)
//   S: push.v X; push.d C; add|sub|mul.d.v; pop.v.v Y; b T   (the step and the branch back)
// A body store may also be an element run over a local's array A at an index held in a whole local or
// argument I: push.v X; push.v I; conv.v.i; pop.v.v A index (a[i] = x), or push.v X; push.v I; conv.v.i;
// push.v A index; add|sub|mul.v.v; pop.v.v Y (y = x op a[i]).
// Each store keeps the offset and index of its run: when a value is not a plain real there, the loop
// hands over to that run's own path.
struct VMLoopStore {
    int32_t x;  // 0 and up: the local slot read; below 0: argument -x - 1
    uint32_t y; // the local slot written
    uint8_t op;
    double c;
    int32_t pc, idx;
    int32_t len;  // bytes of the run
    // A sum store: push.v W; push.v X; constant; op; add.v.v; pop.v.v Y, that is y = w + (x op c).
    bool sum;
    int32_t w;    // as x
    uint8_t element;  // 0: none; 1: a[i] = x; 2: y = x op a[i]
    int32_t a;        // the local slot of the array
    int32_t i;        // the index's operand, as x
};
constexpr int kLoopStoresMax = 8;
struct VMLoopPlan {
    int32_t i;  // as VMLoopStore::x
    double n;
    int cmp;
    bool exitWhen;  // the test's result that takes the branch out
    int32_t exitPc, exitIdx;
    int32_t backPc, backIdx;  // the b back to the test
    int32_t count;            // stores, the step last
    bool sums;                // some store is a sum store
    bool elements;            // some store is an element run
    // A test against a whole local or argument (push.v I; push.v N; set.v.v; bt|bf): the bound read on
    // every pass, from nAt (as i).
    bool nRead;
    int32_t nAt;
    VMLoopStore stores[kLoopStoresMax];
};

// The cell of a loop plan's operand (a local slot, or a current argument -x - 1, which may lie 4 bytes
// off a value's alignment: read it as a cell), or null when it is out of reach.
inline uint8_t* LoopSlot(RValue* slots, uint32_t capacity, VMArgs args, int32_t x) {
    if (x >= 0) return uint32_t(x) < capacity ? reinterpret_cast<uint8_t*>(&slots[x]) : nullptr;
    const uint32_t n = uint32_t(-x - 1);
    if (n >= args.Count()) return nullptr;
    return args.Cells() + 16 * n;
}

// Passes of a loop plan whose operands were checked (LoopSlot, kinds) with a constant compare kind: until
// the test leaves the loop (true) or the message pump is due before the test (false, *atBack clear) or
// before the branch back (false, *atBack set). bc counts the branches as the runs count them.
template <int Cmp, int Count>
inline bool RunLoopPasses(const VMLoopPlan* plan, const uint8_t* iv, uint8_t* const* xs, RValue* const* ys, uint32_t& counter,
                          bool* atBack) {
    // The count in a register: the stores below could be to it, for all the compiler knows.
    uint32_t bc = counter;
    const int32_t count = Count > 0 ? Count : plan->count;
    const double n = plan->n;
    const bool exitWhen = plan->exitWhen;
    // Read once: the loop's stores cannot change it, and a read after each of them waits on them (a cell
    // might be the setting itself, for all the processor and the compiler know).
    const double e = VM_State().compareEpsilon;
    for (;;) {
        if (((bc + 1) & 4095u) == 0) {
            *atBack = false;
            counter = bc;
            return false;
        }
        ++bc;
        if (TestDiff(Cmp, VMCell_F64(iv) - n, e) == exitWhen) {
            counter = bc;
            return true;
        }
        for (int32_t k = 0; k < count; ++k) {
            const VMLoopStore& st = plan->stores[k];
            const double x = VMCell_F64(xs[k]);
            RValue* y = ys[k];
            y->val = st.op == VMOP_ADD ? x + st.c : st.op == VMOP_SUB ? x - st.c : x * st.c;
            y->flags = 0;
            y->kind = VALUE_REAL;
        }
        if (__builtin_expect(((bc + 1) & 4095u) == 0, 0)) {
            *atBack = true;
            counter = bc;
            return false;
        }
        ++bc;
    }
}

inline double LoopOp(uint8_t op, double x, double c) { return op == VMOP_ADD ? x + c : op == VMOP_SUB ? x - c : x * c; }

// The same for loops whose stores each update their own slot (y op= c, distinct slots) with the test's
// variable one of them (IAt) or none (-1): the values stay in registers, and every store is still
// written through.
template <int Cmp, int Count, int IAt>
inline bool RunSelfLoop(const VMLoopPlan* plan, const uint8_t* iv, RValue* const* ys, uint32_t& counter, bool* atBack) {
    // The count in a register: the stores below could be to it, for all the compiler knows.
    uint32_t bc = counter;
    const double n = plan->n;
    const bool exitWhen = plan->exitWhen;
    const uint8_t op0 = plan->stores[0].op, op1 = Count > 1 ? plan->stores[1].op : 0;
    const double c0 = plan->stores[0].c, c1 = Count > 1 ? plan->stores[1].c : 0;
    RValue* y0 = ys[0];
    RValue* y1 = Count > 1 ? ys[1] : nullptr;
    double v0 = y0->val, v1 = Count > 1 ? y1->val : 0;
    const double fixed = VMCell_F64(iv);
    // Read once: the loop's stores cannot change it, and a read after each of them waits on them (a cell
    // might be the setting itself, for all the processor and the compiler know).
    const double e = VM_State().compareEpsilon;
    for (;;) {
        if (((bc + 1) & 4095u) == 0) {
            *atBack = false;
            counter = bc;
            return false;
        }
        ++bc;
        if (TestDiff(Cmp, (IAt == 0 ? v0 : IAt == 1 ? v1 : fixed) - n, e) == exitWhen) {
            counter = bc;
            return true;
        }
        v0 = LoopOp(op0, v0, c0);
        y0->val = v0;
        y0->flags = 0;
        y0->kind = VALUE_REAL;
        if (Count > 1) {
            v1 = LoopOp(op1, v1, c1);
            y1->val = v1;
            y1->flags = 0;
            y1->kind = VALUE_REAL;
        }
        if (__builtin_expect(((bc + 1) & 4095u) == 0, 0)) {
            *atBack = true;
            counter = bc;
            return false;
        }
        ++bc;
    }
}

// The same for plans with sum stores (ws: their w operands' cells).
template <int Cmp>
inline bool RunSumPasses(const VMLoopPlan* plan, const uint8_t* iv, uint8_t* const* xs, uint8_t* const* ws,
                         RValue* const* ys, uint32_t& bc, bool* atBack) {
    const int32_t count = plan->count;
    const double n = plan->n;
    const bool exitWhen = plan->exitWhen;
    // Read once: the loop's stores cannot change it, and a read after each of them waits on them (a cell
    // might be the setting itself, for all the processor and the compiler know).
    const double e = VM_State().compareEpsilon;
    for (;;) {
        if (((bc + 1) & 4095u) == 0) {
            *atBack = false;
            return false;
        }
        ++bc;
        if (TestDiff(Cmp, VMCell_F64(iv) - n, e) == exitWhen) return true;
        for (int32_t k = 0; k < count; ++k) {
            const VMLoopStore& st = plan->stores[k];
            // (w read before x, as the run pushes them)
            const double w = st.sum ? VMCell_F64(ws[k]) : 0.0;
            const double x = VMCell_F64(xs[k]);
            const double r = st.op == VMOP_ADD ? x + st.c : st.op == VMOP_SUB ? x - st.c : x * st.c;
            RValue* y = ys[k];
            y->val = st.sum ? w + r : r;
            y->flags = 0;
            y->kind = VALUE_REAL;
        }
        if (__builtin_expect(((bc + 1) & 4095u) == 0, 0)) {
            *atBack = true;
            return false;
        }
        ++bc;
    }
}

// An accumulation loop, y0 = y0 + (x op0 c0) then x = x op1 c1, with the test on x (two distinct slots):
// both values stay in registers, and every store is still written through.
template <int Cmp>
inline bool RunAccumulateLoop(const VMLoopPlan* plan, RValue* y0, RValue* y1, uint32_t& bc, bool* atBack) {
    const double n = plan->n;
    const bool exitWhen = plan->exitWhen;
    const uint8_t op0 = plan->stores[0].op, op1 = plan->stores[1].op;
    const double c0 = plan->stores[0].c, c1 = plan->stores[1].c;
    double v0 = y0->val, v1 = y1->val;
    // Read once: the loop's stores cannot change it, and a read after each of them waits on them (a cell
    // might be the setting itself, for all the processor and the compiler know).
    const double e = VM_State().compareEpsilon;
    for (;;) {
        if (((bc + 1) & 4095u) == 0) {
            *atBack = false;
            return false;
        }
        ++bc;
        if (TestDiff(Cmp, v1 - n, e) == exitWhen) return true;
        v0 = v0 + LoopOp(op0, v1, c0);
        y0->val = v0;
        y0->flags = 0;
        y0->kind = VALUE_REAL;
        v1 = LoopOp(op1, v1, c1);
        y1->val = v1;
        y1->flags = 0;
        y1->kind = VALUE_REAL;
        if (__builtin_expect(((bc + 1) & 4095u) == 0, 0)) {
            *atBack = true;
            return false;
        }
        ++bc;
    }
}

template <int Cmp>
inline bool RunLoopPassesOf(const VMLoopPlan* plan, const uint8_t* iv, uint8_t* const* xs, uint8_t* const* ws,
                            RValue* const* ys, uint32_t& bc, bool* atBack) {
    if (plan->sums) {
        const auto same = [](const uint8_t* cell, const RValue* v) { return cell == reinterpret_cast<const uint8_t*>(v); };
        if (plan->count == 2 && plan->stores[0].sum && !plan->stores[1].sum && ys[0] != ys[1] && same(ws[0], ys[0]) &&
            same(xs[0], ys[1]) && same(xs[1], ys[1]) && same(iv, ys[1]))
            return RunAccumulateLoop<Cmp>(plan, ys[0], ys[1], bc, atBack);
        return RunSumPasses<Cmp>(plan, iv, xs, ws, ys, bc, atBack);
    }
    const int32_t count = plan->count;
    const auto same = [](const uint8_t* cell, const RValue* v) { return cell == reinterpret_cast<const uint8_t*>(v); };
    if (count <= 2 && same(xs[0], ys[0]) && (count == 1 || (same(xs[1], ys[1]) && ys[0] != ys[1]))) {
        const int iAt = same(iv, ys[0]) ? 0 : (count == 2 && same(iv, ys[1])) ? 1 : -1;
        if (count == 1) {
            return iAt == 0 ? RunSelfLoop<Cmp, 1, 0>(plan, iv, ys, bc, atBack)
                            : RunSelfLoop<Cmp, 1, -1>(plan, iv, ys, bc, atBack);
        }
        return iAt == 0   ? RunSelfLoop<Cmp, 2, 0>(plan, iv, ys, bc, atBack)
               : iAt == 1 ? RunSelfLoop<Cmp, 2, 1>(plan, iv, ys, bc, atBack)
                          : RunSelfLoop<Cmp, 2, -1>(plan, iv, ys, bc, atBack);
    }
    switch (count) {
    case 1: return RunLoopPasses<Cmp, 1>(plan, iv, xs, ys, bc, atBack);
    case 2: return RunLoopPasses<Cmp, 2>(plan, iv, xs, ys, bc, atBack);
    default: return RunLoopPasses<Cmp, 0>(plan, iv, xs, ys, bc, atBack);
    }
}

inline bool RunLoop(const VMLoopPlan* plan, const uint8_t* iv, uint8_t* const* xs, uint8_t* const* ws,
                    RValue* const* ys, uint32_t& bc, bool* atBack) {
    switch (plan->cmp) {
    case VMCMP_LT: return RunLoopPassesOf<VMCMP_LT>(plan, iv, xs, ws, ys, bc, atBack);
    case VMCMP_LE: return RunLoopPassesOf<VMCMP_LE>(plan, iv, xs, ws, ys, bc, atBack);
    case VMCMP_EQ: return RunLoopPassesOf<VMCMP_EQ>(plan, iv, xs, ws, ys, bc, atBack);
    case VMCMP_NE: return RunLoopPassesOf<VMCMP_NE>(plan, iv, xs, ws, ys, bc, atBack);
    case VMCMP_GE: return RunLoopPassesOf<VMCMP_GE>(plan, iv, xs, ws, ys, bc, atBack);
    case VMCMP_GT: return RunLoopPassesOf<VMCMP_GT>(plan, iv, xs, ws, ys, bc, atBack);
    default: return RunLoopPassesOf<0>(plan, iv, xs, ws, ys, bc, atBack);
    }
}

// add, sub, mul or div (the opcode) of two reals, as a pure body's operations work them out.
inline double PureArith(uint8_t op, double l, double r) {
    switch (op) {
    case VMOP_ADD: return l + r;
    case VMOP_SUB: return l - r;
    case VMOP_MUL: return l * r;
    default: return l / r;
    }
}

// A pure body (VMPureBody) over a call's argument cells: true with the result when every argument it reads
// is a number, one side of every operation is a real and the arguments it does not read hold nothing to
// let go (the call would release them); false, with nothing changed, when the call must be made.
inline bool RunPureBody(const VMPureBody* body, const uint8_t* args, uint32_t argc, double* out) {
    double v[kVMPureDepthMax];
    uint32_t reals = 0;  // bit per item that is a real
    int n = 0;
    for (int32_t k = 0; k < body->count; ++k) {
        const VMPureStep& step = body->steps[k];
        switch (step.kind) {
        case VMPureStep::kArgument: {
            const uint8_t* cell = args + 16 * size_t(step.argument);
            const uint32_t kind = VMCell_Kind(cell);  // (the whole kind word, as the handlers read it)
            if (!NumberKind(kind)) return false;
            v[n] = NumberAsReal(cell, kind);
            if (RealKind(kind)) reals |= 1u << n;
            ++n;
            break;
        }
        case VMPureStep::kReal: reals |= 1u << n; [[fallthrough]];
        case VMPureStep::kInteger: v[n++] = step.c; break;
        case VMPureStep::kOperation: {
            --n;
            if (!(reals & (3u << (n - 1)))) return false;  // integers on both sides
            const double l = v[n - 1], r = v[n];
            v[n - 1] = PureArith(step.op, l, r);
            reals = (reals & ~(1u << n)) | 1u << (n - 1);
            break;
        }
        }
    }
    const uint32_t unread = (argc >= 32 ? ~0u : (1u << argc) - 1) & ~body->argumentsRead;
    if (__builtin_expect(unread != 0, 0)) {
        for (uint32_t i = 0; i < argc; ++i)
            if (i >= 32 || (unread >> i) & 1)
                if (!PlainKind(VMCell_Kind(args + 16 * size_t(i)))) return false;
    }
    *out = v[0];
    return true;
}

// A pure body's operations (VMPureBody::realOps) over registers whose arguments are reals: the result.
// The commonest bodies, one or two operations, run without the loop.
inline double PureOp(const VMPureOp& o, const double* regs) { return PureArith(o.op, regs[o.l], regs[o.r]); }
inline double RunPureOps(const VMPureBody* body, double* regs) {
    for (int k = 0; k < body->constCount; ++k) regs[kVMPureConstBase + k] = body->constants[k];
    const int count = body->opCount;
    if (count == 1) return PureOp(body->ops[0], regs);
    if (count == 2) {
        regs[body->ops[0].dst] = PureOp(body->ops[0], regs);
        return PureOp(body->ops[1], regs);
    }
    for (int k = 0; k < count; ++k) regs[body->ops[k].dst] = PureOp(body->ops[k], regs);
    return regs[body->result];
}

// A bound call run's operations (VMCallRun::boundOps) over its registers: the result. (The loop runs one or
// two operations by their own entries.)
inline double RunBoundOps(const VMCallRun* run, double* regs) {
    const int count = run->boundOpCount;
    const VMPureOp* const ops = run->boundOps;
    for (int k = 0; k < count; ++k) regs[ops[k].dst] = PureOp(ops[k], regs);
    return regs[run->boundResult];
}

// Whether every variable a bound call run read (VMCallRun::boundCell) is a real (a bool reads as one).
inline bool BoundReadsReal(const VMCallRun* run, const RValue* lslots, VMArgs args) {
    for (int32_t k = 0; k < run->boundLocalReads; ++k)
        if (!RealKind(lslots[run->boundCell[k]].kind)) return false;
    for (int32_t k = run->boundLocalReads; k < run->boundReads; ++k)
        if (!RealKind(VMCell_Kind(args.Cells() + 16 * run->boundCell[k]))) return false;
    return true;
}

inline void CountBranch() {
    if ((++VM_State().branchCount & 4095u) == 0) VM_BranchBatch();
}

// Branch of a pre-decoded branch word at an offset: its target was checked when the buffer was made.
inline void Jump(VMExecFrame* f, int32_t at, uint32_t word) {
    const int32_t target = at + 4 * VMOpcode{word}.BranchOffset();
    f->pc = target;
    f->nextIndex = f->wordMap[target >> 2];
}

}  // namespace vm_fast
