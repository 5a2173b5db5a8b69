#include "world/collision_tree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
float Area(const RTreeRect& r) {
    return (float(r.maxX) - float(r.minX)) * (float(r.maxY) - float(r.minY));
}
RTreeRect Cover(const RTreeRect& a, const RTreeRect& b) {
    return RTreeRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                     std::max(a.maxY, b.maxY)};
}
bool Overlap(const RTreeRect& a, const RTreeRect& b) {
    return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
}

// The working record of one split: the full node's branches and the new one.
struct RTreePartition {
    static constexpr int kTotal = kRTreeMaxBranches + 1;
    RTreeBranch branch[kTotal];
    int32_t group[kTotal];
    int32_t count[2];
    RTreeRect cover[2];
    float area[2];
    RTreeRect coverAll;
    float areaAll;

    void Assign(int i, int g) {
        group[i] = g;
        cover[g] = count[g] == 0 ? branch[i].rect : Cover(cover[g], branch[i].rect);
        ++count[g];
        area[g] = Area(cover[g]);
    }

    void Choose() {
        constexpr int kMin = kRTreeMinBranches;
        for (int i = 0; i < kTotal; ++i) group[i] = -1;
        count[0] = count[1] = 0;
        area[0] = area[1] = 0;
        // Seeds: the first pair wasting the most area together.
        float areas[kTotal];
        for (int i = 0; i < kTotal; ++i) areas[i] = Area(branch[i].rect);
        float worst = -areaAll - 1.0f;
        int seedA = 0, seedB = 1;
        bool first = true;
        for (int a = 0; a < kTotal - 1; ++a)
            for (int b = a + 1; b < kTotal; ++b) {
                const float waste = Area(Cover(branch[a].rect, branch[b].rect)) - areas[a] - areas[b];
                if (waste > worst || (first && waste >= worst)) {
                    worst = waste;
                    seedA = a;
                    seedB = b;
                }
                first = false;
            }
        Assign(seedA, 0);
        Assign(seedB, 1);
        while (count[0] + count[1] < kTotal && count[0] < kTotal - kMin && count[1] < kTotal - kMin) {
            float best = -1.0f;
            int chosen = -1, chosenGroup = 0;
            for (int i = 0; i < kTotal; ++i) {
                if (group[i] != -1) continue;
                const float g0 = Area(Cover(cover[0], branch[i].rect)) - area[0];
                const float g1 = Area(Cover(cover[1], branch[i].rect)) - area[1];
                float diff = g1 - g0;
                int prefer = 0;
                if (diff < 0) {
                    prefer = 1;
                    diff = -diff;
                }
                if (diff > best) {
                    best = diff;
                    chosen = i;
                    chosenGroup = prefer;
                } else if (diff == best && count[prefer] < count[chosenGroup]) {
                    chosen = i;
                    chosenGroup = prefer;
                }
            }
            if (chosen < 0) break;
            Assign(chosen, chosenGroup);
        }
        if (count[0] + count[1] < kTotal) {
            const int rest = count[0] >= kTotal - kMin ? 1 : 0;
            for (int i = 0; i < kTotal; ++i)
                if (group[i] == -1) Assign(i, rest);
        }
    }
};
}  // namespace

// ---- node pool ----
RTreeNodePool::RTreeNodePool(int32_t nodesPerBlock) : perBlock_(nodesPerBlock > 0 ? nodesPerBlock : 1024) {
    blocks_ = static_cast<RTreeNode**>(QD_ALLOC(sizeof(RTreeNode*), true));
    blocks_[0] = static_cast<RTreeNode*>(QD_ALLOC(sizeof(RTreeNode) * size_t(perBlock_), true));
    blockCount_ = 1;
}

RTreeNodePool::~RTreeNodePool() {
    for (int32_t i = 0; i < blockCount_; ++i) QD_FREE(blocks_[i]);
    QD_FREE(blocks_);
}

RTreeNode* RTreeNodePool::Take() {
    RTreeNode* n;
    if (free_) {
        n = free_;
        std::memcpy(&free_, static_cast<const void*>(n), sizeof(free_));  // a free node holds the next one
    } else {
        if (usedInNewest_ == perBlock_) {
            blocks_ = static_cast<RTreeNode**>(
                MemoryManager_Realloc(blocks_, sizeof(RTreeNode*) * size_t(blockCount_ + 1), __FILE__, __LINE__));
            blocks_[blockCount_++] = static_cast<RTreeNode*>(QD_ALLOC(sizeof(RTreeNode) * size_t(perBlock_), true));
            usedInNewest_ = 0;
        }
        n = &blocks_[blockCount_ - 1][usedInNewest_++];
    }
    n->count = 0;
    n->level = -1;
    return n;
}

void RTreeNodePool::Give(RTreeNode* node) {
    std::memcpy(static_cast<void*>(node), &free_, sizeof(free_));
    free_ = node;
}

// ---- the tree ----
RTreeRect RTree_NodeCover(const RTreeNode* n) {
    RTreeRect r = n->branches[0].rect;
    for (int32_t i = 1; i < n->count; ++i) r = Cover(r, n->branches[i].rect);
    return r;
}

RTree::RTree(int32_t nodesPerBlock) : pool_(new RTreeNodePool(nodesPerBlock)) {
    root_ = pool_->Take();
    root_->level = 0;
}

RTree::~RTree() { delete pool_; }

bool RTree::AddBranch(RTreeNode* n, const RTreeBranch& b, RTreeNode** sibling) {
    if (n->count < kRTreeMaxBranches) {
        n->branches[n->count++] = b;
        return false;
    }
    RTreePartition p;
    for (int i = 0; i < kRTreeMaxBranches; ++i) p.branch[i] = n->branches[i];
    p.branch[kRTreeMaxBranches] = b;
    p.coverAll = p.branch[0].rect;
    for (int i = 1; i < RTreePartition::kTotal; ++i) p.coverAll = Cover(p.coverAll, p.branch[i].rect);
    p.areaAll = Area(p.coverAll);
    p.Choose();
    RTreeNode* other = pool_->Take();
    other->level = n->level;
    n->count = 0;
    for (int i = 0; i < RTreePartition::kTotal; ++i) {
        RTreeNode* to = p.group[i] == 0 ? n : other;
        to->branches[to->count++] = p.branch[i];
    }
    *sibling = other;
    return true;
}

bool RTree::InsertRec(RTreeNode* n, const RTreeBranch& b, int32_t level, RTreeNode** sibling) {
    if (n->level > level) {
        int best = 0;
        float bestIncrease = 0, bestArea = 0;
        for (int32_t i = 0; i < n->count; ++i) {
            const float area = Area(n->branches[i].rect);
            const float increase = Area(Cover(b.rect, n->branches[i].rect)) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        RTreeBranch& chosen = n->branches[best];
        RTreeNode* childSibling = nullptr;
        if (!InsertRec(chosen.child, b, level, &childSibling)) {
            chosen.rect = Cover(b.rect, chosen.rect);
            return false;
        }
        chosen.rect = RTree_NodeCover(chosen.child);
        return AddBranch(n, RTreeBranch{RTree_NodeCover(childSibling), childSibling, nullptr}, sibling);
    }
    if (n->level == level) return AddBranch(n, b, sibling);
    return false;
}

void RTree::InsertAtLevel(const RTreeBranch& b, int32_t level) {
    RTreeNode* sibling = nullptr;
    if (!InsertRec(root_, b, level, &sibling)) return;
    RTreeNode* top = pool_->Take();
    top->level = root_->level + 1;
    top->branches[0] = RTreeBranch{RTree_NodeCover(root_), root_, nullptr};
    top->branches[1] = RTreeBranch{RTree_NodeCover(sibling), sibling, nullptr};
    top->count = 2;
    root_ = top;
}

void RTree::Insert(const RTreeRect& rect, CInstance* inst) { InsertAtLevel(RTreeBranch{rect, nullptr, inst}, 0); }

namespace {
bool RemoveRec(RTreeNode* n, const RTreeRect& r, CInstance* inst, std::vector<RTreeNode*>* orphans) {
    if (n->level == 0) {
        for (int32_t i = 0; i < n->count; ++i)
            if (n->branches[i].instance == inst) {
                n->branches[i] = n->branches[--n->count];
                return true;
            }
        return false;
    }
    for (int32_t i = 0; i < n->count; ++i) {
        if (!Overlap(r, n->branches[i].rect)) continue;
        RTreeNode* child = n->branches[i].child;
        if (!RemoveRec(child, r, inst, orphans)) continue;
        if (child->count >= kRTreeMinBranches) {
            n->branches[i].rect = RTree_NodeCover(child);
        } else {
            orphans->push_back(child);
            n->branches[i] = n->branches[--n->count];
        }
        return true;
    }
    return false;
}
}  // namespace

bool RTree::RemoveOnce(const RTreeRect& rect, CInstance* inst) {
    std::vector<RTreeNode*> orphans;
    if (!RemoveRec(root_, rect, inst, &orphans)) return false;
    for (auto it = orphans.rbegin(); it != orphans.rend(); ++it) {
        RTreeNode* n = *it;
        for (int32_t i = 0; i < n->count; ++i) InsertAtLevel(n->branches[i], n->level);
        pool_->Give(n);
    }
    if (root_->count == 1 && root_->level > 0) {
        RTreeNode* old = root_;
        root_ = old->branches[0].child;
        pool_->Give(old);
    }
    return true;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* inst, bool retry) {
    if (RemoveOnce(rect, inst)) return true;
    if (!retry || root_->count == 0) return false;
    return RemoveOnce(RTree_NodeCover(root_), inst);
}

bool RTree_Search(const RTreeNode* n, const RTreeRect& q, int32_t* counter, bool (*callback)(CInstance*, void*),
                  void* context) {
    for (int32_t i = 0; i < n->count; ++i) {
        const RTreeBranch& b = n->branches[i];
        if (!Overlap(q, b.rect)) continue;
        if (n->level == 0) {
            if (counter) ++*counter;
            if (callback && !callback(b.instance, context)) return false;
        } else if (!RTree_Search(b.child, q, counter, callback, context)) {
            return false;
        }
    }
    return true;
}

RTreeRect RTree_RectOf(const InstanceBox& b) {
    // An empty box sits past every real edge, so no search near the room finds it.
    if (b.Empty()) return RTreeRect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    return RTreeRect{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                     std::max(b.top, b.bottom)};
}

// ---- the running room's tree and its two lists ----
namespace {
// The running room's tree and its two lists (instances whose boxes changed, instances to check), each
// list a ring through its head.
struct CollisionTreeState {
    RTree* tree = nullptr;
    InstanceNode boxDirtyHead{&boxDirtyHead, &boxDirtyHead, nullptr, nullptr};
    InstanceNode checkHead{&checkHead, &checkHead, nullptr, nullptr};
    // Whether movers go on the check list: off while no object has a collision event, when the pass can
    // find no pair and each queueing would only touch the neighbouring instances' links.
    bool checksWanted = true;
} g_CollisionTree;

void Unlink(InstanceNode* n, InstanceNode* head) {
    if (n->list != head) return;
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->SelfLink();
}
void ToFront(InstanceNode* n, InstanceNode* head) {
    if (head->next == n) return;  // first already: x and then y of one instance set in turn
    Unlink(n, head);
    n->next = head->next;
    n->prev = head;
    head->next->prev = n;
    head->next = n;
    n->list = head;
}
void Empty(InstanceNode* head) {
    while (head->next != head) Unlink(head->next, head);
}
// The rectangle an instance is filed under: its box grown by a margin of a quarter of its larger side
// (2 to 32 pixels), and further, up to 128 pixels, on the side it moved toward by four times the move, so
// an instance moving steadily is re-filed every few steps, not every step. An empty box stays where it is.
bool Contains(const RTreeRect& outer, const RTreeRect& r) {
    return outer.minX <= r.minX && outer.minY <= r.minY && outer.maxX >= r.maxX && outer.maxY >= r.maxY;
}
int32_t Grow(int64_t edge, int64_t by) {
    return int32_t(std::clamp<int64_t>(edge + by, INT32_MIN, INT32_MAX));
}
RTreeRect Fattened(const RTreeRect& exact, const InstanceBox& now, const InstanceBox& before) {
    if (now.Empty()) return exact;
    const int64_t w = int64_t(exact.maxX) - exact.minX, h = int64_t(exact.maxY) - exact.minY;
    const int64_t margin = std::clamp<int64_t>(std::max(w, h) / 4, 2, 32);
    int64_t dx = 0, dy = 0;
    if (!before.Empty()) {
        dx = std::clamp<int64_t>(4 * (int64_t(now.left) - before.left), -128, 128);
        dy = std::clamp<int64_t>(4 * (int64_t(now.top) - before.top), -128, 128);
    }
    return RTreeRect{Grow(exact.minX, -margin + std::min<int64_t>(dx, 0)),
                     Grow(exact.minY, -margin + std::min<int64_t>(dy, 0)),
                     Grow(exact.maxX, margin + std::max<int64_t>(dx, 0)),
                     Grow(exact.maxY, margin + std::max<int64_t>(dy, 0))};
}
bool Filed(const CInstance* inst) {
    return !inst->marked && !inst->deactivated && inst->object && (inst->object->flags & OBJECT_FLAG_IN_TREE);
}
// The instances of a tree being thrown away are no longer in any.
void ClearFiledFlags(const RTreeNode* n) {
    for (int32_t i = 0; i < n->count; ++i) {
        if (n->level == 0) n->branches[i].instance->inCollisionTree = 0;
        else ClearFiledFlags(n->branches[i].child);
    }
}
void DropTree() {
    if (g_CollisionTree.tree) ClearFiledFlags(g_CollisionTree.tree->Root());
    delete g_CollisionTree.tree;
    g_CollisionTree.tree = nullptr;
}
}  // namespace

bool Collision_TreeIsOn() { return Runner_NewerMode() || Runner_GameOptions().Bit(26); }

void RTree_Reset() {
    DropTree();
    g_CollisionTree.tree = new RTree(1024);
    Empty(&g_CollisionTree.boxDirtyHead);
    Empty(&g_CollisionTree.checkHead);
}

void RTree_Free() {
    DropTree();
    Empty(&g_CollisionTree.boxDirtyHead);
    Empty(&g_CollisionTree.checkHead);
    g_CollisionTree.checksWanted = true;  // until the next run's objects say otherwise
}

void CollisionTree_SetChecksWanted(bool on) { g_CollisionTree.checksWanted = on; }

void RTree_Rebuild() {
    DropTree();
    g_CollisionTree.tree = new RTree(1024);
    CRoom* room = Room_Running();
    if (!room) return;
    for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
        if (!Filed(inst)) continue;
        // The new tree holds none of them yet: a stale box is recomputed without the tree's update,
        // whose removal would search the whole tree for an entry that cannot be there.
        if (inst->bboxDirty) Geometry_ComputeBoundingBox(inst, false);
        inst->treeRect = Fattened(RTree_RectOf(inst->bbox), inst->bbox, inst->bbox);
        g_CollisionTree.tree->Insert(inst->treeRect, inst);
        inst->inCollisionTree = 1;
    }
}

void RTree_AddInstance(CInstance* inst) {
    if (!Collision_TreeIsOn()) return;
    if (!g_CollisionTree.tree) g_CollisionTree.tree = new RTree(1024);
    Geometry_ComputeBoundingBox(inst, true);
    RTree_QueueForCheck(inst);
}

void CollisionTree_MarkDirty(CInstance* inst) {
    if (!Collision_TreeIsOn()) return;
    ToFront(&inst->boxDirtyNode, &g_CollisionTree.boxDirtyHead);
    // RTree_QueueForCheck's, the option just read.
    if (g_CollisionTree.checksWanted) ToFront(&inst->movedNode, &g_CollisionTree.checkHead);
}

void RTree_ForgetDirty(CInstance* inst) { Unlink(&inst->boxDirtyNode, &g_CollisionTree.boxDirtyHead); }

void RTree_QueueForCheck(CInstance* inst) {
    if (!Collision_TreeIsOn() || !g_CollisionTree.checksWanted) return;
    ToFront(&inst->movedNode, &g_CollisionTree.checkHead);
}

void RTree_UpdateInstance(CInstance* inst, const InstanceBox& oldBox) {
    if (!Collision_TreeIsOn() || !Filed(inst)) return;
    if (!g_CollisionTree.tree) g_CollisionTree.tree = new RTree(1024);
    const RTreeRect exact = RTree_RectOf(inst->bbox);
    // Still inside the rectangle it is filed under: every search that meets the box meets that too, and
    // each hit is tested exactly, so the tree needs no change. Most moves of most steps end here.
    if (inst->inCollisionTree && Contains(inst->treeRect, exact)) return;
    // An instance never filed (a new one) has nothing to remove: the removal's retry would search the
    // whole tree for it.
    if (inst->inCollisionTree) g_CollisionTree.tree->Remove(inst->treeRect, inst, true);
    inst->treeRect = Fattened(exact, inst->bbox, oldBox);
    g_CollisionTree.tree->Insert(inst->treeRect, inst);
    inst->inCollisionTree = 1;
}

void RTree_Refresh() {
    while (g_CollisionTree.boxDirtyHead.next != &g_CollisionTree.boxDirtyHead) {
        InstanceNode* n = g_CollisionTree.boxDirtyHead.next;
        CInstance* inst = n->owner;
        Unlink(n, &g_CollisionTree.boxDirtyHead);
        if (inst->marked || inst->deactivated) continue;
        Geometry_ComputeBoundingBox(inst, true);
    }
}

// Whatever the option says now, an instance leaving leaves no entry behind in the tree or the lists.
void CollisionTree_RemoveInstance(CInstance* inst) {
    if (g_CollisionTree.tree && inst->inCollisionTree) g_CollisionTree.tree->Remove(inst->treeRect, inst, true);
    inst->inCollisionTree = 0;
    Unlink(&inst->boxDirtyNode, &g_CollisionTree.boxDirtyHead);
    Unlink(&inst->movedNode, &g_CollisionTree.checkHead);
}

CInstance* CollisionCheck_First() {
    return g_CollisionTree.checkHead.next == &g_CollisionTree.checkHead ? nullptr : g_CollisionTree.checkHead.next->owner;
}
CInstance* CollisionCheck_Next(CInstance* inst) {
    InstanceNode* n = inst->movedNode.next;
    return inst->movedNode.list != &g_CollisionTree.checkHead || n == &g_CollisionTree.checkHead ? nullptr : n->owner;
}
void CollisionCheck_Unlink(CInstance* inst) { Unlink(&inst->movedNode, &g_CollisionTree.checkHead); }

int32_t BBoxDirty_Count() {
    int32_t n = 0;
    for (InstanceNode* p = g_CollisionTree.boxDirtyHead.next; p != &g_CollisionTree.boxDirtyHead; p = p->next) ++n;
    return n;
}

RTree* RTree_Current() { return g_CollisionTree.tree; }
