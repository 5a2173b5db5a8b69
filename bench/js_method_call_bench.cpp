// A script-object method call, o.add(i) a million times, beside Node without its JIT (node --jitless)
// running the same script in the same run. o is a plain script object ({total: 0, add: function}) and add
// a script function (this.total += v) run by the interpreter, as a game's compiled code calls it: the
// argument, the object, the method read from it, call.v. Rounds (bench/ratio_rounds.h): in each, our side
// runs the loop once warm (after one untimed run) in the thread's CPU time with a full collection of what
// it left, then Node runs it warm three times and gives its shortest (process.hrtime; on a loaded machine
// the run least cut by other programs). Goal: ratio at most 1.0.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bytecode/lib/bytecode_asm.h"
#include "core/code.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "core/vm_opcodes.h"
#include "ratio_rounds.h"
#include "script/compiled_code_builtins.h"
#include "script/runtime_start.h"
#include "support/process_output.h"
#include "support/string_image.h"

namespace {
constexpr int kCalls = 1000000;

bytecode::SymbolTables g_tables;
std::vector<std::unique_ptr<bytecode::AssembledCode>> g_assembled;
testsupport::StringImage g_strings;
RValue g_object;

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

QD_BUILTIN(BenchObject) { result = g_object; }

// The library started with the collector on (script objects need it), o made, and the loop assembled.
CCode* Program() {
    static CCode* program = [] {
        Runner_SetHeadless(true);
        MemoryManager_EnablePools();
        Variable_InitTables(0, 0);
        GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
        RValue g;
        QDObjectBase* global = RValue_NewObject(&g);
        Variable_SetGlobalObject(global);
        GC_AdoptGlobalObject(global);
        JS_InitLibrary();
        g_tables.functions["bench_object"] = Function_Count();
        Function_Add("bench_object", BenchObject, 0, 0);
        const std::string total = std::to_string(VARIABLE_SLOT_BASE + Variable_FindSlot(nullptr, "total"));
        const std::string add = std::to_string(VARIABLE_SLOT_BASE + Variable_FindSlot(nullptr, "add"));
        CScript* script = new CScript();
        g_tables.functions["add"] = VM_FUNC_SCRIPT_BASE + Script_Add(script, "add");
        Function_AddRows(ScriptObject_SpecialRows());
        int32_t thisId = -1;
        Function_Find("@@This@@", &thisId);
        g_tables.functions["@@This@@"] = thisId;
        // this.total += v
        script->code = Assemble("add", "call.i @@This@@ argc=0\npush.v $total$ scope=-9 id=" + total +
                                       "\npush.v $v$ scope=-13 id=0\nadd.v.v\ncall.i @@This@@ argc=0\n"
                                       "pop.v.v $total$ scope=-9 id=" + total + "\n");
        script->code->argumentCount = 1;
        QDObjectBase* o = JS_NewPlainObject(&g_object);
        RValue zero(0.0);
        JS_DefineValue(o, "total", &zero, PROPERTY_ALL);
        RValue method;
        JS_NewScriptFunction(&method, script);
        JS_DefineValue(o, "add", &method, PROPERTY_ALL);
        global->AddRValue("[[bench o]]", &g_object, 0);  // kept alive by the global object
        return Assemble("main", ".locals 2\ncall.i bench_object argc=0\npop.v.v $o$ scope=local\n"
                                "push.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                                "top: push.v $i$ scope=local\npush.d " + std::to_string(kCalls) + "\nset.d.v lt\nbf end\n"
                                "push.v $i$ scope=local\npush.v $o$ scope=local\ndup.v 0\n"
                                "push.v $add$ scope=-9 id=" + add + "\ncall.v argc=1\npopz.v\n"
                                "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
                                "end: push.v $o$ scope=local\npush.v $total$ scope=-9 id=" + total + "\nret.v");
    }();
    return program;
}

// Node's seconds of one warm run of the loop (negative without node).
double NodeSeconds() {
    if (testsupport::Capture("command -v node 2>/dev/null").empty()) return -1;
    const auto file = std::filesystem::temp_directory_path() / ("js_method_call_bench_" + std::to_string(getpid()) + ".js");
    std::ofstream(file) << "const o = {total: 0, add: function (v) { this.total += v; }};\n"
                           "function work() { for (let i = 0; i < " << kCalls << "; ++i) o.add(i); }\n"
                           "work();\n"
                           "let best = Infinity;\n"
                           "for (let r = 0; r < 3; ++r) {\n"
                           "  const t = process.hrtime.bigint();\n"
                           "  work();\n"
                           "  best = Math.min(best, Number(process.hrtime.bigint() - t));\n"
                           "}\n"
                           "console.log(best);\n";
    const std::string out = testsupport::Capture("node --jitless " + file.string());
    std::filesystem::remove(file);
    char* end = nullptr;
    const double ns = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : ns * 1e-9;
}

double OurSeconds(CCode* code, double* total) {
    RValue r;
    const auto run = [&] {
        VM_Execute(code, nullptr, nullptr, &r, nullptr, 0, nullptr, nullptr);
        GC_FullCollect();
    };
    run();
    const double t0 = bench_rounds::Seconds();
    run();
    const double t = bench_rounds::Seconds() - t0;
    *total = r.val;
    RValue_ReleaseToUndefined(&r);
    return t;
}

void BM_MethodCall(benchmark::State& state) {
    CCode* code = Program();
    double ours = 0, theirs = 0, total = 0;
    for (auto _ : state) {
        ours += OurSeconds(code, &total);
        const double t = NodeSeconds();
        if (t < 0) {
            state.SkipWithError("node is not installed");
            return;
        }
        theirs += t;
    }
    if (total <= 0) {
        state.SkipWithError("the method never added");
        return;
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel("goal: ratio<=1.0");
}
}  // namespace

BENCHMARK(BM_MethodCall)->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })->Iterations(1)->Unit(benchmark::kMillisecond);
