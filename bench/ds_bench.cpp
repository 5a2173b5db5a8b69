// The data structures beside their standard-library peers, measured in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"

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
