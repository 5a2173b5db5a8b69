/*
 * Keeps the object types in two views, a chained hash walked in table order and a vector read by
 * index, and reads them from the object chunk. Loading builds and checks all the records aside,
 * then swaps them in and resolves parent indices to pointers. Event lookups climb by parent index,
 * while instance joins and removals climb by parent pointer, so Object_LinkParents must run before
 * instances are added. An instance's nodes are linked twice, along their list and along the
 * instance, and both links must change together.
 */
#include "world/object_type.h"

#include "core/fresh_state.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/hash.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/step.h"

namespace {
using InstanceNodeT = ObjectInstanceNode;
// The object types' tables: the table, the count, the same types by index (every event performed looks
// its object up; the table's chains are for walking in the table's order), the walk marker and the
// recycled instance-list nodes.
struct ObjectTables {
    Hash<CObjectType>* table = nullptr;
    // The next index to hand out, not the number of live types: deleting a type leaves it alone,
    // so an index is not reused. It is never below the number of types, which lets the parent
    // walks use it as their bound.
    int32_t count = 0;
    std::vector<CObjectType*> byIndex;
    bool marker = false;
    InstanceNodeT* freeNodes = nullptr;
} g_Objects;

// Made on first use, since Object_FreeAll leaves the pointer null.
Hash<CObjectType>& Table() {
    if (!g_Objects.table) g_Objects.table = new Hash<CObjectType>(512);
    return *g_Objects.table;
}

// The type's index must be set and not yet in use. The vector grows to reach it, so index 9
// entering a vector of 4 makes 10 entries, with null at 4 to 8.
void Enter(CObjectType* t) {
    Table().Insert(t->index, t);
    if (size_t(t->index) >= g_Objects.byIndex.size()) g_Objects.byIndex.resize(size_t(t->index) + 1, nullptr);
    g_Objects.byIndex[size_t(t->index)] = t;
}

// Instance-list nodes are memory-manager blocks (the lists' Clear frees them); nodes that leave a list
// wait here for the next join instead, since instances join and leave lists all the time. A build that
// routes every block to plain malloc frees them at once, so the sanitizers see each node.
#if defined(QD_PLAIN_MALLOC) && QD_PLAIN_MALLOC
constexpr bool kRecycleNodes = false;
#else
constexpr bool kRecycleNodes = true;
#endif

void Append(ObjectInstanceList& list, CInstance* inst) {
    InstanceNodeT* n = g_Objects.freeNodes;
    // Waiting nodes are chained through `next` alone; their other fields are stale, so every field
    // is written below.
    if (n) g_Objects.freeNodes = n->next;
    else n = static_cast<InstanceNodeT*>(MemoryManager_Alloc(sizeof(InstanceNodeT), __FILE__, __LINE__, true));
    n->next = nullptr;
    n->prev = list.last;
    n->item = inst;
    n->list = &list;
    n->nextOfItem = nullptr;
    if (list.last) list.last->next = n; else list.first = n;
    list.last = n;
    ++list.count;
    // The instance's own chain, in the order it joined its lists.
    InstanceNodeT** at = &inst->objectNodes;
    while (*at) at = &(*at)->nextOfItem;
    *at = n;
}

// Takes n off the chain of its instance.
void UnchainFromItem(InstanceNodeT* n) {
    // Walks the addresses of the links rather than the nodes, so the head in the instance and a
    // link inside a node are rewritten the same way.
    for (InstanceNodeT** at = &n->item->objectNodes; *at; at = &(*at)->nextOfItem)
        if (*at == n) {
            *at = n->nextOfItem;
            break;
        }
    n->nextOfItem = nullptr;
}

// Takes the node off its list only. The caller takes it off the instance's chain first, because
// the node may be freed here and `next` is reused for the waiting chain.
void Unlink(InstanceNodeT* n) {
    ObjectInstanceList& list = *n->list;
    if (n->prev) n->prev->next = n->next; else list.first = n->next;
    if (n->next) n->next->prev = n->prev; else list.last = n->prev;
    --list.count;
    if (kRecycleNodes) {
        n->next = g_Objects.freeNodes;
        g_Objects.freeNodes = n;
    } else {
        MemoryManager_Free(n);
    }
}

// The list's first node holding the instance goes. A list only grows at its tail, so of the instance's
// nodes in it, the one that joined first (first on the instance's chain) is the first in the list.
void RemoveFirst(ObjectInstanceList& list, CInstance* inst) {
    // When the instance has no node in this list, the loop runs out and nothing changes.
    for (InstanceNodeT** at = &inst->objectNodes; *at; at = &(*at)->nextOfItem) {
        InstanceNodeT* n = *at;
        if (n->list != &list) continue;
        *at = n->nextOfItem;
        Unlink(n);
        return;
    }
}

// The event list at `at`: T types, each {M, M entry offsets}, each entry {subtype, event body}.
bool LoadEventList(CObjectType* t, const ObjectChunkView& v, uint32_t at) {
    uint32_t typeCount = 0;
    if (!v.U32(at, &typeCount) || typeCount > OBJECT_EVENT_TYPES) return false;
    // The type count and its offsets are claimed together: 15 types make 16 words of 4 bytes. Once
    // Holds has passed, the offsets below are read without a further check.
    if (!v.Holds(uint64_t(at) + 4, uint64_t(typeCount) * 4) || !v.Claim(typeCount + 1ull, 4)) return false;
    for (uint32_t type = 0; type < typeCount; ++type) {
        uint32_t listOffset = 0;
        v.U32(uint64_t(at) + 4 + 4ull * type, &listOffset);
        // A zero offset means the type has no list, and a zero entry below is skipped likewise.
        if (listOffset == 0) continue;
        uint32_t entries = 0;
        if (!v.U32(listOffset, &entries) || !v.Holds(uint64_t(listOffset) + 4, uint64_t(entries) * 4) ||
            !v.Claim(entries + 1ull, 4))
            return false;
        for (uint32_t e = 0; e < entries; ++e) {
            uint32_t entry = 0;
            v.U32(uint64_t(listOffset) + 4 + 4ull * e, &entry);
            if (entry == 0) continue;
            int32_t subtype = 0;
            if (!v.I32(entry, &subtype) || subtype < 0 || subtype >= OBJECT_SUBTYPE_LIMIT || !v.Claim(1, 4))
                return false;
            // The slot is a reference into the table's own array, which the next Slot call may
            // move, so it is filled at once. Once stored, the event belongs to the table, even if
            // its Load then fails.
            CEvent*& slot = t->events[type].Slot(subtype);
            if (!slot) slot = new CEvent();
            // A repeated subtype loads into the same event again.
            if (!slot->Load(v, entry + 4)) return false;
        }
    }
    return true;
}

// Fills t from the record at `at`: 32 bytes in every version, 68 from version 6 and 80 from
// version 9, then the shape points and the event list. The index must already be set, as Clear
// leaves it alone.
bool LoadRecord(CObjectType* t, const ObjectChunkView& v, const AssetView& file, uint32_t at, int version) {
    uint32_t nameOffset = 0, spriteField = 0, visible = 0, solid = 0, persistent = 0;
    int32_t depth = 0, parent = 0, mask = 0;
    if (!v.Holds(at, 32)) return false;
    v.U32(at, &nameOffset);
    v.U32(at + 4, &spriteField);
    v.U32(at + 8, &visible);
    v.U32(at + 12, &solid);
    v.I32(at + 16, &depth);
    v.U32(at + 20, &persistent);
    v.I32(at + 24, &parent);
    v.I32(at + 28, &mask);
    const char* name = nullptr;
    if (!file.String(nameOffset, &name)) return false;

    t->Clear();
    // Bit 31 is taken as the marker only when bits 28 to 30 are clear. So 0x80000005 sets the
    // marker and gives sprite 5, while 0xFFFFFFFF passes untouched and stays -1, no sprite.
    if ((spriteField & 0x70000000u) == 0) {
        if (spriteField & 0x80000000u) g_Objects.marker = true;
        spriteField &= 0x7FFFFFFFu;
    }
    t->sprite = int32_t(spriteField);
    t->flags = (t->flags & ~(OBJECT_FLAG_SOLID | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT)) |
               (solid ? uint32_t(OBJECT_FLAG_SOLID) : 0u) | (visible ? uint32_t(OBJECT_FLAG_VISIBLE) : 0u) |
               (persistent ? uint32_t(OBJECT_FLAG_PERSISTENT) : 0u);
    t->depth = depth;
    t->parentIndex = parent;
    t->mask = mask;
    t->usesPhysics = 0;
    // Clear has zeroed friction and awake. These values stand for records older than version 9,
    // which do not carry the fields.
    t->friction = 0.2f;
    t->awake = 1;
    t->kinematic = 0;

    uint64_t events = uint64_t(at) + 32;
    uint64_t fixedEnd = events;  // the record's own fields; its shape points claim their bytes apart
    if (version >= 6) {
        uint32_t uses = 0, sensor = 0, points = 0;
        int32_t shape = 0, group = 0;
        // The whole longer record is checked again from its start, since the earlier check covered
        // only 32 bytes.
        if (!v.Holds(at, 68)) return false;
        v.U32(at + 32, &uses);
        v.U32(at + 36, &sensor);
        v.I32(at + 40, &shape);
        v.F32(at + 44, &t->density);
        v.F32(at + 48, &t->restitution);
        v.I32(at + 52, &group);
        v.F32(at + 56, &t->linearDamping);
        v.F32(at + 60, &t->angularDamping);
        v.U32(at + 64, &points);
        t->usesPhysics = uses != 0;
        t->sensor = sensor != 0;
        t->shape = shape;
        t->collisionGroup = group;
        uint64_t pointsAt = uint64_t(at) + 68;
        if (version >= 9) {
            uint32_t awake = 0, kinematic = 0;
            if (!v.Holds(at, 80)) return false;
            v.F32(at + 68, &t->friction);
            v.U32(at + 72, &awake);
            v.U32(at + 76, &kinematic);
            t->awake = awake != 0;
            t->kinematic = kinematic != 0;
            pointsAt = uint64_t(at) + 80;
        }
        // The bound keeps points * 8 within a signed 32-bit size before the bytes are checked and
        // claimed.
        if (points > 0x7FFFFFFFu / 8 || !v.Holds(pointsAt, uint64_t(points) * 8) || !v.Claim(points, 8)) return false;
        if (points > 0) {
            t->shapePoints = static_cast<ObjectShapePoint*>(
                MemoryManager_Alloc(size_t(points) * 8, "Files\\Object\\Object_Class.cpp", __LINE__, true));
            // The points lie in the file as pairs of floats, the same 8 bytes as ObjectShapePoint,
            // so they are copied as a block.
            memcpy(t->shapePoints, v.file + pointsAt, size_t(points) * 8);
        }
        t->shapePointCount = int32_t(points);
        fixedEnd = pointsAt;
        events = pointsAt + uint64_t(points) * 8;
    }
    // With version 9 and 3 points, 24 bytes are claimed for the points and 80 here for the fields,
    // and the event list starts at `at` + 104. The range test comes before the cast, which would
    // otherwise wrap a large offset.
    if (events > 0xFFFFFFFFull || !v.Claim(1, fixedEnd - at) || !LoadEventList(t, v, uint32_t(events))) return false;
    // Set last, so only a record that loaded in full gets its name.
    t->SetName(name);
    return true;
}
}  // namespace

// ---------------------------------------------------------------- ObjectEventTable

namespace {
// The index array reaches at most this many slots past twice the events its table holds; a subtype
// further out goes to the far list.
constexpr int32_t kIndexedSlack = 16;
constexpr const char* kTableFile = "Files\\Object\\Object_Class.cpp";

// The first position whose subtype is not below the one sought, or n. With 20, 40, 60 held, 40
// gives 1, 50 gives 2 and 70 gives 3, which is also where a new entry belongs.
int32_t FarLowerBound(const ObjectFarEvent* far, int32_t n, int32_t subtype) {
    int32_t lo = 0, hi = n;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (far[mid].subtype < subtype) lo = mid + 1; else hi = mid;
    }
    return lo;
}
}  // namespace

CEvent* ObjectEventTable::FindFar(int32_t subtype) const {
    const int32_t i = FarLowerBound(far, farCount, subtype);
    return i < farCount && far[i].subtype == subtype ? far[i].event : nullptr;
}

// Counts an empty slot as filled when it hands it out, so a caller that leaves it empty would be
// counted again next time. The reference holds only until the next Slot or Free call on this
// table.
CEvent*& ObjectEventTable::Slot(int32_t subtype) {
    if (subtype < count) {
        if (!events[subtype]) ++filled;
        return events[subtype];
    }
    const int32_t at = FarLowerBound(far, farCount, subtype);
    if (at < farCount && far[at].subtype == subtype) {
        if (!far[at].event) ++filled;
        return far[at].event;
    }
    ++filled;
    // The new event is already counted. In an empty table the limit is 16 + 2 = 18 slots, so
    // subtype 17 is indexed and 18 goes far. If 19 follows, the limit is 20, the array grows to 20
    // slots and 18 moves into it.
    if (int64_t(subtype) + 1 <= kIndexedSlack + 2 * int64_t(filled)) {
        const int32_t n = subtype + 1;
        events = static_cast<CEvent**>(MemoryManager_Realloc(events, sizeof(CEvent*) * size_t(n), kTableFile, __LINE__));
        for (int32_t i = count; i < n; ++i) events[i] = nullptr;
        count = n;
        // The far events the index array now covers move into it.
        int32_t moved = 0;
        // The far list is ascending, so the covered events are a run at its front. They were
        // counted when they joined it, so `filled` stays as it is.
        for (; moved < farCount && far[moved].subtype < n; ++moved) events[far[moved].subtype] = far[moved].event;
        if (moved > 0) {
            std::memmove(far, far + moved, sizeof(ObjectFarEvent) * size_t(farCount - moved));
            farCount -= moved;
        }
        return events[subtype];
    }
    // The far list doubles its room as it fills (its capacity is the power of two at or above its count).
    if (farCount == 0 || (farCount & (farCount - 1)) == 0) {
        // Room starts at 4 and is asked for again at counts 1 and 2 without changing. A fifth
        // entry, arriving at count 4, makes it 8.
        const size_t room = farCount < 4 ? 4 : size_t(farCount) * 2;
        far = static_cast<ObjectFarEvent*>(MemoryManager_Realloc(far, sizeof(ObjectFarEvent) * room, kTableFile, __LINE__));
    }
    // Entries from the insertion point on shift up by one to keep the order the binary search
    // needs.
    std::memmove(far + at + 1, far + at, sizeof(ObjectFarEvent) * size_t(farCount - at));
    far[at] = ObjectFarEvent{subtype, nullptr};
    ++farCount;
    return far[at].event;
}

// The reset at the end leaves an empty table, so a second Free finds no events and frees only null
// pointers.
void ObjectEventTable::Free() {
    ForEach([](int32_t, CEvent* e) { delete e; });
    MemoryManager_Free(events);
    MemoryManager_Free(far);
    *this = ObjectEventTable();
}

// ---------------------------------------------------------------- CObjectType

void* CObjectType::operator new(size_t size) { return MemoryManager_Alloc(size, "Files\\Object\\Object_Class.cpp", __LINE__, true); }
// Must stay paired with operator new above, as both go through the memory manager.
void CObjectType::operator delete(void* p) { MemoryManager_Free(p); }

CObjectType::CObjectType() = default;
CObjectType::~CObjectType() { Clear(); }

// The index is kept, since the table still files the type under it. The nodes leave their
// instances' chains, but an instance's own pointer to this type is not cleared here; Object_Delete
// does that.
void CObjectType::Clear() {
    for (ObjectEventTable& table : events) table.Free();
    MemoryManager_Free(name);
    name = nullptr;
    MemoryManager_Free(shapePoints);
    shapePoints = nullptr;
    shapePointCount = 0;
    ownInstances.Clear();
    allInstances.Clear();
    flags = OBJECT_FLAGS_DEFAULT;
    sprite = -1;
    depth = 0;
    parentIndex = -1;
    mask = -1;
    parent = nullptr;
    usesPhysics = sensor = awake = kinematic = 0;
    shape = collisionGroup = 0;
    density = restitution = linearDamping = angularDamping = friction = 0;
}

// The old name is freed before the copy is made, so text must not point into it.
void CObjectType::SetName(const char* text) {
    MemoryManager_Free(name);
    name = (text && *text) ? String_Duplicate(text) : nullptr;
}

// Takes ownership without copying; the block is freed by the next name change or by Clear.
void CObjectType::AdoptName(char* block) {
    MemoryManager_Free(name);
    name = block;
}

CEvent* CObjectType::FindOwnEvent(int32_t type, int32_t subtype) const {
    if (subtype < 0 || type < 0 || type >= OBJECT_EVENT_TYPES) {
        Error_Report("Invalid event argument", false);
        return nullptr;
    }
    CEvent* e = events[type].Find(subtype);
    // An event that exists but is not present counts as none, which lets a lookup go on to the
    // parent.
    return e && e->Present() ? e : nullptr;
}

bool CObjectType::IsDescendantOf(int32_t objectIndex) const {
    // The guard stops a parent loop that a damaged file or object_set_parent may make.
    int32_t p = parentIndex;
    // A type is not its own descendant. If 5 has parent 3 and 3 has parent 1, type 5 descends from
    // 3 and 1 but not from 5. A missing parent ends the walk.
    for (int32_t guard = 0; p >= 0 && Object_Exists(p) && guard <= g_Objects.count; ++guard) {
        if (p == objectIndex) return true;
        p = Object_Get(p)->parentIndex;
    }
    return false;
}

bool CObjectType::CompileEvents() {
    bool ok = true;
    // After the first failure the remaining events are still visited but no longer compiled.
    for (const ObjectEventTable& table : events)
        table.ForEach([&](int32_t, CEvent* e) { ok = ok && (!e->Present() || e->Compile()); });
    return ok;
}

// ---------------------------------------------------------------- the table

void Object_Init() {
    Object_FreeAll();
    Table();
    g_Objects.count = 0;
}

bool Object_Load(const ChunkContext& chunk) {
    ChunkClaims claims(chunk.length);
    const ObjectChunkView v{chunk.file, chunk.bodyOffset, chunk.bodyOffset + chunk.length, &claims};
    const AssetView file(chunk.file, chunk.fileSize);
    uint32_t n = 0;
    // The count must be below 100,000, so every index made here also passes as a collision
    // subtype. The count and the offsets after it are claimed together.
    if (!v.U32(chunk.bodyOffset, &n) || n >= uint32_t(OBJECT_SUBTYPE_LIMIT) ||
        !v.Holds(uint64_t(chunk.bodyOffset) + 4, uint64_t(n) * 4) || !v.Claim(n + 1ull, 4))
        return false;
    const int version = Runner_GeneralHeader().bytecodeVersion;
    // Every record is read before the table changes, so a damaged chunk leaves it as it was.
    std::vector<CObjectType*> loaded;
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
        uint32_t at = 0;
        v.U32(uint64_t(chunk.bodyOffset) + 4 + 4ull * i, &at);
        // A zero offset leaves a gap: no type is made, but the index stays taken, because the
        // count becomes n.
        if (at == 0) continue;
        auto* t = new CObjectType();
        t->index = int32_t(i);
        // Listed before its record is read, so a type whose record fails is deleted with the
        // others.
        loaded.push_back(t);
        ok = LoadRecord(t, v, file, at, version);
    }
    if (!ok) {
        for (CObjectType* t : loaded) delete t;
        DebugConsole()->Output("Object_Load: damaged OBJT chunk\n");
        return false;
    }
    // The marker may have been set while the records were read, and Object_FreeAll does not touch
    // it.
    Object_FreeAll();
    g_Objects.count = int32_t(n);
    // Entering follows ascending index, which gives the order inside each bucket. Parents are
    // linked only after this, as a parent may have a higher index than its child.
    for (CObjectType* t : loaded) Enter(t);
    Object_LinkParents();
    return true;
}

bool Object_Prepare() {
    // The preparation log goes to the silent console: nothing is printed.
    bool ok = true;
    Object_ForEach([&](CObjectType* t) {
        if (ok && !t->CompileEvents()) ok = false;
    });
    if (!ok) return false;
    Object_LinkParents();
    return true;
}

// Index 7 gives the name "__newobject7". The type starts with the defaults and no parent.
int32_t Object_Add() {
    const int32_t index = g_Objects.count;
    auto* t = new CObjectType();
    t->index = index;
    char name[32];
    snprintf(name, sizeof name, "__newobject%d", index);
    t->SetName(name);
    Enter(t);
    ++g_Objects.count;
    return index;
}

// An index without a type counts as success. The instance lists are used before the type is
// deleted, because deleting it frees their nodes.
bool Object_Delete(int32_t index) {
    CObjectType* t = Object_Get(index);
    if (!t) return true;
    // Nothing may keep a pointer to the deleted type: its own and its descendants' instances leave the
    // all-instances lists of its ancestors, its own instances lose their type, pending changes forget
    // it, and types whose parent it was lose their parent pointer.
    for (auto* n = t->allInstances.first; n; n = n->next)
        for (CObjectType* a = t->parent; a; a = a->parent) RemoveFirst(a->allInstances, n->item);
    for (auto* n = t->ownInstances.first; n; n = n->next) n->item->object = nullptr;
    for (int32_t i = 0; i < Step_PendingLists().objectChange.count; ++i) {
        CInstance* inst = Step_PendingLists().objectChange.items[i];
        if (inst->previousObject == t) inst->previousObject = nullptr;
        if (inst->object == t) inst->object = nullptr;
    }
    Object_ForEach([&](CObjectType* o) {
        if (o->parent == t) o->parent = nullptr;
    });
    // The slot stays in the vector as null, so lookups by this index find nothing. Children keep
    // their parent index, and their walks end here.
    Table().Delete(index);
    g_Objects.byIndex[size_t(index)] = nullptr;
    delete t;
    return true;
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

CObjectType* Object_Get(int32_t index) {
    return index >= 0 && size_t(index) < g_Objects.byIndex.size() ? g_Objects.byIndex[size_t(index)] : nullptr;
}

const char* Object_GetName(int32_t index) {
    CObjectType* t = Object_Get(index);
    return t && t->name ? t->name : "<undefined>";
}

// The walk cannot stop early, so the first match in walking order is kept and later types of the
// same name are passed over.
int32_t Object_FindByName(const char* text) {
    if (!text) return -1;
    int32_t found = -1;
    Object_ForEach([&](CObjectType* t) {
        if (found < 0 && t->name && strcmp(t->name, text) == 0) found = t->index;
    });
    return found;
}

int32_t Object_Count() { return g_Objects.count; }

CEvent* Object_GetEventWithOwner(const CObjectType* type, int32_t eventType, int32_t subtype,
                                 const CObjectType** owner) {
    if (owner) *owner = nullptr;
    if (!type) return nullptr;
    // A chain without a loop has at most count types, so this bound never cuts a valid walk short.
    const int32_t limit = g_Objects.count + 1;  // a parent loop ends the walk
    int32_t guard = 0;
    for (const CObjectType* p = type; p && guard < limit; ++guard) {
        if (CEvent* e = p->FindOwnEvent(eventType, subtype)) {
            if (owner) *owner = p;
            return e;
        }
        p = p->parentIndex >= 0 ? Object_Get(p->parentIndex) : nullptr;
    }
    // Collision (type 4) retries with each ancestor of the other object, climbing this type's
    // whole chain each time. For type 7 under 6 meeting 12 under 11, the order is 7/12, 6/12,
    // 7/11, 6/11: a closer match on the other object wins over a closer owner.
    if (eventType == 4 && subtype >= 0) {
        const CObjectType* other = Object_Get(subtype);
        int32_t outer = 0;
        for (int32_t a = other ? other->parentIndex : -1; a >= 0 && outer < limit; ++outer) {
            const CObjectType* ancestor = Object_Get(a);
            if (!ancestor) break;
            guard = 0;
            for (const CObjectType* p = type; p && guard < limit; ++guard) {
                // Reads the table directly, since `a` is known to be 0 or more and needs no
                // argument check.
                CEvent* e = p->events[4].Find(a);
                if (e && e->Present()) {
                    if (owner) *owner = p;
                    return e;
                }
                p = p->parentIndex >= 0 ? Object_Get(p->parentIndex) : nullptr;
            }
            a = ancestor->parentIndex;
        }
    }
    return nullptr;
}

CEvent* Object_GetEvent(const CObjectType* type, int32_t eventType, int32_t subtype) {
    return Object_GetEventWithOwner(type, eventType, subtype, nullptr);
}

bool Object_HasEvent(const CObjectType* type, int32_t eventType, int32_t subtype) {
    // Checked here because the type indexes the events array directly below.
    if (eventType < 0 || eventType >= OBJECT_EVENT_TYPES || subtype < 0) return false;
    int32_t guard = 0;
    for (const CObjectType* p = type; p && guard <= g_Objects.count; ++guard) {
        const CEvent* e = p->events[eventType].Find(subtype);
        if (e && e->Present()) return true;
        p = p->parentIndex >= 0 ? Object_Get(p->parentIndex) : nullptr;
    }
    return false;
}

// A type with two ancestors gives the instance four nodes: one in its own list and one in each of
// three all-instances lists.
void Object_AddInstance(CObjectType* type, CInstance* inst) {
    if (!type) return;
    Append(type->ownInstances, inst);
    int32_t guard = 0;
    for (CObjectType* p = type; p && guard <= g_Objects.count; p = p->parent, ++guard) Append(p->allInstances, inst);
}


// Mirrors Object_AddInstance, so the parent pointers must be those the instance was added under,
// or nodes stay behind in the former ancestors' lists.
void Object_RemoveInstance(CObjectType* type, CInstance* inst) {
    if (!type) return;
    RemoveFirst(type->ownInstances, inst);
    int32_t guard = 0;
    for (CObjectType* p = type; p && guard <= g_Objects.count; p = p->parent, ++guard) RemoveFirst(p->allInstances, inst);
}

void ObjectInstanceList::Clear() {
    for (Node* n = first; n;) {
        Node* next = n->next;
        // Must come before the free, or the instance's chain would lead into a freed node.
        UnchainFromItem(n);
        MemoryManager_Free(n);
        n = next;
    }
    first = last = nullptr;
    count = 0;
}

void Object_ForgetInstance(CInstance* inst) {
    // Takes the head each time, so the chain needs no search, and it is empty at the end.
    while (InstanceNodeT* n = inst->objectNodes) {
        inst->objectNodes = n->nextOfItem;
        Unlink(n);
    }
}

void Object_ClearAllInstanceLists() {
    Object_ForEach([](CObjectType* t) {
        t->ownInstances.Clear();
        t->allInstances.Clear();
    });
}

void Object_LinkParents() {
    Object_ForEach([](CObjectType* t) {
        // A parent index that names no type leaves the pointer as it was.
        if (t->parentIndex >= 0 && t->parentIndex < OBJECT_SUBTYPE_LIMIT) {
            CObjectType* p = Object_Get(t->parentIndex);
            if (p) t->parent = p;
        }
    });
    // A chain that loops back on itself would make the walks by pointer endless; it is cut where it
    // closes.
    Object_ForEach([](CObjectType* t) {
        // If 1 and 2 are each other's parent, the walk from 1 comes back to 1 and clears its
        // pointer; 2 then keeps 1 as its parent. The parent indices still form the loop, so walks
        // by index need their own bound.
        int32_t steps = 0;
        for (CObjectType* p = t->parent; p; p = p->parent)
            if (++steps > g_Objects.count || p == t) {
                t->parent = nullptr;
                break;
            }
    });
}

void Object_FreeAll() {
    // ObjectInstanceList::Clear frees nodes directly, so emptying lists later does not refill this
    // chain.
    while (InstanceNodeT* n = g_Objects.freeNodes) {
        g_Objects.freeNodes = n->next;
        MemoryManager_Free(n);
    }
    g_Objects.count = 0;
    g_Objects.byIndex.clear();
    if (!g_Objects.table) return;
    g_Objects.table->DeleteAll(1);
    delete g_Objects.table;
    g_Objects.table = nullptr;
}

void Object_ResetState() {
    Object_FreeAll();
    // Object_FreeAll leaves the marker standing; this step is what clears it.
    State_MakeFresh(&g_Objects);
}

bool Object_MarkerFlag() { return g_Objects.marker; }

CObjectType* Object_WalkFirst(int32_t* bucket, void** node) {
    *bucket = -1;
    *node = nullptr;
    return Object_WalkNext(bucket, node);
}

// Resumes from the node handed out last, so that type must stay in the table until the next call.
// The bucket's chain is finished first, then the later buckets are searched up to and including
// `mask`.
CObjectType* Object_WalkNext(int32_t* bucket, void** node) {
    if (!g_Objects.table) return nullptr;
    using Node = Hash<CObjectType>::Node;
    Node* n = static_cast<Node*>(*node);
    if (n && n->next) {
        *node = n->next;
        return n->next->value;
    }
    for (int32_t b = *bucket + 1; b <= g_Objects.table->mask; ++b)
        if (Node* first = g_Objects.table->buckets[b].first) {
            *bucket = b;
            *node = first;
            return first->value;
        }
    *bucket = g_Objects.table->mask + 1;
    *node = nullptr;
    return nullptr;
}
