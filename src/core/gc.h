// The generational garbage collector of script objects. Objects live in generations 0 to 3; writes of
// object references into older objects are recorded by the write barrier in per-generation remembered
// sets; a collection of generation g marks from the room's instances, the data structures and the
// remembered set of g, and sweeps the unmarked objects of generations 0..g. In background mode the main
// thread only unregisters dead objects and a collector thread releases their slots.
//
// The collector runs only when the game asks for the script-object runtime (general-header info flag
// 0x8000). Off, every entry point returns at once and no thread is started.
#pragma once
#include "core/vm_inline_context.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/value.h"

class QDObjectBase;
class Thread;

// Blocks freed away from the main thread (by the collector's thread), kept as lists of addresses until
// the main thread takes them back (ObjectPools_TakeBack). Each list grows by doubling; Release frees
// the lists.
struct ObjectPoolReturns {
    QDObjectBase** objects = nullptr;
    int32_t objectCount = 0;
    int32_t objectCapacity = 0;
    RValue** records = nullptr;
    int32_t recordCount = 0;
    int32_t recordCapacity = 0;

    void AddObject(QDObjectBase* obj);
    void AddRecord(RValue* rec);
    void Release();
};

constexpr uint32_t GC_INFO_FLAG_SCRIPT_OBJECTS = 0x8000;
constexpr int32_t GC_GENERATIONS = 4;

// A growable pointer list {items, count, capacity}; capacity doubles from 1.
// GCObjectList (a growable list of objects) is declared with the interpreter's in-line context.

// Pointer-keyed set with Robin-Hood probing and backward-shift deletion: hash ((p >> 8) + 1) & 0x7FFFFFFF,
// power-of-two capacity (16 at start), doubling before an insertion past 0.6 of the capacity.
struct GCPointerSet {
    struct Entry {
        QDObjectBase* key;
        int32_t hash;  // 0: empty
    };
    Entry* entries = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    void Init(int32_t cap);
    void Release();
    bool Contains(const QDObjectBase* obj) const;
    void Insert(QDObjectBase* obj);   // a present key keeps one entry
    void Remove(const QDObjectBase* obj);
    void Clear();                     // same capacity
    // Storage-order walk from a caller-held cursor (start at 0); null past the end.
    QDObjectBase* Next(int32_t* cursor) const;
};

struct GCGeneration {
    GCPointerSet rememberedSet;
    GCObjectList roots;
    int32_t number = 0;
    int32_t minIndex = 2147483647;
    int32_t maxIndex = -1;
    int32_t lastSequence = -1;
    int32_t refMarked = 0;
    int32_t lastMarked = 0;
    int32_t freed = 0;
    float refRatio = 4096.0f;
    int32_t prevMaxAge = 0;
    int32_t maxAge = 0;
    int32_t escalateTo = 0;
    uint64_t duration = 0;

    void AddRoot(QDObjectBase* obj, bool force);
    void Remember(QDObjectBase* obj);
    void Forget(QDObjectBase* obj) { rememberedSet.Remove(obj); }
    void ExtendRange(int32_t tableIndex);
    void Reset();
};

// What the collector reaches outside the core: the running room, the rooms that keep instances, the
// data structures and the script-object runtime. The world and the library install one; tests use fakes.
class GCRootSource {
public:
    using ObjectVisitor = void (*)(QDObjectBase* obj, void* ctx);
    using ValueVisitor = void (*)(const RValue* value, void* ctx);
    virtual ~GCRootSource() = default;
    virtual bool RoomRunning() = 0;
    // The running room's active and deactivated instances, the layer-script and camera-script hosts.
    virtual void VisitRoomInstances(ObjectVisitor visit, void* ctx) = 0;
    // Instances owned by kept copies of persistent rooms that are not running.
    virtual void VisitKeptRoomInstances(ObjectVisitor visit, void* ctx) = 0;
    // Every value held by a data structure; the source holds the data-structure lock while it visits.
    virtual void VisitDataStructureValues(ValueVisitor visit, void* ctx) = 0;
    // The final pass: drop the runtime's object and function prototypes and its cached slot index.
    virtual void ForgetRuntimeObjects() {}
};

// The collector's own work: the hand-over with its thread, the deferred deletes, the mark work list.
struct GCMarkItem {
    QDObjectBase* obj;
    int32_t next;
    bool force;
};
struct GCRecentEntry {
    QDObjectBase* obj;
    uint32_t counter;
};
constexpr uint32_t kGCRecent = 256;

struct GCWork {
    // ---- hand-over with the collector thread ----
    // requested is written only by the main thread, done only by the collector thread. Both change under
    // handMutex so that neither side can miss the other's wake-up; the idle side waits on a condition
    // variable instead of spinning.
    std::atomic<int32_t> requested{0};
    std::atomic<int32_t> done{0};
    std::mutex handMutex;
    std::condition_variable workReady;  // the thread waits for requested > done
    std::condition_variable workDone;  // the main thread waits for done >= requested
    std::atomic<uint64_t> wakeCount{0};
    Thread* thread = nullptr;
    // Written by whoever processes a batch (the thread, or the main thread when no thread runs); read by the
    // main thread only after it has seen done >= requested.
    ObjectPoolReturns returns;
    // Pointees of owned pointer values found in handed objects: destroyed on the main thread at take-back.
    void** deferredDeletes = nullptr;
    int32_t deferredCount = 0;
    int32_t deferredCapacity = 0;
    // Objects whose dispose call the current sweep makes after it has swept the rest.
    GCObjectList disposeCandidates;
    // Work list of marking (no recursion: long chains of objects must not exhaust the stack).
    // An item is an object to visit, or (next >= 0) the rest of a wide dense slot array from slot `next`,
    // handed out a few children at a time instead of pushing them all at once.
    GCMarkItem* markStack = nullptr;
    int32_t markCount = 0;
    int32_t markCapacity = 0;
    // The objects visited last, by the low bits of their address: a child found there has been visited in
    // this collection, and is not pushed again without its memory being read. Links back to recently
    // visited objects (parents, predecessors, shared ones) are common; each would otherwise go through the
    // queues only for its visit to find its stamp current. Entries of earlier collections carry an older
    // counter and never match.
    GCRecentEntry recent[kGCRecent];
};

// The collector's state (whether it runs and the owners' stack sit in the interpreter's in-line context).
struct GCState {
    uint32_t collectionCounter = 0;
    int32_t targetGeneration = 0;
    int32_t sequence = 0;
    bool backgroundSwitch = true;
    bool backgroundMode = true;
    bool forceRoot = true;
    // From the start of a run with the collector on to its final pass: deleted instances' blocks stay as
    // empty objects for the collector (GC_KeepInstanceBlock).
    bool keepsInstanceBlocks = false;
    int32_t collectedGeneration = 4;
    int32_t markedCount = 0;
    uint32_t* markBitmap = nullptr;
    int32_t markWords = 0;
    GCObjectList handoff;
    GCGeneration gen[GC_GENERATIONS];
    GCRootSource* roots = nullptr;  // the program's roots (instances, data structures ...)
    GCWork work;
};
// Read-only, for tests and measurements.
const GCState& GC_State();
GCRootSource* GC_Roots();
void GC_SetRoots(GCRootSource* value);

// Start of a run: on when the info flags carry 0x8000. Installs the barrier and counters into the value
// type and the script objects when on and removes them when off.
void GC_Init(uint32_t generalInfoFlags);
inline bool GC_IsEnabled() { return VM_InlineContext().gcEnabled; }
uint32_t GC_CollectionCounter();
// How many owners the stack holds now.
inline int32_t GC_OwnerDepth() { return VM_InlineContext().gcOwners.count; }
// Remembers obj in generation g's set; widens generation g's range to a table index.
void GC_Remember(int32_t g, QDObjectBase* obj);
void GC_ExtendGenerationRange(int32_t g, int32_t tableIndex);
// A new object's table index joins the youngest generation's range (only while the collector runs).
void GC_WidenGeneration0(int32_t tableIndex);
// The global object at load: generation 3, remembered there.
void GC_AdoptGlobalObject(QDObjectBase* global);

void GC_WriteBarrier(QDObjectBase* container, QDObjectBase* stored);
// Inline: every store into an object's slot brackets itself with these, collector on or off.
inline QDObjectBase* GC_PushOwner(QDObjectBase* owner) {
    VMInlineContext& c = VM_InlineContext();
    if (c.gcEnabled) c.gcOwners.Add(owner);
    return owner;
}
inline void GC_PopOwner() {
    GCObjectList& owners = VM_InlineContext().gcOwners;
    if (owners.count > 0) --owners.count;
}
QDObjectBase* GC_CurrentOwner();
void GC_ForgetObject(QDObjectBase* obj);
// A deleted instance's block, its destructor run. Values (a global, a slot, an array, a data structure)
// may still name the instance, and the rooms cannot know them: while the collector runs, the block becomes
// an empty plain object in the youngest generation, so that such a value names a live object that is no
// instance, and the collector frees the block once no value names it. Answers false when the collector is
// off or past its final pass: the caller then frees the block.
bool GC_KeepInstanceBlock(void* block);

void GC_Step();
uint64_t GC_Collect(int32_t generation, int32_t sequence, bool gatherRoots);
void GC_FullCollect();
void GC_FinalPass();
void GC_Reset();
bool GC_StartThread();

// Marking.
void GC_Mark(QDObjectBase* obj, uint32_t* bitmap, int32_t bits);
void GC_MarkValue(const RValue* value, uint32_t* bitmap, int32_t bits);
void GC_AddValueRoot(const RValue* value, GCObjectList* roots);

// debug_event "MultithreadGCOn" / "MultithreadGCOff".
void GC_SetBackground(bool on);

// ---- the collector thread ----
bool GC_ThreadRunning();
// Stops and joins the collector thread after handing back what it finished (process end and tests).
void GC_StopThread();
// Times the idle thread has woken up (it waits on a condition variable, it does not spin).
uint64_t GC_ThreadWakeCount();
// Waits for the thread to finish the cycles handed to it and takes back its objects and slots.
void GC_WaitAndTakeBack();
