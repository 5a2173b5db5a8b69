// An idle game, headless, at 60 steps a second: how much of a core the runner keeps busy while it waits
// for the next step, and how evenly the steps come (goals: at most 5% of a core, steps 16.7 ms ± 0.5 ms
// apart). The runner program runs a packed game of one room at speed 60 whose one instance prints
// delta_time (the microseconds since the step before) every step; the processor time comes from
// /proc/PID/stat between two moments of the run, after its start. Arguments: the sleep margin in ms
// (0 is the default; 10 shows the polling a margin of whole milliseconds costs).
// And the same game in a window beside the bare SDL2 + OpenGL program (BM_IdleWindowed60VsBare).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr const char* kGame = R"([GEN8]
bytecode_version = 17
major_version = 1
game_name = IdlePace
room_order = 0

[CODE tkl_GlobalScript_init]
asm = init.asm
[CODE tkl_Object_oTick_Step_0]
asm = step.asm

[OBJT oTick]
event = 3 0 tkl_Object_oTick_Step_0

[ROOM rMain]
speed = 60
width = 640
height = 480

[GLOB]
code = tkl_GlobalScript_init
)";
constexpr const char* kInit = "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\n"
                              "call.i room_instance_add argc=4\npopz.v\n";
constexpr const char* kStep = ".builtin delta_time\npush.v $delta_time$\ncall.i show_debug_message argc=1\npopz.v\n";

void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

pid_t Spawn(std::vector<std::string> args, const fs::path& dir) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Processor seconds (user and system) the process has used.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

const fs::path& GameDir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("qd_idle_pace_" + std::to_string(getpid()));
        fs::create_directories(d);
        std::ofstream(d / "game.txt") << kGame;
        std::ofstream(d / "init.asm") << kInit;
        std::ofstream(d / "step.asm") << kStep;
        const pid_t p = Spawn({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, d);
        int st = 0;
        if (p) waitpid(p, &st, 0);
        return d;
    }();
    return dir;
}

void BM_IdleHeadless60(benchmark::State& state) {
    const fs::path& dir = GameDir();
    if (!fs::exists(dir / "game.win")) {
        state.SkipWithError("the packer did not make the game");
        return;
    }
    const int margin = int(state.range(0));
    double cpuShare = 0, meanMs = 0, sdMs = 0, within = 0, worstMs = 0;
    for (auto _ : state) {
        fs::remove(dir / "out.txt");
        const pid_t pid = Spawn({QD_BINARY_DIR "/runner", "-headless", "-sleepmargin", std::to_string(margin), "-game",
                                 "game.win", "-output", "out.txt"},
                                dir);
        if (!pid) {
            state.SkipWithError("the runner did not start");
            return;
        }
        SleepMs(700);  // past the start
        using Clock = std::chrono::steady_clock;
        const double cpu0 = CpuSeconds(pid);
        const Clock::time_point t0 = Clock::now();
        SleepMs(4000);
        const double cpu1 = CpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        kill(pid, SIGTERM);
        int st = 0;
        waitpid(pid, &st, 0);
        cpuShare = (cpu1 - cpu0) / wall;

        std::ifstream out(dir / "out.txt");
        std::vector<double> gaps;
        std::string line;
        while (std::getline(out, line))
            if (!line.empty() && line[0] >= '0' && line[0] <= '9') gaps.push_back(std::atof(line.c_str()) / 1000.0);
        // The first steps include the start.
        if (gaps.size() > 30) gaps.erase(gaps.begin(), gaps.begin() + 30);
        if (gaps.empty()) {
            state.SkipWithError("no step was printed");
            return;
        }
        double sum = 0, sq = 0;
        int near = 0;
        worstMs = 0;
        for (double g : gaps) {
            sum += g;
            if (std::fabs(g - 1000.0 / 60.0) <= 0.5) ++near;
            worstMs = std::max(worstMs, std::fabs(g - 1000.0 / 60.0));
        }
        meanMs = sum / double(gaps.size());
        for (double g : gaps) sq += (g - meanMs) * (g - meanMs);
        sdMs = std::sqrt(sq / double(gaps.size()));
        within = double(near) / double(gaps.size());
    }
    state.counters["cpu_pct"] = cpuShare * 100.0;
    state.counters["step_mean_ms"] = meanMs;
    state.counters["step_sd_ms"] = sdMs;
    state.counters["within_0.5ms_pct"] = within * 100.0;
    state.counters["worst_dev_ms"] = worstMs;
}
BENCHMARK(BM_IdleHeadless60)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Processor share of a process over four seconds after the first 0.7 s (its start), then it is ended.
double CpuShareOfRun(pid_t pid) {
    SleepMs(700);
    const double cpu0 = CpuSeconds(pid);
    const auto t0 = std::chrono::steady_clock::now();
    SleepMs(4000);
    const double cpu1 = CpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    return (cpu1 - cpu0) / wall;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The same idle game in a 640 x 480 window beside the floor of a windowed program on the same rasteriser
// (peers/bare_gl.c idle: SDL2, an OpenGL 3.3 context, clear and swap 60 times a second, nothing else).
// Both processes' processor time counts every thread (the software rasteriser's too); the display
// server's does not count for either. Three rounds, bare then ours; figures are the medians. Goal: at
// most 1.3x the bare program's share.
void BM_IdleWindowed60VsBare(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run (scripts/run_benches.sh)");
        return;
    }
    const fs::path& dir = GameDir();
    if (!fs::exists(dir / "game.win")) {
        state.SkipWithError("the packer did not make the game");
        return;
    }
    std::vector<double> bare, ours;
    for (auto _ : state) {
        const pid_t b = Spawn({QD_BINARY_DIR "/bench/peers/bare_gl", "idle", "640", "480"}, dir);
        if (!b) {
            state.SkipWithError("the bare program did not start");
            return;
        }
        bare.push_back(CpuShareOfRun(b));
        const pid_t r = Spawn({QD_BINARY_DIR "/runner", "-game", "game.win", "-output", "out.txt"}, dir);
        if (!r) {
            state.SkipWithError("the runner did not start");
            return;
        }
        ours.push_back(CpuShareOfRun(r));
    }
    state.counters["bare_cpu_pct"] = Median(bare) * 100.0;
    state.counters["ours_cpu_pct"] = Median(ours) * 100.0;
    state.counters["ratio"] = Median(bare) > 0 ? Median(ours) / Median(bare) : 0;
}
BENCHMARK(BM_IdleWindowed60VsBare)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace
