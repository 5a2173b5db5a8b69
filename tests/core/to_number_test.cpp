// ToNumber: the string grammar and the primitive kinds.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <string>
#include "core/value.h"
#include "core/to_number.h"

namespace {
// Compares all 64 bits, so only this one NaN pattern passes. A usual quiet NaN such as
// 0x7FF8000000000000 fails here, though std::isnan would accept it.
bool IsRuntimeNaN(double d) { return std::bit_cast<uint64_t>(d) == UINT64_C(0x7FFFFFFFFFFFFFFF); }
}

TEST(JSToNumber, StringGrammar) {
    const double inf = HUGE_VAL;
    // Hex text is read as a signed 32-bit value: 0x80000000 gives -2147483648 and 0x100000000
    // wraps to 0. Some literals are split in two because a hex escape swallows every hex digit
    // that follows it.
    const struct { const char* text; double want; } numbers[] = {
        {" 12 ", 12}, {"", 0}, {"\t", 0}, {"0x1F", 31}, {"0X1f", 31}, {"Infinity", inf}, {"-Infinity", -inf},
        {"+Infinity", inf}, {"+5", 5}, {".5", 0.5}, {"5.", 5}, {"-2.5e3", -2500}, {"0x80000000", -2147483648.0},
        {"0x100000000", 0}, {"\xC2\xA0" "7\xE2\x80\xA8", 7}, {"\xEF\xBB\xBF" "8", 8}, {"\xE3\x80\x80", 0},
        {"  \n 1e-7 \r", 1e-7}, {"00012", 12}, {"1e400", inf}, {"-1e400", -inf}, {"1e-400", 0},
        {"4.9e-324", 4.9e-324}, {"-0", -0.0}, {"0.1", 0.1}, {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    // -0.0 equals 0.0 here, so the sign of a zero goes unchecked.
    for (const auto& c : numbers) EXPECT_EQ(JS_StringToNumber(c.text), c.want) << "[" << c.text << "]";
    EXPECT_EQ(JS_StringToNumber(nullptr), 0.0);
    // One wrong character spoils the whole text: no numeric prefix is kept, Infinity is
    // case-sensitive, and hex takes no sign.
    const char* nans[] = {"12px", "0x", "0xG", "1X2", "infinity", "abc", "1 2", "-", ".", "\xC2\x85\x31", "0x1g",
                          "+inf", "-nan", "+0x1A", "-0x10", "1e", "--1", "+.", "-.e1"};
    for (const char* t : nans) EXPECT_TRUE(IsRuntimeNaN(JS_StringToNumber(t))) << "[" << t << "]";
}

TEST(JSToNumber, Kinds) {
    RValue out;
    RValue v;
    RValue_SetUndefined(&v);
    EXPECT_EQ(F_JS_ToNumber(&out, &v), JS_DONE);
    EXPECT_TRUE(IsRuntimeNaN(out.val));
    v.kind = VALUE_NULL;
    F_JS_ToNumber(&out, &v);
    EXPECT_EQ(out.val, 0.0);
    RValue_SetBool(&v, true);
    F_JS_ToNumber(&out, &v);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, 1.0);
    RValue_SetInt32(&v, 7);
    F_JS_ToNumber(&out, &v);
    EXPECT_EQ(out.val, 7.0);
    // 2^40 fits a double exactly but not 32 bits; a detour through int32 would give 0.
    RValue_SetInt64(&v, -(1LL << 40));
    F_JS_ToNumber(&out, &v);
    EXPECT_EQ(out.val, -1099511627776.0);
    RValue_SetString(&v, " 0x10 ");
    F_JS_ToNumber(&out, &v);
    EXPECT_EQ(out.val, 16.0);

    // Kinds without a number form leave out as the caller set it.
    RValue keep(42.0);
    RValue arr;
    arr.kind = VALUE_PTR;
    arr.ptr = nullptr;
    // JS_DONE does not prove that out was written, so a caller has to preset it; 42 shows that it
    // was left alone.
    EXPECT_EQ(F_JS_ToNumber(&keep, &arr), JS_DONE);
    EXPECT_EQ(keep.val, 42.0);

    // Objects have no primitive form: the conversion fails and leaves out as it was.
    RValue obj;
    obj.kind = VALUE_OBJECT;
    obj.pObj = nullptr;
    EXPECT_EQ(F_JS_ToNumber(&keep, &obj), JS_FAILED);
    EXPECT_EQ(keep.val, 42.0);
}
