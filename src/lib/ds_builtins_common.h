// Shared helpers of the data-structure built-in handlers (their own .cpp files only).
#pragma once
#include "core/memory_manager.h"
#include "core/value_convert.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"

namespace ds_builtin {

// The structure an index argument names, or null after the shared report.
template <typename T>
inline T* Get(const DsIndexTable<T>& table, const RValue* args, int index, int argc) {
    T* p = table.Get(BuiltinArgs{args, argc}.At(index).Int());
    if (!p) Ds_ReportBadIndex();
    return p;
}

// A value handed out of a list or map: a copy without the nesting marks; undefined for none.
inline void ResultNoMarks(RValue& result, const RValue* v) {
    if (!v) {
        RValue_SetUndefined(&result);
        return;
    }
    result = *v;
    result.kind &= KIND_MASK;
}
inline void ResultCopy(RValue& result, const RValue* v) {
    if (v) result = *v;
    else RValue_SetUndefined(&result);
}
// Takes over a new memory-manager text as a string result.
inline void ResultText(RValue& result, char* text) {
    RValue_SetString(&result, text ? text : "");
    MemoryManager_Free(text);
}
// The legacy flag of the text readers: only with exactly three arguments.
inline bool LegacyFlag(const RValue* args, int argc) { return argc == 3 && BuiltinArgs{args, argc}.At(2).Int() > 0; }
inline const RValue& Arg(const RValue* args, int index, int argc) {
    static const RValue kUnset = [] { RValue v; v.kind = VALUE_UNSET; return v; }();
    return (args && index >= 0 && index < argc) ? args[index] : kUnset;
}

// The built-ins every kind of structure has (ds_<kind>_clear, _copy, _size, _empty, _write, _read), over the
// kind's table; the structure is the first argument.
template <typename T>
void StructClear(const DsIndexTable<T>& table, const RValue* args, int argc) {
    if (T* s = Get(table, args, 0, argc)) s->Clear();
}
// ds_list_add, ds_stack_push and ds_queue_enqueue: every argument after the first goes into the structure
// the first names, which is looked up again for each. Without a value to store nothing happens, reported
// as a bad index when reportNoValue is set.
template <typename T, typename Store>
void StoreEach(const DsIndexTable<T>& table, const RValue* args, int argc, bool reportNoValue, Store store) {
    if (argc < 2) {
        if (reportNoValue) Ds_ReportBadIndex();
        return;
    }
    const int32_t index = BuiltinArgs{args, argc}.Int();
    for (int i = 1; i < argc; ++i) {
        T* s = table.Get(index);
        if (!s) {
            Ds_ReportBadIndex();
            return;
        }
        store(s, args[i]);
    }
}
// The second argument's content into the first.
template <typename T>
void StructCopy(const DsIndexTable<T>& table, const RValue* args, int argc) {
    T* dst = Get(table, args, 0, argc);
    if (!dst) return;
    T* src = Get(table, args, 1, argc);
    if (!src) return;
    dst->Copy(src);
}
template <typename T>
void StructSize(RValue& result, const DsIndexTable<T>& table, const RValue* args, int argc) {
    if (T* s = Get(table, args, 0, argc)) RValue_SetReal(&result, s->Size());
}
template <typename T>
void StructEmpty(RValue& result, const DsIndexTable<T>& table, const RValue* args, int argc) {
    if (T* s = Get(table, args, 0, argc)) RValue_SetReal(&result, s->IsEmpty() ? 1.0 : 0.0);
}
// The value one of the structure's readers (pop, head, find_min ...) hands back, copied; undefined when none.
template <typename T, typename Reader>
void StructTake(RValue& result, const DsIndexTable<T>& table, const RValue* args, int argc, Reader reader) {
    if (T* s = Get(table, args, 0, argc)) ResultCopy(result, (s->*reader)());
}
template <typename T>
void StructWrite(RValue& result, const DsIndexTable<T>& table, const RValue* args, int argc) {
    if (T* s = Get(table, args, 0, argc)) ResultText(result, s->Write());
}
// The text in the second argument read into the structure; a third argument is the legacy flag.
template <typename T>
void StructRead(const DsIndexTable<T>& table, const RValue* args, int argc) {
    T* s = Get(table, args, 0, argc);
    if (!s) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    s->Read(text, LegacyFlag(args, argc));
}

}  // namespace ds_builtin

// ds_<kind>_clear, _copy, _size, _empty and _write: the built-ins every list-like structure has alike,
// over its index table.
#define DS_SHARED_BUILTINS(kind, Table)                                                          \
    QD_BUILTIN(F_ds_##kind##_clear) { ds_builtin::StructClear(Table(), args, argc); }           \
    QD_BUILTIN(F_ds_##kind##_copy) { ds_builtin::StructCopy(Table(), args, argc); }             \
    QD_BUILTIN(F_ds_##kind##_size) { ds_builtin::StructSize(result, Table(), args, argc); }     \
    QD_BUILTIN(F_ds_##kind##_empty) { ds_builtin::StructEmpty(result, Table(), args, argc); }   \
    QD_BUILTIN(F_ds_##kind##_write) { ds_builtin::StructWrite(result, Table(), args, argc); }
