// RValue_Compare: the one three-way comparison of values. Data structures pass DS_Precision(), every other
// caller the maths epsilon. Inline because it sits in the inner loops of sorts and searches.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include "core/value.h"

// Tolerance of number comparisons inside data structures (ds_set_precision); 1e-8 at start.
double DS_Precision();
void DS_SetPrecision(double x);

namespace ds_detail {
inline int64_t ToInt64Trunc(double d) {
    // Toward zero; values that do not fit saturate instead of trapping.
    if (std::isnan(d)) return INT64_MIN;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}
inline int32_t ToInt32Trunc(double d) {
    if (std::isnan(d) || d >= 2147483648.0 || d <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}
int CompareSlow(const RValue* a, const RValue* b, double epsilon, uint32_t ka, uint32_t kb);
}  // namespace ds_detail

// Returns -1, 0 or 1. Total: never fails, reports nothing, changes nothing. Marks (bits 24-31) are ignored.
inline int RValue_Compare(const RValue* a, const RValue* b, double epsilon) {
    const uint32_t ka = a->kind & KIND_MASK, kb = b->kind & KIND_MASK;
    if ((ka == VALUE_REAL || ka == VALUE_BOOL) && (kb == VALUE_REAL || kb == VALUE_BOOL)) {
        const double d = a->val - b->val;
        if (std::fabs(d) <= epsilon) return 0;
        if (d < 0) return -1;
        return 1;  // also a NaN difference
    }
    return ds_detail::CompareSlow(a, b, epsilon, ka, kb);
}
inline int RValue_Compare(const RValue& a, const RValue& b, double epsilon) { return RValue_Compare(&a, &b, epsilon); }
