// Argument getters and the runtime's own conversions.
#include "core/value_convert.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/value_text.h"
#include "core/to_number.h"
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace {
// The texts QDGetString made, freed at exit too.
struct TextScratch {
    // The vector owns each text, and its size doubles as the mark that QDGetString_FreeScratchTo
    // counts down to, so texts may only be added and removed at the back.
    std::vector<char*> texts;
    ~TextScratch();
};
TextScratch g_textScratch;
}  // namespace

// ---- numeric rules ----

int64_t Double_ToInt64(double d) {
    // The upper bound is exclusive because INT64_MAX has no exact double: 2^63 itself must fail
    // the test, since casting it would be undefined. -2^63 is exact and passes.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;  // NaN too
    return static_cast<int64_t>(d);
}

int32_t Double_ToInt32(double d) {
    // Dropping the fraction before the range test keeps values just past the limits usable:
    // 2147483647.9 becomes 2147483647, where testing d itself would give INT32_MIN.
    const double t = std::trunc(d);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

// ---- text to number (internal conversions) ----

namespace {
// The range from tab to carriage return also covers line feed, vertical tab and form feed. The
// terminating zero is not in it, so SkipCSpace stops at the end of the text.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipCSpace(const char* p) {
    while (IsCSpace(*p)) ++p;
    return p;
}

// Reads an optionally signed integer in the given base (16 accepts a 0x prefix), saturating at the
// int64 limits. 0 when there is no digit.
int64_t ReadInteger(const char* text, int base) {
    const char* p = SkipCSpace(text);
    bool neg = false;
    // One sign at most is taken; in "+-5" the second sign is no digit, so the result is 0.
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    // The prefix is skipped without looking for a digit behind it, so "0x" alone reads as 0.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t mag = 0;
    bool over = false;
    for (;; ++p) {
        int d;
        if (IsDigit(*p)) d = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else break;
        // The test is made before multiplying, because unsigned arithmetic would wrap without a
        // trace. Once over is set it stays set and decides the result, whatever mag holds after
        // later digits.
        if (mag > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) over = true;
        else mag = mag * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // The negative side reaches one further: "-9223372036854775808" is exact, while the same
    // digits without the sign saturate to 9223372036854775807. Hexadecimal follows this too, so
    // sixteen F digits give INT64_MAX and not -1.
    const uint64_t limit = neg ? UINT64_C(9223372036854775808) : UINT64_C(9223372036854775807);
    if (over || mag > limit) return neg ? INT64_MIN : INT64_MAX;
    // The negation is done unsigned because a magnitude of 2^63 has no positive int64 to negate; 0
    // - 2^63 wraps to the bit pattern of INT64_MIN.
    return neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
}
}  // namespace

// The scan settles how much of the text is a number, and from_chars then converts just that span.
// Trailing text is ignored, so " -12.5e3abc" gives -12500, and words such as "inf" or "nan" give
// 0.
double Text_ToReal(const char* text) {
    if (!text) return 0.0;
    const char* p = SkipCSpace(text);
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    // The longest leading decimal number: digits, fraction, exponent when digits follow it.
    const char* s = p;
    const char* q = p;
    bool digits = false;
    while (IsDigit(*q)) { ++q; digits = true; }
    if (*q == '.') {
        ++q;
        while (IsDigit(*q)) { ++q; digits = true; }
    }
    // A lone sign or point ends here, so "-." gives plain 0, while "-0" goes on and gives negative
    // zero.
    if (!digits) return 0.0;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        // q moves past the exponent only when a digit follows; "2e+" therefore reads as 2 and the
        // rest counts as trailing text.
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            q = e;
        }
    }
    double d = 0.0;
    auto r = std::from_chars(s, q, d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small a zero, as a number reader does.
        bool big = false;
        for (const char* k = s; k < q && *k != 'e' && *k != 'E'; ++k)
            if (*k >= '1' && *k <= '9') { big = true; break; }
        const char* e = s;
        while (e < q && *e != 'e' && *e != 'E') ++e;
        d = (big && e < q && e[1] != '-') ? HUGE_VAL : 0.0;
    }
    return neg ? -d : d;
}

// Reading stops at the first character that is no digit: "3.9" gives 3 and "1e3" gives 1, where
// Text_ToReal gives 1000.
int64_t Text_ToInt64(const char* text) { return text ? ReadInteger(text, 10) : 0; }

int32_t Text_ToInt32(const char* text) {
    const int64_t v = Text_ToInt64(text);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Pointers are native: the whole int64 is kept.
intptr_t Text_ToPtr(const char* text) { return text ? static_cast<intptr_t>(ReadInteger(text, 16)) : 0; }

// ---- argument getters ----

namespace {
// Stands in for a missing argument, so Arg never returns null. No getter has a case for this kind;
// it falls to their default branch and is refused under the kind name "unknown".
const RValue kUnset = [] { RValue v; v.kind = VALUE_UNSET; return v; }();

// Arguments are read only below the count a built-in was given; anything else is unset.
inline const RValue* Arg(const RValue* args, int index, int argc) {
    return (args && index >= 0 && index < argc) ? &args[index] : &kUnset;
}

// index counts from 0 and the message from 1. The getters still return a fallback value after this
// call.
void Refuse(const RValue* v, int index, const char* expecting) {
    Error_Fatal("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName() ? Builtin_CurrentName() : "",
                index + 1, RValue_KindName(v), expecting);
}

double ScriptToNumber(const RValue* v) {
    // The NaN set here is the answer whenever F_JS_ToNumber leaves its output alone: for a kind
    // without a number form, or when an object's conversion to a primitive does not complete. The
    // completion code itself is dropped.
    RValue n(JS_NaN());
    F_JS_ToNumber(&n, v);
    return (n.kind & KIND_MASK) == VALUE_REAL ? n.val : JS_NaN();
}
}  // namespace

// Strings follow the script grammar here, not that of Text_ToReal: "12abc" is NaN and "0x10" is
// 16, where RValue_ToReal gives 12 and 0. Undefined, null and arrays are refused.
double QDGetReal(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return v->val;
    case VALUE_STRING: case VALUE_OBJECT: return ScriptToNumber(v);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    default: Refuse(v, index, "Number (QDGR)"); return 0.0;
    }
}

// Narrower than QDGetReal: strings and objects are refused, not converted.
float QDGetFloat(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return static_cast<float>(v->val);
    case VALUE_INT32: return static_cast<float>(static_cast<double>(v->v32));
    case VALUE_INT64: return static_cast<float>(static_cast<double>(v->v64));
    default: Refuse(v, index, "Number (QDGF)"); return 0.0f;
    }
}

int32_t QDGetInt32(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return static_cast<int32_t>(Double_Low32(v->val));
    case VALUE_STRING: case VALUE_OBJECT: return static_cast<int32_t>(Double_Low32(ScriptToNumber(v)));
    case VALUE_INT32: return v->v32;
    // Keeps the low 32 bits instead of saturating: 4294967297 gives 1.
    case VALUE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->v64)));
    default: Refuse(v, index, "Number (QDGI32)"); return 0;
    }
}

uint32_t QDGetUint32(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return Double_Low32(v->val);
    case VALUE_STRING: case VALUE_OBJECT: return Double_Low32(ScriptToNumber(v));
    case VALUE_INT32: return static_cast<uint32_t>(v->v32);
    case VALUE_INT64: return static_cast<uint32_t>(static_cast<uint64_t>(v->v64));
    default: Refuse(v, index, "Number (QDGU32)"); return 0;
    }
}

int64_t QDGetInt64(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return Double_ToInt64(v->val);
    // Text that is no number becomes NaN and so arrives as INT64_MIN, not as 0.
    case VALUE_STRING: case VALUE_OBJECT: return Double_ToInt64(ScriptToNumber(v));
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return v->v64;
    default: Refuse(v, index, "Number"); return 0;
    }
}

bool QDGetBool(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    // Exactly 0.5, negative numbers and NaN are false. The integer kinds below likewise count
    // negative values as false.
    case VALUE_REAL: return v->val > 0.5;
    case VALUE_BOOL: return v->val != 0.0;  // NaN counts as true
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    default: Refuse(v, index, "Number (QDGB)"); return false;
    }
}

intptr_t QDGetPtrOrInt(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: return Double_ToInt32(v->val);
    case VALUE_INT32: return v->v32;
    // Integers are cut to 32 bits and sign-extended, so 4294967295 gives -1. Only a ptr value
    // passes through at full width.
    case VALUE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->v64)));
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v->ptr);
    default: Refuse(v, index, "Number or Pointer"); return -1;
    }
}

const char* QDGetString(const RValue* args, int index, int argc) {
    const RValue* v = Arg(args, index, argc);
    switch (v->kind & KIND_MASK) {
    // This text is borrowed from the value's holder and lasts only as long as the holder keeps it;
    // it may be null. A converted text instead lives until the scratch list is cut back.
    case VALUE_STRING: return RValue_GetText(v);
    case VALUE_REAL: case VALUE_BOOL: case VALUE_INT32: case VALUE_INT64: case VALUE_OBJECT: {
        char* text = RValue_ToNewText(v);
        g_textScratch.texts.push_back(text);
        // Kept equal to the list's size after every change, here and in QDGetString_FreeScratchTo.
        VM_InlineContext().scratchCount = g_textScratch.texts.size();
        return text;
    }
    default: Refuse(v, index, "String (QDGS)"); return nullptr;
    }
}

// Frees the newest texts until mark of them remain: with five texts and a mark of 2, the last
// three go, and pointers QDGetString returned for them are dead. A mark at or above the size frees
// nothing.
void QDGetString_FreeScratchTo(size_t mark) {
    std::vector<char*>& texts = g_textScratch.texts;
    while (texts.size() > mark) {
        QD_FREE(texts.back());
        texts.pop_back();
    }
    VM_InlineContext().scratchCount = texts.size();
}
void QDGetString_ReleaseScratch() { QDGetString_FreeScratchTo(0); }
// The vector holds raw pointers and would not free the texts itself; this body runs while the
// vector still exists.
TextScratch::~TextScratch() { QDGetString_FreeScratchTo(0); }

// ---- internal conversions ----

namespace {
// Cell [0][0], followed while it is itself an array; read without changing anything. A chain that
// leads back into itself converts as 0 like an array without cell [0][0].
const RValue* FirstCell(const RValue* v) {
    const RefArray* seen = nullptr;
    for (int steps = 0; (v->kind & KIND_MASK) == VALUE_ARRAY; ++steps) {
        const RefArray* a = v->pRefArray;
        if (!a || a == seen) return nullptr;
        // This happens at steps 0, 1, 3, 7 and so on. The gaps keep growing, so a loop of whatever
        // length is at last walked round within one gap and meets seen again, without a list of
        // visited arrays.
        if ((steps & (steps + 1)) == 0) seen = a;  // Brent: remember a node at each power of two
        v = Array_GetReadableElement(v, 0);
        if (!v) return nullptr;
    }
    return v;
}
}  // namespace

double RValue_ToReal(const RValue* v) {
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return v->val;
    case VALUE_STRING: return Text_ToReal(RValue_GetText(v));
    // FirstCell never returns an array, so this recursion goes one level deep at most. An array
    // nested around the string "7" gives 7.
    case VALUE_ARRAY: { const RValue* c = FirstCell(v); return c ? RValue_ToReal(c) : 0.0; }
    case VALUE_UNDEFINED: return 0.0;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    case VALUE_UNSET: Error_Fatal("REAL argument is unset"); return 0.0;
    default: Error_Fatal("REAL argument incorrect type %d", static_cast<int>(v->kind & KIND_MASK)); return 0.0;
    }
}

// Overflow depends on the source kind. For 3000000000, a real gives INT32_MIN, a string saturates
// to 2147483647, and an int64 keeps its low 32 bits, -1294967296.
int32_t RValue_ToInt32(const RValue* v) {
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return Double_ToInt32(v->val);
    case VALUE_STRING: return Text_ToInt32(RValue_GetText(v));
    case VALUE_ARRAY: { const RValue* c = FirstCell(v); return c ? RValue_ToInt32(c) : 0; }
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->v64)));
    case VALUE_PTR: return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->ptr)));
    case VALUE_UNSET: Error_Fatal("I32 argument is unset"); return 0;
    default: Error_Fatal("I32 argument incorrect type %d", static_cast<int>(v->kind & KIND_MASK)); return 0;
    }
}

int64_t RValue_ToInt64(const RValue* v) {
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return Double_ToInt64(v->val);
    case VALUE_STRING: return Text_ToInt64(RValue_GetText(v));
    case VALUE_ARRAY: { const RValue* c = FirstCell(v); return c ? RValue_ToInt64(c) : 0; }
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return v->v64;
    case VALUE_PTR: return static_cast<int64_t>(reinterpret_cast<intptr_t>(v->ptr));
    case VALUE_UNSET: Error_Fatal("I64 argument is unset"); return 0;
    default: Error_Fatal("I64 argument incorrect type %d", static_cast<int>(v->kind & KIND_MASK)); return 0;
    }
}

intptr_t RValue_ToPtr(const RValue* v) {
    switch (v->kind & KIND_MASK) {
    // NaN is turned into 0 first, since Double_ToInt64 would make it INT64_MIN, which is not a
    // null pointer.
    case VALUE_REAL: case VALUE_BOOL: return static_cast<intptr_t>(Double_ToInt64(std::isnan(v->val) ? 0.0 : v->val));
    // Strings are read as hexadecimal even without a prefix: "10" gives 16 here and 10 in
    // RValue_ToInt64.
    case VALUE_STRING: return Text_ToPtr(RValue_GetText(v));
    case VALUE_ARRAY: { const RValue* c = FirstCell(v); return c ? RValue_ToPtr(c) : 0; }
    case VALUE_UNDEFINED: return 0;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<intptr_t>(v->v64);
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v->ptr);
    // Of these conversions only this one accepts an object. The address is handed out without
    // taking a reference.
    case VALUE_OBJECT: return reinterpret_cast<intptr_t>(v->pObj);
    case VALUE_UNSET: Error_Fatal("PTR argument is unset"); return 0;
    default: Error_Fatal("PTR argument incorrect type %d", static_cast<int>(v->kind & KIND_MASK)); return 0;
    }
}

bool RValue_ToBool(const RValue* v) {
    switch (v->kind & KIND_MASK) {
    // A NaN in a bool value is false here, whereas QDGetBool takes it as true.
    case VALUE_REAL: case VALUE_BOOL: return v->val > 0.5;
    // The text is judged by its leading number, so "1" is true, while "0.5" and the word "true"
    // are false.
    case VALUE_STRING: { const char* t = RValue_GetText(v); return t ? Text_ToReal(t) > 0.5 : false; }
    case VALUE_ARRAY: { const RValue* c = FirstCell(v); return c ? RValue_ToBool(c) : false; }
    case VALUE_UNDEFINED: return false;
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v->ptr) > 0;
    case VALUE_UNSET: Error_Fatal("bool argument is unset"); return false;
    default: Error_Fatal("bool argument incorrect type %d", static_cast<int>(v->kind & KIND_MASK)); return false;
    }
}
