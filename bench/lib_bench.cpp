// Script-library costs, each beside its peer in the same run: point_distance through the registry and
// through the direct entry against a plain C++ function, the game generator against std::mt19937,
// UTF8_Length in bytes per second, and string_replace_all on 1 MB with 10^5 matches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/value.h"
#include "lib/fn_math.h"
#include "lib/fn_string.h"
#include "lib/math_direct.h"
#include "lib/utf8.h"
#include "core/game_random.h"

namespace {
// Returns the registry index of a built-in, or -1 if Function_Find leaves id unset. The
// function-local static runs MathFunctions_Register on the first call alone, so the benchmarks
// using this helper can run in any order, or singly under a filter.
int32_t BuiltinIndex(const char* name) {
    static bool registered = [] {
        MathFunctions_Register();
        return true;
    }();
    (void)registered;
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

// The peer: what a game would write by hand, in single precision, behind a real call.
[[gnu::noinline]] float PlainDistance(float x1, float y1, float x2, float y2) {
    // For the points used below, dx is 98.75 and dy is -42.5, so the result is the root of
    // 11557.8125, about 107.507.
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

void BM_PointDistance_Registry(benchmark::State& state) {
    // The lookup by name is done before the loop, so the timing covers the call by index and not
    // the search.
    const int32_t index = BuiltinIndex("point_distance");
    RValue x1(1.5), y1(2.5), x2(100.25), y2(-40.0), result;
    RValue* args[4] = {&x1, &y1, &x2, &y2};
    for (auto _ : state) {
        // Makes the compiler assume the argument array may have been read or changed, so the call
        // can't be worked out ahead of the loop.
        benchmark::DoNotOptimize(args);
        Function_CallByIndex(nullptr, nullptr, result, 4, index, args);
        benchmark::DoNotOptimize(result.val);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDistance_Registry);

void BM_PointDistance_Direct(benchmark::State& state) {
    float x1 = 1.5f, y1 = 2.5f, x2 = 100.25f, y2 = -40.0f;
    for (auto _ : state) {
        // Hiding x1 alone is enough: the result then depends on a value the compiler can't know,
        // so the call can't be folded to a constant or moved out of the loop.
        benchmark::DoNotOptimize(x1);
        benchmark::DoNotOptimize(Math_PointDistance(x1, y1, x2, y2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDistance_Direct);

void BM_PointDistance_PlainCpp(benchmark::State& state) {
    float x1 = 1.5f, y1 = 2.5f, x2 = 100.25f, y2 = -40.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x1);
        benchmark::DoNotOptimize(PlainDistance(x1, y1, x2, y2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDistance_PlainCpp);

void BM_PointDirection_Registry(benchmark::State& state) {
    const int32_t index = BuiltinIndex("point_direction");
    RValue x1(1.5), y1(2.5), x2(100.25), y2(-40.0), result;
    RValue* args[4] = {&x1, &y1, &x2, &y2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        Function_CallByIndex(nullptr, nullptr, result, 4, index, args);
        benchmark::DoNotOptimize(result.val);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDirection_Registry);

void BM_PointDirection_Direct(benchmark::State& state) {
    float x1 = 1.5f, y1 = 2.5f, x2 = 100.25f, y2 = -40.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x1);
        benchmark::DoNotOptimize(Math_PointDirection(x1, y1, x2, y2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDirection_Direct);

void BM_RandomNext(benchmark::State& state) {
    // A fixed seed makes each run draw the same sequence.
    Random_SetSeed(12345);
    for (auto _ : state) benchmark::DoNotOptimize(Random_Next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomNext);

void BM_Mt19937(benchmark::State& state) {
    std::mt19937 gen(12345);
    // Takes the raw engine output with no distribution on top, so the cost is that of the
    // generator alone.
    for (auto _ : state) benchmark::DoNotOptimize(gen());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mt19937);

// Builds at least 1 MiB of text from randomly picked pieces. The fixed seed gives the same text on
// each call, so the ASCII length benchmark and its strlen peer walk identical bytes.
std::string MakeText(bool mixed) {
    std::string t;
    std::mt19937 gen(7);
    // The first three pieces are one byte each and serve the plain text; the last three are UTF-8
    // sequences of two, three and four bytes. A mixed pick averages (1+1+1+2+3+4)/6 = 2 bytes, so
    // mixed text holds about half as many characters as bytes.
    const char* pieces[] = {"a", "b", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    while (t.size() < (1u << 20)) t += mixed ? pieces[gen() % 6] : pieces[gen() % 3];
    return t;
}

void BM_UTF8_Length_Ascii(benchmark::State& state) {
    const std::string t = MakeText(false);
    for (auto _ : state) benchmark::DoNotOptimize(UTF8_Length(t.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_UTF8_Length_Ascii);

void BM_UTF8_Length_Mixed(benchmark::State& state) {
    const std::string t = MakeText(true);
    for (auto _ : state) benchmark::DoNotOptimize(UTF8_Length(t.c_str()));
    // The rate counts bytes, not characters, which keeps it comparable with the ASCII case.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_UTF8_Length_Mixed);

// Peer: the C library's strlen over the same bytes (the floor of any length walk).
void BM_Strlen_Ascii(benchmark::State& state) {
    const std::string t = MakeText(false);
    for (auto _ : state) benchmark::DoNotOptimize(strlen(t.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_Strlen_Ascii);

// 1 MB with 10^5 matches of "needle" among filler.
std::string ReplaceInput() {
    std::string t;
    t.reserve(1u << 20);
    // Each piece is 10 bytes, giving 1,000,000 bytes; the dots added below pad this to 1,048,576
    // without creating another match.
    for (int i = 0; i < 100000; ++i) t += "needle....";
    while (t.size() < (1u << 20)) t += '.';
    return t;
}

void BM_StringReplaceAll_1MB(benchmark::State& state) {
    const std::string input = ReplaceInput();
    RValue args[3];
    // The arguments are built once, outside the loop, so making the strings isn't timed.
    RValue_InitString(&args[0], input.c_str());
    RValue_InitString(&args[1], "needle");
    RValue_InitString(&args[2], "pin");
    RValue result;
    for (auto _ : state) {
        F_StringReplaceAll(result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.pRefString);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_StringReplaceAll_1MB);

// Peer: std::string find/append replacement over the same input.
void BM_StdStringReplaceAll_1MB(benchmark::State& state) {
    const std::string input = ReplaceInput();
    for (auto _ : state) {
        // Starts empty on each pass with no reserve, so growing and freeing the output are part of
        // the measured cost.
        std::string out;
        size_t from = 0, hit;
        while ((hit = input.find("needle", from)) != std::string::npos) {
            // Copies the gap before the match. The first hit is at 0, so nothing is copied; the
            // next is at 10 with from at 6, so four dots are.
            out.append(input, from, hit - from);
            out += "pin";
            // 6 is the length of "needle" and must change with it; stepping past the whole match
            // also keeps the search moving forward.
            from = hit + 6;
        }
        // Copies what follows the last match: from is 999,996 by then, leaving 48,580 bytes.
        out.append(input, from, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_StdStringReplaceAll_1MB);
}  // namespace
