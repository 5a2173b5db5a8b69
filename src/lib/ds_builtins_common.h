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

}  // namespace ds_builtin
