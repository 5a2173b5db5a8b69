/*
 * Checks the built-ins that test, name and convert value kinds, and those that create, read,
 * write, copy and compare arrays. Handlers are run through Call with an argument list, and the
 * checks look at the returned value's kind, number or text. MakeArray builds array inputs with the
 * create built-in, and At reads a cell back without going through a getter built-in. Passing an
 * array copies the value but not its cells, so writes made through an argument show up in the
 * caller's array. Tests that expect an error keep an ErrorsReturn alive and read the last message
 * from it.
 */
#include <gtest/gtest.h>

#include "core/ref_array.h"
#include "lib/fn_math.h"
#include "lib/fn_types.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using namespace testsupport;

namespace {
// The array is created at its final size and then filled cell by cell in row 0. An empty list
// skips the loop, so the result is still an array value, with length 0.
RValue MakeArray(std::initializer_list<double> items) {
    std::vector<RValue> args{RValue(static_cast<double>(items.size()))};
    RValue a = Call(F_ArrayCreate, args);
    int i = 0;
    for (double d : items) {
        RValue v(d);
        Array_SetElement(&a, &v, i++);
    }
    return a;
}
double At(const RValue& a, int32_t index) {
    const RValue* c = Array_GetReadableElement(&a, index);
    // A missing cell gives -999, which keeps it apart from a cell that holds 0.
    return c ? c->val : -999;
}
}  // namespace

TEST(TypeBuiltins, KindTestsGiveRealsAndCompareTheWholeKindWord) {
    EXPECT_EQ(Call(F_IsReal, {RValue(5.0)}).kind, VALUE_REAL);
    EXPECT_EQ(Call(F_IsReal, {RValue(5.0)}).val, 1.0);
    EXPECT_EQ(Call(F_IsReal, {Bool(true)}).val, 0.0);
    EXPECT_EQ(Call(F_IsBool, {Bool(true)}).val, 1.0);
    EXPECT_EQ(Call(F_IsString, {Str("x")}).val, 1.0);
    RValue i64;
    RValue_SetInt64(&i64, 4);
    EXPECT_EQ(Call(F_IsInt64, {i64}).val, 1.0);
    RValue undef;
    RValue_SetUndefined(&undef);
    EXPECT_EQ(Call(F_IsUndefined, {undef}).val, 1.0);
    RValue marked(1.0);
    // The extra bit leaves the value 1.0 as it was, but the kind word no longer equals VALUE_REAL,
    // so is_real answers 0.
    marked.kind |= KIND_MARK_LIST;
    EXPECT_EQ(Call(F_IsReal, {marked}).val, 0.0);
}

TEST(TypeBuiltins, TypeOfNamesEveryKind) {
    RValue unset;
    unset.kind = VALUE_UNSET;
    RValue i32;
    RValue_SetInt32(&i32, 1);
    EXPECT_EQ(TextOf(Call(F_TypeOf, {RValue(1.0)})), "number");
    EXPECT_EQ(TextOf(Call(F_TypeOf, {Str("a")})), "string");
    EXPECT_EQ(TextOf(Call(F_TypeOf, {MakeArray({1})})), "array");
    EXPECT_EQ(TextOf(Call(F_TypeOf, {i32})), "int32");
    EXPECT_EQ(TextOf(Call(F_TypeOf, {Bool(false)})), "bool");
    EXPECT_EQ(TextOf(Call(F_TypeOf, {unset})), "unknown");
}

TEST(TypeBuiltins, StringOfValues) {
    struct Case {
        RValue v;
        const char* text;
    };
    RValue i64;
    RValue_SetInt64(&i64, -7);
    // Whole reals print without decimals and others with two, so 2.5 gives 2.50. 1e20 is whole
    // too, but lies beyond the 64-bit integer range and gets the two decimals. Negative zero loses
    // its sign. In array text the inner braces hold a row, so an array with no rows leaves just
    // the outer pair.
    const Case cases[] = {
        {RValue(3.0), "3"},
        {RValue(3.14159), "3.14"},
        {RValue(2.5), "2.50"},
        {RValue(-0.5), "-0.50"},
        {RValue(-0.0), "0"},
        {RValue(1e18), "1000000000000000000"},
        {RValue(1e20), "100000000000000000000.00"},
        {Bool(true), "1"},
        {i64, "-7"},
        {MakeArray({1, 2, 3}), "{ { 1,2,3 },  }"},
        {MakeArray({}), "{  }"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(Call(F_String, {c.v})), c.text);
}

TEST(TypeBuiltins, Conversions) {
    EXPECT_EQ(Call(F_Real, {Str("12.5")}).val, 12.5);
    EXPECT_EQ(Call(F_Real, {MakeArray({7})}).val, 7.0);
    RValue b = Call(F_Bool, {RValue(0.6)});
    EXPECT_EQ(b.kind, VALUE_BOOL);
    EXPECT_EQ(b.val, 1.0);
    // The threshold is exclusive: 0.6 above is true, while exactly 0.5 is false.
    EXPECT_EQ(Call(F_Bool, {RValue(0.5)}).val, 0.0);
    RValue i = Call(F_Int64, {RValue(-3.9)});
    EXPECT_EQ(i.kind, VALUE_INT64);
    // The fraction is cut toward zero; rounding down would give -4.
    EXPECT_EQ(i.v64, -3);
    // The text is read as hexadecimal without a prefix: ff is 15 * 16 + 15 = 255.
    RValue p = Call(F_Ptr, {Str("ff")});
    EXPECT_EQ(p.kind, VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(p.ptr), 255);
}

TEST(ArrayBuiltins, CreateLengthsAndSharedStrings) {
    RValue a = Call(F_ArrayCreate, {RValue(3.0)});
    EXPECT_EQ(Call(F_ArrayLength1D, {a}).val, 3.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(At(a, k), 0.0);
    RValue empty = Call(F_ArrayCreate, {RValue(0.0)});
    EXPECT_EQ(empty.kind, VALUE_ARRAY);
    EXPECT_EQ(Call(F_ArrayLength1D, {empty}).val, 0.0);
    // An empty array has no rows at all, rather than one row of length 0.
    EXPECT_EQ(Call(F_ArrayHeight2D, {empty}).val, 0.0);
    RValue s = Str("shared");
    RValue two = Call(F_ArrayCreate, {RValue(2.0), s});
    // The call's temporary argument list is already destroyed here, so it adds nothing to the
    // count.
    EXPECT_EQ(s.pRefString->refCount, 3);  // s itself and two cells
    EXPECT_EQ(Array_GetReadableElement(&two, 1)->pRefString, s.pRefString);
    EXPECT_EQ(Call(F_ArrayLength2D, {two, RValue(0.0)}).val, 2.0);
    EXPECT_EQ(Call(F_ArrayLength2D, {two, RValue(1.0)}).val, 0.0);
    EXPECT_EQ(Call(F_ArrayLength1D, {RValue(5.0)}).val, 0.0);
}

TEST(ArrayBuiltins, GetAndSetForms) {
    ErrorsReturn errors;
    RValue a = MakeArray({4, 5});
    RValue v(9.0);
    // A flat index is row * 32000 + column, so this writes row 1, column 1 and raises the height
    // from 1 to 2.
    Array_SetElement(&a, &v, 32000 + 1);
    EXPECT_EQ(Call(F_ArrayGet, {a, RValue(32001.0)}).val, 9.0);
    EXPECT_EQ(Call(F_ArrayHeight2D, {a}).val, 2.0);
    EXPECT_EQ(Call(F_ArrayGet2D, {a, RValue(1.0), RValue(1.0)}).val, 9.0);
    EXPECT_EQ(Call(F_ArrayGet2D, {a, RValue(7.0), RValue(1.0)}).val, 0.0);
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Call(F_ArrayGet, {RValue(1.0), RValue(0.0)}).kind, VALUE_UNDEFINED);

    Call(F_ArrayGet, {a, RValue(-1.0)});
    // Both brackets are row, then column: the limits are the height 2 and the length 2 of row 0.
    // Index -1 is reported as column -1 of row 0.
    EXPECT_EQ(errors.Last(), "array_get :: Index [0,-1] out of range [2,2]");
    errors.Clear();
    Call(F_ArrayGet, {a, RValue(5 * 32000.0)});
    // 160000 splits into row 5, column 0. That row does not exist, so its length is shown as -1.
    EXPECT_EQ(errors.Last(), "array_get :: Index [5,0] out of range [2,-1]");
    errors.Clear();

    // The set forms write into the array every sharer sees.
    RValue sharer = a;
    RValue old = Call(F_ArraySetPost, {a, RValue(0.0), RValue(9.0)});
    // The post form returns what the cell held before the write; the pre form below returns the
    // value just stored.
    EXPECT_EQ(old.val, 4.0);
    EXPECT_EQ(At(sharer, 0), 9.0);
    RValue stored = Call(F_ArraySetPre, {a, RValue(1.0), Str("x")});
    EXPECT_EQ(TextOf(stored), "x");
    // Column 3 of row 1 was not written before, so the old value reads as 0. The cell's flat index
    // is 32000 + 3 = 32003.
    EXPECT_EQ(Call(F_ArraySet2DPost, {a, RValue(1.0), RValue(3.0), RValue(6.0)}).val, 0.0);
    EXPECT_EQ(At(sharer, 32003), 6.0);
    Call(F_ArraySet, {a, RValue(-1.0), RValue(1.0)});  // a negative index stores nothing
    EXPECT_EQ(Call(F_ArrayLength1D, {a}).val, 2.0);

    Call(F_ArraySet, {RValue(1.0), RValue(0.0), RValue(1.0)});
    EXPECT_EQ(errors.Last(), "array_set :: argument 0 is not an array");
    errors.Clear();
    Call(F_ArraySet, {a, RValue(0.0)});
    EXPECT_EQ(errors.Last(), "array_set :: takes 3 arguments");
    errors.Clear();
    Call(F_ArraySet2D, {a, RValue(0.0), RValue(0.0)});
    EXPECT_EQ(errors.Last(), "array_set_2d :: takes 4 arguments");
}

TEST(ArrayBuiltins, CopyAndEquals) {
    ErrorsReturn errors;
    RValue a = MakeArray({1, 2, 3, 4});
    // Source and destination overlap by one cell's shift. The result must be 1,1,2,3; a plain
    // front-to-back copy would read cells it had already overwritten and give 1,1,1,1.
    Call(F_ArrayCopy, {a, RValue(1.0), a, RValue(0.0), RValue(3.0)});
    EXPECT_EQ(At(a, 0), 1.0);
    EXPECT_EQ(At(a, 1), 1.0);
    EXPECT_EQ(At(a, 2), 2.0);
    EXPECT_EQ(At(a, 3), 3.0);
    RValue dest = MakeArray({7, 7});
    Call(F_ArrayCopy, {dest, RValue(0.0), MakeArray({5}), RValue(0.0), RValue(2.0)});
    EXPECT_EQ(At(dest, 0), 5.0);
    EXPECT_EQ(At(dest, 1), 7.0);  // no source element: left as it was
    Call(F_ArrayCopy, {dest, RValue(0.0), RValue(1.0), RValue(0.0), RValue(1.0)});
    EXPECT_EQ(errors.Last(), "array_copy :: argument 2 is not an array");
    errors.Clear();

    // Reals are compared with a tolerance: a difference of 1e-11 counts as equal, while 0.001
    // below does not.
    EXPECT_EQ(Call(F_ArrayEquals, {MakeArray({1, 2}), MakeArray({1, 2.00000000001})}).val, 1.0);
    EXPECT_EQ(Call(F_ArrayEquals, {MakeArray({1, 2}), MakeArray({1, 2, 3})}).val, 0.0);
    EXPECT_EQ(Call(F_ArrayEquals, {MakeArray({1, 2}), MakeArray({1, 2.001})}).val, 0.0);
    EXPECT_EQ(Call(F_ArrayEquals, {MakeArray({}), MakeArray({})}).val, 1.0);
    RValue same = Call(F_ArrayEquals, {a, a});
    // The answer is a bool, unlike is_real, which returns a real.
    EXPECT_EQ(same.kind, VALUE_BOOL);
    EXPECT_EQ(same.val, 1.0);
    Call(F_ArrayEquals, {a, RValue(1.0)});
    EXPECT_EQ(errors.Last(), "array_equals :: argument 1 is not an array");
}
