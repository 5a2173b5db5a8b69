// Rooms beside their plainest peers, in the same run:
// - 10^6 lookups of layer elements by id (2,000 elements, keys in a shuffled order) beside a
//   std::unordered_map<int, void*> holding the same keys;
// - starting a room from 2,000 instance definitions beside a loop building the same instances (position and
//   id) into a std::vector and indexing them in a std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"

namespace {
// Times two pairs: finding elements by id, and filling a room at game start. The lookup pair
// builds its 2,000 keys untimed and walks them in an order from Shuffled(). The room start pair
// rebuilds everything in each iteration, with the engine side pausing the timer around its set-up
// and tear-down.
constexpr int kElements = 2000;
constexpr int kLookups = 1000000;
constexpr int kDefinitions = 2000;

// Takes a copy, so the caller's list keeps its order. The fixed seed and equal lengths give both
// lookup benchmarks the same permutation.
std::vector<int32_t> Shuffled(std::vector<int32_t> ids) {
    std::mt19937 rng(7);
    std::shuffle(ids.begin(), ids.end(), rng);
    return ids;
}

void BM_ElementLookupById(benchmark::State& state) {
    MemoryManager_EnablePools();
    Layer_InitPools();
    CRoom* room = new CRoom();
    CRoomLayer* layer = Layer_Create(room, 0, "bench");
    std::vector<int32_t> ids;
    // The ids are whatever the layer code hands out, so they are collected here rather than
    // assumed.
    for (int i = 0; i < kElements; ++i) ids.push_back(Layer_AddElement(room, layer, Layer_NewSprite(), false));
    const std::vector<int32_t> order = Shuffled(ids);
    int64_t found = 0;
    for (auto _ : state) {
        // The order is walked 500 times per iteration (1,000,000 / 2,000). Summing the results
        // keeps each lookup in use.
        for (int i = 0; i < kLookups; ++i) found += Layer_GetElementById(room, order[size_t(i % kElements)]) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    delete room;
}
BENCHMARK(BM_ElementLookupById)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<int, void*> m;
    std::vector<int32_t> ids;
    for (int i = 0; i < kElements; ++i) {
        ids.push_back(i);
        // The value is only a filler pointer; the lookups test whether the key is present.
        m.emplace(i, &m);
    }
    const std::vector<int32_t> order = Shuffled(ids);
    int64_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) found += m.find(order[size_t(i % kElements)]) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

// One object with no events and one room with its definitions; the game starts in it.
void BM_RoomStartFromDefinitions(benchmark::State& state) {
    MemoryManager_EnablePools();
    Runner_SetHeadless(true);
    Instance_SetWorld(World_InstanceWorld());
    for (auto _ : state) {
        // Only Run_StartGame is timed; the definitions are made and removed with the timer
        // stopped.
        state.PauseTiming();
        Object_Init();
        const int32_t obj = Object_Add();
        const int32_t r = Room_Add();
        // Lays the definitions out in rows of 640: number 1999 lands at x = 79, y = 3.
        for (int i = 0; i < kDefinitions; ++i) Room_Get(r)->AddInstanceDefinition(float(i % 640), float(i / 640), obj);
        Room_SetOrder({r});
        state.ResumeTiming();
        Run_StartGame();
        state.PauseTiming();
        // Must come before the tear-down, while there is still a running room to read.
        benchmark::DoNotOptimize(Room_Running()->activeInstances.count);
        // Clears the rooms, instances and objects, so that the next iteration starts from empty
        // tables instead of adding to these.
        RoomCopies_FreeAll();
        Room_ResetTables();
        Room_SetRunning(nullptr);
        CInstance_DeleteAll();
        PendingLists_Free();
        ObjectLists_Free();
        Object_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDefinitions);
}
BENCHMARK(BM_RoomStartFromDefinitions)->Unit(benchmark::kMicrosecond);

struct NaiveInstance {
    float x, y;
    int32_t id, object;
};

void BM_NaiveRoomStart(benchmark::State& state) {
    for (auto _ : state) {
        // Both containers live for one iteration, so freeing them is timed too.
        std::vector<NaiveInstance> all;
        std::unordered_map<int32_t, NaiveInstance*> byId;
        all.reserve(kDefinitions);
        for (int i = 0; i < kDefinitions; ++i) all.push_back({float(i % 640), float(i / 640), 100001 + i, 0});
        // Pointers are taken only after the last push_back, as a vector that grows would leave
        // earlier ones dangling.
        for (NaiveInstance& n : all) byId.emplace(n.id, &n);
        benchmark::DoNotOptimize(byId.size());
    }
    state.SetItemsProcessed(state.iterations() * kDefinitions);
}
BENCHMARK(BM_NaiveRoomStart)->Unit(benchmark::kMicrosecond);
}  // namespace
