// Copy-on-write arrays: growth, sharing, bounds and the read paths that must not change an array.
#include <gtest/gtest.h>
#include <string>
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"

namespace {
constexpr int32_t Idx(int32_t row, int32_t col) { return row * ARRAY_INDEX_STRIDE + col; }

// Fatal errors end the game, not the test process, and their message is kept for checking.
struct ArrayTest : ::testing::Test {
    void SetUp() override { Runner_SetHeadless(true); Runner_SetLaunchedByPlayer(true); Error_ResetState(); Array_ClearRangeError(); }
    void TearDown() override { Error_ResetState(); }
    static std::string TakeError() {
        std::string s = Error_LastMessage();
        Error_ResetState();
        return s;
    }
};

RValue Store(RValue* target, int32_t index, double d) {
    RValue v(d);
    Array_SetValue(target, &v, index);
    return v;
}
}  // namespace

TEST_F(ArrayTest, StoreOutsideGrowsZeroFilled) {
    RValue v(7.0);
    RValue s;
    RValue_SetString(&s, "x");
    Array_SetValue(&v, &s, Idx(3, 5));
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    RefArray* a = v.pRefArray;
    ASSERT_EQ(a->rowCount, 4);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(a->rows[r].length, 0);
        EXPECT_EQ(a->rows[r].cells, nullptr);
    }
    ASSERT_EQ(a->rows[3].length, 6);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(a->rows[3].cells[c].Kind(), VALUE_REAL);
        EXPECT_EQ(a->rows[3].cells[c].val, 0.0);
    }
    EXPECT_STREQ(RValue_GetText(&a->rows[3].cells[5]), "x");
    EXPECT_EQ(s.pRefString->refCount, 2);
    // Growing a row keeps what was before.
    Store(&v, Idx(3, 9), 9);
    EXPECT_STREQ(RValue_GetText(&a->rows[3].cells[5]), "x");
    EXPECT_EQ(a->rows[3].length, 10);
}

TEST_F(ArrayTest, CopyOnWriteAfterAssignment) {
    RValue a;
    Store(&a, 0, 1);
    RValue b;
    b = a;
    EXPECT_EQ(a.pRefArray, b.pRefArray);
    Store(&b, 0, 2);
    ASSERT_NE(a.pRefArray, b.pRefArray);
    EXPECT_EQ(a.pRefArray->rows[0].cells[0].val, 1.0);
    EXPECT_EQ(b.pRefArray->rows[0].cells[0].val, 2.0);
    EXPECT_EQ(b.pRefArray->owner, &b);
    EXPECT_EQ(a.pRefArray->refCount, 1);
    RefArray* before = a.pRefArray;
    Store(&a, 0, 3);  // owner writes in place
    EXPECT_EQ(a.pRefArray, before);
    EXPECT_EQ(b.pRefArray->rows[0].cells[0].val, 2.0);
}

TEST_F(ArrayTest, OwnerWritesInPlaceWhileShared) {
    RValue a;
    Store(&a, 0, 1);
    RValue b(a);
    Store(&a, 0, 5);
    EXPECT_EQ(a.pRefArray, b.pRefArray);  // the owner may write in place; b sees it
    EXPECT_EQ(b.pRefArray->rows[0].cells[0].val, 5.0);
}

TEST_F(ArrayTest, SoleHolderWritesInPlace) {
    RValue a;
    Store(&a, 0, 1);
    RValue b(a);
    RValue_ReleaseToUndefined(&a);  // the owner goes; b is now the only holder but not the owner
    EXPECT_EQ(b.pRefArray->owner, nullptr);
    RefArray* arr = b.pRefArray;
    Store(&b, 1, 4);
    EXPECT_EQ(b.pRefArray, arr);
    EXPECT_EQ(arr->owner, &b);
}

TEST_F(ArrayTest, NegativeIndicesStoreNothing) {
    RValue v;
    Store(&v, -1, 1);
    EXPECT_EQ(v.pRefArray->rowCount, 1);
    EXPECT_EQ(Array_RangeError().flag, 1);
    EXPECT_EQ(Array_RangeError().row, 0);
    EXPECT_EQ(Array_RangeError().column, -1);
    EXPECT_EQ(Array_RangeError().rowCount, 1);
    EXPECT_EQ(Array_RangeError().rowLength, 0);

    Array_ClearRangeError();
    Store(&v, -32000, 1);
    EXPECT_EQ(v.pRefArray->rowCount, 1);
    EXPECT_EQ(Array_RangeError().row, -1);
    EXPECT_EQ(Array_RangeError().column, 0);
    EXPECT_EQ(Array_RangeError().rowLength, -1);
    EXPECT_EQ(Array_GetWritableElement(&v, -5), nullptr);
}

TEST_F(ArrayTest, ReadsOfVariableAccess) {
    RValue slot;
    Store(&slot, Idx(0, 1), 6);
    RValue out;
    EXPECT_TRUE(Array_GetElement(&out, &slot, ARRAY_INDEX_WHOLE));
    EXPECT_EQ(out.pRefArray, slot.pRefArray);
    EXPECT_EQ(slot.pRefArray->refCount, 2);

    EXPECT_TRUE(Array_GetElement(&out, &slot, 1));
    EXPECT_EQ(out.val, 6.0);
    EXPECT_EQ(slot.pRefArray->refCount, 1);

    RValue_SetString(&out, "old");
    EXPECT_FALSE(Array_GetElement(&out, &slot, Idx(2, 0)));
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(Array_RangeError().row, 2);
    EXPECT_EQ(Array_RangeError().rowCount, 1);
    EXPECT_EQ(Array_RangeError().rowLength, -1);
    EXPECT_EQ(slot.pRefArray->rowCount, 1);  // reads never grow

    RValue notArray(3.0);
    EXPECT_TRUE(Array_GetElement(&out, &notArray, 0));
    EXPECT_EQ(TakeError(), "trying to index a variable which is not an array");
    EXPECT_EQ(out.val, 3.0);
}

TEST_F(ArrayTest, NestedReadSharesTheInnerArray) {
    RValue inner;
    Store(&inner, 0, 1);
    RValue outer;
    Array_SetValue(&outer, &inner, 0);
    RValue out;
    Array_GetElement(&out, &outer, 0);
    EXPECT_EQ(out.pRefArray, inner.pRefArray);
    EXPECT_EQ(inner.pRefArray->refCount, 3);
}

TEST_F(ArrayTest, CompiledCodeIndexing) {
    RValue v;
    Store(&v, 0, 1);
    ASSERT_NE(v[0], nullptr);
    EXPECT_EQ(v[0]->val, 1.0);
    EXPECT_EQ(v[Idx(2, 0)], nullptr);
    EXPECT_EQ(TakeError(), "first index out of bounds request 2 maximum size is 1");
    EXPECT_EQ(v[Idx(0, 3)], nullptr);
    EXPECT_EQ(TakeError(), "second index out of bounds request 0,3 maximum size is 1");
    EXPECT_EQ(v[-1], nullptr);
    EXPECT_EQ(TakeError(), "second index out of bounds request 0,-1 maximum size is 1");
    RValue n(2.0);
    EXPECT_EQ(n[0], &n);
    EXPECT_EQ(TakeError(), "trying to index variable that is not an array");
}

TEST_F(ArrayTest, ReadingAnArgumentNeverGrowsOrCopies) {
    // A shared array whose holder is not the owner, and an empty one.
    RValue owner;
    Store(&owner, 0, 2.5);
    RValue arg(owner);
    RefArray* arr = owner.pRefArray;
    EXPECT_EQ(RValue_ToReal(&arg), 2.5);
    EXPECT_EQ(RValue_ToInt32(&arg), 2);
    EXPECT_TRUE(RValue_ToBool(&arg));
    EXPECT_EQ(arg.pRefArray, arr);
    EXPECT_EQ(arr->refCount, 2);
    EXPECT_EQ(arr->owner, &owner);

    RValue empty;
    RValue ignored(1.0);
    Array_SetValue(&empty, &ignored, -1);  // an array with one empty row
    EXPECT_EQ(RValue_ToReal(&empty), 0.0);
    EXPECT_EQ(empty.pRefArray->rows[0].length, 0);
    EXPECT_EQ(Array_GetReadableElement(&empty, 0), nullptr);
    EXPECT_EQ(empty.pRefArray->rows[0].length, 0);

    // [0][0] holding the array itself converts as 0 instead of looping.
    RValue self;
    Store(&self, 0, 1);
    Array_SetValue(&self, &self, 0);
    EXPECT_EQ(RValue_ToReal(&self), 0.0);
    // Break the cycle so the array can be freed.
    RValue zero(0.0);
    Array_SetElement(&self, &zero, 0);
}

TEST_F(ArrayTest, StoringACellOfTheSameGrowingRow) {
    RValue v;
    RValue s;
    RValue_SetString(&s, "moved");
    Array_SetValue(&v, &s, 0);
    RValue_ReleaseToUndefined(&s);
    // The source cell lives in the row that grows and moves.
    Array_SetElement(&v, &v.pRefArray->rows[0].cells[0], 1000);
    EXPECT_STREQ(RValue_GetText(&v.pRefArray->rows[0].cells[1000]), "moved");
    EXPECT_EQ(v.pRefArray->rows[0].cells[0].pRefString->refCount, 2);
}

TEST_F(ArrayTest, UnsetArgumentToTheReadAccessor) {
    RValue unset;
    unset.kind = VALUE_UNSET;
    EXPECT_EQ(Array_GetReadableElement(&unset, 0), nullptr);
    EXPECT_EQ(TakeError(), "ARRAY argument is unset");
}

// With the pools on (as the runner runs), a large array dropped and built again gets its row blocks back
// from the memory manager's kept blocks; what the new array did not store still reads 0, never the old
// array's cells, whether the row grew cell by cell or jumped past a gap.
TEST_F(ArrayTest, ARebuiltLargeArrayReadsOnlyItsOwnCells) {
    const bool wasPlain = MemoryManager_PlainMalloc();
    MemoryManager_SetPlainMalloc(false);
    MemoryManager_EnablePools();
    constexpr int32_t kCells = 20000;  // one row; its last blocks are large ones
    {
        RValue a(0.0);
        for (int32_t i = 0; i < kCells; ++i) Store(&a, i, 1.0 + i);
    }
    ASSERT_GT(MemoryManager_KeptBytes(), 0) << "the dropped rows' large blocks are kept";
    struct Case {
        const char* what;
        int32_t step;  // every step-th cell is stored, the others are never written
    };
    for (const Case& c : {Case{"every other cell", 2}, Case{"every 5000th cell", 5000}}) {
        SCOPED_TRACE(c.what);
        RValue a(0.0);
        for (int32_t i = 0; i < kCells; i += c.step) Store(&a, i, -1.0);
        Store(&a, kCells - 1, -1.0);
        const ArrayRow& row = a.pRefArray->rows[0];
        ASSERT_EQ(row.length, kCells);
        for (int32_t i = 0; i < kCells; ++i) {
            const bool stored = i % c.step == 0 || i == kCells - 1;
            ASSERT_EQ(row.cells[i].Kind(), VALUE_REAL) << i;
            ASSERT_EQ(row.cells[i].val, stored ? -1.0 : 0.0) << i;
        }
    }
    MemoryManager_SetPlainMalloc(wasPlain);
}
