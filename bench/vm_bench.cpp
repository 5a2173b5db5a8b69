// The interpreter against Lua 5.4 on five assembled programs: recursive fib(30), a script recursion
// 100,000 calls deep, a 20-million-step float loop, a string built from 20,000 pieces by repeated
// concatenation, and filling and summing a 5-million-element array. Each interpreter benchmark reports its
// time as a ratio to the Lua peer (bench/peers/*.lua, run with lua5.4 in the same process run; skipped with
// a message when missing). Both sides are timed in CPU seconds, as the mean of the same number of runs,
// on the one CPU the benchmark started on (the Lua child inherits it): this machine's CPUs differ in speed
// by up to half, which otherwise decides the ratio more than either side's code does.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bytecode/lib/bytecode_asm.h"
#include "core/code.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"

namespace {
bytecode::SymbolTables g_tables;
std::vector<std::unique_ptr<bytecode::AssembledCode>> g_assembled;
std::vector<CScript*> g_scripts;

const char* StringAt(int32_t i) {
    return i >= 0 && size_t(i) < g_tables.strings.size() ? g_tables.strings[size_t(i)].c_str() : nullptr;
}
CScript* ScriptAt(int32_t i) { return i >= 0 && size_t(i) < g_scripts.size() ? g_scripts[size_t(i)] : nullptr; }

CCode* Assemble(const std::string& name, const std::string& source) {
    auto a = std::make_unique<bytecode::AssembledCode>();
    std::string error;
    if (!bytecode::Assemble(".code " + name + "\n" + source, g_tables, *a, &error)) {
        fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        std::abort();
    }
    CCode* c = new CCode(-1, 0);
    c->name = strdup(name.c_str());
    c->code = VM_MakeBuffer(a->bytes.data(), int32_t(a->bytes.size()), a->locals, a->argumentWord);
    c->codeLength = int32_t(a->bytes.size());
    c->locals = a->locals;
    g_assembled.push_back(std::move(a));
    return c;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    g_Headless = true;
    VM_Install();
    VM_StringTableHook = StringAt;
    VM_ScriptLookupHook = ScriptAt;
    g_tables.functions["fib"] = VM_FUNC_SCRIPT_BASE;
    CScript* fib = new CScript();
    g_scripts.push_back(fib);
    fib->code = Assemble("fib",
                         "push.v $n$ scope=-13 id=0\npush.d 2\nset.d.v lt\nbf rec\npush.v $n$ scope=-13 id=0\nret.v\n"
                         "rec: push.v $n$ scope=-13 id=0\npush.d 1\nsub.d.v\ncall.i fib argc=1\n"
                         "push.v $n$ scope=-13 id=0\npush.d 2\nsub.d.v\ncall.i fib argc=1\nadd.v.v\nret.v");
    g_tables.functions["depth"] = VM_FUNC_SCRIPT_BASE + 1;
    CScript* depth = new CScript();
    g_scripts.push_back(depth);
    depth->code = Assemble("depth", "push.v $n$ scope=-13 id=0\npush.d 0\nset.d.v eq\nbf rec\npush.d 0\nconv.d.v\nret.v\n"
                                    "rec: push.d 1\nconv.d.v\npush.v $n$ scope=-13 id=0\npush.d 1\nsub.d.v\n"
                                    "call.i depth argc=1\nadd.v.v\nret.v");
}

// A counted loop around a body: local i from 0 while i < n.
std::string Loop(const std::string& n, const std::string& body) {
    return "push.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
           "top: push.v $i$ scope=local\npush.d " + n + "\nset.d.v lt\nbf end\n" + body +
           "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\nend:\n";
}

struct Program {
    const char* peer;
    CCode* code;
};

std::map<std::string, Program>& Programs() {
    static std::map<std::string, Program> p;
    if (!p.empty()) return p;
    Setup();
    p["fib"] = {"fib.lua", Assemble("main_fib", "push.d 30\nconv.d.v\ncall.i fib argc=1\nret.v")};
    p["deep"] = {"deep.lua", Assemble("main_deep", "push.d 100000\nconv.d.v\ncall.i depth argc=1\nret.v")};
    p["float_loop"] = {"float_loop.lua",
                       Assemble("main_float", ".locals 2\npush.d 0\nconv.d.v\npop.v.v $x$ scope=local\n" +
                                                  Loop("20000000", "push.v $x$ scope=local\npush.d 0.5\nadd.d.v\n"
                                                                   "pop.v.v $x$ scope=local\n") +
                                                  "push.v $x$ scope=local\nret.v")};
    p["concat"] = {"concat.lua",
                   Assemble("main_concat", ".locals 2\npush.s \"\"\nconv.s.v\npop.v.v $s$ scope=local\n" +
                                               Loop("20000", "push.v $s$ scope=local\npush.s \"ab\"\nconv.s.v\n"
                                                             "add.v.v\npop.v.v $s$ scope=local\n") +
                                               "push.v $s$ scope=local\nret.v")};
    p["array"] = {"array.lua",
                  Assemble("main_array",
                           ".locals 4\npush.d 0\nconv.d.v\npop.v.v $sum$ scope=local\n" +
                               Loop("5000000", "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
                                               "pop.v.v $a$ scope=local index\n") +
                               "push.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                               "top2: push.v $i$ scope=local\npush.d 5000000\nset.d.v lt\nbf end2\n"
                               "push.v $sum$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\n"
                               "add.v.v\npop.v.v $sum$ scope=local\n"
                               "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top2\n"
                               "end2: push.v $sum$ scope=local\nret.v")};
    return p;
}

constexpr int kLuaRuns = 3;  // as many runs as the interpreter side's largest iteration count

// Keeps this thread, and the Lua processes it starts, on the CPU it runs on now.
void PinToThisCpu() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Mean seconds of the Lua peer (its own os.clock around the work), or a negative value when it cannot run.
double LuaSeconds(const char* peer) {
    static std::map<std::string, double> cache;
    auto it = cache.find(peer);
    if (it != cache.end()) return it->second;
    double total = 0;
    const std::string cmd = std::string("lua5.4 ") + QD_SOURCE_DIR + "/bench/peers/" + peer + " 2>/dev/null";
    for (int run = 0; run < kLuaRuns; ++run) {
        FILE* p = popen(cmd.c_str(), "r");
        double s = -1;
        if (p) {
            if (fscanf(p, "%lf", &s) != 1) s = -1;
            if (pclose(p) != 0) s = -1;
        }
        if (s < 0) {
            total = -1;
            break;
        }
        total += s;
    }
    const double mean = total < 0 ? -1 : total / kLuaRuns;
    if (mean < 0) fprintf(stderr, "lua5.4 not available: peer %s skipped\n", peer);
    cache[peer] = mean;
    return mean;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_VM(benchmark::State& state, const char* name) {
    PinToThisCpu();
    Program& prog = Programs()[name];
    double total = 0;
    RValue r;
    for (auto _ : state) {
        // CPU time of this thread, as the peer's os.clock measures CPU time: a busy machine then slows
        // neither side's figure by the time it is not running.
        const double t0 = ThreadSeconds();
        VM_Execute(prog.code, nullptr, nullptr, &r, nullptr, 0, nullptr, nullptr);
        total += ThreadSeconds() - t0;
        benchmark::DoNotOptimize(r);
    }
    const double lua = LuaSeconds(prog.peer);
    const double per = total / double(state.iterations());
    state.counters["vm_s"] = per;
    if (lua > 0) {
        state.counters["lua_s"] = lua;
        state.counters["ratio_vm_to_lua"] = per / lua;
    }
    RValue_ReleaseToUndefined(&r);
}
}  // namespace

BENCHMARK_CAPTURE(BM_VM, fib30, "fib")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VM, recursion_100000_deep, "deep")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VM, float_loop_20M, "float_loop")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_VM, concat_20000, "concat")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VM, array_5M, "array")->Unit(benchmark::kMillisecond)->Iterations(1);
