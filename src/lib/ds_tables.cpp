/*
 * Keeps one process-wide set of index tables that turn integer handles into data structures, and
 * carries out the deferred destruction of structures named by marked values. Typed templates pick
 * the table from the structure's class, so the kinds share one path for reserving, storing and
 * releasing a handle. During a clear, a DsClearScope is open while Ds_DestroyMarked empties slots
 * and queues the structures; the outermost scope's destructor then deletes them. The queue, the
 * list of running clears and their depth sit beside the tables and rely on the recursive DsMutex,
 * which a scope holds for its whole life.
 */
#include "lib/ds_tables.h"

#include <vector>

#include "core/error_report.h"
#include "core/mutex.h"
#include "core/value_convert.h"
#include "lib/ds_compare.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "core/crc_base64.h"
#include "core/fresh_state.h"

#include <cmath>

namespace {
DsTables g_DsTables;

template <typename T> DsIndexTable<T>& TableOf();
template <> DsIndexTable<CDS_Map>& TableOf<CDS_Map>() { return g_DsTables.maps; }
template <> DsIndexTable<CDS_List>& TableOf<CDS_List>() { return g_DsTables.lists; }
template <> DsIndexTable<CDS_Stack>& TableOf<CDS_Stack>() { return g_DsTables.stacks; }
template <> DsIndexTable<CDS_Queue>& TableOf<CDS_Queue>() { return g_DsTables.queues; }
template <> DsIndexTable<CDS_Grid>& TableOf<CDS_Grid>() { return g_DsTables.grids; }
template <> DsIndexTable<CDS_Priority>& TableOf<CDS_Priority>() { return g_DsTables.priorities; }

// The emptied table given back whole: a fresh program hands out ids from 0 again.
template <typename T>
void ForgetSlots(DsIndexTable<T>& table) {
    // Frees only the array of pointers, so the structures must already be gone: their handles are
    // lost here.
    QD_FREE(table.slots);
    table = DsIndexTable<T>{};
}

// Made on first use; the function-local static makes that creation race-free, and it is never destroyed.
Mutex& DsMutexObject() {
    // Every map is made under this lock, so the CRC table that key hashing reads is built here, once,
    // before any thread can hash a key.
    static Mutex* m = [] {
        CRC32_BuildTable();
        return new Mutex("DsMutex");
    }();
    return *m;
}
}  // namespace

template <typename T> const DsIndexTable<T>& DS_Table() { return TableOf<T>(); }
// The slot stays null until DS_Put fills it, so a second reserve before that returns the same
// index.
template <typename T> int32_t DS_Reserve() { return TableOf<T>().Reserve(); }
template <typename T> void DS_Put(int32_t index, T* structure) { TableOf<T>().slots[index] = structure; }
template <typename T> void DS_Release(int32_t index) { TableOf<T>().Release(index); }
#define QD_DS_TABLE_OPS(T)                                  \
    template const DsIndexTable<T>& DS_Table<T>();          \
    template int32_t DS_Reserve<T>();                       \
    template void DS_Put<T>(int32_t index, T * structure);  \
    template void DS_Release<T>(int32_t index);
// The template bodies are visible only in this source file; these explicit instantiations give
// other files something to link against.
QD_DS_TABLE_OPS(CDS_Map)
QD_DS_TABLE_OPS(CDS_List)
QD_DS_TABLE_OPS(CDS_Stack)
QD_DS_TABLE_OPS(CDS_Queue)
QD_DS_TABLE_OPS(CDS_Grid)
QD_DS_TABLE_OPS(CDS_Priority)
#undef QD_DS_TABLE_OPS

bool DS_ChecksEnabled() { return g_DsTables.checksEnabled; }
void DS_SetChecksEnabled(bool on) { g_DsTables.checksEnabled = on; }
void DS_SetPrecision(double x) { g_DsTables.precision = std::fabs(x); }
double DS_Precision() { return g_DsTables.precision; }

void DS_ResetTables() {
    ForgetSlots(g_DsTables.maps);
    ForgetSlots(g_DsTables.lists);
    ForgetSlots(g_DsTables.stacks);
    ForgetSlots(g_DsTables.queues);
    ForgetSlots(g_DsTables.grids);
    ForgetSlots(g_DsTables.priorities);
    State_MakeFresh(&g_DsTables);
}

void DsMutex_Lock() { DsMutexObject().Lock(); }
void DsMutex_Unlock() { DsMutexObject().Unlock(); }

int32_t DsMap_NewIndex() {
    DsMutexHold hold;
    return DS_Reserve<CDS_Map>();
}

int32_t DsList_NewIndex() { return DS_Reserve<CDS_List>(); }

namespace {
// The count is the high-water mark, not the number of live structures: after handles 0 to 2 are
// made and 1 is released it is still 3, and slot 1 is null. A later reserve may move the array, so
// the pointer must not be kept across one.
template <typename T>
T* const* TableSlots(int32_t* count) {
    if (count) *count = DS_Table<T>().count;
    return DS_Table<T>().slots;
}
}  // namespace
CDS_Grid* const* DsGrid_GetTable(int32_t* count) { return TableSlots<CDS_Grid>(count); }
CDS_Stack* const* DsStack_GetTable(int32_t* count) { return TableSlots<CDS_Stack>(count); }
CDS_Queue* const* DsQueue_GetTable(int32_t* count) { return TableSlots<CDS_Queue>(count); }
CDS_Priority* const* DsPriority_GetTable(int32_t* count) { return TableSlots<CDS_Priority>(count); }

namespace {
template <typename T>
void VisitTable(const DsIndexTable<T>& table, DsValueVisitor visit, void* ctx) {
    for (int32_t i = 0; i < table.count; ++i)
        if (T* ds = table.slots[i]) ds->VisitValues(visit, ctx);
}
}  // namespace

void DS_VisitAllValues(DsValueVisitor visit, void* ctx) {
    VisitTable(g_DsTables.maps, visit, ctx);
    VisitTable(g_DsTables.lists, visit, ctx);
    VisitTable(g_DsTables.stacks, visit, ctx);
    VisitTable(g_DsTables.queues, visit, ctx);
    VisitTable(g_DsTables.grids, visit, ctx);
    VisitTable(g_DsTables.priorities, visit, ctx);
}

bool DS_DestroyMapIfStill(int32_t id, const CDS_Map* map) {
    // Handles are reused, so id may by now name a different map. The null test matters too:
    // Get(-1) is null and would equal a null map, and Release(-1) would then write outside the
    // array.
    if (!map || g_DsTables.maps.Get(id) != map) return false;
    g_DsTables.maps.Release(id);
    delete map;
    return true;
}

void Ds_ReportBadIndex() { Error_Report("Data structure with index does not exist.", false); }

bool Ds_Exists(int32_t index, int32_t kind) {
    DsMutexHold hold;
    switch (kind) {
    case ds_type_map: return DS_MapTable().Get(index) != nullptr;
    case ds_type_list: return DS_ListTable().Get(index) != nullptr;
    case ds_type_stack: return DS_StackTable().Get(index) != nullptr;
    case ds_type_queue: return DS_QueueTable().Get(index) != nullptr;
    case ds_type_grid: return DS_GridTable().Get(index) != nullptr;
    case ds_type_priority: return DS_PriorityTable().Get(index) != nullptr;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Nested destruction. All of it runs under DsMutex (every clear holds it), so the queue needs no lock.

namespace {

bool BeingCleared(const void* p) {
    for (const void* q : g_DsTables.destroy.clearing)
        if (q == p) return true;
    return false;
}
}  // namespace

int32_t Ds_MarkedIndex(const RValue& v) {
    // The mask strips the nesting marks, so a marked real is still matched as a real.
    switch (v.kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: return Double_ToInt32(v.val);
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return static_cast<int32_t>(v.v64);
    case VALUE_STRING: return Text_ToInt32(RValue_GetText(&v));
    default: return -1;
    }
}

void Ds_DestroyMarked(const RValue& v) {
    const int32_t index = Ds_MarkedIndex(v);
    if (v.kind & KIND_MARK_MAP) {
        CDS_Map* m = DS_MapTable().Get(index);
        if (!m || BeingCleared(m)) return;
        // Emptying the slot now makes a second value with the same index find null, so the map is
        // queued once.
        DS_Release<CDS_Map>(index);
        g_DsTables.destroy.pending.push_back({true, m});
    } else if (v.kind & KIND_MARK_LIST) {
        CDS_List* l = DS_ListTable().Get(index);
        if (!l || BeingCleared(l)) return;
        DS_Release<CDS_List>(index);
        g_DsTables.destroy.pending.push_back({false, l});
    }
}

DsClearScope::DsClearScope(const void* self) : m_self(self) {
    DsMutex_Lock();
    g_DsTables.destroy.clearing.push_back(self);
    ++g_DsTables.destroy.clearDepth;
}

DsClearScope::~DsClearScope() {
    // Depth stays at 1 while the queue drains, so a clear started by one of these deletions runs
    // at depth 2 and only adds to the queue for this loop to pick up. This structure is also still
    // listed as being cleared, so a queued list that names it back leaves it alone.
    if (g_DsTables.destroy.clearDepth == 1) {
        // The outermost clear works off everything its values named, and what those named in turn.
        while (!g_DsTables.destroy.pending.empty()) {
            // Copied and popped before the delete, which may push new entries and reallocate the
            // vector.
            const DsPendingDestroy p = g_DsTables.destroy.pending.back();
            g_DsTables.destroy.pending.pop_back();
            if (p.isMap) delete static_cast<CDS_Map*>(p.structure);
            else delete static_cast<CDS_List*>(p.structure);
        }
    }
    // Searches from the back, so if the same structure is listed twice the innermost entry goes
    // first.
    for (size_t i = g_DsTables.destroy.clearing.size(); i-- > 0;)
        if (g_DsTables.destroy.clearing[i] == m_self) {
            g_DsTables.destroy.clearing.erase(g_DsTables.destroy.clearing.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    --g_DsTables.destroy.clearDepth;
    DsMutex_Unlock();
}
