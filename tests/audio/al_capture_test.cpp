// Capture: the ring buffer's bounds, the conversion of delivered packets into 16-bit mono samples at
// 16000 Hz, and devices listed, opened by name and read through a capture back end that delivers
// scripted packets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/al/al_capture.h"
#include "audio/al/ring_buffer.h"
#include "support/console_capture.h"

namespace {
// Write takes what fits and returns that count, so 7 of the 12 bytes offered go in and the caller
// must offer the rest again.
TEST(AudioRingBuffer, HoldsOneByteLessThanItsSizeAndWrapsRound) {
    RingBuffer ring(8);
    const uint8_t in[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(ring.Write(in, 12), 7);
    EXPECT_EQ(ring.Available(), 7);
    uint8_t out[12] = {};
    EXPECT_EQ(ring.Read(out, 5), 5);
    // Two bytes are left after the read of 5, so 5 of the 7 usable bytes are free. The source
    // starts at in + 7, the first byte the earlier write did not take.
    EXPECT_EQ(ring.Write(in + 7, 5), 5);  // across the end of the data
    EXPECT_EQ(ring.Available(), 7);
    // Asking for more than is held returns what there is: 6 and 7 from the first write, then 8 to
    // 12 from the second, in order across the wrap.
    EXPECT_EQ(ring.Read(out, 12), 7);
    const uint8_t want[7] = {6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(memcmp(out, want, 7), 0);
    EXPECT_EQ(ring.Read(out, 4), 0);
}

// One packet and the samples it must become. The size of `frames` must be a multiple of
// `channels`, since the test divides one by the other to get the frame count.
struct ConvertCase {
    int rate, channels, bits;
    std::vector<float> frames;  // interleaved
    std::vector<int16_t> samples;
};

TEST(AudioCaptureConversion, PacketsBecomeSixteenKilohertzMonoSamples) {
    std::vector<float> ramp(480 * 1);
    std::vector<int16_t> third;
    for (int i = 0; i < 480; ++i) ramp[size_t(i)] = float(i) / 1000.0f;
    // Uses float arithmetic and a truncating cast so that the results can be compared exactly. 480
    // frames at 48000 Hz give 160 samples.
    for (int i = 0; i < 480; i += 3) third.push_back(int16_t(float(i) / 1000.0f * 32767.0f));
    // Stereo frames are averaged, so 0.5 and -0.5 give 0. Values outside -1 to 1 are clamped
    // before scaling by 32767, which makes the lowest sample -32767, not -32768.
    const ConvertCase cases[] = {
        {48000, 1, 32, ramp, third},  // step 49152: every third frame
        {16000, 1, 32, {0.25f, -1.5f, 1.5f}, {int16_t(0.25f * 32767.0f), -32767, 32767}},
        {16000, 2, 32, {0.5f, -0.5f, 1.0f, 1.0f, 1.5f, 1.5f, -1.5f, -2.0f}, {0, 32767, 32767, -32767}},
    };
    for (const ConvertCase& c : cases) {
        // The device is built directly instead of being opened by name, so the test sets the
        // packet format itself.
        ALCdevice_capture d(nullptr, "");
        d.captureRate = c.rate;
        d.channels = c.channels;
        d.bits = c.bits;
        memcpy(d.floatScratch, c.frames.data(), c.frames.size() * 4);
        // ConvertPacket takes frames, not floats: the 8 floats of the stereo case are 4 frames. It
        // returns the number of samples it left in sampleScratch.
        const int n = d.ConvertPacket(int(c.frames.size()) / c.channels);
        EXPECT_EQ(std::vector<int16_t>(d.sampleScratch, d.sampleScratch + n), c.samples) << c.rate << " " << c.channels;
    }
    // 16-bit mono is copied; any other format is reported.
    ALCdevice_capture d(nullptr, "");
    d.bits = 16;
    // floatScratch holds the packet's raw bytes whatever its format, so 16-bit samples go into it
    // unconverted.
    const int16_t pcm[3] = {5, -6, 7};
    memcpy(d.floatScratch, pcm, sizeof pcm);
    EXPECT_EQ(d.ConvertPacket(3), 3);
    EXPECT_EQ(d.sampleScratch[1], -6);
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    d.channels = 2;
    d.ConvertPacket(3);
    EXPECT_EQ(debug.Text(), "Unhandled input format : 2 channels, 16 bits per sample\n");
}

// Delivers the packets it is given as 48000 Hz float mono, then fails when told to.
class ScriptedStream : public CaptureStream {
public:
    // Returns the frames left in the front packet, 0 when nothing is waiting and -1 on failure.
    // Failure is tested first, so packets still queued are no longer announced after Fail().
    int NextPacketSize() override {
        std::lock_guard<std::mutex> hold(lock);
        if (fail) return -1;
        return packets.empty() ? 0 : int(packets.front().size());
    }
    // Hands out at most maxFrames and keeps the remainder at the front of the queue, so a long
    // packet can be read in several calls without losing frames.
    int ReadPacket(void* out, int maxFrames, bool* silent) override {
        std::lock_guard<std::mutex> hold(lock);
        *silent = false;
        if (packets.empty()) return 0;
        std::vector<float>& p = packets.front();
        const int n = std::min(maxFrames, int(p.size()));
        memcpy(out, p.data(), size_t(n) * 4);
        p.erase(p.begin(), p.begin() + n);
        if (p.empty()) packets.pop_front();
        return n;
    }
    void Add(std::vector<float> p) {
        std::lock_guard<std::mutex> hold(lock);
        packets.push_back(std::move(p));
    }
    void Fail() {
        std::lock_guard<std::mutex> hold(lock);
        fail = true;
    }
    // Guards packets and fail, which the test changes while the capture thread reads them.
    std::mutex lock;
    std::deque<std::vector<float>> packets;
    bool fail = false;
};

class ScriptedBackend : public CaptureBackend {
public:
    std::vector<std::string> DeviceNames() override { return {"Mic A", "Mic B"}; }
    // Ignores the rate asked for and reports 48000 Hz float mono, so a device opened at 16000 Hz
    // has to convert.
    CaptureStream* Open(const std::string& name, int, CaptureStreamFormat* got) override {
        opened = name;
        *got = CaptureStreamFormat{48000, 1, 32};
        // The pointer is kept so that a test can add packets or cause a failure after the device
        // has opened the stream.
        stream = new ScriptedStream();
        return stream;
    }
    std::string opened;
    ScriptedStream* stream = nullptr;
};

class AudioCaptureDevices : public ::testing::Test {
protected:
    void SetUp() override { Capture_SetBackend(&backend_); }
    void TearDown() override { Capture_ResetState(); }
    // Waits (boundedly) for the capture thread to have moved `samples` samples into the ring.
    static bool WaitFor(ALCdevice_struct* d, int samples) {
        int n = 0;
        for (int i = 0; i < 5000; ++i) {
            alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &n);
            // More samples than expected fail at once, so a true result means exactly `samples`
            // are waiting.
            if (n >= samples) return n == samples;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    ScriptedBackend backend_;
};

TEST_F(AudioCaptureDevices, DevicesOpenByNameAndDeliverWhatWasRecordedWhileStarted) {
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // The names are separated by zero bytes, so both strings are built with explicit lengths;
    // otherwise they would end after "Mic A".
    EXPECT_EQ(std::string(list, 14), std::string("Mic A\0Mic B\0\0", 13) + '\0');
    {
        testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
        EXPECT_EQ(alcCaptureOpenDevice("Mic C", 16000, 0, 0), nullptr);
        EXPECT_EQ(debug.Text(), "could not find device Mic C\n");
    }
    ALCdevice_struct* d = alcCaptureOpenDevice("Mic B", 16000, 0, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(backend_.opened, "Mic B");
    // Before the start the packets become silence; afterwards, every third frame of them.
    backend_.stream->Add(std::vector<float>(30, 0.5f));
    // This wait must come before alcCaptureStart: it proves the 30 frames were turned into 10
    // samples while capture was still stopped. Without it they could be converted after the start
    // and come out as sound.
    ASSERT_TRUE(WaitFor(d, 10));
    alcCaptureStart(d);
    backend_.stream->Add(std::vector<float>(150, 0.25f));
    // The 10 silent samples are still unread, and 150 frames add 50 more, which makes 60.
    ASSERT_TRUE(WaitFor(d, 60));
    // Filled with -1, a value neither packet produces, so that the first slot past the 60
    // delivered samples shows whether it was written.
    std::vector<int16_t> out(100, -1);
    alcCaptureSamples(d, out.data(), 100);  // 60 there: 120 bytes read
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 10), std::vector<int16_t>(10, 0));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 10, out.begin() + 60), std::vector<int16_t>(50, int16_t(0.25f * 32767.0f)));
    EXPECT_EQ(out[60], -1);
    int left = -1;
    alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &left);
    EXPECT_EQ(left, 0);

    // A stream that fails ends the thread; closing still works.
    backend_.stream->Fail();
    auto* capture = static_cast<ALCdevice_capture*>(d);
    // The thread notices the failure in its own time, so the test polls for its end before closing
    // the device.
    for (int i = 0; i < 5000 && capture->thread.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(capture->thread.Running());
    EXPECT_TRUE(alcCaptureCloseDevice(d));
}
}  // namespace
