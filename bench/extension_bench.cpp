// Cost of a native call through the script path: external_call of a (double, double) -> double export of
// the test tree's echo library (add_reals, a plain sum) through the registry, against calling the same export through a plain
// function pointer, and against a plain two-argument built-in called through the registry.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/function_registry.h"
#include "io/dll_builtins.h"
#include "io/dll_calls.h"
#include "platform/os/os_library.h"
#include "runner/save_area.h"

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
}  // namespace
