#include "lib/ds_tables.h"

#include <vector>

#include "core/error_report.h"
#include "core/mutex.h"
#include "core/value_convert.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "core/crc_base64.h"

DsTables g_DsTables;


namespace {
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

void DsMutex_Lock() { DsMutexObject().Lock(); }
void DsMutex_Unlock() { DsMutexObject().Unlock(); }

int32_t DsMap_NewIndex() {
    DsMutexHold hold;
    return DS_MapTable().Reserve();
}

int32_t DsList_NewIndex() { return DS_ListTable().Reserve(); }

CDS_Grid** DsGrid_GetTable(int32_t* count) {
    if (count) *count = DS_GridTable().count;
    return DS_GridTable().slots;
}
CDS_Stack** DsStack_GetTable(int32_t* count) {
    if (count) *count = DS_StackTable().count;
    return DS_StackTable().slots;
}
CDS_Queue** DsQueue_GetTable(int32_t* count) {
    if (count) *count = DS_QueueTable().count;
    return DS_QueueTable().slots;
}
CDS_Priority** DsPriority_GetTable(int32_t* count) {
    if (count) *count = DS_PriorityTable().count;
    return DS_PriorityTable().slots;
}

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
        DS_MapTable().Release(index);
        g_DsTables.destroy.pending.push_back({true, m});
    } else if (v.kind & KIND_MARK_LIST) {
        CDS_List* l = DS_ListTable().Get(index);
        if (!l || BeingCleared(l)) return;
        DS_ListTable().Release(index);
        g_DsTables.destroy.pending.push_back({false, l});
    }
}

DsClearScope::DsClearScope(const void* self) : m_self(self) {
    DsMutex_Lock();
    g_DsTables.destroy.clearing.push_back(self);
    ++g_DsTables.destroy.clearDepth;
}

DsClearScope::~DsClearScope() {
    if (g_DsTables.destroy.clearDepth == 1) {
        // The outermost clear works off everything its values named, and what those named in turn.
        while (!g_DsTables.destroy.pending.empty()) {
            const DsPendingDestroy p = g_DsTables.destroy.pending.back();
            g_DsTables.destroy.pending.pop_back();
            if (p.isMap) delete static_cast<CDS_Map*>(p.structure);
            else delete static_cast<CDS_List*>(p.structure);
        }
    }
    for (size_t i = g_DsTables.destroy.clearing.size(); i-- > 0;)
        if (g_DsTables.destroy.clearing[i] == m_self) {
            g_DsTables.destroy.clearing.erase(g_DsTables.destroy.clearing.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    --g_DsTables.destroy.clearDepth;
    DsMutex_Unlock();
}
