// Cost of calling a built-in through Function_CallByIndex (three number arguments) against calling the
// same handler directly.
#include <benchmark/benchmark.h>

#include "core/compiled_link.h"
#include "core/function_registry.h"

namespace {
[[gnu::noinline]] QD_BUILTIN(Add3) {
    result.kind = VALUE_REAL;
    result.val = args[0].val + args[1].val + args[2].val;
}

struct Registry {
    int32_t index;
    Registry() {
        for (int i = 0; i < 100; ++i) Function_Add("filler", Add3, 3, 0);
        index = Function_Count();
        Function_Add("add3", Add3, 3, 0);
    }
};
Registry& Reg() {
    static Registry r;
    return r;
}

void BM_CallByIndex(benchmark::State& state) {
    int32_t index = Reg().index;
    RValue a(1.0), b(2.0), c(3.0), result;
    RValue* args[3] = {&a, &b, &c};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        Function_CallByIndex(nullptr, nullptr, result, 3, index, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_CallByIndex);

// The peer: the compiled code calling the handler itself with a ready argument array.
void BM_DirectCall(benchmark::State& state) {
    RValue args[3] = {RValue(1.0), RValue(2.0), RValue(3.0)};
    RValue result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        Add3(result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_DirectCall);
}  // namespace
