// Copy-on-write two-dimensional arrays held by array values (RefArray, ArrayRow: value.h).
// Cell [i][j] is addressed by the combined index i * 32000 + j; INT32_MIN means the whole value.
#pragma once
#include "core/vm_inline_context.h"
#include "core/value.h"

constexpr int32_t ARRAY_INDEX_STRIDE = 32000;
constexpr int32_t ARRAY_INDEX_WHOLE = INT32_MIN;

// The last indexed access that fell outside an array (every indexed access of the interpreter clears and
// tests it in line). Only set by the array code; readers clear the flag.
inline const ArrayRangeErrorRecord& Array_RangeError() { return VM_InlineContext().rangeError; }
// Forgets the last range error (its reader does, before the access it checks).
inline void Array_ClearRangeError() { VM_InlineContext().rangeError = {}; }
inline void Array_ClearRangeErrorFlag() { VM_InlineContext().rangeError.flag = 0; }

// Row and column of a combined index (truncating division: -1 is [0][-1], -32000 is [-1][0]).
inline void Array_SplitIndex(int32_t index, int32_t* row, int32_t* column) {
    // (a one-dimensional array's index, the common case, needs no division)
    if (__builtin_expect(uint32_t(index) < uint32_t(ARRAY_INDEX_STRIDE), 1)) {
        *row = 0;
        *column = index;
        return;
    }
    *row = index / ARRAY_INDEX_STRIDE;
    *column = index % ARRAY_INDEX_STRIDE;
}

RefArray* RefArray_New(RValue* owner);
RefArray* RefArray_CopyForWrite(RefArray* source, RValue* newOwner);
// Drops one reference (the value's owner title with it); frees the array at the last one.
// Returns true when the array was freed.
bool RefArray_Release(RefArray* array, RValue* holder);
// Grows the row table / a row (zero-filled cells); never shrinks.
void RefArray_EnsureRows(RefArray* array, int32_t rowCount);
RValue* RefArray_EnsureCell(RefArray* array, int32_t row, int32_t column);

// Write accessor: makes the value an array, copies a shared array, grows; null for a negative index.
RValue* Array_GetWritableElement(RValue* v, int32_t combinedIndex);
// Read accessor that never grows, copies or changes ownership; null outside the array.
RValue* Array_GetReadableElement(const RValue* v, int32_t combinedIndex);
// Read of variable access; false (out = number 0, the range error set) outside the array.
bool Array_GetElement(RValue* out, RValue* slot, int32_t combinedIndex);
// Write of variable access (index or ARRAY_INDEX_WHOLE).
void Array_SetValue(RValue* target, const RValue* value, int32_t combinedIndex);
// Store into an array value that holds a header.
void Array_SetElement(RValue* arrayValue, const RValue* value, int32_t combinedIndex);
