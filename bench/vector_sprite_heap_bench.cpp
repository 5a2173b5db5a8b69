// Heap use of vector-sprite drawing: the frame of the vector-sprite bench (2,000 solid triangles in 10
// display objects) drawn again and again on the null device while every operator new of the program is
// counted. The counter "heap_per_draw" is the number of them per draw after the first (the goal is none).
// A program of its own, because replacing operator new moves the memory the other benches' loops touch.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "gfx/batcher.h"
#include "vector_sprite_scene.h"

// Every operator new of the program is counted, so that the draws' own can be told.
std::atomic<uint64_t> g_news{0};
void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// gcc cannot see that the replaced new above is malloc's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {
void BM_VectorFrameHeapUse(benchmark::State& st) {
    CSprite& s = TheFixture().sprite;
    s.SpriteDrawVector(0, 0, 0, 10, 10, 1, 1, 15, 0xFFFFFF, 1);  // the first draw makes the scratch tables
    GR_Batch_Flush();
    const uint64_t before = g_news.load();
    for (auto _ : st) {
        s.SpriteDrawVector(0, 0, 0, 10, 10, 1, 1, 15, 0xFFFFFF, 1);
        GR_Batch_Flush();
    }
    st.counters["heap_per_draw"] = double(g_news.load() - before) / double(st.iterations());
    st.SetItemsProcessed(st.iterations() * kObjects * kTrianglesPerShape);
}
BENCHMARK(BM_VectorFrameHeapUse);

}  // namespace
