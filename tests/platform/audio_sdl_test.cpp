// The sound output opened early on a worker: the first open in the default format takes that device or
// that failure as its own; an open in another format gets a device of its own. SDL's disk driver stands
// in for a sound card (a file that cannot be written is a device that cannot open).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/audio/audio_sdl.h"
#include "platform/os/os_clock.h"

namespace {
struct Calls {
    std::atomic<int> count{0};
};

void CountCall(void* user, uint8_t* out, int bytes) {
    static_cast<Calls*>(user)->count.fetch_add(1);
    std::memset(out, 0, size_t(bytes));
}


// Up to two seconds for the device's thread to call back.
bool CalledBack(const Calls& calls) {
    for (int waited = 0; calls.count.load() == 0 && waited < 2000; waited += 5) OS_SleepMicros(5000);
    return calls.count.load() > 0;
}

class AudioEarlyOpen : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove(file_);
    }
    const std::string file_ =
        (std::filesystem::temp_directory_path() / ("qd_early_" + std::to_string(getpid()) + ".raw")).string();
};

// Whatever the early start did, the open gets the format it asked for, its callback with its own pointer
// once resumed, and its close leaves the subsystem stopped: no start or device left over.
TEST_F(AudioEarlyOpen, TheFirstOpenTakesAnEarlyDeviceOnlyInItsFormat) {
    const AudioStreamFormat other{22050, 1, false, 512};
    const struct {
        bool early;
        AudioStreamFormat want;
        const char* name;
    } cases[] = {{true, AudioStreamFormat{}, "early, default"},
                 {true, other, "early, another format"},
                 {false, AudioStreamFormat{}, "no early start"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.early) AudioPlayback_StartEarly(true);
        Calls calls;
        AudioStreamFormat got;
        std::string error;
        AudioPlayback* out = AudioPlayback_Open(c.want, CountCall, &calls, &got, &error);
        ASSERT_NE(out, nullptr) << error;
        EXPECT_EQ(got.frequency, c.want.frequency);
        EXPECT_EQ(got.channels, c.want.channels);
        EXPECT_EQ(got.isFloat, c.want.isFloat);
        EXPECT_EQ(got.frames, c.want.frames);
        EXPECT_EQ(calls.count.load(), 0) << "called back before it was resumed";
        AudioPlayback_Resume(out);
        EXPECT_TRUE(CalledBack(calls));
        AudioPlayback_Close(out);
        EXPECT_STREQ(AudioPlayback_DriverName(), "");
    }
}

// With an output open (a relaunch keeps the first run's), the early start opens no second device ahead:
// once that output closes nothing is left started. With none open, the next open takes the early one.
TEST_F(AudioEarlyOpen, AnOpenOutputGetsNoSecondDeviceAhead) {
    Calls calls;
    AudioPlayback* open = AudioPlayback_Open(AudioStreamFormat{}, CountCall, &calls, nullptr, nullptr);
    ASSERT_NE(open, nullptr);
    AudioPlayback_StartEarly(true);
    AudioPlayback_FinishEarlyStart();
    AudioPlayback_Close(open);
    EXPECT_STREQ(AudioPlayback_DriverName(), "") << "a device or start was left held";

    AudioPlayback_StartEarly(true);
    AudioPlayback_FinishEarlyStart();
    AudioPlayback* early = AudioPlayback_Open(AudioStreamFormat{}, CountCall, &calls, nullptr, nullptr);
    ASSERT_NE(early, nullptr);
    AudioPlayback_Close(early);
    EXPECT_STREQ(AudioPlayback_DriverName(), "");
}

// An early open that failed is reported by the first open with the driver's own text, and leaves the
// subsystem started as a failed open does; the device is tried again by the next open.
TEST_F(AudioEarlyOpen, AnEarlyFailureIsTheFirstOpensOwn) {
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/out.raw", 1);
    AudioPlayback_StartEarly(true);
    Calls calls;
    std::string earlyError, laterError;
    EXPECT_EQ(AudioPlayback_Open(AudioStreamFormat{}, CountCall, &calls, nullptr, &earlyError), nullptr);
    EXPECT_STREQ(AudioPlayback_DriverName(), "disk");
    EXPECT_EQ(AudioPlayback_Open(AudioStreamFormat{}, CountCall, &calls, nullptr, &laterError), nullptr);
    EXPECT_FALSE(earlyError.empty());
    EXPECT_EQ(earlyError, laterError);

    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    AudioPlayback* out = AudioPlayback_Open(AudioStreamFormat{}, CountCall, &calls, nullptr, &laterError);
    ASSERT_NE(out, nullptr) << laterError;
    AudioPlayback_Resume(out);
    EXPECT_TRUE(CalledBack(calls));
    AudioPlayback_Close(out);
}
// A run with its sound switched off starts the subsystem early but opens no device (the disk driver's
// file is its device): the first open, if one ever comes, opens its own.
TEST_F(AudioEarlyOpen, AnEarlyStartWithoutOutputOpensNoDevice) {
    std::filesystem::remove(file_);
    AudioPlayback_StartEarly(false);
    AudioPlayback_FinishEarlyStart();
    EXPECT_FALSE(std::filesystem::exists(file_)) << "a device was opened for a run without sound";
    Calls calls;
    AudioPlayback* out = AudioPlayback_Open(AudioStreamFormat{}, CountCall, &calls, nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(std::filesystem::exists(file_));
    AudioPlayback_Close(out);
}
}  // namespace
