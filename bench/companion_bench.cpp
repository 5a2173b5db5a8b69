// The companion's path-table refresh beside a plain breadth-first search, on the same grid, in the same
// run: 20 routes (mp_grid_path, diagonal moves allowed, then path_get_length) from the companion to 20
// candidates around it on the room's 64 x 48 motion grid of 16-pixel cells, against a textbook
// eight-neighbour BFS (a fresh distance array and std::queue per route, the same corner rule) that also
// turns its route into points and a length. Report: PathTableRefresh time / NaiveBfs time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "core/value.h"
#include "world/builtins.h"
#include "world/mp_grid.h"
#include "world/path.h"

namespace {
constexpr int kH = 64, kV = 48, kCell = 16, kRoutes = 20;

struct Point {
    int x, y;
};

struct Scene {
    int grid = -1;
    std::vector<int> paths;  // the table's 20 path resources
    std::vector<char> blocked;  // h * kV + v
    Point start{};
    std::vector<Point> goals;
};

const Scene& TheScene() {
    static Scene s;
    if (s.grid >= 0) return s;
    s.grid = MotionGrid_Create(0, 0, kH, kV, kCell, kCell);
    CGrid* g = MotionGrid_Get(s.grid);
    s.blocked.assign(size_t(kH * kV), 0);
    std::mt19937 rng(31);
    // Platforms and pillars, as a level has them.
    std::uniform_int_distribution<int> h(0, kH - 8), v(0, kV - 6), len(3, 8);
    for (int i = 0; i < 40; ++i) {
        const int a = h(rng), b = v(rng), n = len(rng);
        const bool horizontal = i % 2 == 0;
        for (int k = 0; k < n; ++k) {
            const int ch = horizontal ? a + k : a, cv = horizontal ? b : b + k;
            s.blocked[size_t(ch * kV + cv)] = 1;
            g->At(ch, cv) = -1;
        }
    }
    auto freeAt = [&](int x, int y) { return !s.blocked[size_t((x / kCell) * kV + y / kCell)]; };
    s.start = {520, 380};
    while (!freeAt(s.start.x, s.start.y)) s.start.x += kCell;
    // Candidates within the view around the companion (320 x 180).
    std::uniform_int_distribution<int> gx(s.start.x - 160, s.start.x + 159), gy(s.start.y - 90, s.start.y + 89);
    while (int(s.goals.size()) < kRoutes) {
        const Point p{gx(rng), gy(rng)};
        if (freeAt(p.x, p.y)) s.goals.push_back(p);
    }
    for (int i = 0; i < kRoutes; ++i) s.paths.push_back(Path_Add());
    return s;
}

void PathTableRefresh(benchmark::State& state) {
    const Scene& s = TheScene();
    double total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRoutes; ++i) {
            RValue args[7] = {RValue(double(s.grid)), RValue(double(s.paths[size_t(i)])), RValue(double(s.start.x)),
                              RValue(double(s.start.y)), RValue(double(s.goals[size_t(i)].x)),
                              RValue(double(s.goals[size_t(i)].y)), RValue(1.0)};
            RValue result;
            F_MpGridPath(result, nullptr, nullptr, 7, args);
            total += Path_Get(s.paths[size_t(i)])->length;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["length"] = total / double(state.iterations());
}
BENCHMARK(PathTableRefresh);

// The textbook search: breadth first over free cells, a diagonal step only past two open corners.
double NaiveRoute(const Scene& s, Point from, Point to, std::vector<Point>* route) {
    const int start = (from.x / kCell) * kV + from.y / kCell, goal = (to.x / kCell) * kV + to.y / kCell;
    std::vector<int> dist(size_t(kH * kV), -1);
    std::queue<int> queue;
    auto open = [&](int h, int v) { return h >= 0 && v >= 0 && h < kH && v < kV && !s.blocked[size_t(h * kV + v)]; };
    dist[size_t(start)] = 0;
    queue.push(start);
    const int dh[8] = {-1, 1, 0, 0, -1, -1, 1, 1}, dv[8] = {0, 0, -1, 1, 1, -1, 1, -1};
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop();
        if (i == goal) break;
        const int h = i / kV, v = i % kV;
        for (int k = 0; k < 8; ++k) {
            const int nh = h + dh[k], nv = v + dv[k];
            if (!open(nh, nv) || dist[size_t(nh * kV + nv)] >= 0) continue;
            if (k >= 4 && !(open(h + dh[k], v) && open(h, v + dv[k]))) continue;
            dist[size_t(nh * kV + nv)] = dist[size_t(i)] + 1;
            queue.push(nh * kV + nv);
        }
    }
    route->clear();
    if (dist[size_t(goal)] < 0) return 0;
    route->push_back(to);
    for (int i = goal; i != start;) {
        const int h = i / kV, v = i % kV;
        for (int k = 0; k < 8; ++k) {
            const int nh = h + dh[k], nv = v + dv[k];
            if (!open(nh, nv) || dist[size_t(nh * kV + nv)] != dist[size_t(i)] - 1) continue;
            if (k >= 4 && !(open(h + dh[k], v) && open(h, v + dv[k]))) continue;
            i = nh * kV + nv;
            break;
        }
        if (i != start) route->push_back({(i / kV) * kCell + kCell / 2, (i % kV) * kCell + kCell / 2});
    }
    route->push_back(from);
    double length = 0;
    for (size_t k = 1; k < route->size(); ++k)
        length += std::hypot(double((*route)[k].x - (*route)[k - 1].x), double((*route)[k].y - (*route)[k - 1].y));
    return length;
}

void NaiveBfs(benchmark::State& state) {
    const Scene& s = TheScene();
    std::vector<Point> route;
    double total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRoutes; ++i) total += NaiveRoute(s, s.start, s.goals[size_t(i)], &route);
        benchmark::DoNotOptimize(total);
    }
    state.counters["length"] = total / double(state.iterations());
}
BENCHMARK(NaiveBfs);
}  // namespace
