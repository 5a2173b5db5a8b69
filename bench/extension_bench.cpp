// Cost of a native call through the script path: external_call of a (double, double) -> double export of
// the test tree's echo library (add_reals, a plain sum) through the registry, against calling the same export through a plain
// function pointer, and against a plain two-argument built-in called through the registry.
//
// The same two calls are also made by the interpreter itself, from an assembled loop of a million calls
// (call.i with the arguments on the stack, as compiled code makes them), beside the same loop with the
// arguments pushed and dropped and no call: the loop's time per call, and the call's own share once the
// bare loop's is taken off, are the figures a game sees.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "bytecode/lib/bytecode_asm.h"
#include "core/code.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "core/vm_exec.h"
#include "io/dll_builtins.h"
#include "io/dll_calls.h"
#include "platform/os/os_library.h"
#include "runner/save_area.h"
#include "support/string_image.h"

namespace fs = std::filesystem;

namespace {
[[gnu::noinline]] QD_BUILTIN(Add2) {
    result.kind = VALUE_REAL;
    result.val = args[0].val + 2 * args[1].val;
}

// A call as the interpreter makes it: the record looked up by index, the handler called with the
// contiguous arguments and a result made undefined.
[[gnu::noinline]] void CallThroughRegistry(int32_t index, int argc, RValue* args, RValue* result) {
    RValue_ReleaseToUndefined(result);
    Function_Records()[index].handler(*result, nullptr, nullptr, argc, args);
}

struct Setup {
    int32_t externalCall = -1, add2 = -1;
    int32_t definition = -1;
    OSLibrary* library = nullptr;
    double (*export_)(double, double) = nullptr;
    Setup() {
        const fs::path game = fs::temp_directory_path() / ("qd_ext_bench_" + std::to_string(getpid()));
        fs::create_directories(game);
        fs::copy_file(fs::path(QD_BINARY_DIR) / "tests/dll_echo.so", game / "dll_echo.so",
                      fs::copy_options::overwrite_existing);
        LoadSave_SetFolders((game / "save/").c_str(), (game.string() + "/").c_str());
        const int32_t types[2] = {0, 0};
        definition = DLL_Define("dll_echo.so", "add_reals", 0, 2, types, false);
        externalCall = Function_Count();
        Function_Add("external_call", F_ExternalCall, -1, 0);
        add2 = Function_Count();
        Function_Add("add2", Add2, 2, 0);
        std::string why;
        library = OS_LibraryOpen((game / "dll_echo.so").c_str(), &why);
        export_ = reinterpret_cast<double (*)(double, double)>(OS_LibrarySymbol(library, "add_reals"));
    }
};
Setup& S() {
    static Setup s;
    return s;
}

void BM_ExternalCallThroughRegistry(benchmark::State& state) {
    if (S().definition < 0) {
        state.SkipWithError("dll_echo.so did not load");
        return;
    }
    RValue values[3] = {RValue(double(S().definition)), RValue(1.0), RValue(2.0)};
    RValue result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values);
        CallThroughRegistry(S().externalCall, 3, values, &result);
        benchmark::DoNotOptimize(result);
    }
    if (result.Kind() != VALUE_REAL || result.val != 3) state.SkipWithError("wrong result");
}
BENCHMARK(BM_ExternalCallThroughRegistry);

// The peer: the same export called through a typed function pointer.
void BM_ExportThroughPointer(benchmark::State& state) {
    double (*volatile fn)(double, double) = S().export_;
    if (!fn) {
        state.SkipWithError("dll_echo.so did not load");
        return;
    }
    double a = 1.0, b = 2.0, r = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        r = fn(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExportThroughPointer);

// The goal's yardstick: a plain two-argument built-in through the registry.
void BM_PlainBuiltinThroughRegistry(benchmark::State& state) {
    RValue values[2] = {RValue(1.0), RValue(2.0)};
    RValue result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values);
        CallThroughRegistry(S().add2, 2, values, &result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PlainBuiltinThroughRegistry);

// ---- through the interpreter ----
constexpr int kLoopCalls = 1000000;

struct Loops {
    bytecode::SymbolTables tables;
    testsupport::StringImage strings;
    std::vector<std::unique_ptr<bytecode::AssembledCode>> assembled;
    CCode* external = nullptr;
    CCode* plain = nullptr;
    CCode* bare = nullptr;

    CCode* Assemble(const std::string& name, const std::string& body) {
        // local i from 0 while i < kLoopCalls: body; the result is i.
        const std::string source = ".code " + name + "\n.locals 1\npush.d 0\nconv.d.v\npop.v.v $i$ scope=local\n"
                                   "top: push.v $i$ scope=local\npush.d " + std::to_string(kLoopCalls) +
                                   "\nset.d.v lt\nbf end\n" + body +
                                   "push.v $i$ scope=local\npush.d 1\nadd.d.v\npop.v.v $i$ scope=local\nb top\n"
                                   "end:\npush.v $i$ scope=local\nret.v\n";
        auto a = std::make_unique<bytecode::AssembledCode>();
        std::string error;
        if (!bytecode::Assemble(source, tables, *a, &error)) {
            fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            std::abort();
        }
        strings.Install(tables.strings);
        CCode* c = new CCode(-1, 0);
        c->name = strdup(name.c_str());
        c->code = VM_MakeBuffer(a->bytes.data(), int32_t(a->bytes.size()), a->locals, a->argumentWord);
        c->codeLength = int32_t(a->bytes.size());
        c->locals = a->locals;
        c->flags = a->argumentWord >> 13;
        assembled.push_back(std::move(a));
        return c;
    }

    Loops() {
        Runner_SetHeadless(true);
        tables.functions["external_call"] = S().externalCall;
        tables.functions["add2"] = S().add2;
        // Arguments go on the stack last first.
        const std::string args = "push.d 2\nconv.d.v\npush.v $i$ scope=local\n";
        external = Assemble("loop_external_call", args + "push.d " + std::to_string(S().definition) +
                                                      "\nconv.d.v\ncall.i external_call argc=3\npopz.v\n");
        plain = Assemble("loop_add2", args + "call.i add2 argc=2\npopz.v\n");
        bare = Assemble("loop_bare", args + "popz.v\npopz.v\n");
    }
};
Loops& L() {
    static Loops l;
    return l;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU time per loop step (ns), as the counter "ns_per_call".
void RunLoop(benchmark::State& state, CCode* code) {
    double total = 0;
    RValue r;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        VM_Execute(code, nullptr, nullptr, &r, nullptr, 0, nullptr, nullptr);
        total += ThreadSeconds() - t0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["ns_per_call"] = total * 1e9 / double(state.iterations()) / kLoopCalls;
    if (r.Kind() != VALUE_REAL || r.val != kLoopCalls) state.SkipWithError("the loop did not finish");
}
void BM_ExternalCallInterpreted(benchmark::State& state) {
    if (S().definition < 0) return state.SkipWithError("dll_echo.so did not load");
    RunLoop(state, L().external);
}
void BM_PlainBuiltinInterpreted(benchmark::State& state) { RunLoop(state, L().plain); }
void BM_BareLoopInterpreted(benchmark::State& state) { RunLoop(state, L().bare); }
BENCHMARK(BM_ExternalCallInterpreted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBuiltinInterpreted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopInterpreted)->Unit(benchmark::kMillisecond);
}  // namespace
