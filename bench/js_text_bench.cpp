// The script library's text work on a megabyte: a global RegExp replace with a template over 1 MB of text
// and JSON.parse of 1 MB of JSON in three shapes (records, a nested level, long strings with escapes), beside
// Node running the same operations on the same texts in the same run (Node times its own loops with
// process.hrtime; its figures come out as manual times, the best of five rounds). Both sides are timed warm:
// the parse bench runs one round before its timed ones. Goals: replace within 2x and JSON.parse within 3x
// of Node.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/function_object.h"
#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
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
        MemoryManager_EnablePools();  // as the runner does at process start: small values come from the pools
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

// The JSON shapes games write, each about 1 MB.
enum JsonShape { kRecords, kNested, kLongStrings, kJsonShapes };
const char* const kShapeNames[kJsonShapes] = {"records", "nested", "long_strings"};

// An array of small records with numbers and strings.
std::string RecordsText() {
    std::mt19937 gen(7);
    std::string s = "[";
    for (int i = 0; s.size() < kTextSize - 100; ++i) {
        if (i) s += ',';
        s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item" + std::to_string(gen() % 1000) +
             "\",\"score\":" + std::to_string(gen() % 10000) + ".5,\"tags\":[\"a\",\"b\"],\"on\":true}";
    }
    return s + "]";
}

// A level: rooms of layers of instances, objects nested five deep, with coordinates as fractions.
std::string NestedText() {
    std::mt19937 gen(11);
    std::string s = "{\"version\":3,\"rooms\":[";
    for (int r = 0; s.size() < kTextSize - 4000; ++r) {
        if (r) s += ',';
        s += "{\"name\":\"room" + std::to_string(r) + "\",\"size\":{\"w\":1920,\"h\":1080},\"layers\":[";
        for (int l = 0; l < 4; ++l) {
            if (l) s += ',';
            s += "{\"depth\":" + std::to_string(l * 100) + ",\"visible\":true,\"instances\":[";
            for (int i = 0; i < 8; ++i) {
                if (i) s += ',';
                s += "{\"object\":\"obj_" + std::to_string(gen() % 50) + "\",\"pos\":{\"x\":" +
                     std::to_string(gen() % 1920) + "." + std::to_string(gen() % 100) + ",\"y\":" +
                     std::to_string(gen() % 1080) + ".25},\"scale\":{\"x\":1,\"y\":-1.5},\"angle\":" +
                     std::to_string(gen() % 360) + "}";
            }
            s += "]}";
        }
        s += "]}";
    }
    return s + "]}";
}

// Dialogue: long strings with escapes (quotes, new lines, accented letters as \u escapes).
std::string LongStringsText() {
    std::mt19937 gen(13);
    std::string s = "{\"lines\":[";
    for (int i = 0; s.size() < kTextSize - 2000; ++i) {
        if (i) s += ',';
        s += "{\"speaker\":\"npc" + std::to_string(gen() % 20) + "\",\"text\":\"";
        for (int w = 0; w < 120; ++w) {
            switch (gen() % 12) {
            case 0: s += "\\\"quoted\\\" "; break;
            case 1: s += "line\\n"; break;
            case 2: s += "caf\\u00e9 "; break;
            default: s += "word" + std::to_string(gen() % 10) + " "; break;
            }
        }
        s += "\"}";
    }
    return s + "]}";
}

const std::string& JsonText(int shape) {
    static const std::string texts[kJsonShapes] = {RecordsText(), NestedText(), LongStringsText()};
    return texts[shape];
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

// Node's best times (ns) over five runs: the replace, then JSON.parse of each shape; empty without node.
const std::vector<double>& NodeTimes() {
    static const std::vector<double> times = [] {
        std::vector<double> none;
        if (testsupport::Capture("command -v node 2>/dev/null").empty()) return none;
        const auto dir = std::filesystem::temp_directory_path() / ("js_text_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "text.txt") << ReplaceText();
        std::string files;
        for (int shape = 0; shape < kJsonShapes; ++shape) {
            const auto file = dir / (std::string(kShapeNames[shape]) + ".json");
            std::ofstream(file) << JsonText(shape);
            files += " " + file.string();
        }
        std::ofstream(dir / "time.js")
            << "const fs = require('fs');\n"
               "const text = fs.readFileSync(process.argv[2], 'utf8');\n"
               "const jsons = process.argv.slice(3).map(f => fs.readFileSync(f, 'utf8'));\n"
               "const best = new Array(1 + jsons.length).fill(Infinity);\n"
               "for (let r = 0; r < 5; ++r) {\n"
               "  let t = process.hrtime.bigint(); const out = text.replace(new RegExp('" << kPattern << "', 'g'), '"
            << kTemplate << "');\n"
               "  best[0] = Math.min(best[0], Number(process.hrtime.bigint() - t)); if (out.length === 42) console.log('');\n"
               "  jsons.forEach((json, i) => {\n"
               "    t = process.hrtime.bigint(); const v = JSON.parse(json);\n"
               "    best[i + 1] = Math.min(best[i + 1], Number(process.hrtime.bigint() - t)); if (v.length === 42) console.log('');\n"
               "  });\n"
               "}\n"
               "console.log(best.join(' '));\n";
        const std::string out = testsupport::Capture("node " + (dir / "time.js").string() + " " +
                                                     (dir / "text.txt").string() + files);
        std::filesystem::remove_all(dir);
        std::vector<double> t;
        const char* p = out.c_str();
        char* end = nullptr;
        for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            t.push_back(v);
            p = end;
        }
        return t.size() == 1 + kJsonShapes ? t : none;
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
    const int shape = static_cast<int>(state.range(0));
    state.SetLabel(kShapeNames[shape]);
    QDObjectBase* json = Member(Library(), "JSON").pObj;
    const RValue parse = Member(json, "parse");
    RValue text = Str(JsonText(shape));
    // One round before the timed ones: the first parse of a run also grows the object and slot pools
    // (fresh pages), which later parses reuse; Node's figure is its best of five rounds, warm too.
    {
        RValue out;
        out.kind = VALUE_UNDEFINED;
        JS_CallFunction(json, &out, static_cast<CScriptRef*>(parse.pObj), 1, &text);
        RValue_ReleaseToUndefined(&out);
        GC_FullCollect();
    }
    for (auto _ : state) {
        RValue out;
        out.kind = VALUE_UNDEFINED;
        JS_CallFunction(json, &out, static_cast<CScriptRef*>(parse.pObj), 1, &text);
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        if (out.Kind() != VALUE_OBJECT) state.SkipWithError("JSON.parse made no object");
        RValue_ReleaseToUndefined(&out);
        GC_FullCollect();  // the parsed values are garbage now; the library stays, held by the global object
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * JsonText(shape).size()));
}

void NodeManual(benchmark::State& state, size_t which, size_t bytes) {
    if (NodeTimes().empty()) {
        state.SkipWithError("node is not installed");
        return;
    }
    for (auto _ : state) state.SetIterationTime(NodeTimes()[which] / 1e9);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
void BM_NodeRegExpReplace(benchmark::State& state) { NodeManual(state, 0, kTextSize); }
void BM_NodeJsonParse(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    state.SetLabel(kShapeNames[shape]);
    NodeManual(state, 1 + static_cast<size_t>(shape), JsonText(shape).size());
}
}  // namespace

BENCHMARK(BM_RegExpReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeRegExpReplace)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
// Ten rounds of each shape after the warm one, each round's values collected before the next.
BENCHMARK(BM_JsonParse)->DenseRange(0, kJsonShapes - 1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeJsonParse)->DenseRange(0, kJsonShapes - 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
