// RValue_Compare: the rules and the edge cases of each pair of kinds.
#include "lib/ds_compare.h"

#include <cmath>
#include "core/ref_array.h"

#include "lib/ds_test_util.h"

using namespace dstest;

namespace {
// One row of the table: RValue_Compare on a and b, in that order, must return exactly `expected`.
// Order matters, because some pairs give 1 both ways, such as a string without text and "a".
struct Case {
    const char* what;
    RValue a, b;
    double eps;
    int expected;
};

// The addresses are made-up numbers. In the table the lower one compares as greater (0x1000
// against 0x2000 gives 1), the reverse of numbers.
RValue Ptr(uintptr_t p) { return Kind(VALUE_PTR, static_cast<int64_t>(p)); }
// A string value that has a holder, but one made from a null text. The "no holder" row covers the
// other case, where only the kind says string: this one equals "", that one does not.
RValue NoText() {
    RValue v;
    v.kind = VALUE_STRING;
    v.pRefString = RefString_New(nullptr);
    return v;
}
}  // namespace

TEST(DsCompare, RulesTable) {
    // Writing to element 0 turns each value into an array of its own. Their contents match, so the
    // rows with arr and arr2 show that identity decides: arr against itself gives 0, against arr2
    // gives 1.
    RValue arr;
    Array_GetWritableElement(&arr, 0);
    RValue arr2;
    Array_GetWritableElement(&arr2, 0);
    // 1 and 1.000000005 differ by 5e-9, which is within 1e-8 (gives 0) but beyond 1e-10 (gives
    // -1).
    const double ds = 1e-8, me = 1e-10;
    const Case cases[] = {
        {"0.3 vs 0.1+0.2", Num(0.3), Num(0.1 + 0.2), ds, 0},
        {"1 vs 1.000000005 ds", Num(1.0), Num(1.000000005), ds, 0},
        {"1 vs 1.000000005 math", Num(1.0), Num(1.000000005), me, -1},
        {"1 vs 1.4 eps .5", Num(1), Num(1.4), 0.5, 0},
        {"1 vs 1.6 eps .5", Num(1), Num(1.6), 0.5, -1},
        {"exact 0 vs -0", Num(0.0), Num(-0.0), 0.0, 0},
        {"exact 1 vs next", Num(1.0), Num(std::nextafter(1.0, 2.0)), 0.0, -1},
        {"NaN difference", Num(NAN), Num(1), ds, 1},
        {"int32 2^24+1 vs num 2^24", I32((1 << 24) + 1), Num(16777216.0), ds, 0},
        {"int32 2^24+1 vs int64 2^24", I32((1 << 24) + 1), I64(1 << 24), ds, 1},
        {"num 2.9 vs int64 2", Num(2.9), I64(2), ds, 0},
        {"num 2.9 vs int32 2", Num(2.9), I32(2), ds, 1},
        {"int32 max vs -1", I32(2147483647), I32(-1), ds, 1},
        {"bool true vs num 1", Bool(true), Num(1), ds, 0},
        {"bool true vs int32 1", Bool(true), I32(1), ds, 0},
        {"int32 0 vs bool true", I32(0), Bool(true), ds, -1},
        {"int64 vs int64", I64(-5), I64(3), ds, -1},
        {"abc vs abd", Str("abc"), Str("abd"), ds, -1},
        {"utf8 vs z", Str("\xC3\xA9"), Str("z"), ds, 1},
        {"string vs 5", Str("5"), Num(5), ds, 1},
        {"5 vs string", Num(5), Str("5"), ds, -1},
        {"no text vs empty", NoText(), Str(""), ds, 0},
        {"no text vs a", NoText(), Str("a"), ds, 1},
        {"a vs no text", Str("a"), NoText(), ds, 1},
        {"no holder", Kind(VALUE_STRING), Str(""), ds, 1},
        {"array self", arr, arr, ds, 0},
        {"arrays equal contents", arr, arr2, ds, 1},
        {"ptr same", Ptr(0x1000), Ptr(0x1000), ds, 0},
        {"ptr lower after", Ptr(0x1000), Ptr(0x2000), ds, 1},
        {"ptr higher before", Ptr(0x2000), Ptr(0x1000), ds, -1},
        {"undef undef", Undef(), Undef(), ds, 0},
        {"undef vs 0", Undef(), Num(0), ds, 1},
        {"0 vs undef", Num(0), Undef(), ds, -1},
        {"vec3 same", Kind(VALUE_VEC3), Kind(VALUE_VEC3), ds, 1},
        {"object self", Kind(VALUE_OBJECT, 0x10), Kind(VALUE_OBJECT, 0x10), ds, 1},
        {"null null", Kind(VALUE_NULL), Kind(VALUE_NULL), ds, 1},
        {"unset vs number", Kind(VALUE_UNSET), Num(1), ds, 1},
        {"number vs unset", Num(1), Kind(VALUE_UNSET), ds, -1},
        {"marks ignored", Kind(VALUE_REAL | KIND_MARK_MAP, 0), Num(0), ds, 0},
    };
    // EXPECT lets the remaining rows run after a mismatch, and `what` names the row that failed.
    for (const Case& c : cases) EXPECT_EQ(RValue_Compare(&c.a, &c.b, c.eps), c.expected) << c.what;
}

TEST(DsCompare, SetPrecisionTakesAbsoluteValue) {
    DS_SetPrecision(-0.5);
    EXPECT_DOUBLE_EQ(DS_Precision(), 0.5);
    // The precision outlives this test, so 0.5 must not stay set for tests that run later in the
    // same process.
    DS_SetPrecision(1e-8);
}
