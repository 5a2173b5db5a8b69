// The audio library's context, listener and sources and buffers, on the null device mixing on demand:
// what each call accepts and refuses, the source states and the buffer queue, and WAVE images made by
// sox read into buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/al/al_records.h"

namespace {
// Tests open the library afresh on a device that moves only when MixOnDemand is called, so a test
// decides exactly how many frames pass and can compare offsets and states without waiting. The
// helpers make sources and buffers through the public calls and read values back the same way.
// Refusals are mostly checked in the error word of the current context, which tests clear where an
// older error could hide the result. The WAVE test instead runs sox into a temporary file and
// hands its bytes, whole or rearranged, to alBufferFromWave.
class AudioLibrarySources : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode has to be set before the open: the static_cast below is unchecked and holds
        // only if the open made a null device.
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        ASSERT_TRUE(AudioLibrary_Open("", &zero_));
        device_ = static_cast<ALCdevice_null*>(AudioLibrary_Device());
    }
    void TearDown() override { AudioLibrary_ResetState(); }

    int Source() {
        int s = 0;
        alGenSources(1, &s);
        return s;
    }
    // A mono 16-bit buffer of `frames` frames at 48000 Hz.
    int Buffer(int frames) {
        // The fixture owns the samples for the whole test, so the pointer given to alBufferData
        // stays valid. Growing the outer vector moves the inner ones without moving their data.
        samples_.emplace_back(size_t(frames), int16_t(1000));
        int b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, AL_FORMAT_MONO16, samples_.back().data(), frames * 2, 48000);
        return b;
    }
    int Geti(int s, int p) {
        // A query that refuses its source writes nothing, so -7 coming back means there was no
        // answer.
        int v = -7;
        alGetSourcei(s, p, &v);
        return v;
    }
    float Getf(int s, int p) {
        float v = -7;
        alGetSourcef(s, p, &v);
        return v;
    }
    ALCcontext& Context() { return *alcGetCurrentContext(); }

    const int zero_ = 0;
    ALCdevice_null* device_ = nullptr;
    std::vector<std::vector<int16_t>> samples_;
};

TEST_F(AudioLibrarySources, ListenerAndLibraryRefuseWhatTheyDoNotTake) {
    float v[6];
    alListenerf(AL_GAIN, -0.5f);
    alGetListenerfv(AL_GAIN, v);
    EXPECT_EQ(v[0], 1.0f);
    alListenerf(AL_GAIN, 0.0f);
    alGetListenerfv(AL_GAIN, v);
    EXPECT_EQ(v[0], 0.0f);

    // Forward vector first, then up. Forward is +z, the opposite of OpenAL's initial -z, so
    // reading back an untouched default would fail.
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    alGetListenerfv(AL_ORIENTATION, v);
    EXPECT_EQ(std::vector<float>(v, v + 6), std::vector<float>(orientation, orientation + 6));

    alDistanceModel(AL_LINEAR_DISTANCE);
    alDistanceModel(0xD007);
    EXPECT_EQ(Context().distanceModel, AL_LINEAR_DISTANCE);
    EXPECT_EQ(Context().error, AL_INVALID_VALUE);

    // A second open is refused and keeps the first device.
    EXPECT_FALSE(AudioLibrary_Open("", &zero_));
    EXPECT_EQ(AudioLibrary_Device(), device_);
    EXPECT_FALSE(AudioLibrary_Open(nullptr, &zero_));

    // A rejected source value lands in the context's word, not in alGetError's.
    const int s = Source();
    // The refused distance model above left the same AL_INVALID_VALUE here; without the reset the
    // next check could pass on that old error.
    Context().error = 0;
    alSourcef(s, AL_GAIN, -1.0f);
    EXPECT_EQ(Context().error, AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    EXPECT_STREQ(alcGetString(device_, ALC_DEVICE_SPECIFIER), "RORuzeDA Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
}

TEST_F(AudioLibrarySources, SourceParametersKeepOnlyAcceptedValues) {
    const int s = Source();
    // A positive pitch that is too small is raised to 0.001, while the negative one below is
    // refused and leaves 0.001 in place.
    alSourcef(s, AL_PITCH, 0.0001f);
    EXPECT_EQ(Getf(s, AL_PITCH), 0.001f);
    alSourcef(s, AL_PITCH, -1.0f);
    EXPECT_EQ(Getf(s, AL_PITCH), 0.001f);
    alSourcef(s, AL_MIN_GAIN, 1.5f);
    EXPECT_EQ(Getf(s, AL_MIN_GAIN), 0.0f);
    alSourcef(s, AL_CONE_INNER_ANGLE, 90.5f);
    EXPECT_EQ(Geti(s, AL_CONE_INNER_ANGLE), 90);  // the integer query truncates
    EXPECT_EQ(Geti(s, AL_SOURCE_TYPE), AL_UNDETERMINED);

    // AL_BUFFER: 1 for an attached buffer, not its name; refused while playing.
    const int a = Buffer(100), b = Buffer(100);
    alSourcei(s, AL_BUFFER, b);
    EXPECT_EQ(Geti(s, AL_BUFFER), 1);
    alSourcePlay(s);
    alSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(Geti(s, AL_BUFFER), 1);
    EXPECT_EQ(Context().error, AL_INVALID_VALUE);
    (void)a;

    // Unknown sources: queries record AL_INVALID_NAME, a null output AL_INVALID_VALUE.
    int out = 0;
    alGetSourcei(999, AL_LOOPING, &out);
    EXPECT_EQ(Context().error, AL_INVALID_NAME);
    // The word still holds AL_INVALID_NAME from the query before; the newer error replaces it
    // instead of waiting for the first to be read.
    alGetSourcei(s, AL_LOOPING, nullptr);
    EXPECT_EQ(Context().error, AL_INVALID_VALUE);

    // A deleted source comes back with its id and the initial values.
    alSourcef(s, AL_GAIN, 0.25f);
    alDeleteSources(1, &s);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), -7);
    EXPECT_EQ(Source(), s);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);
    // The remade source sits at the tail of the context's list, and its gain is 1 again, not the
    // 0.25 set before the delete.
    EXPECT_EQ(Context().sourcesTail->gain, 1.0f);
}

TEST_F(AudioLibrarySources, PlayRestartsAndPauseThenPlayResumes) {
    const int s = Source();
    alSourcei(s, AL_BUFFER, Buffer(4800));
    alSourcePlay(s);
    device_->MixOnDemand(100);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 100);
    // Play on a source already playing starts it over from 0; only play after a pause, as below,
    // keeps the offset of 100.
    alSourcePlay(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 0);
    device_->MixOnDemand(100);
    alSourcePause(s);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_PAUSED);
    device_->MixOnDemand(100);  // a paused source stays where it is
    alSourcePlay(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 100);
    alSourceStop(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 0);  // offsets count only while playing or paused
}

TEST_F(AudioLibrarySources, UnqueueTakesOnlyProcessedBuffersInQueueOrder) {
    const int s = Source();
    const int q[3] = {Buffer(100), Buffer(100), Buffer(100)};
    alSourceQueueBuffers(s, 3, q);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 3);
    alSourcePlay(s);
    // 250 frames use up two buffers of 100 and reach 50 into the third. The sample offset counts
    // from the start of the current buffer, not of the queue, hence 50.
    device_->MixOnDemand(250);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 2);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 50);

    int out[3] = {0, 0, 0};
    // Only two are processed, so asking for three is refused whole: none leaves the queue.
    alSourceUnqueueBuffers(s, 3, out);
    EXPECT_EQ(Context().error, AL_INVALID_VALUE);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 3);
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(out[0], q[0]);
    EXPECT_EQ(out[1], q[1]);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(Geti(s, AL_BUFFER), 1);  // the third is still current
    // The third buffer has 50 frames left, so 100 runs past its end; with nothing queued behind it
    // the source stops and the buffer counts as processed.
    device_->MixOnDemand(100);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 1);
}

TEST_F(AudioLibrarySources, BufferDataChecksSizeAndFormat) {
    static const uint8_t bytes[8] = {};
    struct Case {
        int format, size, error;
    } cases[] = {
        {AL_FORMAT_STEREO16, 7, AL_INVALID_VALUE},  // not a whole frame of 4 bytes
        {AL_FORMAT_STEREO16, 0, AL_INVALID_VALUE},
        {0x1204, 8, AL_INVALID_ENUM},  // quad: no buffer format
        {AL_FORMAT_STEREO16, 8, AL_NO_ERROR},
    };
    for (const Case& c : cases) {
        // Size starts at -1 so that the 0 expected for a refused buffer must come from the query
        // itself.
        int b = 0, size = -1;
        alGenBuffers(1, &b);
        // Each case needs a clear word, or the last one, which expects no error, would see the
        // error of the case before.
        Context().error = AL_NO_ERROR;
        alBufferData(b, c.format, bytes, c.size, 44100);
        alGetBufferi(b, AL_SIZE, &size);
        EXPECT_EQ(Context().error, c.error) << c.format << " " << c.size;
        EXPECT_EQ(size, c.error == AL_NO_ERROR ? c.size : 0);
    }
    // One byte is a whole AL_FORMAT_MONO8 frame, so only the unknown name can be at fault.
    alBufferData(12345, AL_FORMAT_MONO8, bytes, 1, 8000);
    EXPECT_EQ(Context().error, AL_INVALID_NAME);
}

// ---- WAVE images ----
std::vector<uint8_t> Sox(const std::string& options) {
    // The process id keeps test runs going on side by side from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() / ("qd_wave_" + std::to_string(getpid()) + ".wav")).string();
    // With -n there is no input file, so the options describe the output; 0.01 s at 44100 Hz gives
    // 441 frames.
    const std::string cmd = "sox -n " + options + " " + path + " synth 0.01 sine 440 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// WAVE sizes are little-endian: bytes 16, 0, 0, 0 give 16. The caller makes sure that four bytes
// exist at the offset.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Offset of a chunk's tag in a WAVE image, 0 when it has none.
size_t ChunkAt(const std::vector<uint8_t>& b, const char* tag) {
    // Chunks begin after the 12-byte RIFF header, so 0 can never be a real offset. Each step
    // passes the 8-byte chunk header, the body and a pad byte when the size is odd: a size of 221
    // moves on by 230.
    for (size_t at = 12; at + 8 <= b.size(); at += 8 + U32At(b, at + 4) + (U32At(b, at + 4) & 1))
        if (memcmp(&b[at], tag, 4) == 0) return at;
    return 0;
}

TEST_F(AudioLibrarySources, WaveImagesOfPcmLoadAndOthersGiveNothing) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed (scripts/setup.sh)";
    struct Case {
        const char* options;
        int bits, channels;  // 0: refused
    } cases[] = {
        {"-r 22050 -c 1 -b 8 -e unsigned-integer", 8, 1},
        {"-r 22050 -c 2 -b 8 -e unsigned-integer", 8, 2},
        {"-r 44100 -c 1 -b 16 -e signed-integer", 16, 1},
        {"-r 44100 -c 2 -b 16 -e signed-integer", 16, 2},
        {"-r 44100 -c 1 -b 32 -e floating-point", 0, 0},
        {"-r 44100 -c 1 -b 24 -e signed-integer", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> w = Sox(c.options);
        ASSERT_FALSE(w.empty()) << c.options;
        const int b = alBufferFromWave(w.data(), int(w.size()));
        if (c.bits == 0) {
            EXPECT_EQ(b, 0) << c.options;
            continue;
        }
        ASSERT_NE(b, 0) << c.options;
        int bits = 0, channels = 0, freq = 0, size = 0;
        alGetBufferi(b, AL_BITS, &bits);
        alGetBufferi(b, AL_CHANNELS, &channels);
        alGetBufferi(b, AL_FREQUENCY, &freq);
        alGetBufferi(b, AL_SIZE, &size);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(channels, c.channels);
        // Index 3 is the first digit of the rate, just after "-r ".
        EXPECT_EQ(freq, c.options[3] == '2' ? 22050 : 44100);
        EXPECT_EQ(uint32_t(size), U32At(w, ChunkAt(w, "data") + 4));
        alDeleteBuffers(1, &b);
    }

    // The data chunk moved before the format chunk: no format known yet.
    std::vector<uint8_t> w = Sox("-r 44100 -c 1 -b 16 -e signed-integer");
    const size_t fmt = ChunkAt(w, "fmt "), data = ChunkAt(w, "data");
    // The copies below need the format chunk to come first, as the range from fmt to data would
    // otherwise run backwards. An empty image from a failed sox run also stops here, since both
    // offsets are 0.
    ASSERT_TRUE(fmt && data > fmt);
    std::vector<uint8_t> swapped(w.begin(), w.begin() + 12);
    swapped.insert(swapped.end(), w.begin() + long(data), w.end());
    swapped.insert(swapped.end(), w.begin() + long(fmt), w.begin() + long(data));
    EXPECT_EQ(alBufferFromWave(swapped.data(), int(swapped.size())), 0);

    // A data size past the end of the image, and an image cut inside its format chunk.
    std::vector<uint8_t> longer = w;
    // Two more bytes are one whole 16-bit mono frame, so the size is wrong only in passing the end
    // of the image.
    const uint32_t more = U32At(w, data + 4) + 2;
    memcpy(&longer[data + 4], &more, 4);
    EXPECT_EQ(alBufferFromWave(longer.data(), int(longer.size())), 0);
    // The cut keeps the chunk's 8-byte header and just 4 bytes of its body.
    EXPECT_EQ(alBufferFromWave(w.data(), int(fmt + 12)), 0);
    // The untouched image loads, which shows that the refusals above came from the edits.
    EXPECT_NE(alBufferFromWave(w.data(), int(w.size())), 0);
}
}  // namespace
