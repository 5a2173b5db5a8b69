// The script library's text work on a megabyte: a global RegExp replace with a template over 1 MB of text
// and JSON.parse of 1 MB of JSON, beside Node running the same operations on the same texts in the same
// run (Node times its own loops with process.hrtime; its figures come out as manual times). Goals:
// replace within 2x and JSON.parse within 3x of Node.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/function_object.h"
#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/runtime_start.h"
#include "support/process_output.h"

namespace {
constexpr size_t kTextSize = 1 << 20;
constexpr const char* kPattern = "[0-9]+";
constexpr const char* kTemplate = "<$&>";

QDObjectBase* Library() {
    static QDObjectBase* global = [] {
        Variable_InitTables(0, 0);
        // Script objects exist only in games whose header turns the collector on: the library runs with
        // it, write barriers and all, and the parse bench collects between rounds as a game's steps do.
        GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
        RValue g;
        QDObjectBase* obj = RValue_NewObject(&g);
        Variable_SetGlobalObject(obj);
        GC_AdoptGlobalObject(obj);
        JS_InitLibrary();
        return obj;
    }();
    return global;
}

// Words and numbers, one number in every few words.
const std::string& ReplaceText() {
    static const std::string text = [] {
        std::mt19937 gen(20261216);
        std::string s;
        while (s.size() < kTextSize) {
            s += (gen() % 4 == 0) ? std::to_string(gen() % 100000) : std::string("word") + char('a' + gen() % 26);
            s += ' ';
        }
        s.resize(kTextSize);
        return s;
    }();
    return text;
}

// An array of small records.
const std::string& JsonText() {
    static const std::string text = [] {
        std::mt19937 gen(7);
        std::string s = "[";
        for (int i = 0; s.size() < kTextSize - 100; ++i) {
            if (i) s += ',';
            s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item" + std::to_string(gen() % 1000) +
                 "\",\"score\":" + std::to_string(gen() % 10000) + ".5,\"tags\":[\"a\",\"b\"],\"on\":true}";
        }
        return s + "]";
    }();
    return text;
}

RValue Member(QDObjectBase* obj, const char* name) {
    RValue f;
    f.kind = VALUE_UNDEFINED;
    JS_Get(obj, &f, name);
    return f;
}

RValue Construct(const char* ctor, std::vector<RValue> args) {
    const RValue c = Member(Library(), ctor);
    auto* f = static_cast<CScriptRef*>(c.pObj);
    RValue out;
    out.kind = VALUE_UNDEFINED;
    f->constructHook(out, f, nullptr, static_cast<int>(args.size()), args.data());
    return out;
}

RValue Str(const std::string& s) {
    RValue v;
    RValue_InitString(&v, s.c_str());
    return v;
}

// Node's best times (ns) of the replace and of the parse, over five runs; -1 without node.
std::pair<double, double> NodeTimes() {
    static const std::pair<double, double> times = [] {
        if (testsupport::Capture("command -v node 2>/dev/null").empty()) return std::pair<double, double>{-1, -1};
        const auto dir = std::filesystem::temp_directory_path() / ("js_text_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "text.txt") << ReplaceText();
        std::ofstream(dir / "data.json") << JsonText();
        std::ofstream(dir / "time.js")
            << "const fs = require('fs');\n"
               "const text = fs.readFileSync(process.argv[2], 'utf8'), json = fs.readFileSync(process.argv[3], 'utf8');\n"
               "let best = [Infinity, Infinity];\n"
               "for (let r = 0; r < 5; ++r) {\n"
               "  let t = process.hrtime.bigint(); const out = text.replace(new RegExp('" << kPattern << "', 'g'), '"
            << kTemplate << "');\n"
               "  best[0] = Math.min(best[0], Number(process.hrtime.bigint() - t)); if (out.length === 42) console.log('');\n"
               "  t = process.hrtime.bigint(); const v = JSON.parse(json);\n"
               "  best[1] = Math.min(best[1], Number(process.hrtime.bigint() - t)); if (v.length === 42) console.log('');\n"
               "}\n"
               "console.log(best[0] + ' ' + best[1]);\n";
        const std::string out = testsupport::Capture("node " + (dir / "time.js").string() + " " + (dir / "text.txt").string() +
                                                     " " + (dir / "data.json").string());
        std::filesystem::remove_all(dir);
        double a = -1, b = -1;
        if (std::sscanf(out.c_str(), "%lf %lf", &a, &b) != 2) return std::pair<double, double>{-1, -1};
        return std::pair<double, double>{a, b};
    }();
    return times;
}

void BM_RegExpReplace(benchmark::State& state) {
    Library();
    const RValue subject = Construct("String", {Str(ReplaceText())});
    const RValue replace = Member(subject.pObj, "replace");
    for (auto _ : state) {
        RValue args[2] = {Construct("RegExp", {Str(kPattern), Str("g")}), Str(kTemplate)};
        RValue out;
        out.kind = VALUE_UNDEFINED;
        JS_CallFunction(subject.pObj, &out, static_cast<CScriptRef*>(replace.pObj), 2, args);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextSize));
}

void BM_JsonParse(benchmark::State& state) {
    QDObjectBase* json = Member(Library(), "JSON").pObj;
    const RValue parse = Member(json, "parse");
    RValue text = Str(JsonText());
    for (auto _ : state) {
        RValue out;
        out.kind = VALUE_UNDEFINED;
        JS_CallFunction(json, &out, static_cast<CScriptRef*>(parse.pObj), 1, &text);
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        RValue_ReleaseToUndefined(&out);
        GC_FullCollect();  // the parsed values are garbage now; the library stays, held by the global object
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * JsonText().size()));
}

void NodeManual(benchmark::State& state, double ns, size_t bytes) {
    if (ns < 0) {
        state.SkipWithError("node is not installed");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ns / 1e9);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
void BM_NodeRegExpReplace(benchmark::State& state) { NodeManual(state, NodeTimes().first, kTextSize); }
void BM_NodeJsonParse(benchmark::State& state) { NodeManual(state, NodeTimes().second, JsonText().size()); }
}  // namespace

BENCHMARK(BM_RegExpReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeRegExpReplace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Ten rounds, each one's values collected before the next.
BENCHMARK(BM_JsonParse)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeJsonParse)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
