// The script library's per-call work beside Node without its JIT (node --jitless) running the same script
// in the same run, one row per piece of work:
// - a global RegExp's exec scanning a text until null (one result Array per match), over n and 4n bytes;
// - a non-global exec on a 13-byte text, 2x10^5 calls (each match makes a new Array);
// - 2x10^5 empty Arrays (`[]`);
// - a million pushes onto an empty Array, one call at a time.
// Each row runs in rounds (bench/ratio_rounds.h): in every round our side runs the work once warm (after
// one untimed run), then Node runs the same script, so the two sides alternate. Our time is the thread's
// CPU time and includes a full collection of the garbage the work left (Node's includes its own
// collector's); Node's is the shortest of three warm runs timed with process.hrtime (on a loaded machine
// the shortest wall time is the one least cut by other programs; its CPU-time figures here come in coarse
// steps). Each row prints ms, peer_ms and ratio beside its goal: scan at most 1.0x and 4n at most 4.4x the
// time of n (growth), exec and empty Arrays at most 2.0x, push at most 1.0x.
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
#include "ratio_rounds.h"
#include "script/runtime_start.h"
#include "support/process_output.h"

namespace {
constexpr size_t kScanBytes = 1 << 18;  // n; the larger scan is 4n
constexpr const char* kPattern = "[0-9]+";
constexpr const char* kShortPattern = "([a-z]+) ([0-9]+)";
constexpr const char* kShortText = "abc 123 def 4";  // 13 bytes
constexpr int kShortExecs = 200000;
constexpr int kEmptyArrays = 200000;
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

// ---- Node's side: one script, the row named on its command line, run once untimed and once timed ----

const char kNodeScript[] =
    "const fs = require('fs');\n"
    "const row = process.argv[2];\n"
    "const text = process.argv[3] ? fs.readFileSync(process.argv[3], 'latin1') : '';\n"
    "let sink = 0;\n"
    "const work = {\n"
    "  scan() { const rx = new RegExp(PATTERN, 'g'); let m;\n"
    "    while ((m = rx.exec(text)) !== null) sink += m[0].length; },\n"
    "  exec() { const rx = new RegExp(SHORT_PATTERN); const s = SHORT_TEXT;\n"
    "    for (let i = 0; i < SHORT_EXECS; ++i) sink += rx.exec(s).index; },\n"
    "  arrays() { let a; for (let i = 0; i < EMPTY_ARRAYS; ++i) a = []; sink += a.length; },\n"
    "  push() { const a = []; for (let i = 0; i < PUSHES; ++i) a.push(i); sink += a.length; },\n"
    "}[row];\n"
    "work();\n"
    "let best = Infinity;\n"
    "for (let r = 0; r < 3; ++r) {\n"
    "  const t = process.hrtime.bigint();\n"
    "  work();\n"
    "  best = Math.min(best, Number(process.hrtime.bigint() - t));\n"
    "}\n"
    "if (sink === 42) console.log('');\n"
    "console.log(best);\n";

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

struct NodePeer {
    std::filesystem::path dir;
    bool present = false;
    NodePeer() {
        present = !testsupport::Capture("command -v node 2>/dev/null").empty();
        if (!present) return;
        dir = std::filesystem::temp_directory_path() / ("js_exec_push_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "n.txt") << Text(1);
        std::ofstream(dir / "n4.txt") << Text(4);
        std::string script = kNodeScript;
        script = Replace(script, "SHORT_PATTERN", "'" + std::string(kShortPattern) + "'");
        script = Replace(script, "PATTERN", "'" + std::string(kPattern) + "'");
        script = Replace(script, "SHORT_TEXT", "'" + std::string(kShortText) + "'");
        script = Replace(script, "SHORT_EXECS", std::to_string(kShortExecs));
        script = Replace(script, "EMPTY_ARRAYS", std::to_string(kEmptyArrays));
        script = Replace(script, "PUSHES", std::to_string(kPushes));
        std::ofstream(dir / "time.js") << script;
    }
    ~NodePeer() {
        if (present) std::filesystem::remove_all(dir);
    }
    // Seconds of one warm run of the row (negative when node is missing or failed).
    double Seconds(const std::string& row, const std::string& textFile = "") const {
        if (!present) return -1;
        const std::string out = testsupport::Capture("node --jitless " + (dir / "time.js").string() + " " + row +
                                                     (textFile.empty() ? "" : " " + (dir / textFile).string()));
        char* end = nullptr;
        const double ns = std::strtod(out.c_str(), &end);
        return end == out.c_str() ? -1 : ns * 1e-9;
    }
};

const NodePeer& Node() {
    static const NodePeer peer;
    return peer;
}

// Our side's seconds of one warm run of work, with the collection of what it left.
template <class Work>
double OurSeconds(Work&& work) {
    work();
    GC_FullCollect();
    const double t0 = bench_rounds::Seconds();
    work();
    GC_FullCollect();
    return bench_rounds::Seconds() - t0;
}

// One round per iteration: ours, then Node's; the counters are the round means. afterRound runs after our
// side of each round (outside its time).
template <class Work, class AfterRound>
void Rounds(benchmark::State& state, const char* goal, const std::string& row, const std::string& textFile, Work&& work,
            AfterRound&& afterRound) {
    Library();
    if (!Node().present) {
        state.SkipWithError("node is not installed");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += OurSeconds(work);
        afterRound();
        const double t = Node().Seconds(row, textFile);
        if (t < 0) {
            state.SkipWithError("node gave no time");
            return;
        }
        theirs += t;
    }
    const double n = double(state.iterations());
    state.counters["ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel(goal);
}
template <class Work>
void Rounds(benchmark::State& state, const char* goal, const std::string& row, const std::string& textFile, Work&& work) {
    Rounds(state, goal, row, textFile, work, [] {});
}

size_t Scan(const RValue& subject) {
    const RValue rx = Construct("RegExp", {Str(kPattern), Str("g")});
    auto* exec = static_cast<CScriptRef*>(Member(rx.pObj, "exec").pObj);
    RValue arg = subject;
    size_t found = 0;
    for (;;) {
        RValue m;
        m.kind = VALUE_UNDEFINED;
        JS_CallFunction(rx.pObj, &m, exec, 1, &arg);
        if (m.Kind() != VALUE_OBJECT) break;
        ++found;
    }
    return found;
}

void BM_ExecScan(benchmark::State& state) {
    const RValue subject = Str(Text(1));
    size_t matches = 0;
    Rounds(state, "goal: ratio<=1.0", "scan", "n.txt", [&] { matches = Scan(subject); });
    if (state.error_occurred()) return;
    if (matches == 0) state.SkipWithError("the scan found nothing");
    state.counters["matches"] = static_cast<double>(matches);
}

// The 4n text, with our growth: the time of 4n over the time of n, both scanned warm in each round.
void BM_ExecScan4n(benchmark::State& state) {
    const RValue n = Str(Text(1)), n4 = Str(Text(4));
    double small = 0, large = 0;
    size_t matches = 0;
    Rounds(state, "goals: ratio<=1.0, growth<=4.4", "scan", "n4.txt", [&] { matches = Scan(n4); },
           [&] {
               large += OurSeconds([&] { Scan(n4); });
               small += OurSeconds([&] { Scan(n); });
           });
    if (state.error_occurred()) return;
    state.counters["growth"] = small > 0 ? large / small : 0;
    state.counters["matches"] = static_cast<double>(matches);
}

void BM_ExecShortText(benchmark::State& state) {
    const RValue rx = Construct("RegExp", {Str(kShortPattern)});
    Library()->AddRValue("[[bench rx]]", &rx, 0);  // kept from the collections between rounds
    auto* exec = static_cast<CScriptRef*>(Member(rx.pObj, "exec").pObj);
    RValue subject = Str(kShortText);
    double sum = 0;
    Rounds(state, "goal: ratio<=2.0", "exec", "", [&] {
        for (int i = 0; i < kShortExecs; ++i) {
            RValue m;
            m.kind = VALUE_UNDEFINED;
            JS_CallFunction(rx.pObj, &m, exec, 1, &subject);
            RValue index = Member(m.pObj, "index");
            sum += index.val;
        }
    });
    benchmark::DoNotOptimize(sum);
}

void BM_EmptyArrays(benchmark::State& state) {
    Rounds(state, "goal: ratio<=2.0", "arrays", "", [] {
        for (int i = 0; i < kEmptyArrays; ++i) {
            RValue a;
            JS_CreateArray(&a, 0);
            benchmark::DoNotOptimize(a.pObj);
        }
    });
}

void BM_ArrayPush(benchmark::State& state) {
    int64_t length = 0;
    Rounds(state, "goal: ratio<=1.0", "push", "", [&] {
        RValue arr;
        JS_CreateArray(&arr, 0);
        auto* push = static_cast<CScriptRef*>(Member(arr.pObj, "push").pObj);
        RValue out, arg;
        for (int i = 0; i < kPushes; ++i) {
            arg.val = i;
            JS_CallFunction(arr.pObj, &out, push, 1, &arg);
        }
        length = static_cast<int64_t>(out.val);
        RValue_ReleaseToUndefined(&arr);
    });
    if (!state.error_occurred() && length != kPushes) state.SkipWithError("push returned the wrong length");
}

template <class B>
void AsRounds(B* b) {
    bench_rounds::Rounds(b)->Iterations(1)->Unit(benchmark::kMillisecond);
}
}  // namespace

BENCHMARK(BM_ExecScan)->Apply(AsRounds<benchmark::internal::Benchmark>);
BENCHMARK(BM_ExecScan4n)->Apply(AsRounds<benchmark::internal::Benchmark>);
BENCHMARK(BM_ExecShortText)->Apply(AsRounds<benchmark::internal::Benchmark>);
BENCHMARK(BM_EmptyArrays)->Apply(AsRounds<benchmark::internal::Benchmark>);
BENCHMARK(BM_ArrayPush)->Apply(AsRounds<benchmark::internal::Benchmark>);
