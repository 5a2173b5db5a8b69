#include "world/collision_pass.h"

#include "core/fresh_state.h"

#include <vector>

#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/path_follow.h"
#include "world/world_hooks.h"
#include "assets/sprite_table.h"
#include "assets/sprite.h"

namespace {
struct FoundPair {
    CInstance* first;
    CInstance* second;
};
struct CollisionPassState {
    std::vector<FoundPair> pairs;  // reused between passes
    CollisionPassStats stats{0, 0, 0};
} g_Pass;

void PutBack(CInstance* inst) {
    inst->SetPosition(inst->xprevious, inst->yprevious);
    inst->SetPathPosition(inst->path_positionprevious);
}

void Resolve(CInstance* i, CInstance* j) {
    if (i->solid || j->solid) {
        PutBack(i);
        PutBack(j);
    }
    Event_Perform(i, j, 4, j->object_index);
    Event_Perform(j, i, 4, i->object_index);
    if (i->solid || j->solid) {
        for (CInstance* k : {i, j}) {
            if (k->path_index >= 0) Instance_AdvancePath(k);
            k->SetPosition(k->x + k->hspeed, k->y + k->vspeed);
        }
        if (Collision_Instance(i, j, true)) {
            PutBack(i);
            PutBack(j);
        }
    }
}

bool HasEventEitherWay(const CInstance* a, const CInstance* b) {
    return (a->object && Object_GetEvent(a->object, 4, b->object_index)) ||
           (b->object && Object_GetEvent(b->object, 4, a->object_index));
}

struct FinderContext {
    CInstance* query;
};
bool FindPairs(CInstance* found, void* context) {
    CInstance* q = static_cast<FinderContext*>(context)->query;
    ++g_Pass.stats.treeHits;
    if (found == q) return true;
    if (HasEventEitherWay(found, q) && found->collisionStamp != g_Pass.stats.pass) g_Pass.pairs.push_back({q, found});
    return true;
}

bool MaskAnimates(const CInstance* q) {
    if (!q->preciseCollision) return false;
    const int32_t sprite = Instance_CollisionSprite(q);
    const CSprite* sp = Sprite_Get(sprite);
    return sp && sp->frameCount > 1;
}

void TreeMode() {
    g_Pass.pairs.clear();
    std::vector<CInstance*> again;
    if (RTree_Current()) {
        // The moved boxes are re-filed before the first search: a pass in which no instance of a pair
        // moved searches nothing and leaves them to the next query that needs the tree.
        bool refreshed = false;
        FinderContext ctx{nullptr};
        for (CInstance* q = CollisionCheck_First(); q;) {
            CInstance* next = CollisionCheck_Next(q);
            if (q->marked || q->deactivated) {
                CollisionCheck_Unlink(q);
                q = next;
                continue;
            }
            // An object in no collision pair (no event of its own, none against it) can find nothing:
            // skip its search, which is most of the pass in rooms of many moving instances.
            const bool paired = !q->object || (q->object->flags & OBJECT_FLAG_COLLISION_PAIR);
            if (paired) {
                if (!refreshed) RTree_Refresh();
                refreshed = true;
                ctx.query = q;
                RTree_Search(RTree_Current()->Root(), RTree_RectOf(q->bbox), nullptr, FindPairs, &ctx);
            }
            CollisionCheck_Unlink(q);
            if (paired && MaskAnimates(q)) again.push_back(q);
            q->collisionStamp = g_Pass.stats.pass;
            q = next;
        }
    }
    ++g_Pass.stats.pass;
    g_Pass.stats.treeHits = 0;
    g_Pass.stats.collisions = 0;
    while (CInstance* q = CollisionCheck_First()) CollisionCheck_Unlink(q);
    for (auto it = again.rbegin(); it != again.rend(); ++it) RTree_QueueForCheck(*it);
    for (size_t k = 0; k < g_Pass.pairs.size(); ++k) {
        CInstance* q = g_Pass.pairs[k].first;
        CInstance* f = g_Pass.pairs[k].second;
        if (!Collision_Instance(q, f, true) || q->deactivated || f->deactivated) continue;
        ++g_Pass.stats.collisions;
        RTree_QueueForCheck(f);
        Resolve(q, f);
    }
}

bool Skip(const CInstance* inst, uint64_t stamp) { return inst->marked || inst->deactivated || inst->passStamp > stamp; }

void TableMode() {
    const ObjectListsState& lists = ObjectLists_State();
    for (int32_t e = 0; e < lists.pairCount; ++e) {
        const CollisionPair p = lists.pairs[e];
        if (!p.active || !p.typeA || !p.typeB || !p.typeA->ownInstances.first) continue;
        const uint64_t stamp = EventPass_Take();
        for (auto* ni = p.typeA->ownInstances.first; ni && ni->item; ni = ni->next) {
            CInstance* i = ni->item;
            if (Skip(i, stamp)) continue;
            for (auto* nj = p.typeB->ownInstances.first; nj && nj->item; nj = nj->next) {
                CInstance* j = nj->item;
                if (Skip(j, stamp) || Skip(i, stamp)) continue;
                if (Collision_Instance(i, j, true)) Resolve(i, j);
            }
        }
    }
}
}  // namespace

void HandleCollision() {
    if (Collision_TreeIsOn()) {
        // A room start builds the tree whenever none exists yet; a room whose start left it out
        // (instances entering without being filed) gets it here, before its first pass.
        if (!RTree_Current()) RTree_Rebuild();
        TreeMode();
    }
    else {
        TableMode();
    }
}

const CollisionPassStats& CollisionPass_Stats() { return g_Pass.stats; }

void CollisionPass_ResetState() { State_MakeFresh(&g_Pass); }
