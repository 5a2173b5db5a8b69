// Pooled small-block allocate+free against glibc malloc/free, measured in the same run.
#include "core/memory_manager.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

struct PoolsOn {
    PoolsOn() {
        MemoryManager_SetPlainMalloc(false);
        MemoryManager_EnablePools();
    }
};

void BM_Pool64AllocFree(benchmark::State& state) {
    static PoolsOn on;
    for (auto _ : state) {
        void* p = MemoryManager_Alloc(64, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager_Free(p);
    }
}
BENCHMARK(BM_Pool64AllocFree);

void BM_Malloc64AllocFree(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(64);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Malloc64AllocFree);

// A batch of 64 live blocks at once, freed in reverse: closer to real use than one block ping-pong.
void BM_Pool64Batch(benchmark::State& state) {
    static PoolsOn on;
    void* blocks[64];
    for (auto _ : state) {
        for (auto& b : blocks) b = MemoryManager_Alloc(64, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks);
        for (int i = 63; i >= 0; --i) MemoryManager_Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Pool64Batch);

void BM_Malloc64Batch(benchmark::State& state) {
    void* blocks[64];
    for (auto _ : state) {
        for (auto& b : blocks) b = std::malloc(64);
        benchmark::DoNotOptimize(blocks);
        for (int i = 63; i >= 0; --i) std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Malloc64Batch);

}  // namespace
