// Operators of compiled code, value text and the text builder.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runner_flags.h"
#include "core/text_builder.h"
#include "core/value.h"
#include "core/value_ops.h"
#include "core/value_text.h"
#include "support/values.h"

namespace {
using namespace testsupport;

struct OpsTest : ::testing::Test {
    void SetUp() override { Runner_SetHeadless(true); Runner_SetLaunchedByPlayer(true); Error_ResetState(); }
    void TearDown() override { Error_ResetState(); }
    static std::string TakeError() {
        std::string s = Error_LastMessage();
        Error_ResetState();
        return s;
    }
};


// RValue_ToNewText hands over a buffer that the caller must free with QD_FREE, so the text is
// copied into a string first.
std::string Text(const RValue& v) {
    char* t = RValue_ToNewText(&v);
    std::string s = t;
    QD_FREE(t);
    return s;
}
}  // namespace

TEST_F(OpsTest, KindRules) {
    // In the + and - rows the left operand keeps its kind and an integer cuts the right side
    // first: 7 - 0.5 is 7 - 0 = 7, not 6.5 cut to 6. For * and / an int32 gives way to a real or
    // int64 on the right, so 7 * 0.5 is 3.50. Integer overflow wraps: 65536 * 65536 = 2^32 leaves
    // 0, and INT32_MIN / -1 stays INT32_MIN, a division that plain C++ leaves undefined.
    const struct { RValue got; uint32_t kind; const char* text; } cases[] = {
        {I32(7) - Num(0.5), VALUE_INT32, "7"},
        {I32(7) * Num(0.5), VALUE_REAL, "3.50"},
        {I32(7) / Num(2), VALUE_REAL, "3.50"},
        {I32(7) / I32(2), VALUE_INT32, "3"},
        {I32(2) * I64(3), VALUE_INT64, "6"},
        {I32(-2) * I64(3), VALUE_INT64, "-6"},
        {I64(10) / I32(-3), VALUE_INT64, "-3"},
        {I64(5) * Num(0.5), VALUE_REAL, "2.50"},
        {Bool(1) + 1, VALUE_BOOL, "1"},
        {I32(INT32_MAX) + 1, VALUE_INT32, "-2147483648"},
        {I32(INT32_MIN) + I32(-1), VALUE_INT32, "2147483647"},
        {I32(65536) * I32(65536), VALUE_INT32, "0"},
        {I32(1) + 2.9, VALUE_INT32, "3"},
        {I64(INT64_MAX) + 1, VALUE_INT64, "-9223372036854775808"},
        {I64(1) + 0.5f, VALUE_INT64, "1"},
        {Num(1.5) + I32(2), VALUE_REAL, "3.50"},
        {Num(1) - Str("0.25"), VALUE_REAL, "0.75"},
        {Num(1) / Num(0), VALUE_REAL, "inf"},
        {2 * Num(4), VALUE_REAL, "8"},
        {1 + Num(4), VALUE_REAL, "5"},
        {0.5 * I32(3), VALUE_REAL, "1.50"},
        {Undef() + 1, VALUE_UNDEFINED, "undefined"},
        {I32(INT32_MIN) / I32(-1), VALUE_INT32, "-2147483648"},
        {I64(INT64_MIN) / I64(-1), VALUE_INT64, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.Kind(), c.kind) << c.text;
        EXPECT_EQ(Text(c.got), c.text);
    }
    // This covers undefined + 1 as well: a plain int on the right reports nothing, while adding
    // Num(1) to undefined is an error.
    EXPECT_EQ(TakeError(), "");
}

TEST_F(OpsTest, StringConcatenation) {
    RValue ab = Str("ab");
    RValue other(ab);
    RValue sum = ab;
    // Three variables hold the same text here, so += has to build a new one; appending in place
    // would change ab and other too.
    sum += Str("cd");
    EXPECT_STREQ(RValue_GetText(&sum), "abcd");
    EXPECT_NE(sum.pRefString, ab.pRefString);
    EXPECT_STREQ(RValue_GetText(&other), "ab");
    RValue none;
    RValue_SetString(&none, nullptr);
    RValue joined = none + ab;
    EXPECT_STREQ(RValue_GetText(&joined), "ab");
}

TEST_F(OpsTest, ErrorsLeaveTheLeftAsItWas) {
    RValue s = Str("ab");
    RValue r = s + 1;
    EXPECT_EQ(TakeError(), "unable to add a number to string");
    EXPECT_STREQ(RValue_GetText(&r), "ab");

    // A string never joins a non-string: the number's payload is not taken for a holder.
    r = s;
    r += Num(5);
    EXPECT_EQ(TakeError(), "invalid type for += lhs=ab (type=1), rhs=5 (type=0)");
    EXPECT_STREQ(RValue_GetText(&r), "ab");

    RValue u = Undef();
    u += Num(1);
    EXPECT_EQ(TakeError(), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)");
    // The left side decides: Num(1) - Str("0.25") converts its string, but a string on the left is
    // refused. The message says -= even for a plain minus.
    RValue m = s - Num(1);
    EXPECT_EQ(TakeError(), "invalid type for -= lhs=ab (type=1), rhs=1 (type=0)");
    m = s * Num(2.5);
    EXPECT_EQ(TakeError(), "invalid type for *= lhs=ab (type=1), rhs=2.50 (type=0)");
    m = Undef() / I32(3);
    EXPECT_EQ(TakeError(), "invalid type for /= lhs=undefined (type=5), rhs=3 (type=7)");
}

TEST_F(OpsTest, IntegerDivisionByZeroReports) {
    const struct { RValue l, r; } cases[] = {{I32(7), I32(0)}, {I32(7), I64(0)}, {I64(7), I32(0)}, {I64(7), I64(0)}};
    for (const auto& c : cases) {
        // An integer zero divisor reports and hands back the left operand, kind included, even for
        // int32 by int64, where a product would become int64. Two reals give inf without a report.
        RValue q = c.l / c.r;
        EXPECT_EQ(TakeError(), "DoDiv :: Divide by zero");
        EXPECT_EQ(q.Kind(), c.l.Kind());  // left unchanged
        EXPECT_EQ(Text(q), "7");
    }
    // The quotient INT32_MIN / -1 does not fit an int32, which makes the built-in % undefined; the
    // helper answers 0.
    EXPECT_EQ(Int32_Rem(INT32_MIN, -1), 0);
    EXPECT_EQ(Int64_Rem(INT64_MIN, -1), 0);
    EXPECT_EQ(Int32_Rem(-7, 2), -1);
}

TEST_F(OpsTest, ValueText) {
    RValue p;
    p.kind = VALUE_PTR;
    p.ptr = reinterpret_cast<void*>(uintptr_t{0xABCDEF12});
    RValue vec;
    vec.kind = VALUE_VEC3;
    // Whole numbers print without decimals and others with two, but 1e20, which is past the int64
    // range, gets .00 as well. 0.125 lies exactly between 0.12 and 0.13 and goes to the even
    // digit.
    const struct { RValue v; const char* text; } cases[] = {
        {Num(3), "3"},
        {Num(-0.5), "-0.50"},
        {Num(1e20), "100000000000000000000.00"},
        {Num(1.5e20), "150000000000000000000.00"},
        {Num(9007199254740993.0 * 1e10), "90071992547409920000000000.00"},
        {Num(0.125), "0.12"},
        {Num(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Num(-std::numeric_limits<double>::infinity()), "-inf"},
        {Num(-0.0), "0"},
        {Bool(2), "1"},
        {Bool(0), "0"},
        {I32(-12), "-12"},
        {I64(INT64_MIN), "-9223372036854775808"},
        {Str("text"), "text"},
        {Undef(), "undefined"},
        {p, "00000000ABCDEF12"},
        {vec, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.v), c.text);
    // The largest double has 309 digits before the point and ".00" adds 3, so a buffer needs room
    // for 312 characters and the terminator.
    EXPECT_EQ(Text(Num(std::numeric_limits<double>::max())).size(), 309u + 3u);  // the widest number
    RValue nullObj;
    nullObj.kind = VALUE_OBJECT;
    nullObj.pObj = nullptr;
    EXPECT_EQ(Text(nullObj), "null");
    RValue unset;
    unset.kind = VALUE_UNSET;
    EXPECT_EQ(Text(unset), "");
    EXPECT_EQ(TakeError(), "STRING argument is unset");
}

TEST_F(OpsTest, ArrayText) {
    RValue empty;
    Array_GetWritableElement(&empty, -32000);  // an array with no rows
    EXPECT_EQ(Text(empty), "{  }");
    RValue row;
    for (int i = 0; i < 3; ++i) { RValue n(i + 1.0); Array_SetValue(&row, &n, i); }
    // Each row ends with a comma and a blank, and the closing brace brings a blank of its own,
    // hence the two blanks.
    EXPECT_EQ(Text(row), "{ { 1,2,3 },  }");
    RValue two = row;
    RValue s = Str("x");
    Array_SetValue(&two, &s, ARRAY_INDEX_STRIDE);  // private copy with a second row
    EXPECT_EQ(Text(two), "{ { 1,2,3 }, { x },  }");
    // The same array twice in a row prints twice (a "," lets it be visited again).
    RValue outer;
    Array_SetValue(&outer, &row, 0);
    Array_SetValue(&outer, &row, 1);
    EXPECT_EQ(Text(outer), "{ { { { 1,2,3 },  },{ { 1,2,3 },  } },  }");
}

TEST_F(OpsTest, SelfContainingArrayPrintEnds) {
    RValue a;
    RValue one(1.0);
    Array_SetValue(&a, &one, 0);
    Array_SetValue(&a, &a, 1);  // [1] holds a itself, after the first cell
    Array_SetValue(&a, &a, ARRAY_INDEX_STRIDE);  // and [1][0]
    // Within its own printing the array shows as empty braces, which ends the recursion.
    EXPECT_EQ(Text(a), "{ { 1,{  } }, { {  } },  }");
    RValue zero(0.0);
    // The array holds two references to itself; unless both are overwritten, its count cannot
    // reach 0 when a goes.
    Array_SetElement(&a, &zero, 1);
    Array_SetElement(&a, &zero, ARRAY_INDEX_STRIDE);
}

TEST(TextBuilder, AppendAndReuse) {
    TextBuilder tb;
    EXPECT_STREQ(tb.Text(), "");
    tb.Append(nullptr).Append("a");
    for (int i = 0; i < 100; ++i) tb.Append("bc");
    EXPECT_EQ(tb.Length(), 201);
    // Text() also resets the length to 0, so the result is copied at once, before the next Append
    // starts a new text.
    std::string got = tb.Text();
    EXPECT_EQ(got.size(), 201u);
    EXPECT_EQ(got.substr(0, 5), "abcbc");
    EXPECT_EQ(tb.Length(), 0);
    RValue v(2.5);
    tb.Append("v=").AppendValue(v);
    EXPECT_STREQ(tb.Text(), "v=2.50");
}
