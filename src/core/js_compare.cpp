// Equality and relational comparison.
#include "core/js_compare.h"

#include <cstring>

#include "core/error_report.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/js_errors.h"

namespace {
// Decides ==, === and < for two values. CompareEquality settles number pairs and equal kinds at
// once, and otherwise converts one operand and goes through CompareEqualityAgain back into itself
// until the kinds can be compared. JS_StrictEquality never converts, while JS_AbstractRelational
// reduces both operands to primitives first and then compares texts or numbers. Converting an
// object can run its script methods, so the == and < entry points return a completion that must be
// checked before out is read.
bool CompareIsNumeric(uint32_t k) { return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL; }
bool CompareIsNumber(uint32_t k) { return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64; }

// Kinds without a number give NaN, which makes any later equality test false.
double CompareNumberOf(const RValue* v) {
    switch (v->Kind()) {
    case VALUE_REAL: case VALUE_BOOL: return v->val;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    default: return JS_NaN();
    }
}

const char* CompareText(const RValue* v) {
    const char* t = RValue_GetText(v);
    return t ? t : "";
}

// Releases what out held before overwriting its kind and payload. The result is a real, not a
// bool.
void CompareSetResult(RValue* out, bool b) {
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_REAL;
    out->val = b ? 1.0 : 0.0;
}

// a < b by code points, the prefix tests first.
bool CompareStringLess(const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    // Covers equal texts as well as b being a prefix of a: "abc" < "ab" and "ab" < "ab" are both
    // false.
    if (lb <= la && std::memcmp(a, b, lb) == 0) return false;
    if (la < lb && std::memcmp(a, b, la) == 0) return true;
    for (;;) {
        int na = 0, nb = 0;
        const uint32_t ca = UTF8_DecodeAt(a, &na), cb = UTF8_DecodeAt(b, &nb);
        if (ca != cb) return ca < cb;
        if (!na || !nb) break;
        a += na;
        b += nb;
    }
    // The prefix tests have already settled equal texts and a text that ends inside the other, so
    // well-formed text meets a differing code point before either length is 0.
    Error_Fatal("I don't think we should get here...");
    return true;
}

// ==, with the converted operand compared again; a converted temporary is released after.
int CompareEquality(RValue* out, const RValue* l, const RValue* r, int depth);

// The converted operand stays on its own side, so an error raised in a later round still names the
// correct side of ==.
int CompareEqualityAgain(RValue* out, RValue&& converted, const RValue* other, bool convertedIsLeft, int depth) {
    const int rc = convertedIsLeft ? CompareEquality(out, &converted, other, depth + 1) : CompareEquality(out, other, &converted, depth + 1);
    RValue_ReleaseToUndefined(&converted);
    return rc;
}

// The order of the cases matters: direct comparisons first, then one conversion per round. For "1"
// == true the bool becomes 1, the next round turns "1" into 1, and the third compares two numbers
// and gives 1.0.
int CompareEquality(RValue* out, const RValue* l, const RValue* r, int depth) {
    const uint32_t kl = l->Kind(), kr = r->Kind();
    // Bool is left out here on purpose of the test: a bool against another kind is first turned
    // into a number further down.
    if (CompareIsNumber(kl) && CompareIsNumber(kr)) {
        const double a = CompareNumberOf(l), b = CompareNumberOf(r);
        CompareSetResult(out, a == b);
        return JS_DONE;
    }
    if (kl == kr) {
        switch (kl) {
        case VALUE_UNDEFINED: case VALUE_NULL: CompareSetResult(out, true); break;
        case VALUE_BOOL: CompareSetResult(out, l->val == r->val); break;
        case VALUE_STRING: CompareSetResult(out, std::strcmp(CompareText(l), CompareText(r)) == 0); break;
        case VALUE_OBJECT: CompareSetResult(out, l->pObj == r->pObj); break;
        // Two values of the same remaining kind, such as two arrays, are unequal even when they
        // are the same value.
        default: CompareSetResult(out, false); break;
        }
        return JS_DONE;
    }
    if ((kl == VALUE_UNDEFINED && kr == VALUE_NULL) || (kl == VALUE_NULL && kr == VALUE_UNDEFINED)) {
        CompareSetResult(out, true);
        return JS_DONE;
    }
    if (depth > 8) {  // each step makes one side simpler; a guard all the same
        CompareSetResult(out, false);
        return JS_DONE;
    }
    RValue c = RValue::Undefined();
    if (CompareIsNumber(kl) && kr == VALUE_STRING) {
        F_JS_ToNumber(&c, r);
        return CompareEqualityAgain(out, std::move(c), l, false, depth);
    }
    if (kl == VALUE_STRING && CompareIsNumber(kr)) {
        F_JS_ToNumber(&c, l);
        return CompareEqualityAgain(out, std::move(c), r, true, depth);
    }
    if (kl == VALUE_BOOL) {
        F_JS_ToNumber(&c, l);
        return CompareEqualityAgain(out, std::move(c), r, true, depth);
    }
    if (kr == VALUE_BOOL) {
        F_JS_ToNumber(&c, r);
        return CompareEqualityAgain(out, std::move(c), l, false, depth);
    }
    // Bools are already converted by now, so only numbers and strings meet objects here. Hint 0
    // asks for valueOf before toString, for dates too. JS_FAILED means nothing was thrown yet, so
    // the TypeError is raised here, while JS_THROWN is just passed on.
    if ((CompareIsNumber(kl) || kl == VALUE_STRING) && kr == VALUE_OBJECT) {
        const int rc = F_JS_ToPrimitive(&c, r, 0);
        if (rc == JS_FAILED) return JS_ThrowTypeError("Failed to convert right-hand-side of == to a primitive.");
        if (rc == JS_THROWN) return JS_THROWN;
        return CompareEqualityAgain(out, std::move(c), l, false, depth);
    }
    if (kl == VALUE_OBJECT && (CompareIsNumber(kr) || kr == VALUE_STRING)) {
        const int rc = F_JS_ToPrimitive(&c, l, 0);
        if (rc == JS_FAILED) return JS_ThrowTypeError("Failed to convert left-hand-side of == to a primitive.");
        if (rc == JS_THROWN) return JS_THROWN;
        return CompareEqualityAgain(out, std::move(c), r, true, depth);
    }
    // Reached, for example, by null or undefined against a number, a string or an object: null ==
    // 0 is false.
    CompareSetResult(out, false);
    return JS_DONE;
}
}  // namespace

bool JS_KindsDiffer(uint32_t a, uint32_t b) {
    if (a == b) return false;
    return !(CompareIsNumeric(a) && CompareIsNumeric(b));
}

bool JS_StrictEquality(const RValue* l, const RValue* r) {
    const uint32_t kl = l->Kind(), kr = r->Kind();
    if (JS_KindsDiffer(kl, kr)) return false;
    // Switching on the left kind is enough: the right one is either the same kind or, for the
    // numeric cases, another numeric kind.
    switch (kl) {
    case VALUE_UNDEFINED: case VALUE_NULL: return true;
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: {
        const double a = CompareNumberOf(l), b = CompareNumberOf(r);
        return a == b;  // false when either is NaN; +0 equals -0
    }
    case VALUE_STRING: return std::strcmp(CompareText(l), CompareText(r)) == 0;
    case VALUE_OBJECT: return l->pObj == r->pObj;
    default: return false;
    }
}

int JS_AbstractEquality(RValue* out, const RValue* left, const RValue* right) { return CompareEquality(out, left, right, 0); }

int JS_AbstractRelational(RValue* out, const RValue* x, const RValue* y, bool leftFirst) {
    // out is cleared before the operands are read, so it must not be the same value as x or y.
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_REAL;
    RValue px, py;
    px.kind = py.kind = VALUE_UNDEFINED;
    // leftFirst changes only which operand is converted first, which shows when valueOf or
    // toString has side effects. px still belongs to x and py to y, so the comparison below is x <
    // y either way.
    const RValue* first = leftFirst ? x : y;
    RValue* firstOut = leftFirst ? &px : &py;
    const RValue* second = leftFirst ? y : x;
    RValue* secondOut = leftFirst ? &py : &px;
    for (int i = 0; i < 2; ++i) {
        const int rc = F_JS_ToPrimitive(i == 0 ? firstOut : secondOut, i == 0 ? first : second, 0);
        if (rc == JS_FAILED) {
            JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
            return JS_FAILED;
        }
        if (rc == JS_THROWN) return JS_THROWN;
    }
    // Text order applies only when both sides are strings: "10" < "9" is true, but "10" < 9
    // compares 10 with 9 and is false.
    if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
        out->val = CompareStringLess(CompareText(&px), CompareText(&py)) ? 1.0 : 0.0;
        return JS_DONE;
    }
    RValue nx(JS_NaN()), ny(JS_NaN());
    F_JS_ToNumber(&nx, &px);
    F_JS_ToNumber(&ny, &py);
    const double a = nx.Kind() == VALUE_REAL ? nx.val : JS_NaN();
    const double b = ny.Kind() == VALUE_REAL ? ny.val : JS_NaN();
    if (a != a || b != b) {
        out->kind = VALUE_UNDEFINED;
        return JS_DONE;
    }
    out->val = a < b ? 1.0 : 0.0;  // equal values, zeros of either sign and the infinities as ES orders them
    return JS_DONE;
}
