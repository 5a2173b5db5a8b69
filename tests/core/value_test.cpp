// Value lifetime: copy, assignment, release, strings, stack cells and the saved form.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/ref_string_join.h"
#include "core/value.h"
#include "core/value_serialise.h"
#include "support/values.h"

namespace {
using namespace testsupport;

// A kind other than string is read as an array, so callers pass only those two, and only with a
// non-null holder, since nothing is checked before the count is read.
int32_t Count(const RValue& v) {
    if (v.Kind() == VALUE_STRING) return v.pRefString->refCount;
    return v.pRefArray->refCount;
}

// An array value holding `cells` in row 0.
RValue Row(const std::vector<RValue>& cells) {
    // The value starts without an array and the first Array_SetValue turns it into one, so an
    // empty `cells` returns a value that is not an array. Indexes counted up from 0 stay in row 0.
    RValue v;
    for (size_t i = 0; i < cells.size(); ++i) Array_SetValue(&v, &cells[i], static_cast<int32_t>(i));
    return v;
}
}  // namespace

TEST(Value, ZeroBytesAreTheNumberZero) {
    // A plain byte buffer may start at any address, so alignas is needed before the bytes can be
    // read as an RValue.
    alignas(RValue) unsigned char raw[sizeof(RValue)] = {};
    const RValue* v = reinterpret_cast<const RValue*>(raw);
    EXPECT_EQ(v->Kind(), VALUE_REAL);
    EXPECT_EQ(v->val, 0.0);
    EXPECT_EQ(v->flags, 0u);
}

TEST(Value, CopyKeepsKindWordMarksAndUnset) {
    RValue unset;
    // Only the kind word is set. The copy has to carry it unchanged rather than turn it into
    // undefined.
    unset.kind = VALUE_UNSET;
    RValue c(unset);
    EXPECT_EQ(c.kind, static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_STREQ(RValue_KindName(&c), "unknown");

    RValue marked = Str("x");
    // The marks share the kind word with the kind itself: `kind` compares them too, while Kind()
    // masks them off and still says string. Each copy adds a holder, so the count goes from 1 to 2
    // with m and to 3 with a.
    marked.kind |= KIND_MARK_MAP | KIND_MARK_LIST;
    RValue m(marked);
    EXPECT_EQ(m.kind, marked.kind);
    EXPECT_EQ(m.Kind(), VALUE_STRING);
    EXPECT_EQ(Count(marked), 2);
    RValue a;
    a = marked;
    EXPECT_EQ(a.kind, marked.kind);
    EXPECT_EQ(Count(marked), 3);
}

TEST(Value, SelfAssignmentChangesNothing) {
    RValue s = Str("abc");
    RefString* h = s.pRefString;
    RValue& alias = s;
    // s is the only holder, so an assignment that released the old content before taking the new
    // would free the very string it is about to keep.
    s = alias;
    EXPECT_EQ(s.pRefString, h);
    EXPECT_EQ(Count(s), 1);
    EXPECT_STREQ(RValue_GetText(&s), "abc");
}

TEST(Value, AssigningACellOfTheVariablesOwnArrayKeepsTheCell) {
    RValue var = Row({Str("keep"), Str("other"), RValue(3.0)});
    ASSERT_EQ(Count(var), 1);
    // The source cell lives inside the array that this assignment frees, as var is its only
    // holder. The string must gain its new hold before the array goes. Its count is then 2 for a
    // moment and 1 once the cell is gone.
    var = *Array_GetReadableElement(&var, 0);  // the array and its other cells go; the string stays
    ASSERT_EQ(var.Kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_GetText(&var), "keep");
    EXPECT_EQ(Count(var), 1);
}

TEST(Value, CopyingAnArrayWithoutOwnerMakesTheCopyTheOwner) {
    RValue a = Row({RValue(1.0)});
    // With the owner cleared, the first copy takes the title for itself. The second copy finds an
    // owner and leaves it alone, so c only raises the count to 3.
    a.pRefArray->owner = nullptr;
    RValue b(a);
    EXPECT_EQ(a.pRefArray->owner, &b);
    RValue c(a);
    EXPECT_EQ(a.pRefArray->owner, &b);
    EXPECT_EQ(Count(a), 3);
}

TEST(Value, MovingAnOwnerCarriesTheTitle) {
    RValue a = Row({RValue(1.0)});
    RefArray* arr = a.pRefArray;
    // The owner is the address of the holding value, so it must already name a after Row has
    // returned its local, and each later move must rewrite it. A stale address would point at a
    // value that no longer holds the array. The count stays at 1 because a move adds no holder.
    ASSERT_EQ(arr->owner, &a);
    RValue b(std::move(a));
    EXPECT_EQ(arr->owner, &b);
    EXPECT_EQ(a.Kind(), VALUE_UNDEFINED);
    RValue c;
    c = std::move(b);
    EXPECT_EQ(arr->owner, &c);
    EXPECT_EQ(arr->refCount, 1);
}

TEST(Value, ReleasingTheLastHolderFreesNestedContent) {
    // Leaks would be reported by the sanitizer at exit.
    RValue inner = Row({Str("deep"), RValue(2.0)});
    RValue outer = Row({inner, Str("s")});
    RValue second(outer);
    // From here the nested array lives only through cell 0 of outer's array, which still has two
    // holders. Releasing second lowers that to one, and the last release has to free the outer
    // array, the nested one and both strings.
    RValue_ReleaseToUndefined(&inner);
    RValue_ReleaseToUndefined(&second);
    EXPECT_EQ(Count(outer), 1);  // a second holder only lowers the count
    RValue_ReleaseToUndefined(&outer);
    EXPECT_EQ(outer.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(outer.v64, 0);
}

namespace {
// Counts its own destructions in a static, which can still be read after the object is gone. The
// destructor is virtual, so a delete through the base pointer is counted as well.
struct Pointee : RValuePointee {
    static int destroyed;
    ~Pointee() override { ++destroyed; }
};
int Pointee::destroyed = 0;
}  // namespace

TEST(Value, CopyOfAnOwningPointerDoesNotOwn) {
    // The counter outlives a run of the test, so it is set back for repeated runs.
    Pointee::destroyed = 0;
    RValue owner;
    owner.kind = VALUE_PTR;
    owner.flags = RVALUE_FLAG_OWNED;
    // The field is an untyped pointer, so the conversion to the base has to happen before the
    // store. Whoever reads the field back can then treat it as an RValuePointee.
    owner.ptr = static_cast<RValuePointee*>(new Pointee);
    RValue copy(owner);
    RValue assigned;
    assigned = owner;
    EXPECT_EQ(copy.ptr, owner.ptr);
    EXPECT_EQ(copy.flags & RVALUE_FLAG_OWNED, 0u);
    EXPECT_EQ(assigned.flags & RVALUE_FLAG_OWNED, 0u);
    // The copies go first: had either kept the owned flag, the count would already be 1 here and
    // the owner's release would destroy the object a second time.
    RValue_ReleaseToUndefined(&copy);
    RValue_ReleaseToUndefined(&assigned);
    EXPECT_EQ(Pointee::destroyed, 0);
    RValue_ReleaseToUndefined(&owner);
    EXPECT_EQ(Pointee::destroyed, 1);
}

TEST(Value, KindNames) {
    // Raw kind words with the expected names. 15 stands for a number without a name, and the last
    // entry shows that a mark is stripped before the lookup.
    const struct { uint32_t kind; const char* name; } cases[] = {
        {VALUE_REAL, "number"}, {VALUE_STRING, "string"}, {VALUE_ARRAY, "array"}, {VALUE_PTR, "ptr"},
        {VALUE_VEC3, "vec3"}, {VALUE_UNDEFINED, "undefined"}, {VALUE_OBJECT, "object"}, {VALUE_INT32, "int32"},
        {VALUE_VEC4, "vec4"}, {VALUE_VEC44, "vec44"}, {VALUE_INT64, "int64"}, {VALUE_ACCESSOR, "accessor"},
        {VALUE_NULL, "null"}, {VALUE_BOOL, "bool"}, {VALUE_ITERATOR, "iterator"}, {VALUE_UNSET, "unknown"},
        {15, "unknown"}, {VALUE_INT32 | KIND_MARK_LIST, "int32"}};
    for (const auto& c : cases) {
        RValue v;
        v.kind = c.kind;
        // Some of these kinds stand for heap content, so the payload is made null before v goes
        // out of scope with such a kind.
        v.ptr = nullptr;
        EXPECT_STREQ(RValue_KindName(&v), c.name) << c.kind;
    }
}

TEST(RefStrings, SettersAndHolders) {
    RValue v;
    // Null text still makes a holder, with null text and length 0. Setting from a null holder,
    // further down, gives a string value whose holder pointer is itself null. RValue_GetText
    // answers null for both.
    RValue_SetString(&v, nullptr);
    ASSERT_EQ(v.Kind(), VALUE_STRING);
    ASSERT_NE(v.pRefString, nullptr);
    EXPECT_EQ(v.pRefString->text, nullptr);
    EXPECT_EQ(v.pRefString->length, 0);
    EXPECT_EQ(RValue_GetText(&v), nullptr);

    RValue_SetString(&v, "hello");
    // The argument points into the holder being replaced, so the text must be duplicated before
    // the old holder is released.
    RValue_SetString(&v, RValue_GetText(&v));  // its own text
    EXPECT_STREQ(RValue_GetText(&v), "hello");
    EXPECT_EQ(v.pRefString->length, 5);

    RValue copy(v);
    EXPECT_EQ(Count(v), 2);
    RValue_ReleaseToUndefined(&copy);
    EXPECT_EQ(Count(v), 1);
    EXPECT_STREQ(RValue_GetText(&v), "hello");

    RValue made;
    // This makes a new holder from the text instead of adding a hold on v's, which is why `made`
    // still reads "hello" after v is replaced.
    RValue_SetFromHolder(&made, v.pRefString);
    EXPECT_NE(made.pRefString, v.pRefString);
    RValue_SetString(&v, "replaced");
    EXPECT_STREQ(RValue_GetText(&made), "hello");
    RValue none;
    RValue_SetFromHolder(&none, nullptr);
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    EXPECT_EQ(none.pRefString, nullptr);
    EXPECT_EQ(RValue_GetText(&none), nullptr);

    // A number is not converted to text: the getter gives null for a value that is not a string.
    RValue n(1.0);
    EXPECT_EQ(RValue_GetText(&n), nullptr);
}

TEST(RefStrings, DuplicateAndConcat) {
    // A null side counts as empty, while two nulls give null and not an empty string. The results
    // are new blocks that the caller frees with QD_FREE.
    char* ab = String_Concat("ab", nullptr);
    EXPECT_STREQ(ab, "ab");
    char* abcd = String_Concat(ab, "cd");
    EXPECT_STREQ(abcd, "abcd");
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    EXPECT_STREQ(String_Empty(), "");
    // Both calls return the same pointer, so it is a shared string and is not freed here.
    EXPECT_EQ(String_Empty(), String_Empty());
    QD_FREE(ab);
    QD_FREE(abcd);
}

// Joins and in-place appends against a std::string built beside them: pieces of many lengths carry the
// text across its block's growth, and an empty or null piece changes nothing.
TEST(RefStrings, JoinAndAppendInPlaceKeepTextAndLength) {
    const std::vector<std::string> pieces = {"", "a", "bc", std::string(31, 'x'), "", std::string(100, 'y'), "z",
                                             std::string(1000, 'w'), "tail"};
    RefString* grown = RefString_New("");
    std::string want;
    // One pass over the nine pieces adds 1139 characters. Forty rounds are four passes and four
    // more pieces, which ends at 4 * 1139 + 34 = 4590.
    for (size_t round = 0; round < 40; ++round) {
        const std::string& piece = pieces[round % pieces.size()];
        RefString* tail = RefString_New(piece.c_str());
        // The join comes before the append because the append changes `grown`. Both start from the
        // same text and so must end with the same result.
        RefString* joined = RefString_Join(grown, tail);
        ASSERT_TRUE(RefString_AppendInPlace(grown, tail));
        want += piece;
        EXPECT_EQ(grown->length, int32_t(want.size()));
        EXPECT_EQ(std::string(grown->text), want);
        EXPECT_EQ(joined->length, grown->length);
        EXPECT_STREQ(joined->text, grown->text);
        EXPECT_EQ(joined->refCount, 1);
        RefString_Release(joined);
        RefString_Release(tail);
    }
    EXPECT_TRUE(RefString_AppendInPlace(grown, nullptr));
    EXPECT_EQ(std::string(grown->text), want);
    RefString* fromNull = RefString_Join(nullptr, grown);
    EXPECT_STREQ(fromNull->text, want.c_str());
    RefString_Release(fromNull);
    RefString_Release(grown);
}

// The second argument selects how the cell is read: 0 (double) and 3 (int64) use 8 bytes, 1
// (float), 2 (int32) and 4 (bool) use 4. The result is the cell pointer moved past those bytes, so
// a caller can walk a stack with it.
TEST(Value, FromStackCell) {
    uint8_t cell[16];
    RValue v;
    const double d = 2.5; memcpy(cell, &d, 8);
    EXPECT_EQ(RValue_FromStackCell(&v, 0, cell), cell + 8);
    EXPECT_EQ(v.Kind(), VALUE_REAL); EXPECT_EQ(v.val, 2.5);
    const float f = 1.5f; memcpy(cell, &f, 4);
    EXPECT_EQ(RValue_FromStackCell(&v, 1, cell), cell + 4);
    EXPECT_EQ(v.val, 1.5);
    const int32_t i = -7; memcpy(cell, &i, 4);
    EXPECT_EQ(RValue_FromStackCell(&v, 2, cell), cell + 4);
    EXPECT_EQ(v.val, -7.0);
    // 2 to the 40th does not fit in 32 bits but is exact as a double, so a read of only four bytes
    // would show.
    const int64_t l = 1LL << 40; memcpy(cell, &l, 8);
    EXPECT_EQ(RValue_FromStackCell(&v, 3, cell), cell + 8);
    EXPECT_EQ(v.val, 1099511627776.0);
    const int32_t b = 1; memcpy(cell, &b, 4);
    EXPECT_EQ(RValue_FromStackCell(&v, 4, cell), cell + 4);
    EXPECT_EQ(v.Kind(), VALUE_BOOL); EXPECT_EQ(v.val, 1.0);
    // An unknown code uses no bytes and sets the value to undefined, whereas code 7 below leaves
    // the value as it was.
    EXPECT_EQ(RValue_FromStackCell(&v, 9, cell), cell);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
    v.kind = VALUE_REAL; v.val = 4;
    EXPECT_EQ(RValue_FromStackCell(&v, 7, cell), cell);  // nothing written
    EXPECT_EQ(v.val, 4.0);
}

namespace {
// A typed little-endian byte stream standing in for a buffer.
struct Stream : RValueWriter, RValueReader {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    template <class T> void Put(T v) { const auto* p = reinterpret_cast<const uint8_t*>(&v); bytes.insert(bytes.end(), p, p + sizeof v); }
    // A read past the end gives zero but still moves `pos`, so the final comparison of position
    // and size reveals reading too much as well as too little.
    template <class T> T Get() { T v{}; if (pos + sizeof v <= bytes.size()) memcpy(&v, &bytes[pos], sizeof v); pos += sizeof v; return v; }
    void WriteS32(int32_t v) override { Put(v); }
    void WriteF64(double v) override { Put(v); }
    void WriteU64(uint64_t v) override { Put(v); }
    void WriteString(const char* t) override {
        // Null text is written as the terminator alone and therefore comes back as an empty
        // string.
        if (t) bytes.insert(bytes.end(), t, t + strlen(t));
        bytes.push_back(0);
    }
    int32_t ReadS32() override { return Get<int32_t>(); }
    double ReadF64() override { return Get<double>(); }
    uint64_t ReadU64() override { return Get<uint64_t>(); }
    char* ReadString() override {
        std::string s;
        while (pos < bytes.size() && bytes[pos]) s += static_cast<char>(bytes[pos++]);
        ++pos;
        return String_Duplicate(s.c_str());
    }
};
}  // namespace

TEST(ValueSerialise, RoundTripsEveryKind) {
    std::vector<RValue> values;
    values.emplace_back(-2.5);
    values.push_back(Str("text"));
    RValue b; RValue_SetBool(&b, true); values.push_back(b);
    RValue i32; RValue_SetInt32(&i32, -123456); values.push_back(i32);
    // Near this end of the range doubles are 1024 apart, so the value survives only if it never
    // passes through a double.
    RValue i64; RValue_SetInt64(&i64, INT64_MIN + 5); values.push_back(i64);
    // The address needs 47 bits, so saving half of it would be noticed. It is only compared, not
    // followed.
    RValue p; p.kind = VALUE_PTR; p.ptr = reinterpret_cast<void*>(uintptr_t{0x7FFF12345678}); values.push_back(p);
    RValue u; RValue_SetUndefined(&u); u.kind |= KIND_MARK_LIST; values.push_back(u);
    RValue nested = Row({Str("n"), RValue(1.0)});
    RValue arr = Row({RValue(4.0), nested, Str("z")});
    Array_SetValue(&arr, &i32, 2 * ARRAY_INDEX_STRIDE + 1);  // rows 0, 1 (empty), 2
    values.push_back(arr);

    Stream s;
    // The values are written back to back with nothing between them, so one that reads too few or
    // too many bytes upsets those after it.
    for (const RValue& v : values) RValue_Serialise(&v, &s);
    for (const RValue& expected : values) {
        RValue got;
        ASSERT_TRUE(RValue_Deserialise(&got, &s));
        ASSERT_EQ(got.kind, expected.kind);
        switch (got.Kind()) {
        case VALUE_REAL: case VALUE_BOOL: EXPECT_EQ(got.val, expected.val); break;
        case VALUE_STRING: EXPECT_STREQ(RValue_GetText(&got), RValue_GetText(&expected)); break;
        case VALUE_INT32: EXPECT_EQ(got.v32, expected.v32); break;
        case VALUE_INT64: EXPECT_EQ(got.v64, expected.v64); break;
        case VALUE_PTR: EXPECT_EQ(got.ptr, expected.ptr); break;
        case VALUE_ARRAY: {
            ASSERT_EQ(got.pRefArray->rowCount, 3);
            // The owner must be the value passed in, not a temporary used while reading.
            EXPECT_EQ(got.pRefArray->owner, &got);
            EXPECT_EQ(got.pRefArray->rows[1].length, 0);
            EXPECT_EQ(Array_GetReadableElement(&got, 0)->val, 4.0);
            const RValue* n = Array_GetReadableElement(&got, 1);
            ASSERT_EQ(n->Kind(), VALUE_ARRAY);
            EXPECT_STREQ(RValue_GetText(Array_GetReadableElement(n, 0)), "n");
            EXPECT_EQ(Array_GetReadableElement(&got, 2 * ARRAY_INDEX_STRIDE + 1)->v32, -123456);
            break;
        }
        default: EXPECT_EQ(got.v64, 0); break;
        }
    }
    EXPECT_EQ(s.pos, s.bytes.size());
}

TEST(ValueSerialise, BadCountsFailWithoutHarm) {
    // A negative count and the largest one, each with no data behind it.
    const int32_t rowsCases[] = {-1, 0x7FFFFFFF};
    for (int32_t rows : rowsCases) {
        Stream s;
        s.WriteS32(VALUE_ARRAY);
        s.WriteS32(rows);
        RValue got;
        EXPECT_FALSE(RValue_Deserialise(&got, &s));
        EXPECT_EQ(got.Kind(), VALUE_ARRAY);  // a valid, empty array that releases cleanly
    }
    Stream s;
    s.WriteS32(VALUE_ARRAY);
    s.WriteS32(1);
    // The row count is valid and the row's length is not, so the failure comes after the array has
    // been started, and `got` must still be releasable at the end of the scope.
    s.WriteS32(-5);
    RValue got;
    EXPECT_FALSE(RValue_Deserialise(&got, &s));
}
