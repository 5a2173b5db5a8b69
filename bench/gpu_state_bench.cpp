// Render-state cache and state manager costs on the null device. Peer: a plain store of the same value
// into an array, measured in the same run.
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "platform/gpu/gpu_null.h"
#include <benchmark/benchmark.h>

namespace {
struct Setup {
    GpuNullDevice device{64, 64};
    Setup() {
        GR_D3D_SetDevice(&device);
        GR_RS_SetDefaults();
        GR_RS_Flush();
        StateManager_MarkDirty(0xFFFFFFFFu);
        StateManager_Apply(true);
    }
};
Setup& Env() {
    static Setup s;
    return s;
}

void BM_SetRenderStateUnchanged(benchmark::State& state) {
    Env();
    int32_t v = GR_RenderStates().GetRenderState(RS_SRCBLEND);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        GR_RS_SetRenderState(RS_SRCBLEND, v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetRenderStateUnchanged);

void BM_PeerPlainStore(benchmark::State& state) {
    static int32_t table[36];
    int32_t v = 5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        table[RS_SRCBLEND] = v;
        benchmark::DoNotOptimize(table[RS_SRCBLEND]);
    }
}
BENCHMARK(BM_PeerPlainStore);

void BM_ApplyOneDirtyState(benchmark::State& state) {
    Env();
    int32_t v = 0;
    for (auto _ : state) {
        GR_D3D_SetRenderState(RS_SRCBLEND, 5 + (v ^= 1));  // blend state rebuilt and bound
        StateManager_Apply(true);
    }
}
BENCHMARK(BM_ApplyOneDirtyState);

void BM_ApplyNothingDirty(benchmark::State& state) {
    Env();
    for (auto _ : state) StateManager_Apply(true);
}
BENCHMARK(BM_ApplyNothingDirty);
}  // namespace
