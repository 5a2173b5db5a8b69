// The audio library's threads beside the main thread: the null device's timer thread mixing while the
// main thread plays, changes and queries sources, and a capture thread filling the ring while the main
// thread reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/al/al_capture.h"
#include "audio/al/al_library.h"

namespace {
// The 0.1 s buffer is played once without looping, so the source runs dry by itself while its
// gain, position and the tick time are still being changed from this thread.
TEST(AudioThreads, TheTimerThreadMixesWhileTheMainThreadChangesSources) {
    AudioLibrary_SetOutputMode(AudioOutputMode::kNull);
    const int zero = 0;
    ASSERT_TRUE(AudioLibrary_Open("", &zero));
    std::vector<int16_t> samples(4800, 300);  // 0.1 s
    int b = 0, s = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, samples.data(), int(samples.size() * 2), 48000);
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, b);
    alSourcePlay(s);
    int state = AL_PLAYING;
    // The cap of 10000 rounds, each sleeping at least 1 ms, turns a source that never stops into a
    // failed expectation instead of a hang.
    for (int i = 0; state == AL_PLAYING && i < 10000; ++i) {
        alSourcef(s, AL_GAIN, float(i % 10) / 10.0f);
        alSource3f(s, AL_POSITION, float(i % 7), 0, 0);
        AudioLibrary_SetEngineTickTime(int64_t(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alGetSourcei(s, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_TRUE(AudioLibrary_Close());
    AudioLibrary_ResetState();
}

class SteadyStream : public CaptureStream {
public:
    int NextPacketSize() override {
        std::lock_guard<std::mutex> hold(lock);
        return left > 0 ? 160 : 0;
    }
    // Each call uses up one packet whatever maxFrames is, so the 8000 frames the test expects come
    // out only if the reader takes all 160 every time. The count is not checked here;
    // NextPacketSize says when to stop.
    int ReadPacket(void* out, int maxFrames, bool* silent) override {
        std::lock_guard<std::mutex> hold(lock);
        *silent = false;
        const int n = std::min(maxFrames, 160);
        std::vector<float> v(size_t(n), 0.5f);
        // Four bytes a frame, to agree with the 32-bit mono format that Open reports.
        memcpy(out, v.data(), size_t(n) * 4);
        --left;
        return n;
    }
    std::mutex lock;
    int left = 50;
};

class SteadyBackend : public CaptureBackend {
public:
    std::vector<std::string> DeviceNames() override { return {"steady"}; }
    CaptureStream* Open(const std::string&, int, CaptureStreamFormat* got) override {
        *got = CaptureStreamFormat{16000, 1, 32};
        return new SteadyStream();
    }
};

TEST(AudioThreads, ACaptureThreadFillsTheRingWhileTheMainThreadReadsIt) {
    // Lives on the stack, so the device is closed and the capture state reset before the test
    // returns.
    SteadyBackend backend;
    Capture_SetBackend(&backend);
    alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ALCdevice_struct* d = alcCaptureOpenDevice("steady", 16000, 0, 0);
    ASSERT_NE(d, nullptr);
    alcCaptureStart(d);
    int total = 0;
    std::vector<int16_t> out(64);
    // At most 64 frames fit in `out`, so 8000 frames take at least 125 reads; the sleep is for
    // rounds that found the ring empty.
    for (int i = 0; total < 8000 && i < 20000; ++i) {
        int ready = 0;
        alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &ready);
        const int take = std::min(ready, 64);
        alcCaptureSamples(d, out.data(), take);
        total += take;
        if (take == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(total, 8000);  // 50 packets of 160 frames
    EXPECT_TRUE(alcCaptureCloseDevice(d));
    Capture_ResetState();
}
}  // namespace
