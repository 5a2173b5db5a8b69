// The built-in game's first room, one step and its drawing, headless: the runner program's own start-up
// (composition root, start-up) and its frames without their pacing, so frames never sleep, with the
// frame's step (its event phases and the room's drawing on the null device) timed step by step. Reported: the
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
#include "core/run_state.h"
#include "draw/font.h"
#include "engine/game_step.h"
#include "engine/startup.h"
#include "gfx/frame.h"
#include "input/io_state.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/message_pump.h"
#include "runner/shell_state.h"

namespace {
constexpr int kSteps = 600;
constexpr double kFrameUs = 1e6 / 60.0;

std::vector<double> g_stepUs;

// The frame's begin, the step timed, the frame's end and its present, as the frame loop runs them.
void TimedFrame() {
    Start_Frame();
    Font_NextFrame();
    const auto t0 = std::chrono::steady_clock::now();
    DoAStep();
    g_stepUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    End_Frame(!Run_RoomChangePending());
}

void BM_Room0StepAndDraw(benchmark::State& state) {
    App_Install();
    MessagePump_SetMainThread();
    const std::string out = "/tmp/qd_game_bench_" + std::to_string(getpid()) + ".txt";
    for (auto _ : state) {
        g_stepUs.clear();
        g_stepUs.reserve(kSteps + 8);
        Runner_SetGameFilePath("");  // no game named: the one built into the program
        ParseCommandLineArgs({"-headless", "-output", out});
        PlatformWindow_Init(true);
        Runner_InitRuntime();
        if (Runner_StartUp()) {
            // The room's first step and 600 more.
            for (int i = 0; i <= kSteps && Run_GetRunningState() == 1; ++i) TimedFrame();
        }
        Run_SetRunningState(0);
        Run_EndGame();
        IO_Shutdown();
        ReleaseAllSubsystems();
        Run_FreeState();
        PlatformWindow_Shutdown();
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
