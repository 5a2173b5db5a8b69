#include "lib/ds_tables.h"

#include <vector>

#include "core/error_report.h"
#include "core/mutex.h"
#include "core/value_convert.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "core/crc_base64.h"

DsIndexTable<CDS_Map> g_DsMapTable;
DsIndexTable<CDS_List> g_DsListTable;
DsIndexTable<CDS_Stack> g_DsStackTable;
DsIndexTable<CDS_Queue> g_DsQueueTable;
DsIndexTable<CDS_Grid> g_DsGridTable;
DsIndexTable<CDS_Priority> g_DsPriorityTable;

bool DsChecksEnabled = true;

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
    return g_DsMapTable.Reserve();
}

int32_t DsList_NewIndex() { return g_DsListTable.Reserve(); }

CDS_Grid** DsGrid_GetTable(int32_t* count) {
    if (count) *count = g_DsGridTable.count;
    return g_DsGridTable.slots;
}
CDS_Stack** DsStack_GetTable(int32_t* count) {
    if (count) *count = g_DsStackTable.count;
    return g_DsStackTable.slots;
}
CDS_Queue** DsQueue_GetTable(int32_t* count) {
    if (count) *count = g_DsQueueTable.count;
    return g_DsQueueTable.slots;
}
CDS_Priority** DsPriority_GetTable(int32_t* count) {
    if (count) *count = g_DsPriorityTable.count;
    return g_DsPriorityTable.slots;
}

void Ds_ReportBadIndex() { Error_Report("Data structure with index does not exist.", false); }

bool Ds_Exists(int32_t index, int32_t kind) {
    DsMutexHold hold;
    switch (kind) {
    case ds_type_map: return g_DsMapTable.Get(index) != nullptr;
    case ds_type_list: return g_DsListTable.Get(index) != nullptr;
    case ds_type_stack: return g_DsStackTable.Get(index) != nullptr;
    case ds_type_queue: return g_DsQueueTable.Get(index) != nullptr;
    case ds_type_grid: return g_DsGridTable.Get(index) != nullptr;
    case ds_type_priority: return g_DsPriorityTable.Get(index) != nullptr;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Nested destruction. All of it runs under DsMutex (every clear holds it), so these are plain globals.

namespace {
struct PendingDestroy {
    bool isMap;
    void* structure;
};
std::vector<PendingDestroy> g_pending;
std::vector<const void*> g_clearing;  // structures inside their own clear
int g_clearDepth = 0;

bool BeingCleared(const void* p) {
    for (const void* q : g_clearing)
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
        CDS_Map* m = g_DsMapTable.Get(index);
        if (!m || BeingCleared(m)) return;
        g_DsMapTable.slots[index] = nullptr;
        g_pending.push_back({true, m});
    } else if (v.kind & KIND_MARK_LIST) {
        CDS_List* l = g_DsListTable.Get(index);
        if (!l || BeingCleared(l)) return;
        g_DsListTable.slots[index] = nullptr;
        g_pending.push_back({false, l});
    }
}

DsClearScope::DsClearScope(const void* self) : m_self(self) {
    DsMutex_Lock();
    g_clearing.push_back(self);
    ++g_clearDepth;
}

DsClearScope::~DsClearScope() {
    if (g_clearDepth == 1) {
        // The outermost clear works off everything its values named, and what those named in turn.
        while (!g_pending.empty()) {
            const PendingDestroy p = g_pending.back();
            g_pending.pop_back();
            if (p.isMap) delete static_cast<CDS_Map*>(p.structure);
            else delete static_cast<CDS_List*>(p.structure);
        }
    }
    for (size_t i = g_clearing.size(); i-- > 0;)
        if (g_clearing[i] == m_self) {
            g_clearing.erase(g_clearing.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    --g_clearDepth;
    DsMutex_Unlock();
}
