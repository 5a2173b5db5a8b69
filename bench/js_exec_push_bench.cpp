// RegExp.prototype.exec scanning a text with a global pattern (a script's match loop: exec until null,
// one result Array per match) over a text of n and of 4n bytes, and pushing a million numbers onto an
// empty Array one call at a time, beside Node without its JIT (node --jitless) running the same script on
// the same text in the same run (Node times its own loops with process.hrtime; its figures come out as
// manual times, the best of five rounds). Goals: the scan within 1.0x of Node and 4x the text within 4.4x
// the time of n (the scan is linear in the text); push within 1.0x of Node.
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
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/runtime_start.h"
#include "support/process_output.h"

namespace {
constexpr size_t kScanBytes = 1 << 18;  // n; the larger scan is 4n
constexpr const char* kPattern = "[0-9]+";
constexpr int kPushes = 1000000;

QDObjectBase* Library() {
    static QDObjectBase* global = [] {
        MemoryManager_EnablePools();  // as the runner does at process start
        Variable_InitTables(0, 0);
        // Script objects exist only in games whose header turns the collector on: the library runs with it.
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

// Words and numbers, one number in every few words, `bytes` long.
std::string ScanText(size_t bytes) {
    std::mt19937 gen(20261216);
    std::string s;
    while (s.size() < bytes) {
        s += (gen() % 4 == 0) ? std::to_string(gen() % 100000) : std::string("word") + char('a' + gen() % 26);
        s += ' ';
    }
    s.resize(bytes);
    return s;
}

const std::string& Text(int times) {
    static const std::string n = ScanText(kScanBytes), n4 = ScanText(4 * kScanBytes);
    return times == 4 ? n4 : n;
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

// node --jitless's best times (ns) over five rounds: the scan of n, of 4n, then the pushes; empty without node.
const std::vector<double>& NodeTimes() {
    static const std::vector<double> times = [] {
        std::vector<double> none;
        if (testsupport::Capture("command -v node 2>/dev/null").empty()) return none;
        const auto dir = std::filesystem::temp_directory_path() / ("js_exec_push_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "n.txt") << Text(1);
        std::ofstream(dir / "n4.txt") << Text(4);
        std::ofstream(dir / "time.js")
            << "const fs = require('fs');\n"
               "const texts = [fs.readFileSync(process.argv[2], 'latin1'), fs.readFileSync(process.argv[3], 'latin1')];\n"
               "const best = [Infinity, Infinity, Infinity];\n"
               "for (let r = 0; r < 5; ++r) {\n"
               "  texts.forEach((text, i) => {\n"
               "    const rx = new RegExp('" << kPattern << "', 'g'); let count = 0, m;\n"
               "    const t = process.hrtime.bigint();\n"
               "    while ((m = rx.exec(text)) !== null) count += m[0].length;\n"
               "    best[i] = Math.min(best[i], Number(process.hrtime.bigint() - t)); if (count === 42) console.log('');\n"
               "  });\n"
               "  const t = process.hrtime.bigint(); const a = [];\n"
               "  for (let i = 0; i < " << kPushes << "; ++i) a.push(i);\n"
               "  best[2] = Math.min(best[2], Number(process.hrtime.bigint() - t)); if (a.length === 42) console.log('');\n"
               "}\n"
               "console.log(best.join(' '));\n";
        const std::string out = testsupport::Capture("node --jitless " + (dir / "time.js").string() + " " +
                                                     (dir / "n.txt").string() + " " + (dir / "n4.txt").string());
        std::filesystem::remove_all(dir);
        std::vector<double> t;
        const char* p = out.c_str();
        char* end = nullptr;
        for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            t.push_back(v);
            p = end;
        }
        return t.size() == 3 ? t : none;
    }();
    return times;
}

// range(0) is 1 or 4: the text is n or 4n bytes.
void BM_ExecScan(benchmark::State& state) {
    const int times = static_cast<int>(state.range(0));
    state.SetLabel(times == 4 ? "4n" : "n");
    Library();
    RValue subject = Str(Text(times));
    const auto scan = [&subject] {
        const RValue rx = Construct("RegExp", {Str(kPattern), Str("g")});
        auto* exec = static_cast<CScriptRef*>(Member(rx.pObj, "exec").pObj);
        size_t found = 0;
        for (;;) {
            RValue m;
            m.kind = VALUE_UNDEFINED;
            JS_CallFunction(rx.pObj, &m, exec, 1, &subject);
            if (m.Kind() != VALUE_OBJECT) break;
            ++found;
        }
        return found;
    };
    // One round before the timed ones: the first scan of a size also grows the object and slot pools
    // (fresh pages), which later scans reuse; Node's figure is its best of five rounds, warm too.
    scan();
    GC_FullCollect();
    size_t matches = 0;
    for (auto _ : state) {
        matches = scan();
        state.PauseTiming();
        GC_FullCollect();  // the match Arrays are garbage now
        state.ResumeTiming();
    }
    if (matches == 0) state.SkipWithError("the scan found nothing");
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text(times).size()));
}

void BM_ArrayPush(benchmark::State& state) {
    Library();
    for (auto _ : state) {
        RValue arr;
        JS_CreateArray(&arr, 0);
        auto* push = static_cast<CScriptRef*>(Member(arr.pObj, "push").pObj);
        RValue out, arg;
        for (int i = 0; i < kPushes; ++i) {
            arg.val = i;
            JS_CallFunction(arr.pObj, &out, push, 1, &arg);
        }
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        if (out.val != kPushes) state.SkipWithError("push returned the wrong length");
        RValue_ReleaseToUndefined(&arr);
        GC_FullCollect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPushes);
}

void NodeManual(benchmark::State& state, size_t which) {
    const std::vector<double>& t = NodeTimes();
    if (t.empty()) {
        state.SkipWithError("node is not installed");
        return;
    }
    for (auto _ : state) state.SetIterationTime(t[which] / 1e9);
}

void BM_NodeJitlessExecScan(benchmark::State& state) {
    const int times = static_cast<int>(state.range(0));
    state.SetLabel(times == 4 ? "4n" : "n");
    NodeManual(state, times == 4 ? 1 : 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text(times).size()));
}

void BM_NodeJitlessArrayPush(benchmark::State& state) {
    NodeManual(state, 2);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPushes);
}
}  // namespace

BENCHMARK(BM_ExecScan)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeJitlessExecScan)->Arg(1)->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeJitlessArrayPush)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
