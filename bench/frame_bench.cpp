// Frame pacing of the headless frame loop: 600 frames at 60 fps on the real clock. Reports the
// frame-start jitter (|interval - 1/60 s|) percentiles and the wall time of the 600 frames, against
// a plain std::this_thread::sleep_until loop with absolute deadlines as the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/frame_loop.h"
#include "runner/message_pump.h"
#include "core/timing.h"

namespace {

constexpr int kFrames = 600;
constexpr double kPeriodUs = 1000000.0 / 60.0;

std::vector<int64_t> g_starts;

void Report(benchmark::State& state, const std::vector<int64_t>& starts, double wallUs) {
    std::vector<double> jitter;
    for (size_t i = 1; i < starts.size(); ++i) jitter.push_back(std::fabs(double(starts[i] - starts[i - 1]) - kPeriodUs));
    std::sort(jitter.begin(), jitter.end());
    auto pct = [&](double p) { return jitter[size_t(p * double(jitter.size() - 1))]; };
    state.counters["jitter_p50_us"] = pct(0.50);
    state.counters["jitter_p99_us"] = pct(0.99);
    state.counters["jitter_max_us"] = jitter.back();
    state.counters["wall_s"] = wallUs / 1e6;
    state.counters["wall_err_pct"] = (wallUs / 1e6 - 10.0) / 10.0 * 100.0;
}

void BM_RunFrameHeadless60(benchmark::State& state) {
    // No room runs and no display is open: the frame paces itself to 60 by its sleep alone.
    FrameLoop_ResetState();
    FrameLoop_SetVsyncPacing(false);  // headless: nothing presents, so the sleep paces
    Timing_InitClock();
    Timing_SetSleepMargin(int32_t(state.range(0)));  // ms the coarse wait stops early
    for (auto _ : state) {
        g_starts.clear();
        g_starts.reserve(kFrames + 1);
        Run_SetRunningState(1);
        Run_ResetFrameTimers();
        int64_t t0 = Timing_Time();
        // A frame's own work is next to nothing here: its end is the next frame's start.
        for (int i = 0; i < kFrames; ++i) {
            Run_Frame();
            g_starts.push_back(Timing_Time());
        }
        int64_t t1 = Timing_Time();
        Report(state, g_starts, double(t1 - t0));
    }
    Timing_SetSleepMargin(10);
}
// The default sleep margin (10 ms), and a short one for comparison.
BENCHMARK(BM_RunFrameHeadless60)->Arg(10)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Peer: sleep_until on absolute deadlines of a steady clock.
void BM_StdSleepUntil60(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::vector<int64_t> starts;
        starts.reserve(kFrames);
        auto t0 = Clock::now();
        auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(kPeriodUs));
        for (int i = 0; i < kFrames; ++i) {
            std::this_thread::sleep_until(t0 + period * (i + 1));
            starts.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
        }
        double wall = double(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
        Report(state, starts, wall);
    }
}
BENCHMARK(BM_StdSleepUntil60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
