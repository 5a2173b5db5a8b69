#include "core/gc.h"
#include "core/gc_arrays.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "core/console.h"
#include "core/core_state.h"
#include "core/function_object.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/thread.h"
#include "core/timing.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"

namespace {
GCState g_GC;

// The arrays pending in a walk (nesting may be deep: not the native stack).
struct ArrayWalkList {
    RefArray** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    void Push(RefArray* a) {
        if (count == capacity) {
            const int32_t cap = capacity ? capacity * 2 : 16;
            items = static_cast<RefArray**>(QD_REALLOC(items, sizeof(RefArray*) * static_cast<size_t>(cap)));
            capacity = cap;
        }
        items[count++] = a;
    }
};

// The arrays walked under the current stamp: open addressing, each entry stamped, so a new stamp empties
// the set without clearing it.
struct ArraysSeen {
    struct Entry {
        const RefArray* array;
        uint32_t stamp;
    };
    Entry* entries = nullptr;
    uint32_t capacity = 0;  // a power of two
    uint32_t count = 0;     // entries of the current stamp
    uint32_t countStamp = 0;

    static uint32_t Hash(const RefArray* a) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(a);
        return uint32_t((p >> 4) ^ (p >> 20)) * 0x9E3779B1u;
    }
    // Adds a; false when it was there already.
    bool Add(const RefArray* a, uint32_t stamp) {
        if (countStamp != stamp) {
            countStamp = stamp;
            count = 0;
        }
        if ((count + 1) * 2 > capacity) Grow(stamp);
        for (uint32_t i = Hash(a) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
            Entry& e = entries[i];
            if (e.stamp != stamp) {
                e = Entry{a, stamp};
                ++count;
                return true;
            }
            if (e.array == a) return false;
        }
    }
    void Grow(uint32_t stamp) {
        Entry* old = entries;
        const uint32_t oldCapacity = capacity;
        capacity = capacity ? capacity * 2 : 64;
        entries = static_cast<Entry*>(QD_ALLOC(sizeof(Entry) * capacity, true));
        count = 0;
        for (uint32_t i = 0; i < oldCapacity; ++i)
            if (old[i].stamp == stamp) Add(old[i].array, stamp);
        QD_FREE(old);
    }
};

// The collector's own state about arrays (gc_arrays.h says why), beside g_GC.
struct GCArrayState {
    // The objects past the youngest generation (or promoted by the last major collection) that hold
    // array values.
    GCPointerSet holders;
    // Holders found without arrays during a collection's walk of the holders (removed after it).
    GCObjectList staleHolders;
    // Numbers the array walks: an array is walked once per number (its collection).
    uint32_t stamp = 0;
    ArraysSeen seen;
    ArrayWalkList walk;
};
GCArrayState g_GCArrays;
}  // namespace

const GCState& GC_State() { return g_GC; }
GCRootSource* GC_Roots() { return g_GC.roots; }
void GC_SetRoots(GCRootSource* value) { g_GC.roots = value; }
uint32_t GC_CollectionCounter() { return g_GC.collectionCounter; }
void GC_Remember(int32_t g, QDObjectBase* obj) { g_GC.gen[g].Remember(obj); }
void GC_ExtendGenerationRange(int32_t g, int32_t tableIndex) { g_GC.gen[g].ExtendRange(tableIndex); }

namespace {
constexpr int32_t kNoIndex = 2147483647;
constexpr int32_t kSweepAhead = 32;  // table entries a sweep fetches ahead of the one it frees

// The sweep reads each object, its slot map and the map's records, and, for an object with a few dense
// slots (an Array's element store), those slots and the string holders they hold (a release writes the
// holder's count). Each is fetched some entries ahead, one step of the chain at a time (the object
// first, what it points at once the object is there, and so on), so that the misses of neighbouring
// objects overlap instead of coming one after another; no step reads a line the step before has not
// had time to bring. The caller keeps `i + kSweepAhead` inside the table. Always in line: a function
// that only reads memory and prefetches counts as having no effect, and a call of its own would be
// dropped as dead code.
constexpr int32_t kSweepSmall = 8;  // maps and dense slot runs of up to this many places are fetched whole

[[gnu::always_inline]] inline void PrefetchSweep(const QDObjectTable& t, int32_t i) {
    if (const QDObjectBase* far = t.items[i + kSweepAhead]) {
        // The object's first line and, in a plain object's block, its first map behind it (the sweep
        // reads nothing else of a dead object).
        const char* block = reinterpret_cast<const char*>(far);
        __builtin_prefetch(block, 1, 3);
        __builtin_prefetch(block + 128, 1, 3);
        __builtin_prefetch(block + 192, 1, 3);
    }
    if (const QDObjectBase* mid = t.items[i + kSweepAhead / 2]) {
        if (mid->slotMap && !(mid->flags & OBJECT_FLAG_MAP_ROOM)) {
            __builtin_prefetch(mid->slotMap, 1, 3);
            __builtin_prefetch(reinterpret_cast<const char*>(mid->slotMap) + 64, 1, 3);
        }
        if (mid->slots && mid->slotCount > 0 && mid->slotCount <= kSweepSmall) {
            const char* first = reinterpret_cast<const char*>(mid->slots);
            const char* last = reinterpret_cast<const char*>(mid->slots + mid->slotCount) - 1;
            for (const char* line = first; line <= last; line += 64) __builtin_prefetch(line, 1, 3);
            __builtin_prefetch(last, 1, 3);
        }
    }
    if (const QDObjectBase* near = t.items[i + kSweepAhead / 4]) {
        if (near->slotMap && near->slotMap->capacity <= kSweepSmall) {
            RValue* const* values = near->slotMap->values;
            for (int32_t k = 0; k < near->slotMap->capacity; ++k)
                if (values[k]) __builtin_prefetch(values[k], 1, 3);
        }
        if (near->slots && near->slotCount > 0 && near->slotCount <= kSweepSmall)
            for (int32_t k = 0; k < near->slotCount; ++k) {
                const RValue& v = near->slots[k];
                if (v.Kind() == VALUE_STRING && v.pRefString) __builtin_prefetch(v.pRefString, 1, 3);
            }
    }
}

// The collector's timings and the thread's pacing run on the game's clock.
uint64_t Clock() { return static_cast<uint64_t>(Timing_Time()); }




void MarkFrom(int32_t base, uint32_t* bitmap, int32_t bits);

void MarkPush(QDObjectBase* obj, bool force, int32_t next = -1) {
    if (g_GC.work.markCount == g_GC.work.markCapacity) {
        int32_t cap = g_GC.work.markCapacity ? g_GC.work.markCapacity * 2 : 64;
        g_GC.work.markStack = static_cast<GCMarkItem*>(QD_REALLOC(g_GC.work.markStack, sizeof(GCMarkItem) * static_cast<size_t>(cap)));
        g_GC.work.markCapacity = cap;
    }
    g_GC.work.markStack[g_GC.work.markCount++] = {obj, next, force};
}

inline bool IsObjectRef(const RValue& v) {
    uint32_t k = v.Kind();
    return (k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v.pObj != nullptr;
}

inline bool IsArrayRef(const RValue& v) { return v.Kind() == VALUE_ARRAY && v.pRefArray != nullptr; }

// Starts a new numbering of array walks (0 marks an entry no walk has used).
void NextArrayStamp() {
    if (++g_GCArrays.stamp == 0) g_GCArrays.stamp = 1;
}

// Arrays are no collected objects (their holders count them), but the objects in their cells are held
// like any slot's. A walk goes through an array and the arrays nested in it, each once per collection
// (an array may hold itself, or be shared by many holders), and gives every object found to `found`.
template <typename Found>
void WalkArray(RefArray* root, Found&& found) {
    const uint32_t stamp = g_GCArrays.stamp;
    if (!root || !g_GCArrays.seen.Add(root, stamp)) return;
    // Re-entrant: a nested walk (from `found`) works above this one's items.
    const int32_t base = g_GCArrays.walk.count;
    g_GCArrays.walk.Push(root);
    while (g_GCArrays.walk.count > base) {
        const RefArray* a = g_GCArrays.walk.items[--g_GCArrays.walk.count];
        for (int32_t r = 0; r < a->rowCount; ++r) {
            const ArrayRow& row = a->rows[r];
            for (int32_t c = 0; c < row.length; ++c) {
                const RValue& v = row.cells[c];
                if (IsObjectRef(v))
                    found(v.pObj);
                else if (IsArrayRef(v) && g_GCArrays.seen.Add(v.pRefArray, stamp))
                    g_GCArrays.walk.Push(v.pRefArray);
            }
        }
    }
}

// Whether an object's own slots hold an array value.
bool HoldsArray(const QDObjectBase* o) {
    if (const SlotMap* map = o->slotMap) {
        RValue* const* values = map->values;
        for (int32_t i = 0, left = map->count; left > 0 && i < map->capacity; ++i)
            if (const RValue* v = values[i]) {
                if (IsArrayRef(*v)) return true;
                --left;
            }
    }
    for (int32_t i = 0; o->slots && i < o->slotCount; ++i)
        if (IsArrayRef(o->slots[i])) return true;
    return false;
}

// Walks the arrays in an object's own slots, pushing the objects found as children.
void PushArrayChildren(const QDObjectBase* o) {
    auto push = [](QDObjectBase* child) { MarkPush(child, false); };
    if (const SlotMap* map = o->slotMap) {
        RValue* const* values = map->values;
        for (int32_t i = 0, left = map->count; left > 0 && i < map->capacity; ++i)
            if (const RValue* v = values[i]) {
                if (IsArrayRef(*v)) WalkArray(v->pRefArray, push);
                --left;
            }
    }
    for (int32_t i = 0; o->slots && i < o->slotCount; ++i)
        if (IsArrayRef(o->slots[i])) WalkArray(o->slots[i].pRefArray, push);
}


bool IsCallableValue(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObj && v.pObj->kind == OBJECT_KIND_FUNCTION;
}

// The object's callable "dispose" (plain objects without a dense array only); false otherwise.
bool FindDispose(QDObjectBase* obj, RValue* fn) {
    if (obj->kind != OBJECT_KIND_PLAIN || obj->slots != nullptr) return false;
    QDObjectBase::GetDisposeMethod(fn, obj);
    if (IsCallableValue(*fn)) return true;
    RValue_ReleaseToUndefined(fn);
    return false;
}

void CallDispose(QDObjectBase* obj) {
    RValue fn = RValue::Undefined();
    if (!FindDispose(obj, &fn)) return;
    CScriptRef_CallMethod(static_cast<CScriptRef*>(fn.pObj), obj);
    RValue_ReleaseToUndefined(&fn);
}

void ForgetUpTo(QDObjectBase* obj, int32_t g) {
    if (!(obj->flags & OBJECT_FLAG_IN_COLLECTOR_SET)) return;  // never in any of the sets
    for (int32_t k = 0; k <= g && k < GC_GENERATIONS; ++k) g_GC.gen[k].Forget(obj);
    if (g_GCArrays.holders.count) g_GCArrays.holders.Remove(obj);
}

// An object joins the array holders (and is marked as one a set may hold).
void AddArrayHolder(QDObjectBase* obj) {
    obj->flags |= OBJECT_FLAG_IN_COLLECTOR_SET;
    g_GCArrays.holders.Insert(obj);
}

// ---- the collector thread's batch ----

// Owned pointer values are taken out of the object before its slots are released, so that their
// pointees (arbitrary native objects) are destroyed on the main thread.
void DeferOwned(RValue* v) {
    if (v->Kind() != VALUE_PTR || !(v->flags & RVALUE_FLAG_OWNED) || v->ptr == nullptr) return;
    if (g_GC.work.deferredCount == g_GC.work.deferredCapacity) {
        int32_t cap = g_GC.work.deferredCapacity ? g_GC.work.deferredCapacity * 2 : 16;
        g_GC.work.deferredDeletes = static_cast<void**>(QD_REALLOC(g_GC.work.deferredDeletes, sizeof(void*) * static_cast<size_t>(cap)));
        g_GC.work.deferredCapacity = cap;
    }
    g_GC.work.deferredDeletes[g_GC.work.deferredCount++] = v->ptr;
    v->flags &= ~RVALUE_FLAG_OWNED;
    v->ptr = nullptr;
}

// An owned pointee derives from RValuePointee (the value type's rule for owned pointers).
void DeleteOwned(void* pointee) { delete static_cast<RValuePointee*>(pointee); }

void ProcessBatch() {
    for (int32_t i = 0; i < g_GC.handoff.count; ++i) {
        QDObjectBase* obj = g_GC.handoff.items[i];
        if (obj->slots)
            for (int32_t s = 0; s < obj->slotCount; ++s) DeferOwned(&obj->slots[s]);
        if (const SlotMap* map = obj->slotMap) {
            RValue* const* values = map->values;
            for (int32_t i = 0, left = map->count; left > 0 && i < map->capacity; ++i)
                if (RValue* v = values[i]) {
                    DeferOwned(v);
                    --left;
                }
        }
        QDObjectBase::FreeSlots(obj, &g_GC.work.returns);
        obj->enclosing = nullptr;
        g_GC.work.returns.AddObject(obj);
    }
}

void PublishDone() {
    {
        std::lock_guard<std::mutex> lk(g_GC.work.handMutex);
        g_GC.work.done.fetch_add(1, std::memory_order_release);
    }
    g_GC.work.workDone.notify_all();
}

int GC_ThreadMain(Thread* self) {
    bool haveStart = false;
    uint64_t previousStart = 0;
    double sleepTime = 0.0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(g_GC.work.handMutex);
            while (g_GC.work.done.load(std::memory_order_relaxed) >= g_GC.work.requested.load(std::memory_order_acquire)) {
                if (self->StopRequested()) return 0;
                // The timeout only bounds how long a stop request that came without a wake-up waits.
                g_GC.work.workReady.wait_for(lk, std::chrono::milliseconds(100));
                g_GC.work.wakeCount.fetch_add(1, std::memory_order_relaxed);
            }
        }
        const uint64_t now = Clock();
        bool haveDeadline = haveStart;
        int64_t deadline = 0;
        if (haveStart) {
            int64_t since = static_cast<int64_t>(now - previousStart);
            deadline = static_cast<int64_t>(now) + (since < 40000 ? since : 40000);
        }
        previousStart = now;
        haveStart = true;

        ProcessBatch();
        PublishDone();

        if (haveDeadline) {
            double remaining = static_cast<double>(deadline - static_cast<int64_t>(Clock()));
            if (sleepTime > 0.9 * remaining)
                sleepTime = 0.9 * remaining;
            else
                sleepTime += (remaining - sleepTime) * 0.02;
            if (sleepTime < 0) sleepTime = 0;
            if (sleepTime >= 1.0)
                std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(sleepTime)));
        }
    }
}

bool ThreadActive() { return g_GC.work.thread != nullptr && g_GC.work.thread->Running(); }

void WaitForThread() {
    if (g_GC.work.done.load(std::memory_order_acquire) >= g_GC.work.requested.load(std::memory_order_relaxed)) return;
    std::unique_lock<std::mutex> lk(g_GC.work.handMutex);
    while (g_GC.work.done.load(std::memory_order_acquire) < g_GC.work.requested.load(std::memory_order_relaxed)) {
        if (!ThreadActive()) {
            // The thread is gone: finish the batch here rather than wait for ever.
            lk.unlock();
            ProcessBatch();
            g_GC.work.done.store(g_GC.work.requested.load(std::memory_order_relaxed), std::memory_order_release);
            return;
        }
        g_GC.work.workDone.wait_for(lk, std::chrono::milliseconds(100));
    }
}

void RequestBatch() {
    if (!ThreadActive()) {
        // No collector thread (it could not be started): release the slots here, same protocol.
        g_GC.work.requested.fetch_add(1, std::memory_order_relaxed);
        ProcessBatch();
        g_GC.work.done.fetch_add(1, std::memory_order_release);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(g_GC.work.handMutex);
        g_GC.work.requested.fetch_add(1, std::memory_order_release);
    }
    g_GC.work.workReady.notify_one();
}

void TakeBack() {
    ObjectPools_TakeBack(&g_GC.work.returns);
    g_GC.handoff.count = 0;
    for (int32_t i = 0; i < g_GC.work.deferredCount; ++i) DeleteOwned(g_GC.work.deferredDeletes[i]);
    g_GC.work.deferredCount = 0;
}

// ---- hooks into the value type and the script objects ----

void EnsureBitmap(int32_t capacity) {
    int32_t words = (capacity + 31) / 32;
    if (words > g_GC.markWords) {
        g_GC.markBitmap = static_cast<uint32_t*>(
            QD_REALLOC(g_GC.markBitmap, sizeof(uint32_t) * static_cast<size_t>(words)));
        g_GC.markWords = words;
    }
    if (g_GC.markWords) memset(g_GC.markBitmap, 0, sizeof(uint32_t) * static_cast<size_t>(g_GC.markWords));
}

inline bool BitSet(const uint32_t* bitmap, int32_t bits, int32_t index) {
    if (index >= bits) return true;  // beyond the bitmap counts as marked
    return (bitmap[index >> 5] >> (index & 31)) & 1u;
}

void VisitObjectRoot(QDObjectBase* obj, void* ctx) {
    static_cast<GCGeneration*>(ctx)->AddRoot(obj, true);
}
void VisitValueRoot(const RValue* v, void* ctx) {
    GC_AddValueRoot(v, &static_cast<GCGeneration*>(ctx)->roots);
}

struct FullMarkCtx {
    uint32_t* bitmap;
    int32_t bits;
};
void VisitObjectMark(QDObjectBase* obj, void* ctx) {
    auto* c = static_cast<FullMarkCtx*>(ctx);
    g_GC.forceRoot = false;
    GC_Mark(obj, c->bitmap, c->bits);
}
void VisitValueMark(const RValue* v, void* ctx) {
    auto* c = static_cast<FullMarkCtx*>(ctx);
    g_GC.forceRoot = false;
    GC_MarkValue(v, c->bitmap, c->bits);
}

// An object the sweep may take: registered at its place, unmarked, not an instance (rooms own and delete
// those), and not made during this collection (a dispose call may allocate while the sweep runs).
inline bool Sweepable(QDObjectBase* obj, int32_t maxGeneration) {
    return obj->generation <= maxGeneration && obj->kind != OBJECT_KIND_INSTANCE &&
           obj->creationStamp != g_GC.collectionCounter;
}

// Unmarked objects that will get their dispose call keep everything they reach alive through this
// sweep (the dispose body may use it): they are gathered and marked before anything is freed, and
// their calls are made once the sweep is over.
// `freesHere`: the sweep frees the unmarked objects with QDObjectBase_Free (foreground mode, the full
// collection) rather than handing them to the thread.
void GatherDisposeCandidates(int32_t maxGeneration, int32_t firstWord, int32_t lastWord, uint32_t* bitmap,
                             int32_t bits, int32_t markLimit, bool freesHere) {
    g_GC.work.disposeCandidates.Clear();
    if (!ObjectPools_DisposeEnabled()) return;
    // While no name "dispose" exists, no object the sweep may take can have one (the global object, with
    // its own names, is never swept): the walk would find nothing.
    const int32_t disposeSlot = ObjectPools_DisposeSlot();
    if (disposeSlot < 0) return;
    const QDObjectTable& t = Object_Table();
    for (int32_t w = firstWord; w <= lastWord; ++w) {
        if (bitmap[w] == 0xFFFFFFFFu) continue;
        for (int32_t b = 0; b < 32; ++b) {
            int32_t i = w * 32 + b;
            if (i >= t.capacity) break;
            QDObjectBase* obj = t.items[i];
            if (!obj || BitSet(bitmap, bits, i) || !Sweepable(obj, maxGeneration)) continue;
            if (obj->flags & OBJECT_FLAG_DISPOSED) continue;
            // Only a plain object's sparse map can hold the method: the rest need no look-up.
            if (obj->kind != OBJECT_KIND_PLAIN || obj->slots || !obj->slotMap || !obj->slotMap->Find(disposeSlot)) {
                if (freesHere) obj->flags |= OBJECT_FLAG_DISPOSED;
                continue;
            }
            RValue fn = RValue::Undefined();
            if (FindDispose(obj, &fn))
                g_GC.work.disposeCandidates.Add(obj);
            else if (freesHere)
                // Nothing to call, and no script runs before this sweep frees the object: the flag
                // spares QDObjectBase_Free a second look-up of "dispose".
                obj->flags |= OBJECT_FLAG_DISPOSED;
            RValue_ReleaseToUndefined(&fn);
        }
    }
    if (g_GC.work.disposeCandidates.count == 0) return;
    const int32_t marked = g_GC.markedCount;
    const int32_t limit = g_GC.collectedGeneration;
    g_GC.collectedGeneration = markLimit;
    const int32_t base = g_GC.work.markCount;
    for (int32_t i = 0; i < g_GC.work.disposeCandidates.count; ++i) MarkPush(g_GC.work.disposeCandidates.items[i], true);
    MarkFrom(base, bitmap, bits);
    g_GC.forceRoot = false;
    g_GC.collectedGeneration = limit;
    g_GC.markedCount = marked;  // the statistics count what the roots reach
}
}  // namespace

// ---------------------------------------------------------------- containers

void GCObjectList::Add(QDObjectBase* obj) {
    if (count == capacity) {
        int32_t cap = capacity ? capacity * 2 : 1;
        items = static_cast<QDObjectBase**>(QD_REALLOC(items, sizeof(QDObjectBase*) * static_cast<size_t>(cap)));
        capacity = cap;
    }
    items[count++] = obj;
}

void GCObjectList::Release() {
    QD_FREE(items);
    items = nullptr;
    count = capacity = 0;
}

namespace {
inline int32_t PointerHash(const QDObjectBase* p) {
    int32_t h = static_cast<int32_t>(((reinterpret_cast<uintptr_t>(p) >> 8) + 1) & 0x7FFFFFFFu);
    return h ? h : 1;  // 0 marks an empty entry
}
}  // namespace

void GCPointerSet::Init(int32_t cap) {
    QD_FREE(entries);
    entries = static_cast<Entry*>(QD_ALLOC(sizeof(Entry) * static_cast<size_t>(cap), true));
    capacity = cap;
    count = 0;
}

void GCPointerSet::Release() {
    QD_FREE(entries);
    entries = nullptr;
    capacity = count = 0;
}

bool GCPointerSet::Contains(const QDObjectBase* obj) const {
    if (!entries) return false;
    const int32_t h = PointerHash(obj), mask = capacity - 1;
    int32_t idx = h & mask;
    for (int32_t dist = 0;; ++dist) {
        const Entry& e = entries[idx];
        if (e.hash == 0) return false;
        if (e.hash == h && e.key == obj) return true;
        if (dist > ((idx - (e.hash & mask)) & mask)) return false;
        idx = (idx + 1) & mask;
    }
}

void GCPointerSet::Insert(QDObjectBase* obj) {
    if (!entries) Init(16);
    if (Contains(obj)) return;
    if (count > static_cast<int32_t>(static_cast<float>(capacity) * 0.6f)) {
        Entry* old = entries;
        const int32_t oldCap = capacity;
        entries = nullptr;
        Init(oldCap * 2);
        for (int32_t i = 0; i < oldCap; ++i)
            if (old[i].hash) Insert(old[i].key);
        QD_FREE(old);
    }
    const int32_t mask = capacity - 1;
    Entry cur{obj, PointerHash(obj)};
    int32_t idx = cur.hash & mask;
    for (int32_t dist = 0;; ++dist) {
        Entry& e = entries[idx];
        if (e.hash == 0) {
            e = cur;
            ++count;
            return;
        }
        const int32_t resident = (idx - (e.hash & mask)) & mask;
        if (resident < dist) {
            Entry t = e;
            e = cur;
            cur = t;
            dist = resident;
        }
        idx = (idx + 1) & mask;
    }
}

void GCPointerSet::Remove(const QDObjectBase* obj) {
    if (!entries || count == 0) return;
    const int32_t h = PointerHash(obj), mask = capacity - 1;
    int32_t idx = h & mask;
    for (int32_t dist = 0;; ++dist) {
        const Entry& e = entries[idx];
        if (e.hash == 0) return;
        if (e.hash == h && e.key == obj) break;
        if (dist > ((idx - (e.hash & mask)) & mask)) return;
        idx = (idx + 1) & mask;
    }
    // Shift the following displaced entries back by one.
    for (;;) {
        const int32_t next = (idx + 1) & mask;
        const Entry& n = entries[next];
        if (n.hash == 0 || ((next - (n.hash & mask)) & mask) == 0) break;
        entries[idx] = n;
        idx = next;
    }
    entries[idx] = Entry{nullptr, 0};
    --count;
}

void GCPointerSet::Clear() {
    if (entries) memset(entries, 0, sizeof(Entry) * static_cast<size_t>(capacity));
    count = 0;
}

QDObjectBase* GCPointerSet::Next(int32_t* cursor) const {
    while (*cursor < capacity) {
        const Entry& e = entries[(*cursor)++];
        if (e.hash) return e.key;
    }
    return nullptr;
}

// ---------------------------------------------------------------- generations

void GCGeneration::AddRoot(QDObjectBase* obj, bool force) {
    if (!obj) return;
    if (!force && obj->generation != number) return;
    roots.Add(obj);
}

void GCGeneration::Remember(QDObjectBase* obj) {
    obj->flags |= OBJECT_FLAG_IN_COLLECTOR_SET;
    rememberedSet.Insert(obj);
}

void GCGeneration::ExtendRange(int32_t tableIndex) {
    if (tableIndex < 0) return;
    if (tableIndex < minIndex) minIndex = tableIndex;
    if (tableIndex > maxIndex) maxIndex = tableIndex;
}

void GCGeneration::Reset() {
    roots.Clear();
    rememberedSet.Clear();
    minIndex = kNoIndex;
    maxIndex = -1;
    lastSequence = -1;
    refMarked = lastMarked = freed = 0;
    refRatio = 4096.0f;
    prevMaxAge = maxAge = escalateTo = 0;
}

// ---------------------------------------------------------------- set-up

void GC_Init(uint32_t flags) {
    // A run that follows another starts from the collector's initial state; the thread stays.
    if (g_GC.backgroundMode) {
        WaitForThread();
        TakeBack();
    }
    VM_InlineContext().gcEnabled = (flags & GC_INFO_FLAG_SCRIPT_OBJECTS) != 0;
    VM_State().generationalGC = VM_InlineContext().gcEnabled;
    g_GC.collectionCounter = 0;
    // The recent-visit entries carry the last run's counters, which the counter, back at 0, reaches again:
    // left, an entry would match a new object at a freed one's address and its children go unmarked.
    for (GCRecentEntry& e : g_GC.work.recent) e = GCRecentEntry{};
    g_GC.targetGeneration = 0;
    g_GC.sequence = 0;
    g_GC.backgroundSwitch = g_GC.backgroundMode = true;
    g_GC.forceRoot = true;
    g_GC.collectedGeneration = 4;
    g_GC.markedCount = 0;
    g_GC.keepsInstanceBlocks = VM_InlineContext().gcEnabled;
    VM_InlineContext().gcOwners.Clear();
    g_GC.handoff.Clear();
    for (int32_t k = 0; k < GC_GENERATIONS; ++k) {
        GCGeneration& G = g_GC.gen[k];
        G.Reset();
        G.number = k;
        G.duration = 0;
        if (!G.rememberedSet.entries) G.rememberedSet.Init(16);
    }
    if (g_GCArrays.holders.entries)
        g_GCArrays.holders.Clear();
    else
        g_GCArrays.holders.Init(16);
    ObjectPools_SetDisposeEnabled(true);
}

void GC_AdoptGlobalObject(QDObjectBase* global) {
    if (!VM_InlineContext().gcEnabled || !global) return;
    global->generation = 3;
    g_GC.gen[3].ExtendRange(global->tableIndex);
    g_GC.gen[3].Remember(global);
}

void GC_SetBackground(bool on) { g_GC.backgroundSwitch = on; }
void GC_NoteObjectCopy(QDObjectBase* obj) {
    if (VM_InlineContext().gcEnabled) GC_WriteBarrier(GC_CurrentOwner(), obj);
}

// ---------------------------------------------------------------- barrier and owners

void GC_WriteBarrier(QDObjectBase* container, QDObjectBase* stored) {
    if (!VM_InlineContext().gcEnabled || !container || !stored) return;
    const int32_t c = container->generation, s = stored->generation;
    if (c <= s || s < 0 || c >= GC_GENERATIONS) return;
    g_GC.gen[s].Remember(stored);
    for (int32_t k = s + 1; k < c; ++k) g_GC.gen[k].Remember(container);
}

void GC_NoteArrayStored() {
    const VMInlineContext& c = VM_InlineContext();
    if (!c.gcEnabled || c.gcOwners.count == 0) return;
    QDObjectBase* owner = c.gcOwners.items[c.gcOwners.count - 1];
    // Instances are roots of every collection: their arrays are walked anyway.
    if (owner && owner->generation > 0 && owner->kind != OBJECT_KIND_INSTANCE) AddArrayHolder(owner);
}

void GC_ForgetArrayHolder(QDObjectBase* obj) {
    if (obj && (obj->flags & OBJECT_FLAG_IN_COLLECTOR_SET) && g_GCArrays.holders.count) g_GCArrays.holders.Remove(obj);
}

void GC_WidenGeneration0(int32_t tableIndex) {
    if (VM_InlineContext().gcEnabled) g_GC.gen[0].ExtendRange(tableIndex);
}

QDObjectBase* GC_CurrentOwner() {
    return VM_InlineContext().gcOwners.count > 0 ? VM_InlineContext().gcOwners.items[VM_InlineContext().gcOwners.count - 1] : nullptr;
}

void GC_ForgetObject(QDObjectBase* obj) {
    if (!VM_InlineContext().gcEnabled || !obj) return;
    ForgetUpTo(obj, obj->generation);
}

bool GC_KeepInstanceBlock(void* block) {
    if (!block || !VM_InlineContext().gcEnabled || !g_GC.keepsInstanceBlocks) return false;
    auto* obj = ::new (block) QDObjectBase(0, VALUE_UNSET);
    // Nothing is added to a gone instance. Whether the instance was in one of the collector's sets is not
    // known here: its frees look in them all.
    obj->flags = OBJECT_FLAG_IN_COLLECTOR_SET;
    obj->tableIndex = QDObjectTable::Add(obj);
    obj->generation = 0;
    obj->creationStamp = ScriptObject_CollectionCounter();
    if (obj->tableIndex >= 0) GC_WidenGeneration0(obj->tableIndex);
    return true;
}

// ---------------------------------------------------------------- marking

namespace {
// Marking is bound by cache misses: an object's first line, its slot map's block (header and record
// pointers) and the slot records each sit elsewhere. The work list is therefore drained through two
// short queues, each of which prefetches what the next step reads, so that the misses of several objects
// overlap instead of being taken one after another (the records of one map, read together, overlap by
// themselves). The set of marked objects does not depend on the order of the visits.
constexpr int32_t kObjectQueue = 16;  // popped objects, their first line being fetched
constexpr int32_t kSlotQueue = 8;     // visited objects, their slot map block and dense slots being fetched
constexpr int32_t kDenseInline = 16;  // dense arrays up to this length push their children at once

template <typename T, int32_t N>
struct MarkQueue {
    T items[N];
    int32_t head = 0;
    int32_t count = 0;
    bool Full() const { return count == N; }
    bool Empty() const { return count == 0; }
    void Put(const T& v) { items[(head + count++) & (N - 1)] = v; }
    T Take() {
        T v = items[head];
        head = (head + 1) & (N - 1);
        --count;
        return v;
    }
};

inline void Prefetch(const void* p) { __builtin_prefetch(p, 0, 3); }
inline void PrefetchForWrite(const void* p) { __builtin_prefetch(p, 1, 3); }

inline uint32_t RecentSlot(const QDObjectBase* o) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(o);
    return uint32_t((p >> 4) ^ (p >> 12)) & (kGCRecent - 1);
}

struct Marker {
    uint32_t counter;
    int32_t limit;
    uint32_t* bitmap;
    int32_t bits;
    int32_t base;
    int32_t marked = 0;
    MarkQueue<GCMarkItem, kObjectQueue> objects;
    MarkQueue<QDObjectBase*, kSlotQueue> slotsOf;

    Marker(uint32_t* bitmap_, int32_t bits_, int32_t base_)
        : counter(g_GC.collectionCounter), limit(g_GC.collectedGeneration), bitmap(bitmap_), bits(bits_),
          base(base_) {}

    bool Recent(const QDObjectBase* o) const {
        const GCRecentEntry& e = g_GC.work.recent[RecentSlot(o)];
        return e.obj == o && e.counter == counter;
    }
    void PushUnlessRecent(const RValue& v) {
        if (IsObjectRef(v) && !Recent(v.pObj)) MarkPush(v.pObj, false);
    }

    // An array in a slot of `holder`: its objects are children, and a holder that is (or is about to be)
    // older than the youngest generation joins the holders the younger collections walk.
    void PushArray(QDObjectBase* holder, RefArray* a) {
        if (holder->kind != OBJECT_KIND_INSTANCE && (holder->generation > 0 || limit >= 2))
            AddArrayHolder(holder);
        WalkArray(a, [this](QDObjectBase* child) {
            if (!Recent(child)) MarkPush(child, false);
        });
    }
    void PushSlot(QDObjectBase* holder, const RValue& v) {
        if (IsArrayRef(v))
            PushArray(holder, v.pRefArray);
        else
            PushUnlessRecent(v);
    }

    void ScanSlots(QDObjectBase* o) {
        if (const SlotMap* map = o->slotMap) {
            // The occupied places are counted: the scan ends at the last one, so a map whose keys sit
            // low reads only its first line.
            RValue* const* values = map->values;
            for (int32_t i = 0, left = map->count; left > 0 && i < map->capacity; ++i)
                if (const RValue* v = values[i]) {
                    PushSlot(o, *v);
                    --left;
                }
        }
        if (const RValue* s = o->slots) {
            if (o->slotCount > kDenseInline)
                MarkPush(o, false, 0);
            else
                for (int32_t i = 0; i < o->slotCount; ++i) PushSlot(o, s[i]);
        }
    }

    void QueueSlots(QDObjectBase* o) {
        if (!o->slotMap && !o->slots) return;
        if (slotsOf.Full()) ScanSlots(slotsOf.Take());
        if (const SlotMap* map = o->slotMap) {
            // The header and the record pointers of a map's own block (the pointers of a grown map lie
            // elsewhere and are read on the scan).
            const char* block = reinterpret_cast<const char*>(map);
            Prefetch(block);
            Prefetch(block + sizeof(SlotMap) + 8 * sizeof(RValue*) - 1);
        }
        if (o->slots) Prefetch(o->slots);
        slotsOf.Put(o);
    }

    void Visit(const GCMarkItem& item) {
        QDObjectBase* o = item.obj;
        if (!item.force && o->generation > limit) return;
        if (o->visitStamp >= counter) return;
        o->visitStamp = counter;
        g_GC.work.recent[RecentSlot(o)] = GCRecentEntry{o, counter};
        ++marked;
        if (o->flags & OBJECT_FLAG_DISPOSED) o->flags &= ~OBJECT_FLAG_DISPOSED;
        if (o->kind == OBJECT_KIND_FUNCTION) {
            auto* f = static_cast<CScriptRef*>(o);
            PushSlot(o, f->scope);
            PushSlot(o, f->boundThis);
        }
        if (o->tableIndex >= 0 && o->tableIndex < bits) bitmap[o->tableIndex >> 5] |= 1u << (o->tableIndex & 31);
        if (o->prototype) MarkPush(o->prototype, false);
        QueueSlots(o);
    }

    void Run() {
        for (;;) {
            while (!objects.Full() && g_GC.work.markCount > base) {
                GCMarkItem& top = g_GC.work.markStack[g_GC.work.markCount - 1];
                GCMarkItem item = top;
                if (top.next < 0) {
                    --g_GC.work.markCount;
                } else {
                    // The next child of a wide dense array; the array's item stays until its last one.
                    QDObjectBase* const holder = top.obj;
                    const RValue& v = holder->slots[top.next];
                    if (++top.next >= holder->slotCount) --g_GC.work.markCount;
                    if (IsArrayRef(v)) {
                        PushArray(holder, v.pRefArray);  // may grow (move) the work list: `top` is not read again
                        continue;
                    }
                    if (!IsObjectRef(v) || Recent(v.pObj)) continue;
                    item = GCMarkItem{v.pObj, -1, false};
                }
                // The fields a visit reads and writes lie from `slots` to `tableIndex`: one line, or two
                // when the object straddles a line boundary.
                PrefetchForWrite(&item.obj->slots);
                PrefetchForWrite(&item.obj->tableIndex);
                objects.Put(item);
            }
            if (!objects.Empty())
                Visit(objects.Take());
            else if (!slotsOf.Empty())
                ScanSlots(slotsOf.Take());
            else
                break;
        }
    }
};

// Marks from every item pushed on the work list above `base`, in one run of the queues: the roots of a
// collection are pushed together so that the misses of one root's objects overlap with the next one's.
void MarkFrom(int32_t base, uint32_t* bitmap, int32_t bits) {
    Marker m(bitmap, bits, base);
    m.Run();
    g_GC.markedCount += m.marked;
}
}  // namespace

void GC_Mark(QDObjectBase* root, uint32_t* bitmap, int32_t bits) {
    if (!root) return;
    // Re-entrant: a nested call leaves the outer items on the work list alone.
    const int32_t base = g_GC.work.markCount;
    MarkPush(root, g_GC.forceRoot);
    g_GC.forceRoot = false;
    MarkFrom(base, bitmap, bits);
}

void GC_MarkValue(const RValue* value, uint32_t* bitmap, int32_t bits) {
    if (!value) return;
    if (IsObjectRef(*value)) {
        GC_Mark(value->pObj, bitmap, bits);
    } else if (IsArrayRef(*value)) {
        const int32_t base = g_GC.work.markCount;
        const bool force = g_GC.forceRoot;
        WalkArray(value->pRefArray, [force](QDObjectBase* obj) { MarkPush(obj, force); });
        g_GC.forceRoot = false;
        MarkFrom(base, bitmap, bits);
    }
}

void GC_AddValueRoot(const RValue* value, GCObjectList* roots) {
    if (!value || !roots) return;
    if (IsObjectRef(*value))
        roots->Add(value->pObj);
    else if (IsArrayRef(*value))
        WalkArray(value->pRefArray, [roots](QDObjectBase* obj) { roots->Add(obj); });
}

// ---------------------------------------------------------------- collection

uint64_t GC_Collect(int32_t g, int32_t sequence, bool gatherRoots) {
    if (!VM_InlineContext().gcEnabled || g < 0 || g > 3) return 0;
    GCState& S = g_GC;
    ++S.collectionCounter;
    if (S.backgroundMode) {
        WaitForThread();
        TakeBack();
    }
    S.backgroundMode = S.backgroundSwitch;
    // Copies the collector makes (dispose lookups) must not run the barrier for a stale owner.
    GC_PushOwner(nullptr);

    const uint64_t start = Clock();
    const QDObjectTable& t = Object_Table();
    EnsureBitmap(t.capacity);
    uint32_t* bitmap = S.markBitmap;
    const int32_t bits = t.capacity;
    GCGeneration& G = S.gen[g];
    G.roots.Clear();
    NextArrayStamp();

    if (gatherRoots && GC_Roots()) {
        if (GC_Roots()->RoomRunning()) GC_Roots()->VisitRoomInstances(VisitObjectRoot, &G);
        GC_Roots()->VisitKeptRoomInstances(VisitObjectRoot, &G);
        GC_Roots()->VisitDataStructureValues(VisitValueRoot, &G);
    }

    // Mark.
    S.collectedGeneration = g;
    S.markedCount = 0;
    int32_t maxAge = 0;
    {
        // Every remembered object and every root is a forced root; they are marked in one run.
        const int32_t base = g_GC.work.markCount;
        int32_t cur = 0;
        while (QDObjectBase* obj = G.rememberedSet.Next(&cur)) {
            if (obj->generation == g) {
                int32_t age = static_cast<int32_t>(S.collectionCounter - obj->creationStamp);
                if (age > maxAge) maxAge = age;
            }
            MarkPush(obj, true);
        }
        for (int32_t i = 0; i < G.roots.count; ++i)
            if (G.roots.items[i]) MarkPush(G.roots.items[i], true);
        // The arrays of older holders, as the remembered objects' slots; a holder whose arrays are gone
        // leaves the holders.
        g_GCArrays.staleHolders.Clear();
        cur = 0;
        while (QDObjectBase* holder = g_GCArrays.holders.Next(&cur)) {
            if (holder->generation <= g) continue;  // marked through whatever holds it, if anything does
            if (HoldsArray(holder))
                PushArrayChildren(holder);
            else
                g_GCArrays.staleHolders.Add(holder);
        }
        for (int32_t i = 0; i < g_GCArrays.staleHolders.count; ++i) g_GCArrays.holders.Remove(g_GCArrays.staleHolders.items[i]);
        MarkFrom(base, bitmap, bits);
        S.forceRoot = false;
    }

    // Sweep range.
    int32_t lo = kNoIndex, hi = -1;
    for (int32_t k = 0; k <= g; ++k) {
        if (S.gen[k].minIndex < lo) lo = S.gen[k].minIndex;
        if (S.gen[k].maxIndex > hi) hi = S.gen[k].maxIndex;
    }
    if (hi >= t.capacity) hi = t.capacity - 1;
    G.freed = 0;
    if (lo <= hi) {
        const int32_t firstWord = lo / 32, lastWord = hi / 32;
        GatherDisposeCandidates(g, firstWord, lastWord, bitmap, bits, g, !S.backgroundMode);
        S.collectedGeneration = 4;
        const int32_t total = t.count;
        int32_t seen = 0;
        for (int32_t w = firstWord; w <= lastWord && seen < total; ++w) {
            if (bitmap[w] == 0xFFFFFFFFu) {
                seen += 32;
                continue;
            }
            for (int32_t b = 0; b < 32 && seen < total; ++b) {
                const int32_t i = w * 32 + b;
                if (i >= t.capacity) break;
                QDObjectBase* obj = t.items[i];
                if (!obj) continue;
                ++seen;
                if (BitSet(bitmap, bits, i) || !Sweepable(obj, g)) continue;
                if (obj->tableIndex != i) {
                    DebugConsole()->Output("Entry in wrong slot - entry = %d, actual = %d\n", obj->tableIndex, i);
                    obj->tableIndex = i;  // so that unregistering removes this entry, not another
                }
                ForgetUpTo(obj, g);
                if (obj->kind == OBJECT_KIND_FUNCTION || !S.backgroundMode) {
                    QDObjectBase_Free(obj);
                } else {
                    QDObjectTable::Remove(i);
                    obj->tableIndex = -1;
                    obj->generation = 0;
                    obj->className = nullptr;
                    S.handoff.Add(obj);
                }
                ++G.freed;
            }
        }
        // The dispose calls, now that nothing they may reach has been freed.
        for (int32_t i = 0; i < g_GC.work.disposeCandidates.count; ++i) {
            QDObjectBase* obj = g_GC.work.disposeCandidates.items[i];
            if (obj->tableIndex < 0) continue;
            if (!S.backgroundMode) {
                ForgetUpTo(obj, g);
                QDObjectBase_Free(obj);
            } else {
                obj->flags |= OBJECT_FLAG_DISPOSED;
                CallDispose(obj);
            }
            ++G.freed;
        }
        g_GC.work.disposeCandidates.Clear();
    }
    S.collectedGeneration = 4;

    if (S.backgroundMode) RequestBatch();

    // Remembered-set promotion.
    for (int32_t k = g - 2; k >= 0; --k) {
        int32_t cur = 0;
        while (QDObjectBase* obj = S.gen[k].rememberedSet.Next(&cur)) S.gen[k + 1].Remember(obj);
        S.gen[k].rememberedSet.Clear();
    }

    // Major collection: promote and compact the table in index order.
    if (g >= 2) {
        for (int32_t k = 0; k < GC_GENERATIONS; ++k) {
            S.gen[k].minIndex = kNoIndex;
            S.gen[k].maxIndex = -1;
        }
        int32_t place = 0;
        for (int32_t i = 0; i < t.capacity; ++i) {
            QDObjectBase* obj = t.items[i];
            if (!obj) continue;
            if (obj->generation < g - 1) ++obj->generation;
            if (i != place) QDObjectTable::Move(i, place);
            if (obj->generation >= 0 && obj->generation < GC_GENERATIONS) S.gen[obj->generation].ExtendRange(place);
            ++place;
        }
        QDObjectTable::SetSearchStart(place < t.capacity ? place : 0);
    }

    // Statistics.
    const uint64_t elapsed = Clock() - start;
    if (G.lastSequence == -1) {
        G.refMarked = S.markedCount;
        G.escalateTo = g;
    } else if (sequence > G.lastSequence + 1) {
        G.escalateTo = g;
        for (int32_t k = g + 1; k < GC_GENERATIONS; ++k) {
            if (S.gen[k].lastSequence > G.lastSequence) {
                G.refMarked = S.markedCount;
                G.refRatio = S.markedCount ? static_cast<float>(G.freed) / static_cast<float>(S.markedCount) : 4096.0f;
                G.prevMaxAge = G.maxAge;
                G.escalateTo = k;
            }
        }
    }
    G.maxAge = maxAge;
    G.lastSequence = sequence;
    G.lastMarked = S.markedCount;
    G.duration = elapsed;
    GC_PopOwner();
    return elapsed;
}

void GC_Step() {
    if (!VM_InlineContext().gcEnabled) return;
    GCState& S = g_GC;
    GC_Collect(S.targetGeneration, S.sequence, true);
    const int32_t g = S.targetGeneration;
    GCGeneration& G = S.gen[g];
    int32_t inc = 0;
    if (G.refMarked == 0 || G.lastMarked <= 200) {
        S.targetGeneration = 0;
    } else {
        bool ageRule = false;
        if (static_cast<double>(G.lastMarked) / static_cast<double>(G.refMarked) > 2.0) {
            inc = 1;
            ageRule = true;
        } else {
            if (G.lastMarked > 0 && G.refRatio > 0) {
                double r = static_cast<double>(G.freed) / static_cast<double>(G.lastMarked);
                if (r < 4.0 && r / G.refRatio < 0.5) inc = 1;
                G.refRatio *= 1.1f;
            }
            if (inc == 0 && g == 1 && S.gen[0].duration > 0 &&
                static_cast<double>(S.gen[1].duration) / static_cast<double>(S.gen[0].duration) > 2.0)
                inc = 1;
            ageRule = true;
        }
        if (ageRule && inc < 2 && g < 2 && G.maxAge > 30) {
            if (G.escalateTo > g && G.maxAge >= G.prevMaxAge)
                inc = G.escalateTo - g + 1;
            else
                inc = 1;
            if (inc > 2) inc = 2;
        }
        if (inc > 0) {
            S.targetGeneration = g + inc;
            if (S.targetGeneration >= 4) {
                S.gen[3].refMarked = S.gen[3].lastMarked;
                S.targetGeneration = 0;
            }
        } else {
            S.targetGeneration = 0;
        }
    }
    ++S.sequence;
}

void GC_FullCollect() {
    if (!VM_InlineContext().gcEnabled) return;
    GCState& S = g_GC;
    ++S.collectionCounter;
    GC_PushOwner(nullptr);
    const QDObjectTable& t = Object_Table();
    const int32_t bits = t.capacity;
    const int32_t words = (bits + 31) / 32;
    auto* bitmap = static_cast<uint32_t*>(QD_ALLOC(sizeof(uint32_t) * static_cast<size_t>(words ? words : 1), true));
    FullMarkCtx ctx{bitmap, bits};
    NextArrayStamp();
    S.collectedGeneration = 4;
    S.markedCount = 0;
    if (Variable_GlobalObject()) VisitObjectMark(Variable_GlobalObject(), &ctx);
    if (GC_Roots()) {
        if (GC_Roots()->RoomRunning()) GC_Roots()->VisitRoomInstances(VisitObjectMark, &ctx);
        GC_Roots()->VisitKeptRoomInstances(VisitObjectMark, &ctx);
        GC_Roots()->VisitDataStructureValues(VisitValueMark, &ctx);
    }
    if (words) GatherDisposeCandidates(3, 0, words - 1, bitmap, bits, 4, true);
    const int32_t end = bits < t.capacity ? bits : t.capacity;
    for (int32_t i = 0; i < end; ++i) {

        if (i + kSweepAhead < end) PrefetchSweep(t, i);
        QDObjectBase* obj = t.items[i];
        if (!obj || BitSet(bitmap, bits, i) || !Sweepable(obj, 3)) continue;
        // A freed object must not stay behind as a root of a later generational collection.
        ForgetUpTo(obj, 3);
        QDObjectBase_Free(obj);
    }
    for (int32_t i = 0; i < g_GC.work.disposeCandidates.count; ++i) {
        QDObjectBase* obj = g_GC.work.disposeCandidates.items[i];
        if (obj->tableIndex < 0) continue;
        ForgetUpTo(obj, 3);
        QDObjectBase_Free(obj);
    }
    g_GC.work.disposeCandidates.Clear();
    QD_FREE(bitmap);
    GC_PopOwner();
}

void GC_FinalPass() {
    if (!VM_InlineContext().gcEnabled) return;
    if (g_GC.backgroundMode) {
        WaitForThread();
        TakeBack();
    }
    // Instances belong to their rooms, which delete them later in the shutdown: they only leave the table,
    // and their blocks are freed then, not kept for a collection that no longer comes.
    g_GC.keepsInstanceBlocks = false;
    Core_FreeAllObjects();
    Variable_SetGlobalObject(nullptr);
    // The runtime's prototypes went with every other object.
    JS_ResetObjectState();
    JS_ResetErrorState();
    JS_ResetConvertState();
    if (GC_Roots()) GC_Roots()->ForgetRuntimeObjects();
    for (int32_t k = 0; k < GC_GENERATIONS; ++k) g_GC.gen[k].rememberedSet.Clear();
    g_GCArrays.holders.Clear();
}

void GC_Reset() {
    if (!VM_InlineContext().gcEnabled) return;
    if (g_GC.backgroundMode) {
        WaitForThread();
        TakeBack();
    }
    g_GC.targetGeneration = 0;
    g_GC.sequence = 0;
    for (int32_t k = 0; k < GC_GENERATIONS; ++k) g_GC.gen[k].Reset();
}

// ---------------------------------------------------------------- the thread

bool GC_StartThread() {
    if (!VM_InlineContext().gcEnabled) return false;
    if (g_GC.work.thread) return g_GC.work.thread->Running();
    g_GC.work.thread = new Thread();
    if (!g_GC.work.thread->Start(GC_ThreadMain, nullptr, 1)) {
        delete g_GC.work.thread;
        g_GC.work.thread = nullptr;
        return false;
    }
    return true;
}

bool GC_ThreadRunning() { return ThreadActive(); }

void GC_StopThread() {
    if (!g_GC.work.thread) return;
    WaitForThread();
    TakeBack();
    {
        std::lock_guard<std::mutex> lk(g_GC.work.handMutex);
        g_GC.work.thread->RequestStop();
    }
    g_GC.work.workReady.notify_all();
    g_GC.work.thread->Join();
    delete g_GC.work.thread;
    g_GC.work.thread = nullptr;
}

uint64_t GC_ThreadWakeCount() { return g_GC.work.wakeCount.load(std::memory_order_relaxed); }

void GC_WaitAndTakeBack() {
    WaitForThread();
    TakeBack();
}
