// Built-in variables and saved games beside their plainest peers, in the same run:
// - reads and writes of x, y and direction of 1,000 instances through the built-in variable registry
//   (Variable_GetValue_Direct / Variable_SetValue_Direct, the path compiled code takes), beside the same
//   reads and writes of plain float fields in a naive loop;
// - a save and a load of a room with 5,000 instances and 10 layers (GameSave_Write, GameSave_Apply),
//   beside a naive serializer that appends the same instance fields to a std::vector<uint8_t> and reads
//   them back into structs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "runner/gen8_header.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/event.h"
#include "families/saved_game.h"
#include "world/game_save.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/layer_state.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "world/world_hooks.h"

namespace {
// The library may run a benchmark function several times in one process, so each run builds its
// own world here and drops it with TearDownWorld. Layers and instances come after Run_StartGame
// because they go into the running room.
void SetUpWorld(int instances, int layers) {
    MemoryManager_EnablePools();
    Runner_SetHeadless(true);
    GeneralHeader_SetNewerMode(true);
    Instance_SetWorld(World_InstanceWorld());
    Variable_InitTables(0, 0);
    // A count above zero means an earlier set-up has already filled the registry, so the names are
    // not registered a second time.
    if (BuiltinVariable_Count() == 0) Variable_BuiltIn_Init();
    Object_Init();
    const int32_t obj = Object_Add();
    Room_SetOrder({Room_Add()});
    Run_StartGame();
    for (int i = 0; i < layers; ++i) Layer_Create(Room_Running(), i * 10, nullptr);
    // Integer division makes rows of 640: instance 999 lands at (359, 1) and instance 4999 at
    // (519, 7), so no two share a position.
    for (int i = 0; i < instances; ++i) Command_InstanceCreateDepth(obj, float(i % 640), float(i / 640), 0);
}

void TearDownWorld() {
    RoomCopies_FreeAll();
    Room_ResetTables();
    Room_SetRunning(nullptr);
    CInstance_DeleteAll();
    PendingLists_Free();
    ObjectLists_Free();
    Object_FreeAll();
    World_SetHooks(WorldHooks{});
}

// Taken before timing starts, so the loop walks a flat vector as the peer does, not the linked
// list. The pointers are borrowed and must not be used after TearDownWorld deletes the instances.
std::vector<CInstance*> Instances() {
    std::vector<CInstance*> out;
    for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext) out.push_back(i);
    return out;
}

void BM_RegistryXYDirection(benchmark::State& state) {
    SetUpWorld(1000, 0);
    const std::vector<CInstance*> all = Instances();
    // The names are resolved once, outside the timed loop, so the loop pays only for access by id.
    const int32_t ix = BuiltinVariable_Find("x"), iy = BuiltinVariable_Find("y"), id = BuiltinVariable_Find("direction");
    RValue v;
    for (auto _ : state) {
        for (CInstance* inst : all) {
            Variable_GetValue_Direct(inst, ix, INT32_MIN, &v);
            // One RValue serves all six calls: each get overwrites what the previous set left, and
            // the addition works directly on its number.
            v.val += 1;
            Variable_SetValue_Direct(inst, ix, INT32_MIN, &v);
            Variable_GetValue_Direct(inst, iy, INT32_MIN, &v);
            v.val += 1;
            Variable_SetValue_Direct(inst, iy, INT32_MIN, &v);
            Variable_GetValue_Direct(inst, id, INT32_MIN, &v);
            v.val += 1;
            Variable_SetValue_Direct(inst, id, INT32_MIN, &v);
        }
        // Makes the compiler assume memory is read here, so one pass's writes are not merged with
        // the next.
        benchmark::ClobberMemory();
    }
    // An item is one read with its write, so ten passes over 1,000 instances count as 30,000
    // items.
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()) * 3);
    TearDownWorld();
}
BENCHMARK(BM_RegistryXYDirection);

struct PlainMotion {
    float x, y, direction;
};
void BM_PeerFieldsXYDirection(benchmark::State& state) {
    std::vector<PlainMotion> all(1000, PlainMotion{0, 0, 0});
    for (auto _ : state) {
        for (PlainMotion& m : all) {
            // Going through a double costs the peer the same float to double and back conversions
            // as a value held in an RValue.
            double v = m.x;
            m.x = float(v + 1);
            v = m.y;
            m.y = float(v + 1);
            v = m.direction;
            m.direction = float(v + 1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()) * 3);
}
BENCHMARK(BM_PeerFieldsXYDirection);

void BM_SaveLoad5000Instances10Layers(benchmark::State& state) {
    SetUpWorld(5000, 10);
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh buffer each time puts its growth inside the measurement, as in the peer. Every
        // save after the first writes the state that the previous load left.
        SaveBuffer out;
        SavedGame_Write(out);
        bytes = out.bytes.size();
        if (!SavedGame_Apply(out.bytes.data(), out.bytes.size())) state.SkipWithError("load refused");
    }
    state.counters["bytes"] = double(bytes);
    TearDownWorld();
}
BENCHMARK(BM_SaveLoad5000Instances10Layers)->Unit(benchmark::kMillisecond);

// The same fields as an instance record, one struct per instance.
struct PlainInstance {
    // These 64 four-byte fields fill 256 bytes with no padding, so sizeof equals the bytes written
    // per record, which the read loop's bound relies on.
    int32_t ints[34];
    float floats[30];
};
void BM_PeerNaiveSerializer(benchmark::State& state) {
    std::vector<PlainInstance> all(5000);
    for (size_t i = 0; i < all.size(); ++i) {
        for (int32_t& v : all[i].ints) v = int32_t(i);
        for (float& f : all[i].floats) f = float(i);
    }
    std::vector<PlainInstance> back;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        // Room for the first 512 records only; all 5,000 need 1,280,000 bytes, so the vector also
        // regrows inside the timed loop.
        out.reserve(131072);
        for (const PlainInstance& p : all) {
            for (int32_t v : p.ints) out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            for (float f : p.floats) out.insert(out.end(), reinterpret_cast<const uint8_t*>(&f), reinterpret_cast<const uint8_t*>(&f) + 4);
        }
        // clear keeps the capacity, so from the second pass on push_back no longer allocates.
        back.clear();
        size_t at = 0;
        // Stops when no whole record is left: after 5,000 records at equals out.size(), and one
        // more would run past the end.
        while (at + sizeof(PlainInstance) <= out.size()) {
            PlainInstance p;
            for (int32_t& v : p.ints) {
                std::memcpy(&v, out.data() + at, 4);
                at += 4;
            }
            for (float& f : p.floats) {
                std::memcpy(&f, out.data() + at, 4);
                at += 4;
            }
            back.push_back(p);
        }
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_PeerNaiveSerializer)->Unit(benchmark::kMillisecond);
}  // namespace
