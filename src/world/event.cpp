#include "world/event.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/code.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/gen8_header.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/object_type.h"

namespace {
constexpr int32_t kMaxEventDepth = 32;

// The events' state: the object lists, argument_relative (read by the drag-and-drop action built-ins;
// held at 0 while an event runs), the instances marked for destruction since the last removal pass, the
// PerformEvent calls in progress (at most 32), the mouse's room position and async_load's map (-1
// outside an asynchronous event).
struct EventState {
    ObjectListsState objectLists;
    uint8_t argumentRelative = 0;
    int32_t destroyCount = 0;
    int32_t eventDepth = 0;
    MouseRoomPosition mouse;
    int32_t asyncLoad = -1;
    uint64_t passCounter = 0;  // the next event pass's value
};
EventState g_EventState;
}  // namespace

const ObjectListsState& ObjectLists_State() { return g_EventState.objectLists; }
bool Event_RelativeOn() { return g_EventState.argumentRelative != 0; }
void Event_SetRelative(bool on) { g_EventState.argumentRelative = on ? 1 : 0; }
bool Event_EnterPerform() {
    if (g_EventState.eventDepth >= kMaxEventDepth) return false;
    ++g_EventState.eventDepth;
    return true;
}
void Event_LeavePerform() { --g_EventState.eventDepth; }
int32_t Event_PerformDepth() { return g_EventState.eventDepth; }
void Event_CountDestroyed() { ++g_EventState.destroyCount; }
int32_t Event_DestroyedCount() { return g_EventState.destroyCount; }
void Event_ClearDestroyedCount() { g_EventState.destroyCount = 0; }
const MouseRoomPosition& Event_MouseRoomPosition() { return g_EventState.mouse; }
void Event_MoveMouse(int32_t roomX, int32_t roomY) {
    MouseRoomPosition& m = g_EventState.mouse;
    m.previousX = m.x;
    m.previousY = m.y;
    m.x = roomX;
    m.y = roomY;
}
int32_t Event_AsyncLoad() { return g_EventState.asyncLoad; }
int32_t Event_SetAsyncLoad(int32_t map) {
    const int32_t old = g_EventState.asyncLoad;
    g_EventState.asyncLoad = map;
    return old;
}
void Event_ResetState() { State_MakeFresh(&g_EventState); }
uint64_t EventPass_Take() { return g_EventState.passCounter++; }
uint64_t EventPass_Next() { return g_EventState.passCounter; }

// ---------------------------------------------------------------- the checked view of OBJT

void ObjectChunk_ReportRecord(const char* reader, const char* noun, uint32_t index) {
    MainConsole()->Output("%s: the record of %s %u does not fit the file\n", reader, noun, index);
}

bool ObjectChunkView::U32(uint64_t offset, uint32_t* out) const {
    if (!Holds(offset, 4)) return false;
    memcpy(out, file + offset, 4);
    return true;
}
bool ObjectChunkView::I32(uint64_t offset, int32_t* out) const {
    if (!Holds(offset, 4)) return false;
    memcpy(out, file + offset, 4);
    return true;
}
bool ObjectChunkView::F32(uint64_t offset, float* out) const {
    if (!Holds(offset, 4)) return false;
    memcpy(out, file + offset, 4);
    return true;
}

// ---------------------------------------------------------------- CEvent

void* CEvent::operator new(size_t size) { return MemoryManager_Alloc(size, "Files\\Object\\Object_Event.cpp", __LINE__, true); }
void CEvent::operator delete(void* p) { MemoryManager_Free(p); }

CEvent::~CEvent() {
    // The code entry belongs to the global list of code entries; it is deleted with the event, which is
    // its only user.
    delete code;
    code = nullptr;
}

bool CEvent::Load(const ObjectChunkView& chunk, uint32_t bodyOffset) {
    uint32_t actions = 0;
    // The body's action count and offsets and the first action's record take bytes of their own.
    if (!chunk.U32(bodyOffset, &actions) || !chunk.Claim(1, 4)) return false;
    name = "";
    if (actions == 0) return true;
    uint32_t first = 0;
    if (!chunk.U32(uint64_t(bodyOffset) + 4, &first) || !chunk.Claim(actions, 4)) return false;
    if (first == 0) return true;  // no action: the event holds no code
    int32_t codeIndex = 0;
    if (!chunk.I32(uint64_t(first) + 32, &codeIndex) || !chunk.Claim(1, 36)) return false;
    SetCode(codeIndex);
    return true;
}

void CEvent::SetCode(int32_t codeIndex) {
    delete code;
    name = "";
    code = new CCode(codeIndex, 0);
}

// ---------------------------------------------------------------- ObjectLists

namespace {
void Append(int type, int subtype, int32_t objectIndex) {
    int32_t& count = g_EventState.objectLists.counts[type][subtype];
    ObjectList& list = g_EventState.objectLists.lists[type][subtype];
    if (count >= list.capacity) {
        list.items = static_cast<int32_t*>(MemoryManager_Realloc(list.items, size_t(count) * 4 + 20,
                                                                 "Files\\Object\\Object_Lists.cpp", __LINE__));
        list.capacity += 5;
    }
    list.items[count++] = objectIndex;
}

// Lists, for each subtype up to `lastSubtype`, the types whose chain (the type, then its parents) holds an
// event of that subtype: Object_GetEvent's rule, found with one walk of each chain instead of one per subtype
// (a chain hundreds of types deep made that walk hundreds of millions of steps). Each list stays in type order.
void Build(int type, int lastSubtype) {
    for (int s = 0; s < OBJECT_LIST_SUBTYPES; ++s) g_EventState.objectLists.counts[type][s] = 0;
    const int32_t n = Object_Count();
    const int32_t limit = n + 1;  // a parent loop ends the walk
    std::vector<uint8_t> has(size_t(lastSubtype) + 1);
    for (int32_t j = 0; j < n; ++j) {
        const CObjectType* t = Object_Get(j);
        if (!t) continue;
        std::fill(has.begin(), has.end(), uint8_t(0));
        int32_t guard = 0;
        for (const CObjectType* p = t; p && guard < limit; ++guard) {
            p->events[type].ForEach([&](int32_t s, CEvent* e) {
                if (s >= 0 && s <= lastSubtype && e->Present()) has[size_t(s)] = 1;
            });
            p = p->parentIndex >= 0 ? Object_Get(p->parentIndex) : nullptr;
        }
        for (int s = 0; s <= lastSubtype; ++s)
            if (has[size_t(s)]) Append(type, s, j);
    }
}

void AddPair(int32_t i, int32_t j, CObjectType* a, CObjectType* b) {
    if (g_EventState.objectLists.pairCount >= g_EventState.objectLists.pairCapacity) {
        // Doubling: every type of a long chain under one colliding root makes a pair with every other.
        int32_t& capacity = g_EventState.objectLists.pairCapacity;
        capacity = capacity < 5 ? 5 : capacity * 2;
        g_EventState.objectLists.pairs = static_cast<CollisionPair*>(MemoryManager_Realloc(
            g_EventState.objectLists.pairs, sizeof(CollisionPair) * size_t(g_EventState.objectLists.pairCapacity),
            "Files\\Object\\Object_Lists.cpp", __LINE__));
    }
    g_EventState.objectLists.pairs[g_EventState.objectLists.pairCount++] = CollisionPair{i, j, a, b, 1};
}

// Which types j a type's collision events reach: j when its chain (the type, then its parents) holds an
// event against j or against one of j's ancestors (Object_GetEvent's rule). `target` marks the indices its
// chain holds events against; each type's answer follows from its parent's, so a long parent chain costs
// one step per type rather than a walk of both chains for every pair.
class CollisionReach {
public:
    explicit CollisionReach(int32_t n) : n_(n), target_(size_t(n)), state_(size_t(n)) {}

    // Marks the targets of `a`'s chain; false when it has none.
    bool Aim(const CObjectType* a) {
        std::fill(target_.begin(), target_.end(), uint8_t(0));
        std::fill(state_.begin(), state_.end(), uint8_t(kUnknown));
        bool any = false;
        int32_t guard = 0;
        for (const CObjectType* p = a; p && guard <= n_; ++guard) {
            p->events[4].ForEach([&](int32_t s, CEvent* e) {
                if (s < n_ && e->Present()) target_[size_t(s)] = 1, any = true;
            });
            p = p->parentIndex >= 0 ? Object_Get(p->parentIndex) : nullptr;
        }
        return any;
    }

    bool Reaches(int32_t j) {
        if (target_[size_t(j)]) return true;
        return Object_Get(j) && Walk(j);
    }

private:
    enum : uint8_t { kUnknown, kNo, kYes, kOnPath };
    // j exists: whether j or an ancestor is a target. The walk follows parents until a known answer, a
    // missing parent or a type met again (a parent loop, whose every member the lookup would visit).
    bool Walk(int32_t j) {
        path_.clear();
        bool tail = false;   // the answer past the path's end
        size_t loopAt = SIZE_MAX;
        for (int32_t x = j;;) {
            state_[size_t(x)] = kOnPath;
            path_.push_back(x);
            const int32_t up = Object_Get(x)->parentIndex;
            if (up < 0 || up >= n_ || !Object_Get(up)) break;
            const uint8_t st = state_[size_t(up)];
            if (st == kYes || st == kNo) {
                tail = st == kYes;
                break;
            }
            if (st == kOnPath) {
                loopAt = size_t(std::find(path_.begin(), path_.end(), up) - path_.begin());
                break;
            }
            x = up;
        }
        size_t end = path_.size();
        if (loopAt != SIZE_MAX) {
            bool loop = false;
            for (size_t k = loopAt; k < end; ++k) loop = loop || target_[size_t(path_[k])];
            for (size_t k = loopAt; k < end; ++k) state_[size_t(path_[k])] = loop ? kYes : kNo;
            tail = loop;
            end = loopAt;
        }
        for (size_t k = end; k-- > 0;) {
            tail = tail || target_[size_t(path_[k])];
            state_[size_t(path_[k])] = tail ? kYes : kNo;
        }
        return state_[size_t(j)] == kYes;
    }

    int32_t n_;
    std::vector<uint8_t> target_, state_;
    std::vector<int32_t> path_;
};
}  // namespace

void ObjectLists_RebuildWith(bool buildPairTable) {
    ++g_EventState.objectLists.generation;
    Build(0, 0);
    Build(1, 0);
    Build(2, 12);
    Build(3, 16);
    for (int s = 0; s < OBJECT_LIST_SUBTYPES; ++s) g_EventState.objectLists.counts[4][s] = 0;
    Build(5, 128);
    Build(6, 128);
    Build(7, 128);
    Build(8, 77);
    Build(9, 128);
    Build(10, 128);
    Build(13, 128);
    Build(14, 0);

    // The pair table keeps its storage; its entries start again. A pair is listed once, in the order of
    // its first (i, j).
    g_EventState.objectLists.pairCount = 0;
    const int32_t n = Object_Count();
    // Without a single collision event no pair can ever form: a parent change only moves events between
    // objects, and objects added while the game runs have none. The collision pass then has nothing to
    // check, and movers need not be queued for it.
    bool anyCollisionEvent = false;
    for (int32_t i = 0; i < n && !anyCollisionEvent; ++i)
        if (const CObjectType* a = Object_Get(i))
            a->events[4].ForEach([&](int32_t, CEvent* e) { anyCollisionEvent = anyCollisionEvent || e->Present(); });
    CollisionTree_SetChecksWanted(anyCollisionEvent);
    CollisionReach reach(n);
    std::unordered_set<uint64_t> listed;
    for (int32_t i = 0; i < n; ++i) {
        CObjectType* a = Object_Get(i);
        if (!a || !reach.Aim(a)) continue;
        for (int32_t j = 0; j < n; ++j) {
            if (!reach.Reaches(j)) continue;
            CObjectType* b = Object_Get(j);
            a->flags |= OBJECT_FLAG_COLLISION_PAIR;
            if (b) b->flags |= OBJECT_FLAG_COLLISION_PAIR;
            const uint64_t key = (uint64_t(uint32_t(std::min(i, j))) << 32) | uint32_t(std::max(i, j));
            if (buildPairTable && listed.insert(key).second) AddPair(i, j, a, b);
        }
    }
}

void ObjectLists_Rebuild() {
    bool anyPhysics = false;
    Object_ForEach([&](CObjectType* t) {
        if (t->usesPhysics) anyPhysics = true;
    });
    const bool bit57 = (Runner_GeneralHeader().featureBits >> 57) & 1u;
    ObjectLists_RebuildWith(bit57 || anyPhysics || !Collision_TreeOn());
}

void ObjectLists_Free() {
    for (auto& row : g_EventState.objectLists.lists)
        for (ObjectList& l : row) {
            if (l.items) MemoryManager_Free(l.items);
            l.items = nullptr;
            l.capacity = 0;
        }
    MemoryManager_Free(g_EventState.objectLists.pairs);
    g_EventState.objectLists.pairs = nullptr;
    g_EventState.objectLists.pairCount = g_EventState.objectLists.pairCapacity = 0;
}
