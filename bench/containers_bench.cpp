// HashMap integer find against std::unordered_map, measured in the same run.
#include "core/hash_map.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

std::vector<int32_t> Keys(int n) {
    std::vector<int32_t> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = i * 7 + 3;  // slot-like numbers
    std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
    return keys;
}

// Looked up in another order than inserted, so that node maps gain nothing from allocation order.
std::vector<int32_t> LookupOrder(std::vector<int32_t> keys) {
    std::shuffle(keys.begin(), keys.end(), std::mt19937(2));
    return keys;
}

void BM_HashMapFind(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    HashMap<int32_t, void*> m;
    auto keys = Keys(n);
    for (int32_t k : keys) m.Insert(k, &m);
    keys = LookupOrder(keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Find(keys[i]));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_HashMapFind)->Arg(64)->Arg(4096)->Arg(262144);

void BM_UnorderedMapFind(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unordered_map<int32_t, void*> m;
    auto keys = Keys(n);
    for (int32_t k : keys) m.emplace(k, &m);
    keys = LookupOrder(keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.find(keys[i]));
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(64)->Arg(4096)->Arg(262144);

}  // namespace
