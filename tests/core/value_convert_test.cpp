// Argument getters and internal conversions: accepted kinds, numeric rules and the exact refusal texts.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include "core/error_report.h"
#include "core/runner_flags.h"
#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "support/values.h"

namespace {
using namespace testsupport;

// Each test starts with no error pending and with draw_text as the current built-in, the name that
// the getters put at the front of their refusal texts.
struct ConvertTest : ::testing::Test {
    void SetUp() override {
        Runner_SetHeadless(true);
        Runner_SetLaunchedByPlayer(true);
        Builtin_SetCurrentName("draw_text");
        Error_ResetState();
    }
    void TearDown() override { Error_ResetState(); QDGetString_ReleaseScratch(); }
    // Copies the last message, then clears it, so a check sees only what was reported since the
    // previous one; an empty string means that nothing was.
    static std::string TakeError() {
        std::string s = Error_LastMessage();
        Error_ResetState();
        return s;
    }
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST_F(ConvertTest, IntegerGetters) {
    // Numbers are cut toward zero and the 32-bit getters keep the low 32 bits: 3000000000 -
    // 4294967296 = -1294967296, and -3.9 becomes -3, which is 4294967293 unsigned. NaN gives
    // INT64_MIN, whose low half is 0, matching the 0 in the other two columns.
    const struct { RValue v; int32_t i32; uint32_t u32; int64_t i64; } cases[] = {
        {Num(4294967295.0), -1, 4294967295u, 4294967295LL},
        {Num(3.9), 3, 3u, 3},
        {Num(-3.9), -3, 4294967293u, -3},
        {Num(NaN), 0, 0u, INT64_MIN},
        {Num(3000000000.0), -1294967296, 3000000000u, 3000000000LL},
        {Num(-1.0), -1, 4294967295u, -1},
        {Bool(1.0), 1, 1u, 1},
        {I32(-5), -5, 4294967291u, -5},
        {I64(0x100000005LL), 5, 5u, 0x100000005LL},
        {Str("12"), 12, 12u, 12},
        {Str("12abc"), 0, 0u, INT64_MIN},  // ToNumber gives NaN
        {Str(" 0x1F "), 31, 31u, 31},
    };
    for (const auto& c : cases) {
        const RValue args[1] = {c.v};
        EXPECT_EQ(QDGetInt32(args, 0, 1), c.i32) << c.v.val;
        EXPECT_EQ(QDGetUint32(args, 0, 1), c.u32) << c.v.val;
        EXPECT_EQ(QDGetInt64(args, 0, 1), c.i64) << c.v.val;
    }
    // The loop never clears the message, so this one check covers all its getter calls.
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ConvertTest, RealFloatBoolPtrGetters) {
    // The calls below pick from this list by index. The 0.25 pair at 4 and 5 and the NaN pair at 6
    // and 7 show that the kind, not just the payload, decides what counts as true.
    RValue args[] = {Num(2.5), Str("1e3"), I32(-2), I64(1LL << 40), Bool(0.25), Num(0.25), Num(NaN), Bool(NaN)};
    EXPECT_EQ(QDGetReal(args, 0, 8), 2.5);
    EXPECT_EQ(QDGetReal(args, 1, 8), 1000.0);
    EXPECT_EQ(QDGetReal(args, 2, 8), -2.0);
    EXPECT_EQ(QDGetReal(args, 3, 8), 1099511627776.0);
    EXPECT_EQ(QDGetFloat(args, 0, 8), 2.5f);
    EXPECT_EQ(QDGetFloat(args, 2, 8), -2.0f);
    EXPECT_TRUE(QDGetBool(args, 4, 8));   // a bool: not 0
    EXPECT_FALSE(QDGetBool(args, 5, 8));  // a number: above 0.5
    EXPECT_FALSE(QDGetBool(args, 6, 8));
    EXPECT_TRUE(QDGetBool(args, 7, 8));   // a NaN bool counts as true
    EXPECT_FALSE(QDGetBool(args, 2, 8));
    // The low 32 bits of 2^40 are all 0, so a value narrowed first would come out false.
    EXPECT_TRUE(QDGetBool(args, 3, 8));
    EXPECT_EQ(QDGetPtrOrInt(args, 0, 8), 2);
    EXPECT_EQ(QDGetPtrOrInt(args, 2, 8), -2);
    EXPECT_EQ(QDGetPtrOrInt(args, 3, 8), 0);  // low 32 bits
    int local = 0;
    RValue p;
    p.kind = VALUE_PTR;
    p.ptr = &local;
    EXPECT_EQ(QDGetPtrOrInt(&p, 0, 1), reinterpret_cast<intptr_t>(&local));  // the whole native pointer
    EXPECT_EQ(TakeError(), "");
}

// The accepted kinds differ by getter: QDGetReal reads a string, while QDGetFloat and QDGetBool
// refuse one, and QDGetPtrOrInt refuses a bool. Failure gives 0 or false, except for -1 from
// QDGetPtrOrInt and null from QDGetString.
TEST_F(ConvertTest, RefusalTexts) {
    RValue arr;
    RValue one(1.0);
    Array_SetValue(&arr, &one, 0);
    const RValue str = Str("s");
    const RValue b = Bool(1);
    const RValue ptr = Kind(VALUE_PTR);
    const RValue undef = Kind(VALUE_UNDEFINED);
    // Each getter: its call (true when it returned its failure value) and the text it reports.
    const struct { std::function<bool()> call; const char* text; } cases[] = {
        {[&] { return QDGetReal(&arr, 0, 1) == 0.0; }, "draw_text argument 1 incorrect type (array) expecting a Number (QDGR)"},
        {[&] { return QDGetFloat(&str, 0, 1) == 0.0f; }, "draw_text argument 1 incorrect type (string) expecting a Number (QDGF)"},
        {[&] { return QDGetInt32(&ptr, 0, 1) == 0; }, "draw_text argument 1 incorrect type (ptr) expecting a Number (QDGI32)"},
        {[&] { return QDGetUint32(&undef, 0, 1) == 0; }, "draw_text argument 1 incorrect type (undefined) expecting a Number (QDGU32)"},
        {[&] { return QDGetInt64(&arr, 0, 1) == 0; }, "draw_text argument 1 incorrect type (array) expecting a Number"},
        {[&] { return !QDGetBool(&str, 0, 1); }, "draw_text argument 1 incorrect type (string) expecting a Number (QDGB)"},
        {[&] { return QDGetPtrOrInt(&b, 0, 1) == -1; }, "draw_text argument 1 incorrect type (bool) expecting a Number or Pointer"},
        {[&] { return QDGetString(&arr, 0, 1) == nullptr; }, "draw_text argument 1 incorrect type (array) expecting a String (QDGS)"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.call()) << c.text;
        EXPECT_EQ(TakeError(), c.text);
    }
}

TEST_F(ConvertTest, ArgumentsAreReadOnlyBelowTheCount) {
    RValue args[2] = {Num(1), Num(2)};
    // args[1] exists and holds 2, but the count of 1 puts it out of reach, so it is refused as
    // unknown. The text counts from 1: index 1 is argument 2, and index -1 below is argument 0.
    EXPECT_EQ(QDGetReal(args, 1, 1), 0.0);
    EXPECT_EQ(TakeError(), "draw_text argument 2 incorrect type (unknown) expecting a Number (QDGR)");
    EXPECT_EQ(QDGetReal(args, -1, 2), 0.0);
    EXPECT_EQ(TakeError(), "draw_text argument 0 incorrect type (unknown) expecting a Number (QDGR)");
}

TEST_F(ConvertTest, GetStringTextsAreKeptThenReleased) {
    RValue args[] = {Num(3), Num(2.5), Str("own"), Bool(1), I64(-9)};
    const size_t before = QDGetString_ScratchCount();
    EXPECT_STREQ(QDGetString(args, 0, 5), "3");
    EXPECT_STREQ(QDGetString(args, 1, 5), "2.50");
    EXPECT_EQ(QDGetString(args, 2, 5), args[2].pRefString->text);  // borrowed, not copied
    EXPECT_STREQ(QDGetString(args, 3, 5), "1");
    EXPECT_STREQ(QDGetString(args, 4, 5), "-9");
    // Four of the five values need a made text; the string at index 2 lends its own and adds
    // nothing to the scratch list.
    EXPECT_EQ(QDGetString_ScratchCount(), before + 4);
    QDGetString_ReleaseScratch();  // the registry does this after each built-in
    EXPECT_EQ(QDGetString_ScratchCount(), 0u);
}

TEST_F(ConvertTest, InternalConversions) {
    RValue arr;
    RValue s25 = Str("2.5");
    Array_SetValue(&arr, &s25, 0);
    // Converting an array reads its [0][0] cell, and the string found there is converted in turn.
    EXPECT_EQ(RValue_ToReal(&arr), 2.5);
    // Unlike the argument getters, these conversions accept a numeric start of a string: this one
    // gives 12, while QDGetInt32 gives 0 for "12abc".
    const RValue s = Str("  12abc");
    EXPECT_EQ(RValue_ToInt32(&s), 12);
    EXPECT_EQ(RValue_ToInt64(&s), 12);
    EXPECT_EQ(RValue_ToReal(&s), 12.0);
    const RValue big = Str("99999999999");
    // Text beyond the int32 range stops at the limit instead of wrapping.
    EXPECT_EQ(RValue_ToInt32(&big), INT32_MAX);
    const RValue exp = Str("-1.5e2x");
    EXPECT_EQ(RValue_ToReal(&exp), -150.0);
    const RValue hex = Str("0x1f");
    EXPECT_EQ(RValue_ToPtr(&hex), 31);
    const RValue none = Str("abc");
    EXPECT_EQ(RValue_ToReal(&none), 0.0);
    RValue nullText;
    RValue_SetString(&nullText, nullptr);
    EXPECT_FALSE(RValue_ToBool(&nullText));
    const RValue n = Num(3000000000.0);
    // A number outside the int32 range gives INT32_MIN here, whereas QDGetInt32 wraps the same
    // 3000000000 to -1294967296.
    EXPECT_EQ(RValue_ToInt32(&n), INT32_MIN);
    EXPECT_EQ(RValue_ToInt64(&n), 3000000000LL);
    const RValue i = I32(-4);
    EXPECT_EQ(RValue_ToInt64(&i), -4);
    // A negative number is false, so the rule is not simply "unequal to 0".
    EXPECT_FALSE(RValue_ToBool(&i));
    const RValue undef = Kind(VALUE_UNDEFINED);
    EXPECT_FALSE(RValue_ToBool(&undef));
    EXPECT_EQ(RValue_ToReal(&undef), 0.0);
    EXPECT_EQ(TakeError(), "");
}

// An unset value has a text of its own; the other refused kinds appear by number, such as 6 for an
// object and 12 for null. Each message is taken before the next call so that no check can pass on
// an older report.
TEST_F(ConvertTest, InternalConversionTexts) {
    const RValue unset = Kind(VALUE_UNSET);
    const RValue obj = Kind(VALUE_OBJECT);
    const RValue vec = Kind(VALUE_VEC3);
    const RValue nul = Kind(VALUE_NULL);
    RValue_ToReal(&unset); EXPECT_EQ(TakeError(), "REAL argument is unset");
    RValue_ToReal(&obj); EXPECT_EQ(TakeError(), "REAL argument incorrect type 6");
    RValue_ToInt32(&unset); EXPECT_EQ(TakeError(), "I32 argument is unset");
    RValue_ToInt32(&vec); EXPECT_EQ(TakeError(), "I32 argument incorrect type 4");
    RValue_ToInt64(&unset); EXPECT_EQ(TakeError(), "I64 argument is unset");
    RValue_ToInt64(&nul); EXPECT_EQ(TakeError(), "I64 argument incorrect type 12");
    RValue_ToPtr(&unset); EXPECT_EQ(TakeError(), "PTR argument is unset");
    RValue_ToPtr(&nul); EXPECT_EQ(TakeError(), "PTR argument incorrect type 12");
    RValue_ToBool(&unset); EXPECT_EQ(TakeError(), "bool argument is unset");
    EXPECT_FALSE(RValue_ToBool(&obj)); EXPECT_EQ(TakeError(), "bool argument incorrect type 6");
}
