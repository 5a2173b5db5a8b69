// The built-in game's first room, one step and its drawing, headless: the runner program's own run
// (composition root, start-up, frame loop) on the test clock, so frames never sleep, with the frame's
// step (its event phases and the room's drawing on the null device) timed step by step. Reported: the
// mean over 600 steps after the room's first, and that mean as a fraction of the 16.7 ms frame of a
// 60-steps-per-second game, the budget it has to fit in.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/frame_loop.h"
#include "engine/winmain.h"

namespace {
constexpr int kSteps = 600;
constexpr double kFrameUs = 1e6 / 60.0;

void (*g_step)() = nullptr;
std::vector<double> g_stepUs;

void TimedStep() {
    const auto t0 = std::chrono::steady_clock::now();
    g_step();
    g_stepUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
}

void BM_Room0StepAndDraw(benchmark::State& state) {
    // The room's first step and 600 more: the clock runs to just past them.
    setenv("QD_TEST_CLOCK", std::to_string((kSteps + 1.5) / 60.0).c_str(), 1);
    App_Install();
    FrameHooks hooks = FrameLoop_GetHooks();
    g_step = hooks.doAStep;
    hooks.doAStep = TimedStep;
    FrameLoop_SetHooks(hooks);
    const std::string out = "/tmp/qd_game_bench_" + std::to_string(getpid()) + ".txt";
    std::string a0 = "runner", a1 = "-headless", a2 = "-output", a3 = out;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    for (auto _ : state) {
        g_stepUs.clear();
        g_stepUs.reserve(kSteps + 8);
        WinMain(4, argv);
    }
    unlink(out.c_str());
    if (g_stepUs.size() < size_t(kSteps) + 1) {
        state.SkipWithError("the game ran fewer steps than asked");
        return;
    }
    std::vector<double> steps(g_stepUs.begin() + 1, g_stepUs.begin() + 1 + kSteps);
    double sum = 0;
    for (double us : steps) sum += us;
    const double mean = sum / kSteps;
    std::sort(steps.begin(), steps.end());
    state.counters["steps"] = double(kSteps);
    state.counters["first_step_us"] = g_stepUs[0];
    state.counters["step_draw_mean_us"] = mean;
    state.counters["step_draw_p50_us"] = steps[kSteps / 2];
    state.counters["step_draw_p99_us"] = steps[size_t(kSteps * 99 / 100)];
    state.counters["frame_fraction"] = mean / kFrameUs;
}
// One run: the program's start-up is once per process.
BENCHMARK(BM_Room0StepAndDraw)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace
