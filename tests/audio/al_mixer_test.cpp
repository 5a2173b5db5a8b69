// The mixer on a record of the null device mixing on demand: resampling steps and interpolation, loop
// seams and queues, distance and panning gains, sources that start inside a block, and the conversion
// to 16-bit and float output. Expected samples are computed here from the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/al/al_mixer.h"

namespace {
class AudioMixer : public ::testing::Test {
protected:
    void SetUp() override {
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        ASSERT_TRUE(AudioLibrary_Open("", &zero_));
        device_ = static_cast<ALCdevice_null*>(AudioLibrary_Device());
        SetOutput(AL_FORMAT_STEREO_FLOAT32);
    }
    void TearDown() override { AudioLibrary_ResetState(); }

    void SetOutput(int format) {
        device_->format = format;
        ALu_SetupSpeakers(device_);
    }
    // A ramp of distinct 16-bit values, mono, `frames` long.
    int Buffer(int frames, int frequency, int16_t first = 100) {
        data_.emplace_back();
        for (int i = 0; i < frames; ++i) data_.back().push_back(int16_t(first + 7 * i));
        int b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, AL_FORMAT_MONO16, data_.back().data(), frames * 2, frequency);
        return b;
    }
    float In(size_t buffer, int frame) const { return float(data_[buffer][size_t(frame)]) / 32768.0f; }
    // A source heard in the right channel only, at gain 1: relative, one unit to the right.
    int RightSource(int buffer) {
        int s = 0;
        alGenSources(1, &s);
        alSourcei(s, AL_SOURCE_RELATIVE, 1);
        alSource3f(s, AL_POSITION, 1, 0, 0);
        if (buffer) alSourcei(s, AL_BUFFER, buffer);
        return s;
    }
    const float* Mix(int frames) { return reinterpret_cast<const float*>(device_->MixOnDemand(frames)); }
    int Offset(int s) {
        int v = 0;
        alGetSourcei(s, AL_SAMPLE_OFFSET, &v);
        return v;
    }

    const int zero_ = 0;
    ALCdevice_null* device_ = nullptr;
    std::vector<std::vector<int16_t>> data_;
};

TEST_F(AudioMixer, SameRateCopiesEverySampleAndOtherRatesInterpolate) {
    const int s = RightSource(Buffer(2000, 48000));
    alSourcePlay(s);
    const float* out = Mix(1600);
    for (int i = 0; i < 1600; ++i) {
        ASSERT_EQ(out[2 * i + 1], In(0, i)) << i;
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    }
    EXPECT_EQ(Offset(s), 1600);

    // 22050 Hz on 48000: step 7526/16384 of a frame per output frame.
    const int t = RightSource(Buffer(2000, 22050));
    alSourceStop(s);
    alSourcePlay(t);
    out = Mix(1600);
    uint32_t pos = 0;
    for (int i = 0; i < 1600; ++i, pos += 7526) {
        const int frame = int(pos >> 14);
        const float f = float(pos & 0x3FFF) / 16384.0f;
        ASSERT_EQ(out[2 * i + 1], (1.0f - f) * In(1, frame) + f * In(1, frame + 1)) << i;
    }
    EXPECT_EQ(Offset(t), int(1600u * 7526u >> 14));
}

TEST_F(AudioMixer, LoopSeamAndQueueMoveOnWithoutAGap) {
    const int s = RightSource(Buffer(1000, 48000));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    const float* out = Mix(1600);
    for (int i = 0; i < 1600; ++i) ASSERT_EQ(out[2 * i + 1], In(0, i % 1000)) << i;
    EXPECT_EQ(Offset(s), 600);
    EXPECT_EQ(alcGetCurrentContext()->sourcesHead->state, AL_PLAYING);

    // A queue: the second buffer follows the first inside the same block.
    int q = 0;
    alGenSources(1, &q);
    alSourcei(q, AL_SOURCE_RELATIVE, 1);
    alSource3f(q, AL_POSITION, 1, 0, 0);
    const int pair[2] = {Buffer(1000, 48000, -3000), Buffer(1000, 48000, 5000)};
    alSourceQueueBuffers(q, 2, pair);
    alSourceStop(s);
    alSourcePlay(q);
    out = Mix(1600);
    for (int i = 0; i < 1600; ++i) ASSERT_EQ(out[2 * i + 1], i < 1000 ? In(1, i) : In(2, i - 1000)) << i;
    int processed = 0;
    alGetSourcei(q, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(Offset(q), 600);
}

TEST_F(AudioMixer, DistanceAndDirectionSetTheChannelGains) {
    int s = 0;
    alGenSources(1, &s);
    const ALsource* src = alcGetCurrentContext()->sourcesTail;
    const ALCcontext* c = alcGetCurrentContext();
    float g[kChanCount + 1];
    // Relative at the origin: no direction, the ambient share 1/sqrt(2) in each channel.
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    ALu_CalcSourceParams(src, c, device_, 1.0f, g);
    EXPECT_EQ(g[0], 1.0f / std::sqrt(2.0f));
    EXPECT_EQ(g[1], 1.0f / std::sqrt(2.0f));
    EXPECT_EQ(g[kChanCount], 1.0f);  // the pitch: no motion, no Doppler shift
    // One unit to the right: right only.
    alSource3f(s, AL_POSITION, 1, 0, 0);
    ALu_CalcSourceParams(src, c, device_, 1.0f, g);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 1.0f);
    // Inverse clamped, reference 1, maximum 100, rolloff 1, ten units away (the listener's own space).
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    alSource3f(s, AL_POSITION, 10, 0, 0);
    alSourcef(s, AL_MAX_DISTANCE, 100);
    ALu_CalcSourceParams(src, c, device_, 1.0f, g);
    EXPECT_FLOAT_EQ(g[1], 0.1f);
    EXPECT_EQ(g[0], 0.0f);
    // Straight ahead: both channels at cos(pi/4).
    alSource3f(s, AL_POSITION, 0, 0, -2);
    alSourcef(s, AL_REFERENCE_DISTANCE, 2);
    ALu_CalcSourceParams(src, c, device_, 1.0f, g);
    EXPECT_NEAR(g[0], std::cos(3.1415927f / 4), 1e-6f);
    EXPECT_NEAR(g[1], g[0], 1e-6f);
}

TEST_F(AudioMixer, ASourceStartedBetweenBlocksStartsInsideTheNext) {
    AudioLibrary_SetLastMixTime(5000000);
    AudioLibrary_SetEngineTickTime(5000000 + 10000);  // 10 ms after the last mix
    const int s = RightSource(Buffer(4800, 48000));
    alSourcePlay(s);
    const float* out = Mix(1600);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(out[2 * i + 1], 0.0f) << i;
    for (int i = 480; i < 1600; ++i) ASSERT_EQ(out[2 * i + 1], In(0, i - 480)) << i;
    EXPECT_EQ(Offset(s), 1120);
}

TEST_F(AudioMixer, SixteenBitOutputClampsThenTruncates) {
    SetOutput(AL_FORMAT_STEREO16);
    static const float values[4] = {1.5f, -1.5f, 0.50001f, -0.25f / 32768.0f * 3};
    int b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO_FLOAT32, values, sizeof values, 48000);
    const int s = RightSource(b);
    alSourcePlay(s);
    const auto* out = reinterpret_cast<const int16_t*>(device_->MixOnDemand(3));
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[3], -32768);
    EXPECT_EQ(out[5], int16_t(0.50001f * 32768.0f));
    EXPECT_EQ(out[0], 0);
}

TEST_F(AudioMixer, GainChangesRampAcrossTheBlock) {
    const int s = RightSource(Buffer(4000, 48000));
    alSourcePlay(s);
    Mix(100);
    alSourcef(s, AL_GAIN, 0.5f);
    const float* out = Mix(100);
    // From gain 1 down to 0.5 in 100 equal steps (each frame's gain from the start of the ramp), then held.
    const float step = (0.5f - 1.0f) / 100.0f;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i + 1], (1.0f + step * float(i)) * In(0, 100 + i)) << i;
    out = Mix(10);
    EXPECT_EQ(out[1], In(0, 200) * 0.5f);
    float applied = 0;
    alGetSourcef(s, AL_GAIN, &applied);
    EXPECT_EQ(applied, 0.5f);
}
}  // namespace

// A step of exactly one frame reads each frame alone: every format and layout, from whole and part
// frames, looping round the seam, moving into a queued buffer and running out, gives the interpolating
// walk's samples bit for bit (float data with -0, infinities and NaN included).
TEST(AudioMixerUnitStep, SameSamplesAsTheInterpolatingWalk) {
    struct Format {
        int format, channels, bytes;
    };
    const Format formats[] = {{AL_FORMAT_MONO8, 1, 1},         {AL_FORMAT_MONO16, 1, 2},  {AL_FORMAT_MONO_FLOAT32, 1, 4},
                              {AL_FORMAT_STEREO8, 2, 1},       {AL_FORMAT_STEREO16, 2, 2}, {AL_FORMAT_STEREO_FLOAT32, 2, 4}};
    struct Case {
        uint32_t position, fraction;
        bool looping, queued;
        int frequency, device;
        float pitch;
    };
    const Case cases[] = {
        {0, 0, false, false, 44100, 44100, 1.0f},    {5, 0, true, false, 44100, 44100, 1.0f},
        {290, 0, true, false, 48000, 48000, 1.0f},   {290, 0, false, true, 48000, 48000, 1.0f},
        {290, 0, false, false, 22050, 22050, 1.0f},  {3, 4000, true, false, 44100, 44100, 1.0f},
        {0, 0, true, false, 22050, 44100, 2.0f},     {7, 0, true, false, 44100, 44100, 1.0001f},
        {0, 0, true, false, 44100, 48000, 1.0f},
    };
    const int kFrames = 300;
    for (const Format& f : formats) {
        // Distinct samples of every kind the format holds.
        std::vector<uint8_t> first(size_t(kFrames) * size_t(f.channels * f.bytes)), second(first.size());
        uint32_t seed = 99;
        for (size_t i = 0; i < first.size() / size_t(f.bytes); ++i) {
            for (auto* data : {&first, &second}) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t* p = data->data() + i * size_t(f.bytes);
                if (f.bytes == 4) {
                    const float special[] = {-0.0f, 0.0f, INFINITY, -INFINITY, NAN, 1.0f, -1.0f};
                    const float v = (seed >> 28) < 7 ? special[seed >> 28] : float(int32_t(seed)) / 2147483648.0f;
                    std::memcpy(p, &v, 4);
                } else {
                    std::memcpy(p, &seed, size_t(f.bytes));
                }
            }
        }
        for (const Case& c : cases) {
            ALbuffer b1, b2;
            b1.data = first.data();
            b2.data = second.data();
            for (ALbuffer* b : {&b1, &b2}) {
                b->format = f.format;
                b->frequency = c.frequency;
                b->frameSize = f.channels * f.bytes;
                b->length = kFrames;
                b->size = int(first.size());
            }
            if (c.queued) b1.queueNext = &b2;
            ALsource s;
            s.currentBuffer = &b1;
            s.positionFrames = c.position;
            s.fraction = c.fraction;
            s.looping = c.looping ? 1 : 0;
            std::vector<float> fast(1024 * 2, 7.0f), walk(1024 * 2, 7.0f);
            const int n1 = ALu_Resample(s, c.pitch, c.device, fast.data(), 1024, true);
            const int n2 = ALu_Resample(s, c.pitch, c.device, walk.data(), 1024, false);
            EXPECT_EQ(n1, n2) << f.format << " at " << c.position;
            EXPECT_EQ(std::memcmp(fast.data(), walk.data(), fast.size() * sizeof(float)), 0)
                << "format " << f.format << " from " << c.position << "+" << c.fraction << " pitch " << c.pitch;
        }
    }
}
