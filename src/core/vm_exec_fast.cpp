// Fast paths of the commonest instructions and instruction runs, chosen when a buffer is pre-decoded.
// Each one handles only the case it can finish exactly as the general handlers would (plain values in
// locals, arguments, the dense slots of self, other, the global object and the object on the stack, and
// calls of scripts and of their function values); any other case runs the first instruction through its general handler and the
// loop goes on with the next one as usual, so the result, the kinds and the error texts never differ.
//
// A fused run replaces only the handler of its first instruction: the others keep their own handlers,
// so a branch into the middle of a run still works.
#include <algorithm>
#include <cstring>

#include "core/code.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"
#include "core/vm_fast.h"

namespace {
constexpr uint32_t kRefScopeBits = VMREF_SCOPE_IMMEDIATE | VMREF_SCOPE_INSTANCE | VMREF_NO_INDEX;
using namespace vm_fast;

// ---- single instructions ----

// push.v of a whole local or argument.
uint8_t* PushVarFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    uint8_t cell[16];
    if (!ReadPlain(f, word, VM_ReadU32(operand), cell)) return VM_Push(word, sp, operand, f);
    ClearReadErrors();
    sp -= 16;
    std::memcpy(sp, cell, 16);
    return sp;
}

// push.v of a local's array element.
uint8_t* PushLocalIndexedFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    const RValue* cell = ReadableElement(LocalSlot(f, VM_ReadU32(operand)), VMCell_I32(sp));
    if (!cell) return VM_Push(word, sp, operand, f);
    ClearReadErrors();
    sp -= 12;  // the index (4 bytes) gives way to the value (16)
    std::memcpy(sp, static_cast<const void*>(cell), 16);
    return sp;
}

// pop.v.v of a plain value to a local's array element (WritableElement).
uint8_t* PopLocalIndexedFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    if (!PlainKind(VMCell_Kind(sp + 4))) return VM_PopLocal(word, sp, operand, f);
    RValue* cell = WritableElement(LocalSlot(f, VM_ReadU32(operand)), VMCell_I32(sp));
    if (!cell) return VM_PopLocal(word, sp, operand, f);
    std::memcpy(static_cast<void*>(cell), sp + 4, 16);
    return sp + 20;
}

// pop.v.v of a plain value over a plain whole local.
uint8_t* PopLocalWholeFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    RValue* s = LocalSlot(f, VM_ReadU32(operand));
    if (s && PlainKind(s->kind) && PlainKind(VMCell_Kind(sp))) {
        std::memcpy(static_cast<void*>(s), sp, 16);
        return sp + 16;
    }
    return VM_PopLocal(word, sp, operand, f);
}

// conv.v.i of a real.
uint8_t* ConvVarIntFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    const uint32_t kind = VMCell_Kind(sp);
    if (kind != VALUE_INT32 && !RealKind(kind)) return VM_DoConv(word, sp, operand, f);
    const int32_t i = kind == VALUE_INT32 ? VMCell_I32(sp) : Double_ToInt32(VMCell_F64(sp));
    sp += 12;
    VMCell_SetI32(sp, i);
    return sp;
}

// add, sub, mul of a double constant to a real variable below it (.d.v).
template <int Op>
uint8_t* ArithDVFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    if (!RealKind(VMCell_Kind(sp + 8))) {
        return Op == 0 ? VM_DoAdd(word, sp, operand, f) : Op == 1 ? VM_DoSub(word, sp, operand, f)
                                                              : VM_DoMul(word, sp, operand, f);
    }
    const double r = VMCell_F64(sp), l = VMCell_F64(sp + 8);
    StoreRealCell(sp + 8, Op == 0 ? l + r : Op == 1 ? l - r : l * r);
    return sp + 8;
}

// set.d.v of a real variable with a double constant.
uint8_t* SetDVFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    if (!RealKind(VMCell_Kind(sp + 8))) return VM_DoSet(word, sp, operand, f);
    const bool b = TestDiff(int((word >> 8) & 0xF), VMCell_F64(sp + 8) - VMCell_F64(sp));
    sp += 20;
    VMCell_SetI32(sp, b ? 1 : 0);
    return sp;
}

// ---- fused runs ----
// Offsets inside a run of push.v (8 bytes) and push.d (12 bytes).
constexpr int32_t kPushVarSize = 8, kPushDoubleSize = 12;

// push.v X; push.d C; set.d.v cmp; bf|bt L
uint8_t* CompareBranchFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    double x;
    if (!ReadReal(f, word, VM_ReadU32(operand), &x)) return PushVarFast(word, sp, operand, f);
    ClearReadErrors();
    const uint8_t* at = operand - 4;
    const double c = VM_ReadF64(at + kPushVarSize + 4);
    const uint32_t set = VM_ReadU32(at + kPushVarSize + kPushDoubleSize);
    const int32_t branchAt = f->currentOffset + kPushVarSize + kPushDoubleSize + 4;
    const uint32_t branch = VM_ReadU32(at + kPushVarSize + kPushDoubleSize + 4);
    const bool b = TestDiff(int((set >> 8) & 0xF), x - c);
    f->currentOffset = branchAt;
    CountBranch();
    if (b == ((branch >> 24) == VMOP_BT)) {
        Jump(f, branchAt, branch);
    } else {
        f->pc = branchAt + 4;
        f->nextIndex += 3;
    }
    return sp;
}

// push.v X; push.d C; add|sub|mul.d.v; pop.v.v Y (a whole local)
uint8_t* ArithStoreFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    double x;
    const uint8_t* at = operand - 4;
    const int32_t popAt = kPushVarSize + kPushDoubleSize + 4;
    RValue* y = LocalSlot(f, VM_ReadU32(at + popAt + 4));
    if (!y || !PlainKind(y->kind) || !ReadReal(f, word, VM_ReadU32(operand), &x)) return PushVarFast(word, sp, operand, f);
    ClearReadErrors();
    const double c = VM_ReadF64(at + kPushVarSize + 4);
    const uint8_t op = uint8_t(VM_ReadU32(at + kPushVarSize + kPushDoubleSize) >> 24);
    StoreRealCell(reinterpret_cast<uint8_t*>(y), op == VMOP_ADD ? x + c : op == VMOP_SUB ? x - c : x * c);
    f->pc = f->currentOffset + popAt + 8;
    f->nextIndex += 3;
    return sp;
}

// push.v X; push.d C; add|sub|mul.d.v (the result stays on the stack)
uint8_t* ArithPushFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    double x;
    if (!ReadReal(f, word, VM_ReadU32(operand), &x)) return PushVarFast(word, sp, operand, f);
    ClearReadErrors();
    const uint8_t* at = operand - 4;
    const double c = VM_ReadF64(at + kPushVarSize + 4);
    const uint8_t op = uint8_t(VM_ReadU32(at + kPushVarSize + kPushDoubleSize) >> 24);
    sp -= 16;
    StoreRealCell(sp, op == VMOP_ADD ? x + c : op == VMOP_SUB ? x - c : x * c);
    f->pc = f->currentOffset + kPushVarSize + kPushDoubleSize + 4;
    f->nextIndex += 2;
    return sp;
}

// push.v X; conv.v.i (an index from a real)
uint8_t* PushIndexFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    uint8_t cell[16];
    if (!ReadPlain(f, word, VM_ReadU32(operand), cell)) return PushVarFast(word, sp, operand, f);
    const uint32_t kind = VMCell_Kind(cell);
    if (kind != VALUE_INT32 && !RealKind(kind)) return PushVarFast(word, sp, operand, f);
    ClearReadErrors();
    sp -= 4;
    VMCell_SetI32(sp, kind == VALUE_INT32 ? VMCell_I32(cell) : Double_ToInt32(VMCell_F64(cell)));
    f->pc = f->currentOffset + kPushVarSize + 4;
    f->nextIndex += 1;
    return sp;
}

// ---- recognising the forms ----
struct Insn {
    uint32_t word = 0;
    uint32_t ref = 0;  // the operand word, when there is one
    int32_t offset = 0;
    bool valid = false;
};

Insn At(const VMBuffer* b, int32_t offset) {
    Insn in;
    if (offset < 0 || offset + 4 > b->runSize || (offset & 3)) return in;
    in.word = VM_ReadU32(b->code + offset);
    if (offset + VM_InstructionSize(in.word) > b->runSize) return in;
    if (in.word & VM_WORD_HAS_OPERAND) in.ref = VM_ReadU32(b->code + offset + 4);
    in.offset = offset;
    in.valid = b->wordMap[offset >> 2] >= 0;
    return in;
}
int32_t Next(const Insn& in) { return in.offset + VM_InstructionSize(in.word); }

// push.v of a whole local or argument with the scope in the word; an argument only when its id has no bits
// 8-15 (the others never take a fast path: the loop's forms read the argument as the id's low byte).
bool IsPushVar(const Insn& in) {
    if (!in.valid || (in.word >> 24) != VMOP_PUSH || ((in.word >> 16) & 0xF) != VMT_VAR) return false;
    const int16_t scope = int16_t(in.word & 0xFFFF);
    return (in.ref & kRefScopeBits) == (VMREF_SCOPE_IMMEDIATE | VMREF_NO_INDEX) &&
           (scope == VM_SCOPE_LOCAL || (scope == VM_SCOPE_ARGUMENT && (in.ref & VMREF_ID_MASK & 0xFF00) == 0));
}
bool IsPushLocalIndexed(const Insn& in) {
    return in.valid && (in.word >> 24) == VMOP_PUSH && ((in.word >> 16) & 0xF) == VMT_VAR &&
           int16_t(in.word & 0xFFFF) == VM_SCOPE_LOCAL && (in.ref & kRefScopeBits) == VMREF_SCOPE_IMMEDIATE;
}
// push.v or pop.v.v of a self, other or global variable with the scope in the word, whole or indexed.
bool IsFieldScope(int16_t scope) {
    return scope == VM_SCOPE_SELF || scope == VM_SCOPE_OTHER || scope == VM_SCOPE_GLOBAL;
}
bool IsFieldAccess(const Insn& in, uint8_t op, bool indexed) {
    if (!in.valid || (in.word >> 24) != op) return false;
    if (op == VMOP_PUSH ? ((in.word >> 16) & 0xF) != VMT_VAR : ((in.word >> 16) & 0xFF) != 0x55) return false;
    return IsFieldScope(int16_t(in.word & 0xFFFF)) &&
           (in.ref & kRefScopeBits) == (indexed ? VMREF_SCOPE_IMMEDIATE : (VMREF_SCOPE_IMMEDIATE | VMREF_NO_INDEX));
}
// pop.v.v to a whole member of the object on the stack (scope -9 in the word).
bool IsPopMember(const Insn& in) {
    return in.valid && (in.word >> 24) == VMOP_POP && ((in.word >> 16) & 0xFF) == 0x55 &&
           int16_t(in.word & 0xFFFF) == VM_SCOPE_STACK_OBJECT &&
           (in.ref & kRefScopeBits) == (VMREF_SCOPE_IMMEDIATE | VMREF_NO_INDEX);
}
// call.i with no arguments of the built-in the script-object runtime registers as its `this` (its value is
// self's object; nothing else about the call can be seen). Known by its name, as the compiled code names it.
bool IsCallThis(const Insn& in) {
    if (!in.valid || ((in.word >> 24) & 0x1F) != (VMOP_CALL & 0x1F) || ((in.word >> 16) & 0xF) != VMT_INT ||
        !(in.word & VM_WORD_HAS_OPERAND) || (in.word & 0xFFFF) != 0)
        return false;
    const int32_t id = int32_t(in.ref);
    if (VM_ClassifyFunctionId(id) != VMCallKind::Builtin || id < 0 || id >= Function_Count()) return false;
    const char* const name = Function_Records()[id].name;
    return name && std::strcmp(name, "@@This@@") == 0;
}
// push.v of a whole member of the object on the stack (scope -9 in the word).
bool IsPushMember(const Insn& in) {
    return in.valid && (in.word >> 24) == VMOP_PUSH && ((in.word >> 16) & 0xF) == VMT_VAR &&
           int16_t(in.word & 0xFFFF) == VM_SCOPE_STACK_OBJECT &&
           (in.ref & kRefScopeBits) == (VMREF_SCOPE_IMMEDIATE | VMREF_NO_INDEX);
}
bool IsPushDouble(const Insn& in) {
    return in.valid && (in.word >> 24) == VMOP_PUSH && ((in.word >> 16) & 0xF) == VMT_DOUBLE;
}
// pop.v.v to a local with the scope in the word; indexed or whole.
bool IsPopLocal(const Insn& in, bool indexed) {
    return in.valid && (in.word >> 24) == VMOP_POP && ((in.word >> 16) & 0xFF) == 0x55 &&
           int16_t(in.word & 0xFFFF) == VM_SCOPE_LOCAL &&
           (in.ref & kRefScopeBits) == (indexed ? VMREF_SCOPE_IMMEDIATE : (VMREF_SCOPE_IMMEDIATE | VMREF_NO_INDEX));
}
// The typed form op.d.v, mode 0 (right: the double on top, left: the variable).
bool IsArithDV(const Insn& in) {
    const uint8_t op = uint8_t(in.word >> 24);
    return in.valid && (op == VMOP_ADD || op == VMOP_SUB || op == VMOP_MUL) && ((in.word >> 16) & 0xFF) == 0x50 &&
           ((in.word >> 8) & 0xF) == 0;
}
bool IsSetDV(const Insn& in) {
    return in.valid && (in.word >> 24) == VMOP_SET && ((in.word >> 16) & 0xFF) == 0x50 && ((in.word >> 8) & 0xF) < 7;
}
bool IsConvVarInt(const Insn& in) {
    return in.valid && (in.word >> 24) == VMOP_CONV && ((in.word >> 16) & 0xFF) == 0x25 && ((in.word >> 8) & 0xF) == 0;
}
bool IsCondBranch(const VMBuffer* b, const Insn& in) {
    if (!in.valid || ((in.word >> 24) != VMOP_BT && (in.word >> 24) != VMOP_BF)) return false;
    return b->IndexAt(in.offset + 4 * VMOpcode{in.word}.BranchOffset()) >= 0;
}
// push.v X; push.d C; set.d.v; bt|bf at an offset (VM_SLOT_FUSED_COMPARE_BRANCH).
bool IsCompareBranchRun(const VMBuffer* b, int32_t offset) {
    const Insn a = At(b, offset);
    if (!IsPushVar(a)) return false;
    const Insn c = At(b, Next(a));
    if (!IsPushDouble(c)) return false;
    const Insn d = At(b, Next(c));
    return IsSetDV(d) && IsCondBranch(b, At(b, Next(d)));
}

// ---- runs over a constant in any form ----
// The operation after a constant whose item has a stack type: the typed form (mode 0) with the constant on
// the right and a variable on the left. With a real or bool variable, every numeric right operand gives
// the real the double constant gives (the promotion and comparison tables convert it to a double).
bool IsArithK(const Insn& in, int type) {
    const uint8_t op = uint8_t(in.word >> 24);
    return in.valid && (op == VMOP_ADD || op == VMOP_SUB || op == VMOP_MUL) &&
           ((in.word >> 16) & 0xFF) == (0x50u | uint32_t(type)) && ((in.word >> 8) & 0xF) == 0;
}
bool IsSetK(const Insn& in, int type) {
    const int kind = int((in.word >> 8) & 0xF);
    return in.valid && (in.word >> 24) == VMOP_SET && ((in.word >> 16) & 0xFF) == (0x50u | uint32_t(type)) &&
           kind >= VMCMP_LT && kind <= VMCMP_GT;
}

// push.v X; constant; op at an offset: the run up to the op, or false. X a whole local or argument, or with
// field a whole variable of self, other or the global object (a built-in one too).
bool MatchArithK(const VMBuffer* b, int32_t offset, VMFusedRun* run, Insn* opInsn, bool field = false) {
    const Insn a = At(b, offset);
    if (!(field ? IsFieldAccess(a, VMOP_PUSH, false) : IsPushVar(a))) return false;
    double c;
    int32_t bytes, count;
    int type;
    if (!VM_ConstantAt(b, Next(a), &c, &bytes, &count, &type)) return false;
    const Insn d = At(b, Next(a) + bytes);
    if (!IsArithK(d, type) && !IsSetK(d, type)) return false;
    run->c = c;
    run->op = IsSetK(d, type) ? uint8_t((d.word >> 8) & 0xF) : uint8_t(d.word >> 24);
    run->len = Next(d) - offset;
    run->count = uint8_t(count + 2);
    *opInsn = d;
    return true;
}
// push.v X; constant; set; bt|bf.
bool MatchCompareBranchK(const VMBuffer* b, int32_t offset, VMFusedRun* run, bool field = false) {
    Insn d;
    if (!MatchArithK(b, offset, run, &d, field) || (d.word >> 24) != VMOP_SET) return false;
    const Insn branch = At(b, Next(d));
    if (!IsCondBranch(b, branch)) return false;
    run->taken = (branch.word >> 24) == VMOP_BT;
    run->targetPc = branch.offset + 4 * VMOpcode{branch.word}.BranchOffset();
    run->targetIdx = b->wordMap[run->targetPc >> 2];
    run->len += 4;
    run->count += 1;
    return true;
}
// push.v F; a constant or push.v G; add|sub|mul; pop.v.v F: F a whole variable of self, other or the global
// object (or a built-in one), G one too (read as a whole variable; a built-in one is refused where it runs).
bool MatchFieldUpdate(const VMBuffer* b, int32_t offset, VMFusedRun* run) {
    const Insn a = At(b, offset);
    if (!IsFieldAccess(a, VMOP_PUSH, false)) return false;
    const Insn g = At(b, Next(a));
    Insn d;
    int32_t count;
    if (IsFieldAccess(g, VMOP_PUSH, false)) {
        d = At(b, Next(g));
        const uint8_t op = uint8_t(d.word >> 24);
        if (!d.valid || (op != VMOP_ADD && op != VMOP_SUB && op != VMOP_MUL) || (d.word & 0xFF0F00u) != 0x550000u)
            return false;
        run->ref = g.ref;
        run->scope = int16_t(g.word & 0xFFFF);
        count = 1;
    } else {
        int32_t bytes;
        int type;
        if (!VM_ConstantAt(b, Next(a), &run->c, &bytes, &count, &type)) return false;
        d = At(b, Next(a) + bytes);
        if (!IsArithK(d, type)) return false;
        run->ref = 0;
        run->scope = 0;
    }
    const Insn e = At(b, Next(d));
    if (!IsFieldAccess(e, VMOP_POP, false) || int16_t(e.word & 0xFFFF) != int16_t(a.word & 0xFFFF) || e.ref != a.ref)
        return false;
    run->op = uint8_t(d.word >> 24);
    run->len = Next(e) - offset;
    run->count = uint8_t(count + 3);
    return true;
}
// push.v F; push.v G; set; bt|bf: F a whole variable of self, other or the global object (or a built-in one), G
// one too or a whole local or argument.
bool MatchFieldCompareV(const VMBuffer* b, int32_t offset, VMFusedRun* run) {
    const Insn a = At(b, offset);
    if (!IsFieldAccess(a, VMOP_PUSH, false)) return false;
    const Insn g = At(b, Next(a));
    if (!IsFieldAccess(g, VMOP_PUSH, false) && !IsPushVar(g)) return false;
    const Insn d = At(b, Next(g));
    if (!IsSetK(d, VMT_VAR)) return false;
    const Insn branch = At(b, Next(d));
    if (!IsCondBranch(b, branch)) return false;
    run->ref = g.ref;
    run->scope = int16_t(g.word & 0xFFFF);
    run->op = uint8_t((d.word >> 8) & 0xF);
    run->taken = (branch.word >> 24) == VMOP_BT;
    run->targetPc = branch.offset + 4 * VMOpcode{branch.word}.BranchOffset();
    run->targetIdx = b->wordMap[run->targetPc >> 2];
    run->len = Next(branch) - offset;
    run->count = 4;
    return true;
}
// push.v X; constant; add|sub|mul; pop.v.v Y (a whole local).
bool MatchArithStoreK(const VMBuffer* b, int32_t offset, VMFusedRun* run) {
    Insn d;
    if (!MatchArithK(b, offset, run, &d) || (d.word >> 24) == VMOP_SET) return false;
    const Insn e = At(b, Next(d));
    if (!IsPopLocal(e, false)) return false;
    run->ref = e.ref;
    const Insn x = At(b, offset);
    run->selfStore = int16_t(x.word & 0xFFFF) == VM_SCOPE_LOCAL && ((x.ref ^ e.ref) & VMREF_ID_MASK) == 0;
    run->len += 8;
    run->count += 1;
    return true;
}
}  // namespace

bool VM_ConstantAt(const VMBuffer* b, int32_t offset, double* value, int32_t* bytes, int32_t* count, int* type) {
    const Insn k = At(b, offset);
    if (!k.valid) return false;
    const uint8_t op = uint8_t(k.word >> 24);
    const int t = int((k.word >> 16) & 0xF);
    const uint8_t* operand = b->code + offset + 4;
    if (op == VMOP_PUSH && t == VMT_DOUBLE) {
        *value = VM_ReadF64(operand);
        *type = VMT_DOUBLE;
    } else if (op == VMOP_PUSH && t == VMT_INT) {
        *value = double(VM_ReadI32(operand));
        *type = VMT_INT;
    } else if (op == VMOP_PUSH && t == VMT_LONG) {
        *value = double(VM_ReadI64(operand));
        *type = VMT_LONG;
    } else if ((op == VMOP_PUSH || op == VMOP_PUSHI) && t == VMT_IMM) {
        *value = double(int16_t(k.word & 0xFFFF));
        *type = VMT_INT;
    } else {
        return false;
    }
    *bytes = VM_InstructionSize(k.word);
    *count = 1;
    // conv.X.v of it (mode 0): a number value, or an int64 value for push.l; both read as the double.
    const Insn conv = At(b, offset + *bytes);
    if (conv.valid && (conv.word >> 24) == VMOP_CONV && ((conv.word >> 8) & 0xF) == 0 &&
        ((conv.word >> 16) & 0xFF) == (0x50u | uint32_t(*type))) {
        *bytes += 4;
        *count = 2;
        *type = VMT_VAR;
    }
    return true;
}

namespace {
// The operand of a push.v of a whole local or argument as a loop plan reads it; false for an argument of
// an enclosing call (the runs take those to the general path).
bool LoopOperand(const Insn& a, int32_t* out) {
    const int32_t id = int32_t(a.ref & VMREF_ID_MASK);
    if (int16_t(a.word & 0xFFFF) == VM_SCOPE_LOCAL) {
        if (id < VARIABLE_SLOT_BASE) return false;
        *out = id - VARIABLE_SLOT_BASE;
        return true;
    }
    if (id & 0xFF00) return false;
    *out = -(id & 0xFF) - 1;
    return true;
}

// push.v X; push.d C; add|sub|mul.d.v; pop.v.v Y at an offset.
bool IsArithStoreRun(const VMBuffer* b, int32_t offset, VMLoopStore* out) {
    const Insn a = At(b, offset);
    if (!IsPushVar(a)) return false;
    const Insn c = At(b, Next(a));
    if (!IsPushDouble(c)) return false;
    const Insn d = At(b, Next(c));
    if (!IsArithDV(d)) return false;
    const Insn e = At(b, Next(d));
    if (!IsPopLocal(e, false)) return false;
    if (!LoopOperand(a, &out->x)) return false;
    const int32_t y = int32_t(e.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    if (y < 0) return false;
    out->y = uint32_t(y);
    out->c = VM_ReadF64(b->code + c.offset + 4);
    out->op = uint8_t(d.word >> 24);
    out->pc = offset;
    out->idx = b->wordMap[offset >> 2];
    out->len = 32;
    return true;
}
// push.v W; push.v X; constant; add|sub|mul; add.v.v; pop.v.v Y (a whole local): y = w + (x op c).
bool IsSumStoreRun(const VMBuffer* b, int32_t offset, VMLoopStore* out) {
    const Insn a = At(b, offset);
    if (!IsPushVar(a) || !LoopOperand(a, &out->w)) return false;
    VMFusedRun run;
    Insn d;
    if (!MatchArithK(b, Next(a), &run, &d) || (d.word >> 24) == VMOP_SET) return false;
    if (!LoopOperand(At(b, Next(a)), &out->x)) return false;
    const Insn add = At(b, Next(d));
    if (!add.valid || (add.word & 0xFFFF0F00u) != ((uint32_t(VMOP_ADD) << 24) | 0x550000u)) return false;
    const Insn e = At(b, Next(add));
    if (!IsPopLocal(e, false)) return false;
    const int32_t y = int32_t(e.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    if (y < 0) return false;
    out->y = uint32_t(y);
    out->c = run.c;
    out->op = run.op;
    out->sum = true;
    out->pc = offset;
    out->idx = b->wordMap[offset >> 2];
    out->len = Next(e) - offset;
    return true;
}

// An element run (VMLoopStore::element) at an offset; without `stored`, an operation's run may also end
// at the operation (its value left pushed, y unset).
bool IsElementRun(const VMBuffer* b, int32_t offset, VMLoopStore* out, bool stored = true) {
    const Insn x = At(b, offset);
    const Insn i = At(b, Next(x));
    if (!IsPushVar(x) || !IsPushVar(i) || !LoopOperand(x, &out->x) || !LoopOperand(i, &out->i)) return false;
    const Insn conv = At(b, Next(i));
    if (!IsConvVarInt(conv)) return false;
    const Insn e = At(b, Next(conv));
    out->a = int32_t(e.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    Insn last = e;
    if (IsPopLocal(e, true)) {
        out->element = 1;
    } else if (IsPushLocalIndexed(e)) {
        const Insn g = At(b, Next(e));
        const uint8_t op = uint8_t(g.word >> 24);
        if (!g.valid || (op != VMOP_ADD && op != VMOP_SUB && op != VMOP_MUL) || (g.word & 0xFF0F00u) != 0x550000u)
            return false;
        out->op = op;
        out->element = 2;
        last = g;
        if (stored) {
            last = At(b, Next(g));
            if (!IsPopLocal(last, false)) return false;
            const int32_t y = int32_t(last.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
            if (y < 0) return false;
            out->y = uint32_t(y);
        }
    } else {
        return false;
    }
    if (out->a < 0) return false;
    out->pc = offset;
    out->idx = b->wordMap[offset >> 2];
    out->len = Next(last) - offset;
    return true;
}

// The same over a constant in any form, and sum stores.
bool IsArithStoreRunK(const VMBuffer* b, int32_t offset, VMLoopStore* out) {
    if (IsArithStoreRun(b, offset, out)) return true;
    if (IsSumStoreRun(b, offset, out)) return true;
    VMFusedRun run;
    if (!MatchArithStoreK(b, offset, &run) || !LoopOperand(At(b, offset), &out->x)) return false;
    const int32_t y = int32_t(run.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    if (y < 0) return false;
    out->y = uint32_t(y);
    out->c = run.c;
    out->op = run.op;
    out->pc = offset;
    out->idx = b->wordMap[offset >> 2];
    out->len = run.len;
    return true;
}
}  // namespace

int VM_LoopPlanSlot(const void* plan) {
    const VMLoopPlan* p = static_cast<const VMLoopPlan*>(plan);
    return p->elements || p->nRead ? VM_SLOT_ELEMENT_LOOP : VM_SLOT_FUSED_LOOP;
}

void* VM_MakeLoopPlan(const VMBuffer* b, int32_t offset) {
    if (!VM_State().fastPaths) return nullptr;
    VMLoopPlan plan{};
    const Insn test = At(b, offset);
    int32_t at;
    if (IsCompareBranchRun(b, offset)) {
        const Insn constant = At(b, Next(test));
        const Insn set = At(b, Next(constant));
        const Insn branch = At(b, Next(set));
        plan.n = VM_ReadF64(b->code + constant.offset + 4);
        plan.cmp = int((set.word >> 8) & 0xF);
        plan.exitWhen = (branch.word >> 24) == VMOP_BT;
        plan.exitPc = branch.offset + 4 * VMOpcode{branch.word}.BranchOffset();
        at = Next(branch);
    } else if (const Insn bound = At(b, Next(test)); IsPushVar(test) && IsPushVar(bound)) {
        const Insn set = At(b, Next(bound));
        const Insn branch = At(b, Next(set));
        if (!IsSetK(set, VMT_VAR) || !IsCondBranch(b, branch) || !LoopOperand(bound, &plan.nAt)) return nullptr;
        plan.nRead = true;
        plan.cmp = int((set.word >> 8) & 0xF);
        plan.exitWhen = (branch.word >> 24) == VMOP_BT;
        plan.exitPc = branch.offset + 4 * VMOpcode{branch.word}.BranchOffset();
        at = Next(branch);
    } else {
        VMFusedRun run;
        if (!MatchCompareBranchK(b, offset, &run)) return nullptr;
        plan.n = run.c;
        plan.cmp = run.op;
        plan.exitWhen = run.taken != 0;
        plan.exitPc = run.targetPc;
        at = offset + run.len;
    }
    if (!LoopOperand(test, &plan.i)) return nullptr;
    plan.exitIdx = b->wordMap[plan.exitPc >> 2];
    for (;;) {
        if (plan.count == kLoopStoresMax) return nullptr;
        VMLoopStore& st = plan.stores[plan.count];
        if (!IsArithStoreRunK(b, at, &st)) {
            st = {};
            if (!IsElementRun(b, at, &st)) return nullptr;
        }
        at += st.len;
        plan.sums |= st.sum;
        plan.elements |= st.element != 0;
        ++plan.count;
        const Insn back = At(b, at);
        if (back.valid && (back.word >> 24) == VMOP_B) {
            if (back.offset + 4 * VMOpcode{back.word}.BranchOffset() != offset) return nullptr;
            plan.backPc = back.offset;
            plan.backIdx = b->wordMap[back.offset >> 2];
            break;
        }
    }
    auto* out = static_cast<VMLoopPlan*>(MemoryManager_Alloc(sizeof(VMLoopPlan), "VMBuffer", __LINE__, false));
    *out = plan;
    return out;
}

namespace {
// The steps of a body from its entry up to its ret.v, or false when it is anything but arithmetic.
bool MatchBody(const VMBuffer* b, int32_t offset, VMPureBody* out) {
    // The stack type each item has in the words (VMT_VAR, or a typed constant's), and whether an item is
    // an operation's result.
    int types[kVMPureDepthMax];
    bool results[kVMPureDepthMax];
    // Each item's register, and whether it is a real when the arguments are.
    uint8_t regs[kVMPureDepthMax];
    bool reals[kVMPureDepthMax];
    out->realOps = true;
    int depth = 0;
    for (;; ++out->count) {
        const Insn a = At(b, offset);
        if (!a.valid || out->count == kVMPureStepsMax) return false;
        VMPureStep& step = out->steps[out->count];
        if ((a.word >> 16) == ((uint32_t(VMOP_RET) << 8) | VMT_VAR))
            // A fresh real to hand back: an argument or a constant returned as it stands keeps its kind.
        {
            out->result = regs[0];
            return depth == 1 && types[0] == VMT_VAR && results[0];
        }
        double c;
        int32_t bytes, count;
        int type;
        const uint8_t op = uint8_t(a.word >> 24);
        if (IsPushVar(a)) {
            if (int16_t(a.word & 0xFFFF) != VM_SCOPE_ARGUMENT || depth == kVMPureDepthMax) return false;
            const uint32_t n = a.ref & 0xFF;
            if (n >= 32) return false;
            step.kind = VMPureStep::kArgument;
            step.argument = uint16_t(n);
            out->argumentsRead |= 1u << n;
            out->argumentsNeeded = std::max(out->argumentsNeeded, int32_t(n) + 1);
            regs[depth] = uint8_t(n);
            reals[depth] = true;
            types[depth] = VMT_VAR;
            results[depth++] = false;
            offset = Next(a);
        } else if (VM_ConstantAt(b, offset, &c, &bytes, &count, &type)) {
            if (depth == kVMPureDepthMax) return false;
            // A push.d is a real, and so is any constant converted to a value but push.l's (an int64).
            const int first = int((a.word >> 16) & 0xF);
            step.kind = first == VMT_DOUBLE || (type == VMT_VAR && first != VMT_LONG) ? VMPureStep::kReal
                                                                                      : VMPureStep::kInteger;
            step.c = c;
            out->constants[out->constCount] = c;
            regs[depth] = uint8_t(kVMPureConstBase + out->constCount++);
            reals[depth] = step.kind == VMPureStep::kReal;
            types[depth] = type;
            results[depth++] = false;
            offset += bytes;
        } else if ((op == VMOP_ADD || op == VMOP_SUB || op == VMOP_MUL || op == VMOP_DIV) &&
                   ((a.word >> 8) & 0xF) == 0 && depth >= 2) {
            const int t1 = int((a.word >> 16) & 0xF), t2 = int((a.word >> 20) & 0xF);
            if (t1 != types[depth - 1] || t2 != types[depth - 2]) return false;
            // Two typed integers make an integer: not this body's arithmetic.
            const bool var = t1 == VMT_VAR || t2 == VMT_VAR;
            if (!var && t1 != VMT_DOUBLE && t2 != VMT_DOUBLE) return false;
            step.kind = VMPureStep::kOperation;
            step.op = op;
            if (!reals[depth - 1] && !reals[depth - 2]) out->realOps = false;
            const uint8_t dst = uint8_t(kVMPureTempBase + out->opCount);
            out->ops[out->opCount++] = {op, dst, regs[depth - 2], regs[depth - 1]};
            regs[depth - 2] = dst;
            reals[depth - 2] = true;
            --depth;
            types[depth - 1] = var ? VMT_VAR : VMT_DOUBLE;
            results[depth - 1] = true;
            offset = Next(a);
        } else {
            return false;
        }
    }
}
}  // namespace

namespace {
bool MatchBody(const VMBuffer* b, int32_t offset, VMFieldBody* out) {
    // Per item: whether it is a typed double (which only a .d.v operation may take) and its register.
    bool typed[kVMFieldDepthMax];
    uint8_t regs[kVMFieldDepthMax];
    int depth = 0;
    out->realOps = true;
    // A variable's index in the body's list (added on first sight), or -1 when the list is full.
    auto variable = [&](uint32_t ref, bool store) -> int {
        int v = 0;
        while (v < out->variableCount && out->variableRefs[v] != ref) ++v;
        if (v == out->variableCount) {
            if (v == kVMFieldVariablesMax) return -1;
            out->variableRefs[v] = ref;
            out->variableSlots[v] = int32_t(ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
            out->readFirst[v] = !store;
            out->stored[v] = false;
            ++out->variableCount;
        }
        if (store) out->stored[v] = true;
        // After a branch a store before this read may not have run: the variable must hold a number.
        else if (out->branches > 0) out->readFirst[v] = true;
        return v;
    };
    // A local's index in the body's list (added on first sight), or -1 when the list is full; the locals a
    // store has set on every way to this point (a bit each).
    auto local = [&](uint32_t ref) -> int {
        int l = 0;
        while (l < out->localCount && out->localRefs[l] != ref) ++l;
        if (l == out->localCount) {
            if (l == kVMFieldLocalsMax) return -1;
            out->localRefs[out->localCount++] = ref;
        }
        return l;
    };
    uint32_t assigned = 0;
    // Forward branches not reached yet: the offset each goes to, its step and operation, and the locals set
    // where it branches.
    struct Pending {
        int32_t target, step, op;
        uint32_t assigned;
    };
    Pending pending[kVMFieldStepsMax];
    int pendingCount = 0;
    for (;;) {
        // Branches to here go on at the next step and operation; the stack is empty at both ends. One that
        // went past this offset lands inside an instruction or behind the end: no such body.
        for (int k = 0; k < pendingCount;) {
            if (pending[k].target < offset) return false;
            if (pending[k].target != offset) {
                ++k;
                continue;
            }
            if (depth != 0) return false;
            out->steps[pending[k].step].argument = uint8_t(out->count);
            out->ops[pending[k].op].dst = uint8_t(out->opCount);
            assigned &= pending[k].assigned;
            pending[k] = pending[--pendingCount];
        }
        if (offset == b->runSize) {
            out->returns = false;
            return depth == 0 && pendingCount == 0;
        }
        const Insn a = At(b, offset);
        if (!a.valid) return false;
        if ((a.word >> 16) == ((uint32_t(VMOP_RET) << 8) | VMT_VAR)) {
            out->returns = true;
            out->result = regs[0];
            return depth == 1 && !typed[0] && pendingCount == 0;
        }
        if (out->count == kVMFieldStepsMax) return false;
        VMFieldStep& step = out->steps[out->count];
        double c;
        int32_t bytes, count;
        int type;
        const uint8_t op = uint8_t(a.word >> 24);
        if (IsFieldAccess(a, VMOP_PUSH, false) && int16_t(a.word & 0xFFFF) == VM_SCOPE_SELF) {
            const int v = variable(a.ref, false);
            if (v < 0 || depth == kVMFieldDepthMax) return false;
            step.kind = VMFieldStep::kField;
            step.argument = uint8_t(v);
            regs[depth] = uint8_t(v);
            typed[depth++] = false;
            offset = Next(a);
        } else if (IsFieldAccess(a, VMOP_POP, false) && int16_t(a.word & 0xFFFF) == VM_SCOPE_SELF) {
            const int v = variable(a.ref, true);
            if (v < 0 || depth == 0 || typed[depth - 1]) return false;
            step.kind = VMFieldStep::kStore;
            step.argument = uint8_t(v);
            --depth;
            // An item still on the stack that stands for the variable would see the store in register form.
            for (int k = 0; k < depth; ++k)
                if (regs[k] == v) out->realOps = false;
            const uint8_t src = regs[depth];
            // The operation that made the value writes the variable's register itself.
            if (out->opCount > 0 && !(out->ops[out->opCount - 1].op & kVMFieldBranchOp) &&
                out->ops[out->opCount - 1].dst == src && src >= kVMFieldTempBase && src < kVMFieldLocalBase)
                out->ops[out->opCount - 1].dst = uint8_t(v);
            else if (out->opCount < kVMFieldStepsMax)
                out->ops[out->opCount++] = {0, uint8_t(v), src, 0};
            else
                return false;
            offset = Next(a);
        } else if (IsPushVar(a) && int16_t(a.word & 0xFFFF) == VM_SCOPE_LOCAL) {
            // A local read where a store has surely set it (else the handlers report it unset).
            const int l = local(a.ref);
            if (l < 0 || !(assigned & (1u << l)) || depth == kVMFieldDepthMax) return false;
            step.kind = VMFieldStep::kLocal;
            step.argument = uint8_t(l);
            regs[depth] = uint8_t(kVMFieldLocalBase + l);
            typed[depth++] = false;
            offset = Next(a);
        } else if (IsPopLocal(a, false)) {
            const int l = local(a.ref);
            if (l < 0 || depth == 0 || typed[depth - 1]) return false;
            step.kind = VMFieldStep::kLocalStore;
            step.argument = uint8_t(l);
            --depth;
            const uint8_t reg = uint8_t(kVMFieldLocalBase + l);
            for (int k = 0; k < depth; ++k)
                if (regs[k] == reg) out->realOps = false;
            const uint8_t src = regs[depth];
            if (out->opCount > 0 && !(out->ops[out->opCount - 1].op & kVMFieldBranchOp) &&
                out->ops[out->opCount - 1].dst == src && src >= kVMFieldTempBase && src < kVMFieldLocalBase)
                out->ops[out->opCount - 1].dst = reg;
            else if (out->opCount < kVMFieldStepsMax)
                out->ops[out->opCount++] = {0, reg, src, 0};
            else
                return false;
            assigned |= 1u << l;
            offset = Next(a);
        } else if (IsPushVar(a)) {
            const uint32_t n = a.ref & 0xFF;
            if (int16_t(a.word & 0xFFFF) != VM_SCOPE_ARGUMENT || depth == kVMFieldDepthMax) return false;
            step.kind = VMFieldStep::kArgument;
            step.argument = uint8_t(n);
            out->argumentsNeeded = std::max(out->argumentsNeeded, int32_t(n) + 1);
            if (n >= 8) out->realOps = false;
            regs[depth] = uint8_t(kVMFieldArgBase + (n & 7));
            typed[depth++] = false;
            offset = Next(a);
        } else if (VM_ConstantAt(b, offset, &c, &bytes, &count, &type) &&
                   ((type == VMT_VAR && ((a.word >> 16) & 0xF) != VMT_LONG) || (type == VMT_DOUBLE && count == 1))) {
            // A constant converted to a value, or a push.d (which a .d.v operation alone takes): a real.
            if (depth == kVMFieldDepthMax) return false;
            step.kind = VMFieldStep::kReal;
            step.c = c;
            out->constants[out->constCount] = c;
            regs[depth] = uint8_t(kVMFieldConstBase + out->constCount++);
            typed[depth++] = type == VMT_DOUBLE;
            offset += bytes;
        } else if ((op == VMOP_ADD || op == VMOP_SUB || op == VMOP_MUL) && ((a.word >> 8) & 0xF) == 0 &&
                   (((a.word >> 16) & 0xFF) == 0x55 || ((a.word >> 16) & 0xFF) == 0x50)) {
            // .v.v over two values; .d.v over a value and the typed double on top
            if (depth < 2 || typed[depth - 2] || typed[depth - 1] != (((a.word >> 16) & 0xFF) == 0x50)) return false;
            step.kind = VMFieldStep::kOperation;
            step.op = op;
            const uint8_t dst = uint8_t(kVMFieldTempBase + out->opCount);
            out->ops[out->opCount++] = {op, dst, regs[depth - 2], regs[depth - 1]};
            --depth;
            regs[depth - 1] = dst;
            typed[depth - 1] = false;
            offset = Next(a);
        } else if (op == VMOP_SET && ((a.word >> 8) & 0xF) >= VMCMP_LT && ((a.word >> 8) & 0xF) <= VMCMP_GT &&
                   (((a.word >> 16) & 0xFF) == 0x55 || ((a.word >> 16) & 0xFF) == 0x50)) {
            // set.v.v or set.d.v of the two items (all the stack holds), then bt or bf forward
            const Insn branch = At(b, Next(a));
            if (depth != 2 || typed[0] || typed[1] != (((a.word >> 16) & 0xFF) == 0x50) || !IsCondBranch(b, branch))
                return false;
            const int32_t target = branch.offset + 4 * VMOpcode{branch.word}.BranchOffset();
            if (target <= branch.offset || out->opCount == kVMFieldStepsMax) return false;
            const bool bt = (branch.word >> 24) == VMOP_BT;
            step.kind = VMFieldStep::kCompareBranch;
            step.op = uint8_t(((a.word >> 8) & 0xF) | (bt ? 8 : 0));
            pending[pendingCount++] = {target, out->count, out->opCount, assigned};
            out->ops[out->opCount++] = {uint8_t(kVMFieldBranchOp | step.op), 0, regs[0], regs[1]};
            ++out->branches;
            depth = 0;
            offset = Next(branch);
        } else {
            return false;
        }
        ++out->count;
    }
}
}  // namespace

namespace {
VMPureBody*& KeptBodies(VMBuffer* b, const VMPureBody*) { return b->pureBodies; }
VMFieldBody*& KeptBodies(VMBuffer* b, const VMFieldBody*) { return b->fieldBodies; }

// What a matched body works out once from its lists.
void FinishBody(VMPureBody*) {}
void FinishBody(VMFieldBody* body) {
    uint32_t limit = 0;
    for (int32_t v = 0; v < body->variableCount; ++v) {
        const uint32_t slot = uint32_t(body->variableSlots[v]);
        limit = std::max(limit, slot == UINT32_MAX ? slot : slot + 1);
    }
    body->slotLimit = limit;
}

// The body of a kind the buffer keeps for an entry point, matched and kept on the first ask; null when the
// entry's code is not of that shape (or the fast paths are off).
template <typename Body>
const Body* KeptBodyAt(VMBuffer* b, int32_t start) {
    Body*& kept = KeptBodies(b, static_cast<const Body*>(nullptr));
    for (const Body* p = kept; p; p = p->next)
        if (p->start == start) return p;
    Body body;
    if (!VM_State().fastPaths || !b->handlers || !MatchBody(b, start, &body)) return nullptr;
    FinishBody(&body);
    auto* out = static_cast<Body*>(MemoryManager_Alloc(sizeof(Body), "VMBuffer", __LINE__, false));
    *out = body;
    out->start = start;
    out->next = kept;
    kept = out;
    return out;
}
}  // namespace

const VMPureBody* VM_PureBodyAt(VMBuffer* b, int32_t start) { return KeptBodyAt<VMPureBody>(b, start); }

bool VM_LeafGuardAt(const VMBuffer* b, int32_t start, VMLeafGuard* out) {
    VMFusedRun run;
    if (!VM_State().fastPaths || !b->handlers || !MatchCompareBranchK(b, start, &run) || run.op < VMCMP_LT ||
        run.op > VMCMP_GT)
        return false;
    const Insn x = At(b, start);  // (a push.v of a whole local, or of an argument below 256: IsPushVar)
    if (int16_t(x.word & 0xFFFF) != VM_SCOPE_ARGUMENT) return false;
    // The side that returns an argument: where the run goes on when the test does not take the branch, or
    // the branch's target.
    for (const bool taken : {false, true}) {
        const Insn y = At(b, taken ? run.targetPc : start + run.len);
        const Insn r = At(b, Next(y));
        if (!IsPushVar(y) || int16_t(y.word & 0xFFFF) != VM_SCOPE_ARGUMENT || !r.valid ||
            (r.word >> 16) != ((uint32_t(VMOP_RET) << 8) | VMT_VAR))
            continue;
        out->c = run.c;
        out->argument = uint8_t(x.ref & 0xFF);
        out->returned = uint8_t(y.ref & 0xFF);
        out->kind = run.op;
        out->when = taken == (run.taken != 0);
        return true;
    }
    return false;
}
const VMFieldBody* VM_FieldBodyAt(VMBuffer* b, int32_t start) { return KeptBodyAt<VMFieldBody>(b, start); }

namespace {
// A run of argument pushes from an offset, at most `most` of them: push.v of a whole local or argument, or a
// constant converted to a number value (a real, whatever the constant's own form). The offset after them
// (their number in *n, their instructions added to *count), or -1 where an instruction can't be read.
int32_t ReadArgumentPushes(const VMBuffer* b, int32_t at, VMCallOperand* out, int32_t most, int32_t* n,
                           int32_t* count) {
    *n = 0;
    for (;;) {
        const Insn a = At(b, at);
        if (!a.valid) return -1;
        if (*n == most) return at;
        double c;
        int32_t bytes, insns;
        int type;
        if (IsPushVar(a)) {
            out[(*n)++] = {true, a.word, a.ref, 0};
            *count += 1;
            at = Next(a);
        } else if (VM_ConstantAt(b, at, &c, &bytes, &insns, &type) && type == VMT_VAR &&
                   ((a.word >> 16) & 0xF) != VMT_LONG) {
            out[(*n)++] = {false, 0, 0, c};
            *count += insns;
            at += bytes;
        } else {
            return at;
        }
    }
}
}  // namespace

void* VM_MakeCallRun(const VMBuffer* b, int32_t offset, int firstSlot) {
    if (!VM_State().fastPaths) return nullptr;
    VMCallRun run;
    run.firstSlot = uint8_t(firstSlot);
    // (one push more than a run may have: a call with more arguments is no run)
    VMCallOperand pushed[kVMCallRunArgsMax + 1];
    int32_t n = 0;
    int32_t at = ReadArgumentPushes(b, offset, pushed, kVMCallRunArgsMax + 1, &n, &run.count);
    if (at < 0 || n > kVMCallRunArgsMax) return nullptr;
    run.argc = n;
    for (int32_t k = 0; k < n; ++k) {
        run.operands[k] = pushed[k];
        if (pushed[k].variable) run.reads = true;
    }
    const Insn call = At(b, at);
    if (run.argc == 0 || !call.valid || b->slots[b->wordMap[at >> 2]] != VM_SLOT_CALL_SCRIPT ||
        int32_t(call.word & 0xFFFF) != run.argc)
        return nullptr;
    run.callPc = at;
    run.callIdx = b->wordMap[at >> 2];
    run.count += 1;
    at = Next(call);
    const Insn pop = At(b, at);
    if (IsPopLocal(pop, false)) {
        run.pops = true;
        run.popSlot = uint32_t(int32_t(pop.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE);
        run.count += 1;
        at = Next(pop);
    }
    run.len = at - offset;
    auto* out = static_cast<VMCallRun*>(MemoryManager_Alloc(sizeof(VMCallRun), "VMBuffer", __LINE__, false));
    *out = run;
    return out;
}

namespace {
// The entry of the loop's bound runs for operations of a count and opcodes (kVMBoundShapes).
uint8_t BoundShape(int count, uint8_t op0, uint8_t op1) {
    const auto index = [](uint8_t op) { return op == VMOP_ADD ? 0 : op == VMOP_SUB ? 1 : op == VMOP_MUL ? 2 : 3; };
    if (count == 1) return uint8_t(index(op0));
    if (count == 2) return uint8_t(4 + 4 * index(op0) + index(op1));
    return kVMBoundShapes - 1;
}
}  // namespace

void VM_BindCallRun(VMCallRun* run, const VMPureBody* pure) {
    if (!pure || !pure->realOps || (pure->opCount > 0 && pure->result != pure->ops[pure->opCount - 1].dst)) {
        run->bound = kCallRunGeneral;
        return;
    }
    // Each argument's register (argument 0 the last pushed), then the body's constants and results.
    uint8_t argument[kVMCallRunArgsMax];
    uint8_t consts = 0, reads = 0;
    // The reads of locals, then those of arguments (a push.v of a whole local, or of an argument whose id
    // has no bits 8-15: ReadArgumentPushes).
    for (const bool local : {true, false}) {
        for (int32_t k = 0; k < run->argc; ++k) {
            const VMCallOperand& o = run->operands[k];
            if (!o.variable || (int16_t(o.word & 0xFFFF) == VM_SCOPE_LOCAL) != local) continue;
            run->boundCell[reads] = local ? uint32_t(int32_t(o.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE) : o.ref & 0xFF;
            if (local) run->boundLocalLimit = std::max(run->boundLocalLimit, run->boundCell[reads] + 1);
            argument[run->argc - 1 - k] = reads++;
        }
        if (local) run->boundLocalReads = reads;
    }
    for (int32_t k = 0; k < run->argc; ++k) {
        const VMCallOperand& o = run->operands[k];
        if (o.variable) continue;
        run->boundRegs[kVMBoundConstBase + consts] = o.c;
        argument[run->argc - 1 - k] = uint8_t(kVMBoundConstBase + consts++);
    }
    const uint8_t bodyConsts = uint8_t(kVMBoundConstBase + consts);
    for (int32_t j = 0; j < pure->constCount; ++j) run->boundRegs[kVMBoundConstBase + consts++] = pure->constants[j];
    const uint8_t results = uint8_t(kVMBoundConstBase + consts);
    const auto map = [&](uint8_t r) -> uint8_t {
        if (r < kVMPureConstBase) return argument[r];  // (below argumentsNeeded, which the site's argc covers)
        if (r < kVMPureTempBase) return uint8_t(bodyConsts + (r - kVMPureConstBase));
        return uint8_t(results + (r - kVMPureTempBase));
    };
    for (int32_t k = 0; k < pure->opCount; ++k) {
        const VMPureOp& o = pure->ops[k];
        run->boundOps[k] = {o.op, map(o.dst), map(o.l), map(o.r)};
    }
    run->boundResult = map(pure->result);
    run->boundReads = reads;
    run->boundOpCount = pure->opCount;
    run->boundShape =
        BoundShape(pure->opCount, pure->opCount > 0 ? pure->ops[0].op : 0, pure->opCount > 1 ? pure->ops[1].op : 0);
    run->boundClears = run->reads || pure->argumentsRead;
    run->bound = kCallRunBound;
}

void VM_BindMethodRun(VMMethodRun* run, const VMMethodSite* site) {
    run->boundFills = site->fills;
    run->bound = kMethodRunGeneral;
    const VMFieldBody* const body = site->body;
    const int32_t member = int32_t(run->memberRef & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    // (a negative slot is no dense slot: the general run decides)
    if (!body || !body->realOps || body->slotLimit == UINT32_MAX || member < 0) return;
    // Each read operand's register (argument 0 the last pushed; a push.v of a whole local, or of an argument
    // whose id has no bits 8-15: ReadArgumentPushes), then the variables'; the constants go to their
    // registers now.
    int32_t reads = 0;
    run->boundLocalLimit = run->boundArgumentLimit = 0;
    for (int32_t k = 0; k < run->argc; ++k) {
        const VMCallOperand& o = run->operands[k];
        const uint8_t reg = uint8_t(kVMFieldArgBase + run->argc - 1 - k);
        if (!o.variable) {
            run->boundRegs[reg] = o.c;
            continue;
        }
        VMBoundMethodRead& r = run->boundReadList[reads++];
        r.reg = reg;
        if (int16_t(o.word & 0xFFFF) == VM_SCOPE_LOCAL) {
            r.from = kBoundFromLocals;
            r.index = uint32_t(int32_t(o.ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE);
            run->boundLocalLimit = std::max(run->boundLocalLimit, r.index + 1);
        } else {
            r.from = kBoundFromArguments;
            r.index = o.ref & 0xFF;
            run->boundArgumentLimit = std::max(run->boundArgumentLimit, r.index + 1);
        }
    }
    for (int32_t v = 0; v < body->variableCount; ++v)
        run->boundReadList[reads++] = {kBoundFromSelf, uint8_t(v), uint32_t(body->variableSlots[v])};
    run->boundReads = uint8_t(reads);
    for (int32_t j = 0; j < body->constCount; ++j) run->boundRegs[kVMFieldConstBase + j] = body->constants[j];
    for (int32_t k = 0; k < body->opCount; ++k) {
        const VMPureOp& o = body->ops[k];
        VMBoundMethodOp& b = run->boundOps[k];
        b = {0, o.dst, o.l, o.r, 0};
        if (o.op & kVMFieldBranchOp) {
            b.kind = kBoundBranch;
            b.slot = o.op & 15;
            continue;
        }
        // (RunFieldOps' reading: any other opcode copies l)
        b.kind = o.op == VMOP_ADD ? kBoundAdd : o.op == VMOP_SUB ? kBoundSub : o.op == VMOP_MUL ? kBoundMul : kBoundCopy;
        if (o.dst < kVMFieldVariablesMax) {
            b.kind = uint8_t(b.kind + kBoundAddStore);
            b.slot = body->variableSlots[o.dst];
        }
    }
    run->boundOpCount = body->opCount;
    run->boundResult = body->result;
    run->boundReturns = body->returns;
    run->boundBranches = body->branches;
    run->boundLocalsTest = site->locals != kMethodNoLocals;
    run->boundMemberSlot = uint32_t(member);
    run->boundSlotLimit = body->slotLimit;
    run->boundCapacity = std::max(run->boundMemberSlot + 1, run->boundSlotLimit);
    run->bound = kMethodRunBound;
}

void* VM_MakeMethodRun(const VMBuffer* b, int32_t offset, int firstSlot) {
    if (!VM_State().fastPaths) return nullptr;
    VMMethodRun run;
    run.firstSlot = uint8_t(firstSlot);
    // The pushes up to the member's: the arguments, then the object twice.
    VMCallOperand pushed[kVMCallRunArgsMax + 2];
    int32_t n = 0;
    int32_t at = ReadArgumentPushes(b, offset, pushed, kVMCallRunArgsMax + 2, &n, &run.count);
    if (at < 0) return nullptr;
    const Insn member = At(b, at);
    if (n < 3 || !IsPushMember(member)) return nullptr;
    const VMCallOperand& object = pushed[n - 1];
    if (!object.variable || pushed[n - 2].variable != true || pushed[n - 2].word != object.word ||
        pushed[n - 2].ref != object.ref)
        return nullptr;
    const Insn call = At(b, Next(member));
    run.argc = n - 2;
    // (the call.v's own slot, chosen after this one, is VM_SLOT_CALL_VALUE, with its site beside it)
    if (!call.valid || ((call.word >> 24) & 0x1F) != (VMOP_CALL & 0x1F) || ((call.word >> 16) & 0xF) != VMT_VAR ||
        int32_t(call.word & 0xFFFF) != run.argc)
        return nullptr;
    for (int32_t k = 0; k < run.argc; ++k) run.operands[k] = pushed[k];
    run.objectWord = object.word;
    run.objectRef = object.ref;
    run.memberRef = member.ref;
    run.callIdx = b->wordMap[call.offset >> 2];
    run.count += 2;
    at = Next(call);
    run.resumePc = at;
    const Insn pop = At(b, at);
    if (pop.valid && (pop.word >> 16) == ((uint32_t(VMOP_POPZ) << 8) | VMT_VAR)) {
        run.pops = true;
        run.count += 1;
        at = Next(pop);
    }
    run.len = at - offset;
    auto* out = static_cast<VMMethodRun*>(MemoryManager_Alloc(sizeof(VMMethodRun), "VMBuffer", __LINE__, false));
    *out = run;
    return out;
}

namespace {
// The runs over a constant in forms other than push.d with .d.v operators.
int SelectConstantRun(const VMBuffer* b, int32_t offset, VMFusedRun* out) {
    VMFusedRun run;
    if (MatchCompareBranchK(b, offset, &run)) {
        if (out) *out = run;
        return VM_KCompareBranchSlot(run.op, run.taken != 0, run.count);
    }
    if (MatchArithStoreK(b, offset, &run)) {
        // A loop's step: the unconditional branch back goes straight into the loop's test.
        const Insn g = At(b, offset + run.len);
        if (g.valid && (g.word >> 24) == VMOP_B) {
            const int32_t target = g.offset + 4 * VMOpcode{g.word}.BranchOffset();
            VMFusedRun test;
            if (IsCompareBranchRun(b, target) || MatchCompareBranchK(b, target, &test)) {
                run.targetPc = target;
                run.targetIdx = b->wordMap[target >> 2];
                const Insn t = At(b, target);
                run.testsStored = IsPushVar(t) && int16_t(t.word & 0xFFFF) == VM_SCOPE_LOCAL &&
                                  ((t.ref ^ run.ref) & VMREF_ID_MASK) == 0;
                if (out) *out = run;
                return VM_SLOT_K_STORE_LOOP;
            }
        }
        if (out) *out = run;
        return VM_SLOT_K_ARITH_STORE;
    }
    Insn d;
    if (MatchArithK(b, offset, &run, &d) && (d.word >> 24) != VMOP_SET) {
        if (out) *out = run;
        if (run.count == 4)
            return run.op == VMOP_SUB   ? VM_SLOT_KV_ARITH_PUSH_SUB
                   : run.op == VMOP_MUL ? VM_SLOT_KV_ARITH_PUSH_MUL
                                        : VM_SLOT_KV_ARITH_PUSH;
        return run.op == VMOP_SUB ? VM_SLOT_K_ARITH_PUSH_SUB : run.op == VMOP_MUL ? VM_SLOT_K_ARITH_PUSH_MUL
                                                                                : VM_SLOT_K_ARITH_PUSH;
    }
    return -1;
}
}  // namespace

int VM_SelectFastSlot(const VMBuffer* b, int32_t offset, VMFusedRun* run) {
    if (!VM_State().fastPaths) return -1;
    const Insn a = At(b, offset);
    if (!a.valid) return -1;
    if (IsPushVar(a)) {
        const int k = SelectConstantRun(b, offset, run);
        if (k >= 0 && !IsPushDouble(At(b, Next(a)))) return k;
        const Insn c = At(b, Next(a));
        if (IsPushDouble(c)) {
            const Insn d = At(b, Next(c));
            if (IsSetDV(d)) {
                const Insn branch = At(b, Next(d));
                if (IsCondBranch(b, branch))
                    return VM_CompareBranchSlot(int((d.word >> 8) & 0xF), (branch.word >> 24) == VMOP_BT);
            }
            if (IsArithDV(d)) {
                const Insn e = At(b, Next(d));
                if (IsPopLocal(e, false)) {
                    // A loop's step: the unconditional branch back goes straight into the loop's test.
                    const Insn g = At(b, Next(e));
                    if (g.valid && (g.word >> 24) == VMOP_B) {
                        const int32_t target = g.offset + 4 * VMOpcode{g.word}.BranchOffset();
                        // (With its record, the branch's target is not worked out again on every pass.)
                        if (IsCompareBranchRun(b, target))
                            return k == VM_SLOT_K_STORE_LOOP ? k : VM_SLOT_FUSED_STORE_LOOP;
                    }
                    return VM_SLOT_FUSED_ARITH_STORE;
                }
                const uint8_t op = uint8_t(d.word >> 24);
                return op == VMOP_ADD   ? VM_SLOT_FUSED_ARITH_PUSH
                       : op == VMOP_SUB ? VM_SLOT_FUSED_ARITH_PUSH_SUB
                                        : VM_SLOT_FUSED_ARITH_PUSH_MUL;
            }
        }
        if (IsConvVarInt(c)) return VM_SLOT_FUSED_PUSH_INDEX;
        if (k >= 0) return k;
        // push.v X; push.v I; conv.v.i; then A[I] read into an operation with X, or written with X
        if (VMLoopStore element{}; IsElementRun(b, offset, &element, false))
            return element.element == 1 ? VM_SLOT_ELEMENT_STORE : VM_SLOT_ELEMENT_ARITH;
        // push.v X; push.v Y; add|sub|mul.v.v (both variables plain reals at run time)
        if (IsPushVar(c)) {
            const Insn d = At(b, Next(c));
            const uint8_t op = uint8_t(d.word >> 24);
            if (d.valid && (op == VMOP_ADD || op == VMOP_SUB || op == VMOP_MUL) && (d.word & 0xFF0F00u) == 0x550000u)
                return VM_SLOT_VV_ARITH_PUSH;
        }
        if (c.valid && (c.word >> 16) == ((uint32_t(VMOP_RET) << 8) | VMT_VAR)) return VM_SLOT_RETURN_VAR;
        return VM_SLOT_PUSH_VAR;
    }
    if (IsFieldAccess(a, VMOP_PUSH, false)) {
        // push.v F; push.v Y; add|sub|mul.v.v; pop.v.v F (the same variable of the same scope)
        const Insn c = At(b, Next(a));
        if (IsPushVar(c)) {
            const Insn d = At(b, Next(c));
            const uint8_t op = uint8_t(d.word >> 24);
            const Insn e = At(b, Next(d));
            if (d.valid && (op == VMOP_ADD || op == VMOP_SUB || op == VMOP_MUL) && (d.word & 0xFF0F00u) == 0x550000u &&
                IsFieldAccess(e, VMOP_POP, false) && int16_t(e.word & 0xFFFF) == int16_t(a.word & 0xFFFF) &&
                e.ref == a.ref)
                return VM_SLOT_FIELD_ARITH_STORE;
        }
        VMFusedRun fr;
        if (MatchCompareBranchK(b, offset, &fr, true)) {
            if (run) *run = fr;
            return VM_SLOT_FIELD_K_COMPARE;
        }
        if (MatchFieldUpdate(b, offset, &fr)) {
            if (run) *run = fr;
            return VM_SLOT_FIELD_UPDATE;
        }
        if (MatchFieldCompareV(b, offset, &fr)) {
            if (run) *run = fr;
            return VM_SLOT_FIELD_V_COMPARE;
        }
        return VM_SLOT_PUSH_FIELD;
    }
    if (IsFieldAccess(a, VMOP_POP, false)) return VM_SLOT_POP_FIELD;
    if (IsFieldAccess(a, VMOP_PUSH, true)) return VM_SLOT_PUSH_FIELD_INDEXED;
    if (IsFieldAccess(a, VMOP_POP, true)) return VM_SLOT_POP_FIELD_INDEXED;
    if (IsPopMember(a)) return VM_SLOT_POP_MEMBER;
    if ((a.word & 0xFFFFFFFFu) == ((uint32_t(VMOP_DUP) << 24) | (uint32_t(VMT_VAR) << 16))) return VM_SLOT_DUP_VAR;
    if (IsCallThis(a)) return VM_SLOT_CALL_THIS;
    if (IsPushMember(a)) {
        const Insn c = At(b, Next(a));
        if (c.valid && ((c.word >> 24) & 0x1F) == (VMOP_CALL & 0x1F) && ((c.word >> 16) & 0xF) == VMT_VAR)
            return VM_SLOT_MEMBER_CALL;
        return VM_SLOT_PUSH_MEMBER;
    }
    // (call.v and a call word typed as a value both call the value on the stack)
    if (((a.word >> 24) & 0x1F) == (VMOP_CALL & 0x1F) && ((a.word >> 16) & 0xF) == VMT_VAR) return VM_SLOT_CALL_VALUE;
    if ((a.word >> 16) == ((uint32_t(VMOP_POPZ) << 8) | VMT_VAR)) return VM_SLOT_POPZ_VAR;
    if (IsPushLocalIndexed(a)) return VM_SLOT_PUSH_LOCAL_INDEXED;
    if (IsPopLocal(a, true)) return VM_SLOT_POP_LOCAL_INDEXED;
    if (IsPopLocal(a, false)) return VM_SLOT_POP_LOCAL_WHOLE;
    if (IsConvVarInt(a)) return VM_SLOT_CONV_VAR_INT;
    if ((a.word >> 16) == ((uint32_t(VMOP_RET) << 8) | VMT_VAR)) return VM_SLOT_RET_VAR;
    if ((a.word & 0xFFFF0F00u) == ((uint32_t(VMOP_ADD) << 24) | 0x550000u)) return VM_SLOT_ADD_VV;
    if (IsSetDV(a)) return VM_SLOT_SET_DV;
    if (IsArithDV(a)) {
        const uint8_t op = uint8_t(a.word >> 24);
        return op == VMOP_ADD ? VM_SLOT_ADD_DV : op == VMOP_SUB ? VM_SLOT_SUB_DV : VM_SLOT_MUL_DV;
    }
    // A constant made a number value: one step.
    {
        double c;
        int32_t bytes, count;
        int type;
        if (VM_ConstantAt(b, offset, &c, &bytes, &count, &type) && count == 2 && type == VMT_VAR &&
            ((a.word >> 16) & 0xF) != VMT_LONG) {
            if (run) {
                run->c = c;
                run->len = bytes;
                run->count = uint8_t(count);
            }
            return VM_SLOT_K_PUSH_VAR;
        }
    }
    // The other constant forms and variables on both sides, one instruction at a time.
    const uint8_t op = uint8_t(a.word >> 24);
    const int t1 = int((a.word >> 16) & 0xF);
    if (op == VMOP_PUSH && (t1 == VMT_INT || t1 == VMT_BOOL)) return VM_SLOT_PUSH_INT;
    if (op == VMOP_PUSH && t1 == VMT_LONG) return VM_SLOT_PUSH_LONG;
    if ((op == VMOP_PUSH || op == VMOP_PUSHI) && t1 == VMT_IMM) return VM_SLOT_PUSH_IMM;
    if (op == VMOP_CONV && ((a.word >> 16) & 0xFF) == 0x50 && ((a.word >> 8) & 0xF) == 0) return VM_SLOT_CONV_DOUBLE_VAR;
    if ((op == VMOP_SUB || op == VMOP_MUL) && ((a.word >> 16) & 0xFF) == 0x55 && ((a.word >> 8) & 0xF) == 0)
        return op == VMOP_SUB ? VM_SLOT_SUB_VV : VM_SLOT_MUL_VV;
    if (IsSetK(a, VMT_VAR)) return VM_SLOT_SET_VV;
    return -1;
}

const VMHandler g_VMFastHandlers[VM_SLOT_COUNT - VM_SLOT_FIRST_FAST] = {
    PushVarFast,           // VM_SLOT_PUSH_VAR
    PushLocalIndexedFast,  // VM_SLOT_PUSH_LOCAL_INDEXED
    PopLocalIndexedFast,   // VM_SLOT_POP_LOCAL_INDEXED
    PopLocalWholeFast,     // VM_SLOT_POP_LOCAL_WHOLE
    ConvVarIntFast,        // VM_SLOT_CONV_VAR_INT
    ArithDVFast<0>,        // VM_SLOT_ADD_DV
    ArithDVFast<1>,        // VM_SLOT_SUB_DV
    ArithDVFast<2>,        // VM_SLOT_MUL_DV
    SetDVFast,             // VM_SLOT_SET_DV
    CompareBranchFast,     // VM_SLOT_FUSED_COMPARE_BRANCH
    ArithStoreFast,        // VM_SLOT_FUSED_ARITH_STORE
    ArithPushFast,         // VM_SLOT_FUSED_ARITH_PUSH
    PushIndexFast,         // VM_SLOT_FUSED_PUSH_INDEX
    ArithStoreFast,        // VM_SLOT_FUSED_STORE_LOOP (the branch and the test keep their own handlers)
    CompareBranchFast,     // VM_SLOT_FUSED_LOOP (the loop itself runs in the interpreter loop)
    // VM_SLOT_FUSED_COMPARE_FIRST .. LAST (the kind and the branch are read from the words)
    CompareBranchFast, CompareBranchFast, CompareBranchFast, CompareBranchFast, CompareBranchFast, CompareBranchFast,
    CompareBranchFast, CompareBranchFast, CompareBranchFast, CompareBranchFast, CompareBranchFast, CompareBranchFast,
    ArithPushFast,         // VM_SLOT_FUSED_ARITH_PUSH_SUB
    ArithPushFast,         // VM_SLOT_FUSED_ARITH_PUSH_MUL
    nullptr,               // VM_SLOT_RET_VAR (the general handler)
    nullptr,               // VM_SLOT_ADD_VV (the general handler)
    // VM_SLOT_K_COMPARE_BRANCH .. VM_SLOT_SET_VV: the loop runs them; its general path runs the first
    // instruction's own handler.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,               // VM_SLOT_K_PUSH_VAR (the constant's own handler)
    PushVarFast,           // VM_SLOT_VV_ARITH_PUSH (its first push)
    // VM_SLOT_PUSH_FIELD .. VM_SLOT_POPZ_VAR: the loop runs them; its general path the general handlers.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // VM_SLOT_K_COMPARE_FIRST .. LAST: as VM_SLOT_K_COMPARE_BRANCH.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,               // VM_SLOT_FIELD_ARITH_STORE (the loop runs it; its general path the push's handler)
    nullptr,               // VM_SLOT_MEMBER_CALL (as VM_SLOT_FIELD_ARITH_STORE)
    nullptr,               // VM_SLOT_CALL_RUN (the first push's own handler)
    nullptr,               // VM_SLOT_CALL_PURE (the call's own handler)
    PushVarFast,           // VM_SLOT_RETURN_VAR (its push; the ret.v keeps its own slot)
    nullptr, nullptr,      // VM_SLOT_K_ARITH_PUSH_SUB, _MUL (as VM_SLOT_K_ARITH_PUSH)
    nullptr,               // VM_SLOT_METHOD_RUN (the first push's own handler)
    nullptr,               // VM_SLOT_CALL_GUARD (the call's own handler)
    // VM_SLOT_KV_COMPARE_BF_FIRST .. LAST: as VM_SLOT_K_COMPARE_BRANCH.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,               // VM_SLOT_FIELD_K_COMPARE (the push's own handler)
    nullptr,               // VM_SLOT_FIELD_UPDATE (the push's own handler)
    nullptr, nullptr, nullptr,  // VM_SLOT_KV_ARITH_PUSH, _SUB, _MUL (as VM_SLOT_K_ARITH_PUSH)
    nullptr,               // VM_SLOT_FIELD_V_COMPARE (the push's own handler)
    PushVarFast,           // VM_SLOT_ELEMENT_ARITH (its first push)
    PushVarFast,           // VM_SLOT_ELEMENT_STORE (its first push)
    nullptr,               // VM_SLOT_ELEMENT_LOOP (as VM_SLOT_FUSED_LOOP: its test keeps the handler it had)
    nullptr,               // VM_SLOT_CALL_THIS (the loop runs it; its general path the built-in call)
    nullptr,               // VM_SLOT_POP_MEMBER (the loop runs it; its general path the general pop)
    nullptr,               // VM_SLOT_DUP_VAR (the loop runs it; its general path the general dup)
};
static_assert(sizeof(g_VMFastHandlers) / sizeof(g_VMFastHandlers[0]) == VM_SLOT_COUNT - VM_SLOT_FIRST_FAST);
