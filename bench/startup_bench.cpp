// Start-up of a run up to "game prepared" (runtime initialisation, loading and both chunk passes of
// a 100 KB writer-made asset file, preparation) and its release, against the peer: only reading the
// same file whole into memory.
//
// And the whole program: the runner started with no game argument (the built-in game), timed from its
// launch to its first frame shown, with its peak resident size, beside the floor of a windowed program
// on this driver (peers/bare_gl.c: SDL2 opens a window of the game's size with an OpenGL 3.3 core
// context, clears it and swaps once), the same program drawing one sprite (the floor of a program that
// draws) and, when installed, LOVE 11.4 starting its bunnymark
// (bench/peers/bunnymark/). Every clock stops at the same finish line: the line each child prints once
// its first frame has been handed to the window (the runner prints it under QD_END_AFTER_FIRST_FRAME=1,
// right after its first presenting swap). And the built-in game's peak resident size headless. They need
// a display (run_benches.sh runs them under xvfb) and, for LOVE, `love` (scripts/setup.sh --bench).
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
#include <cstring>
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
            w.AddScript(std::string("s").append(std::to_string(i)), code);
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
        Runner_SetHeadless(true);
        Console_SetMain(&dummy);
        Console_SetDebug(&dummy);
        Console_SetQuiet(&dummy);
    }
};

void BM_StartUpToGamePrepared(benchmark::State& state) {
    static Quiet quiet;
    const std::string& path = GameFile();
    for (auto _ : state) {
        Runner_SetGameFilePath(path);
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
    double firstFrame = 0;  // seconds from the spawn to the child's first-frame line, 0 when none came
    long peakKb = 0;
    int status = -1;
};

// Starts argv with extra environment entries and its standard output on a pipe, times the first line
// that holds `marker`, reads the rest, waits for the child and reads its peak resident size.
ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                  const char* marker) {
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> a, ev;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) ev.push_back(const_cast<char*>(s.c_str()));
    ev.push_back(nullptr);
    ChildRun r;
    int out[2];
    if (pipe(out) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return r;
    }
    FILE* in = fdopen(out[0], "r");
    char line[512];
    while (in && std::fgets(line, sizeof line, in))
        if (r.firstFrame == 0 && std::strstr(line, marker))
            r.firstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (in) fclose(in);
    int status = 0;
    struct rusage use {};
    wait4(pid, &status, 0, &use);
    r.peakKb = use.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The built-in game headless: the test clock ends the run in its first step, and the run's end prints
// "test clock: ...".
const std::vector<std::string> kRunner = {QD_BINARY_DIR "/runner"};
const std::vector<std::string> kRunnerEnv = {"QD_TEST_CLOCK=0.000001"};
constexpr const char* kRunnerMarker = "test clock:";

// In a window: the run ends right after its first frame has been shown, which it announces. The
// runner keeps its linked GL programs in the user's cache folder: every round after the first finds
// them there. The same start with that store switched off is timed beside it (as a start whose store
// holds nothing, without the cost of filling it).
const std::vector<std::string> kRunnerFirstFrameEnv = {"QD_END_AFTER_FIRST_FRAME=1"};
const std::vector<std::string> kRunnerNoStoreEnv = {"QD_END_AFTER_FIRST_FRAME=1", "QD_NO_PROGRAM_CACHE=1"};
constexpr const char* kFirstFrameMarker = "first frame shown";
// The built-in game's window size (src/game/assets/game.txt): the floor opens the same.
const std::vector<std::string> kBare = {QD_BINARY_DIR "/bench/peers/bare_gl", "first-frame", "960", "540"};
// The floor of a program that draws: the same with one textured, blended quad after the clear. On the
// software rasteriser the first draw alone costs tens of milliseconds and over 20 MiB (shader compiles,
// the binning threads' memory), which the clear-only floor never pays.
const std::vector<std::string> kSprite = {QD_BINARY_DIR "/bench/peers/bare_gl", "first-sprite", "960", "540"};

// Launch to first frame shown and peak resident size of the built-in game in a window, beside the bare
// SDL2 + OpenGL 3.3 program, the same program drawing one sprite, and LOVE 11.4 starting its bunnymark
// (peers/bunnymark, 1,000 bunnies, which prints "first frame" after presenting its first frame and quits),
// in turn in each round. Goals: at most 1.15x the bare program's time, at most the bare program's peak
// plus 25 MiB. Figures are the rounds' medians.
void BM_StartToFirstFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run (scripts/run_benches.sh)");
        return;
    }
    const bool withLove = std::system("command -v love >/dev/null 2>&1") == 0;
    const std::vector<std::string> love = {"love", QD_SOURCE_DIR "/bench/peers/bunnymark", "1000", "26", "37", "0"};
    std::vector<double> bareS, bareKb, spriteS, spriteKb, loveS, loveKb, oursS, oursKb, offS, offKb;
    for (auto _ : state) {
        const ChildRun b = RunChild(kBare, {}, kFirstFrameMarker);
        // The two starts of the runner take turns at following the bare program: the start right
        // after it is slower (the display is still ending the bare program's window).
        const bool storeFirst = bareS.size() % 2 == 0;
        ChildRun o, n;
        if (storeFirst) o = RunChild(kRunner, kRunnerFirstFrameEnv, kFirstFrameMarker);
        n = RunChild(kRunner, kRunnerNoStoreEnv, kFirstFrameMarker);
        if (!storeFirst) o = RunChild(kRunner, kRunnerFirstFrameEnv, kFirstFrameMarker);
        if (b.status != 0 || b.firstFrame == 0 || o.status != 0 || o.firstFrame == 0 || n.status != 0 ||
            n.firstFrame == 0) {
            state.SkipWithError(b.firstFrame == 0 ? "the bare program showed no first frame"
                                                  : "the runner showed no first frame");
            return;
        }
        const ChildRun sp = RunChild(kSprite, {}, kFirstFrameMarker);
        if (sp.status != 0 || sp.firstFrame == 0) {
            state.SkipWithError("the bare program drawing a sprite showed no first frame");
            return;
        }
        spriteS.push_back(sp.firstFrame);
        spriteKb.push_back(double(sp.peakKb));
        offS.push_back(n.firstFrame);
        offKb.push_back(double(n.peakKb));
        bareS.push_back(b.firstFrame);
        bareKb.push_back(double(b.peakKb));
        oursS.push_back(o.firstFrame);
        oursKb.push_back(double(o.peakKb));
        if (withLove) {
            const ChildRun l = RunChild(love, {}, "first frame");
            if (l.status != 0 || l.firstFrame == 0) {
                state.SkipWithError("LOVE showed no first frame");
                return;
            }
            loveS.push_back(l.firstFrame);
            loveKb.push_back(double(l.peakKb));
        }
        state.SetIterationTime(o.firstFrame);
    }
    state.counters["ours_first_frame_ms"] = Median(oursS) * 1e3;
    state.counters["bare_first_frame_ms"] = Median(bareS) * 1e3;
    state.counters["time_ratio_bare"] = Median(oursS) / Median(bareS);
    state.counters["ours_peak_mib"] = Median(oursKb) / 1024;
    state.counters["bare_peak_mib"] = Median(bareKb) / 1024;
    state.counters["peak_over_bare_mib"] = (Median(oursKb) - Median(bareKb)) / 1024;
    state.counters["sprite_first_frame_ms"] = Median(spriteS) * 1e3;
    state.counters["time_ratio_sprite"] = Median(oursS) / Median(spriteS);
    state.counters["sprite_peak_mib"] = Median(spriteKb) / 1024;
    state.counters["peak_over_sprite_mib"] = (Median(oursKb) - Median(spriteKb)) / 1024;
    state.counters["no_store_first_frame_ms"] = Median(offS) * 1e3;
    state.counters["no_store_time_ratio_bare"] = Median(offS) / Median(bareS);
    state.counters["no_store_peak_over_bare_mib"] = (Median(offKb) - Median(bareKb)) / 1024;
    if (withLove) {
        state.counters["love_first_frame_ms"] = Median(loveS) * 1e3;
        state.counters["time_ratio_love"] = Median(oursS) / Median(loveS);
        state.counters["love_peak_mib"] = Median(loveKb) / 1024;
        state.counters["memory_ratio_love"] = Median(oursKb) / Median(loveKb);
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The built-in game headless to the end of its first step: its peak resident size (goal: 25 MiB).
void BM_Runner_HeadlessPeakMemory(benchmark::State& state) {
    std::vector<std::string> argv = kRunner;
    // Headless, the main console goes to the -output file only.
    argv.insert(argv.end(), {"-headless", "-output", "/dev/stdout"});
    std::vector<double> kb;
    for (auto _ : state) {
        const ChildRun r = RunChild(argv, kRunnerEnv, kRunnerMarker);
        if (r.status != 0 || r.firstFrame == 0) {
            state.SkipWithError(("the runner ended with status " + std::to_string(r.status)).c_str());
            return;
        }
        kb.push_back(double(r.peakKb));
        state.SetIterationTime(r.firstFrame);
    }
    state.counters["peak_mib"] = Median(kb) / 1024;
}
BENCHMARK(BM_Runner_HeadlessPeakMemory)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace
