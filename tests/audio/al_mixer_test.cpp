// The mixer on a record of the null device mixing on demand: resampling steps and interpolation, loop
// seams and queues, distance and panning gains, sources that start inside a block, and the conversion
// to 16-bit and float output. Expected samples are computed here from the inputs.
#include <gtest/gtest.h>

#include <algorithm>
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
// The mix of one source as the plain frame-by-frame walk gives it: each output frame from its buffer
// position and 14-bit fraction, the position moved on by the step, wrapped round a loop or into the
// next queued buffer; then the gains per output channel, ramped from the previous ones.
struct ReferenceMix {
    static float Sample(const ALbuffer* b, uint32_t frame, int ch) {
        const int channels = AL_ChannelsFromFormat(b->format), bytes = AL_BytesFromFormat(b->format);
        const uint8_t* p = b->data + (size_t(frame) * size_t(channels) + size_t(ch)) * size_t(bytes);
        if (bytes == 1) return (float(*p) - 128.0f) / 128.0f;
        if (bytes == 2) {
            int16_t v;
            std::memcpy(&v, p, 2);
            return float(v) / 32768.0f;
        }
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static bool Wrap(const ALbuffer*& b, uint32_t& frame, bool looping) {
        while (frame >= uint32_t(b->length)) {
            if (looping) {
                frame -= uint32_t(b->length);
            } else {
                if (!b->queueNext) return false;
                frame -= uint32_t(b->length);
                b = b->queueNext;
            }
        }
        return true;
    }
    // The frames produced: a frame written just before the data ends is not counted.
    static int Resample(const ALsource& s, uint32_t step, float* out, int frames) {
        const ALbuffer* b = s.currentBuffer;
        const int channels = AL_ChannelsFromFormat(b->format);
        uint32_t frame = s.positionFrames, fraction = s.fraction;
        if (!Wrap(b, frame, s.looping != 0)) return 0;
        for (int i = 0; i < frames; ++i) {
            uint32_t next = frame + 1;
            if (next >= uint32_t(b->length)) next = s.looping ? next - uint32_t(b->length) : frame;
            const float t = float(fraction) / 16384.0f;
            for (int ch = 0; ch < channels; ++ch)
                out[i * channels + ch] = (1.0f - t) * Sample(b, frame, ch) + t * Sample(b, next, ch);
            fraction += step;
            frame += fraction >> 14;
            fraction &= 0x3FFF;
            if (!Wrap(b, frame, s.looping != 0)) return i;
        }
        return frames;
    }
    // Adds one channel's ramp: `all` adds every frame (a mono source on a stereo output does), else the
    // frames after the ramp only when their gain is heard.
    static void Ramp(float from, float to, int rampLength, int frames, const float* in, int inStride, float* out, bool all) {
        float step = rampLength > 0 ? (to - from) / float(rampLength) : 0.0f;
        int ramped = 0;
        float after = from;
        if (std::fabs(step) > 1.1920929e-7f) {
            ramped = std::min(frames, rampLength);
            if (ramped == rampLength) after = to;
        } else {
            step = 0.0f;
        }
        if (!(std::fabs(after) > 0.001f)) after = 0.0f;
        for (int f = 0; f < frames; ++f) {
            if (f < ramped) out[2 * f] += (from + step * float(f)) * in[f * inStride];
            else if (after != 0.0f || all) out[2 * f] += after * in[f * inStride];
        }
    }
};

// The mix of every format and layout at both device rates, at steps below, at and above one frame, from
// whole and part frames, round a loop seam, across a queue boundary and running out, with the gains
// ramping in the second block, is the reference walk's bit for bit (blocks of 700 frames leave part
// groups of frames at the ends).
TEST_F(AudioMixer, MixMatchesTheFrameByFrameWalk) {
    struct Format {
        int format, channels, bytes;
    };
    const Format formats[] = {{AL_FORMAT_MONO8, 1, 1},   {AL_FORMAT_MONO16, 1, 2},   {AL_FORMAT_MONO_FLOAT32, 1, 4},
                              {AL_FORMAT_STEREO8, 2, 1}, {AL_FORMAT_STEREO16, 2, 2}, {AL_FORMAT_STEREO_FLOAT32, 2, 4}};
    struct Rates {
        int buffer, device;
        float pitch;
    };
    const Rates rates[] = {{44100, 44100, 1.0f},  {44100, 48000, 1.0f}, {22050, 48000, 1.0f}, {48000, 44100, 1.5f},
                           {44100, 44100, 0.75f}, {44100, 48000, 2.0f}, {44100, 44100, 2.0f}, {44100, 44100, 2.5f}};
    enum Ending { kLoop, kQueue, kRunOut };
    const int kLength = 1000, kBlock = 700;
    uint32_t seed = 7;
    int round = 0;
    for (const Format& f : formats) {
        std::vector<uint8_t> bytes[2];
        for (auto& data : bytes) {
            data.resize(size_t(kLength) * size_t(f.channels * f.bytes));
            for (size_t i = 0; i < data.size(); i += size_t(f.bytes)) {
                seed = seed * 1664525u + 1013904223u;
                if (f.bytes == 4) {
                    const float v = float(int32_t(seed)) / 2147483648.0f;
                    std::memcpy(&data[i], &v, 4);
                } else {
                    std::memcpy(&data[i], &seed, size_t(f.bytes));
                }
            }
        }
        for (const Rates& r : rates) {
            for (Ending ending : {kLoop, kQueue, kRunOut}) {
                ++round;
                device_->frequency = r.device;
                int buffers[2] = {};
                alGenBuffers(2, buffers);
                for (int i = 0; i < 2; ++i)
                    alBufferData(buffers[i], f.format, bytes[i].data(), int(bytes[i].size()), r.buffer);
                int s = 0;
                alGenSources(1, &s);
                ALsource* src = alcGetCurrentContext()->sourcesTail;
                alSourcei(s, AL_SOURCE_RELATIVE, 1);
                alSource3f(s, AL_POSITION, 0.6f, 0.0f, -0.8f);
                alSourcef(s, AL_PITCH, r.pitch);
                if (ending == kQueue) {
                    alSourceQueueBuffers(s, 2, buffers);
                } else {
                    alSourcei(s, AL_BUFFER, buffers[0]);
                    alSourcei(s, AL_LOOPING, ending == kLoop ? 1 : 0);
                }
                alSourcePlay(s);
                src->positionFrames = ending == kRunOut ? 300 : 650;
                src->fraction = round % 2 ? 0 : 5000;
                for (int block = 0; block < 2; ++block) {
                    if (block == 1) alSourcef(s, AL_GAIN, 0.3f);
                    float previous[kChanCount + 1], target[kChanCount + 1];
                    ALu_CalcSourceParams(src, alcGetCurrentContext(), device_, src->gain, target);
                    std::memcpy(previous, src->justStarted ? target : src->previousGains, sizeof previous);
                    const int ramp = src->justStarted ? 0 : kBlock;
                    std::vector<float> expected(size_t(kBlock) * 2, 0.0f), in(size_t(kBlock) * 2);
                    if (src->state == AL_PLAYING) {
                        const uint32_t step = uint32_t(float(r.buffer) * target[kChanCount] / float(r.device) * 16384.0f);
                        const int n = ReferenceMix::Resample(*src, step, in.data(), kBlock);
                        for (int i = 0; i < f.channels; ++i)
                            for (int j = 0; j < 2; ++j) {
                                const float w = f.channels == 1 || i == j ? 1.0f : 0.0f;
                                ReferenceMix::Ramp(previous[j] * w, target[j] * w, ramp, n, in.data() + i, f.channels,
                                                   expected.data() + j, f.channels == 1);
                            }
                    }
                    AudioLibrary_SetLastMixTime(0);
                    const float* out = Mix(kBlock);
                    ASSERT_EQ(std::memcmp(out, expected.data(), expected.size() * sizeof(float)), 0)
                        << "format " << f.format << ", " << r.buffer << " Hz on " << r.device << " at pitch " << r.pitch
                        << ", ending " << ending << ", block " << block;
                }
                alSourceStop(s);
                alDeleteSources(1, &s);
                alDeleteBuffers(2, buffers);
            }
        }
    }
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
