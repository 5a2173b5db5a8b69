// The collision tree: an R-tree of the running room's instance boxes (at most 6 and at least 2 branches
// a node, quadratic split, removal with re-insertion), its node pool, and the two instance lists through
// which it is brought up to date in batches: BBoxDirtyList (boxes to recompute and re-file) and
// CollisionCheckList (instances the next collision pass tests). Both hold the most recently touched
// instance first.
#pragma once
#include <cstdint>

class CInstance;
struct InstanceBox;

struct RTreeRect {
    int32_t minX, minY, maxX, maxY;  // inclusive edges
};
struct RTreeNode;
struct RTreeBranch {
    RTreeRect rect;
    RTreeNode* child;     // above the leaves
    CInstance* instance;  // in the leaves
};
constexpr int kRTreeMaxBranches = 6;
constexpr int kRTreeMinBranches = 2;
struct RTreeNode {
    int32_t count;  // branches in use
    int32_t level;  // 0 leaf; -1 freshly taken
    RTreeBranch branches[kRTreeMaxBranches];
};

// Nodes in blocks allocated whole, with a free list, so inserts and removals do not allocate per node.
class RTreeNodePool {
public:
    explicit RTreeNodePool(int32_t nodesPerBlock);
    ~RTreeNodePool();
    RTreeNodePool(const RTreeNodePool&) = delete;
    RTreeNodePool& operator=(const RTreeNodePool&) = delete;
    RTreeNode* Take();
    void Give(RTreeNode* node);
    int32_t BlockCount() const { return blockCount_; }

private:
    int32_t perBlock_;
    RTreeNode** blocks_ = nullptr;
    int32_t blockCount_ = 0;
    int32_t usedInNewest_ = 0;
    RTreeNode* free_ = nullptr;
};

class RTree {
public:
    explicit RTree(int32_t nodesPerBlock = 1024);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const RTreeRect& rect, CInstance* inst);
    // Removes the instance's leaf entry reachable under rect; when not found and retry is set, once more
    // under the cover of the whole tree.
    bool Remove(const RTreeRect& rect, CInstance* inst, bool retry);
    RTreeNode* Root() const { return root_; }

private:
    bool InsertRec(RTreeNode* n, const RTreeBranch& b, int32_t level, RTreeNode** sibling);
    void InsertAtLevel(const RTreeBranch& b, int32_t level);
    bool AddBranch(RTreeNode* n, const RTreeBranch& b, RTreeNode** sibling);
    bool RemoveOnce(const RTreeRect& rect, CInstance* inst);

    RTreeNodePool* pool_;
    RTreeNode* root_;
};

// Visits every leaf entry overlapping q (edges inclusive), counting hits; a false callback stops the
// search, which then answers false.
bool RTree_Search(const RTreeNode* node, const RTreeRect& q, int32_t* counter, bool (*callback)(CInstance*, void*),
                  void* context);
RTreeRect RTree_NodeCover(const RTreeNode* node);
RTreeRect RTree_RectOf(const InstanceBox& box);  // normalised

// ---- the running room's tree ----
bool Collision_TreeIsOn();
// The running room's tree, null when there is none.
RTree* RTree_Current();
void RTree_Reset();
void RTree_Free();  // end of a run: no tree, both lists empty
void RTree_Rebuild();
void RTree_AddInstance(CInstance* inst);
void CollisionTree_MarkDirty(CInstance* inst);
void RTree_QueueForCheck(CInstance* inst);
// Whether moved and new instances are queued for the collision pass (on until the object lists say no
// object has a collision event, and again after RTree_Free).
void CollisionTree_SetChecksWanted(bool on);
// Takes an instance off the dirty-box list (its filed box is known to be current).
void RTree_ForgetDirty(CInstance* inst);
void RTree_UpdateInstance(CInstance* inst, const InstanceBox& oldBox);
void RTree_Refresh();
void CollisionTree_RemoveInstance(CInstance* inst);
// The collision-check list, front to back (for the collision pass).
CInstance* CollisionCheck_First();
CInstance* CollisionCheck_Next(CInstance* inst);
void CollisionCheck_Unlink(CInstance* inst);
int32_t BBoxDirty_Count();
