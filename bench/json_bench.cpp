// JSON beside json-c on one 5 MB document of records (numbers, strings, flags, nested objects and
// arrays), in the same rounds: json_decode into maps and lists beside json-c's parse (time, and the peak
// of resident memory each adds), json_encode of the decoded maps and JSON.stringify of the JSON.parse'd
// script values beside json-c writing its tree of the same values with the same layout.
// Goals: decode at most 2.0x json-c's parse in time and 2x in peak memory; encode and stringify at most
// 1.5x json-c's write.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "platform/os/os_heap.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "lib/json_value.h"
#include "ratio_rounds.h"
#include "script/runtime_start.h"

namespace {
constexpr size_t kDocumentSize = size_t(5) << 20;

const std::string& Document() {
    static const std::string text = [] {
        std::mt19937 gen(96);
        std::string s = "{\"version\": 3, \"records\": [";
        for (int i = 0; s.size() < kDocumentSize - 200; ++i) {
            if (i) s += ", ";
            s += "{\"id\": " + std::to_string(i) + ", \"name\": \"item " + std::to_string(gen() % 100000) +
                 "\", \"score\": " + std::to_string(gen() % 10000) + "." + std::to_string(gen() % 100) +
                 ", \"alive\": true, \"tags\": [\"a\", \"b/c\"], \"pos\": {\"x\": " + std::to_string(gen() % 1920) +
                 ".5, \"y\": -" + std::to_string(gen() % 1080) + ".25}}";
        }
        return s + "]}";
    }();
    return text;
}

// Resident memory in kB from /proc/self/status ("VmRSS" or "VmHWM").
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':') return std::stol(line.substr(n + 1));
    return 0;
}
// The peak resident memory a call adds (the high-water mark is reset first), and its time.
template <class F>
long PeakKb(F f, double* seconds) {
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS");
    const double t0 = bench_rounds::Seconds();
    f();
    *seconds += bench_rounds::Seconds() - t0;
    return StatusKb("VmHWM") - before;
}

json_object* PeerParse(const std::string& text) {
    json_tokener* tok = json_tokener_new();
    json_object* j = json_tokener_parse_ex(tok, text.c_str(), int(text.size()));
    json_tokener_free(tok);
    return j;
}

void BM_JsonDecodeBesideJsonC(benchmark::State& state) {
    MemoryManager_EnablePools();  // as the runner does at process start, and keeps freed heap in a window
    OS_KeepFreedHeap();
    const std::string& text = Document();
    double ours = 0, theirs = 0;
    long oursKb = 0, theirsKb = 0;
    for (auto _ : state) {
        oursKb = std::max(oursKb, PeakKb([&] {
            if (JSON_DecodeText(text.c_str()) < 0) state.SkipWithError("no map");
        }, &ours));
        DS_FreeAll();
        json_object* j = nullptr;
        theirsKb = std::max(theirsKb, PeakKb([&] { j = PeerParse(text); }, &theirs));
        json_object_put(j);
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["peak_MB"] = double(oursKb) / 1024;
    state.counters["peer_peak_MB"] = double(theirsKb) / 1024;
    state.counters["peak_ratio"] = theirsKb > 0 ? double(oursKb) / double(theirsKb) : 0;
    state.SetLabel("goals: ratio<=2.0, peak_ratio<=2");
}

// json-c writing the tree of the same values (the tree the runner built before it wrote text itself),
// in the same layout and number format.
double PeerWrite(json_object* tree) {
    const double t0 = bench_rounds::Seconds();
    const char* out = json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED);
    benchmark::DoNotOptimize(out);
    return bench_rounds::Seconds() - t0;
}

void BM_JsonEncodeBesideJsonC(benchmark::State& state) {
    const int32_t map = JSON_DecodeText(Document().c_str());
    json_object* tree = JSON_FromMap(DsMap_Lookup(map));
    double ours = 0, theirs = 0, old = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        const double t0 = bench_rounds::Seconds();
        JSON_EncodeMap(map, &text);
        ours += bench_rounds::Seconds() - t0;
        bytes = text.size();
        theirs += PeerWrite(tree);
        // The way the text was made before: json-c's tree of the maps, written, then released.
        const double t1 = bench_rounds::Seconds();
        json_object* built = JSON_FromMap(DsMap_Lookup(map));
        const std::string before = json_object_to_json_string_ext(built, JSON_C_TO_STRING_SPACED);
        json_object_put(built);
        old += bench_rounds::Seconds() - t1;
        if (before != text) state.SkipWithError("the texts differ");
    }
    json_object_put(tree);
    DS_FreeAll();
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["bytes"] = double(bytes);
    state.counters["tree_path_ms"] = old / n * 1e3;
    state.counters["tree_path_ratio"] = theirs > 0 ? old / theirs : 0;
    state.SetLabel("goal: ratio<=1.5");
}

QDObjectBase* Library() {
    static QDObjectBase* global = [] {
        MemoryManager_EnablePools();
        Variable_InitTables(0, 0);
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

RValue Member(QDObjectBase* obj, const char* name) {
    RValue f;
    f.kind = VALUE_UNDEFINED;
    JS_Get(obj, &f, name);
    return f;
}

void BM_JsonStringifyBesideJsonC(benchmark::State& state) {
    QDObjectBase* json = Member(Library(), "JSON").pObj;
    const RValue parse = Member(json, "parse"), stringify = Member(json, "stringify");
    RValue text;
    RValue_InitString(&text, Document().c_str());
    RValue parsed;
    parsed.kind = VALUE_UNDEFINED;
    JS_CallFunction(json, &parsed, static_cast<CScriptRef*>(parse.pObj), 1, &text);
    if (parsed.Kind() != VALUE_OBJECT) {
        state.SkipWithError("JSON.parse made no object");
        return;
    }
    json_object* tree = JSON_FromValue(parsed);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        RValue out;
        out.kind = VALUE_UNDEFINED;
        const double t0 = bench_rounds::Seconds();
        JS_CallFunction(json, &out, static_cast<CScriptRef*>(stringify.pObj), 1, &parsed);
        ours += bench_rounds::Seconds() - t0;
        RValue_ReleaseToUndefined(&out);
        theirs += PeerWrite(tree);
    }
    json_object_put(tree);
    RValue_ReleaseToUndefined(&parsed);
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel("goal: ratio<=1.5");
}
}  // namespace

BENCHMARK(BM_JsonDecodeBesideJsonC)->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonEncodeBesideJsonC)->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonStringifyBesideJsonC)->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })->Iterations(3)->Unit(benchmark::kMillisecond);
