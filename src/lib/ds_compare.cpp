/*
 * Orders the pairs that RValue_Compare does not settle inline, which is every pair other than real
 * or bool against real or bool. The cases run from special to general: mixed number kinds first,
 * then the test for differing kinds, so the switch at the end sees two values of one kind. Epsilon
 * matters only for a real against an int32; the other integer paths truncate and then compare
 * exactly.
 */
#include "lib/ds_compare.h"

#include "lib/ds_tables.h"

namespace ds_detail {
namespace {
inline bool IsNumberish(uint32_t k) { return k == VALUE_REAL || k == VALUE_BOOL || k == VALUE_INT32 || k == VALUE_INT64; }
inline int Sign64(int64_t a, int64_t b) { return a == b ? 0 : (a < b ? -1 : 1); }
inline int64_t As64(const RValue* v, uint32_t k) {
    switch (k) {
    case VALUE_INT64: return v->v64;
    case VALUE_INT32: return v->v32;
    default: return ToInt64Trunc(v->val);
    }
}
// Values that cannot be ordered against each other: a number orders first, anything else after.
inline int Unordered(uint32_t ka) { return ka == VALUE_REAL ? -1 : 1; }
}  // namespace

int CompareSlow(const RValue* a, const RValue* b, double epsilon, uint32_t ka, uint32_t kb) {
    if (ka > VALUE_ITERATOR - 1 || kb > VALUE_ITERATOR - 1) return Unordered(ka);  // outside 0..13
    // Number with int32 (either order): single precision.
    if ((ka == VALUE_REAL && kb == VALUE_INT32) || (ka == VALUE_INT32 && kb == VALUE_REAL)) {
        // Both sides are rounded to float first, so int32 16777217 equals the real 16777216: each
        // becomes 16777216 and d is 0.
        const float fa = ka == VALUE_REAL ? static_cast<float>(a->val) : static_cast<float>(a->v32);
        const float fb = kb == VALUE_REAL ? static_cast<float>(b->val) : static_cast<float>(b->v32);
        const float d = fa - fb;
        if (std::fabs(static_cast<double>(d)) <= epsilon) return 0;
        return d < 0 ? -1 : 1;
    }
    // The other side is truncated toward zero, so int64 3 and real 3.9 compare equal.
    if ((ka == VALUE_INT64 || kb == VALUE_INT64) && IsNumberish(ka) && IsNumberish(kb))
        return Sign64(As64(a, ka), As64(b, kb));
    if (ka == VALUE_INT32 && kb == VALUE_INT32) return Sign64(a->v32, b->v32);
    if (ka == VALUE_INT32 && kb == VALUE_BOOL) return Sign64(a->v32, ToInt32Trunc(b->val));
    if (ka == VALUE_BOOL && kb == VALUE_INT32) return Sign64(ToInt32Trunc(a->val), b->v32);
    if (ka != kb) return Unordered(ka);
    switch (ka) {
    case VALUE_STRING: {
        if (!a->pRefString || !b->pRefString) return 1;
        const char* ta = a->pRefString->text;
        const char* tb = b->pRefString->text;
        // A null text counts as empty: it equals another null or an empty text, and against longer
        // text the answer is 1 whichever side it is on.
        if (!ta || !tb) {
            const char* other = ta ? ta : tb;
            return (!other || !*other) ? 0 : 1;
        }
        const int c = std::strcmp(ta, tb);
        return c == 0 ? 0 : (c < 0 ? -1 : 1);
    }
    case VALUE_ARRAY: return (a->pRefArray && a->pRefArray == b->pRefArray) ? 0 : 1;
    case VALUE_PTR: {
        const uintptr_t pa = reinterpret_cast<uintptr_t>(a->ptr), pb = reinterpret_cast<uintptr_t>(b->ptr);
        return pa == pb ? 0 : (pa < pb ? 1 : -1);
    }
    case VALUE_UNDEFINED: return 0;
    default: return Unordered(ka);
    }
}
}  // namespace ds_detail
