// Placement queries and grid searches beside their peers, in the same run:
// - one frame of 1,000 place_meeting calls over 10,000 instances of 16 x 16 pixels (the collision tree
//   on), beside Box2D 2.4's b2DynamicTree::Query on the same boxes, stopping at the first overlap;
// - mp_grid_path across an open 256 x 256 grid, corner to corner, beside a naive breadth-first search
//   (std::vector<int> distances, std::queue) over the same cells.
#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <queue>
#include <random>
#include <vector>

#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "runner/gen8_header.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/mp_grid.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"

namespace {
// Times two pairs of like work. World() builds one scene on first use, and both placement
// benchmarks read its instances and trial positions, so they answer the same queries; the Box2D
// side copies the instances' boxes into its own tree before its timed loop. The two grid
// benchmarks share only the cell count, and each is registered with argument 0 for straight moves
// and 1 for diagonal moves as well.
constexpr int kInstances = 10000;
constexpr int kQueries = 1000;
constexpr float kWorld = 4000;  // instances spread over a square of this side

struct Scene {
    std::vector<CInstance*> instances;
    // qx[q] and qy[q] belong together, so both hold kQueries entries.
    std::vector<float> qx, qy;  // trial positions
    int32_t object = 0;
};

Scene& World() {
    // The static runs this set-up once, on the first call from either placement benchmark, which
    // is before that benchmark's timed loop.
    static Scene scene = [] {
        MemoryManager_EnablePools();
        Runner_SetHeadless(true);
        GeneralHeader_SetNewerMode(true);  // the collision tree is on
        Instance_SetWorld(World_InstanceWorld());
        CSprite* sprite = Sprite_Get(Sprite_CreateEmpty());  // sprite 0: a 16 x 16 box
        // Right and bottom name the last pixel covered, so 15 goes with a width and height of 16.
        sprite->bboxRight = sprite->bboxBottom = 15;
        sprite->width = sprite->height = 16;
        sprite->frameCount = 1;
        sprite->precise = 0;
        Object_Init();
        Scene s;
        s.object = Object_Add();
        Object_Get(s.object)->sprite = 0;
        Room_SetOrder({Room_Add()});
        Run_StartGame();
        // The fixed seed gives the same positions on every run of a build, so timings can be
        // compared.
        std::mt19937 rng(3225);
        std::uniform_real_distribution<float> at(0, kWorld);
        for (int i = 0; i < kInstances; ++i) {
            CInstance* inst = Command_InstanceCreateDepth(s.object, at(rng), at(rng), 0);
            inst->SetSpriteIndex(0);
            s.instances.push_back(inst);
        }
        for (int q = 0; q < kQueries; ++q) {
            s.qx.push_back(at(rng));
            s.qy.push_back(at(rng));
        }
        // Rebuilt after the last instance has its position and sprite, and before any timing.
        RTree_Rebuild();
        return s;
    }();
    return scene;
}

void BM_PlaceMeeting(benchmark::State& state) {
    Scene& s = World();
    int hits = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            // A stride of 7 spreads the callers over the instances: q = 0, 1, 999 picks 0, 7,
            // 6993. The modulo keeps the index valid if the constants change.
            CInstance* self = s.instances[size_t(q) * 7 % s.instances.size()];
            hits += Command_PlaceMeeting(self, -3, s.qx[size_t(q)], s.qy[size_t(q)]);
        }
    }
    benchmark::DoNotOptimize(hits);
    // Items are single queries, so the reported rate is per query while the time is per frame of
    // 1,000.
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_PlaceMeeting)->Unit(benchmark::kMicrosecond);

// Callback for b2DynamicTree::Query, which goes on while it gets true and stops at false.
struct FirstHit {
    const b2DynamicTree* tree;
    int32 self;
    bool hit = false;
    bool QueryCallback(int32 proxy) {
        // The caller's stored box may lie under its own trial box, so it must not count as a hit.
        if (proxy == self) return true;
        hit = true;
        return false;
    }
};

void BM_B2DynamicTreeQuery(benchmark::State& state) {
    Scene& s = World();
    b2DynamicTree tree;
    // Filled in instance order, so proxies[i] stands for instances[i] and the caller can be found
    // by index.
    std::vector<int32> proxies;
    for (CInstance* inst : s.instances) {
        // The same pixels, as a box whose touching edges do not overlap.
        const InstanceBox& b = inst->bbox;
        b2AABB box;
        box.lowerBound.Set(float(b.left), float(b.top));
        // Right and bottom are the last pixels covered, so a box of pixels 100 to 115 spans 100 to
        // 115.999.
        box.upperBound.Set(float(b.right) + 0.999f, float(b.bottom) + 0.999f);
        proxies.push_back(tree.CreateProxy(box, nullptr));
    }
    int hits = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            // The same stride as in BM_PlaceMeeting, so query q has the same caller on both sides.
            const size_t selfIndex = size_t(q) * 7 % s.instances.size();
            FirstHit f{&tree, proxies[selfIndex]};
            b2AABB box;
            box.lowerBound.Set(s.qx[size_t(q)], s.qy[size_t(q)]);
            box.upperBound.Set(s.qx[size_t(q)] + 15.999f, s.qy[size_t(q)] + 15.999f);
            tree.Query(&f, box);
            hits += f.hit;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}
BENCHMARK(BM_B2DynamicTreeQuery)->Unit(benchmark::kMicrosecond);

// ---- grids ----
constexpr int kCells = 256;

void BM_MpGridPath(benchmark::State& state) {
    // Static, so later runs, including the one with the other argument, reuse the grid.
    static const int32_t grid = MotionGrid_Create(0, 0, kCells, kCells, 8, 8);
    CPath path;
    bool diagonal = state.range(0) != 0;
    for (auto _ : state) {
        // Both ends are cell centres: 4 in the first cell, and 256 * 8 - 4 = 2044 in the last,
        // which begins at 2040.
        const bool ok = MotionGrid_Path(grid, &path, 4, 4, kCells * 8 - 4, kCells * 8 - 4, diagonal);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["points"] = double(path.control.size());
}
BENCHMARK(BM_MpGridPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The peer: distances by a plain breadth-first search, then the walk back from the goal.
void BM_NaiveBfs(benchmark::State& state) {
    const bool diagonal = state.range(0) != 0;
    std::vector<int> route;
    for (auto _ : state) {
        // -1 marks a cell not yet reached. Made inside the loop, so its allocation and fill are
        // timed with each search.
        std::vector<int> dist(size_t(kCells) * kCells, -1);
        std::queue<int> q;
        const int start = 0, goal = kCells * kCells - 1;
        dist[start] = 0;
        q.push(start);
        while (!q.empty()) {
            const int i = q.front();
            q.pop();
            if (i == goal) break;
            // Undoes n = nh * kCells + nv: cell 515 is h = 2, v = 3.
            const int h = i / kCells, v = i % kCells;
            for (int dh = -1; dh <= 1; ++dh)
                for (int dv = -1; dv <= 1; ++dv) {
                    // Skips the cell itself and, without diagonals, moves that change both
                    // coordinates.
                    if ((dh == 0 && dv == 0) || (!diagonal && dh != 0 && dv != 0)) continue;
                    const int nh = h + dh, nv = v + dv;
                    if (nh < 0 || nv < 0 || nh >= kCells || nv >= kCells) continue;
                    const int n = nh * kCells + nv;
                    // Cells leave the queue in order of distance, so the first distance written is
                    // the shortest, and no cell is queued twice.
                    if (dist[size_t(n)] >= 0) continue;
                    dist[size_t(n)] = dist[size_t(i)] + 1;
                    q.push(n);
                }
        }
        route.clear();
        for (int i = goal; i != start;) {
            route.push_back(i);
            const int h = i / kCells, v = i % kCells;
            // A neighbour one step nearer always exists, since each distance was set from one, so
            // next is a valid cell when the scan ends.
            int next = -1;
            for (int dh = -1; dh <= 1 && next < 0; ++dh)
                for (int dv = -1; dv <= 1 && next < 0; ++dv) {
                    if ((dh == 0 && dv == 0) || (!diagonal && dh != 0 && dv != 0)) continue;
                    const int nh = h + dh, nv = v + dv;
                    if (nh < 0 || nv < 0 || nh >= kCells || nv >= kCells) continue;
                    if (dist[size_t(nh * kCells + nv)] == dist[size_t(i)] - 1) next = nh * kCells + nv;
                }
            i = next;
        }
        benchmark::DoNotOptimize(route.data());
    }
    // The walk leaves out the start, hence the 1: 511 points with straight moves, 256 with
    // diagonals.
    state.counters["points"] = double(route.size() + 1);
}
BENCHMARK(BM_NaiveBfs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace
