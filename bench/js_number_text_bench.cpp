// Number text and its reading back: F_JS_ToString of a million random doubles and F_JS_ToNumber of their
// texts, beside Node's String(x) and Number(s) on the same inputs in the same run (Node times its own
// loops with process.hrtime; its figures come out as manual times). The goal is at least Node's rate.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/js_convert.h"
#include "core/to_number.h"
#include "core/value.h"
#include "support/process_output.h"

namespace {
// Both sides handle this many values per iteration. The Node benchmarks report it as their item
// count without seeing the vector, so Inputs() must hold exactly this many.
constexpr size_t kCount = 1000000;

// Built on the first call and then shared. The fixed seed gives every run the same values, and
// Texts() and the file written for Node both follow this order.
const std::vector<double>& Inputs() {
    static const std::vector<double> values = [] {
        std::mt19937_64 gen(20261216);
        std::vector<double> out;
        out.reserve(kCount);
        while (out.size() < kCount) {
            const uint64_t r = gen();
            // Odd positions take the raw 64 bits as a double, so sign and magnitude vary widely.
            // Even positions take short decimals from 0 to 1999.999: a remainder of 1234567
            // becomes 1234.567.
            const double d = out.size() % 2 ? std::bit_cast<double>(r)
                                             : static_cast<double>(static_cast<int64_t>(r >> 20) % 2000000) / 1000.0;
            // Raw bits can spell an infinity or a NaN. Such a draw is dropped without growing the
            // vector, so the same odd position is tried again and the two kinds stay at half each.
            if (std::isfinite(d)) out.push_back(d);
        }
        return out;
    }();
    return values;
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        char buf[kJSNumberTextSize];
        for (double d : Inputs()) {
            JS_NumberToText(d, buf);
            out.emplace_back(buf);
        }
        return out;
    }();
    return texts;
}

// Node's times (ns) for its String and Number loops over the same values; -1 without node.
std::pair<double, double> NodeTimes() {
    // Node runs once per process, and both Node benchmarks read this pair: String time first,
    // Number time second. A failure is kept as well, as -1 in both.
    static const std::pair<double, double> times = [] {
        if (testsupport::Capture("command -v node 2>/dev/null").empty()) return std::pair<double, double>{-1, -1};
        const auto dir = std::filesystem::temp_directory_path() / ("js_text_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        {
            // The inner block closes this stream, which flushes the last lines to disk before Node
            // opens the file.
            std::ofstream bits(dir / "bits.txt");
            char line[24];
            for (double d : Inputs()) {
                // The bits travel as hex, so Node gets the identical double with no decimal
                // parsing in between: 1.0 is written as 3ff0000000000000. Sixteen digits, the
                // newline and the terminator need 18 of the 24 bytes.
                std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
                bits << line;
            }
            // Each loop keeps its shortest of five rounds. Number reads the texts Node's own
            // String just made, and the test on the sum keeps its result in use.
            std::ofstream(dir / "time.js")
                << "const lines = require('fs').readFileSync(process.argv[2], 'utf8').split('\\n').filter(Boolean);\n"
                   "const v = new DataView(new ArrayBuffer(8));\n"
                   "const xs = lines.map(l => { v.setBigUint64(0, BigInt('0x' + l)); return v.getFloat64(0); });\n"
                   "let best = [Infinity, Infinity]; let texts = [];\n"
                   "for (let r = 0; r < 5; ++r) {\n"
                   "  let t = process.hrtime.bigint(); texts = xs.map(x => String(x));\n"
                   "  best[0] = Math.min(best[0], Number(process.hrtime.bigint() - t));\n"
                   "  t = process.hrtime.bigint(); let s = 0; for (const x of texts) s += Number(x);\n"
                   "  best[1] = Math.min(best[1], Number(process.hrtime.bigint() - t)); if (s === 42) console.log('');\n"
                   "}\n"
                   "console.log(best[0] + ' ' + best[1]);\n";
        }
        const std::string out =
            testsupport::Capture("node " + (dir / "time.js").string() + " " + (dir / "bits.txt").string());
        std::filesystem::remove_all(dir);
        double a = -1, b = -1;
        // Output without two leading numbers counts as no result, and the callers then skip.
        if (std::sscanf(out.c_str(), "%lf %lf", &a, &b) != 2) return std::pair<double, double>{-1, -1};
        return std::pair<double, double>{a, b};
    }();
    return times;
}

void BM_JSToString(benchmark::State& state) {
    // Fetched before the timed loop, so generating the values isn't measured.
    const auto& in = Inputs();
    RValue v, out;
    for (auto _ : state) {
        for (double d : in) {
            v.val = d;
            F_JS_ToString(&out, &v);
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_JSToNumber(benchmark::State& state) {
    const auto& texts = Texts();
    std::vector<RValue> values(texts.size());
    // The string values are made up front, leaving only the conversion in the timed loop.
    for (size_t i = 0; i < texts.size(); ++i) RValue_SetString(&values[i], texts[i].c_str());
    RValue out;
    double sum = 0;
    for (auto _ : state) {
        for (const RValue& v : values) {
            F_JS_ToNumber(&out, &v);
            // The sum only keeps each result in use; its value is never checked, so overflow to
            // infinity does no harm.
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

void BM_NodeString(benchmark::State& state) {
    const double ns = NodeTimes().first;
    if (ns < 0) {
        state.SkipWithError("node is not installed");
        return;
    }
    // No work happens here: the stored nanoseconds are handed over as seconds, 50000000 becoming
    // 0.05.
    for (auto _ : state) state.SetIterationTime(ns / 1e9);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_NodeNumber(benchmark::State& state) {
    const double ns = NodeTimes().second;
    if (ns < 0) {
        state.SkipWithError("node is not installed");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ns / 1e9);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
}  // namespace

BENCHMARK(BM_JSToString)->Unit(benchmark::kMillisecond);
// One iteration is enough, since each would report the same stored time.
BENCHMARK(BM_NodeString)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSToNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeNumber)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
