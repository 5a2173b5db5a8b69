// The collision tree beside Box2D 2.4's b2DynamicTree on the same boxes, in the same run:
// - 100,000 rectangle queries over 10,000 boxes of 16 x 16 pixels, counting every overlap;
// - one step of 2,000 of those boxes moving a few pixels, each re-filed and then queried for its
//   overlaps (remove + insert + search, against MoveProxy + Query).
#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <random>
#include <vector>

#include "world/collision_tree.h"

namespace {
constexpr int kBoxes = 10000;
constexpr int kQueries = 100000;
// The movers are the first kMovers entries of boxes, so this must not exceed kBoxes.
constexpr int kMovers = 2000;

struct Scene {
    std::vector<RTreeRect> boxes;  // inclusive pixel edges
    std::vector<RTreeRect> queries;
    // Entry i belongs to box i; each value lies between -3 and 3, and zero is possible.
    std::vector<int32_t> dx, dy;   // per-step moves of the movers
    std::vector<char> owners;      // a distinct address for each box: the tree's entry owners
};

// Filled on the first call and returned as is afterwards. The fixed seed and the order of the
// draws decide the scene, so adding or reordering a draw changes the boxes, queries and moves for
// all four benchmarks.
const Scene& TheScene() {
    static Scene s;
    if (!s.boxes.empty()) return s;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, 2000), y(0, 1500), d(-3, 3), w(4, 40);
    for (int i = 0; i < kBoxes; ++i) {
        const int l = x(rng), t = y(rng);
        // Edges are inclusive, hence 15: a box at l = 100 covers pixels 100 to 115, which is 16.
        s.boxes.push_back({l, t, l + 15, t + 15});
    }
    for (int i = 0; i < kQueries; ++i) {
        const int l = x(rng), t = y(rng);
        // w is drawn separately for each axis, giving rectangles 5 to 41 pixels wide and high.
        s.queries.push_back({l, t, l + w(rng), t + w(rng)});
    }
    for (int i = 0; i < kMovers; ++i) {
        s.dx.push_back(d(rng));
        s.dy.push_back(d(rng));
    }
    s.owners.resize(kBoxes);
    return s;
}

// The pointer serves as an identity only. It points at one char, not at a CInstance, so nothing
// may read through it.
CInstance* Owner(const Scene& s, int i) { return reinterpret_cast<CInstance*>(const_cast<char*>(&s.owners[size_t(i)])); }

bool CountAll(CInstance*, void*) { return true; }

b2AABB Aabb(const RTreeRect& r) {
    // The same pixels, as a box whose touching edges do not overlap.
    b2AABB a;
    a.lowerBound.Set(float(r.minX), float(r.minY));
    // A box over pixels 0 to 15 ends at 15.999, short of a neighbour starting at 16 but past one
    // starting at 15. Box2D counts equal edges as overlapping, so adding a full 1 would make the
    // neighbours touch.
    a.upperBound.Set(float(r.maxX) + 0.999f, float(r.maxY) + 0.999f);
    return a;
}

struct Counter {
    int hits = 0;
    // Box2D calls this for each proxy found; returning false would end the query early.
    bool QueryCallback(int32) {
        ++hits;
        return true;
    }
};

void BM_TreeQueries(benchmark::State& state) {
    const Scene& s = TheScene();
    RTree tree;
    // Filled before the timed loop, so only the searches are measured.
    for (int i = 0; i < kBoxes; ++i) tree.Insert(s.boxes[size_t(i)], Owner(s, i));
    int64_t hits = 0;
    for (auto _ : state) {
        for (const RTreeRect& q : s.queries) {
            int32_t counter = 0;
            RTree_Search(tree.Root(), q, &counter, CountAll, nullptr);
            hits += counter;
        }
    }
    benchmark::DoNotOptimize(hits);
    // hits sums over all passes; dividing by the passes gives a figure that doesn't depend on how
    // many were run.
    state.counters["hits_per_pass"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_TreeQueries)->Unit(benchmark::kMillisecond);

void BM_B2TreeQueries(benchmark::State& state) {
    const Scene& s = TheScene();
    b2DynamicTree tree;
    // Box2D stores each proxy enlarged by a margin and tests queries against that larger box, so
    // its hit count can exceed the other tree's.
    for (const RTreeRect& r : s.boxes) tree.CreateProxy(Aabb(r), nullptr);
    int64_t hits = 0;
    for (auto _ : state) {
        for (const RTreeRect& q : s.queries) {
            Counter c;
            tree.Query(&c, Aabb(q));
            hits += c.hits;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits_per_pass"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_B2TreeQueries)->Unit(benchmark::kMillisecond);

void BM_TreeMoveStep(benchmark::State& state) {
    const Scene& s = TheScene();
    RTree tree;
    // A private copy, because the shared scene must keep its starting positions for the other
    // benchmarks.
    std::vector<RTreeRect> at(s.boxes);
    for (int i = 0; i < kBoxes; ++i) tree.Insert(at[size_t(i)], Owner(s, i));
    int64_t hits = 0;
    int sign = 1;
    for (auto _ : state) {
        for (int i = 0; i < kMovers; ++i) {
            RTreeRect& r = at[size_t(i)];
            // Must come before r changes, so that the rectangle passed is the one the entry was
            // inserted with.
            tree.Remove(r, Owner(s, i), true);
            r.minX += sign * s.dx[size_t(i)];
            r.maxX += sign * s.dx[size_t(i)];
            r.minY += sign * s.dy[size_t(i)];
            r.maxY += sign * s.dy[size_t(i)];
            tree.Insert(r, Owner(s, i));
            int32_t counter = 0;
            // The mover is already back in the tree, so its own box is among those searched.
            RTree_Search(tree.Root(), r, &counter, CountAll, nullptr);
            hits += counter;
        }
        sign = -sign;  // back and forth, so the scene stays the same over the run
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovers);
}
BENCHMARK(BM_TreeMoveStep)->Unit(benchmark::kMicrosecond);

void BM_B2TreeMoveStep(benchmark::State& state) {
    const Scene& s = TheScene();
    b2DynamicTree tree;
    std::vector<RTreeRect> at(s.boxes);
    std::vector<int32> proxies;
    for (const RTreeRect& r : at) proxies.push_back(tree.CreateProxy(Aabb(r), nullptr));
    int64_t hits = 0;
    int sign = 1;
    for (auto _ : state) {
        for (int i = 0; i < kMovers; ++i) {
            RTreeRect& r = at[size_t(i)];
            const b2Vec2 move(float(sign * s.dx[size_t(i)]), float(sign * s.dy[size_t(i)]));
            r.minX += sign * s.dx[size_t(i)];
            r.maxX += sign * s.dx[size_t(i)];
            r.minY += sign * s.dy[size_t(i)];
            r.maxY += sign * s.dy[size_t(i)];
            // Box2D leaves the tree untouched when the moved box still fits its enlarged one;
            // otherwise it re-files the proxy, stretched along move. The proxy id stays valid
            // either way.
            tree.MoveProxy(proxies[size_t(i)], Aabb(r), move);
            Counter c;
            tree.Query(&c, Aabb(r));
            hits += c.hits;
        }
        // A box at x = 100 with dx = 3 goes to 103, then back to 100.
        sign = -sign;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovers);
}
BENCHMARK(BM_B2TreeMoveStep)->Unit(benchmark::kMicrosecond);
}  // namespace
