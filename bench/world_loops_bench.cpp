// Game loops whose cost must stay linear in what the game grows, each timed at n and 4n in the same run
// (a linear loop costs about 4 times as much at 4n):
// - every instance deactivated and activated again (the activation list and its once-only adds);
// - `depth -= 1` in every instance, visited in creation order while the room's list runs the other way
//   (the re-sorting of the moved instances);
// - destroying instances of distinct depths (the room deletes them in depth order, not creation order:
//   each leaves its object's lists);
// - newer mode: instances made at depth 0 that each set a depth of their own (one dynamic layer per
//   depth: finding and inserting layers by depth);
// - string_char_at, string_ord_at, string_copy, string_byte_at and string_length over every character of
//   one long text, one-byte text and two-byte text;
// beside the plainest linear pass over the same instances (a peer for what 4n costs beside n when the
// instances no longer fit the caches).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "engine/game_step.h"
#include "lib/fn_string.h"
#include "runner/gen8_header.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"

namespace {
constexpr int kN = 4000;

// One object, a running room (newer mode or not) and no instances yet.
int32_t SetUpWorld(bool newer) {
    MemoryManager_EnablePools();  // as the runner does at process start
    Runner_SetHeadless(true);
    GeneralHeader_SetNewerMode(newer);
    Instance_SetWorld(World_InstanceWorld());
    Object_Init();
    const int32_t obj = Object_Add();
    Room_SetOrder({Room_Add()});
    Run_StartGame();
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
    GeneralHeader_SetNewerMode(false);
}

// What the depth variable's setter does.
void SetDepth(CInstance* inst, float d) {
    if (d == inst->depth) return;
    inst->depth = d;
    Layer_SyncInstanceDepth(Room_Running(), inst);
    Step_PendDepthChange(inst);
}

// n instances made in turn at falling depths: the room's list holds them in the reverse of their
// creation order, which is the order of their object's lists.
std::vector<CInstance*> MakeFalling(int32_t obj, int n) {
    std::vector<CInstance*> made;
    made.reserve(size_t(n));
    for (int i = 0; i < n; ++i) made.push_back(Command_InstanceCreateDepth(obj, float(i % 640), float(i / 640), n - i));
    UpdateActiveLists();
    return made;
}

void DestroyAll() {
    for (CInstance* inst = Room_Running()->activeInstances.first; inst; inst = inst->listNext)
        Command_InstanceDestroy(inst);
    Room_Running()->RemoveDestroyedInstances();
    UpdateActiveLists();
}

void BM_DeactivateActivateAll(benchmark::State& state) {
    const int n = int(state.range(0));
    const int32_t obj = SetUpWorld(false);
    MakeFalling(obj, n);
    RValue arg{double(obj)};
    RValue result;
    for (auto _ : state) {
        F_InstanceDeactivateObject(result, nullptr, nullptr, 1, &arg);
        UpdateActiveLists();
        F_InstanceActivateObject(result, nullptr, nullptr, 1, &arg);
        UpdateActiveLists();
    }
    state.SetItemsProcessed(state.iterations() * n);
    TearDownWorld();
}
BENCHMARK(BM_DeactivateActivateAll)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

void BM_DepthDecrementAll(benchmark::State& state) {
    const int n = int(state.range(0));
    const int32_t obj = SetUpWorld(false);
    MakeFalling(obj, n);
    for (auto _ : state) {
        for (auto* node = Object_Get(obj)->allInstances.first; node; node = node->next)
            SetDepth(node->item, node->item->depth - 1);
        UpdateActiveLists();
    }
    state.SetItemsProcessed(state.iterations() * n);
    TearDownWorld();
}
BENCHMARK(BM_DepthDecrementAll)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

// The peer: the plainest linear loop over the same instances, each depth read and written through
// the room's list. What it costs at 4n beside n is what memory, not the work's order, adds.
void BM_LinearPassPeer(benchmark::State& state) {
    const int n = int(state.range(0));
    const int32_t obj = SetUpWorld(false);
    MakeFalling(obj, n);
    for (auto _ : state) {
        for (auto* node = Object_Get(obj)->allInstances.first; node; node = node->next) node->item->depth -= 1;
        for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext) i->listDepth = i->depth;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    TearDownWorld();
}
BENCHMARK(BM_LinearPassPeer)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

void BM_DestroyDistinctDepths(benchmark::State& state) {
    const int n = int(state.range(0));
    const int32_t obj = SetUpWorld(false);
    for (auto _ : state) {
        state.PauseTiming();
        MakeFalling(obj, n);
        state.ResumeTiming();
        DestroyAll();
    }
    state.SetItemsProcessed(state.iterations() * n);
    TearDownWorld();
}
BENCHMARK(BM_DestroyDistinctDepths)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

void BM_LayerPerDepth(benchmark::State& state) {
    const int n = int(state.range(0));
    const int32_t obj = SetUpWorld(true);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) SetDepth(Command_InstanceCreateDepth(obj, 0, 0, 0), float(-1 - i));
        UpdateActiveLists();
        state.PauseTiming();
        DestroyAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    TearDownWorld();
}
BENCHMARK(BM_LayerPerDepth)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

// ---- strings ----
std::string Text(int n, bool twoByte) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (twoByte) s += "\xC3\xA9";  // e with an acute accent
        else s += char('a' + i % 26);
    }
    return s;
}

// Calls `builtin` (s, i) or (s, i, 1) for every position i of a text of n characters.
template <void (*kBuiltin)(RValue&, CInstance*, CInstance*, int, RValue*)>
void LoopOverText(benchmark::State& state, bool twoByte, int argc) {
    const int n = int(state.range(0));
    RValue args[3];
    RValue_SetString(&args[0], Text(n, twoByte).c_str());
    RValue_SetReal(&args[2], 1);
    RValue result;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 1; i <= n; ++i) {
            RValue_SetReal(&args[1], i);
            kBuiltin(result, nullptr, nullptr, argc, args);
            sum += result.kind == VALUE_REAL ? result.val : double(result.pRefString->length);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StringCharAtLoop(benchmark::State& state) { LoopOverText<F_StringCharAt>(state, false, 2); }
BENCHMARK(BM_StringCharAtLoop)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
void BM_StringOrdAtLoop(benchmark::State& state) { LoopOverText<F_StringOrdAt>(state, false, 2); }
BENCHMARK(BM_StringOrdAtLoop)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
void BM_StringCopyLoop(benchmark::State& state) { LoopOverText<F_StringCopy>(state, false, 3); }
BENCHMARK(BM_StringCopyLoop)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
void BM_StringByteAtLoop(benchmark::State& state) { LoopOverText<F_StringByteAt>(state, false, 2); }
BENCHMARK(BM_StringByteAtLoop)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
void BM_StringLengthLoop(benchmark::State& state) { LoopOverText<F_StringLength>(state, false, 1); }
BENCHMARK(BM_StringLengthLoop)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
// Two-byte text: a character's place is found by walking.
void BM_StringCharAtLoopTwoByte(benchmark::State& state) { LoopOverText<F_StringCharAt>(state, true, 2); }
BENCHMARK(BM_StringCharAtLoopTwoByte)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);
void BM_StringLengthLoopTwoByte(benchmark::State& state) { LoopOverText<F_StringLength>(state, true, 1); }
BENCHMARK(BM_StringLengthLoopTwoByte)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMicrosecond);

// The common short case: string_char_at on a text of 16 characters.
void BM_StringCharAtShort(benchmark::State& state) {
    RValue args[2];
    RValue_SetString(&args[0], "sixteen chars ok");
    RValue result;
    int i = 0;
    for (auto _ : state) {
        RValue_SetReal(&args[1], 1 + (i++ & 15));
        F_StringCharAt(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.pRefString);
    }
}
BENCHMARK(BM_StringCharAtShort);
}  // namespace
