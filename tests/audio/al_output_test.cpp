// The output devices: the format an output stream gives the device, the null device's blocks on the one
// clock, the fallback to it when the system has no output, and a tone played end to end through SDL's
// disk driver into the file it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "platform/audio/audio_sdl.h"
#include "platform/os/os_clock.h"
#include "support/console_capture.h"

namespace {
TEST(AudioOutputFormat, StreamFormatsGiveTheirCodes) {
    struct Case {
        bool isFloat;
        int bits, channels, code;
    } cases[] = {
        {true, 32, 2, AL_FORMAT_STEREO_FLOAT32}, {false, 16, 2, AL_FORMAT_STEREO16}, {false, 24, 2, AL_FORMAT_STEREO_FLOAT32},
        {true, 32, 1, AL_FORMAT_MONO_FLOAT32},   {true, 32, 3, AL_FORMAT_MONO_FLOAT32}, {false, 8, 1, AL_FORMAT_MONO8},
        {false, 16, 6, 0x120B},
    };
    for (const Case& c : cases) EXPECT_EQ(AlFormatFromWaveFormat(c.isFloat, c.bits, c.channels), c.code) << c.bits << " " << c.channels;
}

class AudioOutputDevices : public ::testing::Test {
protected:
    void TearDown() override {
        AudioLibrary_ResetState();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    const int zero_ = 0;
};

TEST_F(AudioOutputDevices, NullDeviceMixesOneBlockPer33MsOfTheClock) {
    AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
    ASSERT_TRUE(AudioLibrary_Open("", &zero_));
    auto* device = static_cast<ALCdevice_null*>(AudioLibrary_Device());
    std::vector<int16_t> second(48000, 1);
    int b = 0, s = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, second.data(), 96000, 48000);
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, b);
    alSourcePlay(s);
    device->startTime = 0;
    EXPECT_EQ(device->Pump(33332), 0);  // not a whole block yet
    int state = 0, blocks = 0;
    for (int i = 1; i <= 30; ++i) {
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        ASSERT_EQ(state, AL_PLAYING) << "block " << i;
        blocks += device->Pump(int64_t(i) * 33334);
    }
    EXPECT_EQ(blocks, 30);
    EXPECT_EQ(device->startTime, 30 * 33333);
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    // A late clock catches up with every block due.
    EXPECT_EQ(device->Pump(30 * 33333 + 100000), 3);
}

TEST_F(AudioOutputDevices, NullDeviceSleepsUntilItsNextBlockIsDue) {
    ALCdevice_null device(true);
    device.startTime = 1000000;
    struct Case {
        int64_t now, wait;
    } cases[] = {
        {1000000, 33334},  // just mixed: a whole block (33333.3 us, its last frame's microsecond begun)
        {1033000, 334},
        {1033333, 1},   // never a zero wait, which would spin
        {900000, 33334},  // a clock gone back waits one block at most
    };
    for (const Case& c : cases) EXPECT_EQ(device.MicrosToNextBlock(c.now), c.wait) << c.now;
    // The wait ends where Pump finds the block due, not a microsecond earlier.
    EXPECT_EQ(device.Pump(1000000 + 33333), 0);
    EXPECT_EQ(device.Pump(1000000 + 33334), 1);
}

TEST_F(AudioOutputDevices, NullDeviceTimerPlaysASoundToItsEndAndStopsAtOnce) {
    AudioLibrary_SetOutputMode(AudioOutputMode::kNull);
    ASSERT_TRUE(AudioLibrary_Open("", &zero_));
    std::vector<int16_t> tenth(4800, 1);
    int b = 0, s = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, tenth.data(), int(tenth.size() * 2), 48000);
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, b);
    alSourcePlay(s);
    int state = AL_PLAYING;
    for (int waited = 0; state == AL_PLAYING && waited < 20000; waited += 10) {
        OS_SleepMicros(10000);
        alGetSourcei(s, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);  // the thread woke for each block due
    EXPECT_TRUE(AudioLibrary_Close());  // and a sleeping thread is woken to end
}

TEST_F(AudioOutputDevices, NoSystemOutputFallsBackToTheNullDeviceOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testsupport::ConsoleCapture main(testsupport::ConsoleCapture::kMain);
    AudioLibrary_SetOutputMode(AudioOutputMode::kSystem);
    ASSERT_TRUE(AudioLibrary_Open("", &zero_));
    EXPECT_EQ(main.Text(), "Could not initialize audio output device.  Falling back to use dummy output.\n");
    auto* null = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
    ASSERT_NE(null, nullptr);
    EXPECT_FALSE(null->onDemand);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_TRUE(AudioLibrary_Close());
    EXPECT_FALSE(AudioLibrary_Close());
}

TEST_F(AudioOutputDevices, ToneThroughTheDiskDriverLandsInItsFile) {
    const std::string path = (std::filesystem::temp_directory_path() / ("qd_disk_" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    testsupport::ConsoleCapture main(testsupport::ConsoleCapture::kMain);
    AudioLibrary_SetOutputMode(AudioOutputMode::kSystem);
    ASSERT_TRUE(AudioLibrary_Open("", &zero_));
    ASSERT_EQ(main.Text(), "");
    ALCdevice_struct* device = AudioLibrary_Device();
    ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr);
    ASSERT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    ASSERT_EQ(device->frequency, 48000);

    // A 440 Hz sine of 0.1 s, straight ahead of the listener: the same samples in both channels.
    std::vector<int16_t> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * 440.0 * double(i) / 48000.0)));
    int b = 0, s = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, tone.data(), int(tone.size() * 2), 48000);
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, b);
    alSource3f(s, AL_POSITION, 0, 0, -1);
    alSourcePlay(s);
    int state = AL_PLAYING;
    for (int waited = 0; state == AL_PLAYING && waited < 20000; waited += 10) {
        OS_SleepMicros(10000);
        alGetSourcei(s, AL_SOURCE_STATE, &state);
    }
    ASSERT_EQ(state, AL_STOPPED);
    ASSERT_TRUE(AudioLibrary_Close());

    std::ifstream f(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    std::vector<float> out(raw.size() / sizeof(float));
    memcpy(out.data(), raw.data(), out.size() * sizeof(float));
    // The tone starts where the first sound is; from there every frame is the tone's sample at one gain.
    size_t start = 0;
    while (start + 1 < out.size() && out[start] == 0.0f && out[start + 1] == 0.0f) start += 2;
    if (start >= 2) start -= 2;  // the sine's first sample is 0
    ASSERT_GE(out.size(), start + tone.size() * 2) << "the file holds " << out.size() / 2 << " frames";
    const float gain = out[start + 2] / (float(tone[1]) / 32768.0f);
    EXPECT_NEAR(gain, std::cos(3.1415927f / 4), 1e-4f);
    for (size_t i = 1; i + 1 < tone.size(); ++i) {
        const float want = float(tone[i]) / 32768.0f * gain;
        ASSERT_NEAR(out[start + 2 * i], want, 1e-5f) << "frame " << i;
        ASSERT_NEAR(out[start + 2 * i + 1], want, 1e-5f) << "frame " << i;
    }
}
// A windowed start begins the audio subsystem on a worker: the first open takes that start as its own,
// so closing the output leaves the subsystem stopped (no start left over, none missing), whether the
// early start ran once, was asked for twice, never ran, or found no driver.
TEST_F(AudioOutputDevices, AnEarlyStartIsTakenByTheFirstOpenAndEndsWithItsClose) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qd_disk3_" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    AudioLibrary_SetOutputMode(AudioOutputMode::kSystem);
    const struct {
        const char* driver;
        int earlyStarts;
        bool system;
    } cases[] = {{"disk", 1, true}, {"disk", 2, true}, {"disk", 0, true}, {"no-such-driver", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " x" + std::to_string(c.earlyStarts));
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        for (int i = 0; i < c.earlyStarts; ++i) AudioPlayback_StartEarly(true);
        AudioPlayback_FinishEarlyStart();
        EXPECT_STREQ(AudioPlayback_DriverName(), c.earlyStarts > 0 && c.system ? "disk" : "");
        ASSERT_TRUE(AudioLibrary_Open("", &zero_));
        EXPECT_EQ(dynamic_cast<ALCdevice_sdl*>(AudioLibrary_Device()) != nullptr, c.system);
        EXPECT_TRUE(AudioLibrary_Close());
        EXPECT_STREQ(AudioPlayback_DriverName(), "");
        AudioPlayback_FinishEarlyStart();  // nothing under way: returns at once
    }
    std::filesystem::remove(path);
}

// Last in this file: a failed open leaves the disk driver started for the process.
TEST_F(AudioOutputDevices, AFailedDeviceOpenFallsBackAndTheNextOpensStillReachTheDevice) {
    const std::string good =
        (std::filesystem::temp_directory_path() / ("qd_disk2_" + std::to_string(getpid()) + ".raw")).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    AudioLibrary_SetOutputMode(AudioOutputMode::kSystem);
    // The driver starts, its device cannot: twice, then a device that can, then the failure again.
    const struct {
        const char* file;
        bool system;
    } opens[] = {{"/nonexistent-folder/out.raw", false}, {"/nonexistent-folder/out.raw", false}, {good.c_str(), true},
                 {"/nonexistent-folder/out.raw", false}, {good.c_str(), true}};
    for (const auto& o : opens) {
        SCOPED_TRACE(o.file);
        setenv("SDL_DISKAUDIOFILE", o.file, 1);
        testsupport::ConsoleCapture main(testsupport::ConsoleCapture::kMain);
        ASSERT_TRUE(AudioLibrary_Open("", &zero_));
        EXPECT_EQ(dynamic_cast<ALCdevice_sdl*>(AudioLibrary_Device()) != nullptr, o.system);
        EXPECT_EQ(main.Text().empty(), o.system) << main.Text();
        EXPECT_TRUE(AudioLibrary_Close());
    }
    std::filesystem::remove(good);
}
}  // namespace
