// The six index tables that turn a script's integer handle into a data structure, the lock that guards
// the map table and the contents of maps, and the validity check every data-structure built-in shares.
#pragma once
#include <cstdint>
#include <vector>
#include "core/memory_manager.h"
#include "core/value.h"

class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

enum DsKind : int32_t {
    ds_type_map = 1,
    ds_type_list = 2,
    ds_type_stack = 3,
    ds_type_queue = 4,
    ds_type_grid = 5,
    ds_type_priority = 6,
};

template <typename T>
struct DsIndexTable {
    int32_t capacity = 0;
    T** slots = nullptr;
    int32_t count = 0;  // high-water mark of handed-out slots; never shrinks
    int32_t lowestFree = 0;  // no slot below this one is free: the search for the lowest free slot starts here

    // Lowest free slot below count, else a new one (new slots are zero-filled).
    // The slot is not written; the caller stores the new structure.
    // A game that makes many structures (a decoded JSON document makes one a nested object) takes each in
    // constant time: the search resumes where the last one ended and the array grows by half its size.
    int32_t Reserve() {
        for (int32_t i = lowestFree; i < count; ++i)
            if (!slots[i]) return lowestFree = i;
        if (count >= capacity) {
            const int32_t grown = count + (count / 2 > 16 ? count / 2 : 16);
            slots = static_cast<T**>(
                MemoryManager_Realloc(slots, static_cast<size_t>(grown) * sizeof(T*), __FILE__, __LINE__));
            capacity = grown;
        }
        lowestFree = count;
        return count++;
    }
    // Empties a slot (the caller deletes the structure).
    void Release(int32_t index) {
        slots[index] = nullptr;
        if (index < lowestFree) lowestFree = index;
    }
    T* Get(int32_t index) const { return (index >= 0 && index < count) ? slots[index] : nullptr; }
    bool InRange(int32_t index) const { return index >= 0 && index < count; }
};

// Structures whose destruction waits for the clear that is running over them to end.
struct DsPendingDestroy {
    bool isMap;
    void* structure;
};
struct DsDestroyQueue {
    std::vector<DsPendingDestroy> pending;
    std::vector<const void*> clearing;  // structures inside their own clear
    int clearDepth = 0;
};

struct DsTables {
    DsIndexTable<CDS_Map> maps{};
    DsIndexTable<CDS_List> lists{};
    DsIndexTable<CDS_Stack> stacks{};
    DsIndexTable<CDS_Queue> queues{};
    DsIndexTable<CDS_Grid> grids{};
    DsIndexTable<CDS_Priority> priorities{};
    // Process-wide switch of the grid bounds checks (tkl_release_mode turns it off).
    bool checksEnabled = true;
    double precision = 1e-8;  // ds_set_precision
    DsDestroyQueue destroy;
};
// The table of one kind of structure (T is one of the six CDS_ classes), read as it stands, and the
// operations that change it: a handle reserved (lowest free first), a structure put in a reserved slot, a
// slot emptied (the caller deletes the structure).
template <typename T> const DsIndexTable<T>& DS_Table();
template <typename T> int32_t DS_Reserve();
template <typename T> void DS_Put(int32_t index, T* structure);
template <typename T> void DS_Release(int32_t index);
// A new structure stored under the lowest free handle, which is returned.
template <typename T> int32_t DS_Store(T* structure) {
    const int32_t index = DS_Reserve<T>();
    DS_Put(index, structure);
    return index;
}
inline const DsIndexTable<CDS_Map>& DS_MapTable() { return DS_Table<CDS_Map>(); }
inline const DsIndexTable<CDS_List>& DS_ListTable() { return DS_Table<CDS_List>(); }
inline const DsIndexTable<CDS_Stack>& DS_StackTable() { return DS_Table<CDS_Stack>(); }
inline const DsIndexTable<CDS_Queue>& DS_QueueTable() { return DS_Table<CDS_Queue>(); }
inline const DsIndexTable<CDS_Grid>& DS_GridTable() { return DS_Table<CDS_Grid>(); }
inline const DsIndexTable<CDS_Priority>& DS_PriorityTable() { return DS_Table<CDS_Priority>(); }
// Process-wide switch of the grid bounds checks (tkl_release_mode turns it off).
bool DS_ChecksEnabled();
void DS_SetChecksEnabled(bool on);
// Every table emptied and given back whole (a fresh program hands out ids from 0 again), after the
// structures themselves were freed.
void DS_ResetTables();

// What other libraries use: the structure a handle names (null when none), every value the structures
// hold (the collector's roots; under DsMutexHold), and the end of a map handed to a script that the
// script may have destroyed itself (destroyed only while its handle still names `map`).
inline CDS_Map* DS_Map(int32_t id) { return DS_MapTable().Get(id); }
inline CDS_List* DS_List(int32_t id) { return DS_ListTable().Get(id); }
inline CDS_Grid* DS_Grid(int32_t id) { return DS_GridTable().Get(id); }
// The collector above calls this with its marking routine: the visitor is how the walk hands each value up.
void DS_VisitAllValues(void (*visit)(RValue* value, void* context), void* context);
bool DS_DestroyMapIfStill(int32_t id, const CDS_Map* map);

// Recursive lock over the map table and the contents of maps. Lock order: HttpMutex, then DsMutex.
void DsMutex_Lock();
void DsMutex_Unlock();
struct DsMutexHold {
    DsMutexHold() { DsMutex_Lock(); }
    ~DsMutexHold() { DsMutex_Unlock(); }
    DsMutexHold(const DsMutexHold&) = delete;
    DsMutexHold& operator=(const DsMutexHold&) = delete;
};

int32_t DsMap_NewIndex();   // takes DsMutex
int32_t DsList_NewIndex();  // main thread, no lock
CDS_Grid* const* DsGrid_GetTable(int32_t* count);
CDS_Stack* const* DsStack_GetTable(int32_t* count);
CDS_Queue* const* DsQueue_GetTable(int32_t* count);
CDS_Priority* const* DsPriority_GetTable(int32_t* count);

// Shared report of every handler given an index that names no live structure of its kind.
void Ds_ReportBadIndex();
// ds_exists (also usable directly): holds DsMutex.
bool Ds_Exists(int32_t index, int32_t kind);


// Clearing a list or map destroys the structures its marked values name. The destruction is deferred
// to the end of the outermost clear and worked off as a queue, so nesting of any depth uses no stack
// and a structure named twice (or nested in itself) is destroyed once. A structure that is being
// cleared is never destroyed by the structures it names.
class DsClearScope {
public:
    explicit DsClearScope(const void* self);
    ~DsClearScope();
    DsClearScope(const DsClearScope&) = delete;
    DsClearScope& operator=(const DsClearScope&) = delete;
private:
    const void* m_self;
};
// Acts on a held value's marks: takes the named map or list out of its table and queues it for
// destruction. Call only inside a DsClearScope.
void Ds_DestroyMarked(const RValue& v);
// The structure index a marked value holds; -1 for kinds that hold none.
int32_t Ds_MarkedIndex(const RValue& v);
