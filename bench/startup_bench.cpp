// Start-up of a run up to "game prepared" (runtime initialisation, loading and both chunk passes of
// a 100 KB writer-made asset file, preparation) and its release, against the peer: only reading the
// same file whole into memory.
//
// And the whole program: the runner started with no game argument (the built-in game) until its first
// frame is shown, beside LOVE 11.4 starting the smallest game that shows one frame (bench/peers/start/),
// each a child process timed from its start to its exit, with its peak resident size (goals: at most
// 0.25x the time, at most 0.5x the memory). They need a display (run_benches.sh runs them under xvfb)
// and `love` (scripts/setup.sh --bench).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "packer/lib/asset_writer.h"
#include "runner/command_line.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "engine/startup.h"

namespace {
void Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

// About 100 KB: 300 code entries that each read a variable and call a built-in, 600 strings,
// 300 variables, 300 scripts and 500 texture-page items.
const std::string& GameFile() {
    static const std::string path = [] {
        packer::AssetWriter w;
        w.header.gameName = "Bench";
        w.variInstances = 300;
        w.writeOptions = true;
        for (int i = 0; i < 600; ++i) w.StringIndex("string number " + std::to_string(i) + " of the bench game");
        for (int i = 0; i < 300; ++i) {
            const std::string var = "var_" + std::to_string(i);
            w.AddVariable({var, -1, i});
            packer::CodeSpec c;
            c.name = "tkl_Script_s" + std::to_string(i);
            // push.v self.var; call show_debug_message(1); popz.v
            c.bytecode = {0xFF, 0xFF, 0x05, 0xC0, 0, 0, 0, 0xA0, 0x01, 0x00, 0x02, 0xD9, 0, 0, 0, 0,
                          0x00, 0x00, 0x05, 0x9E};
            c.bytecode.resize(88, 0);  // padding to the size of a real body
            c.varRefs = {{0, var}};
            c.funcRefs = {{8, "show_debug_message"}};
            const int code = w.AddCode(c);
            w.AddScript("s" + std::to_string(i), code);
        }
        for (int i = 0; i < 500; ++i) w.AddTexturePageItem({});
        const std::string p = "/tmp/qd_startup_bench_" + std::to_string(getpid()) + ".win";
        w.WriteFile(p);
        return p;
    }();
    return path;
}

struct Quiet {
    DummyConsole dummy;
    Quiet() {
        g_Headless = true;
        MainConsole = DebugConsole = QuietConsole = &dummy;
        TKLFamily_Set(TKL_MISC, [] { Function_Add("show_debug_message", Noop, 1, 0); });
    }
};

void BM_StartUpToGamePrepared(benchmark::State& state) {
    static Quiet quiet;
    const std::string& path = GameFile();
    for (auto _ : state) {
        g_GameFilePath = path;
        Runner_InitRuntime();
        if (!Runner_StartUp()) state.SkipWithError("start-up failed");
        Run_SetRunningState(0);
        ReleaseAllSubsystems();
        Run_FreeState();
    }
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    state.counters["file_bytes"] = double(ftell(f));
    fclose(f);
}
BENCHMARK(BM_StartUpToGamePrepared)->Unit(benchmark::kMillisecond);

void BM_Peer_ReadFileWhole(benchmark::State& state) {
    const std::string& path = GameFile();
    std::vector<char> buffer;
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        fseek(f, 0, SEEK_END);
        buffer.resize(size_t(ftell(f)));
        fseek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(fread(buffer.data(), 1, buffer.size(), f));
        fclose(f);
    }
}
BENCHMARK(BM_Peer_ReadFileWhole)->Unit(benchmark::kMillisecond);

// ---- the whole program beside LOVE ----

struct ChildRun {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Starts argv with extra environment entries, waits for it and reads its peak resident size.
ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> a, ev;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) ev.push_back(const_cast<char*>(s.c_str()));
    ev.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    ChildRun r;
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), ev.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    int status = 0;
    struct rusage use {};
    wait4(pid, &status, 0, &use);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakKb = use.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

void TimeChild(benchmark::State& state, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run (scripts/run_benches.sh)");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        const ChildRun r = RunChild(argv, env);
        if (r.status != 0) {
            state.SkipWithError(("the child ended with status " + std::to_string(r.status)).c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peakKb);
    }
    state.counters["peak_rss_kb"] = double(peak);
}

// The built-in game: the test clock ends the run in its first step, after that step has drawn the
// first frame (the game's end then skips handing it to the window, a swap that costs next to nothing).
void BM_Runner_StartToFirstFrame(benchmark::State& state) {
    TimeChild(state, {QD_BINARY_DIR "/runner", "-output", "/dev/null"}, {"QD_TEST_CLOCK=0.000001"});
}
BENCHMARK(BM_Runner_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Peer_Love_StartToFirstFrame(benchmark::State& state) {
    TimeChild(state, {"love", QD_SOURCE_DIR "/bench/peers/start"}, {});
}
BENCHMARK(BM_Peer_Love_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// LOVE without its audio modules, as the runner opens no sound device.
void BM_Peer_LoveNoAudio_StartToFirstFrame(benchmark::State& state) {
    TimeChild(state, {"love", QD_SOURCE_DIR "/bench/peers/start"}, {"LOVE_PEER_NO_AUDIO=1"});
}
BENCHMARK(BM_Peer_LoveNoAudio_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
}  // namespace
