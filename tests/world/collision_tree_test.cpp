// The collision tree: random inserts, moves and removals with every query equal to brute force, the
// split of a full node, inclusive edges, removal after a box change, and the root collapsing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "world/collision_tree.h"

namespace {
// Stand-in instances: the tree only files and hands back pointers.
CInstance* Fake(size_t i) { return reinterpret_cast<CInstance*>(0x1000 + i * 16); }

std::set<CInstance*> Query(const RTree& t, const RTreeRect& q) {
    std::set<CInstance*> hits;
    RTree_Search(
        t.Root(), q, nullptr,
        [](CInstance* inst, void* ctx) {
            static_cast<std::set<CInstance*>*>(ctx)->insert(inst);
            return true;
        },
        &hits);
    return hits;
}

bool Overlaps(const RTreeRect& a, const RTreeRect& b) {
    return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
}

// Every node but the root holds 2..6 branches, and every branch covers what lies below it.
int CheckNode(const RTreeNode* n, bool root) {
    EXPECT_LE(n->count, kRTreeMaxBranches);
    if (!root) { EXPECT_GE(n->count, kRTreeMinBranches); }
    int leaves = 0;
    for (int i = 0; i < n->count; ++i) {
        if (n->level == 0) {
            ++leaves;
            continue;
        }
        const RTreeRect c = RTree_NodeCover(n->branches[i].child);
        const RTreeRect& r = n->branches[i].rect;
        EXPECT_TRUE(r.minX <= c.minX && r.minY <= c.minY && r.maxX >= c.maxX && r.maxY >= c.maxY);
        EXPECT_EQ(n->branches[i].child->level, n->level - 1);
        leaves += CheckNode(n->branches[i].child, false);
    }
    return leaves;
}

TEST(CollisionTree, RandomWorkEqualsBruteForce) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-500, 500), size(0, 40), pick(0, 99);
    RTree tree(64);  // small blocks: the pool grows several times
    std::vector<RTreeRect> boxes(2000);
    std::vector<bool> filed(boxes.size(), false);
    auto randomRect = [&] {
        const int x = coord(rng), y = coord(rng);
        return RTreeRect{x, y, x + size(rng), y + size(rng)};
    };
    for (int op = 0; op < 50000; ++op) {
        const size_t i = size_t(rng() % boxes.size());
        const int what = pick(rng);
        if (!filed[i]) {
            boxes[i] = randomRect();
            tree.Insert(boxes[i], Fake(i));
            filed[i] = true;
        } else if (what < 60) {  // moved: removed under its old box, filed under the new one
            ASSERT_TRUE(tree.Remove(boxes[i], Fake(i), true));
            boxes[i] = randomRect();
            tree.Insert(boxes[i], Fake(i));
        } else {
            ASSERT_TRUE(tree.Remove(boxes[i], Fake(i), true));
            filed[i] = false;
        }
        if (op % 50 == 0) {
            const RTreeRect q = randomRect();
            std::set<CInstance*> expect;
            for (size_t k = 0; k < boxes.size(); ++k)
                if (filed[k] && Overlaps(q, boxes[k])) expect.insert(Fake(k));
            ASSERT_EQ(Query(tree, q), expect) << op;
        }
    }
    const size_t count = size_t(std::count(filed.begin(), filed.end(), true));
    EXPECT_EQ(size_t(CheckNode(tree.Root(), true)), count);
}

TEST(CollisionTree, TheSeventhBranchSplitsTwoToFive) {
    RTree tree;
    for (int i = 0; i < 7; ++i) tree.Insert(RTreeRect{i * 10, 0, i * 10 + 5, 5}, Fake(size_t(i)));
    const RTreeNode* root = tree.Root();
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(root->branches[i].child->count, 2);
        EXPECT_LE(root->branches[i].child->count, 5);
    }
    EXPECT_EQ(root->branches[0].child->count + root->branches[1].child->count, 7);
}

TEST(CollisionTree, EdgesAreInclusiveAndARemovalRetriesUnderTheWholeTree) {
    RTree tree;
    tree.Insert(RTreeRect{0, 0, 10, 10}, Fake(1));
    EXPECT_EQ(Query(tree, RTreeRect{10, 10, 20, 20}).size(), 1u);  // touching corner
    EXPECT_EQ(Query(tree, RTreeRect{11, 0, 20, 10}).size(), 0u);
    for (int i = 2; i < 40; ++i) tree.Insert(RTreeRect{i * 20, 0, i * 20 + 5, 5}, Fake(size_t(i)));
    // The box changed since it was filed: the first search misses, the retry finds it.
    EXPECT_FALSE(tree.Remove(RTreeRect{300, 300, 310, 310}, Fake(1), false));
    EXPECT_TRUE(tree.Remove(RTreeRect{300, 300, 310, 310}, Fake(1), true));
    EXPECT_EQ(Query(tree, RTreeRect{0, 0, 10, 10}).size(), 0u);
    EXPECT_FALSE(tree.Remove(RTreeRect{0, 0, 10, 10}, Fake(1), true));  // in no leaf at all
}

TEST(CollisionTree, RemovalsCollapseTheRoot) {
    RTree tree;
    for (int i = 0; i < 7; ++i) tree.Insert(RTreeRect{i * 10, 0, i * 10 + 5, 5}, Fake(size_t(i)));
    ASSERT_EQ(tree.Root()->level, 1);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(tree.Remove(RTreeRect{i * 10, 0, i * 10 + 5, 5}, Fake(size_t(i)), false));
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.Root()->count, 1);
    EXPECT_EQ(Query(tree, RTreeRect{60, 0, 65, 5}).count(Fake(6)), 1u);
}
}  // namespace
