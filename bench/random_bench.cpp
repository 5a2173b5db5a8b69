// The game's generator beside the standard library's Mersenne Twister, one 32-bit number a call.
#include "core/game_random.h"

#include <benchmark/benchmark.h>
#include <random>

// Both generators are seeded before the timed loop, and each draw goes to DoNotOptimize so that
// the compiler cannot drop it. The first pair times raw draws, the second draws reduced to a
// range.
static void BM_RandomNext(benchmark::State& state) {
    Random_SetSeed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(Random_Next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomNext);

static void BM_Mt19937(benchmark::State& state) {
    std::mt19937 gen(12345);
    for (auto _ : state) benchmark::DoNotOptimize(gen());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mt19937);

static void BM_RandomIntRange(benchmark::State& state) {
    Random_SetSeed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(Random_Int(1000));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomIntRange);

static void BM_Mt19937IntRange(benchmark::State& state) {
    std::mt19937 gen(12345);
    // Both bounds are inclusive, so this yields 1,000 different values; its cost of mapping is
    // timed with the draw.
    std::uniform_int_distribution<int> dist(0, 999);
    for (auto _ : state) benchmark::DoNotOptimize(dist(gen));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mt19937IntRange);
