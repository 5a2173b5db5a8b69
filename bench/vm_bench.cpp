// The interpreter against Lua 5.4 and LuaJIT's interpreter (`luajit -joff`) on assembled programs:
// recursive fib(30), a script recursion 100,000 calls deep, 20 million steps of x += 0.5, 20 million steps
// of s += i * 0.5, 3 million calls f3(acc, i, 2), 3 million method-style calls obj.addv(i) (total += v),
// 3 million of obj.addv2(i) (total += v; count += 1; return total), 3 million of obj.addhalf(i) (if v > 0, a
// local t = v * 0.5 and total += t), a string built from 20,000 pieces and a 5-million-element array; and at
// several sizes, s = s + string(i) N times then string_length(s) (10,000, 20,000 and 50,000), and a new array
// of N elements filled by index then summed in a loop (10,000 up to 5 million), and the same at 10,000 with
// the loops' bound read from a local (array_fill_n: a loop whose test is no constant). A sized program also
// prints its growth from the size before it (vm_growth, time over the smaller size's time) beside the peers'.
//
// The number programs are written in each form a compiler gives their constants, so that no form is the
// only fast one: "d" the double constants (push.d, operators .d.v), "i" integer constants (pushi.e or
// push.i, then conv.i.v; doubles push.d and conv.d.v; operators .v.v), "v" every constant a variable
// (push.d and conv.d.v, operators .v.v).
//
// Each benchmark reports its time as ratios to the peers (bench/peers/*.lua) measured in the same
// benchmark run: both sides run the work kRuns times in one process (the first run cold, the others warm)
// and count the mean, in CPU seconds, on the one CPU the benchmark started on (the peers inherit it):
// this machine's CPUs differ in speed by up to half, which otherwise decides the ratio more than either
// side's code does. A missing peer is skipped with a message. Run with --benchmark_repetitions=3 for
// medians.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bytecode/lib/bytecode_asm.h"
#include "core/code.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"
#include "lib/fn_string.h"
#include "lib/fn_types.h"
#include "support/string_image.h"

namespace {
constexpr int kRuns = 3;

bytecode::SymbolTables g_tables;
std::vector<std::unique_ptr<bytecode::AssembledCode>> g_assembled;

testsupport::StringImage g_strings;  // the interpreter's string table: g_tables' strings

CCode* Assemble(const std::string& name, const std::string& source) {
    auto a = std::make_unique<bytecode::AssembledCode>();
    std::string error;
    if (!bytecode::Assemble(".code " + name + "\n" + source, g_tables, *a, &error)) {
        fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        std::abort();
    }
    g_strings.Install(g_tables.strings);
    CCode* c = new CCode(-1, 0);
    c->name = strdup(name.c_str());
    c->code = VM_MakeBuffer(a->bytes.data(), int32_t(a->bytes.size()), a->locals, a->argumentWord);
    c->codeLength = int32_t(a->bytes.size());
    c->locals = a->locals;
    c->flags = a->argumentWord >> 13;
    g_assembled.push_back(std::move(a));
    return c;
}

CScript* AddScript(const std::string& name, const std::string& source) {
    CScript* s = new CScript();
    g_tables.functions[name] = VM_FUNC_SCRIPT_BASE + Script_Add(s, name.c_str());
    s->code = Assemble(name, source);
    return s;
}

// ---- the constant forms ----
// A constant pushed as the right operand of an operator, and that operator's type suffix.
std::string K(char form, double value) {
    char text[64];
    snprintf(text, sizeof text, "%.17g", value);
    const bool integral = value == double(int64_t(value));
    switch (form) {
    case 'd': return "push.d " + std::string(text) + "\n";
    case 'i':
        if (!integral) return "push.d " + std::string(text) + "\nconv.d.v\n";
        if (value >= -32768 && value <= 32767) return "push.i.e " + std::string(text) + "\nconv.i.v\n";
        return "push.i " + std::string(text) + "\nconv.i.v\n";
    default: return "push.d " + std::string(text) + "\nconv.d.v\n";
    }
}
std::string Op(char form, const char* op) { return std::string(op) + (form == 'd' ? ".d.v" : ".v.v"); }
// A constant as a value of its own (an argument, a local's first value).
std::string V(char form, double value) {
    const std::string k = K(form, value);
    return form == 'd' ? k + "conv.d.v\n" : k;
}

// A counted loop around a body: local i from 0 while i < n (`label` tells a second loop's labels apart).
std::string Loop(char form, double n, const std::string& body, const std::string& label = "") {
    return V(form, 0) + "pop.v.v $i$ scope=local\ntop" + label + ": push.v $i$ scope=local\n" + K(form, n) +
           Op(form, "set") + " lt\nbf end" + label + "\n" + body + "push.v $i$ scope=local\n" + K(form, 1) +
           Op(form, "add") + "\npop.v.v $i$ scope=local\nb top" + label + "\nend" + label + ":\n";
}
// The same while i < the local n.
std::string LoopToN(char form, const std::string& body, const std::string& label) {
    return V(form, 0) + "pop.v.v $i$ scope=local\ntop" + label + ": push.v $i$ scope=local\npush.v $n$ scope=local\n" +
           "set.v.v lt\nbf end" + label + "\n" + body + "push.v $i$ scope=local\n" + K(form, 1) + Op(form, "add") +
           "\npop.v.v $i$ scope=local\nb top" + label + "\nend" + label + ":\n";
}

// The method-style calls' object: a struct whose slot 0 is `total`, slot 1 the method `addv`, slot 2
// `count`, slots 3-5 the method `addv2` and slots 6-8 the method `addhalf` in each constant form.
RValue g_object;
QD_BUILTIN(MakeObject) {
    QDObjectBase* o = g_object.pObj;
    *o->GetSlot(0) = RValue(0.0);
    *o->GetSlot(2) = RValue(0.0);
    result = g_object;
}

struct Program {
    Program() = default;
    Program(const char* peerFile, CCode* entry, std::string size = {}, std::string before = {})
        : peer(peerFile), code(entry), peerArgs(std::move(size)), smaller(std::move(before)) {}
    const char* peer = nullptr;
    CCode* code = nullptr;
    std::string peerArgs;  // after the run count: a sized program's size
    std::string smaller;   // the program of the size before, for the growth figures
};

// The sizes of the sized programs, each with the runs it takes: the small ones repeat so that both sides
// measure more than a clock tick.
struct Size {
    int n;
    int runs;
};
constexpr Size kStringSizes[] = {{10000, 3}, {20000, 3}, {50000, 3}};
constexpr Size kArraySizes[] = {{10000, 300}, {100000, 30}, {1000000, 3}, {5000000, 3}};

std::map<std::string, Program>& Programs() {
    static std::map<std::string, Program> p;
    if (!p.empty()) return p;
    Runner_SetHeadless(true);
    g_tables.functions["bench_object"] = Function_Count();
    Function_Add("bench_object", MakeObject, 0, 0);
    g_tables.functions["string"] = Function_Count();
    Function_Add("string", F_String, 1, 0);
    g_tables.functions["string_length"] = Function_Count();
    Function_Add("string_length", F_StringLength, 1, 0);
    // The method has no constants: one for every form. The object's two slots are dense, as a struct's.
    g_object.kind = VALUE_OBJECT;
    g_object.pObj = QDObjectBase_Alloc(9, VALUE_UNSET, true);
    RValue_NewScriptRef(g_object.pObj->GetSlot(1))->script =
        AddScript("addv", "push.v $total$ scope=self id=100000\npush.v $v$ scope=-13 id=0\nadd.v.v\n"
                          "pop.v.v $total$ scope=self id=100000\n");
    int32_t formSlot = 3;
    for (char form : {'d', 'i', 'v'}) {
        const std::string f(1, form);
        const std::string total = "push.v $total$ scope=self id=100000\n";
        RValue_NewScriptRef(g_object.pObj->GetSlot(formSlot++))->script =
            AddScript("addv2" + f, total + "push.v $v$ scope=-13 id=0\nadd.v.v\npop.v.v $total$ scope=self id=100000\n"
                                   "push.v $count$ scope=self id=100002\n" + K(form, 1) + Op(form, "add") +
                                   "\npop.v.v $count$ scope=self id=100002\n" + total + "ret.v");
        const std::string v = "push.v $v$ scope=-13 id=0\n";
        RValue_NewScriptRef(g_object.pObj->GetSlot(formSlot + 2))->script =
            AddScript("addhalf" + f, ".locals 1\n" + v + K(form, 0) + Op(form, "set") + " gt\nbf skip\n" + v + K(form, 0.5) +
                                         Op(form, "mul") + "\npop.v.v $t$ scope=local\n" + total +
                                         "push.v $t$ scope=local\nadd.v.v\npop.v.v $total$ scope=self id=100000\nskip:");
        const std::string n = "push.v $n$ scope=-13 id=0\n";
        AddScript("fib" + f, n + K(form, 2) + Op(form, "set") + " lt\nbf rec\n" + n + "ret.v\nrec: " + n + K(form, 1) +
                                 Op(form, "sub") + "\ncall.i fib" + f + " argc=1\n" + n + K(form, 2) + Op(form, "sub") +
                                 "\ncall.i fib" + f + " argc=1\nadd.v.v\nret.v");
        AddScript("depth" + f, n + K(form, 0) + Op(form, "set") + " eq\nbf rec\n" + V(form, 0) + "ret.v\nrec: " +
                                   V(form, 1) + n + K(form, 1) + Op(form, "sub") + "\ncall.i depth" + f +
                                   " argc=1\nadd.v.v\nret.v");
        AddScript("f3" + f, "push.v $a$ scope=-13 id=0\npush.v $b$ scope=-13 id=1\npush.v $c$ scope=-13 id=2\n"
                            "mul.v.v\nadd.v.v\nret.v");
        p["fib/" + f] = {"fib.lua", Assemble("main_fib" + f, V(form, 30) + "call.i fib" + f + " argc=1\nret.v")};
        p["deep/" + f] = {"deep.lua", Assemble("main_deep" + f, V(form, 100000) + "call.i depth" + f + " argc=1\nret.v")};
        p["float_loop/" + f] = {
            "float_loop.lua",
            Assemble("main_float" + f, ".locals 2\n" + V(form, 0) + "pop.v.v $x$ scope=local\n" +
                                           Loop(form, 20000000, "push.v $x$ scope=local\n" + K(form, 0.5) +
                                                                    Op(form, "add") + "\npop.v.v $x$ scope=local\n") +
                                           "push.v $x$ scope=local\nret.v")};
        p["sum_loop/" + f] = {
            "sum_loop.lua",
            Assemble("main_sum" + f, ".locals 2\n" + V(form, 0) + "pop.v.v $s$ scope=local\n" +
                                         Loop(form, 20000000, "push.v $s$ scope=local\npush.v $i$ scope=local\n" +
                                                                  K(form, 0.5) + Op(form, "mul") +
                                                                  "\nadd.v.v\npop.v.v $s$ scope=local\n") +
                                         "push.v $s$ scope=local\nret.v")};
        p["calls3/" + f] = {
            "calls3.lua",
            Assemble("main_calls3" + f, ".locals 2\n" + V(form, 0) + "pop.v.v $acc$ scope=local\n" +
                                            Loop(form, 3000000, V(form, 2) + "push.v $i$ scope=local\n"
                                                                "push.v $acc$ scope=local\ncall.i f3" + f +
                                                                " argc=3\npop.v.v $acc$ scope=local\n") +
                                            "push.v $acc$ scope=local\nret.v")};
        // obj.addv(i): the argument, the object the method runs on, the method read from it, call.v.
        p["method/" + f] = {
            "method.lua",
            Assemble("main_method" + f,
                     ".locals 2\ncall.i bench_object argc=0\npop.v.v $o$ scope=local\n" +
                         Loop(form, 3000000, "push.v $i$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
                                             "push.v $addv$ scope=-9 id=100001\ncall.v argc=1\npopz.v\n") +
                         "push.v $o$ scope=local\npush.v $total$ scope=-9 id=100000\nret.v")};
        // obj.addv2(i), its value popped
        p["method2/" + f] = {
            "method2.lua",
            Assemble("main_method2" + f,
                     ".locals 2\ncall.i bench_object argc=0\npop.v.v $o$ scope=local\n" +
                         Loop(form, 3000000, "push.v $i$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
                                             "push.v $addv2$ scope=-9 id=" + std::to_string(100000 + formSlot - 1) +
                                             "\ncall.v argc=1\npopz.v\n") +
                         "push.v $o$ scope=local\npush.v $total$ scope=-9 id=100000\nret.v")};
        // obj.addhalf(i)
        p["method_if/" + f] = {
            "method_if.lua",
            Assemble("main_method_if" + f,
                     ".locals 2\ncall.i bench_object argc=0\npop.v.v $o$ scope=local\n" +
                         Loop(form, 3000000, "push.v $i$ scope=local\npush.v $o$ scope=local\npush.v $o$ scope=local\n"
                                             "push.v $addhalf$ scope=-9 id=" + std::to_string(100000 + formSlot + 2) +
                                             "\ncall.v argc=1\npopz.v\n") +
                         "push.v $o$ scope=local\npush.v $total$ scope=-9 id=100000\nret.v")};
        // s = s + string(i), N times, then string_length(s)
        std::string smaller;
        for (const Size& z : kStringSizes) {
            const std::string key = "string_build/" + f + "/" + std::to_string(z.n);
            p[key] = {"string_build.lua",
                      Assemble("main_string" + f + std::to_string(z.n),
                               ".locals 2\npush.s \"\"\nconv.s.v\npop.v.v $s$ scope=local\n" +
                                   Loop(form, z.n, "push.v $s$ scope=local\npush.v $i$ scope=local\n"
                                                   "call.i string argc=1\nadd.v.v\npop.v.v $s$ scope=local\n") +
                                   "push.v $s$ scope=local\ncall.i string_length argc=1\nret.v"),
                      std::to_string(z.n), smaller};
            smaller = key;
        }
        // a new array: a[i] = i for i below N, then sum += a[i] in a second loop
        smaller.clear();
        for (const Size& z : kArraySizes) {
            const std::string key = "array_fill/" + f + "/" + std::to_string(z.n);
            p[key] = {"array_fill.lua",
                      Assemble("main_array" + f + std::to_string(z.n),
                               ".locals 3\n" + V(form, 0) + "pop.v.v $sum$ scope=local\n" +
                                   Loop(form, z.n, "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
                                                   "pop.v.v $a$ scope=local index\n") +
                                   Loop(form, z.n, "push.v $sum$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
                                                   "push.v $a$ scope=local index\nadd.v.v\npop.v.v $sum$ scope=local\n",
                                        "2") +
                                   "push.v $sum$ scope=local\nret.v"),
                      std::to_string(z.n), smaller};
            smaller = key;
        }
        {
            const std::string fill = "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\npop.v.v $a$ scope=local index\n";
            const std::string sum = "push.v $sum$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
                                    "push.v $a$ scope=local index\nadd.v.v\npop.v.v $sum$ scope=local\n";
            p["array_fill_n/" + f + "/10000"] = {
                "array_fill.lua",
                Assemble("main_array_n" + f, ".locals 4\n" + V(form, 10000) + "pop.v.v $n$ scope=local\n" + V(form, 0) +
                                                 "pop.v.v $sum$ scope=local\n" + LoopToN(form, fill, "") +
                                                 LoopToN(form, sum, "2") + "push.v $sum$ scope=local\nret.v"),
                "10000"};
        }
    }
    const char form = 'd';
    p["concat"] = {"concat.lua",
                   Assemble("main_concat", ".locals 2\npush.s \"\"\nconv.s.v\npop.v.v $s$ scope=local\n" +
                                               Loop(form, 20000, "push.v $s$ scope=local\npush.s \"ab\"\nconv.s.v\n"
                                                                 "add.v.v\npop.v.v $s$ scope=local\n") +
                                               "push.v $s$ scope=local\nret.v")};
    p["array"] = {"array.lua",
                  Assemble("main_array",
                           ".locals 4\npush.d 0\nconv.d.v\npop.v.v $sum$ scope=local\n" +
                               Loop(form, 5000000, "push.v $i$ scope=local\npush.v $i$ scope=local\nconv.v.i\n"
                                                   "pop.v.v $a$ scope=local index\n") +
                               "push.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                               "top2: push.v $i$ scope=local\npush.d 5000000\nset.d.v lt\nbf end2\n"
                               "push.v $sum$ scope=local\npush.v $i$ scope=local\nconv.v.i\npush.v $a$ scope=local index\n"
                               "add.v.v\npop.v.v $sum$ scope=local\n"
                               "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top2\n"
                               "end2: push.v $sum$ scope=local\nret.v")};
    return p;
}

// Keeps this thread, and the peers it starts, on the CPU it runs on now.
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

// Mean seconds of a peer's `runs` runs in one process (its own os.clock around each), or a negative value
// when it cannot run (the interpreter missing, or the program too deep for it).
double PeerSeconds(const char* interpreter, const char* peer, int64_t runs, const std::string& extra) {
    const std::string cmd = std::string(interpreter) + " " + QD_SOURCE_DIR + "/bench/peers/" + peer + " " +
                            std::to_string(runs) + " " + extra + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    double s = -1;
    if (p) {
        if (fscanf(p, "%lf", &s) != 1) s = -1;
        if (pclose(p) != 0) s = -1;
    }
    if (s < 0) {
        static std::map<std::string, bool> told;
        if (!told[cmd]) fprintf(stderr, "%s: peer %s skipped\n", interpreter, peer);
        told[cmd] = true;
    }
    return s;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_VM(benchmark::State& state, const char* name) {
    PinToThisCpu();
    Program& prog = Programs()[name];
    // Each program starts as cold as the peer's new process: no grown stack block kept from the last.
    VMStack_ReleaseSpare();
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
    const double per = total / double(state.iterations());
    state.counters["vm_s"] = per;
    const int64_t runs = int64_t(state.iterations());
    const double lua = PeerSeconds("lua5.4", prog.peer, runs, prog.peerArgs);
    if (lua > 0) {
        state.counters["lua_s"] = lua;
        state.counters["ratio_vm_to_lua"] = per / lua;
    }
    const double jit = PeerSeconds("luajit -joff", prog.peer, runs, prog.peerArgs);
    if (jit > 0) {
        state.counters["luajit_joff_s"] = jit;
        state.counters["ratio_vm_to_luajit_joff"] = per / jit;
    }
    // Growth from the size before, when that size ran in this run too.
    struct Seconds {
        double vm, lua, jit;
    };
    static std::map<std::string, Seconds> measured;
    measured[name] = {per, lua, jit};
    const auto before = measured.find(prog.smaller);
    if (!prog.smaller.empty() && before != measured.end()) {
        state.counters["vm_growth"] = per / before->second.vm;
        if (lua > 0 && before->second.lua > 0) state.counters["lua_growth"] = lua / before->second.lua;
        if (jit > 0 && before->second.jit > 0) state.counters["luajit_joff_growth"] = jit / before->second.jit;
    }
    RValue_ReleaseToUndefined(&r);
}
}  // namespace

#define QD_VM_FORMS(NAME, KEY)                                                                     \
    BENCHMARK_CAPTURE(BM_VM, NAME##_d, KEY "/d")->Unit(benchmark::kMillisecond)->Iterations(kRuns); \
    BENCHMARK_CAPTURE(BM_VM, NAME##_i, KEY "/i")->Unit(benchmark::kMillisecond)->Iterations(kRuns); \
    BENCHMARK_CAPTURE(BM_VM, NAME##_v, KEY "/v")->Unit(benchmark::kMillisecond)->Iterations(kRuns)
QD_VM_FORMS(fib30, "fib");
QD_VM_FORMS(recursion_100000_deep, "deep");
QD_VM_FORMS(float_loop_20M, "float_loop");
QD_VM_FORMS(sum_loop_20M, "sum_loop");
QD_VM_FORMS(calls3_3M, "calls3");
QD_VM_FORMS(method_3M, "method");
QD_VM_FORMS(method2_3M, "method2");
QD_VM_FORMS(method_if_3M, "method_if");
BENCHMARK_CAPTURE(BM_VM, concat_20000, "concat")->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK_CAPTURE(BM_VM, array_5M, "array")->Unit(benchmark::kMillisecond)->Iterations(kRuns);

#define QD_VM_SIZED(NAME, KEY, N, RUNS)                                                                         \
    BENCHMARK_CAPTURE(BM_VM, NAME##_d_##N, KEY "/d/" #N)->Unit(benchmark::kMillisecond)->Iterations(RUNS); \
    BENCHMARK_CAPTURE(BM_VM, NAME##_i_##N, KEY "/i/" #N)->Unit(benchmark::kMillisecond)->Iterations(RUNS); \
    BENCHMARK_CAPTURE(BM_VM, NAME##_v_##N, KEY "/v/" #N)->Unit(benchmark::kMillisecond)->Iterations(RUNS)
// (the sizes and runs of kStringSizes and kArraySizes)
QD_VM_SIZED(string_build, "string_build", 10000, 3);
QD_VM_SIZED(string_build, "string_build", 20000, 3);
QD_VM_SIZED(string_build, "string_build", 50000, 3);
QD_VM_SIZED(array_fill, "array_fill", 10000, 300);
QD_VM_SIZED(array_fill, "array_fill", 100000, 30);
QD_VM_SIZED(array_fill, "array_fill", 1000000, 3);
QD_VM_SIZED(array_fill, "array_fill", 5000000, 3);
QD_VM_SIZED(array_fill_n, "array_fill_n", 10000, 300);
