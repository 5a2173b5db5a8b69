#include "core/script_object.h"

#include <cstring>
#include <new>

#include "core/function_object.h"
#include "core/gc_arrays.h"
#include "core/js_array.h"
#include "core/memory_manager.h"
#include "core/object_table.h"
#include "core/variable_ids.h"

namespace {
struct SlotPoolState {
    void* blocks;     // block list, linked through each block's first word
    RValue* freeList; // linked through each record's first word
    int64_t used;
    int64_t freeCount;
};

// Recycled blocks of one kind kept as an array of their addresses, the newest taken first. The blocks
// taken next are known without reading any of them, so each is fetched `Ahead` takes before its own
// (a list linked through the blocks would have to read each one to find the next: one miss after
// another on blocks freed long ago). `Lines` cache lines of a block are fetched, those its reuse writes.
template <typename T, int32_t Ahead, int32_t Lines>
struct FreeStack {
    T** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Push(T* p) {
        if (count == capacity) Reserve(capacity ? capacity * 2 : 256);
        items[count++] = p;
    }
    T* Top() const { return count ? items[count - 1] : nullptr; }
    T* Pop() {
        T* p = items[--count];
        if (count >= Ahead) {
            const char* later = reinterpret_cast<const char*>(items[count - Ahead]);
            for (int32_t l = 0; l < Lines; ++l) __builtin_prefetch(later + 64 * l, 1, 3);
        }
        return p;
    }
    void Reserve(int32_t n) {
        if (n <= capacity) return;
        items = static_cast<T**>(QD_REALLOC(items, sizeof(T*) * static_cast<size_t>(n)));
        capacity = n;
    }
    // Appends n addresses in their order (the last one given is taken first).
    void Append(T* const* from, int32_t n) {
        if (n <= 0) return;
        int32_t want = capacity ? capacity : 256;
        while (want < count + n) want *= 2;
        Reserve(want);
        std::memcpy(static_cast<void*>(items + count), from, sizeof(T*) * static_cast<size_t>(n));
        count += n;
    }
    bool Holds(const T* p) const {
        for (int32_t i = 0; i < count; ++i)
            if (items[i] == p) return true;
        return false;
    }
    void Release() {
        QD_FREE(items);
        items = nullptr;
        count = capacity = 0;
    }
};
// An object's reuse writes its whole block (the object, then its first map behind it); a map's, its
// header and record pointers (two lines); a record's, its one. Objects are fetched further ahead: a run
// of them made one after another (empty Arrays) takes little else between two, and 8 ahead came too late.
using ObjectStack = FreeStack<QDObjectBase, 24, 4>;
using MapStack = FreeStack<SlotMap, 8, 2>;
using RecordStack = FreeStack<RValue, 8, 1>;

// The pools of objects and slot records, and whether new objects record where they were made.
struct ObjectPoolState {
    SlotPoolState slotPool{nullptr, nullptr, 0, 0};
    // The records of the newest block come out in rising address order; each is written when it is taken
    // (the fill byte and its link to the next, as if the whole block had been filled and linked at once),
    // so a block costs resident memory as it is used instead of all at once.
    RValue* slotPoolEnd = nullptr;
    RecordStack recycledSlots;   // records given back by freed objects
    ObjectStack freeObjects;     // recycled plain objects
    // "Locals" of finished calls, kept with their slot arrays for the next calls (a call makes one and
    // frees it on return). Pooled objects are unregistered and hold no values.
    QDObjectBase* localsPool[kLocalsPoolSize] = {};
    int localsPooled = 0;
    bool disposeEnabled = true;  // off only during the collector's final pass
    bool trace = false;          // -vmtrace / debug_event("VMTraceOn")
    // The slot of the name "dispose" on objects other than the global one, which every freed object is
    // asked for: found once per name-table change.
    VariableSlotCache disposeSlot;
    // Maps of the first capacity that freed objects gave back: the next objects take them instead of a
    // trip through the allocator each way.
    MapStack spareMaps;
};
ObjectPoolState g_ObjectPools;
}  // namespace

bool ObjectPools_DisposeEnabled() { return g_ObjectPools.disposeEnabled; }
void ObjectPools_SetDisposeEnabled(bool on) { g_ObjectPools.disposeEnabled = on; }
int32_t ObjectPools_DisposeSlot() { return Variable_LookupSlotCached("dispose", &g_ObjectPools.disposeSlot); }
QDObjectBase* ObjectPools_FreeObjects() { return g_ObjectPools.freeObjects.Top(); }
RValue* ObjectPools_RecycledSlots() { return g_ObjectPools.recycledSlots.Top(); }
bool ObjectPools_IsFree(const QDObjectBase* obj) { return g_ObjectPools.freeObjects.Holds(obj); }
bool VM_TraceObjects() { return g_ObjectPools.trace; }
void VM_SetTraceObjects(bool value) { g_ObjectPools.trace = value; }

namespace {
constexpr size_t kPoolBlockBytes = 1024 * 1024 + 24;
constexpr int32_t kPoolRecords = 65535;

// The fresh records of the slot pool are linked through their first word.
inline void SetLink(RValue* rec, RValue* next) { memcpy(static_cast<void*>(rec), &next, sizeof next); }


void SlotPool_Refill() {
    auto* block = static_cast<uint8_t*>(QD_ALLOC(kPoolBlockBytes, false));
    memcpy(block, &g_ObjectPools.slotPool.blocks, sizeof(void*));
    g_ObjectPools.slotPool.blocks = block;
    uintptr_t first = (reinterpret_cast<uintptr_t>(block) + 24 + 15) & ~uintptr_t(15);
    auto* recs = reinterpret_cast<RValue*>(first);
    g_ObjectPools.slotPool.freeList = recs;
    g_ObjectPools.slotPoolEnd = recs + kPoolRecords;
    g_ObjectPools.slotPool.freeCount += kPoolRecords;
}

inline uint32_t SlotHash(int32_t key) { return SlotMap_Hash(key); }

bool IsCallable(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObj && v.pObj->kind == OBJECT_KIND_FUNCTION;
}

void GiveBackRecord(RValue* rec, ObjectPoolReturns* returns) {
    if (returns)
        returns->AddRecord(rec);
    else
        g_ObjectPools.recycledSlots.Push(rec);
}

// Doubles one of the returns' lists so that one more address fits.
template <typename T>
void GrowReturnList(T**& items, int32_t count, int32_t& capacity) {
    if (count < capacity) return;
    capacity = capacity ? capacity * 2 : 256;
    items = static_cast<T**>(QD_REALLOC(items, sizeof(T*) * static_cast<size_t>(capacity)));
}
}  // namespace

void ObjectPoolReturns::AddObject(QDObjectBase* obj) {
    GrowReturnList(objects, objectCount, objectCapacity);
    objects[objectCount++] = obj;
}

void ObjectPoolReturns::AddRecord(RValue* rec) {
    GrowReturnList(records, recordCount, recordCapacity);
    records[recordCount++] = rec;
}

void ObjectPoolReturns::Release() {
    QD_FREE(objects);
    QD_FREE(records);
    *this = ObjectPoolReturns{};
}

RValue* SlotPool_Take() {
    if (g_ObjectPools.recycledSlots.count) return g_ObjectPools.recycledSlots.Pop();
    if (g_ObjectPools.slotPool.freeList == nullptr) SlotPool_Refill();
    RValue* r = g_ObjectPools.slotPool.freeList;
    g_ObjectPools.slotPool.freeList = r + 1 < g_ObjectPools.slotPoolEnd ? r + 1 : nullptr;
    memset(static_cast<void*>(r), 0x78, sizeof(RValue));
    SetLink(r, g_ObjectPools.slotPool.freeList);
    --g_ObjectPools.slotPool.freeCount;
    ++g_ObjectPools.slotPool.used;
    return r;
}

// ---------------------------------------------------------------- SlotMap

namespace {
// Bytes of an array block of `capacity` places: the record pointers, then the keys.
inline size_t SlotArrayBytes(int32_t capacity) {
    return (sizeof(RValue*) + sizeof(int32_t)) * static_cast<size_t>(capacity);
}
// The place a key probes from (its hash & mask) and the distance of the key at `idx` from there.
inline uint32_t SlotHome(int32_t key, uint32_t mask) { return SlotHash(key) & mask; }
}  // namespace

namespace {
constexpr int32_t kFirstMapCapacity = 8;
}  // namespace

namespace {
// Sets up an empty map of `capacity` places in a block of sizeof(SlotMap) + SlotArrayBytes(capacity).
// Only the record pointers need clearing (null marks an empty place; a key is read only beside a record),
// not the whole block.
SlotMap* MapInBlock(void* block, int32_t capacity) {
    auto* m = static_cast<SlotMap*>(block);
    m->capacity = capacity;
    m->count = 0;
    m->mask = static_cast<uint32_t>(capacity - 1);
    m->growThreshold = static_cast<int32_t>(capacity * 0.6f);
    m->values = reinterpret_cast<RValue**>(m + 1);
    std::memset(static_cast<void*>(m->values), 0, sizeof(RValue*) * static_cast<size_t>(capacity));
    return m;
}

// A plain object's first slot record and first map live in its own block, right behind it
// (QDObjectBase_Alloc makes such blocks): nothing to allocate or free, and they share the object's lines.
// The record comes first, so that the map keeps the block's last two lines (those the sweep fetches).
constexpr size_t kPlainObjectBlock = 256;
static_assert(sizeof(QDObjectBase) % alignof(RValue) == 0);
static_assert(sizeof(QDObjectBase) + sizeof(RValue) + sizeof(SlotMap) +
                  (sizeof(RValue*) + sizeof(int32_t)) * kFirstMapCapacity <=
              kPlainObjectBlock);
inline RValue* RecordRoomOf(QDObjectBase* obj) {
    return reinterpret_cast<RValue*>(reinterpret_cast<char*>(obj) + sizeof(QDObjectBase));
}
inline SlotMap* RoomOf(QDObjectBase* obj) {
    return reinterpret_cast<SlotMap*>(reinterpret_cast<char*>(obj) + sizeof(QDObjectBase) + sizeof(RValue));
}
// A record for one more slot of obj: the one in its block while that is free, else one from the pool.
inline RValue* TakeRecord(QDObjectBase* obj) {
    if ((obj->flags & (OBJECT_FLAG_MAP_ROOM | OBJECT_FLAG_RECORD_TAKEN | OBJECT_FLAG_SLOTS_IN_ROOM)) == OBJECT_FLAG_MAP_ROOM) {
        obj->flags |= OBJECT_FLAG_RECORD_TAKEN;
        return RecordRoomOf(obj);
    }
    return SlotPool_Take();
}
// How many dense slots the room holds.
constexpr uint32_t kObjectSlotRoom = 8;
static_assert(sizeof(QDObjectBase) + sizeof(RValue) * kObjectSlotRoom <= kPlainObjectBlock);
// Gives back an object's dense slot array (released already) unless it lies in the object's room.
inline void DropSlotArray(QDObjectBase* obj) {
    if (obj->flags & OBJECT_FLAG_SLOTS_IN_ROOM)
        obj->flags &= ~OBJECT_FLAG_SLOTS_IN_ROOM;
    else
        QD_FREE(obj->slots);
    obj->slots = nullptr;
}
// The flags a recycled block keeps (they tell of the block, not of the object it held).
constexpr uint32_t kBlockFlags = OBJECT_FLAG_IN_COLLECTOR_SET | OBJECT_FLAG_MAP_ROOM;
}  // namespace

SlotMap* SlotMap_Create(int32_t capacity) {
    if (capacity == kFirstMapCapacity && g_ObjectPools.spareMaps.count)
        return MapInBlock(g_ObjectPools.spareMaps.Pop(), capacity);
    return MapInBlock(QD_ALLOC(sizeof(SlotMap) + SlotArrayBytes(capacity), false), capacity);
}

void SlotMap_Destroy(SlotMap* map) {
    if (!map) return;
    if (!map->Inline()) QD_FREE(map->values);
    QD_FREE(map);
}

namespace {
// SlotMap_Destroy on the main thread: a map of the first capacity is kept for the next object. (The
// collector thread, which frees slots with lists of its own, destroys them: the spares are not shared.)
// A map in its object's block gives back only the places it grew into.
void RecycleMap(QDObjectBase* obj, SlotMap* map) {
    if (map == RoomOf(obj)) {
        if (!map->Inline()) QD_FREE(map->values);
        return;
    }
    if (map && map->Inline() && map->capacity == kFirstMapCapacity) {
        g_ObjectPools.spareMaps.Push(map);
        return;
    }
    SlotMap_Destroy(map);
}

void FreeSpareMaps() {
    while (g_ObjectPools.spareMaps.count) QD_FREE(g_ObjectPools.spareMaps.Pop());
    g_ObjectPools.spareMaps.Release();
}
}  // namespace

RValue* SlotMap::Find(int32_t key) const {
    const int32_t* keys = Keys();
    uint32_t idx = SlotHome(key, mask);
    for (uint32_t dist = 0;; ++dist) {
        RValue* v = values[idx];
        if (v == nullptr) return nullptr;
        if (keys[idx] == key) return v;
        uint32_t resident = (idx - SlotHome(keys[idx], mask)) & mask;
        if (dist > resident) return nullptr;
        idx = (idx + 1) & mask;
    }
}

void SlotMap::Insert(int32_t key, RValue* value) {
    if (value == nullptr) return;  // null marks an empty place
    if (count > growThreshold) {
        RValue** oldValues = values;
        const int32_t* oldKeys = Keys();
        const int32_t oldCap = capacity;
        const bool wasInline = Inline();
        capacity *= 2;
        mask = static_cast<uint32_t>(capacity - 1);
        growThreshold = static_cast<int32_t>(capacity * 0.6f);
        values = static_cast<RValue**>(QD_ALLOC(SlotArrayBytes(capacity), true));
        count = 0;
        for (int32_t i = 0; i < oldCap; ++i)
            if (oldValues[i]) Insert(oldKeys[i], oldValues[i]);
        if (!wasInline) QD_FREE(oldValues);
    }
    int32_t* keys = Keys();
    int32_t curKey = key;
    RValue* curValue = value;
    uint32_t idx = SlotHome(key, mask);
    for (uint32_t dist = 0;; ++dist) {
        if (values[idx] == nullptr) {
            keys[idx] = curKey;
            values[idx] = curValue;
            ++count;
            return;
        }
        uint32_t resident = (idx - SlotHome(keys[idx], mask)) & mask;
        if (resident < dist) {
            const int32_t k = keys[idx];
            RValue* v = values[idx];
            keys[idx] = curKey;
            values[idx] = curValue;
            curKey = k;
            curValue = v;
            dist = resident;
        }
        idx = (idx + 1) & mask;
    }
}

bool SlotMap::Next(int32_t* cursor, int32_t* key, RValue** value) const {
    while (*cursor < capacity) {
        const int32_t i = (*cursor)++;
        if (values[i]) {
            *key = Keys()[i];
            *value = values[i];
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- QDObjectBase

void* QDObjectBase::operator new(size_t size) { return QD_ALLOC(size, true); }
void QDObjectBase::operator delete(void* p) { QD_FREE(p); }

QDObjectBase::QDObjectBase(int32_t n, uint32_t k)
    : slotCount(n), flags(OBJECT_FLAG_EXTENSIBLE), capacity(static_cast<uint32_t>(n)), defaultKind(k) {
    visitStamp = creationStamp = ScriptObject_CollectionCounter();
    if (g_ObjectPools.trace) {
        trace = static_cast<ObjectTrace*>(QD_ALLOC(sizeof(ObjectTrace), false));
        trace->stack = String_Duplicate("");
        trace->site = String_Duplicate("");
    }
}

void QDObjectBase::DropTrace(QDObjectBase* obj) {
    if (!obj->trace) return;
    QD_FREE(obj->trace->stack);
    QD_FREE(obj->trace->site);
    QD_FREE(obj->trace);
    obj->trace = nullptr;
}

QDObjectBase::~QDObjectBase() {
    if (slotMap) {
        int32_t cur = 0, key;
        RValue* v;
        while (slotMap->Next(&cur, &key, &v)) {
            RValue_ReleaseToUndefined(v);
            if (v != RecordRoomOf(this)) GiveBackRecord(v, nullptr);
        }
        RecycleMap(this, slotMap);
        slotMap = nullptr;
        flags &= ~OBJECT_FLAG_RECORD_TAKEN;
    }
    if (slots) {
        for (int32_t i = 0; i < slotCount; ++i) RValue_ReleaseToUndefined(&slots[i]);
        DropSlotArray(this);
    }
    prototype = nullptr;
    slotCount = 0;
    regexCode = nullptr;
    DropTrace(this);
}

RValue* QDObjectBase::FindOrAllocSlot(int32_t slot) {
    if (slot == 1 && (flags & OBJECT_FLAG_STORE_LATER)) JS_ArrayMakeStore(this);
    if (!slotMap) return FirstSlot(slot);
    if (RValue* v = slotMap->Find(slot)) return v;
    RValue* rec = TakeRecord(this);
    rec->v64 = 0;
    rec->flags = 0;
    rec->kind = defaultKind;
    slotMap->Insert(slot, rec);
    return rec;
}

RValue* QDObjectBase::FirstSlot(int32_t slot) {
    CreateSlotMap();
    RValue* rec = TakeRecord(this);
    rec->v64 = 0;
    rec->flags = 0;
    rec->kind = defaultKind;
    // What Insert does in an empty map: the key goes to its home place.
    const uint32_t home = SlotHome(slot, slotMap->mask);
    slotMap->Keys()[home] = slot;
    slotMap->values[home] = rec;
    slotMap->count = 1;
    return rec;
}

// A slot index beyond the dense array that a variable name can have (a name added after the object was
// made) grows the array instead of indexing past it. Any other index lives in the sparse map: a
// negative one, and one past every name (a number read from damaged code, the fixed slot of
// `arguments`), which would otherwise make one object take gigabytes for a single value.
RValue* QDObjectBase::GrowDenseFor(int32_t slot) {
    if (slot < 0 || slot >= Variable_SlotCeiling()) return FindOrAllocSlot(slot);
    uint32_t newCap = static_cast<uint32_t>(slot) + 1;
    QDObjectBase_GrowSlotArray(this, newCap);
    for (uint32_t i = capacity; i < newCap; ++i) {
        slots[i].v64 = 0;
        slots[i].flags = 0;
        slots[i].kind = defaultKind;
    }
    capacity = newCap;
    slotCount = static_cast<int32_t>(newCap);
    return &slots[slot];
}

RValue* QDObjectBase::GetOrAddValue(const char* name) { return GetSlot(Variable_FindSlot(this, name)); }

RValue* QDObjectBase::FindValue(const char* name) {
    int32_t s = Variable_LookupSlot(this, name);
    return s < 0 ? nullptr : GetSlot(s);
}

bool QDObjectBase::HasValue(const char* name) {
    if (!slotMap) return false;
    int32_t s = Variable_LookupSlot(this, name);
    if (s < 0) return false;
    RValue* v = slotMap->Find(s);
    return v && v->Kind() != VALUE_UNSET;
}

RValue* QDObjectBase::AddSlot(const char* name, uint32_t) {
    if (!IsExtensible()) return nullptr;
    RValue* v = GetSlot(Variable_FindSlot(this, name));
    RValue_ReleaseToUndefined(v);
    return v;
}

void QDObjectBase::AddString(const char* name, const char* value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        RValue_InitString(v, value);
        v->flags = pf;
    }
}

void QDObjectBase::AddRValue(const char* name, const RValue* value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        GC_PushOwner(this);
        v->kind = value->kind;
        v->CopyPayloadFrom(*value);
        if (v->Kind() == VALUE_ARRAY) GC_NoteArrayStored();
        GC_PopOwner();
        v->flags = pf;
    }
}

void QDObjectBase::AddInt(const char* name, int64_t value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        v->kind = VALUE_REAL;
        v->val = static_cast<double>(value);
        v->flags = pf;
    }
}

void QDObjectBase::AddReal(const char* name, double value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        v->kind = VALUE_REAL;
        v->val = value;
        v->flags = pf;
    }
}

void QDObjectBase::AddObject(const char* name, QDObjectBase* value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        v->kind = VALUE_OBJECT;
        v->pObj = value;
        v->flags = pf;
        GC_WriteBarrier(this, value);
    }
}

void QDObjectBase::AddPtr(const char* name, void* value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        v->kind = VALUE_PTR;
        v->ptr = value;
        v->flags = pf;
    }
}

void QDObjectBase::AddBool(const char* name, bool value, uint32_t pf) {
    if (RValue* v = AddSlot(name, pf)) {
        v->kind = VALUE_BOOL;
        v->val = value ? 1.0 : 0.0;
        v->flags = pf;
    }
}

void QDObjectBase::CreateSlotMap() {
    slotMap = (flags & (OBJECT_FLAG_MAP_ROOM | OBJECT_FLAG_SLOTS_IN_ROOM)) == OBJECT_FLAG_MAP_ROOM
                  ? MapInBlock(RoomOf(this), kFirstMapCapacity)
                  : SlotMap_Create(kFirstMapCapacity);
}

void QDObjectBase_GrowSlotArray(QDObjectBase* obj, uint32_t n) {
    if (!obj->slots) {
        if (n <= kObjectSlotRoom && !obj->slotMap &&
            (obj->flags & (OBJECT_FLAG_MAP_ROOM | OBJECT_FLAG_RECORD_TAKEN | OBJECT_FLAG_SLOTS_IN_ROOM)) == OBJECT_FLAG_MAP_ROOM) {
            obj->flags |= OBJECT_FLAG_SLOTS_IN_ROOM;
            obj->slots = RecordRoomOf(obj);
        } else {
            obj->slots = static_cast<RValue*>(QD_ALLOC(sizeof(RValue) * n, false));
        }
    } else if (obj->flags & OBJECT_FLAG_SLOTS_IN_ROOM) {
        if (n <= kObjectSlotRoom) return;
        // Out of the room: the slots move to an array of their own.
        auto* moved = static_cast<RValue*>(QD_ALLOC(sizeof(RValue) * n, false));
        std::memcpy(static_cast<void*>(moved), obj->slots, sizeof(RValue) * obj->capacity);
        obj->flags &= ~OBJECT_FLAG_SLOTS_IN_ROOM;
        obj->slots = moved;
    } else {
        obj->slots = static_cast<RValue*>(QD_REALLOC(obj->slots, sizeof(RValue) * n));
    }
}

void QDObjectBase::CopySlotsFrom(QDObjectBase* source) {
    if (!source || !source->slotMap) return;
    // Replacing a map we already hold would strand its records: give them back first.
    if (slotMap) FreeSlots(this);
    CreateSlotMap();
    int32_t cur = 0, key;
    RValue* v;
    while (source->slotMap->Next(&cur, &key, &v)) {
        RValue* rec = TakeRecord(this);
        rec->v64 = 0;
        rec->flags = v->flags;
        rec->kind = v->kind;
        rec->CopyPayloadFrom(*v);
        slotMap->Insert(key, rec);
    }
}

namespace {
// FreeSlots but for the fields it clears past the object's first line (a freed plain object's are
// cleared when it is taken again: the sweep then reads no more of a dead object than it must).
void ReleaseSlots(QDObjectBase* obj, ObjectPoolReturns* returns) {
    if (obj->slots) {
        for (int32_t i = 0; i < obj->slotCount; ++i) RValue_ReleaseToUndefined(&obj->slots[i]);
        DropSlotArray(obj);
    }
    obj->slotCount = 0;
    obj->capacity = 0;
    if (SlotMap* map = obj->slotMap) {
        // The occupied places are counted: the walk ends at the last one and reads no keys, so a map
        // whose records sit low is read in its first line only.
        // The record in the block is only released, not cleared: nothing reads it before it is taken again,
        // and clearing it would dirty a line of the dead object that the sweep otherwise leaves clean.
        RValue* const* values = map->values;
        RValue* const room = RecordRoomOf(obj);
        if (map->count == 1 && (obj->flags & OBJECT_FLAG_RECORD_TAKEN)) {
            // The block's record is the first a map takes: a map of one holds only it (an empty Array).
            if (room->IsReferencing()) RValue_ReleaseToUndefined(room);
        } else {
            for (int32_t i = 0, left = map->count; left > 0 && i < map->capacity; ++i)
                if (RValue* v = values[i]) {
                    if (v != room) {
                        RValue_ReleaseToUndefined(v);
                        GiveBackRecord(v, returns);
                    } else if (v->IsReferencing()) {
                        RValue_ReleaseToUndefined(v);
                    }
                    --left;
                }
        }
        obj->flags &= ~OBJECT_FLAG_RECORD_TAKEN;
        if (map == RoomOf(obj)) {
            if (!map->Inline()) QD_FREE(map->values);
        } else if (returns) {
            SlotMap_Destroy(map);
        } else {
            RecycleMap(obj, map);
        }
        obj->slotMap = nullptr;
    }
    obj->prototype = nullptr;
}
}  // namespace

void QDObjectBase::FreeSlots(QDObjectBase* obj, ObjectPoolReturns* returns) {
    ReleaseSlots(obj, returns);
    obj->regexCode = nullptr;
}

RValue* QDObjectBase::GetDisposeMethod(RValue* out, QDObjectBase* obj) {
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_UNSET;
    if (obj->slotMap) {
        const int32_t s = obj == Variable_GlobalObject() ? Variable_LookupSlot(obj, "dispose")
                                                         : Variable_LookupSlotCached("dispose", &g_ObjectPools.disposeSlot);
        if (s >= 0) {
            if (RValue* v = obj->slotMap->Find(s)) *out = *v;
        }
    }
    return out;
}

// ---------------------------------------------------------------- allocation and recycling

namespace {
const char kLocalsName[] = "Locals";
}  // namespace

QDObjectBase* QDObjectBase_Alloc(uint32_t n, uint32_t k, bool dense) {
    QDObjectBase* obj;
    if (g_ObjectPools.freeObjects.count) {
        obj = g_ObjectPools.freeObjects.Pop();
        // What QDObjectBase_Free left for now (see there).
        obj->className = nullptr;
        obj->enclosing = nullptr;
        obj->regexCode = nullptr;
        if (n > obj->capacity) {
            obj->capacity = n;
            if (dense && obj->slots)
                obj->slots = static_cast<RValue*>(QD_REALLOC(obj->slots, sizeof(RValue) * n));
        }
        obj->slotCount = static_cast<int32_t>(n);
        obj->defaultKind = k;
        obj->kind = OBJECT_KIND_PLAIN;
        obj->flags = OBJECT_FLAG_EXTENSIBLE | (obj->flags & kBlockFlags);
        if (obj->slots)
            for (uint32_t i = 0; i < n; ++i) obj->slots[i].kind = k;
    } else {
        // A block of the pool's class holds the object and, behind it, its first slot map.
        obj = ::new (QD_ALLOC(kPlainObjectBlock, false)) QDObjectBase(static_cast<int32_t>(n), k);
        obj->flags |= OBJECT_FLAG_MAP_ROOM;
    }
    if (dense && !obj->slots && n > 0) {
        obj->slots = static_cast<RValue*>(QD_ALLOC(sizeof(RValue) * n, true));
        obj->capacity = n;
        for (uint32_t i = 0; i < n; ++i) obj->slots[i].kind = k;
    }
    obj->tableIndex = QDObjectTable::Add(obj);
    obj->generation = 0;
    obj->creationStamp = ScriptObject_CollectionCounter();
    GC_WidenGeneration0(obj->tableIndex);
    return obj;
}

void QDObjectBase_Free(QDObjectBase* obj) {
    if (!obj) return;
    GC_ForgetArrayHolder(obj);
    if (obj->kind == OBJECT_KIND_FUNCTION) {
        QDObjectTable::Remove(obj->tableIndex);
        obj->tableIndex = -1;
        delete obj;
        return;
    }
    if (obj->tableIndex >= 0) {
        QDObjectTable::Remove(obj->tableIndex);
        obj->tableIndex = -1;
        obj->generation = 0;
    }
    // Only a plain object's sparse map can hold the method, and only while the name exists (the global
    // object names its slots apart).
    if (obj->kind == OBJECT_KIND_PLAIN && obj->slots == nullptr && obj->slotMap && g_ObjectPools.disposeEnabled &&
        !(obj->flags & OBJECT_FLAG_DISPOSED) && (ObjectPools_DisposeSlot() >= 0 || obj == Variable_GlobalObject())) {
        RValue fn;
        QDObjectBase::GetDisposeMethod(&fn, obj);
        if (IsCallable(fn)) {
            obj->flags |= OBJECT_FLAG_DISPOSED;
            CScriptRef_CallMethod(static_cast<CScriptRef*>(fn.pObj), obj);
        }
        RValue_ReleaseToUndefined(&fn);
    }
    // Its class, scope link and pattern are cleared when it is taken again (QDObjectBase_Alloc).
    ReleaseSlots(obj, nullptr);
    g_ObjectPools.freeObjects.Push(obj);
}

void QDObjectBase_DeleteFreeList() {
    while (g_ObjectPools.localsPooled > 0) delete g_ObjectPools.localsPool[--g_ObjectPools.localsPooled];
    while (g_ObjectPools.freeObjects.count) delete g_ObjectPools.freeObjects.Pop();
    g_ObjectPools.freeObjects.Release();
    FreeSpareMaps();
}

// ---------------------------------------------------------------- value makers

QDObjectBase* RValue_NewObject(RValue* v) {
    QDObjectBase* obj = QDObjectBase_Alloc(static_cast<uint32_t>(Variable_InstanceCount()), VALUE_UNSET, false);
    v->kind = VALUE_OBJECT;
    v->pObj = obj;
    return obj;
}

QDObjectBase* VM_CreateLocals(int count) {
    const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0u;
    if (g_ObjectPools.localsPooled == 0) {
        QDObjectBase* obj = QDObjectBase_Alloc(n, VALUE_UNSET, true);
        obj->className = kLocalsName;
        return obj;
    }
    // What QDObjectBase_Alloc makes of a free object, its slot array reused.
    QDObjectBase* obj = g_ObjectPools.localsPool[--g_ObjectPools.localsPooled];
    if (n > 0 && (!obj->slots || n > obj->capacity))
        obj->slots = static_cast<RValue*>(obj->slots ? QD_REALLOC(obj->slots, sizeof(RValue) * n)
                                                     : QD_ALLOC(sizeof(RValue) * n, true));
    obj->capacity = obj->slots ? n : 0;
    if (obj->slots && n == 0) {
        QD_FREE(obj->slots);
        obj->slots = nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) {
        std::memset(static_cast<void*>(&obj->slots[i]), 0, sizeof(RValue));
        obj->slots[i].kind = VALUE_UNSET;
    }
    obj->slotCount = static_cast<int32_t>(n);
    obj->defaultKind = VALUE_UNSET;
    obj->kind = OBJECT_KIND_PLAIN;
    obj->flags = OBJECT_FLAG_EXTENSIBLE | (obj->flags & kBlockFlags);
    obj->className = kLocalsName;
    obj->tableIndex = QDObjectTable::Add(obj);
    obj->generation = 0;
    obj->creationStamp = ScriptObject_CollectionCounter();
    GC_WidenGeneration0(obj->tableIndex);
    return obj;
}

bool VM_RecycleLocals(QDObjectBase* obj) {
    if (!obj || g_ObjectPools.localsPooled == kLocalsPoolSize || obj->className != kLocalsName || obj->kind != OBJECT_KIND_PLAIN ||
        obj->slotMap || obj->prototype || obj->regexCode || obj->trace ||
        obj->getOwnPropertyHook || obj->deleteHook || obj->defineOwnPropertyHook)
        return false;
    if (obj->tableIndex >= 0) {
        QDObjectTable::Remove(obj->tableIndex);
        obj->tableIndex = -1;
        obj->generation = 0;
    }
    for (int32_t i = 0; i < obj->slotCount; ++i) RValue_ReleaseToUndefined(&obj->slots[i]);
    obj->slotCount = 0;
    obj->enclosing = nullptr;
    g_ObjectPools.localsPool[g_ObjectPools.localsPooled++] = obj;
    return true;
}

void ObjectPools_TakeBack(ObjectPoolReturns* returns) {
    g_ObjectPools.freeObjects.Append(returns->objects, returns->objectCount);
    g_ObjectPools.recycledSlots.Append(returns->records, returns->recordCount);
    returns->objectCount = 0;
    returns->recordCount = 0;
}
