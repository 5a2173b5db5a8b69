// The world's hot paths beside their plainest peers, in the same run:
// - a Step pass over 10,000 instances whose Step body is empty compiled code, beside a loop calling that
//   body through a function pointer over a std::vector of the same instances;
// - 10,000 instance_create_depth calls and 10,000 instance_destroy calls (with the step's removal of the
//   destroyed instances), beside 10,000 std::unordered_map inserts and erases;
// - a Step pass over 1,000 instances whose bytecode Step event updates three of the instance's own
//   variables (x += 1.5, hp -= 0.25, t += 1), beside bench/peers/instance_step.lua, the same updates of
//   1,000 Lua tables' fields in a plain loop (no engine there: a reference). Both sides count CPU time per
//   step, the peer on the CPU this benchmark runs on; ratio_to_lua and ratio_to_luajit_joff are the step's
//   time over the peer's.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bytecode/lib/bytecode_asm.h"
#include "core/vm_exec.h"

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/variable_ids.h"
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

// ---- a bytecode Step over the instances' own variables ----
constexpr int kStepInstances = 1000;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The peer's mean seconds of one step over `steps` steps, or a negative value when it cannot run.
double PeerStepSeconds(const char* interpreter, int64_t steps) {
    const std::string cmd = std::string(interpreter) + " " + QD_SOURCE_DIR + "/bench/peers/instance_step.lua " +
                            std::to_string(steps) + " " + std::to_string(kStepInstances) + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    double s = -1;
    if (p) {
        if (fscanf(p, "%lf", &s) != 1) s = -1;
        if (pclose(p) != 0) s = -1;
    }
    if (s < 0) fprintf(stderr, "%s: peer instance_step.lua skipped\n", interpreter);
    return s;
}

void BM_BytecodeStepOwnVariables(benchmark::State& state) {
    // Kept on the CPU it starts on, with the peers it starts: the machine's CPUs differ in speed.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    // The game's own instance variables (px, hp, t), as its variable chunk declares them.
    const int32_t declared = Variable_InstanceCount();
    Variable_InitTables(Variable_GlobalCount(), 3);
    const int32_t obj = SetUpWorld(0);
    bytecode::SymbolTables tables;
    auto assembled = std::make_unique<bytecode::AssembledCode>();
    std::string error;
    const std::string step =
        ".code tkl_Object_oBench_Step_0\n"
        "push.v $px$ scope=self id=100000\npush.d 1.5\nadd.d.v\npop.v.v $px$ scope=self id=100000\n"
        "push.v $hp$ scope=self id=100001\npush.d 0.25\nsub.d.v\npop.v.v $hp$ scope=self id=100001\n"
        "push.v $t$ scope=self id=100002\npush.i.e 1\nconv.i.v\nadd.v.v\npop.v.v $t$ scope=self id=100002\n";
    if (!bytecode::Assemble(step, tables, *assembled, &error)) {
        state.SkipWithError(error.c_str());
        TearDownWorld();
        Variable_InitTables(Variable_GlobalCount(), declared);
        return;
    }
    CEvent* const event = Object_Get(obj)->events[3].Slot(0);
    CCode* const code = event->code;
    code->compiledEntry = nullptr;
    code->code = VM_MakeBuffer(assembled->bytes.data(), int32_t(assembled->bytes.size()), assembled->locals,
                               assembled->argumentWord);
    code->codeLength = int32_t(assembled->bytes.size());
    code->locals = assembled->locals;
    // Each instance's variables start as numbers, made by its Create event.
    const std::string init = ".code tkl_Object_oBench_Create_0\npush.d 0\nconv.d.v\npop.v.v $px$ scope=self id=100000\n"
                             "push.d 100\nconv.d.v\npop.v.v $hp$ scope=self id=100001\n"
                             "push.d 0\nconv.d.v\npop.v.v $t$ scope=self id=100002\n";
    auto initCode = std::make_unique<bytecode::AssembledCode>();
    if (!bytecode::Assemble(init, tables, *initCode, &error)) {
        state.SkipWithError(error.c_str());
        TearDownWorld();
        Variable_InitTables(Variable_GlobalCount(), declared);
        return;
    }
    CEvent*& create = Object_Get(obj)->events[0].Slot(0);
    create = new CEvent();
    create->code = new CCode(-1, 0);
    create->code->code = VM_MakeBuffer(initCode->bytes.data(), int32_t(initCode->bytes.size()), initCode->locals,
                                       initCode->argumentWord);
    create->code->codeLength = int32_t(initCode->bytes.size());
    std::vector<RValue> args(4);
    for (int i = 0; i < kStepInstances; ++i) {
        RValue_SetReal(&args[0], i % 640);
        RValue_SetReal(&args[1], i / 640);
        RValue_SetReal(&args[2], 0);
        RValue_SetReal(&args[3], obj);
        RValue result;
        F_InstanceCreateDepth(result, nullptr, nullptr, 4, args.data());
    }
    double total = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        HandleStep(0);
        total += ThreadSeconds() - t0;
    }
    const double per = total / double(state.iterations());
    state.counters["step_s"] = per;
    const int64_t steps = int64_t(state.iterations());
    if (const double lua = PeerStepSeconds("lua5.4", steps); lua > 0) {
        state.counters["lua_s"] = lua;
        state.counters["ratio_to_lua"] = per / lua;
    }
    if (const double jit = PeerStepSeconds("luajit -joff", steps); jit > 0) {
        state.counters["luajit_joff_s"] = jit;
        state.counters["ratio_to_luajit_joff"] = per / jit;
    }
    TearDownWorld();
    Variable_InitTables(Variable_GlobalCount(), declared);
}
BENCHMARK(BM_BytecodeStepOwnVariables)->Iterations(600)->Unit(benchmark::kMicrosecond);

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
