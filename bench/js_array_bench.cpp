// Script arrays through the library's methods: pushing a million numbers one call at a time and the
// default sort (by text) of 100,000 random numbers, beside Node running the same script in the same run
// (Node times its own loops with process.hrtime; its figures come out as manual times). Goals: push within
// 2x and sort within 3x of Node.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/function_object.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/runtime_start.h"
#include "support/process_output.h"

namespace {
// Both sides share this count: BM_ArrayPush loops on it and NodeTimes splices it into the
// generated script, so a change here keeps the two workloads equal.
constexpr int kPushes = 1000000;
constexpr int kSorted = 100000;

// The library, started once for the program (as a game's header asking for script objects starts it).
QDObjectBase* Library() {
    // The static initialiser runs on the first call only. JS_InitLibrary comes last, once the
    // variable tables are set up and the new object is registered as the global one.
    static QDObjectBase* global = [] {
        Variable_InitTables(0, 0);
        RValue g;
        QDObjectBase* obj = RValue_NewObject(&g);
        Variable_SetGlobalObject(obj);
        JS_InitLibrary();
        return obj;
    }();
    return global;
}

// Fetches the function through a property lookup on the array. The kind of the result is not
// checked before the cast, so name must be a method that arrays have.
CScriptRef* Method(const RValue& arr, const char* name) {
    RValue f;
    f.kind = VALUE_UNDEFINED;
    JS_Get(arr.pObj, &f, name);
    return static_cast<CScriptRef*>(f.pObj);
}

const std::vector<double>& SortInputs() {
    static const std::vector<double> values = [] {
        // The fixed seed gives the same values on every run, so times can be compared between
        // runs.
        std::mt19937_64 gen(20261216);
        std::uniform_int_distribution<int> d(0, 999999);
        std::vector<double> out(kSorted);
        for (double& v : out) v = d(gen);
        return out;
    }();
    return values;
}

// Node's best times (ns) of the push loop and of the sort, over five runs; -1 without node.
std::pair<double, double> NodeTimes() {
    // Kept in a static so that both Node rows share one run of the script.
    static const std::pair<double, double> times = [] {
        if (testsupport::Capture("command -v node 2>/dev/null").empty()) return std::pair<double, double>{-1, -1};
        const auto dir = std::filesystem::temp_directory_path() / ("js_array_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        {
            // The inner block closes values.txt, and so flushes it, before node is started to read
            // it.
            std::ofstream values(dir / "values.txt");
            // The stream's default precision is six significant digits, which writes values up to
            // 999999 exactly; a wider range in SortInputs would be rounded here, 1234567 becoming
            // 1.23457e+06.
            for (double v : SortInputs()) values << v << "\n";
            // The copy made by xs.slice() is taken before the clock starts, so only the sort is
            // timed. The comparisons with 42 use the results so that the work is not dropped as
            // dead; a blank line printed there would do no harm, since %lf skips leading white
            // space.
            std::ofstream(dir / "time.js")
                << "const xs = require('fs').readFileSync(process.argv[2], 'utf8').split('\\n').filter(Boolean).map(Number);\n"
                   "let best = [Infinity, Infinity];\n"
                   "for (let r = 0; r < 5; ++r) {\n"
                   "  let t = process.hrtime.bigint(); const a = [];\n"
                   "  for (let i = 0; i < " << kPushes << "; ++i) a.push(i);\n"
                   "  best[0] = Math.min(best[0], Number(process.hrtime.bigint() - t)); if (a.length === 42) console.log('');\n"
                   "  const b = xs.slice(); t = process.hrtime.bigint(); b.sort();\n"
                   "  best[1] = Math.min(best[1], Number(process.hrtime.bigint() - t)); if (b[0] === 42) console.log('');\n"
                   "}\n"
                   "console.log(best[0] + ' ' + best[1]);\n";
        }
        const std::string out =
            testsupport::Capture("node " + (dir / "time.js").string() + " " + (dir / "values.txt").string());
        std::filesystem::remove_all(dir);
        double a = -1, b = -1;
        // Output without two numbers, as when the script fails, gives the same -1 pair as a
        // missing node, so both Node rows are skipped.
        if (std::sscanf(out.c_str(), "%lf %lf", &a, &b) != 2) return std::pair<double, double>{-1, -1};
        return std::pair<double, double>{a, b};
    }();
    return times;
}

void BM_ArrayPush(benchmark::State& state) {
    QDObjectBase* global = Library();
    for (auto _ : state) {
        RValue arr;
        JS_CreateArray(&arr, 0);
        // Looked up once per array, so the loop times the calls and not a million property
        // lookups.
        CScriptRef* push = Method(arr, "push");
        RValue out, arg;
        for (int i = 0; i < kPushes; ++i) {
            arg.val = i;
            JS_CallFunction(arr.pObj, &out, push, 1, &arg);
        }
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        // The elements are dropped while the timer is paused, which keeps that cost out of the
        // push time.
        JS_ArraySetLength(arr.pObj, 0);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(global);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPushes);
}

void BM_ArraySortDefault(benchmark::State& state) {
    Library();
    RValue arr;
    JS_CreateArray(&arr, kSorted);
    CScriptRef* sort = Method(arr, "sort");
    for (auto _ : state) {
        state.PauseTiming();
        QDObjectBase* store = JS_ElementStore(arr.pObj);
        const auto& in = SortInputs();
        // The sort works in place, so the random order is written back before each run; otherwise
        // later iterations would sort sorted input. The values go straight into the element store,
        // untimed.
        for (int i = 0; i < kSorted; ++i) {
            RValue v(in[static_cast<size_t>(i)]);
            JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &v);
        }
        state.ResumeTiming();
        RValue out;
        // No arguments means no comparison function, hence order by text: 10 comes before 9.
        JS_CallFunction(arr.pObj, &out, sort, 0, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSorted);
}

void BM_NodePush(benchmark::State& state) {
    const double ns = NodeTimes().first;
    if (ns < 0) {
        state.SkipWithError("node is not installed");
        return;
    }
    // Nothing is run here: the stored time is reported in seconds, so 5,000,000 ns becomes 0.005 s
    // and prints as 5 ms.
    for (auto _ : state) state.SetIterationTime(ns / 1e9);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPushes);
}

void BM_NodeSortDefault(benchmark::State& state) {
    const double ns = NodeTimes().second;
    if (ns < 0) {
        state.SkipWithError("node is not installed");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ns / 1e9);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSorted);
}
}  // namespace

BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMillisecond);
// One iteration is enough, as each would report the same stored figure.
BENCHMARK(BM_NodePush)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySortDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeSortDefault)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
