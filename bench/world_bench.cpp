// The world's hot paths beside their plainest peers, in the same run:
// - a Step pass over 10,000 instances whose Step body is empty compiled code, beside a loop calling that
//   body through a function pointer over a std::vector of the same instances;
// - 10,000 instance_create_depth calls and 10,000 instance_destroy calls (with the step's removal of the
//   destroyed instances), beside 10,000 std::unordered_map inserts and erases.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"

namespace {
constexpr int kInstances = 10000;

void EmptyStep(CInstance*, CInstance*) {}
CompiledFunctionEntry g_EmptyStep{"tkl_Object_oBench_Step_0", reinterpret_cast<void (*)()>(&EmptyStep)};

// One object with an empty compiled Step event, a running room, and `count` instances.
int32_t SetUpWorld(int count) {
    MemoryManager_EnablePools();  // as the runner does at process start
    Runner_SetHeadless(true);
    Instance_SetWorld(World_InstanceWorld());
    Object_Init();
    const int32_t obj = Object_Add();
    CEvent*& step = Object_Get(obj)->events[3].Slot(0);
    step = new CEvent();
    step->code = new CCode(-1, 0);
    step->code->compiledEntry = &g_EmptyStep;
    Room_SetOrder({Room_Add()});
    Run_StartGame();
    for (int i = 0; i < count; ++i) Command_InstanceCreateDepth(obj, float(i % 640), float(i / 640), 0);
    return obj;
}

void TearDownWorld() {
    RoomCopies_FreeAll();
    Room_ResetTables();
    Room_SetRunning(nullptr);
    CInstance_DeleteAll();
    PendingLists_Free();
    ObjectLists_Free();
    Object_FreeAll();
}

void BM_StepPass(benchmark::State& state) {
    SetUpWorld(kInstances);
    for (auto _ : state) HandleStep(0);
    state.SetItemsProcessed(state.iterations() * kInstances);
    TearDownWorld();
}
BENCHMARK(BM_StepPass)->Unit(benchmark::kMicrosecond);

void BM_NaiveStepLoop(benchmark::State& state) {
    SetUpWorld(kInstances);
    std::vector<CInstance*> all;
    for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext) all.push_back(i);
    CompiledEventBody body = g_EmptyStep.Event();
    benchmark::DoNotOptimize(body);
    for (auto _ : state) {
        for (CInstance* i : all) body(i, i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    TearDownWorld();
}
BENCHMARK(BM_NaiveStepLoop)->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroy(benchmark::State& state) {
    const int32_t obj = SetUpWorld(0);
    std::vector<RValue> args(4);
    std::vector<double> ids(kInstances);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            RValue_SetReal(&args[0], i % 640);
            RValue_SetReal(&args[1], i / 640);
            RValue_SetReal(&args[2], 0);
            RValue_SetReal(&args[3], obj);
            RValue result;
            F_InstanceCreateDepth(result, nullptr, nullptr, 4, args.data());
            ids[size_t(i)] = result.val;
        }
        for (int i = 0; i < kInstances; ++i) {
            RValue_SetReal(&args[0], ids[size_t(i)]);
            RValue result;
            F_InstanceDestroy(result, nullptr, nullptr, 1, args.data());
        }
        Room_Running()->RemoveDestroyedInstances();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    TearDownWorld();
}
BENCHMARK(BM_CreateAndDestroy)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapInsertErase(benchmark::State& state) {
    std::unordered_map<int32_t, void*> m;
    int32_t next = 100000;
    for (auto _ : state) {
        const int32_t first = next;
        for (int i = 0; i < kInstances; ++i) m.emplace(next++, &m);
        for (int i = 0; i < kInstances; ++i) m.erase(first + i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_UnorderedMapInsertErase)->Unit(benchmark::kMicrosecond);
}  // namespace
