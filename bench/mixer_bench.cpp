// The mixer: N mono 16-bit 44100 Hz voices at scattered positions, looping, mixed to stereo float at
// 48000 Hz or at their own 44100 Hz for 10 s of audio in blocks of 1024 frames, beside OpenAL Soft
// rendering the same voices through its loopback device in the same run. Each iteration renders the 10 s
// once on each side. Counters: rtf and peer_rtf (seconds of audio per second of the rendering thread's CPU
// time), ratio = ours / peer in speed, time_ratio = our CPU time / the peer's (goals: at most 0.9 at 1 and
// 32 voices, 0.8 at 256), five rounds with their median and range.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/al/al_mixer.h"
#include "ratio_rounds.h"
#ifdef QD_OPENAL_PEER
#include "peers/openal_loopback.h"
#endif

namespace {
constexpr int kBufferRate = 44100, kBlock = 1024, kSeconds = 10;

std::vector<int16_t> Tone() {
    // One second of a chord, so that the voices read through their whole buffer and loop.
    std::vector<int16_t> s(kBufferRate);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kBufferRate;
        s[i] = int16_t(6000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 330 * t));
    }
    return s;
}

struct Place {
    float x, y, z;
};

std::vector<Place> Scattered(int n) {
    std::vector<Place> p;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 40.0f - 20.0f;
    };
    for (int i = 0; i < n; ++i) p.push_back({next(), next() * 0.1f, next()});
    return p;
}

// CPU time of the calling thread: both sides render on it, and the machine may be busy with others.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_MixVoices(benchmark::State& state) {
    const int voices = int(state.range(0));
    const int rate = int(state.range(1));
    const std::vector<int16_t> tone = Tone();
    const std::vector<Place> places = Scattered(voices);

    AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
    static const int zero = 0;
    if (!AudioLibrary_Open("", &zero)) {
        state.SkipWithError("the audio library did not open");
        return;
    }
    auto* device = static_cast<ALCdevice_null*>(AudioLibrary_Device());
    device->format = AL_FORMAT_STEREO_FLOAT32;
    device->frequency = rate;
    ALu_SetupSpeakers(device);
    std::vector<int> buffers(static_cast<size_t>(voices)), sources(static_cast<size_t>(voices));
    alGenBuffers(voices, buffers.data());
    alGenSources(voices, sources.data());
    for (int i = 0; i < voices; ++i) {
        alBufferData(buffers[size_t(i)], AL_FORMAT_MONO16, tone.data(), int(tone.size() * 2), kBufferRate);
        alSourcei(sources[size_t(i)], AL_BUFFER, buffers[size_t(i)]);
        alSourcei(sources[size_t(i)], AL_LOOPING, 1);
        alSource3f(sources[size_t(i)], AL_POSITION, places[size_t(i)].x, places[size_t(i)].y, places[size_t(i)].z);
        alSourcePlay(sources[size_t(i)]);
    }

#ifdef QD_OPENAL_PEER
    std::vector<peer::Voice> pv;
    for (const Place& p : places) pv.push_back({p.x, p.y, p.z});
    peer::OpenALLoopback openal;
    const bool peerOpen = openal.Open(rate, pv, tone, kBufferRate);
    std::vector<float> peerOut(size_t(kBlock) * 2);
#else
    const bool peerOpen = false;
#endif
    double ours = 0, theirs = 0;
    float sink = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int done = 0; done < rate * kSeconds; done += kBlock) {
            const auto* out = reinterpret_cast<const float*>(device->MixOnDemand(kBlock));
            sink += out[kBlock];
        }
        const double t1 = ThreadSeconds();
        ours += t1 - t0;
#ifdef QD_OPENAL_PEER
        if (peerOpen) {
            for (int done = 0; done < rate * kSeconds; done += kBlock) {
                openal.Render(peerOut.data(), kBlock);
                sink += peerOut[size_t(kBlock)];
            }
            theirs += ThreadSeconds() - t1;
        }
#endif
    }
    benchmark::DoNotOptimize(sink);
    const double audio = double(kSeconds) * double(state.iterations());
    state.counters["rtf"] = ours > 0 ? audio / ours : 0;
    if (peerOpen) {
        state.counters["peer_rtf"] = theirs > 0 ? audio / theirs : 0;
        state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
        state.counters["time_ratio"] = theirs > 0 ? ours / theirs : 0;
        state.SetLabel(voices >= 256 ? "goal: time_ratio<=0.8" : "goal: time_ratio<=0.9");
    } else {
        state.SetLabel("no OpenAL Soft peer (libopenal-dev)");
    }
    AudioLibrary_ResetState();
}
BENCHMARK(BM_MixVoices)
    ->ArgNames({"voices", "rate"})
    ->ArgsProduct({{1, 32, 128, 256}, {44100, 48000}})
    ->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace
