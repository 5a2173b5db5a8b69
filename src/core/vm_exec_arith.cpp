// Arithmetic, logic, comparison and conversion instructions: the typed forms on the word's type codes,
// and the script-object forms through the script-object runtime's conversions.
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/js_chars.h"
#include "core/js_compare.h"
#include "core/js_convert.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/ref_string_join.h"
#include "core/value_convert.h"
#include "core/value_ops.h"
#include "core/value_text.h"
#include "core/vm_exec.h"
#include "core/vm_fast.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"

namespace {

// The type an operand has once its cell is read, whatever cell it came from: an immediate and an
// int32 inside a variable both become T_I. Compute chooses the result type from these codes alone.
// T_U turns up only in comparisons, and T_BAD means no type was set, which Compute refuses as a
// pair.
enum EffType : int { T_D = 0, T_F = 1, T_I = 2, T_L = 3, T_B = 4, T_S = 6, T_U = 9, T_BAD = -1 };
// Why an operand may be unfit for arithmetic. The two string codes are not failures by themselves:
// ReadOperand returns them with the text filled in, and ReportOperand lets them pass for operators
// that take strings. They are separate because a string cell and a string inside a variable have
// their own messages.
enum OpdError { E_NONE, E_ARRAY, E_PTR, E_UNDEF, E_MALFORMED, E_STR_TYPED, E_STR_VAR, E_UNSET };

// One operand popped for arithmetic; t tells which of d, fl, i, l or s holds the value. It is
// handed around by reference only: a copy would release the same string or variable a second time
// when it is destroyed.
struct Operand {
    int t = T_BAD;
    double d = 0;
    float fl = 0;
    int32_t i = 0;
    int64_t l = 0;
    // Owned only when it came from a string cell. With isVar set it points at the string that var
    // owns, and only var is released.
    RefString* s = nullptr;  // owned reference
    RValue var;              // what a variable cell held (released at the end)
    bool isVar = false;

    // Releases exactly one owner. For a string variable, s and var.pRefString are the same
    // reference, so releasing both would drop it twice. It also runs on the error returns of
    // Binary, which is why those paths need no clean-up of their own.
    ~Operand() {
        if (isVar) RValue_ReleaseToUndefined(&var);
        else RefString_Release(s);
    }
};

int StackSize(int type) { return VM_StackSize(type); }

// Pops the item of a type code at p into o; returns the error the operand's kind raises for arithmetic.
OpdError ReadOperand(Operand& o, int type, const uint8_t* p) {
    // Leaves the stack pointer alone: the caller finds the next operand and the final position
    // from the cell sizes. The value read belongs to o from here on, even when an error code is
    // returned.
    switch (type) {
    case VMT_DOUBLE: o.t = T_D; o.d = VMCell_F64(p); return E_NONE;
    case VMT_FLOAT: o.t = T_F; o.fl = VMCell_F32(p); return E_NONE;
    case VMT_INT: case VMT_IMM: o.t = T_I; o.i = VMCell_I32(p); return E_NONE;
    case VMT_LONG: o.t = T_L; o.l = VMCell_I64(p); return E_NONE;
    case VMT_BOOL: o.t = T_B; o.i = VMCell_I32(p); return E_NONE;
    // The handle is taken before anyone knows whether the operator accepts strings, so a refused
    // string is still freed by the operand's destructor.
    case VMT_STRING: case VMT_DSTRING: o.t = T_S; o.s = VMString_Take(VMCell_U32(p)); return E_STR_TYPED;
    case VMT_VAR: {
        // Set before the kind is looked at, so the early returns for arrays, pointers and
        // malformed values still release what the variable held.
        o.isVar = true;
        VMCell_LoadVar(&o.var, p);
        switch (o.var.kind) {  // the whole kind word: marks make a value malformed
        // A bool inside a variable counts as a double, unlike a typed bool cell. Two such
        // variables holding true therefore take the numeric way of an And, and 1.0 & 1.0 gives the
        // real 1.0, not a bool.
        case VALUE_REAL: case VALUE_BOOL: o.t = T_D; o.d = o.var.val; return E_NONE;
        case VALUE_INT32: o.t = T_I; o.i = o.var.v32; return E_NONE;
        case VALUE_INT64: o.t = T_L; o.l = o.var.v64; return E_NONE;
        case VALUE_STRING: o.t = T_S; o.s = o.var.pRefString; return E_STR_VAR;
        case VALUE_ARRAY: return E_ARRAY;
        case VALUE_PTR: return E_PTR;
        case VALUE_UNDEFINED: return E_UNDEF;
        case VALUE_UNSET: return E_UNSET;
        default: return E_MALFORMED;
        }
    }
    default: return E_MALFORMED;
    }
}

// The messages of one operator, R for the right operand and L for the left. The four string texts
// may be null only when stringsOk is set, as ReportOperand then returns before using them; zero
// may be null only for operators where Compute cannot return 2.
struct Texts {
    const char* name;
    bool stringsOk;
    const char* strTypedR;
    const char* strTypedL;
    const char* strVarR;
    const char* strVarL;
    const char* prefixR;
    const char* prefixL;
    const char* malformed;
    bool leftArrayMalformed;
    const char* pair;
    const char* zero;
};

// Joined to the literal in front of it by the compiler, so every use needs a string literal
// directly before it.
#define ENG " Execution Engine - Cannot operate on string type"
// Strings pass the operand check here because a number times a string repeats the string. The
// check cannot see which side the string is on, so a string on the left gets as far as Compute and
// ends with the pair message.
const Texts kMul{"DoMul", true, nullptr, nullptr, nullptr, nullptr, "", "", "Variable is malformed", true,
                 "DoMul :: Execution Error", nullptr};
const Texts kDiv{"DoDiv", false, "DoDiv ::" ENG, "DoDiv ::" ENG, "DoDiv :1:" ENG, "DoDiv ::" ENG, "DoDiv :1: ",
                 "DoDiv :2: ", "Malformed variable", false, "DoDiv :: Execution Error", "DoDiv :: Divide by zero"};
const Texts kRem{"DoRem", false, "DoRem ::" ENG, "DoRem ::" ENG, "DoRem :1:" ENG, "DoRem ::" ENG, "DoRem :1: ",
                 "DoRem :2: ", "Malformed variable", false, "DoRem :: Execution Error", "DoRem :: Divide by zero"};
const Texts kMod{"DoMod", false, "DoMod ::" ENG, "DoMod ::" ENG, "DoMod :1:" ENG, "DoMod ::" ENG, "DoMod :1: ",
                 "DoMod :2: ", "Malformed variable", false, "DoMod :: Execution Error", "DoMod :: Divide by zero"};
const Texts kAdd{"DoAdd", true, nullptr, nullptr, nullptr, nullptr, "DoAdd :1: ", "DoAdd :2: ", "Malformed variable",
                 false, "DoAdd :: Execution Error", nullptr};
const Texts kSub{"DoSub", false, "DoSub ::" ENG, "DoSub ::" ENG, "DoSub ::" ENG, "DoSub ::" ENG, "DoSub :1: ",
                 "DoSub :2: ", "Malformed variable", false, "DoSub:: Execution Error", nullptr};
const Texts kAnd{"DoAnd", false, "DoAnd ::" ENG, "DoAnd ::" ENG, "DoAnd :1:" ENG, "DoAnd :2:" ENG, "DoAnd :1: ",
                 "DoAnd :2: ", "Malformed variable", false, "DoAnd :: Execution Error", nullptr};
const Texts kOr{"DoOr", false, "DoOr ::" ENG, "DoOr :2:" ENG, "DoOr :1:" ENG, "DoOr :2:" ENG, "DoOr :1: ", "DoOr :2: ",
                "Malformed variable", false, "DoOr :: Execution Error", nullptr};
const Texts kXor{"DoXor", false, "DoXor :1:" ENG, "DoXor :2:" ENG, "DoXor :1:" ENG, "DoXor :2:" ENG, "DoXor :1: ",
                 "DoXor :2: ", "Malformed variable", false, "DoXor :: Execution Error", nullptr};
const Texts kShl{"DoShl", false, "DoShl ::" ENG, "DoShl :2:" ENG, "DoShl ::" ENG, "DoShl :2:" ENG, "DoShl :: ",
                 "DoShl :2: ", "Malformed variable", false, "DoShl :: Execution Error", nullptr};
const Texts kShr{"DoShr", false, "DoShr :1:" ENG, "DoShr :2:" ENG, "DoShr :1:" ENG, "DoShr :2:" ENG, "DoShr :1: ",
                 "DoShr :2: ", "Malformed variable", false, "DoShr :: Execution Error", nullptr};

// Reports an operand's error; true when there was one.
bool ReportOperand(VMExecFrame* f, const Texts& tx, OpdError e, bool left) {
    // Every report goes through VM_Fail, which stops the frame, so a caller that gets true must
    // return without pushing a result.
    const char* prefix = left ? tx.prefixL : tx.prefixR;
    switch (e) {
    case E_NONE: return false;
    case E_STR_TYPED:
        // Accepting a string here says only that the operator knows strings. Whether this pair
        // works is decided in Compute: adding a string to a number passes this check and then
        // fails as a pair.
        if (tx.stringsOk) return false;
        VM_Fail(f, "%s", left ? tx.strTypedL : tx.strTypedR);
        return true;
    case E_STR_VAR:
        if (tx.stringsOk) return false;
        VM_Fail(f, "%s", left ? tx.strVarL : tx.strVarR);
        return true;
    case E_ARRAY:
        // For a multiply with an array on the left the text is "Variable is malformed"; the same
        // array on the right gives "illegal array use".
        if (left && tx.leftArrayMalformed) VM_Fail(f, "%s%s", prefix, tx.malformed);
        else VM_Fail(f, "%sillegal array use", prefix);
        return true;
    case E_PTR: VM_Fail(f, "%sillegal pointer use", prefix); return true;
    case E_UNDEF: VM_Fail(f, "%sundefined value", prefix); return true;
    default:  // an unset value is a kind outside the table: malformed, not undefined
        VM_Fail(f, "%s%s", prefix, tx.malformed);
        return true;
    }
}

// What Compute hands to WriteResult. There is no destructor: a string in s is owned by the result
// until WriteResult moves it to the stack, so a result that holds one must be written.
struct Result {
    int t = T_BAD;  // T_D, T_I, T_L, T_B, T_S
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    RefString* s = nullptr;
};

// Typed floats and typed bools are left out. An operator that relies on this test alone refuses
// such a pair, for example a bool cell times an int.
bool IsNum(int t) { return t == T_D || t == T_I || t == T_L; }
// The last branch reads the float field for any type not named before it, so a bool would read as
// 0. Callers check IsNum first.
double AsD(const Operand& o) { return o.t == T_D ? o.d : o.t == T_I ? double(o.i) : o.t == T_L ? double(o.l) : double(o.fl); }
// Not for doubles: their l field is still 0. Callers come here only after they have ruled T_D out,
// or through TruncL.
int64_t AsL(const Operand& o) { return o.t == T_I || o.t == T_B ? int64_t(o.i) : o.l; }
int64_t TruncL(const Operand& o) { return o.t == T_D ? Double_ToInt64(o.d) : AsL(o); }
// Keeps the low 32 bits. 2147483647 + 1 is 2147483648 as 64 bits and comes back as -2147483648.
int32_t WrapToInt32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Writes the result where the operands were.
uint8_t* WriteResult(uint8_t* base, bool varResult, Result& r) {
    // base is the position above both operands, and the stack grows downwards, so the result is
    // pushed from there. Two int32 cells at 100 and 104 give base 108 and the int32 result goes to
    // 104; with a variable on either side the result takes a 16-byte cell.
    if (varResult) {
        RValue v;
        switch (r.t) {
        case T_D: v.kind = VALUE_REAL; v.val = r.d; break;
        case T_I: v.kind = VALUE_INT32; v.v32 = r.i; break;
        case T_L: v.kind = VALUE_INT64; v.v64 = r.l; break;
        // A bool in a variable keeps its truth value as a real, 1.0 or 0.0, where the typed bool
        // cell below holds an int32.
        case T_B: v.kind = VALUE_BOOL; v.val = r.i ? 1.0 : 0.0; break;
        case T_S: v.kind = VALUE_STRING; v.pRefString = r.s; r.s = nullptr; break;
        default: break;
        }
        base -= 16;
        VMCell_StoreVar(base, &v);
        return base;
    }
    switch (r.t) {
    case T_D: base -= 8; VMCell_SetF64(base, r.d); break;
    case T_L: base -= 8; VMCell_SetI64(base, r.l); break;
    case T_I: case T_B: base -= 4; VMCell_SetI32(base, r.i); break;
    // A typed string cell holds a 32-bit handle, not a pointer. The handle takes over the
    // reference, so r.s is cleared.
    case T_S: base -= 4; VMCell_SetI32(base, int32_t(VMString_New(r.s))); r.s = nullptr; break;
    default: break;
    }
    return base;
}

enum class Op { Mul, Div, Rem, Mod, Add, Sub, And, Or, Xor, Shl, Shr };

// Gives the text n times: 3 and "ab" give "ababab". A count of zero or less, a null string and an
// empty one all give an empty string. The whole length is reserved first, so the appends do not
// move the buffer.
RefString* Repeat(RefString* s, int64_t n) {
    const char* text = s && s->text ? s->text : "";
    const size_t len = s && s->text ? size_t(s->length) : 0;
    std::string out;
    if (n > 0 && len > 0) {
        out.reserve(len * size_t(n));
        for (int64_t k = 0; k < n; ++k) out.append(text, len);
    }
    return RefString_New(out.c_str());
}

RefString* Concat(RefString* a, RefString* b) { return RefString_Join(a, b); }

// Numeric promotion of mul, div, add and sub.
template <typename FD, typename FI, typename FL>
bool Promote(const Operand& L, const Operand& R, Result& r, FD fd, FI fi, FL fl) {
    // A double on either side makes the result a double, two int32 stay int32, and any other mix
    // becomes int64. So int32 1 plus 2.5 gives 3.5 as a double, and int32 1 plus int64 2 gives an
    // int64 3. On false, r has not been touched.
    if (!IsNum(L.t) || !IsNum(R.t)) return false;
    if (L.t == T_D || R.t == T_D) { r.t = T_D; r.d = fd(AsD(L), AsD(R)); }
    else if (L.t == T_I && R.t == T_I) { r.t = T_I; r.i = fi(L.i, R.i); }
    else { r.t = T_L; r.l = fl(AsL(L), AsL(R)); }
    return true;
}

// 0: done, 1: pair not accepted, 2: divide by zero.
int Compute(Op op, const Operand& L, const Operand& R, Result& r, uint32_t word) {
    // The sums, differences and products are taken in unsigned arithmetic, because signed overflow
    // is undefined in C++. The int32 forms use the same lambdas on widened values and then keep
    // the low 32 bits.
    auto wrapAdd = [](int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); };
    auto wrapSub = [](int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); };
    auto wrapMul = [](int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); };
    switch (op) {
    case Op::Mul:
        // Only a double or int32 count on the left repeats a string. An int64 count falls through
        // to Promote, which refuses the string, and ends as an unaccepted pair.
        if (R.t == T_S && (L.t == T_D || L.t == T_I)) {
            r.t = T_S;
            r.s = Repeat(R.s, L.t == T_D ? Double_ToInt64(L.d) : L.i);
            return 0;
        }
        return Promote(L, R, r, [](double a, double b) { return a * b; },
                       [&](int32_t a, int32_t b) { return WrapToInt32(wrapMul(a, b)); }, wrapMul) ? 0 : 1;
    case Op::Add:
        if (L.t == T_S && R.t == T_S) { r.t = T_S; r.s = Concat(L.s, R.s); return 0; }
        return Promote(L, R, r, [](double a, double b) { return a + b; },
                       [&](int32_t a, int32_t b) { return WrapToInt32(wrapAdd(a, b)); }, wrapAdd) ? 0 : 1;
    case Op::Sub:
        return Promote(L, R, r, [](double a, double b) { return a - b; },
                       [&](int32_t a, int32_t b) { return WrapToInt32(wrapSub(a, b)); }, wrapSub) ? 0 : 1;
    case Op::Div:
        if (!IsNum(L.t) || !IsNum(R.t)) return 1;
        // Only pairs without a double can fail on zero. With a double on either side the division
        // follows floating-point rules, so 1.0 / 0 gives infinity.
        if (L.t != T_D && R.t != T_D && AsL(R) == 0) return 2;
        Promote(L, R, r, [](double a, double b) { return a / b; }, Int32_Div, Int64_Div);
        return 0;
    case Op::Rem: {
        if (!IsNum(L.t) || !IsNum(R.t)) return 1;
        // This operator yields the whole quotient, as the division helpers below show. The divisor
        // is tested after its conversion to an integer, so a divisor of 0.25 counts as zero.
        if (R.t == T_D ? Double_ToInt32(R.d) == 0 : AsL(R) == 0) return 2;
        if (L.t == T_I && R.t == T_I) { r.t = T_I; r.i = Int32_Div(L.i, R.i); return 0; }
        // An int32 divided by a double stays in 32 bits and only the result is widened: 7 and 2.0
        // give 3.0.
        if (L.t == T_I && R.t == T_D) { r.t = T_D; r.d = double(Int32_Div(L.i, Double_ToInt32(R.d))); return 0; }
        // The result is a double whenever the right side is one, and for a double with an int32. A
        // double with an int64 falls to the line below and gives an int64: 9.0 and int64 2 give
        // int64 4.
        if (R.t == T_D || (L.t == T_D && R.t == T_I)) {
            r.t = T_D; r.d = double(Int64_Div(TruncL(L), TruncL(R))); return 0;
        }
        r.t = T_L; r.l = Int64_Div(TruncL(L), TruncL(R));  // (double, int64) and the integer pairs
        return 0;
    }
    case Op::Mod:
        if (!IsNum(L.t) || !IsNum(R.t)) return 1;
        if (L.t == T_D || R.t == T_D) {
            // A double divisor closer to zero than 1e-10 counts as zero, while an integer divisor
            // must be exactly 0.
            if (R.t == T_D ? std::fabs(R.d) < 1e-10 : AsL(R) == 0) return 2;
            // The result has the sign of the dividend: -5.5 and 2 give -1.5.
            r.t = T_D; r.d = std::fmod(AsD(L), AsD(R));
            return 0;
        }
        if (AsL(R) == 0) return 2;
        if (L.t == T_I && R.t == T_I) { r.t = T_I; r.i = Int32_Rem(L.i, R.i); }
        else { r.t = T_L; r.l = Int64_Rem(AsL(L), AsL(R)); }
        return 0;
    case Op::And: case Op::Or: case Op::Xor: {
        // Two bool cells are combined as truth values, not bit by bit: 2 and 1 are both true, so
        // And gives 1 although 2 & 1 would be 0.
        if (L.t == T_B && R.t == T_B) {
            r.t = T_B;
            r.i = op == Op::And ? (L.i && R.i) : op == Op::Or ? (L.i || R.i) : ((L.i != 0) != (R.i != 0));
            return 0;
        }
        // A double with a bool cell works on bits and gives a double: 6.0 | true is 7.0 and 6.0 &
        // true is 0.0. For Or, only a bool stored as exactly 1 sets the bit. Xor has no such form,
        // so that pair is refused by the number test below.
        if (op != Op::Xor && ((L.t == T_D && R.t == T_B) || (L.t == T_B && R.t == T_D))) {
            const int64_t dv = Double_ToInt64(L.t == T_D ? L.d : R.d);
            const int32_t bv = L.t == T_B ? L.i : R.i;
            r.t = T_D;
            r.d = op == Op::And ? double(dv & int64_t(bv)) : double(dv | int64_t(bv == 1 ? 1 : 0));
            return 0;
        }
        if (!IsNum(L.t) || !IsNum(R.t)) return 1;
        const int64_t a = TruncL(L), b = TruncL(R);
        const int64_t v = op == Op::And ? (a & b) : op == Op::Or ? (a | b) : (a ^ b);
        // Both sides were widened to 64 bits, and the operand types now choose the result type:
        // 6.0 & 3 gives the double 2.0. For two int32 the cut loses nothing, as the upper half
        // only repeats the sign.
        if (L.t == T_D || R.t == T_D) { r.t = T_D; r.d = double(v); }
        else if (L.t == T_I && R.t == T_I) { r.t = T_I; r.i = int32_t(v); }
        else { r.t = T_L; r.l = v; }
        return 0;
    }
    case Op::Shl: case Op::Shr: {
        if (!IsNum(L.t) || !IsNum(R.t)) return 1;
        const bool unsignedForm = op == Op::Shr && (word & VM_SHR_UNSIGNED);
        const int64_t count = TruncL(R);
        // An int32 on the left shifted by an int32 or double count works in 32 bits, with the
        // count taken modulo 32: 1 << 33 gives 2. An int64 count takes the 64-bit way below.
        if (L.t == T_I && (R.t == T_D || R.t == T_I)) {
            const int c = int(count & 31);
            // A left shift goes through unsigned so that bits may run into the sign. A right shift
            // works on the signed value and fills with the sign bit.
            uint32_t v = op == Op::Shl ? uint32_t(L.i) << c : uint32_t(L.i >> c);
            if (unsignedForm) v &= 0x7FFFFFFFu;
            if (R.t == T_D) { r.t = T_D; r.d = op == Op::Shl ? double(int32_t(v)) : double(v); }
            else { r.t = T_I; r.i = int32_t(v); }
            return 0;
        }
        // All other pairs shift in 64 bits with the low eight bits of the count. C++ leaves shifts
        // by 64 or more undefined, so counts from 64 to 255 are handled apart: a left shift gives
        // 0, a right shift gives only sign bits. A count of 256 reads as 0 and leaves the value as
        // it was.
        const int c = int(count & 0xFF);
        const int64_t a = TruncL(L);
        uint64_t v;
        if (op == Op::Shl) v = c >= 64 ? 0 : uint64_t(a) << c;
        else v = uint64_t(c >= 64 ? (a >> 63) : (a >> c));
        if (unsignedForm) v &= 0x7FFFFFFFFFFFFFFFull;
        if (L.t == T_D || R.t == T_D) { r.t = T_D; r.d = op == Op::Shl ? double(int64_t(v)) : double(v); }
        else { r.t = T_L; r.l = int64_t(v); }
        return 0;
    }
    }
    return 1;
}

// ---- script-object forms ----
struct SOTexts {
    const char* unsetL;
    const char* unsetR;
    const char* convL;
    const char* convR;
};

// Pops right then left as values; false (after raising) when one is unset.
bool PopValues(uint32_t word, uint8_t*& sp, VMExecFrame* f, RValue& L, RValue& R, const SOTexts& t) {
    // The lower type code belongs to the right operand, which was pushed last and lies on top.
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    // sp is the caller's own variable and has moved past both operands before any check, so a
    // caller that gets false can return it as it is.
    sp = const_cast<uint8_t*>(VMCell_TakeValue(&R, t1, sp));
    sp = const_cast<uint8_t*>(VMCell_TakeValue(&L, t2, sp));
    // Left is looked at first although right was popped first, so when both are unset the error
    // names the left one.
    if (L.kind == VALUE_UNSET) { VM_Raise(f, VMErrorKind::ReferenceError, "%s", t.unsetL); return false; }
    if (R.kind == VALUE_UNSET) { VM_Raise(f, VMErrorKind::ReferenceError, "%s", t.unsetR); return false; }
    return true;
}

using JSConvert = int (*)(RValue*, const RValue*);

// The kinds the runtime's conversions know: the others (engine arrays, pointers, iterators) have no
// number, text or primitive of their own and fail the conversion.
bool Convertible(const RValue& v) { return JS_IsPrimitive(&v) || v.Kind() == VALUE_OBJECT; }

// One conversion of a script-object form into out; false when it failed: the TypeError is raised unless a
// conversion running script code already threw.
bool Convert(JSConvert conv, RValue& out, const RValue& in, VMExecFrame* f, const char* failText) {
    // out starts as unset so that a conversion that reports success without writing a value is
    // still treated as a failure below.
    RValue_ReleaseToUndefined(&out);
    out.kind = VALUE_UNSET;
    const int rc = Convertible(in) ? conv(&out, &in) : JS_FAILED;
    if (rc == JS_DONE && out.Kind() != VALUE_UNSET) return true;
    // An exception already on its way must not be replaced, so the TypeError is raised only when
    // nothing was thrown by the conversion.
    if (rc != JS_THROWN && !VM_State().exception.unwinding) VM_Raise(f, VMErrorKind::TypeError, "%s", failText);
    return false;
}
// Fixes the third argument so that the function fits JSConvert and can be passed to Convert.
int ToPrimitiveDefault(RValue* out, const RValue* v) { return F_JS_ToPrimitive(out, v, -1); }
bool ToBoolean(const RValue& v) {
    // Engine arrays and pointers are references, true as objects are.
    return Convertible(v) ? JS_ToBoolean(&v) : true;
}

uint8_t* PushNumberValue(uint8_t* sp, double d) {
    sp -= 16;
    VMCell_StoreReal(sp, d);
    return sp;
}
uint8_t* PushValue(uint8_t* sp, RValue& v) {
    sp -= 16;
    VMCell_StoreVar(sp, &v);
    return sp;
}

// NaN with every payload bit but the sign set.
double ModNaN() {
    // The bits are copied rather than computed because arithmetic on NaN does not promise a
    // particular payload.
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// A two-operand script-object form: both operands converted in order, the result pushed as a number value
// (a text for an addition of a string).
uint8_t* ScriptBinary(Op op, int mode, uint32_t word, uint8_t* sp, VMExecFrame* f, const SOTexts& t) {
    // On every failure the operands are already off the stack and nothing is pushed. Left is
    // converted before right and a failed left skips right, which matters because converting an
    // object can run script code with visible effects.
    RValue L, R;
    if (!PopValues(word, sp, f, L, R, t)) return sp;
    RValue l, r;
    // Whether this adds or joins is known only after both sides are primitives: "1" + 2 joins to
    // "12", while 1 + 2 gives 3. The other modes of add skip this block and convert both sides
    // straight to numbers.
    if (op == Op::Add && mode == 1) {
        RValue pl, pr;
        if (!Convert(ToPrimitiveDefault, pl, L, f, t.convL) || !Convert(ToPrimitiveDefault, pr, R, f, t.convR)) return sp;
        if (pl.Kind() == VALUE_STRING || pr.Kind() == VALUE_STRING) {
            // The texts are made from the primitives, not from the original operands, so an
            // object's own conversion is not run a second time.
            if (!Convert(F_JS_ToString, l, pl, f, t.convL) || !Convert(F_JS_ToString, r, pr, f, t.convR)) return sp;
            RValue sum;
            sum.kind = VALUE_STRING;
            sum.pRefString = RefString_Join(l.pRefString, r.pRefString);
            return PushValue(sp, sum);
        }
        if (!Convert(F_JS_ToNumber, l, pl, f, "Could not convert left-hand-side of add operator to a number") ||
            !Convert(F_JS_ToNumber, r, pr, f, "Could not convert right-hand-side of add operator to a number"))
            return sp;
        return PushNumberValue(sp, l.val + r.val);
    }
    JSConvert convL = F_JS_ToNumber, convR = F_JS_ToNumber;
    switch (op) {
    case Op::And: case Op::Or: case Op::Xor: case Op::Shl: convL = convR = F_JS_ToInt32; break;
    case Op::Shr:
        // The left side is read as unsigned or signed to match the form of the shift; the count is
        // unsigned in both.
        convL = (word & VM_SHR_UNSIGNED) ? F_JS_ToUint32 : F_JS_ToInt32;
        convR = F_JS_ToUint32;
        break;
    default: break;
    }
    if (!Convert(convL, l, L, f, t.convL) || !Convert(convR, r, R, f, t.convR)) return sp;
    // The integer conversions also deliver their result as a double in val, which is why the bit
    // operators below cast it back.
    const double a = l.val, b = r.val;
    // Only the shifts read it, where b is a converted 32-bit integer; other operators' b may be any double,
    // which no integer cast may take.
    const auto count = [b] { return uint32_t(int64_t(b)) & 31; };
    double d = 0;
    switch (op) {
    case Op::Mul: d = a * b; break;
    // Division by zero raises nothing in this form: 1 / 0 gives infinity and 0 / 0 gives NaN.
    case Op::Div: d = a / b; break;
    case Op::Sub: d = a - b; break;
    case Op::Add: d = a + b; break;
    case Op::Mod:
        // A NaN operand, an infinite dividend or a zero divisor gives NaN. A finite dividend comes
        // back unchanged for an infinite divisor, and so does a zero, which keeps the sign of -0.
        // Otherwise fmod follows the dividend's sign: -5 % 3 is -2.
        if (a != a || b != b || std::isinf(a) || b == 0) d = ModNaN();
        else if (std::isinf(b) || a == 0) d = a;
        else d = std::fmod(a, b);
        break;
    case Op::And: d = double(int32_t(a) & int32_t(b)); break;
    case Op::Or: d = double(int32_t(a) | int32_t(b)); break;
    case Op::Xor: d = double(int32_t(a) ^ int32_t(b)); break;
    // Shifted as unsigned and read back as signed: 1 << 31 gives -2147483648.
    case Op::Shl: d = double(int32_t(uint32_t(int32_t(a)) << count())); break;
    case Op::Shr:
        // For -1 shifted by 28 the unsigned form starts from 4294967295 and gives 15, while the
        // signed form gives -1.
        d = (word & VM_SHR_UNSIGNED) ? double(uint32_t(a) >> count()) : double(int32_t(a) >> count());
        break;
    default: break;
    }
    return PushNumberValue(sp, d);
}

uint8_t* Binary(Op op, const Texts& tx, uint32_t word, uint8_t* sp, VMExecFrame* f) {
    // The mode picks between the typed and the script-object form. The operator groups below read
    // it differently: mul, div, sub and mod have a script form for mode 1 only, add has two, and
    // the bit operators use theirs for any mode but 0.
    const int mode = int((word >> 8) & 0xF);
    switch (op) {
    case Op::Mul: case Op::Div: case Op::Sub: case Op::Mod:
        if (mode == 1) {
            static const SOTexts mul{"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                     "Could not convert left-hand-side of '*' operator to a number",
                                     "Could not convert right-hand-side of '*' operator to a number"};
            // Reuses the conversion texts of mul, so it has to be declared after it.
            static const SOTexts div{"could not find lhs variable on div", "could not find lhs variable on div",
                                     mul.convL, mul.convR};
            static const SOTexts mod{"could not find lhs variable on mod", "could not find lhs variable on mod",
                                     "Could not convert left-hand-side of '%' operator to a number",
                                     "Could not convert right-hand-side of '%' operator to a number"};
            static const SOTexts sub{"could not find variable before '-'", "could not find variable after '-'",
                                     "Could not convert left-hand-side of subtraction operator to a number",
                                     "Could not convert right-hand-side of subtraction operator to a number"};
            return ScriptBinary(op, mode, word, sp, f,
                                op == Op::Mul ? mul : op == Op::Div ? div : op == Op::Mod ? mod : sub);
        }
        break;
    case Op::Add:
        if (mode == 1) {
            static const SOTexts add{"could not find variable before '+' operator",
                                     "could not find variable after '+' operator",
                                     "Could not convert left-hand-side of add operator to a primitive",
                                     "Could not convert right-hand-side of add operator to a primitive"};
            return ScriptBinary(op, mode, word, sp, f, add);
        }
        // Here both sides become numbers with no look at strings, so "1" and 2 give 3.
        if (mode >= 2) {
            static const SOTexts add2{"could not find variable before '+'", "could not find variable after '+'",
                                      "Could not convert left-hand-side of add operator to a number # 2",
                                      "Could not convert right-hand-side of add operator to a number # 2"};
            return ScriptBinary(op, mode, word, sp, f, add2);
        }
        break;
    case Op::And: case Op::Or: case Op::Xor: case Op::Shl: case Op::Shr:
        if (mode != 0) {
            static const SOTexts a{"could not find variable before '&'", "could not find variable after '&'",
                                   "DoAdd - could not convert lhs expr to a number",
                                   "DoAdd - could not convert rhs expr to a number"};
            static const SOTexts o{"could not find variable before '|'", "could not find variable after '|'",
                                   "DoOr - could not convert lhs expr to a number",
                                   "DoOr - could not convert rhs expr to a number"};
            static const SOTexts x{"could not find variable before '^'", "could not find variable after '^'",
                                   "DoXor - could not convert lhs expr to a number",
                                   "DoXor - could not convert rhs expr to a number"};
            static const SOTexts l{"could not find variable before '<<'", "could not find variable after '<<'", o.convL,
                                   o.convR};
            static const SOTexts r1{"could not find variable before '>>'", "could not find variable after '>>'",
                                    "DoOr - could not convert lhs expr to a number #1",
                                    "DoOr - could not convert rhs expr to a number #1"};
            static const SOTexts r2{r1.unsetL, r1.unsetR, "DoOr - could not convert lhs expr to a number #2",
                                    "DoOr - could not convert rhs expr to a number #2"};
            const SOTexts& t = op == Op::And ? a : op == Op::Or ? o : op == Op::Xor ? x : op == Op::Shl ? l
                               : (word & VM_SHR_UNSIGNED) ? r1 : r2;
            return ScriptBinary(op, mode, word, sp, f, t);
        }
        break;
    // Op::Rem has no script-object form and comes here, going on to the typed way whatever its
    // mode.
    default: break;
    }

    // The typed form. The right operand lies at sp and the left one directly above it, so the size
    // of the right cell is needed to find the left.
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    const int sizeR = StackSize(t1), sizeL = StackSize(t2);
    Operand R, L;
    // Both operands are read before either error is reported. That way both are owned, and their
    // destructors release them on every return.
    const OpdError eR = ReadOperand(R, t1, sp);
    const OpdError eL = ReadOperand(L, t2, sp + sizeR);
    uint8_t* base = sp + sizeR + sizeL;
    // Right is reported before left, and only one message is given. The returned position is above
    // both operands, with no result pushed.
    if (ReportOperand(f, tx, eR, false) || ReportOperand(f, tx, eL, true)) return base;
    Result r;
    const int rc = Compute(op, L, R, r, word);
    if (rc == 1) { VM_Fail(f, "%s", tx.pair); return base; }
    if (rc == 2) { VM_Fail(f, "%s", tx.zero); return base; }
    // One variable among the operands is enough to make the result a variable cell.
    return WriteResult(base, t1 == VMT_VAR || t2 == VMT_VAR, r);
}

}  // namespace

// Each handler pairs an operation with its table of messages, and the two must match: Compute's
// return of 2 prints tx.zero, which only the div, rem and mod tables have. Add is defined further
// down because it tries two shortcuts first.
uint8_t* VM_DoMul(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Mul, kMul, w, sp, f); }
uint8_t* VM_DoDiv(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Div, kDiv, w, sp, f); }
uint8_t* VM_DoRem(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Rem, kRem, w, sp, f); }
uint8_t* VM_DoMod(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Mod, kMod, w, sp, f); }
uint8_t* VM_DoSub(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Sub, kSub, w, sp, f); }
uint8_t* VM_DoAnd(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::And, kAnd, w, sp, f); }
uint8_t* VM_DoOr(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Or, kOr, w, sp, f); }
uint8_t* VM_DoXor(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Xor, kXor, w, sp, f); }
uint8_t* VM_DoShl(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Shl, kShl, w, sp, f); }
uint8_t* VM_DoShr(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Binary(Op::Shr, kShr, w, sp, f); }

namespace {
// s = s + t into a whole local s: when the left string is held only by s and by this operand, and the
// next instruction stores the sum back into s, no one can see the left text change, so t is appended to
// it in place (its block grown ahead) instead of copying the whole text into a new string each time.
// The left cell then holds the sum with the reference it had; the store puts it back in s.
bool AppendToLocal(uint8_t* sp, const uint8_t* next, VMExecFrame* f) {
    // The right operand is on top; the left one starts 16 bytes higher because both are variable
    // cells.
    RefString* const a = static_cast<RefString*>(VMCell_Ptr(sp + 16));
    const RefString* const b = static_cast<const RefString*>(VMCell_Ptr(sp));
    // A count of 2 means the stack cell and one other holder, which the test further down must
    // show to be the local itself. A further variable sharing the text would make the count 3, and
    // appending in place would change that variable too.
    if (!a || a == b || !a->text || std::atomic_ref<int32_t>(a->refCount).load(std::memory_order_acquire) != 2)
        return false;
    // The store takes two 32-bit words, the instruction and its variable reference, and both must
    // lie inside the code before they are read.
    if (next < f->code || next + 8 > f->code + f->codeSize) return false;
    const uint32_t pop = VM_ReadU32(next);
    // The next instruction must be a pop of a variable into a variable in the local scope. With
    // another target, the local would be left holding the longer text although the script never
    // assigned it.
    if ((pop >> 24) != VMOP_POP || ((pop >> 16) & 0xFF) != 0x55 || int16_t(pop & 0xFFFF) != VM_SCOPE_LOCAL)
        return false;
    const uint32_t ref = VM_ReadU32(next + 4);
    // A reference with an index stores into an array element, not into the whole local.
    if (!(ref & VMREF_NO_INDEX)) return false;
    const RValue* const s = vm_fast::LocalSlot(f, ref);
    // Shows that the second reference counted above is the local the sum goes back to. If the
    // local held another string, a holder unknown here would see its text change.
    if (!s || s->kind != VALUE_STRING || s->pRefString != a) return false;
    // When this gives false the caller goes on to the general add, which builds a new string from
    // both texts.
    return RefString_AppendInPlace(a, b);
}
}  // namespace

// The common typed numeric add of doubles and variables skips the general path, as does a string
// appended to a local that holds the only other reference (AppendToLocal).
uint8_t* VM_DoAdd(uint32_t w, uint8_t* sp, const uint8_t* next, VMExecFrame* f) {
    // Both type codes must be variable and the mode 0, as both shortcuts read two 16-byte cells
    // directly. Any other form goes to Binary.
    if (((w >> 16) & 0xFF) == 0x55 && ((w >> 8) & 0xF) == 0) {
        const uint32_t kr = VMCell_Kind(sp), kl = VMCell_Kind(sp + 16);
        if (kr == VALUE_REAL && kl == VALUE_REAL) {
            VMCell_StoreReal(sp + 16, VMCell_F64(sp + 16) + VMCell_F64(sp));  // a new value: no flags
            return sp + 16;
        }
        // The kinds are compared as whole words, so a string cell with extra marks does not match
        // and is left to Binary.
        if (kr == VALUE_STRING && kl == VALUE_STRING && next && AppendToLocal(sp, next, f)) {
            // The right operand's reference goes; the left cell keeps its own, now to the sum.
            RefString_Release(static_cast<RefString*>(VMCell_Ptr(sp)));
            // The pointer and the kind in the cell are already right for the sum. Only the flag
            // word at byte 8 is cleared, since the sum is a new value and must not inherit flags
            // from s.
            const uint32_t noFlags = 0;
            std::memcpy(sp + 16 + 8, &noFlags, 4);
            return sp + 16;
        }
    }
    return Binary(Op::Add, kAdd, w, sp, f);
}

// ---------------------------------------------------------------- unary

namespace {
uint8_t* Unary(bool neg, uint32_t word, uint8_t* sp, VMExecFrame* f) {
    // In a negation, mode 1 negates and mode 2 only converts to a number. In a not, mode 1 is the
    // logical not and mode 2 the bitwise one.
    const int mode = int((word >> 8) & 0xF);
    const int t1 = int((word >> 16) & 0xF);
    if (mode == 1 || mode == 2) {
        RValue v;
        sp = const_cast<uint8_t*>(VMCell_TakeValue(&v, t1, sp));
        if (v.kind == VALUE_UNSET) {
            VM_Raise(f, VMErrorKind::ReferenceError, "%s",
                     neg ? (mode == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2")
                         : (mode == 1 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not"));
            return sp;
        }
        // The logical not pushes a 4-byte bool cell and needs no number conversion, so it cannot
        // fail. The other script forms push a 16-byte variable.
        if (!neg && mode == 1) {
            sp -= 4;
            VMCell_SetI32(sp, ToBoolean(v) ? 0 : 1);
            return sp;
        }
        RValue n;
        if (!Convert(neg ? F_JS_ToNumber : F_JS_ToInt32, n, v, f,
                     neg ? "Unary - could not convert expr to a number" : "Unary ~ could not convert expr to a number"))
            return sp;
        // For "5", the bitwise not gives -6, negation gives -5, and mode 2 of negation gives 5.
        return PushNumberValue(sp, !neg ? double(~int32_t(n.val)) : mode == 1 ? -n.val : n.val);
    }
    // The typed forms write the result over the operand, whose cell keeps its size, so sp stays
    // where it is.
    switch (t1) {
    case VMT_DOUBLE: {
        const double d = VMCell_F64(sp);
        // The bitwise not of a double goes through int64: 5.0 becomes -6.0.
        VMCell_SetF64(sp, neg ? -d : double(~Double_ToInt64(d)));
        return sp;
    }
    case VMT_FLOAT: {
        const float d = VMCell_F32(sp);
        VMCell_SetF32(sp, neg ? -d : float(~Double_ToInt32(d)));
        return sp;
    }
    case VMT_INT: {
        const int32_t i = VMCell_I32(sp);
        // Negating through unsigned wraps instead of overflowing: -2147483648 stays as it is.
        VMCell_SetI32(sp, neg ? int32_t(0u - uint32_t(i)) : ~i);
        return sp;
    }
    case VMT_LONG: {
        const int64_t i = VMCell_I64(sp);
        VMCell_SetI64(sp, neg ? int64_t(0ull - uint64_t(i)) : ~i);
        return sp;
    }
    case VMT_BOOL: {
        const int32_t i = VMCell_I32(sp);
        // For a bool cell the not is logical, so any nonzero value gives 0 and 0 gives 1. Negation
        // is plain arithmetic and turns 1 into -1.
        VMCell_SetI32(sp, neg ? int32_t(0u - uint32_t(i)) : (i == 0 ? 1 : 0));
        return sp;
    }
    case VMT_STRING: case VMT_DSTRING:
        // The cell is set to 0 after its handle is released, so whatever drops it later does not
        // release the same handle again.
        VMString_Release(VMCell_U32(sp));
        VMCell_SetI32(sp, 0);
        VM_Fail(f, neg ? "DoNeg :: Execution Engine - Cannot operate on string type"
                       : "DoNot :: Execution Engine - Cannot operate on string type");
        return sp;
    case VMT_VAR: {
        RValue v;
        VMCell_LoadVar(&v, sp);
        switch (v.kind) {
        case VALUE_REAL: case VALUE_BOOL: v.val = neg ? -v.val : double(~Double_ToInt64(v.val)); break;
        case VALUE_INT32: v.v32 = neg ? int32_t(0u - uint32_t(v.v32)) : ~v.v32; break;
        case VALUE_INT64: v.v64 = neg ? int64_t(0ull - uint64_t(v.v64)) : ~v.v64; break;
        case VALUE_STRING:
            VM_Fail(f, neg ? "DoNeg :1: Execution Engine - Cannot operate on string type"
                           : "DoNot :: Execution Engine - Cannot operate on string type");
            break;
        case VALUE_ARRAY: VM_Fail(f, neg ? "DoNeg :1: illegal array use" : "DoNot :: illegal array use"); break;
        case VALUE_PTR: VM_Fail(f, neg ? "DoNeg :1: illegal pointer use" : "DoNot :: Malformed variable"); break;
        case VALUE_UNDEFINED: VM_Fail(f, neg ? "DoNeg :1: undefined value" : "DoNot :: Malformed variable"); break;
        default: VM_Fail(f, neg ? "DoNeg :1: Malformed variable" : "DoNot :: Malformed variable"); break;
        }
        // The value goes back into the cell after a failure too, so the stack still holds one
        // complete value when the frame is unwound.
        VMCell_StoreVar(sp, &v);
        return sp;
    }
    default: return sp;
    }
}
}  // namespace

uint8_t* VM_DoNeg(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Unary(true, w, sp, f); }
uint8_t* VM_DoNot(uint32_t w, uint8_t* sp, const uint8_t*, VMExecFrame* f) { return Unary(false, w, sp, f); }

// ---------------------------------------------------------------- set

namespace {
// A comparison operand without ownership: s points into the RValue that ReadCmp filled beside it,
// which must outlive it. low holds the payload word of an undefined value.
struct CmpOperand {
    int t = T_BAD;  // T_D, T_F (as double), T_I, T_L, T_B, T_S, T_U
    double d = 0;
    int64_t l = 0;
    int32_t i = 0;
    RefString* s = nullptr;
    uint32_t low = 0;
};

// Pops one comparison operand; false on a malformed variable.
bool ReadCmp(CmpOperand& o, int type, const uint8_t* p, RValue& hold) {
    // Floats are widened to double here, so the comparison has no separate float case.
    switch (type) {
    case VMT_DOUBLE: o.t = T_D; o.d = VMCell_F64(p); return true;
    case VMT_FLOAT: o.t = T_D; o.d = VMCell_F32(p); return true;
    case VMT_INT: case VMT_IMM: o.t = T_I; o.i = VMCell_I32(p); return true;
    case VMT_LONG: o.t = T_L; o.l = VMCell_I64(p); return true;
    case VMT_BOOL: o.t = T_B; o.i = VMCell_I32(p); return true;
    case VMT_STRING: case VMT_DSTRING:
        o.t = T_S;
        // The string is given to hold, which makes the caller's release the same for string cells
        // and string variables.
        hold.kind = VALUE_STRING;
        hold.pRefString = o.s = VMString_Take(VMCell_U32(p));
        return true;
    case VMT_VAR:
        VMCell_LoadVar(&hold, p);
        switch (hold.kind) {
        case VALUE_REAL: case VALUE_BOOL: o.t = T_D; o.d = hold.val; return true;
        case VALUE_STRING: o.t = T_S; o.s = hold.pRefString; return true;
        case VALUE_ARRAY: case VALUE_PTR: case VALUE_OBJECT: case VALUE_INT32: o.t = T_I; o.i = hold.v32; return true;
        case VALUE_INT64: o.t = T_L; o.l = hold.v64; return true;
        case VALUE_UNDEFINED: o.t = T_U; o.low = uint32_t(hold.v32); return true;
        // An unset value also ends here, so comparing one is reported as a malformed variable.
        default: return false;
        }
    default: return false;
    }
}

using vm_fast::TestDiff;

bool CompareTyped(int kind, const CmpOperand& L, const CmpOperand& R) {
    if (kind == VMCMP_NONE) return false;  // compare kind 0 pushes false
    // A bool cell counts as a number in comparisons, unlike in IsNum.
    const bool lNum = L.t == T_D || L.t == T_I || L.t == T_L || L.t == T_B;
    const bool rNum = R.t == T_D || R.t == T_I || R.t == T_L || R.t == T_B;
    if (lNum && rNum) {
        auto asD = [](const CmpOperand& o) { return o.t == T_D ? o.d : o.t == T_L ? double(o.l) : double(o.i); };
        auto asL = [](const CmpOperand& o) { return o.t == T_L ? o.l : int64_t(o.i); };
        double d;
        if (L.t == T_D || R.t == T_D) {
            d = asD(L) - asD(R);
            // Against a bool cell the difference is cut to an integer: 1.25 compared with true
            // gives 0.25, then 0, and so counts as equal. NaN is passed on untouched, since the
            // conversion to an integer would lose it.
            if (L.t == T_B || R.t == T_B) d = std::isnan(d) ? d : double(Double_ToInt32(d));
        } else if (L.t == T_L || R.t == T_L) {
            d = double(int64_t(uint64_t(asL(L)) - uint64_t(asL(R))));
        } else {
            d = double(int32_t(uint32_t(L.i) - uint32_t(R.i)));
        }
        return TestDiff(kind, d);
    }
    if (L.t == T_S && R.t == T_S) {
        // A null string is the empty string, so the order of two strings never depends on which is null.
        const char* a = L.s && L.s->text ? L.s->text : "";
        const char* b = R.s && R.s->text ? R.s->text : "";
        // Bytes are compared up to the first zero byte. Only the sign of strcmp's result is
        // defined, so it is reduced to -1, 0 or 1 before the test.
        const int c = std::strcmp(a, b);
        return TestDiff(kind, c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0);
    }
    if ((L.t == T_B && R.t == T_S) || (L.t == T_S && R.t == T_B)) {
        // Against a bool, a string counts as 1 when there is a string object and 0 when it is
        // null; its text is not read.
        const int32_t a = L.t == T_S ? (L.s ? 1 : 0) : L.i;
        const int32_t b = R.t == T_S ? (R.s ? 1 : 0) : R.i;
        return TestDiff(kind, double(int32_t(uint32_t(a) - uint32_t(b))));
    }
    if (L.t == T_U && R.t == T_U) return TestDiff(kind, double(int32_t(L.low - R.low)));
    // Pairs with no common ground, such as a string with a number or undefined with a number, are
    // simply unequal: != is true and every other comparison is false, without an error.
    return kind == VMCMP_NE;
}

uint8_t* PushBool(uint8_t* sp, bool b) {
    sp -= 4;
    VMCell_SetI32(sp, b ? 1 : 0);
    return sp;
}

uint8_t* ScriptCompare(int kind, uint32_t word, uint8_t* sp, VMExecFrame* f) {
    static const SOTexts rel{"could not find lhs variable on assignment", "could not find lhs variable on assignment",
                             "", ""};
    static const SOTexts in{"could not find variable before 'in'", "could not find variable after 'in'", "", ""};
    static const SOTexts eq{"could not find variable before comparison", "could not find variable after comparison", "",
                            ""};
    static const SOTexts st{"could not find variable before '==='/'!=='", "could not find variable after '==='/'!=='",
                            "", ""};
    // The kinds fall into groups: 7 to 10 are the order comparisons, 11 is in, 12 and 13 are loose
    // equality, and the rest are strict equality.
    const SOTexts& t = kind <= 10 ? rel : kind == 11 ? in : kind <= 13 ? eq : st;
    RValue L, R;
    if (!PopValues(word, sp, f, L, R, t)) return sp;
    bool result = false;
    RValue out = RValue::Undefined();
    int rc = JS_DONE;
    switch (kind) {
    case 7: case 10:  // <, >=: left first
        rc = JS_AbstractRelational(&out, &L, &R, true);
        // >= is the negated answer of <: for 3 >= 3 the test 3 < 3 gives 0, so the result is true.
        // When the operands have no order, as with NaN, out is not a number and both comparisons
        // are false.
        result = out.Kind() == VALUE_REAL && (kind == 7 ? out.val != 0 : out.val == 0);
        break;
    case 8: case 9:  // >, <=: right < left, right first
        // The operands are swapped, so 5 > 3 asks whether 3 < 5. The answer 1 makes > true and <=
        // false.
        rc = JS_AbstractRelational(&out, &R, &L, false);
        result = out.Kind() == VALUE_REAL && (kind == 8 ? out.val != 0 : out.val == 0);
        break;
    case 11: {
        // Checked before the left side is converted to a name, so that conversion runs no script
        // code for a right side that cannot have properties.
        if (R.Kind() != VALUE_OBJECT || !R.pObj) {
            VM_Raise(f, VMErrorKind::TypeError, "right-hand side of in operator must be an object");
            return sp;
        }
        RValue name = RValue::Undefined();
        if (F_JS_ToString(&name, &L) != JS_DONE) {
            // The conversion may have thrown by itself; that exception is kept and no second one
            // is raised.
            if (!VM_State().exception.unwinding)
                VM_Raise(f, VMErrorKind::TypeError, "could not convert left-hand side of in operator to a string");
            return sp;
        }
        JSPropertyView found;
        // Only an unset result means absent, so a property that exists with the value undefined
        // still counts as present.
        result = JS_GetProperty(R.pObj, &found.v, RValue_GetText(&name) ? RValue_GetText(&name) : "") != VALUE_UNSET;
        break;
    }
    case 12: case 13:
        rc = JS_AbstractEquality(&out, &L, &R);
        // Equality is worked out once and compared with the wanted answer: kind 12 wants equal,
        // kind 13 wants different.
        result = (out.Kind() == VALUE_REAL && out.val != 0) == (kind == 12);
        break;
    default:
        // Strict comparison converts nothing and cannot fail, so rc keeps its start value.
        result = JS_StrictEquality(&L, &R) == (kind == 14);
        break;
    }
    // Comparing objects can run script code that throws. No result is pushed then, because the
    // loop is about to unwind the stack.
    if (rc != JS_DONE || VM_State().exception.unwinding) return sp;
    return PushBool(sp, result);
}
}  // namespace

uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    const int kind = int((word >> 8) & 0xF);
    // Kinds from 7 up are the script-object comparisons; those below are the typed ones.
    if (kind >= 7) return ScriptCompare(kind, word, sp, f);
    const int t1 = int((word >> 16) & 0xF), t2 = int((word >> 20) & 0xF);
    // Doubles and variables holding numbers: the compiler's common case.
    if (t1 == VMT_VAR && t2 == VMT_VAR && VMCell_Kind(sp) == VALUE_REAL && VMCell_Kind(sp + 16) == VALUE_REAL &&
        kind != VMCMP_NONE) {
        // The left operand is the upper cell, so this is left minus right, the direction TestDiff
        // expects in CompareTyped too.
        const bool b = TestDiff(kind, VMCell_F64(sp + 16) - VMCell_F64(sp));
        sp += 32;
        return PushBool(sp, b);
    }
    CmpOperand R, L;
    RValue holdR, holdL;
    // The holders start as undefined because ReadCmp fills them only for strings and variables,
    // and both are released below in every case.
    holdR.kind = holdL.kind = VALUE_UNDEFINED;
    // Both operands are read before any failure is reported, so the left one is taken over even
    // when the right one is malformed.
    const bool okR = ReadCmp(R, t1, sp, holdR);
    const bool okL = ReadCmp(L, t2, sp + StackSize(t1), holdL);
    sp += StackSize(t1) + StackSize(t2);
    if (!okR) { VM_Fail(f, "DoSet :1: Malformed variable"); return sp; }
    if (!okL) { VM_Fail(f, "DoSet :2: Malformed variable"); return sp; }
    const bool b = CompareTyped(kind, L, R);
    // The release has to wait until after the comparison, as L.s and R.s point to strings that
    // these two hold.
    RValue_ReleaseToUndefined(&holdR);
    RValue_ReleaseToUndefined(&holdL);
    return PushBool(sp, b);
}

// ---------------------------------------------------------------- conv

namespace {
RefString* FormatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
RefString* FormatText(const char* fmt, ...) {
    // 64 bytes are enough for every format used here: the longest int64 has 20 characters with its
    // sign, and %g prints six significant digits.
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return RefString_New(buf);
}

// Pushes the one argument that belongs to dest: d for the floating types, l for the integers,
// asBool for a bool, and s for a string, whose reference goes to the new handle. The others are
// ignored, so callers may pass zeros for them.
uint8_t* PushTyped(uint8_t* sp, int dest, double d, int64_t l, bool isInt, RefString* s, bool isString, bool asBool,
                   bool destFromBoolVar) {
    (void)destFromBoolVar;
    switch (dest) {
    case VMT_DOUBLE: sp -= 8; VMCell_SetF64(sp, d); break;
    case VMT_FLOAT: sp -= 4; VMCell_SetF32(sp, float(d)); break;
    case VMT_INT: sp -= 4; VMCell_SetI32(sp, int32_t(l)); break;
    case VMT_LONG: sp -= 8; VMCell_SetI64(sp, l); break;
    case VMT_BOOL: sp -= 4; VMCell_SetI32(sp, asBool ? 1 : 0); break;
    case VMT_STRING: sp -= 4; VMCell_SetI32(sp, int32_t(VMString_New(s))); break;
    default: break;
    }
    (void)isInt;
    (void)isString;
    return sp;
}
}  // namespace

uint8_t* VM_ConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMExecFrame*) {
    // Read before sp moves, because the new 16-byte cell covers the old 4 bytes. With sp at 100
    // the int lies in 100 to 103 and the variable takes 88 to 103. The int becomes a real, as in
    // VM_DoConv.
    const int32_t i = VMCell_I32(sp);
    sp -= 12;
    VMCell_StoreReal(sp, double(i));
    return sp;
}

uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    const int mode = int((word >> 8) & 0xF);
    const int src = int((word >> 16) & 0xF), dst = int((word >> 20) & 0xF);
    // Either of the two low bits selects a script-object conversion. Bit 0 asks for a bool and
    // wins when both are set; bit 1 alone asks for a number.
    if (mode & 3) {
        RValue v;
        sp = const_cast<uint8_t*>(VMCell_TakeValue(&v, src, sp));
        if (v.kind == VALUE_UNSET) {
            VM_Raise(f, VMErrorKind::ReferenceError, "could not find lhs variable on conv");
            return sp;
        }
        if (mode & 1) return PushBool(sp, ToBoolean(v));
        RValue n;
        if (!Convert(F_JS_ToNumber, n, v, f, "DoConv - could not convert expr to a number")) return sp;
        return PushNumberValue(sp, n.val);
    }
    // Tested before anything is popped, so the stack is returned unchanged. The switches below
    // rely on it to see known type codes only.
    if (src > VMT_STRING || dst > VMT_STRING) {
        VM_Fail(f, "DoConv :: Execution Error");
        return sp;
    }
    // Source as one of: double, int32, int64, bool, string.
    int t = T_BAD;
    double d = 0;
    int64_t l = 0;
    RefString* s = nullptr;  // owned
    switch (src) {
    case VMT_DOUBLE: t = T_D; d = VMCell_F64(sp); sp += 8; break;
    case VMT_FLOAT: t = T_F; d = VMCell_F32(sp); sp += 4; break;
    case VMT_INT: t = T_I; l = VMCell_I32(sp); sp += 4; break;
    case VMT_LONG: t = T_L; l = VMCell_I64(sp); sp += 8; break;
    case VMT_BOOL: t = T_B; l = VMCell_I32(sp); sp += 4; break;
    case VMT_STRING: t = T_S; s = VMString_Take(VMCell_U32(sp)); sp += 4; break;
    case VMT_VAR: {
        RValue v;
        VMCell_LoadVar(&v, sp);
        sp += 16;
        switch (v.kind) {
        case VALUE_REAL: case VALUE_BOOL: t = T_D; d = v.val; break;
        // The reference moves from v to s, and v is emptied so that it no longer refers to the
        // string.
        case VALUE_STRING: t = T_S; s = v.pRefString; v.pRefString = nullptr; v.kind = VALUE_UNDEFINED; break;
        case VALUE_INT32: t = T_I; l = v.v32; break;
        case VALUE_INT64: t = T_L; l = v.v64; break;
        case VALUE_UNDEFINED: case VALUE_NULL: t = T_B; l = v.v32; break;
        // The source has been popped by now and nothing is pushed in its place.
        case VALUE_UNSET: VM_Fail(f, "DoConv :1: Could not find variable"); return sp;
        default: {
            // Unlike the unset case this goes on after the report, so that the stack still gets a
            // cell of the wanted type.
            VM_Fail(f, "%s", v.Kind() == VALUE_ARRAY ? "DoConv :1: illegal array use"
                             : v.Kind() == VALUE_PTR ? "DoConv :1: illegal pointer use"
                                                     : "DoConv :1: Malformed variable");
            // When the error routine returns, the value goes through the argument getters.
            switch (dst) {
            case VMT_DOUBLE: t = T_D; d = QDGetReal(&v, 0, 1); break;
            case VMT_FLOAT: t = T_D; d = QDGetFloat(&v, 0, 1); break;
            case VMT_INT: t = T_I; l = QDGetInt32(&v, 0, 1); break;
            case VMT_LONG: t = T_L; l = QDGetInt64(&v, 0, 1); break;
            case VMT_BOOL: t = T_B; l = QDGetBool(&v, 0, 1); break;
            // Reached for a string target and for a variable target, so such a value turned into a
            // variable becomes a string variable.
            default: {
                char* start = nullptr;
                char* cursor = nullptr;
                size_t cap = 0;
                RValue_ToText(&cursor, &start, &cap, &v);
                t = T_S;
                s = RefString_New(start ? start : "");
                // The text buffer was allocated for this call and is no longer needed, as the new
                // string has its own copy.
                QD_FREE(start);
                break;
            }
            }
            RValue_ReleaseToUndefined(&v);
            break;
        }
        }
        break;
    }
    default: break;
    }
    // Points into s, so it must not be used after s is released further down.
    const char* text = s && s->text ? s->text : "";
    if (dst == VMT_VAR) {
        RValue v;
        switch (t) {
        case T_D: case T_F: v.kind = VALUE_REAL; v.val = d; break;
        // An int32 becomes a real in a variable, so 7 turns into 7.0, while an int64 keeps its
        // integer kind.
        case T_I: v.kind = VALUE_REAL; v.val = double(l); break;
        case T_L: v.kind = VALUE_INT64; v.v64 = l; break;
        case T_B: v.kind = VALUE_BOOL; v.val = l ? 1.0 : 0.0; break;
        case T_S: v.kind = VALUE_STRING; v.pRefString = s; s = nullptr; break;
        default: break;
        }
        sp -= 16;
        VMCell_StoreVar(sp, &v);
        return sp;
    }
    if (dst == VMT_STRING) {
        RefString* out = nullptr;
        switch (t) {
        // %g keeps six significant digits: 3.14159265 gives "3.14159" and 1000000 gives "1e+06".
        case T_D: case T_F: out = FormatText("%g", d); break;
        case T_I: out = FormatText("%d", int32_t(l)); break;
        case T_L: out = FormatText("%lld", static_cast<long long>(l)); break;
        case T_B: out = RefString_New(l ? "true" : "false"); break;
        // A string to string conversion passes the same reference on and copies no text.
        case T_S: out = s; s = nullptr; break;
        default: break;
        }
        return PushTyped(sp, dst, 0, 0, false, out, true, false, false);
    }
    // The source is turned into a double, an integer and a bool at once, and PushTyped takes the
    // one that dst asks for.
    double od = 0;
    int64_t ol = 0;
    bool ob = false;
    switch (t) {
    case T_D: case T_F:
        od = d;
        // An int target converts straight to 32 bits instead of going through int64, since the two
        // conversions may differ for doubles beyond the int32 range.
        ol = dst == VMT_INT ? int64_t(Double_ToInt32(d)) : Double_ToInt64(d);
        // A double is true only above 0.5: 0.7 is true, while 0.5 and -1.0 are false.
        ob = d > 0.5;
        break;
    // Integers are true only when positive, so -3 gives false; a bool source on the next line is
    // true for any nonzero value.
    case T_I: case T_L: od = double(l); ol = l; ob = l > 0; break;
    case T_B: od = l ? 1.0 : 0.0; ol = l ? 1 : 0; ob = l != 0; break;
    case T_S: {
        // Reads the number at the start of the text and ignores what follows: "12abc" gives 12,
        // and a text without a number gives 0.
        od = std::strtod(text, nullptr);
        const long long n = std::strtoll(text, nullptr, 10);
        ol = int64_t(int32_t(uint32_t(uint64_t(n))));  // read as 32 bits, then sign-extended
        // Only the exact text "true" is true, so "1" and "True" give false.
        ob = std::strcmp(text, "true") == 0;
        RefString_Release(s);
        s = nullptr;
        break;
    }
    default: break;
    }
    // Brings an int64 source down to its low 32 bits: 4294967298 gives 2. Values that already fit
    // are unchanged.
    if (dst == VMT_INT) ol = int32_t(uint32_t(uint64_t(ol)));
    return PushTyped(sp, dst, od, ol, true, nullptr, false, ob, false);
}
