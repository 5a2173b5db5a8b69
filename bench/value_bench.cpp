// Cost of the value operations every script line performs, against plain peers in the same run.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "core/ref_array.h"
#include "core/value.h"
#include "core/value_convert.h"

// Peer: a std::shared_ptr copy and release (also an atomic count).
static void BM_SharedPtrCopyRelease(benchmark::State& state) {
    auto p = std::make_shared<std::string>("hello world");
    for (auto _ : state) {
        std::shared_ptr<std::string> c(p);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_SharedPtrCopyRelease);

static void BM_StringValueCopyRelease(benchmark::State& state) {
    RValue s;
    RValue_SetString(&s, "hello world");
    for (auto _ : state) {
        RValue c(s);
        benchmark::DoNotOptimize(c);
        RValue_ReleaseToUndefined(&c);
    }
}
BENCHMARK(BM_StringValueCopyRelease);

// Peer: copying a plain double.
static void BM_DoubleCopy(benchmark::State& state) {
    double d = 3.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        double c = d;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_DoubleCopy);

static void BM_NumberValueCopy(benchmark::State& state) {
    RValue n(3.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        RValue c(n);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_NumberValueCopy);

static void BM_NumberValueAssign(benchmark::State& state) {
    RValue n(3.5), c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        c = n;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_NumberValueAssign);

// Array cells: write through the variable-access path, read through the read accessor.
static void BM_ArrayWrite(benchmark::State& state) {
    RValue arr;
    RValue v(1.0);
    for (int i = 0; i < 1024; ++i) Array_SetValue(&arr, &v, i);
    int32_t i = 0;
    for (auto _ : state) {
        v.val = i;
        Array_SetValue(&arr, &v, i);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArrayWrite);

static void BM_ArrayRead(benchmark::State& state) {
    RValue arr;
    RValue v(1.0);
    for (int i = 0; i < 1024; ++i) Array_SetValue(&arr, &v, i);
    RValue out;
    int32_t i = 0;
    for (auto _ : state) {
        Array_GetElement(&out, &arr, i);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArrayRead);

// Peer: std::vector<double> element read and write.
static void BM_VectorReadWrite(benchmark::State& state) {
    std::vector<double> vec(1024, 1.0);
    size_t i = 0;
    for (auto _ : state) {
        vec[i] = vec[(i + 1) & 1023] + 1.0;
        benchmark::DoNotOptimize(vec.data());
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorReadWrite);

static void BM_GetterInt32(benchmark::State& state) {
    RValue args[2] = {RValue(12.7), RValue(3.0)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        benchmark::DoNotOptimize(QDGetInt32(args, 0, 2));
    }
}
BENCHMARK(BM_GetterInt32);

// The same copy and release once a second thread exists (counts then go through atomic operations, as
// in a game with the collector thread). Registered last: glibc never returns to single-threaded mode.
static void BM_StringValueCopyReleaseThreaded(benchmark::State& state) {
    static std::thread helper([] {});
    if (helper.joinable()) helper.join();
    RValue s;
    RValue_SetString(&s, "hello world");
    for (auto _ : state) {
        RValue c(s);
        benchmark::DoNotOptimize(c);
        RValue_ReleaseToUndefined(&c);
    }
}
BENCHMARK(BM_StringValueCopyReleaseThreaded);

static void BM_SharedPtrCopyReleaseThreaded(benchmark::State& state) {
    auto p = std::make_shared<std::string>("hello world");
    for (auto _ : state) {
        std::shared_ptr<std::string> c(p);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_SharedPtrCopyReleaseThreaded);
