// Arithmetic of compiled game code on values.
#include "core/value_ops.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/text_builder.h"
#include "core/value_convert.h"

namespace {
inline uint32_t K(const RValue& v) { return v.kind & KIND_MASK; }
inline bool IsNum(const RValue& v) { return K(v) == VALUE_REAL || K(v) == VALUE_BOOL; }
inline double RightReal(const RValue& r) { return K(r) == VALUE_REAL ? r.val : RValue_ToReal(&r); }
// Keeps the low 32 bits, so callers add or multiply in 64 bits first: 2147483647 + 1 gives
// -2147483648.
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// The sum runs on unsigned values because signed overflow is undefined in C++; the result wraps
// modulo 2^64, as it does in Sub64 and Mul64.
inline int64_t Add64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
inline int64_t Sub64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
inline int64_t Mul64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

// Addition of a plain number to a copy of the left value, by the left's kind.
RValue AddNumber(const RValue& l, double d, bool isInt, int64_t i) {
    RValue out(l);
    switch (K(out)) {
    case VALUE_REAL: case VALUE_BOOL: out.val += d; break;
    case VALUE_STRING: Error_Fatal("unable to add a number to string"); break;
    // The left stays int32, so a double loses its fraction before the sum: int32 5 plus 2.9 gives
    // 7. The int overload sets isInt and skips that conversion.
    case VALUE_INT32: out.v32 = Wrap32(static_cast<int64_t>(out.v32) + (isInt ? static_cast<int32_t>(i) : Double_ToInt32(d))); break;
    case VALUE_INT64: out.v64 = Add64(out.v64, isInt ? i : Double_ToInt64(d)); break;
    // The remaining kinds come back as a plain copy with no error, whereas operator+= reports
    // them.
    default: break;
    }
    return out;
}

void DivideByZero() { Error_Fatal("DoDiv :: Divide by zero"); }

// *= and /= share the kind table.
void MulDiv(RValue& l, const RValue& r, bool divide) {
    const uint32_t lk = K(l), rk = K(r);
    if (lk == VALUE_REAL || lk == VALUE_BOOL) {
        // A real or bool left gets no zero check: 1.0 divided by 0 gives infinity and 0.0 by 0
        // gives NaN, with no fatal error.
        const double d = RightReal(r);
        l.val = divide ? l.val / d : l.val * d;
        return;
    }
    if (lk == VALUE_INT32 || lk == VALUE_INT64) {
        // Two int32 operands stay int32, so 7 / 2 gives 3.
        if (lk == VALUE_INT32 && rk == VALUE_INT32) {
            if (divide) {
                // Int32_Div needs a nonzero divisor; after the report the left operand stays as it
                // was.
                if (r.v32 == 0) { DivideByZero(); return; }
                l.v32 = Int32_Div(l.v32, r.v32);
            } else {
                // Widened first so the product cannot overflow before it wraps: 65536 * 65536
                // gives 0.
                l.v32 = Wrap32(static_cast<int64_t>(l.v32) * r.v32);
            }
            return;
        }
        // One int64 side is enough to make the result int64: int32 10 divided by int64 4 turns the
        // left into int64 2.
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            // An int32 side is sign-extended from its low 4 bytes only.
            const int64_t a = lk == VALUE_INT32 ? static_cast<int64_t>(l.v32) : l.v64;
            const int64_t b = rk == VALUE_INT32 ? static_cast<int64_t>(r.v32) : r.v64;
            if (divide) {
                if (b == 0) { DivideByZero(); return; }
                l.v64 = Int64_Div(a, b);
            } else {
                l.v64 = Mul64(a, b);
            }
            l.kind = (l.kind & ~KIND_MASK) | VALUE_INT64;
            return;
        }
        // An integer left with a non-integer right is computed in doubles and becomes real: int32
        // 7 / 2.0 gives 3.5. A zero divisor is not reported on this path.
        const double a = lk == VALUE_INT32 ? static_cast<double>(l.v32) : static_cast<double>(l.v64);
        const double d = RightReal(r);
        l.val = divide ? a / d : a * d;
        l.kind = (l.kind & ~KIND_MASK) | VALUE_REAL;
        return;
    }
    RValue_InvalidOperands(divide ? "/=" : "*=", &l, &r);
}
}  // namespace

void RValue_InvalidOperands(const char* op, const RValue* l, const RValue* r) {
    TextBuilder lt, rt;
    lt.AppendValue(*l);
    rt.AppendValue(*r);
    Error_Fatal("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, lt.Text(), static_cast<int>(K(*l)),
                rt.Text(), static_cast<int>(K(*r)));
}

// The left operand's kind decides the result, and unlike *= an integer left does not widen: int32
// += int64 ends as 32 bits, while int64 += int32 keeps all 64.
RValue& RValue::operator+=(const RValue& r) {
    switch (K(*this)) {
    case VALUE_REAL: case VALUE_BOOL: val += RightReal(r); break;
    case VALUE_STRING:
        if (K(r) == VALUE_STRING) {
            const char* a = RValue_GetText(this);
            const char* b = RValue_GetText(&r);
            // Both texts are joined into a new block before the left is overwritten, so s += s
            // still reads its old text twice; a null text counts as empty.
            char* joined = String_Concat(a ? a : "", b ? b : "");
            RValue_SetString(this, joined);
            QD_FREE(joined);
        } else {
            // Only a string joins a string; anything else is reported, never read as a holder.
            RValue_InvalidOperands("+=", this, &r);
        }
        break;
    case VALUE_INT32: v32 = Wrap32(static_cast<int64_t>(v32) + RValue_ToInt32(&r)); break;
    case VALUE_INT64: v64 = Add64(v64, RValue_ToInt64(&r)); break;
    default: RValue_InvalidOperands("+=", this, &r); break;
    }
    return *this;
}

// A string left has no case here, so subtracting from it is reported as invalid operands.
RValue& RValue::operator-=(const RValue& r) {
    switch (K(*this)) {
    case VALUE_REAL: case VALUE_BOOL: val -= RightReal(r); break;
    case VALUE_INT32: v32 = Wrap32(static_cast<int64_t>(v32) - RValue_ToInt32(&r)); break;
    case VALUE_INT64: v64 = Sub64(v64, RValue_ToInt64(&r)); break;
    default: RValue_InvalidOperands("-=", this, &r); break;
    }
    return *this;
}

RValue& RValue::operator*=(const RValue& r) { MulDiv(*this, r, false); return *this; }
RValue& RValue::operator/=(const RValue& r) { MulDiv(*this, r, true); return *this; }

RValue operator+(const RValue& l, int r) { return AddNumber(l, r, true, r); }
RValue operator+(const RValue& l, double r) { return AddNumber(l, r, false, 0); }
RValue operator+(const RValue& l, float r) { return AddNumber(l, r, false, 0); }
// Goes through operator+=, so a string left with a non-string right gets the operand report rather
// than AddNumber's message.
RValue operator+(const RValue& l, const RValue& r) { RValue out(l); out += r; return out; }
RValue operator+(int l, const RValue& r) { RValue out(l); out += r; return out; }
RValue operator-(const RValue& l, const RValue& r) { RValue out(l); out -= r; return out; }
RValue operator-(const RValue& l, int r) { RValue out(l); out -= RValue(r); return out; }
RValue operator-(const RValue& l, double r) { RValue out(l); out -= RValue(r); return out; }
RValue operator*(const RValue& l, const RValue& r) { RValue out(l); out *= r; return out; }
RValue operator*(const RValue& l, int r) { RValue out(l); out *= RValue(r); return out; }
RValue operator*(const RValue& l, double r) { RValue out(l); out *= RValue(r); return out; }
RValue operator*(const RValue& l, float r) { RValue out(l); out *= RValue(static_cast<double>(r)); return out; }
// The kind that RValue's constructor gives l picks the rule, so swapping the operands can change
// the kind of the result.
RValue operator*(int l, const RValue& r) { RValue out(l); out *= r; return out; }
RValue operator*(double l, const RValue& r) { RValue out(l); out *= r; return out; }
RValue operator/(const RValue& l, const RValue& r) { RValue out(l); out /= r; return out; }
RValue operator/(const RValue& l, double r) { RValue out(l); out /= RValue(r); return out; }
