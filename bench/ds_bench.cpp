// The data structures beside their standard-library peers, measured in one run; the map's growth with
// keys added in order, its walk, and the decoding of flat objects into maps, against goals on ratios.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory_manager.h"
#include "platform/os/os_heap.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_builtins.h"
#include "lib/json_value.h"
#include "ratio_rounds.h"

namespace {
constexpr int kListItems = 1000000;
constexpr int kQueueItems = 100000;
constexpr int kMapKeys = 100000;
constexpr int kGridRows = 100000;

void BM_DsListAdd(benchmark::State& state) {
    for (auto _ : state) {
        CDS_List l;
        for (int i = 0; i < kListItems; ++i) l.Add(RValue(static_cast<double>(i)));
        benchmark::DoNotOptimize(l.m_items);
    }
    state.SetItemsProcessed(state.iterations() * kListItems);
}
BENCHMARK(BM_DsListAdd)->Unit(benchmark::kMillisecond);

void BM_StdVectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> v;
        for (int i = 0; i < kListItems; ++i) v.push_back(RValue(static_cast<double>(i)));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kListItems);
}
BENCHMARK(BM_StdVectorPushBack)->Unit(benchmark::kMillisecond);

void BM_DsQueueEnqueueDequeue(benchmark::State& state) {
    for (auto _ : state) {
        CDS_Queue q;
        double sum = 0;
        for (int i = 0; i < kQueueItems; ++i) q.Enqueue(RValue(static_cast<double>(i)));
        for (int i = 0; i < kQueueItems; ++i) {
            RValue out = *q.Dequeue();
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueueItems);
}
BENCHMARK(BM_DsQueueEnqueueDequeue)->Unit(benchmark::kMillisecond);

void BM_StdDequeEnqueueDequeue(benchmark::State& state) {
    for (auto _ : state) {
        std::deque<RValue> q;
        double sum = 0;
        for (int i = 0; i < kQueueItems; ++i) q.push_back(RValue(static_cast<double>(i)));
        for (int i = 0; i < kQueueItems; ++i) {
            RValue out = q.front();
            q.pop_front();
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueueItems);
}
BENCHMARK(BM_StdDequeEnqueueDequeue)->Unit(benchmark::kMillisecond);

std::vector<std::string> MapKeyTexts() {
    std::vector<std::string> keys;
    for (int i = 0; i < kMapKeys; ++i) keys.push_back("key_" + std::to_string(i * 7919));
    return keys;
}

// Bucket count 0 means the default 256.
void BM_DsMapAddFind(benchmark::State& state) {
    const auto texts = MapKeyTexts();
    std::vector<RValue> keys(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) RValue_SetString(&keys[i], texts[i].c_str());
    const int buckets = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CDS_Map m = buckets ? CDS_Map(buckets) : CDS_Map();
        for (int i = 0; i < kMapKeys; ++i) m.Add(keys[i], RValue(static_cast<double>(i)));
        double sum = 0;
        for (int i = 0; i < kMapKeys; ++i) sum += m.Find(keys[i])->value.val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
}

void BM_StdUnorderedMapAddFind(benchmark::State& state) {
    const auto keys = MapKeyTexts();
    for (auto _ : state) {
        std::unordered_map<std::string, RValue> m;
        for (int i = 0; i < kMapKeys; ++i) m.emplace(keys[i], RValue(static_cast<double>(i)));
        double sum = 0;
        for (int i = 0; i < kMapKeys; ++i) sum += m.find(keys[i])->second.val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
}
BENCHMARK(BM_StdUnorderedMapAddFind)->Unit(benchmark::kMillisecond);

void BM_DsGridSort(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<double> keys(kGridRows);
    for (double& k : keys) k = static_cast<double>(rng() % 1000000);
    CDS_Grid g(2, kGridRows);
    for (auto _ : state) {
        for (int y = 0; y < kGridRows; ++y) {
            RValue_SetReal(g.Cell(0, y), keys[y]);
            RValue_SetReal(g.Cell(1, y), y);
        }
        g.Sort(0, 1);
        benchmark::DoNotOptimize(g.Cell(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kGridRows);
}
BENCHMARK(BM_DsGridSort)->Unit(benchmark::kMillisecond);

// The peer sorts the same rows (two values each) by their first value.
void BM_StdSortRows(benchmark::State& state) {
    std::mt19937 rng(7);
    std::vector<double> keys(kGridRows);
    for (double& k : keys) k = static_cast<double>(rng() % 1000000);
    struct Row {
        RValue key, other;
    };
    std::vector<Row> rows(kGridRows);
    for (auto _ : state) {
        for (int y = 0; y < kGridRows; ++y) {
            rows[y].key = RValue(keys[y]);
            rows[y].other = RValue(static_cast<double>(y));
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key.val < b.key.val; });
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kGridRows);
}
BENCHMARK(BM_StdSortRows)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK(BM_DsMapAddFind)->Arg(0)->Arg(131072)->Unit(benchmark::kMillisecond);

// Keys "k0".."kN" added in order to a default map, at 20k and 160k keys in each round; then a walk of the
// 160k-key map with FindFirst / FindNext, and json_decode of flat objects of 20k and 160k keys.
// Goals: 160k adds within 10x the 20k adds and within 0.2 s; the walk within 2x the 160k adds; the 160k
// decode within 10x the 20k decode and within 0.2 s. json-c's own parse of both texts, and our part (the
// maps made from the parsed tree and the tree put) timed apart, show how much of the decode's growth is
// the parser's. Keys, values and nodes come from the memory manager's pools, as in
// the runner.
namespace {
std::vector<RValue> InOrderKeys(int n) {
    std::vector<RValue> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) RValue_SetString(&keys[size_t(i)], ("k" + std::to_string(i)).c_str());
    return keys;
}

double AddAll(const std::vector<RValue>& keys, int n, CDS_Map& m) {
    const double t0 = bench_rounds::Seconds();
    for (int i = 0; i < n; ++i) m.Add(keys[size_t(i)], RValue(static_cast<double>(i)));
    return bench_rounds::Seconds() - t0;
}

void BM_DsMapAddInOrderAndWalk(benchmark::State& state) {
    MemoryManager_EnablePools();  // as the runner does at process start, and keeps freed heap in a window
    OS_KeepFreedHeap();
    const std::vector<RValue> keys = InOrderKeys(160000);
    double small = 0, large = 0, walk = 0;
    for (auto _ : state) {
        {
            CDS_Map m;
            small += AddAll(keys, 20000, m);
        }
        CDS_Map m;
        large += AddAll(keys, 160000, m);
        const double t0 = bench_rounds::Seconds();
        int visited = 0;
        for (const RValue* k = m.FindFirst(); k; k = m.FindNext(*k)) ++visited;
        walk += bench_rounds::Seconds() - t0;
        if (visited != 160000) state.SkipWithError("the walk missed keys");
    }
    const double n = double(state.iterations());
    state.counters["add20k_ms"] = small / n * 1e3;
    state.counters["add160k_ms"] = large / n * 1e3;
    state.counters["add_ratio"] = small > 0 ? large / small : 0;  // goal <= 10, add160k_ms <= 200
    state.counters["walk160k_ms"] = walk / n * 1e3;
    state.counters["walk_ratio"] = large > 0 ? walk / large : 0;  // goal <= 2
    state.SetLabel("goals: add_ratio<=10, add160k_ms<=200, walk_ratio<=2");
}

std::string FlatObject(int n) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) s += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    return s + "}";
}

void BM_JsonDecodeFlat(benchmark::State& state) {
    MemoryManager_EnablePools();
    OS_KeepFreedHeap();
    const std::string small = FlatObject(20000), large = FlatObject(160000);
    double ts = 0, tl = 0, peer = 0, peerSmall = 0, builtSmall = 0, built = 0;
    // json-c's own parse of a text, which the decode includes, then our part apart: the map made from the
    // parsed tree and the emptied tree put.
    auto parts = [&](const std::string& text, double* parse, double* build) {
        const double p0 = bench_rounds::Seconds();
        json_object* j = json_tokener_parse(text.c_str());
        const double p1 = bench_rounds::Seconds();
        if (JSON_MapFromParsed(j) < 0) state.SkipWithError("no map");
        json_object_put(j);
        const double p2 = bench_rounds::Seconds();
        *parse += p1 - p0;
        *build += p2 - p1;
        DS_FreeAll();
    };
    for (auto _ : state) {
        parts(small, &peerSmall, &builtSmall);
        parts(large, &peer, &built);
        double t0 = bench_rounds::Seconds();
        if (JSON_DecodeText(small.c_str()) < 0) state.SkipWithError("no map");
        ts += bench_rounds::Seconds() - t0;
        DS_FreeAll();
        t0 = bench_rounds::Seconds();
        if (JSON_DecodeText(large.c_str()) < 0) state.SkipWithError("no map");
        tl += bench_rounds::Seconds() - t0;
        DS_FreeAll();
    }
    const double n = double(state.iterations());
    state.counters["decode20k_ms"] = ts / n * 1e3;
    state.counters["decode160k_ms"] = tl / n * 1e3;
    state.counters["decode_ratio"] = ts > 0 ? tl / ts : 0;
    state.counters["jsonc_parse20k_ms"] = peerSmall / n * 1e3;
    state.counters["jsonc_parse160k_ms"] = peer / n * 1e3;
    state.counters["jsonc_ratio"] = peerSmall > 0 ? peer / peerSmall : 0;  // the parser's own growth
    state.counters["decode_per_parse160k"] = peer > 0 ? tl / peer : 0;
    state.counters["build20k_ms"] = builtSmall / n * 1e3;
    state.counters["build160k_ms"] = built / n * 1e3;
    state.counters["build_ratio"] = builtSmall > 0 ? built / builtSmall : 0;  // our part's own growth
    state.SetLabel("goals: decode_ratio<=10, decode160k_ms<=200");
}
}  // namespace

BENCHMARK(BM_DsMapAddInOrderAndWalk)->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeFlat)->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })->Iterations(1)->Unit(benchmark::kMillisecond);
