// Object types: the class of a family of instances (name, default sprite and mask, depth, the solid,
// visible and persistent defaults, an optional parent, physics body settings and the event tables),
// held by index in the object table. Also the OBJT reader, the start-up preparation, the event lookups
// that walk the parent chain at run time (inheritance is never copied into the tables), and the two
// instance lists every type keeps: its own instances, and its own plus every descendant's.
//
// The table is a chained hash of 512 buckets keyed by index; walking it visits bucket 0 to 511 and,
// inside a bucket, insertion order (ascending index while there are fewer than 512 types).
#pragma once
#include <cstddef>
#include <cstdint>

class CEvent;
class CInstance;
struct ChunkContext;

// An object type's instance list: a doubly linked list of instances in the order they joined it, its
// nodes from the memory manager. Every node also names its list and the instance's next node, so each
// instance reaches its own nodes (CInstance::objectNodes, in the order it joined the lists) and leaves
// a list without searching it.
struct ObjectInstanceList;
struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* prev;
    CInstance* item;
    ObjectInstanceList* list;
    ObjectInstanceNode* nextOfItem;
};
struct ObjectInstanceList {
    using Node = ObjectInstanceNode;
    Node* first = nullptr;
    Node* last = nullptr;
    int32_t count = 0;

    ObjectInstanceList() = default;
    // Frees the nodes; the instances are only taken off the list.
    ~ObjectInstanceList() { Clear(); }
    ObjectInstanceList(const ObjectInstanceList&) = delete;
    ObjectInstanceList& operator=(const ObjectInstanceList&) = delete;

    void Clear();
    int Count() const { return count; }
    template <typename F>
    void ForEach(F f) const {
        for (Node* n = first; n; n = n->next) f(n->item);
    }
};

enum ObjectTypeFlags : uint32_t {
    OBJECT_FLAG_SOLID = 0x1,
    OBJECT_FLAG_VISIBLE = 0x2,
    OBJECT_FLAG_PERSISTENT = 0x4,
    OBJECT_FLAG_COLLISION_PAIR = 0x8,  // takes part in a collision-event pair (set by the object lists)
    OBJECT_FLAG_IN_TREE = 0x10,        // its instances are filed in the collision tree
};
constexpr uint32_t OBJECT_FLAGS_DEFAULT = OBJECT_FLAG_VISIBLE | OBJECT_FLAG_IN_TREE;
constexpr int OBJECT_EVENT_TYPES = 15;
// Object indices are below the first instance id; a file event subtype at or above it is refused.
constexpr int32_t OBJECT_SUBTYPE_LIMIT = 100000;

// One event type's table: events by subtype (for Collision the subtype is the other object's index);
// a slot may be null. Subtypes below `count` are found by index in `events`. A subtype far past the
// table's other events (a collision against a high object index, a file giving one event the subtype
// 99,999) is kept in `far` instead, in ascending order, so a table takes room for the events it holds
// and not for its largest subtype: a few bytes of file never make a table of 800 KB.
struct ObjectFarEvent {
    int32_t subtype;
    CEvent* event;
};
struct ObjectEventTable {
    int32_t count = 0;  // slots of `events`
    CEvent** events = nullptr;
    int32_t farCount = 0;
    ObjectFarEvent* far = nullptr;  // subtypes at or above count, ascending
    int32_t filled = 0;             // slots handed out empty to be filled: the events held

    // The slot's event or null; a negative subtype finds nothing.
    CEvent* Find(int32_t subtype) const {
        if (static_cast<uint32_t>(subtype) < static_cast<uint32_t>(count)) return events[subtype];
        return farCount != 0 && subtype >= 0 ? FindFar(subtype) : nullptr;
    }
    // The slot of a subtype (0 or more), made empty when the table has none yet; the caller puts an
    // event in an empty one.
    CEvent*& Slot(int32_t subtype);
    // Every filled slot, ascending by subtype: f(subtype, event).
    template <typename F>
    void ForEach(F f) const {
        for (int32_t s = 0; s < count; ++s)
            if (events[s]) f(s, events[s]);
        for (int32_t i = 0; i < farCount; ++i)
            if (far[i].event) f(far[i].subtype, far[i].event);
    }
    // Deletes every event and frees both arrays.
    void Free();

private:
    CEvent* FindFar(int32_t subtype) const;
};

struct ObjectShapePoint {
    float x, y;
};

class CObjectType {
public:
    uint32_t flags = OBJECT_FLAGS_DEFAULT;
    int32_t sprite = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t mask = -1;  // -1: the sprite's
    char* name = nullptr;
    int32_t index = 0;
    uint8_t usesPhysics = 0;
    uint8_t sensor = 0;
    int32_t shape = 0;  // 0 circle, 1 box, 2 polygon
    int32_t collisionGroup = 0;
    float density = 0, restitution = 0, linearDamping = 0, angularDamping = 0, friction = 0;
    uint8_t awake = 0;
    uint8_t kinematic = 0;
    int32_t shapePointCount = 0;
    ObjectShapePoint* shapePoints = nullptr;
    CObjectType* parent = nullptr;  // resolved by Object_LinkParents
    ObjectEventTable events[OBJECT_EVENT_TYPES];
    ObjectInstanceList ownInstances;
    ObjectInstanceList allInstances;

    CObjectType();
    ~CObjectType();
    CObjectType(const CObjectType&) = delete;
    CObjectType& operator=(const CObjectType&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Deletes every event, frees the tables, the name and the shape points, empties both instance lists
    // (the instances are not touched) and restores the defaults.
    void Clear();
    void SetName(const char* text);  // null or "" leaves no name
    void AdoptName(char* block);     // keeps a memory-manager block
    // Own table only. A negative subtype or a type above 14 reports "Invalid event argument".
    CEvent* FindOwnEvent(int32_t type, int32_t subtype) const;
    // The index is a parent, grandparent, ... of this type (walked by parent index).
    bool IsDescendantOf(int32_t objectIndex) const;
    bool CompileEvents();
};

// ---- the table ----
// Every object type freed and the tables back to their start (the marker flag too).
void Object_ResetState();
void Object_Init();
// The OBJT chunk reader (registered with the chunk dispatcher by the world's start-up). False when a
// record, list, event entry or action record lies outside the chunk, a name is broken, an event list
// has more than 15 types or a subtype is negative or not below OBJECT_SUBTYPE_LIMIT.
bool Object_Load(const ChunkContext& chunk);
bool Object_Prepare();
int32_t Object_Add();
bool Object_Delete(int32_t index);
bool Object_Exists(int32_t index);
CObjectType* Object_Get(int32_t index);
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* text);
// The number of object indices handed out so far (the OBJT count, then one more per Object_Add).
int32_t Object_Count();
// Lookup with inheritance (and the collision rule through the other object's ancestors).
CEvent* Object_GetEvent(const CObjectType* type, int32_t eventType, int32_t subtype);
// Same, also giving the type in whose table the event was found.
CEvent* Object_GetEventWithOwner(const CObjectType* type, int32_t eventType, int32_t subtype,
                                 const CObjectType** owner);
// Presence with inheritance; no collision rule, no error report.
bool Object_HasEvent(const CObjectType* type, int32_t eventType, int32_t subtype);
void Object_AddInstance(CObjectType* type, CInstance* inst);
void Object_RemoveInstance(CObjectType* type, CInstance* inst);
void Object_ClearAllInstanceLists();
// Takes the instance off every instance list it is still on (an instance being deleted).
void Object_ForgetInstance(CInstance* inst);
void Object_LinkParents();
void Object_FreeAll();
// Walks the table in its walking order.
template <typename F>
void Object_ForEach(F f);

// The runner-wide marker flag some files carry in bit 31 of an object's sprite field (the debug
// overlay shows it as '*').
bool Object_MarkerFlag();

// ---- implementation detail of Object_ForEach ----
CObjectType* Object_WalkFirst(int32_t* bucket, void** node);
CObjectType* Object_WalkNext(int32_t* bucket, void** node);
template <typename F>
void Object_ForEach(F f) {
    int32_t bucket = 0;
    void* node = nullptr;
    for (CObjectType* t = Object_WalkFirst(&bucket, &node); t; t = Object_WalkNext(&bucket, &node)) f(t);
}
