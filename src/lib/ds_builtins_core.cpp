// Creation and destruction by index, ds_set_precision, ds_exists, the end-of-run teardown and the
// entry points other subsystems use to create and fill structures.
#include "lib/ds_builtins_common.h"
#include "lib/ds_compare.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"

using namespace ds_builtin;


QD_BUILTIN(F_ds_set_precision) { DS_SetPrecision(BuiltinArgs{args, argc}.Real()); }

// The first argument is the index and the second picks the kind of structure, since each kind has
// its own table and the same number can be live in several of them.
QD_BUILTIN(F_ds_exists) {
    RValue_SetReal(&result, Ds_Exists(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int()) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------------
// Creation

int32_t DsGrid_Create(int32_t width, int32_t height) {
    // The index is reserved first and filled second. Until DS_Put runs there is no grid behind it,
    // so nothing should look the index up between these two lines.
    const int32_t index = DS_Reserve<CDS_Grid>();
    DS_Put(index, new CDS_Grid(width, height));
    return index;
}

int32_t DsStack_Create() {
    const int32_t index = DS_Reserve<CDS_Stack>();
    DS_Put(index, new CDS_Stack());
    return index;
}

int32_t DsList_Create() {
    // Lists and maps draw their index from their own functions, while the other kinds go through
    // DS_Reserve. Keep the two routes apart when adding a kind.
    const int32_t index = DsList_NewIndex();
    DS_Put(index, new CDS_List());
    return index;
}

QD_BUILTIN(F_ds_map_create) {
    // A bucket count of 0 or less falls back to the default 256.
    CDS_Map* map = argc == 1 ? new CDS_Map(BuiltinArgs{args, argc}.Int()) : new CDS_Map();
    // The map is built before the lock is taken, so other threads wait only while the index is
    // chosen and filled. Both steps must share one hold, or another thread could work on the table
    // between them.
    DsMutexHold hold;
    const int32_t index = DsMap_NewIndex();
    DS_Put(index, map);
    RValue_SetReal(&result, index);
}

QD_BUILTIN(F_ds_list_create) { RValue_SetReal(&result, DsList_Create()); }
QD_BUILTIN(F_ds_stack_create) { RValue_SetReal(&result, DsStack_Create()); }
QD_BUILTIN(F_ds_grid_create) { RValue_SetReal(&result, DsGrid_Create(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int())); }

QD_BUILTIN(F_ds_queue_create) {
    const int32_t index = DS_Reserve<CDS_Queue>();
    DS_Put(index, new CDS_Queue());
    RValue_SetReal(&result, index);
}

QD_BUILTIN(F_ds_priority_create) {
    const int32_t index = DS_Reserve<CDS_Priority>();
    DS_Put(index, new CDS_Priority());
    RValue_SetReal(&result, index);
}

// ---------------------------------------------------------------------------------------------
// Destruction: the slot is emptied before the structure goes, so a structure that names itself
// (directly or through others) is not found again while it is being destroyed.

// Maps and lists: an index past the table is an error, an empty slot is passed over.
template <typename T>
static void DestroyLenient(int argc, RValue* args) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    // This test must come before the slot is read below. It also separates the two outcomes: a bad
    // index is reported, while a slot already emptied, say by destroying the same list twice, ends
    // quietly.
    if (!DS_Table<T>().InRange(index)) {
        Ds_ReportBadIndex();
        return;
    }
    T* p = DS_Table<T>().slots[index];
    if (!p) return;
    // The pointer was copied out above because the slot no longer holds it after this call.
    DS_Release<T>(index);
    delete p;
}

QD_BUILTIN(F_ds_map_destroy) {
    DsMutexHold hold;
    DestroyLenient<CDS_Map>(argc, args);
}
QD_BUILTIN(F_ds_list_destroy) { DestroyLenient<CDS_List>(argc, args); }

// Stacks, queues, grids and priority queues report an empty slot as well as an index past the
// table, so destroying the same stack twice in a row reports on the second call.
template <typename T>
static void DestroyStrict(int argc, RValue* args) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    T* p = DS_Table<T>().Get(index);
    if (!p) {
        Ds_ReportBadIndex();
        return;
    }
    DS_Release<T>(index);
    delete p;
}

QD_BUILTIN(F_ds_stack_destroy) { DestroyStrict<CDS_Stack>(argc, args); }
QD_BUILTIN(F_ds_queue_destroy) { DestroyStrict<CDS_Queue>(argc, args); }
QD_BUILTIN(F_ds_grid_destroy) { DestroyStrict<CDS_Grid>(argc, args); }
QD_BUILTIN(F_ds_priority_destroy) { DestroyStrict<CDS_Priority>(argc, args); }

// ---------------------------------------------------------------------------------------------
// Teardown

namespace {
// Runs a one-argument built-in from C++: index 5 becomes the real 5.0, as a script would pass it.
// Self and other are null and the result is dropped, so it suits only handlers that need neither.
void CallWithIndex(BuiltinHandler handler, int32_t index) {
    RValue result;
    RValue arg(static_cast<double>(index));
    handler(result, nullptr, nullptr, 1, &arg);
}
template <typename T>
void DestroyAll() {
    // Empty slots are not skipped: DS_Release has to accept them, and deleting a null pointer does
    // nothing.
    for (int32_t i = 0; i < DS_Table<T>().count; ++i) {
        T* p = DS_Table<T>().slots[i];
        DS_Release<T>(i);
        delete p;
    }
}
}  // namespace

void DS_FreeAll() {
    DsMutexHold hold;
    // The handler takes DsMutex again while this function holds it, so the hold must be able to
    // nest within one thread. Going through the lenient destroy also means a slot emptied earlier
    // in the loop by a structure that contained it raises no report.
    for (int32_t i = 0; i < DS_MapTable().count; ++i) CallWithIndex(F_ds_map_destroy, i);
    for (int32_t i = 0; i < DS_ListTable().count; ++i) CallWithIndex(F_ds_list_destroy, i);
    DestroyAll<CDS_Stack>();
    DestroyAll<CDS_Queue>();
    DestroyAll<CDS_Grid>();
    DestroyAll<CDS_Priority>();
}

// ---------------------------------------------------------------------------------------------
// Services

void DsMap_Destroy(int32_t mapIndex) { CallWithIndex(F_ds_map_destroy, mapIndex); }

// The bad-index report is made here, so callers need only return on null and must not report
// again.
CDS_List* DsList_Lookup(int32_t index) {
    CDS_List* l = DS_ListTable().Get(index);
    if (!l) Ds_ReportBadIndex();
    return l;
}

void DsList_AddInt64(int32_t listIndex, int64_t value) {
    CDS_List* l = DsList_Lookup(listIndex);
    if (!l) return;
    RValue v;
    // Stored as a 64-bit integer because a real is exact only up to 2^53: 9007199254740993 would
    // turn into 9007199254740992.
    v.kind = VALUE_INT64;
    v.v64 = value;
    l->Add(v);
}

void DsList_AddMap(int32_t listIndex, int32_t mapIndex) {
    CDS_List* l = DsList_Lookup(listIndex);
    if (!l) return;
    l->Add(RValue(static_cast<double>(mapIndex)));
    // The mark goes on the stored element, found as the last one: a list of 3 items grows to 4 and
    // item 3 is marked. This relies on Add appending. The map index itself is not checked.
    if (RValue* item = l->GetItem(l->Size() - 1)) item->kind |= KIND_MARK_MAP;
}

void DsList_Clear(int32_t listIndex) {
    if (CDS_List* l = DsList_Lookup(listIndex)) l->Clear();
}

namespace {
// Builds the argument array of a three-argument script call, so locking, index checks and reports
// all happen in the handler. The handler's 0 or 1 is dropped, so callers cannot tell whether the
// entry was stored.
void RunMapHandler(BuiltinHandler handler, int32_t mapIndex, const char* key,
                   const RValue& value) {
    RValue args[3];
    args[0] = RValue(static_cast<double>(mapIndex));
    RValue_InitString(&args[1], key);
    args[2] = value;
    RValue result;
    handler(result, nullptr, nullptr, 3, args);
}
}  // namespace

void DsMap_AddReal(int32_t mapIndex, const char* key, double value) {
    RunMapHandler(F_ds_map_add, mapIndex, key, RValue(value));
}

void DsMap_AddInt(int32_t mapIndex, const char* key, int32_t value) {
    // The conversion loses nothing, as a double holds every 32-bit integer exactly.
    RunMapHandler(F_ds_map_add, mapIndex, key, RValue(static_cast<double>(value)));
}

void DsMap_AddInt64(int32_t mapIndex, const char* key, int64_t value) {
    RValue v;
    v.kind = VALUE_INT64;
    v.v64 = value;
    RunMapHandler(F_ds_map_add, mapIndex, key, v);
}

void DsMap_AddString(int32_t mapIndex, const char* key, const char* value) {
    RValue v;
    RValue_InitString(&v, value);
    RunMapHandler(F_ds_map_add, mapIndex, key, v);
}

void DsMap_AddList(int32_t mapIndex, const char* key, int32_t listIndex) {
    // The index has to travel as a real, because ds_map_add_list refuses other kinds of value. An
    // index that names no list is reported there and nothing is added.
    RunMapHandler(F_ds_map_add_list, mapIndex, key, RValue(static_cast<double>(listIndex)));
}

void DsMap_Clear(int32_t mapIndex) { CallWithIndex(F_ds_map_clear, mapIndex); }

double DsMap_CreateLocked() {
    DsMutexHold hold;
    const int32_t index = DsMap_NewIndex();
    DS_Put(index, new CDS_Map());
    return index;
}

// The locked adders trust their caller for the index; one that names no map adds nothing.
bool DsMap_AddStringLocked(int32_t mapIndex, const char* key, const char* value) {
    // Held from the lookup until Add returns, so ds_map_destroy on another thread, which takes the
    // same lock, cannot delete the map in between.
    DsMutexHold hold;
    CDS_Map* m = DS_MapTable().Get(mapIndex);
    if (!m) return false;
    RValue k, v;
    RValue_InitString(&k, key);
    RValue_InitString(&v, value);
    return m->Add(k, v);
}

bool DsMap_AddRealLocked(int32_t mapIndex, const char* key, double value) {
    DsMutexHold hold;
    CDS_Map* m = DS_MapTable().Get(mapIndex);
    // Unlike DsMap_AddReal, this makes no report for a bad index and returns the outcome of Add to
    // the caller.
    if (!m) return false;
    RValue k, v(value);
    RValue_InitString(&k, key);
    return m->Add(k, v);
}
