// The audio engine's frame: 128 looping voices played on 32 emitters that all move every frame; one
// iteration is one 60 fps frame (the emitters moved, Audio_Tick, and 800 frames of stereo float at
// 48000 Hz mixed). Beside it, in the same run, OpenAL Soft moves the same 128 sources with alSource3f
// and renders the same 800 frames through its loopback device. Counters: us_frame and peer_us_frame
// (CPU time of the rendering thread per frame), ratio = peer / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/al/al_mixer.h"
#include "audio/audio_state.h"
#include "audio/engine/audio_emitters.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/play_queues.h"
#include "audio/legacy/sound_table.h"
#include "io/buffer.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#ifdef QD_OPENAL_PEER
#include "peers/openal_loopback.h"
#endif

namespace {
constexpr int kRate = 48000, kBufferRate = 44100, kFrame = 800, kVoices = 128, kEmitters = 32;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Where emitter e stands in frame f: a circle of radius 10 around the listener.
void Place(int e, int64_t f, float* x, float* z) {
    const double a = double(e) * 0.196 + double(f) * 0.02;
    *x = float(10 * std::cos(a));
    *z = float(10 * std::sin(a));
}

void BM_AudioEngineFrame(benchmark::State& state) {
    Options_SetBit(asset::optn::kBitNewAudio, true);
    AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
    Sound_StartSystem();
    auto* device = static_cast<ALCdevice_null*>(AudioLibrary_Device());
    device->format = AL_FORMAT_STEREO_FLOAT32;
    device->frequency = kRate;
    ALu_SetupSpeakers(device);
    Audio_Init();
    std::vector<int16_t> tone(kBufferRate);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(6000 * std::sin(2 * M_PI * 220 * double(i) / kBufferRate));
    const int32_t buffer = Buffer_Create(int64_t(tone.size() * 2), eBuffer_Fixed, 1);
    Buffer_Get(buffer)->LoadFromMemory(reinterpret_cast<const uint8_t*>(tone.data()), int64_t(tone.size() * 2), 0,
                                       int64_t(tone.size() * 2), 0);
    const int32_t sound = Audio_CreateBufferSound(buffer, eBuffer_S16, kBufferRate, 0, 0, 0);
    Audio_SetFalloffModel(2);  // inverse distance clamped, as the peer
    std::vector<int32_t> emitters;
    for (int e = 0; e < kEmitters; ++e) emitters.push_back(Audio_CreateEmitter());
    int playing = 0;
    for (int v = 0; v < kVoices; ++v) playing += Audio_PlaySound(emitters[size_t(v % kEmitters)], sound, 1, 1) > 0;
    if (playing != kVoices) {
        state.SkipWithError("the voices did not start");
        Audio_Quit();
        Audio_ResetState();
        return;
    }
#ifdef QD_OPENAL_PEER
    std::vector<peer::Voice> pv;
    for (int v = 0; v < kVoices; ++v) {
        float x, z;
        Place(v % kEmitters, 0, &x, &z);
        pv.push_back({x, 0, z});
    }
    peer::OpenALLoopback openal;
    const bool peerOpen = openal.Open(kRate, pv, tone, kBufferRate);
    std::vector<float> peerOut(size_t(kFrame) * 2);
#else
    const bool peerOpen = false;
#endif
    double ours = 0, theirs = 0;
    float sink = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        const double t0 = ThreadSeconds();
        for (int e = 0; e < kEmitters; ++e) {
            float x, z;
            Place(e, frame, &x, &z);
            Audio_EmitterSetPosition(emitters[size_t(e)], x, 0, z);
        }
        Audio_Tick();
        sink += reinterpret_cast<const float*>(device->MixOnDemand(kFrame))[kFrame];
        const double t1 = ThreadSeconds();
        ours += t1 - t0;
#ifdef QD_OPENAL_PEER
        if (peerOpen) {
            for (int v = 0; v < kVoices; ++v) {
                float x, z;
                Place(v % kEmitters, frame, &x, &z);
                openal.Move(size_t(v), x, 0, z);
            }
            openal.Render(peerOut.data(), kFrame);
            sink += peerOut[size_t(kFrame)];
            theirs += ThreadSeconds() - t1;
        }
#endif
    }
    benchmark::DoNotOptimize(sink);
    const double n = double(state.iterations());
    state.counters["us_frame"] = ours / n * 1e6;
    if (peerOpen) {
        state.counters["peer_us_frame"] = theirs / n * 1e6;
        state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    } else {
        state.SetLabel("no OpenAL Soft peer (libopenal-dev)");
    }
    Audio_Quit();
    Audio_ResetState();
}
BENCHMARK(BM_AudioEngineFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
