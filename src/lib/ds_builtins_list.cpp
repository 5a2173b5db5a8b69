// List and map built-ins. Every map built-in holds DsMutex from its index check until its result is
// written: worker threads fill maps beside the main thread.
#include "core/error_report.h"
#include "lib/ds_builtins_common.h"
#include "lib/ds_compare.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"

using namespace ds_builtin;

// ---------------------------------------------------------------------------------------------
// Lists

DS_SHARED_BUILTINS(list, DS_ListTable)

QD_BUILTIN(F_ds_list_add) {
    // A call with a list and three values has argc 4 and makes three Add calls in argument order.
    // The true flag makes a call that names a list but no value report a bad index.
    StoreEach(DS_ListTable(), args, argc, true, [](CDS_List* l, const RValue& v) { l->Add(v); });
}

QD_BUILTIN(F_ds_list_insert) {
    // The position is handed on without a range check here. If the value argument is missing, Arg
    // supplies an unset value instead of reading past the array.
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Insert(BuiltinArgs{args, argc}.At(1).Int(), Arg(args, 2, argc));
}

QD_BUILTIN(F_ds_list_replace) {
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Replace(BuiltinArgs{args, argc}.At(1).Int(), Arg(args, 2, argc));
}

QD_BUILTIN(F_ds_list_delete) {
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Delete(BuiltinArgs{args, argc}.At(1).Int());
}

QD_BUILTIN(F_ds_list_find_index) {
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) RValue_SetReal(&result, l->FindIndex(Arg(args, 1, argc)));
}

QD_BUILTIN(F_ds_list_find_value) {
    // The nesting marks are stripped from the copy, so a script sees a nested list or map as its
    // plain index. A position with no item gives undefined.
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) ResultNoMarks(result, l->GetItem(BuiltinArgs{args, argc}.At(1).Int()));
}

// The mark is set on the item inside the list and stays there, while the copy returned to the
// script has it removed. Whether the item names a live structure is not checked; with no item
// nothing is marked and the result is undefined.
static void MarkItem(RValue& result, int argc, RValue* args, uint32_t mark) {
    CDS_List* l = Get(DS_ListTable(), args, 0, argc);
    if (!l) return;
    RValue* item = l->GetItem(BuiltinArgs{args, argc}.At(1).Int());
    if (item) item->kind |= mark;
    ResultNoMarks(result, item);
}

QD_BUILTIN(F_ds_list_mark_as_list) { MarkItem(result, argc, args, KIND_MARK_LIST); }
QD_BUILTIN(F_ds_list_mark_as_map) { MarkItem(result, argc, args, KIND_MARK_MAP); }

QD_BUILTIN(F_ds_list_sort) {
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Sort(BuiltinArgs{args, argc}.At(1).Bool());
}

QD_BUILTIN(F_ds_list_shuffle) {
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Shuffle();
}

QD_BUILTIN(F_ds_list_read) { StructRead(DS_ListTable(), args, argc); }

QD_BUILTIN(F_ds_list_set) {
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Set(BuiltinArgs{args, argc}.At(1).Int(), Arg(args, 2, argc), nullptr);
}

QD_BUILTIN(F_ds_list_set_post) {
    // Here Set gets the address of the result and is left to fill it; the plain and pre forms pass
    // null.
    if (CDS_List* l = Get(DS_ListTable(), args, 0, argc)) l->Set(BuiltinArgs{args, argc}.At(1).Int(), Arg(args, 2, argc), &result);
}

QD_BUILTIN(F_ds_list_set_pre) {
    CDS_List* l = Get(DS_ListTable(), args, 0, argc);
    if (!l) return;
    l->Set(BuiltinArgs{args, argc}.At(1).Int(), Arg(args, 2, argc), nullptr);
    // The pre form returns the value it was given, not what the list holds afterwards. With a bad
    // list index the early return leaves the result untouched.
    result = Arg(args, 2, argc);
}

// ---------------------------------------------------------------------------------------------
// Maps

QD_BUILTIN(F_ds_map_clear) {
    DsMutexHold hold;
    StructClear(DS_MapTable(), args, argc);
}

QD_BUILTIN(F_ds_map_copy) {
    // One mutex covers all maps, so source and destination are both looked up and copied under a
    // single hold, with no lock order to keep.
    DsMutexHold hold;
    StructCopy(DS_MapTable(), args, argc);
}

QD_BUILTIN(F_ds_map_size) {
    DsMutexHold hold;
    StructSize(result, DS_MapTable(), args, argc);
}

QD_BUILTIN(F_ds_map_empty) {
    DsMutexHold hold;
    StructEmpty(result, DS_MapTable(), args, argc);
}

QD_BUILTIN(F_ds_map_add) {
    DsMutexHold hold;
    // Set before the lookup so that a bad index and an Add that refuses the entry both return 0.
    RValue_SetReal(&result, 0.0);
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc))
        if (m->Add(Arg(args, 1, argc), Arg(args, 2, argc))) RValue_SetReal(&result, 1.0);
}

QD_BUILTIN(F_ds_map_set) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) m->Set(Arg(args, 1, argc), Arg(args, 2, argc), nullptr);
}

QD_BUILTIN(F_ds_map_set_post) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) m->Set(Arg(args, 1, argc), Arg(args, 2, argc), &result);
}

QD_BUILTIN(F_ds_map_set_pre) {
    DsMutexHold hold;
    // Written before the map is looked up, so the value comes back even when the index is bad.
    // ds_list_set_pre differs: it returns early and leaves the result alone.
    result = Arg(args, 2, argc);
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) m->Set(Arg(args, 1, argc), Arg(args, 2, argc), nullptr);
}

// Adds (key, structure index) with the nesting mark; the value must be a plain real naming a live one.
template <typename T>
static void AddNested(RValue& result, int argc, RValue* args, const DsIndexTable<T>& table, uint32_t mark,
                      const char* message) {
    DsMutexHold hold;
    RValue_SetReal(&result, 0.0);
    CDS_Map* m = Get(DS_MapTable(), args, 0, argc);
    if (!m) return;
    const RValue& v = Arg(args, 2, argc);
    // The kind is tested first because val is meaningful only for a real. With list 3 live, the
    // real 3.0 passes, but a 64-bit integer 3 or a string is refused with the message.
    if (v.kind != VALUE_REAL || !table.Get(Double_ToInt32(v.val))) {
        Error_Report(message, false);
        return;
    }
    // The mark goes on a copy, so the caller's argument keeps its kind.
    RValue marked = v;
    // The kind is known to be a plain real at this point, so the mark can replace it whole.
    // ReplaceNested accepts other kinds and has to merge the mark in.
    marked.kind = mark;
    if (m->Add(Arg(args, 1, argc), marked)) RValue_SetReal(&result, 1.0);
}

QD_BUILTIN(F_ds_map_add_list) { AddNested(result, argc, args, DS_ListTable(), KIND_MARK_LIST, "Invalid list index for value"); }
// The value only has to name a live map, so a map can be added to itself. Destruction relies on
// emptying the slot first to cope with that.
QD_BUILTIN(F_ds_map_add_map) { AddNested(result, argc, args, DS_MapTable(), KIND_MARK_MAP, "Invalid map index for value"); }

QD_BUILTIN(F_ds_map_replace) {
    DsMutexHold hold;
    RValue_SetReal(&result, 0.0);
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc))
        if (m->Replace(Arg(args, 1, argc), Arg(args, 2, argc))) RValue_SetReal(&result, 1.0);
}

// Looser than AddNested about the value: it is converted with Int, so it need not be a plain real.
// The map index is kept as a number here because the self test compares it with the nested index.
template <typename T>
static void ReplaceNested(RValue& result, int argc, RValue* args, const DsIndexTable<T>& table, uint32_t mark,
                          const char* message, bool refuseSelf) {
    DsMutexHold hold;
    RValue_SetReal(&result, 0.0);
    const int32_t mapIndex = BuiltinArgs{args, argc}.Int();
    CDS_Map* m = DS_MapTable().Get(mapIndex);
    if (!m) {
        Ds_ReportBadIndex();
        return;
    }
    const int32_t nested = BuiltinArgs{args, argc}.At(2).Int();
    // This needs its own test, since a map's own index is live and would pass the table lookup
    // below. It is off for lists, where equal numbers mean different structures: list 2 may go
    // into map 2.
    if (refuseSelf && nested == mapIndex) {
        Error_Report("Unable to use same map for replace", false);
        return;
    }
    if (!table.Get(nested)) {
        Error_Report(message, false);
        return;
    }
    RValue marked = Arg(args, 2, argc);
    // Clears the top four bits, then sets the new mark, so a kind of 0x80000001 is cut to
    // 0x00000001 first. The low 28 bits survive and the value keeps its type.
    marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
    if (m->Replace(Arg(args, 1, argc), marked)) RValue_SetReal(&result, 1.0);
}

QD_BUILTIN(F_ds_map_replace_list) {
    ReplaceNested(result, argc, args, DS_ListTable(), KIND_MARK_LIST, "Invalid list index for value", false);
}
QD_BUILTIN(F_ds_map_replace_map) {
    ReplaceNested(result, argc, args, DS_MapTable(), KIND_MARK_MAP, "Invalid map index for value", true);
}

QD_BUILTIN(F_ds_map_delete) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) m->Delete(Arg(args, 1, argc));
}

QD_BUILTIN(F_ds_map_exists) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) RValue_SetReal(&result, m->Exists(Arg(args, 1, argc)) ? 1.0 : 0.0);
}

QD_BUILTIN(F_ds_map_find_value) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) {
        DsMapEntry* e = m->Find(Arg(args, 1, argc));
        // The entry belongs to the map, so its value has to be copied out before the hold ends. A
        // key that is not found gives undefined.
        ResultNoMarks(result, e ? &e->value : nullptr);
    }
}

QD_BUILTIN(F_ds_map_find_first) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) ResultNoMarks(result, m->FindFirst());
}

QD_BUILTIN(F_ds_map_find_last) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) ResultNoMarks(result, m->FindLast());
}

QD_BUILTIN(F_ds_map_find_next) {
    DsMutexHold hold;
    // A null from the map becomes undefined, which is how a script walking the keys sees the end.
    // The lock covers one step only, so another thread may change the map between two calls.
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) ResultNoMarks(result, m->FindNext(Arg(args, 1, argc)));
}

QD_BUILTIN(F_ds_map_find_previous) {
    DsMutexHold hold;
    if (CDS_Map* m = Get(DS_MapTable(), args, 0, argc)) ResultNoMarks(result, m->FindPrevious(Arg(args, 1, argc)));
}

QD_BUILTIN(F_ds_map_write) {
    DsMutexHold hold;
    StructWrite(result, DS_MapTable(), args, argc);
}

QD_BUILTIN(F_ds_map_read) {
    DsMutexHold hold;
    // Lookup and parsing run under one hold, so other threads using the lock never meet a
    // half-read map. If the second argument has no text, the map is left as it was.
    StructRead(DS_MapTable(), args, argc);
}
