// Copy-on-write arrays: creation, sharing, growth, element access and release.
#include "core/ref_array.h"
#include "core/error_report.h"
#include "core/gc_arrays.h"
#include "core/memory_manager.h"
#include <bit>
#include <cstring>


static void SetRangeError(int32_t row, int32_t column, const RefArray* a) {
    VM_InlineContext().rangeError = {1, row, column, a ? a->rowCount : 0,
                                    (a && row >= 0 && row < a->rowCount) ? a->rows[row].length : -1};
}

// Cells a row's block holds for a length: the next power of two, so that filling a row one cell at a
// time moves it O(log n) times instead of once per cell. Every row block is sized by this rule.
static size_t RowRoom(int32_t length) { return std::bit_ceil(static_cast<uint32_t>(length)); }

RefArray* RefArray_New(RValue* owner) {
    RefArray* a = static_cast<RefArray*>(QD_ALLOC(sizeof(RefArray), true));
    a->refCount = 1;
    a->owner = owner;
    return a;
}

RefArray* RefArray_CopyForWrite(RefArray* src, RValue* newOwner) {
    RefArray* a = RefArray_New(newOwner);
    a->rowCount = src->rowCount;
    if (src->rowCount > 0) {
        a->rows = static_cast<ArrayRow*>(QD_ALLOC(sizeof(ArrayRow) * static_cast<size_t>(src->rowCount), true));
        for (int32_t r = 0; r < src->rowCount; ++r) {
            const ArrayRow& from = src->rows[r];
            if (from.length <= 0) continue;
            ArrayRow& to = a->rows[r];
            to.length = from.length;
            to.cells = static_cast<RValue*>(QD_ALLOC(sizeof(RValue) * RowRoom(from.length), true));
            for (int32_t c = 0; c < from.length; ++c) {
                RValue* cell = &to.cells[c];  // zero bytes: a valid number 0
                cell->flags = from.cells[c].flags;
                cell->kind = from.cells[c].kind;
                cell->CopyPayloadFrom(from.cells[c]);
            }
        }
    }
    // The caller copies only shared arrays: the source keeps at least one reference.
    RefCount_Drop(src->refCount);
    return a;
}

bool RefArray_Release(RefArray* a, RValue* holder) {
    if (a->owner == holder) a->owner = nullptr;
    if (!RefCount_Drop(a->refCount)) return false;
    for (int32_t r = 0; r < a->rowCount; ++r) {
        ArrayRow& row = a->rows[r];
        for (int32_t c = 0; c < row.length; ++c) RValue_ReleaseToUndefined(&row.cells[c]);
        if (row.cells) QD_FREE(row.cells);
    }
    if (a->rows) QD_FREE(a->rows);
    QD_FREE(a);
    return true;
}

void RefArray_EnsureRows(RefArray* a, int32_t rowCount) {
    if (rowCount <= a->rowCount) return;
    a->rows = static_cast<ArrayRow*>(a->rows ? QD_REALLOC(a->rows, sizeof(ArrayRow) * static_cast<size_t>(rowCount))
                                             : QD_ALLOC(sizeof(ArrayRow) * static_cast<size_t>(rowCount), true));
    // Reallocation zero-fills growth in the real manager; the plain-malloc form may not, so clear here.
    memset(static_cast<void*>(a->rows + a->rowCount), 0, sizeof(ArrayRow) * static_cast<size_t>(rowCount - a->rowCount));
    a->rowCount = rowCount;
}

RValue* RefArray_EnsureCell(RefArray* a, int32_t row, int32_t column) {
    if (row < 0 || column < 0) return nullptr;
    RefArray_EnsureRows(a, row + 1);
    ArrayRow& r = a->rows[row];
    if (column >= r.length) {
        const int32_t n = column + 1;
        if (!r.cells) r.cells = static_cast<RValue*>(QD_ALLOC(sizeof(RValue) * RowRoom(n), true));
        else if (size_t(n) > RowRoom(r.length)) {
            // Only the cells in use move; the room past them is zeroed as it comes into use (below), so the
            // new block is not zeroed first (a reallocation would zero all of it, then copy over most).
            RValue* grown = static_cast<RValue*>(QD_ALLOC(sizeof(RValue) * RowRoom(n), false));
            if (!grown) return nullptr;  // the row stays as it was
            memcpy(static_cast<void*>(grown), static_cast<const void*>(r.cells), sizeof(RValue) * static_cast<size_t>(r.length));
            QD_FREE(r.cells);
            r.cells = grown;
        }
        memset(static_cast<void*>(r.cells + r.length), 0, sizeof(RValue) * static_cast<size_t>(n - r.length));
        r.length = n;
    }
    return &r.cells[column];
}

static bool IsArray(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_ARRAY; }

// Makes v hold an array it may write: a new one when it holds none, a private copy when shared.
static RefArray* WritableArray(RValue* v) {
    if (!IsArray(v) || !v->pRefArray) {
        if (!IsArray(v)) RValue_ReleaseToUndefined(v);
        v->kind = VALUE_ARRAY;
        v->flags = 0;
        v->pRefArray = RefArray_New(v);
        GC_NoteArrayStored();  // a new array under the current owner
        return v->pRefArray;
    }
    RefArray* a = v->pRefArray;
    if (a->owner != v && std::atomic_ref<int32_t>(a->refCount).load(std::memory_order_acquire) != 1)
        v->pRefArray = a = RefArray_CopyForWrite(a, v);
    return a;
}

RValue* Array_GetWritableElement(RValue* v, int32_t index) {
    RefArray* a = WritableArray(v);
    int32_t row, column;
    Array_SplitIndex(index, &row, &column);
    if (row >= a->rowCount) RefArray_EnsureRows(a, row + 1);
    return RefArray_EnsureCell(a, row, column);
}

RValue* Array_GetReadableElement(const RValue* v, int32_t index) {
    if ((v->kind & KIND_MASK) == VALUE_UNSET) {
        Error_Fatal("ARRAY argument is unset");
        return nullptr;
    }
    if (!IsArray(v) || !v->pRefArray) return nullptr;
    const RefArray* a = v->pRefArray;
    int32_t row, column;
    Array_SplitIndex(index, &row, &column);
    if (row < 0 || row >= a->rowCount || column < 0 || column >= a->rows[row].length) return nullptr;
    return &a->rows[row].cells[column];
}

bool Array_GetElement(RValue* out, RValue* slot, int32_t index) {
    if (IsArray(slot)) {
        RefArray* a = slot->pRefArray;
        if (a && !a->owner) a->owner = slot;
        if (index == ARRAY_INDEX_WHOLE) {
            *out = *slot;
            return true;
        }
        int32_t row, column;
        Array_SplitIndex(index, &row, &column);
        if (a && row >= 0 && row < a->rowCount && column >= 0 && column < a->rows[row].length) {
            *out = a->rows[row].cells[column];
            return true;
        }
        SetRangeError(row, column, a);
        RValue_ReleaseToUndefined(out);
        out->kind = VALUE_REAL;
        return false;
    }
    if (index != ARRAY_INDEX_WHOLE) Error_Fatal("trying to index a variable which is not an array");
    *out = *slot;
    return true;
}

void Array_SetElement(RValue* v, const RValue* value, int32_t index) {
    // The value may sit in a row that grows (moves) below: work from its 16 bytes as they stand now.
    alignas(RValue) unsigned char snapshot[sizeof(RValue)];
    memcpy(snapshot, static_cast<const void*>(value), sizeof snapshot);
    value = reinterpret_cast<const RValue*>(snapshot);
    RefArray* a = v->pRefArray;
    int32_t row, column;
    Array_SplitIndex(index, &row, &column);
    if (row >= a->rowCount) RefArray_EnsureRows(a, row + 1);
    RValue* cell = RefArray_EnsureCell(a, row, column);
    if (!cell) {
        SetRangeError(row, column, a);
        return;
    }
    *cell = *value;  // assignment keeps a source that lives inside the cell's old content alive
}

void Array_SetValue(RValue* target, const RValue* value, int32_t index) {
    if (index == ARRAY_INDEX_WHOLE) {
        if (IsArray(target) && IsArray(value) && value->pRefArray && !value->pRefArray->owner)
            value->pRefArray->owner = const_cast<RValue*>(value);
        *target = *value;
        if (IsArray(target)) GC_NoteArrayStored();
        return;
    }
    if (!IsArray(target)) {
        RValue_ReleaseToUndefined(target);
        target->kind = VALUE_ARRAY;
        target->pRefArray = RefArray_New(target);
        GC_NoteArrayStored();  // a new array under the current owner
    } else if (!target->pRefArray) {
        target->pRefArray = RefArray_New(target);
        GC_NoteArrayStored();
    } else if (target->pRefArray->owner != target &&
               std::atomic_ref<int32_t>(target->pRefArray->refCount).load(std::memory_order_acquire) != 1) {
        target->pRefArray = RefArray_CopyForWrite(target->pRefArray, target);
    }
    if (!target->pRefArray->owner) target->pRefArray->owner = target;
    Array_SetElement(target, value, index);
}

RValue* RValue::operator[](int32_t index) {
    if (!IsArray(this) || !pRefArray) {
        Error_Fatal("trying to index variable that is not an array");
        return this;
    }
    RefArray* a = pRefArray;
    if (!a->owner) a->owner = this;
    int32_t row, column;
    Array_SplitIndex(index, &row, &column);
    if (row < 0 || row >= a->rowCount) {
        Error_Fatal("first index out of bounds request %d maximum size is %d", row, a->rowCount);
        return nullptr;
    }
    if (column < 0 || column >= a->rows[row].length) {
        Error_Fatal("second index out of bounds request %d,%d maximum size is %d", row, column, a->rows[row].length);
        return nullptr;
    }
    return &a->rows[row].cells[column];
}
