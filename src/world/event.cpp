#include "world/event.h"

#include <cstring>

#include "core/code.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/gen8_header.h"
#include "world/commands.h"
#include "world/object_type.h"

EventState g_EventState;

// ---------------------------------------------------------------- the checked view of OBJT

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

void Build(int type, int lastSubtype) {
    for (int s = 0; s < OBJECT_LIST_SUBTYPES; ++s) g_EventState.objectLists.counts[type][s] = 0;
    const int32_t n = Object_Count();
    for (int s = 0; s <= lastSubtype; ++s)
        for (int32_t j = 0; j < n; ++j) {
            CObjectType* t = Object_Get(j);
            if (t && Object_GetEvent(t, type, s)) Append(type, s, j);
        }
}

void AddPair(int32_t i, int32_t j, CObjectType* a, CObjectType* b) {
    const int32_t lo = i < j ? i : j, hi = i < j ? j : i;
    for (int32_t k = 0; k < g_EventState.objectLists.pairCount; ++k) {
        const CollisionPair& p = g_EventState.objectLists.pairs[k];
        if ((p.a < p.b ? p.a : p.b) == lo && (p.a < p.b ? p.b : p.a) == hi) return;
    }
    if (g_EventState.objectLists.pairCount >= g_EventState.objectLists.pairCapacity) {
        g_EventState.objectLists.pairCapacity += 5;
        g_EventState.objectLists.pairs = static_cast<CollisionPair*>(MemoryManager_Realloc(
            g_EventState.objectLists.pairs, sizeof(CollisionPair) * size_t(g_EventState.objectLists.pairCapacity),
            "Files\\Object\\Object_Lists.cpp", __LINE__));
    }
    g_EventState.objectLists.pairs[g_EventState.objectLists.pairCount++] = CollisionPair{i, j, a, b, 1};
}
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

    // The pair table keeps its storage; its entries start again.
    g_EventState.objectLists.pairCount = 0;
    const int32_t n = Object_Count();
    for (int32_t i = 0; i < n; ++i) {
        CObjectType* a = Object_Get(i);
        if (!a) continue;
        for (int32_t j = 0; j < n; ++j) {
            if (!Object_GetEvent(a, 4, j)) continue;
            CObjectType* b = Object_Get(j);
            a->flags |= OBJECT_FLAG_COLLISION_PAIR;
            if (b) b->flags |= OBJECT_FLAG_COLLISION_PAIR;
            if (buildPairTable) AddPair(i, j, a, b);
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
