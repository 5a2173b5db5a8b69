// Input per step: the frame start while a recording is played back, beside a plain fread + memcpy of the
// same snapshots; and the gesture driver with ten devices down and moving, beside the same frame's input
// work without it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "input/gestures.h"
#include "input/io_recording.h"
#include "input/io_state.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "core/timing.h"

namespace {
constexpr int kSnapshots = 2000;

// A recording of kSnapshots varied steps, written once per process.
const std::string& RecordingFile() {
    static std::string path;
    if (!path.empty()) return path;
    path = "/tmp/qd_input_bench_" + std::to_string(getpid()) + ".rec";
    FILE* f = std::fopen(path.c_str(), "wb");
    SIOState s{};
    uint8_t bytes[kIOSnapshotSize];
    for (int i = 0; i < kSnapshots; ++i) {
        s.keyDown[i % 256] ^= 1;
        s.keyPressed[(i * 7) % 256] = 1;
        s.keyboardString[i % 1024] = uint16_t('a' + i % 26);
        s.windowX = i;
        s.windowY = -i;
        IO_EncodeSnapshot(s, bytes);
        std::fwrite(bytes, 1, sizeof bytes, f);
    }
    std::fclose(f);
    std::atexit([] { std::remove(path.c_str()); });
    return path;
}

void BM_StartFramePlayback(benchmark::State& state) {
    CommandLine_SetRecordFile("");
    CommandLine_SetPlaybackFile(RecordingFile());
    IO_Init();
    int n = 0;
    for (auto _ : state) {
        if (n++ == kSnapshots) {
            state.PauseTiming();
            IO_Init();  // the file is exhausted: start it again
            n = 1;
            state.ResumeTiming();
        }
        IO_StartFrame();
        benchmark::DoNotOptimize(IO_Data().state.windowX);
    }
    IO_Shutdown();
    CommandLine_SetPlaybackFile("");
}
BENCHMARK(BM_StartFramePlayback);

// The peer: one fread of a snapshot and a memcpy of it over a state of the same size.
void BM_FreadMemcpyPeer(benchmark::State& state) {
    FILE* f = std::fopen(RecordingFile().c_str(), "rb");
    uint8_t bytes[kIOSnapshotSize];
    static uint8_t target[kIOSnapshotSize];
    int n = 0;
    for (auto _ : state) {
        if (n++ == kSnapshots) {
            state.PauseTiming();
            std::rewind(f);
            n = 1;
            state.ResumeTiming();
        }
        const size_t got = std::fread(bytes, 1, sizeof bytes, f);
        std::memcpy(target, bytes, got);
        benchmark::DoNotOptimize(target);
    }
    std::fclose(f);
}
BENCHMARK(BM_FreadMemcpyPeer);

struct BenchClock {
    int64_t now = 1000000;
    BenchClock() {
        TimingClock c;
        c.now = [](void* p) { return static_cast<BenchClock*>(p)->now; };
        c.ctx = this;
        Timing_SetClock(c);
    }
    ~BenchClock() { Timing_SetClock(TimingClock{}); }
};

// Ten devices held down, each circling at its own speed: drags, pinches and rotations all run.
void MoveDevices(int64_t frame) {
    for (int d = 0; d < kIODeviceCount; ++d) {
        const double phase = 0.6 * d + double(frame) * (0.02 + 0.01 * d) * ((d & 1) ? 1 : -1);
        const double radius = 60.0 + 25.0 * d;
        IO_SetDevicePosition(d, int32_t(640 + radius * std::cos(phase)), int32_t(360 + radius * std::sin(phase)));
    }
}

void GestureFrames(benchmark::State& state, bool gestures) {
    MemoryManager_EnablePools();  // as the runner does at process start: event maps come from the pools
    CommandLine_SetPlaybackFile("");
    CommandLine_SetRecordFile("");
    IO_Init();
    Gestures_Reset();
    const bool savedNewer = Runner_NewerMode();
    GeneralHeader_SetNewerMode(true);
    BenchClock clock;
    int64_t frame = 0;
    int64_t events = 0;
    for (auto _ : state) {
        clock.now += 16667;
        IO_StartFrame();
        // Devices 1-9 are not fed by any window: the frame side is written as a touch screen would.
        for (int d = 0; d < kIODeviceCount; ++d) IO_SetDeviceLeftDown(d, true);
        MoveDevices(frame++);
        if (gestures) ProcessGestures();
        events += Gestures_QueuedCount();
    }
    state.counters["events"] = double(events) / double(state.iterations());
    state.counters["gestures"] = Gestures_ActiveCount();
    Gestures_Reset();
    GeneralHeader_SetNewerMode(savedNewer);
}

void BM_FrameWithGestures10Devices(benchmark::State& state) { GestureFrames(state, true); }
BENCHMARK(BM_FrameWithGestures10Devices)->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutGestures(benchmark::State& state) { GestureFrames(state, false); }
BENCHMARK(BM_FrameWithoutGestures)->Unit(benchmark::kMicrosecond);
}  // namespace
