// The script-object runtime's core: conversions, number text, equality and comparison, the object model
// (accessors, descriptors, define, delete, member reads) and function calls with native bodies.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "core/core_state.h"
#include "core/error_report.h"
#include "core/function_object.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_compare.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "support/values.h"

using testsupport::Bool;
using testsupport::I32;
using testsupport::I64;
using testsupport::Kind;
using testsupport::Num;
using testsupport::Str;
using testsupport::TextOf;
using testsupport::Undef;

namespace {
// Counts the runs of ReturnFive under whatever name it is installed. SetUp puts it back to 0, so a
// test can read it as its own number of conversions.
int g_valueOfCalls = 0;
QD_BUILTIN(ReturnFive) {
    ++g_valueOfCalls;
    RValue_SetReal(&result, 5);
}
// As valueOf or toString this gives back an object, so a conversion gets no primitive from it and
// has to try the other method or fail. The old result is released first because kind and pObj are
// then written field by field.
QD_BUILTIN(ReturnSelfObject) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_OBJECT;
    result.pObj = reinterpret_cast<QDObjectBase*>(self);
}
QD_BUILTIN(ReturnText) { RValue_SetString(&result, "text"); }
// Shows which object a call received as its this: each candidate object in a test carries a
// different "tag", or none.
QD_BUILTIN(ReturnSelfTag) {
    // The this the call was given, as the "tag" property of that object.
    JS_Get(reinterpret_cast<QDObjectBase*>(self), &result, "tag");
}

// Builds just enough of the runtime by hand for objects, functions and errors to work: empty
// tables, an object prototype, a function prototype and one prototype for each error type. No
// script library is set up, so a method is found on an object only when the test puts it there.
class JSRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDObjectTable::Reset();
        QDObjectBase_DeleteFreeList();
        Variable_InitTables(0, 0);
        Variable_ReservePositionalSlots();
        RValue holder;
        // The object prototype comes from the raw allocator and is registered before the first
        // JS_NewPlainObject call, so the plain objects made below already have it in place.
        QDObjectBase* objectProto = QDObjectBase_Alloc(0, VALUE_UNSET, false);
        JS_SetDefaultHooks(objectProto);
        objectProto->className = "Object";
        JS_SetObjectPrototype(objectProto);
        QDObjectBase* fnProto = JS_NewPlainObject(&holder);
        JS_SetFunctionPrototype(fnProto);
        // The one holder is written again on each pass; it is JS_SetErrorPrototype that records
        // the object for its error type.
        for (int t = 0; t < JS_ERROR_TYPE_COUNT; ++t) JS_SetErrorPrototype(JSErrorType(t), JS_NewPlainObject(&holder));
        JS_SetRuntimeStarted(true);
        // Some tests cause fatal errors on purpose and then look at Error_Flag, so errors are
        // captured from here until TearDown turns the mode off again.
        Error_SetCaptureMode(true);
        g_valueOfCalls = 0;
    }
    void TearDown() override {
        Error_SetCaptureMode(false);
        Core_ResetState();
        QDObjectTable::Reset();
    }

    // An object value whose named methods run the given handlers.
    RValue ObjectWith(std::initializer_list<std::pair<const char*, BuiltinHandler>> methods) {
        // Each handler becomes a native function stored as an own property, so it is found before
        // anything of the same name on the prototype.
        RValue v;
        QDObjectBase* o = JS_NewPlainObject(&v);
        for (const auto& [name, handler] : methods) {
            RValue fn;
            JS_NewNativeFunction(&fn, handler, 0);
            JS_DefineValue(o, name, &fn, PROPERTY_ALL);
        }
        return v;
    }
    // The message of the pending thrown error (the last uncaught exception's report).
    static std::string ThrownMessage() {
        const RValue& e = VM_ThrownValue();
        // With no error object pending the text is empty, so a test that expected a throw fails on
        // the comparison instead of reading through a null pointer.
        if (e.Kind() != VALUE_OBJECT || !e.pObj) return "";
        RValue m;
        JS_Get(e.pObj, &m, "message");
        return TextOf(m);
    }
};

std::string NumberText(double d) {
    char buf[kJSNumberTextSize];
    JS_NumberToText(d, buf);
    return buf;
}

// Compares the bits, because a NaN is unequal even to itself and many bit patterns are NaN. The
// runtime's own has every bit set but the sign.
bool IsTheRuntimeNaN(double d) { return std::bit_cast<uint64_t>(d) == UINT64_C(0x7FFFFFFFFFFFFFFF); }
}  // namespace

TEST(JSNumberText, ShortestDigitsAndTheExponentRule) {
    // With n digits and the decimal point after place k, large numbers turn exponential only when
    // k > n + 20. 1e21 has n = 1 and k = 22, and 22 > 21 gives "1e+21"; 1.5e21 has n = 2 and the
    // same k, and 22 > 22 is false, so all the digits are written. On the small side 1e-6 is still
    // plain and 1e-7 is not.
    const struct { double value; const char* text; } cases[] = {
        {0.5, "0.5"}, {1e-6, "0.000001"}, {1e-7, "1e-7"}, {1e21, "1e+21"}, {1.5e21, "1500000000000000000000"},
        {123.456, "123.456"}, {-2, "-2"}, {-0.0, "0"}, {123e-20, "1.23e-18"}, {5, "5"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e100, "1e+100"}, {-1.5e-7, "-1.5e-7"}, {4294967296.0, "4294967296"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {HUGE_VAL, "Infinity"}, {-HUGE_VAL, "-Infinity"},
        {JS_NaN(), "NaN"}, {123456789012345680000.0, "123456789012345680000"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST_F(JSRuntimeTest, IntegerConversions) {
    // The fraction is cut toward zero, then the value is taken modulo 2^32. -1.5 becomes -1, which
    // is 4294967295 unsigned; 2147483648 is 2^31 and wraps to -2147483648 when signed. NaN and
    // infinity give 0, and so does 1e300, which is a multiple of 2^32. Both results come back as
    // doubles in out.val.
    const struct { double in; double int32; double uint32; } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0}, {4294967295.0, -1, 4294967295.0}, {-1.5, -1, 4294967295.0},
        {JS_NaN(), 0, 0}, {-1, -1, 4294967295.0}, {4294967296.0, 0, 0}, {3.9, 3, 3}, {HUGE_VAL, 0, 0},
        {1e300, 0, 0},
    };
    for (const auto& c : cases) {
        RValue in = Num(c.in), out;
        EXPECT_EQ(F_JS_ToInt32(&out, &in), JS_DONE);
        EXPECT_EQ(out.val, c.int32) << c.in;
        EXPECT_EQ(F_JS_ToUint32(&out, &in), JS_DONE);
        EXPECT_EQ(out.val, c.uint32) << c.in;
    }
    // The spaces are skipped and -7.9 is cut toward zero, so the answer is -7 where rounding down
    // would give -8. Undefined converts to NaN, which becomes 0.
    RValue s = Str(" -7.9 ");
    EXPECT_EQ(F_JS_ToInteger(&s), -7);
    RValue u = Undef();
    EXPECT_EQ(F_JS_ToInteger(&u), 0);
}

TEST_F(JSRuntimeTest, ToStringOfEveryKind) {
    // A kind with no JavaScript text, such as VALUE_ARRAY, still ends in JS_DONE with a
    // placeholder text. The 64-bit integer is written with all its digits, and minus zero loses
    // its sign.
    const struct { RValue v; const char* text; } cases[] = {
        {I32(5), "5"}, {Num(-0.0), "0"}, {Num(1e-7), "1e-7"}, {Num(123e-20), "1.23e-18"}, {Bool(1), "true"},
        {Bool(0), "false"}, {Kind(VALUE_ARRAY), "[[unknown]]"}, {Undef(), "undefined"}, {Kind(VALUE_NULL), "null"},
        {I64(-12345678901234), "-12345678901234"}, {Str("x"), "x"},
    };
    for (const auto& c : cases) {
        RValue out;
        EXPECT_EQ(F_JS_ToString(&out, &c.v), JS_DONE);
        EXPECT_EQ(TextOf(out), c.text);
    }
}

TEST_F(JSRuntimeTest, StringToNumberGrammar) {
    // Text that is empty or only white space is 0, and 0x100000000, which is 2^32, is expected as
    // 0 as well. The byte sequences are U+3000, U+FEFF and U+2029, all skipped as white space. The
    // literals before 4 and 6 are split because a hex escape would otherwise take the digit in as
    // part of itself.
    const struct { const char* text; double want; } cases[] = {
        {" 12 ", 12}, {"", 0}, {"\t", 0}, {"0x1F", 31}, {"+5", 5}, {".5", 0.5}, {"5.", 5}, {"0x100000000", 0},
        {"\xE3\x80\x80 3", 3}, {"\xEF\xBB\xBF" "4", 4}, {"\xE2\x80\xA9" "6", 6},
    };
    for (const auto& c : cases) EXPECT_EQ(JS_StringToNumber(c.text), c.want) << c.text;
    // Each of these must give NaN: trailing letters, a hex prefix with no valid digit after it, a
    // digit before the X, the wrong case of Infinity, U+0085, which JavaScript does not count as
    // white space, and a UTF-8 lead byte with nothing after it.
    for (const char* t : {"12px", "0x", "0xG", "1X2", "infinity", "\xC2\x85" "1", "\xE2"})
        EXPECT_TRUE(IsTheRuntimeNaN(JS_StringToNumber(t))) << t;
}

TEST_F(JSRuntimeTest, DefaultValueOrderAndFailures) {
    // valueOf gives an object, toString 5: the number hint ends with 5.
    RValue o = ObjectWith({{"valueOf", ReturnSelfObject}, {"toString", ReturnFive}});
    RValue out;
    EXPECT_EQ(F_JS_ToPrimitive(&out, &o, 0), JS_DONE);
    EXPECT_EQ(out.val, 5);
    // Both give objects: no primitive.
    RValue none = ObjectWith({{"valueOf", ReturnSelfObject}, {"toString", ReturnSelfObject}});
    EXPECT_EQ(F_JS_ToPrimitive(&out, &none, 0), JS_FAILED);
    // A Date takes toString first without a hint, valueOf first with hint 0.
    RValue date = ObjectWith({{"valueOf", ReturnFive}, {"toString", ReturnText}});
    // The class name alone makes this plain object a Date for the conversion. The 5 passed below
    // stands for no hint, and 0 is the number hint.
    date.pObj->className = "Date";
    EXPECT_EQ(F_JS_ToPrimitive(&out, &date, 5), JS_DONE);
    EXPECT_EQ(TextOf(out), "text");
    EXPECT_EQ(F_JS_ToPrimitive(&out, &date, 0), JS_DONE);
    EXPECT_EQ(out.val, 5);
    // ToNumber and ToString go through it.
    RValue n;
    // The two conversions ask for different orders: ToNumber reaches valueOf first and gets 5,
    // ToString reaches toString first and gets "text".
    EXPECT_EQ(F_JS_ToNumber(&n, &date), JS_DONE);
    EXPECT_EQ(n.val, 5);
    EXPECT_EQ(F_JS_ToString(&n, &date), JS_DONE);
    EXPECT_EQ(TextOf(n), "text");
    // Engine kinds are fatal, never a crash.
    RValue arr = Kind(VALUE_PTR);
    EXPECT_EQ(F_JS_ToPrimitive(&out, &arr, 0), JS_FAILED);
    EXPECT_TRUE(Error_Flag());
    // The flag is cleared so that the check after F_JS_ToObject sees that call's own error and not
    // the one before it.
    Error_SetFlag(false);
    EXPECT_EQ(F_JS_ToObject(&out, &arr), JS_FAILED);
    EXPECT_TRUE(Error_Flag());
}

TEST_F(JSRuntimeTest, ToObjectWrapsPrimitives) {
    const struct { RValue v; const char* cls; } cases[] = {{I32(3), "Number"}, {Bool(1), "Boolean"}, {Str("ab"), "String"}};
    for (const auto& c : cases) {
        RValue out;
        // Both checks stop the test on failure, because the class name is read through out.pObj
        // afterwards.
        ASSERT_EQ(F_JS_ToObject(&out, &c.v), JS_DONE);
        ASSERT_EQ(out.Kind(), VALUE_OBJECT);
        EXPECT_STREQ(out.pObj->className, c.cls);
    }
    RValue nul = Kind(VALUE_NULL), out;
    EXPECT_EQ(F_JS_ToObject(&out, &nul), JS_FAILED);
}

TEST_F(JSRuntimeTest, EqualityTable) {
    // The last two columns are == and ===. The numeric kinds compare by value under both, so
    // I32(3), I64(3) and 3.0 are strictly equal, and a Bool counts as a number too. Null equals
    // undefined but not 0. Two VALUE_ARRAY values are unequal even when made the same way.
    const struct { RValue l, r; bool eq, strict; } cases[] = {
        {Num(1), Str("1"), true, false},      {Str("0x10"), Num(16), true, false}, {Bool(1), Num(1), true, true},
        {Kind(VALUE_NULL), Undef(), true, false}, {Kind(VALUE_NULL), Num(0), false, false}, {Undef(), Num(0), false, false},
        {Num(JS_NaN()), Num(JS_NaN()), false, false}, {I32(3), I32(3), true, true}, {I32(3), Num(3.0), true, true},
        {Num(3.0), I64(3), true, true},        {Str("a"), Str("a"), true, true},    {Num(0.0), Num(-0.0), true, true},
        {Bool(0), Str(""), true, false},       {Str("1"), Bool(1), true, false},    {Kind(VALUE_ARRAY), Kind(VALUE_ARRAY), false, false},
    };
    for (const auto& c : cases) {
        RValue out;
        // The loose form may run conversions that fail, so it returns a status and puts the answer
        // in out; the strict form converts nothing and returns the answer itself.
        EXPECT_EQ(JS_AbstractEquality(&out, &c.l, &c.r), JS_DONE);
        EXPECT_EQ(out.val != 0, c.eq) << TextOf(c.l) << " == " << TextOf(c.r);
        EXPECT_EQ(JS_StrictEquality(&c.l, &c.r), c.strict);
    }
}

TEST_F(JSRuntimeTest, EqualityConvertsAnObjectOncePerComparison) {
    RValue o = ObjectWith({{"valueOf", ReturnFive}});
    RValue five = Num(5), out;
    EXPECT_EQ(JS_AbstractEquality(&out, &o, &five), JS_DONE);
    EXPECT_EQ(out.val, 1.0);
    EXPECT_EQ(g_valueOfCalls, 1);
    EXPECT_EQ(JS_AbstractEquality(&out, &five, &o), JS_DONE);
    EXPECT_EQ(g_valueOfCalls, 2);
    // Strict equality never calls valueOf, so an object and a number are simply different. The
    // copy made next names the same object, and that identity is what makes the two equal.
    EXPECT_FALSE(JS_StrictEquality(&o, &five));
    RValue same(o);
    EXPECT_TRUE(JS_StrictEquality(&o, &same));
    // An object without a primitive form: a thrown TypeError naming the side.
    RValue bare = ObjectWith({{"valueOf", ReturnSelfObject}});
    EXPECT_EQ(JS_AbstractEquality(&out, &bare, &five), JS_THROWN);
    EXPECT_EQ(ThrownMessage(), "Failed to convert left-hand-side of == to a primitive.");
    EXPECT_EQ(JS_AbstractEquality(&out, &five, &bare), JS_THROWN);
    EXPECT_EQ(ThrownMessage(), "Failed to convert right-hand-side of == to a primitive.");
}

TEST_F(JSRuntimeTest, RelationalTable) {
    const double u = -1;  // the result is undefined
    // Two strings compare as text, so "2" is not less than "10", while the integer 2 against "10"
    // compares as numbers and is. A string that is a prefix of the other comes first. Compared by
    // UTF-16 units, U+1F600 would start with 0xD83D and sort before 0xFFFD; by code point it sorts
    // after. Undefined becomes NaN, which leaves the result undefined.
    const struct { RValue x, y; double less; } cases[] = {
        {Str("a"), Str("b"), 1}, {Str("ab"), Str("a"), 0}, {Str("a"), Str("ab"), 1}, {Str(""), Str(""), 0},
        {Str(""), Str("a"), 1}, {Num(1), Num(JS_NaN()), u}, {Num(-HUGE_VAL), Num(0), 1}, {Num(0), Num(-0.0), 0},
        {Str("\xF0\x9F\x98\x80"), Str("\xEF\xBF\xBD"), 0},  // U+1F600 after U+FFFD: code points, not units
        {I32(2), Str("10"), 1}, {Str("2"), Str("10"), 0}, {Bool(1), Num(2), 1}, {Undef(), Num(0), u},
    };
    for (const auto& c : cases) {
        RValue out;
        EXPECT_EQ(JS_AbstractRelational(&out, &c.x, &c.y, true), JS_DONE);
        if (c.less < 0) EXPECT_EQ(out.Kind(), VALUE_UNDEFINED) << TextOf(c.x);
        else EXPECT_EQ(out.Kind() == VALUE_REAL ? out.val : -2, c.less) << TextOf(c.x) << " < " << TextOf(c.y);
    }
    RValue bare = ObjectWith({{"valueOf", ReturnSelfObject}});
    RValue one = Num(1), out;
    // The message names the left argument whichever side the object is on, and the status is
    // JS_FAILED, where equality returns JS_THROWN.
    for (bool objectLeft : {true, false}) {
        EXPECT_EQ(JS_AbstractRelational(&out, objectLeft ? &bare : &one, objectLeft ? &one : &bare, true), JS_FAILED);
        EXPECT_EQ(ThrownMessage(), "Comparison failed to convert left argument to primitive value.");
    }
}

TEST_F(JSRuntimeTest, GettersRunWithTheStartingObjectAndSettersOnlyWhenPresent) {
    RValue getterFn;
    JS_NewNativeFunction(&getterFn, ReturnSelfTag, 0);
    QDObjectBase* pair = JS_NewAccessorPair();
    // Index 0 of the pair is the getter. No setter is stored, which the write further down depends
    // on.
    JS_SetAccessor(pair, 0, getterFn.pObj);
    RValue protoValue;
    QDObjectBase* proto = JS_NewPlainObject(&protoValue);
    RValue pairValue;
    pairValue.kind = VALUE_OBJECT;
    pairValue.pObj = pair;
    JS_DefineValue(proto, "size", &pairValue, PROPERTY_ALL);
    RValue childValue;
    QDObjectBase* child = JS_NewPlainObject(&childValue);
    JS_SetPrototype(child, proto);
    RValue tag = Str("child");
    // Only the child has a "tag". A getter run with the prototype as its this would find none, so
    // the text "child" proves that the starting object was passed on.
    JS_DefineValue(child, "tag", &tag, PROPERTY_ALL);
    RValue out;
    JS_Get(child, &out, "size");
    EXPECT_EQ(TextOf(out), "child");
    // A getter-only property: a write calls nothing and leaves the accessor. [[CanPut]] of an inherited
    // accessor is the extensible flag, whatever the setter.
    RValue seven = Num(7);
    EXPECT_TRUE(JS_CanPut(child, "size"));
    // On the prototype the accessor is an own property, so here the missing setter decides and the
    // answer is false.
    EXPECT_FALSE(JS_CanPut(proto, "size"));
    JS_WriteMember(child, Variable_LookupSlot(child, "size"), &seven);
    JS_Get(child, &out, "size");
    EXPECT_EQ(TextOf(out), "child");
    // The interpreter's member read takes the same road.
    JS_ReadMember(child, Variable_LookupSlot(child, "size"), &out);
    EXPECT_EQ(TextOf(out), "child");
}

TEST_F(JSRuntimeTest, MembersOfArraysAndPlainObjects) {
    RValue arrValue;
    QDObjectBase* arr = JS_NewPlainObject(&arrValue);
    arr->className = "Array";
    // An Array is put together by hand: the class name, and in slot 1 a store whose slotCount
    // serves as the length. The elements are 10, 11 and 12.
    QDObjectBase* store = QDObjectBase_Alloc(8, VALUE_UNDEFINED, false);
    store->slotCount = 3;
    for (int i = 0; i < 3; ++i) RValue_SetReal(store->GetSlot(i), 10 + i);
    JS_StoreObjectInSlot(arr, 1, store, 0);
    // A want of -1 means undefined. The key 1.9 is cut to 1 and finds 11; -1 and 3 lie outside the
    // three elements. The read still returns true for all of these, unlike the inherited name on a
    // plain object below.
    const struct { RValue key; double want; } cases[] = {{Num(1.9), 11}, {Num(-1), -1}, {I32(2), 12}, {Num(3), -1}, {Undef(), -1}};
    for (const auto& c : cases) {
        RValue out;
        EXPECT_TRUE(JS_Object_GetMember(&arrValue, &c.key, &out));
        if (c.want < 0) EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
        else EXPECT_EQ(out.val, c.want);
    }
    // A plain object reads own slots only.
    RValue protoValue, objValue, v = Num(1), out;
    QDObjectBase* proto = JS_NewPlainObject(&protoValue);
    JS_DefineValue(proto, "inherited", &v, PROPERTY_ALL);
    QDObjectBase* obj = JS_NewPlainObject(&objValue);
    JS_SetPrototype(obj, proto);
    RValue key = Str("inherited");
    EXPECT_FALSE(JS_Object_GetMember(&objValue, &key, &out));
    // Deleting index names: "5" of length 3 false, of length 10 true (element 5 undefined, length kept).
    RValue deleted;
    JS_Delete(arr, &deleted, "5", false);
    EXPECT_EQ(deleted.val, 0.0);
    store->slotCount = 10;
    RValue_SetReal(store->GetSlot(5), 55);
    JS_Delete(arr, &deleted, "5", false);
    EXPECT_EQ(deleted.val, 1.0);
    EXPECT_EQ(store->GetSlot(5)->Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(store->slotCount, 10);
    JS_Delete(obj, &deleted, "a name nobody used", false);
    EXPECT_EQ(deleted.val, 1.0);
    EXPECT_EQ(Variable_LookupSlotByName("a name nobody used"), -1);  // reads never add names
}

TEST_F(JSRuntimeTest, DefineOwnPropertyRules) {
    RValue objValue;
    QDObjectBase* obj = JS_NewPlainObject(&objValue);
    // An own property holding undefined is absent for define: replaced whatever its attributes.
    RValue undef = Undef(), one = Num(1), two = Num(2);
    JS_DefineValue(obj, "u", &undef, 0);
    // A define request is one RValue: the value itself, with the wanted attributes in its flags.
    // Here only the enumerable bit is asked for, so the property ends up neither writable nor
    // configurable, and the steps after this rely on that.
    RValue req(one);
    req.flags = PROPERTY_ENUMERABLE;
    EXPECT_EQ(JS_DefineOwnProperty(obj, "u", &req, true), 1);
    JSPropertyView got;
    JS_GetOwnProperty(obj, &got.v, "u");
    EXPECT_EQ(got.v.val, 1);
    EXPECT_EQ(got.v.flags, uint32_t(PROPERTY_ENUMERABLE));
    // Same value and attributes on a fixed property: 1, nothing changes; another value: rejected.
    req = one;
    req.flags = PROPERTY_ENUMERABLE;
    EXPECT_EQ(JS_DefineOwnProperty(obj, "u", &req, true), 1);
    req = two;
    req.flags = PROPERTY_ENUMERABLE;
    // The last argument chooses how a rejection is reported: 0 when it is false, 2 when it is
    // true. 1 means the define was accepted, even if nothing had to change.
    EXPECT_EQ(JS_DefineOwnProperty(obj, "u", &req, false), 0);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "u", &req, true), 2);
    // A configurable data property becomes an accessor keeping at most its own enumerable/configurable bits.
    RValue c = Num(3);
    JS_DefineValue(obj, "c", &c, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue pairValue;
    pairValue.kind = VALUE_OBJECT;
    pairValue.pObj = JS_NewAccessorPair();
    pairValue.flags = PROPERTY_ALL;
    EXPECT_EQ(JS_DefineOwnProperty(obj, "c", &pairValue, false), 1);
    JSPropertyView cv;
    JS_GetOwnProperty(obj, &cv.v, "c");
    EXPECT_TRUE(JS_IsAccessorPair(&cv.v));
    // The request carried PROPERTY_ALL, yet only the two bits that the data property already had
    // are left, the writable bit among them.
    EXPECT_EQ(cv.v.flags, uint32_t(PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE));
    // Another accessor pair over it: allowed (configurable), no fatal error.
    RValue other;
    other.kind = VALUE_OBJECT;
    other.pObj = JS_NewAccessorPair();
    other.flags = PROPERTY_CONFIGURABLE;
    EXPECT_EQ(JS_DefineOwnProperty(obj, "c", &other, false), 1);
    EXPECT_FALSE(Error_Flag());
    // Not extensible: a new name is rejected.
    obj->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    req = one;
    req.flags = PROPERTY_ALL;
    // This comes last because obj takes no new names once its extensible flag is cleared.
    EXPECT_EQ(JS_DefineOwnProperty(obj, "fresh", &req, false), 0);
}

TEST_F(JSRuntimeTest, DescriptorsBothWays) {
    RValue fn, d, out;
    JS_NewNativeFunction(&fn, ReturnFive, 0);
    QDObjectBase* desc = JS_NewPlainObject(&d);
    RValue one = Num(1);
    JS_DefineValue(desc, "value", &one, PROPERTY_ALL);
    JS_DefineValue(desc, "get", &fn, PROPERTY_ALL);
    // A descriptor may describe a value or an accessor but not both, so the mix is refused.
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &d), JS_FAILED);  // {value, get}
    RValue d2;
    QDObjectBase* desc2 = JS_NewPlainObject(&d2);
    RValue t;
    RValue_SetBool(&t, true);
    JS_DefineValue(desc2, "enumerable", &t, PROPERTY_ALL);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &d2), JS_DONE);
    // No value was given, so the request holds undefined, and the attributes that were not named
    // stay off.
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(out.flags, uint32_t(PROPERTY_ENUMERABLE));
    RValue d3, undef = Undef();
    QDObjectBase* desc3 = JS_NewPlainObject(&d3);
    JS_DefineValue(desc3, "get", &undef, PROPERTY_ALL);
    // A "get" field that is present but undefined still makes this an accessor descriptor, with an
    // empty getter.
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &d3), JS_DONE);
    EXPECT_TRUE(JS_IsAccessorPair(&out));
    RValue back;
    JS_FromPropertyDescriptor(&back, &out);
    ASSERT_EQ(back.Kind(), VALUE_OBJECT);
    RValue getField;
    JS_Get(back.pObj, &getField, "get");
    // The empty getter comes back as an object value with a null pointer, not as undefined, so a
    // reader has to check pObj before using it.
    EXPECT_EQ(getField.Kind(), VALUE_OBJECT);
    EXPECT_EQ(getField.pObj, nullptr);
    RValue unset = Kind(VALUE_UNSET);
    // VALUE_UNSET stands for a property that does not exist, and its descriptor is undefined.
    JS_FromPropertyDescriptor(&back, &unset);
    EXPECT_EQ(back.Kind(), VALUE_UNDEFINED);
}

TEST_F(JSRuntimeTest, CallsBoundThisAndInstanceOf) {
    RValue fn;
    CScriptRef* f = JS_NewNativeFunction(&fn, ReturnSelfTag, 0);
    RValue a, b, tagA = Str("a"), tagB = Str("b");
    JS_DefineValue(JS_NewPlainObject(&a), "tag", &tagA, PROPERTY_ALL);
    JS_DefineValue(JS_NewPlainObject(&b), "tag", &tagB, PROPERTY_ALL);
    RValue out;
    EXPECT_EQ(JS_CallFunction(a.pObj, &out, f, 0, nullptr), JS_DONE);
    EXPECT_EQ(TextOf(out), "a");
    // The bound this wins over the object passed in: the next call still passes a, but the
    // function sees b.
    f->boundThis = b;
    EXPECT_EQ(JS_CallFunction(a.pObj, &out, f, 0, nullptr), JS_DONE);
    EXPECT_EQ(TextOf(out), "b");
    RValue notFn = Num(1);
    EXPECT_EQ(JS_CallIfFunction(a.pObj, &out, &notFn, 0, nullptr), JS_FAILED);
    // instanceof: primitives false; the prototype slot holding a number is an error (2).
    RValue protoValue;
    QDObjectBase* proto = JS_NewPlainObject(&protoValue);
    // Slot 0 of a function holds its prototype property, which instanceof looks for along the
    // value's prototype chain. Below, a is given that prototype and b is not.
    JS_StoreObjectInSlot(f, 0, proto, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue prim = Num(3);
    EXPECT_EQ(JS_DefaultHasInstance(f, &prim), 0);
    JS_SetPrototype(a.pObj, proto);
    EXPECT_EQ(JS_DefaultHasInstance(f, &a), 1);
    EXPECT_EQ(JS_DefaultHasInstance(f, &b), 0);
    RValue_SetReal(f->GetSlot(0), 4);
    EXPECT_EQ(JS_DefaultHasInstance(f, &a), 2);
    // The arguments object of a call is made from the padded arguments.
    RValue args[1] = {Num(1)};
    // The function declares three parameters and the call passes one. The arguments object reports
    // length 1, the number passed, while its store has three slots, one for each parameter.
    f->AddReal("length", 3, 0);
    RValue argsObject;
    JS_CreateArgumentsObject(&argsObject, f, 1, args, false);
    RValue len;
    JS_Get(argsObject.pObj, &len, "length");
    EXPECT_EQ(len.val, 1);
    EXPECT_EQ(JS_ElementStore(argsObject.pObj)->slotCount, 3);
    RValue arr = Kind(VALUE_ARRAY);
    EXPECT_FALSE(JS_IsCallable(&arr));
    EXPECT_TRUE(Error_Flag());
}

TEST(JSChars, TruthWhiteSpaceDigitsAndCase) {
    // Only the empty string is false among strings, so "0" is true. Both zeros, NaN and undefined
    // are false.
    const struct { RValue v; bool truth; } truths[] = {
        {I32(0), false}, {I32(5), true}, {Str("0"), true}, {Str(""), false}, {Num(JS_NaN()), false}, {Undef(), false},
        {Bool(1), true}, {Num(-0.0), false},
    };
    for (const auto& t : truths) EXPECT_EQ(JS_ToBoolean(&t.v), t.truth);
    for (uint32_t c : {0x3000u, 0xFEFFu, 0x2029u, 0x20u, 0xA0u, 0x903u, 0xE000u}) EXPECT_TRUE(JS_IsWhiteSpace(c)) << c;
    // 0x110000 is one past the last Unicode code point, so the lookup must also cope with values
    // outside the range.
    for (uint32_t c : {0x85u, 0x41u, 0x4E00u, 0x110000u}) EXPECT_FALSE(JS_IsWhiteSpace(c)) << c;
    EXPECT_EQ(JS_RadixDigitValue('F', 16), 15);
    // The highest digit in radix 15 is 14, so F, worth 15, is refused; radix 0 has no digits at
    // all.
    EXPECT_EQ(JS_RadixDigitValue('F', 15), -1);
    EXPECT_EQ(JS_RadixDigitValue('z', 36), 35);
    EXPECT_EQ(JS_RadixDigitValue('0', 0), -1);
    EXPECT_EQ(Unicode_ToLower(0x130), uint32_t('i'));  // İ
    EXPECT_EQ(Unicode_ToUpper(0x3B1), 0x391u);
    EXPECT_EQ(Unicode_ToUpper(0x10D0), 0x10D0u);  // Georgian capitals came after 8.0
    EXPECT_EQ(Unicode_Record(0x1F600).category, int32_t(UC_So));
    EXPECT_EQ(Unicode_Record(0x1F923).category, int32_t(UC_Cn));  // assigned in 9.0
    EXPECT_TRUE(JS_IsInfOrNaN(HUGE_VAL));
    EXPECT_FALSE(JS_IsInfOrNaN(1e308));
    // Minus zero compares equal to zero, so the sign has to be read from its bit.
    EXPECT_FALSE(Double_IsSignClear(-0.0));
    int n = 0;
    // E2 opens a three-byte sequence, but the text ends after two bytes. The lead gives its low
    // bits, 2, moved up by 6 to 0x80, and the second byte goes in whole, so the result is 0x82.
    EXPECT_EQ(UTF8_DecodeAt("\xE2\x82", &n), 0x82u | (0x2u << 6));
    EXPECT_EQ(n, 2);  // cut short: stops at the terminator
}
