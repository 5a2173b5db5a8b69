// QDObjectBase: the object behind every script-visible object (plain script objects, "Locals", the global
// object, accessor pairs, function objects, and through subclasses room instances). An object is a bag of
// RValue slots addressed by the slot index the variable registry gives each name: either a dense array or a
// sparse map whose 16-byte slot records come from a pooled, never-freed store (the first one, in an object
// made with room for it, from the object's own block).
#pragma once
#include <cstdint>

#include "core/gc.h"
#include "core/value.h"

enum ObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_FUNCTION = 3,
};

enum PropertyAttributes : uint32_t {
    PROPERTY_ENUMERABLE = 1,
    PROPERTY_CONFIGURABLE = 2,
    PROPERTY_WRITABLE = 4,
    PROPERTY_ALL = 7,
};

constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1;
constexpr uint32_t OBJECT_FLAG_DISPOSED = 2;
// Set when the object (its block) joins one of the collector's pointer sets (a remembered set, the
// array holders) and kept while the block is recycled: a block without it is in none, and its free
// looks in none of them.
constexpr uint32_t OBJECT_FLAG_IN_COLLECTOR_SET = 8;
// The object's block has room behind the object for one slot record and its first slot map (plain objects
// QDObjectBase_Alloc made); kept while the block is recycled.
constexpr uint32_t OBJECT_FLAG_MAP_ROOM = 16;
// The record in the block's room holds a slot of the map: it goes back with the map, never to the pool.
constexpr uint32_t OBJECT_FLAG_RECORD_TAKEN = 32;
// The object's dense slots lie in that same room (a small Array element store): they are never freed or
// reallocated on their own, and the room then holds no record or map.
constexpr uint32_t OBJECT_FLAG_SLOTS_IN_ROOM = 64;

// Sparse slot store: integer keys (slot index) to slot records, Robin-Hood probing from hash & mask with
// hash = key + 1 masked to 31 bits, power-of-two capacity, doubling before an insertion past 0.6 of it.
// Layout, chosen for the collector's marking (which reads only the header and the record pointers):
// the record pointers (null where a place is empty) and then the keys lie in one array block; a map
// keeps its first block inside its own allocation, right after the header, so a young map is one block
// whose header and pointers share its first lines. The hash is not stored: it follows from the key.
// A key's hash: key + 1 in 31 bits, 0 (the empty mark) taken as 0x7FFFFFFF.
inline uint32_t SlotMap_Hash(int32_t key) {
    const uint32_t h = (static_cast<uint32_t>(key) + 1u) & 0x7FFFFFFFu;
    return h ? h : 0x7FFFFFFFu;
}
struct SlotMap {
    int32_t capacity;
    int32_t count;
    uint32_t mask;
    int32_t growThreshold;
    RValue** values;  // capacity record pointers; the capacity keys follow them

    int32_t* Keys() const { return reinterpret_cast<int32_t*>(values + capacity); }
    bool Inline() const { return values == reinterpret_cast<RValue* const*>(this + 1); }
    RValue* Find(int32_t key) const;
    // Find, with the key's home place (where a key no other displaced lives) tried in line first: an
    // empty home means no such key.
    RValue* FindAtHome(int32_t key) const {
        const uint32_t i = SlotMap_Hash(key) & mask;
        RValue* v = values[i];
        if (v == nullptr || Keys()[i] == key) return v;
        return Find(key);
    }
    void Insert(int32_t key, RValue* value);  // value never null
    // Storage-order walk: start with cursor 0; false at the end.
    bool Next(int32_t* cursor, int32_t* key, RValue** value) const;
};
static_assert(sizeof(SlotMap) % alignof(RValue*) == 0);
SlotMap* SlotMap_Create(int32_t capacity);
void SlotMap_Destroy(SlotMap* map);

class QDObjectBase;
struct ObjectTrace {
    char* stack;
    char* site;
};
// The script-object runtime's property hooks, found along the prototype chain and called with the object
// the search started from. A [[GetOwnProperty]] result is a view: no reference is taken.
using JSGetOwnPropertyHook = void (*)(QDObjectBase* obj, RValue* out, const char* name);
using JSDeleteHook = void (*)(QDObjectBase* obj, RValue* out, const char* name, bool throwFlag);
// 1 the property now holds the value; 0 rejected; 2 rejected with the throw flag set.
using JSDefineOwnPropertyHook = int (*)(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag);

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* FindOrAllocSlot(int32_t slot) = 0;
};

class QDObjectBase : public CInstanceBase {
public:
    // What marking reads and writes comes first, so that it lies in the object's first line.
    RValue* slots = nullptr;
    SlotMap* slotMap = nullptr;
    QDObjectBase* prototype = nullptr;
    int32_t slotCount = 0;
    uint32_t flags = 0;
    uint32_t visitStamp = 0;
    // The generation (0 to 3) and the object kind share a word: a plain object's block then has room
    // for its first slot map (QDObjectBase_Alloc).
    int16_t generation = 0;
    int16_t kind = OBJECT_KIND_PLAIN;
    int32_t tableIndex = -1;
    uint32_t capacity = 0;
    uint32_t creationStamp = 0;
    uint32_t defaultKind = VALUE_UNSET;
    QDObjectBase* enclosing = nullptr;
    // Where the object was made (-vmtrace only); null otherwise.
    ObjectTrace* trace = nullptr;
    void* regexCode = nullptr;
    const char* className = nullptr;
    JSGetOwnPropertyHook getOwnPropertyHook = nullptr;
    JSDeleteHook deleteHook = nullptr;
    JSDefineOwnPropertyHook defineOwnPropertyHook = nullptr;

    QDObjectBase(int32_t slotCount, uint32_t defaultKind);
    ~QDObjectBase() override;
    QDObjectBase(const QDObjectBase&) = delete;
    QDObjectBase& operator=(const QDObjectBase&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    RValue* FindOrAllocSlot(int32_t slot) override;
    RValue* GetSlot(int32_t slot) {
        if (slots == nullptr) return FindOrAllocSlot(slot);
        if (static_cast<uint32_t>(slot) < capacity) return &slots[slot];
        return GrowDenseFor(slot);
    }
    RValue* GetOrAddValue(const char* name);
    RValue* FindValue(const char* name);
    bool HasValue(const char* name);
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    void AddString(const char* name, const char* value, uint32_t propertyFlags);
    void AddRValue(const char* name, const RValue* value, uint32_t propertyFlags);
    void AddInt(const char* name, int64_t value, uint32_t propertyFlags);
    void AddReal(const char* name, double value, uint32_t propertyFlags);
    void AddObject(const char* name, QDObjectBase* value, uint32_t propertyFlags);
    void AddPtr(const char* name, void* value, uint32_t propertyFlags);
    void AddBool(const char* name, bool value, uint32_t propertyFlags);

    void CreateSlotMap();
    void CopySlotsFrom(QDObjectBase* source);
    // Releases and drops every slot; with a caller's returns the sparse records go there instead of to
    // the shared recycled records (the collector thread's frees).
    static void FreeSlots(QDObjectBase* obj, ObjectPoolReturns* returns = nullptr);
    static RValue* GetDisposeMethod(RValue* out, QDObjectBase* obj);
    // The -vmtrace record freed (an object that keeps none).
    static void DropTrace(QDObjectBase* obj);

    // The slot's record in a new map, as FindOrAllocSlot makes it, for an object with no slots yet (no map
    // and no dense array).
    RValue* FirstSlot(int32_t slot);

private:
    RValue* GrowDenseFor(int32_t slot);
    RValue* AddSlot(const char* name, uint32_t propertyFlags);
};

// ---- pools and recycling ----
constexpr int kLocalsPoolSize = 64;
// Off only during the collector's final pass: freed objects then run no dispose methods.
bool ObjectPools_DisposeEnabled();
void ObjectPools_SetDisposeEnabled(bool on);
// The slot of the name "dispose" on objects other than the global one; -1 while the name does not exist.
int32_t ObjectPools_DisposeSlot();
// The recycled plain object and slot record taken next (null when none is kept), and whether an object
// is among the recycled ones.
QDObjectBase* ObjectPools_FreeObjects();
RValue* ObjectPools_RecycledSlots();
bool ObjectPools_IsFree(const QDObjectBase* obj);
// Moves what the collector's thread freed to the recycled objects and records (the lists are left empty).
void ObjectPools_TakeBack(ObjectPoolReturns* returns);

QDObjectBase* QDObjectBase_Alloc(uint32_t slotCount, uint32_t defaultKind, bool dense);
// Gives obj's dense slot array (its first `capacity` places kept) room for n places, the new ones not set:
// in the block's room while they fit and nothing else is there, else in an array of their own.
void QDObjectBase_GrowSlotArray(QDObjectBase* obj, uint32_t n);
void QDObjectBase_Free(QDObjectBase* obj);
void QDObjectBase_DeleteFreeList();
// Takes a finished call's "Locals" (made by VM_CreateLocals) back for reuse instead of freeing them; false
// when the object cannot be reused (the caller frees it). Only while the collector is off.
bool VM_RecycleLocals(QDObjectBase* locals);
// Takes one sparse slot record (recycled first, else from the pool).
RValue* SlotPool_Take();

// -vmtrace / debug_event("VMTraceOn"): new objects record where they were made.
bool VM_TraceObjects();
void VM_SetTraceObjects(bool value);

inline uint32_t ScriptObject_CollectionCounter() { return GC_IsEnabled() ? GC_CollectionCounter() : 0; }
