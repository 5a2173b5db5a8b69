// Whole decoding of a 60-second stereo Ogg Vorbis file: DecompressOgg (the integer decoder into a
// library buffer) beside the reference command-line decoder writing the same file to /dev/null, in the
// same run. The file is written by sox and encoded by oggenc once per run.
// Then the streaming: 16 voices loop the same file as streams for 60 s of audio, mixed on demand on the
// null device with the injected clock moved by each 33.3 ms block, at the argument's multiple of real
// time (the streaming threads need rounds of real time to refill in). Counters: underruns (sources that
// ran dry before their thread queued more: 0 wanted), us_cpu_per_audio_s (the streaming threads' CPU per
// second of one stream's audio), peer_us_cpu_per_audio_s (oggdec's CPU per second of audio decoding the
// file to /dev/null), ratio = peer / ours (above 1: ours costs less).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/al/al_mixer.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_ogg.h"
#include "audio/legacy/sound_table.h"
#include "core/timing.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#include "runner/save_area.h"

namespace {
namespace fs = std::filesystem;

struct Fixture {
    fs::path dir, ogg;
    std::vector<uint8_t> bytes;
    bool ok = false;
    Fixture() {
        dir = fs::temp_directory_path() / ("qd_ogg_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path wav = dir / "long.wav";
        ogg = dir / "long.ogg";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 60 sine 440 sine 660 && oggenc -Q -o '" +
                                 ogg.string() + "' '" + wav.string() + "'";
        if (std::system(make.c_str()) != 0) return;
        std::ifstream in(ogg, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
        ok = !bytes.empty();
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Each iteration decodes the file once on each side. Counters: cpu_ms (this thread's CPU in DecompressOgg),
// peer_cpu_ms (oggdec's CPU, as its parent sees it), ratio = ours / peer in time (the goal: 1.5 or less).
// CPU time, not wall time: on a shared machine a wait for a core is not the decoder's cost.
void BM_DecompressOgg60sStereo(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) return state.SkipWithError("sox or oggenc is missing");
    const std::string cmd = "oggdec -Q -o /dev/null '" + f.ogg.string() + "'";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        CAudioSound s;
        s.audoEntry = f.bytes.data();
        s.audoSize = uint32_t(f.bytes.size());
        const double t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        int buffer = DecompressOgg(&s);
        ours += Seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        benchmark::DoNotOptimize(buffer);
        alDeleteBuffers(1, &buffer);
        s.audoEntry = nullptr;
        const double c0 = ChildrenCpu();
        benchmark::DoNotOptimize(std::system(cmd.c_str()));
        theirs += ChildrenCpu() - c0;
    }
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = ours / n * 1e3;
    state.counters["peer_cpu_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_DecompressOgg60sStereo)->Unit(benchmark::kMillisecond)->UseRealTime();

std::atomic<int64_t> g_Now{1};
int64_t FakeNow(void*) { return g_Now.load(); }

void BM_SixteenStreams60s(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) return state.SkipWithError("sox or oggenc is missing");
    constexpr int kStreams = 16, kRate = 48000, kBlock = 1600, kBlocks = 60 * 30;
    double ours = 0, theirs = 0;
    int underruns = 0;
    for (auto _ : state) {
        fs::create_directories(f.dir / "save");
        LoadSave_SetFolders((f.dir / "save/").c_str(), (f.dir.string() + "/").c_str());
        Options_SetBit(asset::optn::kBitNewAudio, true);
        TimingClock clock;
        clock.now = FakeNow;
        Timing_SetClock(clock);
        auto* device = static_cast<ALCdevice_null*>(AudioLibrary_Device());
        device->format = AL_FORMAT_STEREO_FLOAT32;
        device->frequency = kRate;
        ALu_SetupSpeakers(device);
        Audio_Init();
        const int32_t stream = Audio_CreateStream(f.ogg.filename().c_str());
        int playing = 0;
        for (int i = 0; i < kStreams; ++i) playing += Audio_PlaySimpleSound(stream, 1, 1) > 0;
        if (stream < 0 || playing != kStreams) {
            state.SkipWithError("the streams did not start");
            break;
        }
        const int before = Ogg_Underruns();
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), main0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        // The blocks come at a steady pace, as a device takes them: a block late on this thread (a busy
        // machine) moves the pace on instead of bursting to catch up.
        const auto period = std::chrono::microseconds(1000000 / 30 / state.range(0));
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocks; ++b) {
            g_Now.fetch_add(1000000 / 30);
            Audio_Tick();
            benchmark::DoNotOptimize(device->MixOnDemand(kBlock));
            next = std::max(next + period, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(next);
        }
        ours += (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) - (Seconds(CLOCK_THREAD_CPUTIME_ID) - main0);
        underruns += Ogg_Underruns() - before;
        Audio_Quit();
        Timing_SetClock(TimingClock{});
        const double c0 = ChildrenCpu();
        benchmark::DoNotOptimize(std::system(("oggdec -Q -o /dev/null '" + f.ogg.string() + "'").c_str()));
        theirs += ChildrenCpu() - c0;
    }
    const double n = double(state.iterations());
    if (n == 0) return;
    state.counters["underruns"] = underruns;
    state.counters["us_cpu_per_audio_s"] = ours / n / (kStreams * 60.0) * 1e6;
    state.counters["peer_us_cpu_per_audio_s"] = theirs / n / 60.0 * 1e6;
    state.counters["ratio"] = ours > 0 ? (theirs / 60.0) / (ours / (kStreams * 60.0)) : 0;
}
BENCHMARK(BM_SixteenStreams60s)->Arg(4)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
}  // namespace
