/*
 * Tests and names the kind of a script value, converts values between kinds, and creates,
 * measures, reads, writes, copies and compares arrays. The built-ins take their arguments from
 * args and hand an answer back through result; storing, growing and converting are left to the
 * core functions. Two indices are packed by Combine into the single index that the one-index path
 * uses, and the six set built-ins share ArrayStore. Element reads report through one shared
 * range-error record, so it is cleared around them to keep one call's error from being taken for
 * another's.
 */
#include "lib/fn_types.h"

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/value_text.h"
#include "core/vm_exec.h"

#include <cstring>

namespace {
// Type tests compare the whole kind word: a value carrying marks in the upper bits matches none.
inline void KindTest(RValue& result, int argc, const RValue* args, uint32_t kind) {
    // The count is tested before args[0] is read, so a call without arguments answers 0.0.
    const bool match = argc > 0 && args[0].kind == kind;
    RValue_SetReal(&result, match ? 1.0 : 0.0);
}

// The whole kind word must match, so an array value carrying marks is refused here, as is one with
// no array behind it.
inline bool HoldsArray(const RValue& v) { return v.kind == VALUE_ARRAY && v.pRefArray != nullptr; }

// i * 32000 + j in wrapping 32-bit arithmetic (indices far outside any array stay outside it).
inline int32_t Combine(int32_t i, int32_t j) {
    // Row 2, column 5 becomes 2 * 32000 + 5 = 64005. The unsigned casts matter because signed
    // overflow is undefined in C++.
    return static_cast<int32_t>(static_cast<uint32_t>(i) * static_cast<uint32_t>(ARRAY_INDEX_STRIDE) + static_cast<uint32_t>(j));
}

inline const RValue& ArgOrUnset(int argc, const RValue* args, int i) {
    // Built once and kept for the program's life, so the returned reference stays valid after the
    // call.
    static const RValue unset = [] { RValue v; v.kind = VALUE_UNSET; return v; }();
    return i < argc ? args[i] : unset;
}
}  // namespace

QD_BUILTIN(F_IsReal) { KindTest(result, argc, args, VALUE_REAL); }
QD_BUILTIN(F_IsString) { KindTest(result, argc, args, VALUE_STRING); }
QD_BUILTIN(F_IsArray) { KindTest(result, argc, args, VALUE_ARRAY); }
QD_BUILTIN(F_IsPtr) { KindTest(result, argc, args, VALUE_PTR); }
QD_BUILTIN(F_IsVec3) { KindTest(result, argc, args, VALUE_VEC3); }
QD_BUILTIN(F_IsUndefined) { KindTest(result, argc, args, VALUE_UNDEFINED); }
QD_BUILTIN(F_IsInt32) { KindTest(result, argc, args, VALUE_INT32); }
QD_BUILTIN(F_IsVec4) { KindTest(result, argc, args, VALUE_VEC4); }
QD_BUILTIN(F_IsMatrix) { KindTest(result, argc, args, VALUE_VEC44); }
QD_BUILTIN(F_IsInt64) { KindTest(result, argc, args, VALUE_INT64); }
QD_BUILTIN(F_IsBool) { KindTest(result, argc, args, VALUE_BOOL); }

QD_BUILTIN(F_TypeOf) {
    const RValue& v = ArgOrUnset(argc, args, 0);
    // Marks in the upper bits make a kind word that names no kind.
    const char* name = (v.kind & ~KIND_MASK) ? "unknown" : RValue_KindName(&v);
    RValue_SetString(&result, name);
}

// ---- conversions ----

char* Value_ToNewText(const RValue* v) { return RValue_ToNewText(v, 256); }

QD_BUILTIN(F_Real) {
    const RValue& v = ArgOrUnset(argc, args, 0);
    // A real is assigned whole instead of being rebuilt from its number; its kind word may carry
    // marks, which the masked test lets through.
    if ((v.kind & KIND_MASK) == VALUE_REAL) {
        result = v;
        return;
    }
    RValue_SetReal(&result, RValue_ToReal(&v));
}

QD_BUILTIN(F_Bool) {
    RValue_SetBool(&result, RValue_ToBool(&ArgOrUnset(argc, args, 0)));
}

QD_BUILTIN(F_Int64) {
    RValue_SetInt64(&result, RValue_ToInt64(&ArgOrUnset(argc, args, 0)));
}

QD_BUILTIN(F_Ptr) {
    // The pointer is read before result is released, so the order holds even if result and the
    // argument are the same value.
    const intptr_t p = RValue_ToPtr(&ArgOrUnset(argc, args, 0));
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    result.ptr = reinterpret_cast<void*>(p);
}

QD_BUILTIN(F_String) {
    // This function owns the text and must free it once the result is set.
    char* text = Value_ToNewText(&ArgOrUnset(argc, args, 0));
    RValue_SetString(&result, text);
    QD_FREE(text);
}

// ---- arrays ----

QD_BUILTIN(F_ArrayCreate) {
    const int32_t n = BuiltinArgs{args, argc}.Int();
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_ARRAY;
    result.pRefArray = RefArray_New(&result);
    // A count of zero or less still yields an array, with nothing stored in it.
    if (n < 1) return;
    if (argc < 2) {
        const RValue zero(0.0);
        // Without a fill value there is one store, at the last index: 4 for n = 5. The elements
        // below it are left to Array_SetElement.
        Array_SetElement(&result, &zero, n - 1);
        return;
    }
    // Runs from the highest index down (2, 1, 0 for n = 3), so the first store already asks for
    // the full length.
    for (int32_t i = n - 1; i >= 0; --i) Array_SetElement(&result, &args[1], i);
}

QD_BUILTIN(F_ArrayLength1D) {
    double n = 0.0;
    // Marks are masked off here, unlike in HoldsArray. Anything that is not an array, or has no
    // rows, measures 0.
    if (argc > 0 && (args[0].kind & KIND_MASK) == VALUE_ARRAY && args[0].pRefArray) {
        const RefArray* a = args[0].pRefArray;
        if (a->rows && a->rowCount > 0) n = a->rows[0].length;
    }
    RValue_SetReal(&result, n);
}

QD_BUILTIN(F_ArrayLength2D) {
    double n = 0.0;
    const int32_t i = BuiltinArgs{args, argc}.At(1).Int();
    if (argc > 0 && (args[0].kind & KIND_MASK) == VALUE_ARRAY && args[0].pRefArray) {
        const RefArray* a = args[0].pRefArray;
        // A row number outside the array gives length 0, not an error.
        if (i >= 0 && i < a->rowCount) n = a->rows[i].length;
    }
    RValue_SetReal(&result, n);
}

QD_BUILTIN(F_ArrayHeight2D) {
    double n = 0.0;
    // Exactly one argument is required; with more, the answer is 0.
    if (argc == 1 && (args[0].kind & KIND_MASK) == VALUE_ARRAY && args[0].pRefArray) n = args[0].pRefArray->rowCount;
    RValue_SetReal(&result, n);
}

QD_BUILTIN(F_ArrayGet) {
    const int32_t index = BuiltinArgs{args, argc}.At(1).Int();
    if (argc < 1 || !HoldsArray(args[0])) {
        RValue_SetUndefined(&result);
        return;
    }
    // The record is shared, so it is cleared first: a flag found after the read then belongs to
    // this read.
    Array_ClearRangeError();
    if (!Array_GetElement(&result, &args[0], index) || Array_RangeError().flag) {
        const ArrayRangeErrorRecord& e = Array_RangeError();
        Error_Fatal("array_get :: Index [%d,%d] out of range [%d,%d]", e.row, e.column, e.rowCount, e.rowLength);
    }
}

QD_BUILTIN(F_ArrayGet2D) {
    // On a wrong argument count or a non-array, result stays as the caller left it.
    if (argc != 3 || !HoldsArray(args[0])) return;
    const int32_t i = BuiltinArgs{args, argc}.At(1).Int();
    const int32_t j = BuiltinArgs{args, argc}.At(2).Int();
    Array_GetElement(&result, &args[0], Combine(i, j));
    Array_ClearRangeError();  // an element outside reads as 0 and is not reported here
}

namespace {
enum class SetMode { Plain, Pre, Post };

// The shared body of the set built-ins: stores into the very array the first argument refers to.
void ArrayStore(RValue& result, int argc, RValue* args, bool twoD, SetMode mode) {
    // The value is the last argument, after the array and one or two indices, so it sits at
    // position 2 or 3.
    const int wanted = twoD ? 4 : 3;
    const char* name = twoD ? "array_set_2d" : "array_set";
    if (argc < 1 || !HoldsArray(args[0])) {
        Error_Fatal("%s :: argument 0 is not an array", name);
        return;
    }
    // This check must precede the reads below, because args[wanted - 1] exists only when the count
    // is right.
    if (argc != wanted) {
        Error_Fatal("%s :: takes %d arguments", name, wanted);
        return;
    }
    int32_t index;
    if (twoD) index = Combine(BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int());
    else index = BuiltinArgs{args, argc}.At(1).Int();
    const RValue& value = args[wanted - 1];
    // The old element has to be read before the store overwrites it. Clearing the record
    // afterwards keeps a read outside the array from showing up as an error later.
    if (mode == SetMode::Post) {
        Array_GetElement(&result, &args[0], index);
        Array_ClearRangeError();
    }
    Array_SetElement(&args[0], &value, index);
    // Pre answers with the value just stored; Plain leaves result untouched.
    if (mode == SetMode::Pre) result = value;
}
}  // namespace

QD_BUILTIN(F_ArraySet) { ArrayStore(result, argc, args, false, SetMode::Plain); }
QD_BUILTIN(F_ArraySetPre) { ArrayStore(result, argc, args, false, SetMode::Pre); }
QD_BUILTIN(F_ArraySetPost) { ArrayStore(result, argc, args, false, SetMode::Post); }
QD_BUILTIN(F_ArraySet2D) { ArrayStore(result, argc, args, true, SetMode::Plain); }
QD_BUILTIN(F_ArraySet2DPre) { ArrayStore(result, argc, args, true, SetMode::Pre); }
QD_BUILTIN(F_ArraySet2DPost) { ArrayStore(result, argc, args, true, SetMode::Post); }

QD_BUILTIN(F_ArrayCopy) {
    if (argc != 5) {
        Error_Fatal("array_copy :: takes 5 arguments");
        return;
    }
    if (!HoldsArray(args[0])) {
        Error_Fatal("array_copy :: argument 0 is not an array");
        return;
    }
    if (!HoldsArray(args[2])) {
        Error_Fatal("array_copy :: argument 2 is not an array");
        return;
    }
    // The arguments are destination, destination index, source, source index and length.
    const int32_t destIndex = BuiltinArgs{args, argc}.At(1).Int();
    const int32_t srcIndex = BuiltinArgs{args, argc}.At(3).Int();
    const int32_t length = BuiltinArgs{args, argc}.At(4).Int();
    // Going backwards lets a range move up within one array: from 0 to 1 with length 3, the copies
    // are 2 to 3, 1 to 2, 0 to 1, and no element is overwritten before it is read. A length of
    // zero or less copies nothing.
    for (int32_t k = length - 1; k >= 0; --k) {
        // Summed in 64 bits, since 2147483647 + 1 would overflow an int32_t.
        const int64_t from = static_cast<int64_t>(srcIndex) + k;
        const int64_t to = static_cast<int64_t>(destIndex) + k;
        // Indices beyond the 32-bit range name no element.
        if (from > INT32_MAX || to > INT32_MAX) continue;
        const RValue* src = Array_GetReadableElement(&args[2], static_cast<int32_t>(from));
        // Where the source has no readable element, the destination element is left alone.
        if (src) Array_SetElement(&args[0], src, static_cast<int32_t>(to));
    }
}

#include "lib/ds_compare.h"

QD_BUILTIN(F_ArrayEquals) {
    // False is set up front, so each early return below already carries its answer.
    RValue_SetBool(&result, false);
    if (argc != 2) {
        Error_Fatal("array_equals :: takes 2 arguments");
        return;
    }
    if ((args[0].kind & KIND_MASK) != VALUE_ARRAY) {
        Error_Fatal("array_equals :: argument 0 is not an array");
        return;
    }
    if ((args[1].kind & KIND_MASK) != VALUE_ARRAY) {
        Error_Fatal("array_equals :: argument 1 is not an array");
        return;
    }
    const RefArray* a = args[0].pRefArray;
    const RefArray* b = args[1].pRefArray;
    // The same array, or two null ones, is equal without comparing any cell.
    if (a == b) {
        RValue_SetBool(&result, true);
        return;
    }
    // A null array counts as zero rows and so equals an empty one. It also keeps the loop from
    // touching a null pointer, as equal nonzero counts mean both arrays exist.
    const int32_t rowsA = a ? a->rowCount : 0;
    const int32_t rowsB = b ? b->rowCount : 0;
    if (rowsA != rowsB) return;
    for (int32_t i = 0; i < rowsA; ++i) {
        const ArrayRow& ra = a->rows[i];
        const ArrayRow& rb = b->rows[i];
        // Lengths are compared first so that j is a valid column in both rows.
        if (ra.length != rb.length) return;
        for (int32_t j = 0; j < ra.length; ++j)
            if (RValue_Compare(&rb.cells[j], &ra.cells[j], VM_CompareEpsilon()) != 0) return;
    }
    RValue_SetBool(&result, true);
}
