// The profiler and the debugger link beside their plainest peers, in the same run:
// - a profiler push and pop pair (the tree walk, two clock reads of each, the overhead sums) beside two
//   bare clock_gettime calls;
// - the debugger's instances command (7) for 10,000 instances, request parsed and reply written, beside a
//   loop writing the same fields of the same instances into a std::vector<uint8_t>.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <vector>

#include "core/code.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/profiler.h"
#include "core/runner_flags.h"
#include "engine/game_step.h"
#include "families/debug_link.h"
#include "io/buffer.h"
#include "io/net_protocol.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
constexpr int kInstances = 10000;

void BM_ProfilerPushPop(benchmark::State& state) {
    Profiler_Start("bench_profile.txt", 0, true);
    Profiler_BeginFrame();
    Profiler_Push(PROFILER_ENGINE, PM_DoAStep);
    for (auto _ : state) {
        Profiler_Push(PROFILER_BUILTIN, 12);
        Profiler_Pop();
    }
    Profiler_Free();
}
BENCHMARK(BM_ProfilerPushPop);

void BM_TwoClockReads(benchmark::State& state) {
    timespec a, b;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &a);
        clock_gettime(CLOCK_MONOTONIC, &b);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_TwoClockReads);

std::vector<int32_t> SetUpInstances() {
    MemoryManager_EnablePools();
    Runner_SetHeadless(true);
    Instance_SetWorld(World_InstanceWorld());
    Object_Init();
    const int32_t obj = Object_Add();
    Room_SetOrder({Room_Add()});
    Run_StartGame();
    for (int i = 0; i < kInstances; ++i) Command_InstanceCreateDepth(obj, float(i % 640), float(i / 640), 0);
    std::vector<int32_t> ids;
    for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext) ids.push_back(i->id);
    return ids;
}

void TearDownInstances() {
    RoomCopies_FreeAll();
    Room_ResetTables();
    Room_SetRunning(nullptr);
    CInstance_DeleteAll();
    PendingLists_Free();
    ObjectLists_Free();
    Object_FreeAll();
}

void BM_InstancesCommand(benchmark::State& state) {
    const std::vector<int32_t> ids = SetUpInstances();
    std::vector<uint8_t> request(20 + 4 * ids.size());
    Net_PutU32(request.data(), kNetDebuggerMark);
    Net_PutU32(request.data() + 4, kNetDebuggerHeaderSize);
    Net_PutU32(request.data() + 8, uint32_t(request.size()));
    Net_PutU32(request.data() + 12, 7);
    Net_PutU32(request.data() + 16, uint32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) Net_PutU32(request.data() + 20 + 4 * i, uint32_t(ids[i]));
    IBuffer reply(64, eBuffer_Grow, 1);
    for (auto _ : state) {
        ProcessDebugPacket(nullptr, &reply, request.data(), request.size());
        benchmark::DoNotOptimize(reply.Data());
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    TearDownInstances();
}
BENCHMARK(BM_InstancesCommand)->Unit(benchmark::kMicrosecond);

// The same 80 fields per instance pushed into a vector, found by a walk of the room's list.
void BM_NaiveInstanceFields(benchmark::State& state) {
    SetUpInstances();
    std::vector<uint8_t> out;
    auto put = [&](const void* p) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + 4);
    };
    for (auto _ : state) {
        out.clear();
        for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext) {
            put(&i->id);
            put(&i->object_index);
            for (const float* f : {&i->x, &i->y, &i->direction, &i->friction, &i->gravity, &i->gravity_direction,
                                   &i->hspeed, &i->vspeed, &i->speed, &i->xprevious, &i->yprevious})
                put(f);
            for (int k = 0; k < 67; ++k) put(&i->image_alpha);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    TearDownInstances();
}
BENCHMARK(BM_NaiveInstanceFields)->Unit(benchmark::kMicrosecond);
}  // namespace
