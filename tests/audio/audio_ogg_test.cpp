// Ogg Vorbis sounds on the audio library's on-demand null device: whole decoding against the reference
// command-line decoder, the streaming threads' channel layout and requests, looping inside a block,
// streams, sync groups and their mixing, the CD built-ins over a scripted command sender, and the
// legacy sound rows on the new audio system. Fixtures are WAVE files written here and encoded with
// oggenc; the reference samples come from oggdec.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/audio_builtins.h"
#include "audio/audio_state.h"
#include "audio/engine/audio_assets.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_ogg.h"
#include "audio/legacy/cd_audio.h"
#include "audio/legacy/legacy_music.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_system.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "io/io_lib_state.h"
#include "packer/lib/asset_writer.h"
#include "platform/mci/mci.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "runner/options.h"
#include "runner/save_area.h"
#include "support/audio_chunks.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/overlay_text.h"
#include "support/values.h"

namespace fs = std::filesystem;
using testsupport::ConsoleCapture;

// Named, not anonymous: the test build joins the folder's test files into one unit.
namespace ogg_audio_test {
// The shell's `command -v` exits with 0 when it finds the name, and both output streams are
// discarded so a missing tool leaves nothing in the test log. The name goes into the command line
// unquoted, so callers pass plain words such as "oggenc".
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// A 16-bit PCM WAVE of `seconds` of a sine per channel (a different pitch in each channel).
void WriteWave(const fs::path& path, int channels, int rate, double seconds, double amplitude = 12000) {
    // Rounded, not truncated: the tests count frames exactly, and a product such as 0.05 * 44100
    // could fall just below 2205 in floating point and lose a frame.
    const uint32_t frames = uint32_t(std::lround(seconds * rate));
    std::vector<uint8_t> w;
    // Both writers put the lowest byte first, as RIFF requires, whatever the host's byte order:
    // u32(36) appends 24 00 00 00 in hex.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(uint8_t(v >> (8 * i))); };
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data chunk's header make 36, then the samples.
    u32(36 + dataBytes);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk in file order: its length 16, format 1 (PCM), channels, rate, bytes per
    // second, bytes per frame, bits per sample. Two channels at 44100 Hz give 176400 bytes per
    // second and 4 bytes per frame.
    u32(16), u16(1), u16(uint32_t(channels)), u32(uint32_t(rate)), u32(uint32_t(rate * channels * 2)), u16(uint32_t(channels * 2)), u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    // Samples are interleaved, one per channel for each frame. Channel 0 is 440 Hz and channel 1
    // is 660 Hz, so swapped or merged channels would show in a comparison. The default amplitude
    // of 12000 stays well inside 16 bits.
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            u16(uint16_t(int16_t(amplitude * std::sin(2 * M_PI * (440.0 + 220.0 * c) * f / rate))));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and an encoder started next reads it whole.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.data()), std::streamsize(w.size()));
}

// A file that cannot be opened gives an empty vector, not an error, so the caller has to notice
// the missing content itself.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The samples of a WAVE file's data chunk.
std::vector<int16_t> WaveSamples(const std::vector<uint8_t>& w) {
    // Chunks start after the 12-byte RIFF header, and each has an 8-byte header of its own: a
    // four-letter name and a length. The loop ends when no full chunk header is left.
    for (size_t at = 12; at + 8 <= w.size();) {
        uint32_t len;
        memcpy(&len, &w[at + 4], 4);
        if (memcmp(&w[at], "data", 4) == 0) {
            // The stated length is held to the bytes really present after the chunk header, then
            // halved to count 16-bit samples; an odd last byte is dropped.
            const size_t n = std::min<size_t>(len, w.size() - at - 8) / 2;
            std::vector<int16_t> out(n);
            memcpy(out.data(), &w[at + 8], n * 2);
            return out;
        }
        // Chunks are padded to an even length and the padding is not part of `len`: a chunk of 5
        // bytes moves the walk on by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    // Without a data chunk the result is empty, the same as for a file of no samples.
    return {};
}

// Encodes a generated WAVE with oggenc; the Ogg file's path.
fs::path MakeOgg(const fs::path& dir, const std::string& name, int channels, int rate, double seconds) {
    // `dir` must exist already, since nothing here creates it. The WAVE stays beside the Ogg file
    // under the same base name.
    const fs::path wav = dir / (name + ".wav"), ogg = dir / (name + ".ogg");
    WriteWave(wav, channels, rate, seconds);
    const std::string cmd = "oggenc -Q -q 4 -o '" + ogg.string() + "' '" + wav.string() + "'";
    // A failed encode marks the test as failed but does not end it: the path is returned all the
    // same, and later steps then work on a missing file.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ogg;
}

// The reference decoder's 16-bit samples of an Ogg file.
std::vector<int16_t> ReferenceDecode(const fs::path& ogg) {
    // The suffix is added to the full name, so "tone1.ogg" decodes into "tone1.ogg.ref.wav" and
    // the source "tone1.wav" is not overwritten.
    const fs::path out = ogg.string() + ".ref.wav";
    const std::string cmd = "oggdec -Q -b 16 -o '" + out.string() + "' '" + ogg.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return WaveSamples(ReadAll(out));
}

// Waits until `done` holds, for a streaming thread's round; false after a generous bound.
bool WaitFor(const std::function<bool()>& done) {
    // At least 4 seconds of sleeping in all (2000 times 2 ms), then one last look. `done` may run
    // about two thousand times, and several callers tick the audio system or mix samples inside
    // it, so it has to bear repetition.
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Calls a row of the audio family with its result undefined, as the runtime prepares it.
RValue Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    // The family is registered on the first name that is not found, so a test that never started
    // the runtime's function table can still call a row. The lookup is then repeated.
    if (!Function_Find(name, &id)) SoundFunctions_Register();
    BuiltinHandler h = nullptr;
    if (Function_Find(name, &id)) Function_Get(id, nullptr, &h, nullptr, nullptr);
    RValue r;
    // A handler that writes no result leaves this undefined value in place. The tests of
    // sound_play and sound_isplaying depend on telling that apart from a real 0.
    RValue_ReleaseToUndefined(&r);
    // The two null pointers mean that only rows which need neither of those arguments can be
    // called this way. A name without a handler fails the test, but the undefined value still
    // comes back.
    if (h) h(r, nullptr, nullptr, int(args.size()), args.data());
    else ADD_FAILURE() << name;
    return r;
}

// Fixture for the new audio system on a device that moves on only when a test calls MixOnDemand.
// The streaming threads, by contrast, run in real time, so a test waits for them with WaitFor or
// stops them with Ogg_HoldThreads before it reads their state.
class OggAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before `dir_` is set. GoogleTest runs TearDown after a skipped SetUp too,
        // and the empty path tells it that nothing was started.
        if (!HaveTool("oggenc") || !HaveTool("oggdec")) GTEST_SKIP() << "vorbis-tools are not installed";
        // The process id keeps test processes that run side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("qd_audio_ogg_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "save");
        fs::create_directories(dir_ / "game");
        LoadSave_SetFolders((dir_ / "save/").c_str(), (dir_ / "game/").c_str());
        // The options are global to the process, so the old bits are kept and put back for the
        // tests that follow.
        savedBits_ = Runner_GameOptions().bits;
        Options_SetBit(asset::optn::kBitNewAudio, true);
        // The option bit and the output mode are in place before Sound_StartSystem and Audio_Init
        // run; the legacy fixture keeps the same order with the bit off.
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
        Audio_Init();
    }
    void TearDown() override {
        if (dir_.empty()) return;
        // A failed ASSERT can leave a test while the threads are held, so they are released before
        // the audio system is shut down.
        Ogg_HoldThreads(false);
        Audio_Quit();
        Audio_ResetState();
        FileIO_ResetState();
        Options_SetBits(savedBits_);
        LoadSave_SetFolders("", "");
        // The folder goes last, after the shutdown, because streams read their files from it while
        // they play.
        fs::remove_all(dir_);
    }
    // Loads sounds held in memory (kind 102: Ogg data played by the streaming) and WAVEs (kind 0).
    void Load(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sounds, int32_t kind = 102) {
        // Builds a game file in memory and reads it back. A sound's index is its place in the
        // list, which is why the tests speak of sound 0 and sound 1.
        packer::AssetWriter w;
        for (const auto& [name, bytes] : sounds) {
            // The data decides the kind: anything that starts with "RIFF" becomes kind 0 whatever
            // `kind` says. The size is tested first so that short data is not compared past its
            // end.
            const bool wave = bytes.size() > 4 && memcmp(bytes.data(), "RIFF", 4) == 0;
            w.AddSound({.name = name, .kind = wave ? 0 : kind, .type = wave ? ".wav" : ".ogg", .file = name,
                        .audoIndex = w.AddAudio(bytes)});
        }
        // The built file lives in the fixture, not in a local variable, so its bytes are still
        // there when the test plays the sounds after Load has returned.
        chunks_.file = w.Build();
        // A failed ASSERT here leaves only Load, not the calling test, which then goes on without
        // its sounds.
        ASSERT_TRUE(chunks_.Read());
        Audio_Prepare();
    }
    // Empty as long as SetUp has not got past the tool check; TearDown takes that as nothing to
    // undo.
    fs::path dir_;
    uint32_t savedBits_ = 0;
    AudioChunks chunks_;
};

// The same bytes go through both entries: DecompressOgg, which fills an AL buffer, and
// Ogg_DecodeMemory, which hands out the samples for comparison. One mono and one stereo case at
// different rates catch a mix-up of frames, samples and bytes.
TEST_F(OggAudio, WholeDecodingMatchesTheReferenceDecoderAndRefusesBrokenData) {
    struct Case { int channels, rate; double seconds; };
    for (const Case& k : {Case{1, 44100, 1.0}, Case{2, 22050, 0.5}}) {
        SCOPED_TRACE(k.channels);
        const fs::path ogg = MakeOgg(dir_, "tone" + std::to_string(k.channels), k.channels, k.rate, k.seconds);
        std::vector<uint8_t> bytes = ReadAll(ogg);
        const std::vector<int16_t> ref = ReferenceDecode(ogg);
        CAudioSound s;
        s.fileName = String_Duplicate("tone");
        // The record only borrows the vector's bytes. The pointer is taken back to null further
        // down, before the record is destroyed.
        s.audoEntry = bytes.data();
        s.audoSize = uint32_t(bytes.size());
        const int buffer = DecompressOgg(&s);
        ASSERT_NE(buffer, 0);
        int size = 0, frequency = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        // Exact, so padding after the last block would show: 1.0 s of mono at 44100 Hz is 88200
        // bytes, and 0.5 s of stereo at 22050 Hz is 11025 frames of 4 bytes, 44100 bytes.
        EXPECT_EQ(size, int(std::lround(k.seconds * k.rate)) * 2 * k.channels);
        EXPECT_EQ(frequency, k.rate);
        EXPECT_NEAR(s.length, k.seconds, 1e-6);
        std::vector<int16_t> ours;
        int channels = 0, rate = 0;
        std::string error;
        ASSERT_TRUE(Ogg_DecodeMemory(bytes.data(), bytes.size(), &ours, &channels, &rate, &error)) << error;
        // Equal sizes are asserted first because the loop below indexes both vectors by the
        // reference's length.
        ASSERT_EQ(ours.size(), ref.size());
        // The largest difference is collected and checked once, so a bad decode gives one failure
        // and not one for each sample.
        int worst = 0;
        for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(ref[i])));
        EXPECT_LE(worst, 2);  // integer decoder against the float one
        // DecompressOgg hands over a buffer the caller owns, so it is deleted here.
        alDeleteBuffers(1, &buffer);
        s.audoEntry = nullptr;

        // Cut short or damaged in its headers: refused without reading past the data.
        for (size_t cut : {size_t(0), size_t(27), bytes.size() / 8}) {
            // The copy holds exactly `cut` bytes, so a read past the cut leaves its allocation and
            // a memory checker can catch it. The three cuts are empty data, the 27 bytes of the
            // fixed part of an Ogg page header, and an eighth of the file.
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
            EXPECT_FALSE(Ogg_DecodeMemory(part.data(), part.size(), &ours, &channels, &rate, &error)) << cut;
        }
        std::vector<uint8_t> damaged = bytes;
        // XOR with a nonzero value changes each byte it touches, the "OggS" mark at the start
        // among them, while the length stays as it was.
        for (size_t i = 0; i < 200 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
        ConsoleCapture capture;
        CAudioSound bad;
        bad.fileName = String_Duplicate("bad");
        bad.audoEntry = damaged.data();
        bad.audoSize = uint32_t(damaged.size());
        // 0 is the failure value, so no buffer is left to delete.
        EXPECT_EQ(DecompressOgg(&bad), 0);
        bad.audoEntry = nullptr;
    }
}

TEST_F(OggAudio, ALoopedBlockWrapsToTheStartWithoutAGap) {
    // 0.05 s at 44.1 kHz is 2205 frames: a 8192-sample block holds it three times and a part.
    const fs::path ogg = MakeOgg(dir_, "short", 1, 44100, 0.05);
    std::vector<uint8_t> bytes = ReadAll(ogg);
    const std::vector<int16_t> ref = ReferenceDecode(ogg);
    ASSERT_FALSE(ref.empty());
    CAudioSound s;
    s.compressed = 1;
    s.audoEntry = bytes.data();
    s.audoSize = uint32_t(bytes.size());
    std::vector<int16_t> block;
    ASSERT_TRUE(Ogg_DecodeFirstBlock(&s, true, &block));
    // The block counts in bytes and the vector in 16-bit samples, hence the half: 8192 samples.
    // With looping on it is filled completely although the sound is shorter.
    ASSERT_EQ(block.size(), size_t(kOggBlockBytes / 2));
    int worst = 0;
    // The modulo is the expected wrap: sample 2205 has to equal reference sample 0 again. 8192 is
    // 3 * 2205 + 1577, so the seam is crossed three times.
    for (size_t i = 0; i < block.size(); ++i) worst = std::max(worst, std::abs(int(block[i]) - int(ref[i % ref.size()])));
    EXPECT_LE(worst, 2);
    // The same vector is passed again, still holding 8192 samples; the size check below also shows
    // that the call replaces its contents and does not append.
    ASSERT_TRUE(Ogg_DecodeFirstBlock(&s, false, &block));
    EXPECT_EQ(block.size(), ref.size());  // without looping the block ends with the stream
    s.audoEntry = nullptr;
}

// Voice v belongs to thread v % 4 and there to slot v / 4. The requests to a voice collect as bits
// until its thread takes them over: 1 for play, 4 for pause, 8 for stop.
TEST_F(OggAudio, VoicesMapOntoThreadsAndRequestsWaitForTheTakeOver) {
    Load({{"music", ReadAll(MakeOgg(dir_, "music", 1, 44100, 0.5))}});
    ASSERT_EQ(Ogg_ThreadCount(), 4);
    CAudioSound* music = Audio_GetSound(0);
    ASSERT_TRUE(music && music->IsStreamed());
    // Held threads take over no requests, so the pending bits below can be read without a race.
    Ogg_HoldThreads(true);
    EXPECT_FALSE(Ogg_ThreadRunning(1));
    EXPECT_EQ(Ogg_PlaySound(5, music, false, 0.0f, 1, -1), 1);  // thread 1, slot 1
    // Playing starts only the thread that owns the voice; thread 0 stays down.
    EXPECT_TRUE(Ogg_ThreadRunning(1));
    EXPECT_FALSE(Ogg_ThreadRunning(0));
    std::vector<int> expected;
    // Every fourth voice from 1: 1, 5, 9 and so on to 125, 32 voices of the 128.
    for (int v = 1; v < 128; v += 4) expected.push_back(v);
    EXPECT_EQ(Ogg_ThreadVoices(1), expected);
    EXPECT_EQ(Ogg_PendingCommand(5), 1);
    Ogg_PauseChannel(5);
    // A pause joins the pending play and does not replace it, so the voice can start and be paused
    // in one round.
    EXPECT_EQ(Ogg_PendingCommand(5), 1 | 4);
    Ogg_StopChannel(5);
    EXPECT_EQ(Ogg_PendingCommand(5), 8);  // the stop replaces the pending play
    Ogg_HoldThreads(false);
    // Once released, the thread takes the stop and clears the bits to 0. The play had been
    // replaced before it was ever seen, so the sound must not count as in use afterwards.
    EXPECT_TRUE(WaitFor([] { return Ogg_PendingCommand(5) == 0; }));
    EXPECT_FALSE(Ogg_SoundInUse(music));
}

TEST_F(OggAudio, PlayedOggVoicesStreamPositionAndEnd) {
    Load({{"music", ReadAll(MakeOgg(dir_, "music", 1, 44100, 0.5))}});
    const int32_t voice = Audio_PlaySimpleSound(0, 1, 0);
    // Voice ids start at 400001, apart from the small sound indices and the stream ids from
    // 300000, so the one number tells a query what it was given.
    ASSERT_GE(voice, 400001);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_NEAR(Audio_GetSoundLength(0), 0.5, 1e-6);
    // The cast gives null for another kind of device, which would mean that the output mode did
    // not take effect.
    auto* device = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
    ASSERT_NE(device, nullptr);
    // The thread queues the first blocks; the mix then moves the voice on.
    const CAudioVoice* v = Audio_FindVoice(voice);
    ASSERT_NE(v, nullptr);
    // Mixing before the first block is queued would move the voice by nothing, and the position
    // check below would fail for a matter of timing.
    EXPECT_TRUE(WaitFor([&] {
        int queued = 0;
        alGetSourcei(Audio_SourceOf(v), AL_BUFFERS_QUEUED, &queued);
        return queued > 0;
    }));
    device->MixOnDemand(4800);  // 0.1 s at the device's 48 kHz
    const double pos = Audio_GetTrackPos(voice);
    // The bounds are wide on purpose: the expected 0.1 s may differ by the fineness with which the
    // position is counted.
    EXPECT_GT(pos, 0.05);
    EXPECT_LT(pos, 0.15);
    // Played to its end, the channel goes idle and the tick frees the voice. The streaming thread may be
    // slow to refill on a loaded machine: the bound is time, not turns.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each turn mixes 0.1 s, so the 0.5 s sound needs at least five turns and more when refills
    // come late. The pause gives the streaming thread time to run, and the tick is what frees a
    // finished voice. `v` is not used after this point.
    while (Audio_FindVoice(voice) && std::chrono::steady_clock::now() < end) {
        device->MixOnDemand(4800);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
    EXPECT_EQ(Audio_FindVoice(voice), nullptr);
}

TEST_F(OggAudio, ALoopingVoicesPositionFoldsIntoTheSoundsLength) {
    // The file has the device's own rate, so mixed frames and source frames count alike and the
    // position can be checked closely.
    Load({{"loop", ReadAll(MakeOgg(dir_, "loop", 1, 48000, 2.0))}});
    const int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GE(voice, 400001);
    const CAudioVoice* v = Audio_FindVoice(voice);
    ASSERT_NE(v, nullptr);
    auto* device = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
    ASSERT_NE(device, nullptr);
    const int source = Audio_SourceOf(v);
    // The settled state: both blocks queued and none waiting to be replaced. Mixing only from this
    // state means the source cannot run dry between steps.
    auto refilled = [source] {
        int queued = 0, processed = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        return queued == 2 && processed == 0;
    };
    ASSERT_TRUE(WaitFor(refilled));
    // 3.5 s of the device's 48 kHz in steps shorter than a block, each refilled before the next.
    for (int i = 0; i < 70; ++i) {
        // 2400 frames are less than a block of 8192, so a step can finish at most one block and
        // the other is still there to play on.
        device->MixOnDemand(2400);
        ASSERT_TRUE(WaitFor(refilled)) << i;
    }
    // 70 steps of 2400 are 168000 frames, 3.5 s at 48 kHz. Less one full pass of 2.0 s that leaves
    // 1.5 s.
    EXPECT_NEAR(Audio_GetTrackPos(voice), 1.5, 0.01);
}

TEST_F(OggAudio, FewerChannelsStillGiveEveryVoiceAChannel) {
    Load({{"music", ReadAll(MakeOgg(dir_, "music", 1, 44100, 0.2))}});
    // Asking for 5 gives 6, as the next check shows, so the highest voice is 5.
    Audio_SetChannelCount(5);  // 6 sources: voices 0..5
    ASSERT_EQ(Audio_ChannelCount(), 6);
    std::vector<int32_t> voices;
    for (int i = 0; i < 6; ++i) voices.push_back(Audio_PlaySimpleSound(0, 1, 0));
    // All six voices get an id though they play the same sound, so one sound can sound on several
    // channels at once.
    for (int32_t id : voices) EXPECT_GE(id, 400001);
    EXPECT_TRUE(Ogg_ThreadRunning(1));
    // With six voices thread 1 keeps 1 and 5; the next in its row would be 9, which no longer
    // exists. Voice 5 still has a thread although its number is above the thread count.
    EXPECT_EQ(Ogg_ThreadVoices(1), (std::vector<int>{1, 5}));
    Audio_StopAll(true);
}

TEST_F(OggAudio, StreamsTakeSlotsAndAreDeletedByTheTick) {
    // Written into the game folder, where the bare name "stream.ogg" is looked up.
    const fs::path ogg = MakeOgg(dir_ / "game", "stream", 2, 22050, 0.25);
    ConsoleCapture capture;
    EXPECT_EQ(Audio_CreateStream("stream.ogg"), 300000);
    // The same file opened twice gives two separate streams, so each can be destroyed without the
    // other.
    EXPECT_EQ(Audio_CreateStream("stream.ogg"), 300001);
    EXPECT_EQ(capture.Text(), "create stream 300000\ncreate stream 300001\n");
    EXPECT_EQ(Audio_GetSoundLength(300000), 0.0);  // not read until played or probed
    EXPECT_EQ(Audio_GetType(300000), 1);
    // The capture gathers text, so it is cleared before each step whose message is compared as a
    // whole.
    capture.console.Clear();
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_EQ(capture.Text(), "audio_create_stream : could not file file 'missing.ogg'\n");
    capture.console.Clear();
    EXPECT_EQ(Audio_DestroyStream(5), -1);
    EXPECT_EQ(capture.Text(), "audio_destroy_stream : Invalid stream id: 5\n");

    // Destroying only marks the stream: the id is refused and the lookup gives null at once, but
    // the slot stays taken until a tick. That is why the next stream gets 300002 and, after the
    // tick, the one following gets 300000 again.
    EXPECT_EQ(Audio_DestroyStream(300000), 1);
    EXPECT_EQ(Audio_DestroyStream(300000), -1);
    EXPECT_EQ(Audio_GetSound(300000), nullptr);
    EXPECT_EQ(Audio_CreateStream("stream.ogg"), 300002);  // the slot is still held
    Audio_Tick();
    EXPECT_EQ(Audio_CreateStream("stream.ogg"), 300000);  // the tick deleted the record

    // A played stream reads its header: length, rate and channels.
    const int32_t voice = Audio_PlaySimpleSound(300001, 1, 1);
    ASSERT_GE(voice, 400001);
    // Playing alone does not fill in the length; it stays 0 until the header is read, here by the
    // position query on the next line. The order of these checks matters.
    EXPECT_EQ(Audio_GetSoundLength(300001), 0.0);
    EXPECT_GE(Audio_GetTrackPos(voice), 0.0);  // the position needs the rate: the header is read
    // 0.25 * 22050 is 5512.5, which the writer rounds to 5513 frames. The length is therefore 5513
    // / 22050, about 0.250023 s, and a plain 0.25 would miss the tolerance.
    EXPECT_NEAR(Audio_GetSoundLength(300001), std::lround(0.25 * 22050) / 22050.0, 1e-6);
    EXPECT_EQ(Audio_GetSound(300001)->channels, 2);
    // A destroyed stream a channel still reads waits for the channel.
    EXPECT_EQ(Audio_DestroyStream(300001), 1);
    // The id coming back is the sign that the record is gone. Each attempt made too early takes
    // another free slot and leaves a stream behind, which the fixture's reset clears.
    EXPECT_TRUE(WaitFor([] {
        Audio_Tick();
        return Audio_CreateStream("stream.ogg") == 300001;
    }));
}

TEST_F(OggAudio, AMissingStreamFileIsReportedAndFreesItsVoice) {
    const fs::path ogg = MakeOgg(dir_ / "game", "gone", 1, 22050, 0.2);
    const int32_t stream = Audio_CreateStream("gone.ogg");
    ASSERT_EQ(stream, 300000);
    // Removed after the stream was created and before it is played: creation looks for the file,
    // so this is the way to make the later opening fail.
    fs::remove(ogg);
    ConsoleCapture capture(ConsoleCapture::kAll);
    const int32_t voice = Audio_PlaySimpleSound(stream, 1, 0);
    // A valid voice id is still returned, since the file is opened only later; the failure shows
    // as a message and as the voice being freed by a tick.
    ASSERT_GE(voice, 400001);
    EXPECT_TRUE(WaitFor([&] {
        Audio_Tick();
        return Audio_FindVoice(voice) == nullptr;
    }));
    EXPECT_NE(capture.Text().find("Could not open Ogg file " + (dir_ / "game" / "gone.ogg").string() + "\n"), std::string::npos)
        << capture.Text();
}

TEST_F(OggAudio, SyncGroupsRefuseWhatTheyCannotPlay) {
    std::vector<uint8_t> wave;
    {
        WriteWave(dir_ / "w.wav", 1, 22050, 0.1);
        wave = ReadAll(dir_ / "w.wav");
    }
    // "layer" becomes sound 0, the compressed one, and "wave" sound 1, which a sync group cannot
    // take.
    Load({{"layer", ReadAll(MakeOgg(dir_, "layer", 1, 44100, 0.3))}, {"wave", wave}});
    ConsoleCapture capture;
    const int32_t group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(group, 0);
    EXPECT_EQ(Audio_CreateSyncGroup(false), 1);
    // Group 1 goes while group 0 stays, so the next creation has to find the gap and not count on
    // to 2.
    Audio_DestroySyncGroup(1);
    EXPECT_EQ(Audio_CreateSyncGroup(false), 1);  // the first empty slot again

    // An empty group does not start.
    Audio_StartSyncGroup(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));

    // Two different refusals with the same result: sound 1 exists but is not compressed, and 77 is
    // no sound at all. Only the messages tell them apart.
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 1), -1);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 77), -1);
    EXPECT_EQ(capture.Text(), "Error: cannot play uncompressed sounds in a sync group\nError: no sound exists for soundid 77\n");
    capture.console.Clear();
    // A group holds 32 layers, and each addition returns its layer number from 0 to 31. The same
    // sound may be added again and again; the 33rd addition is refused.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), i);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), -1);
    EXPECT_EQ(capture.Text(), "Too many sounds added to sync group, not adding this one.\n");
    // -1 marks a group that does not exist, because 0 is a valid position.
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(9), -1.0);
}

TEST_F(OggAudio, APlayingSyncGroupIgnoresAStartAndLayersJoinAtItsPosition) {
    Load({{"a", ReadAll(MakeOgg(dir_, "a", 1, 44100, 1.0))}, {"b", ReadAll(MakeOgg(dir_, "b", 1, 44100, 1.0))}});
    // Set before the group starts, so the layer is silent from the very first block and is never
    // decoded early.
    Audio_SetSoundGain(1, 0.0f, 0);  // the second layer starts silent
    ConsoleCapture capture(ConsoleCapture::kAll);
    const int32_t group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 1), 1);
    Audio_StartSyncGroup(group);
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(group));
    // The position counts decoded frames, not heard ones: 16384 / 44100 is about 0.3715 s. The
    // small allowance keeps rounding from turning equality into a miss.
    EXPECT_TRUE(WaitFor([&] { return Audio_SyncGroupGetTrackPos(group) >= 2 * 8192 / 44100.0 - 1e-9; }));
    // Two blocks decoded at the start: 2 x 8192 frames of 44.1 kHz.
    EXPECT_NEAR(Audio_SyncGroupGetTrackPos(group), 2 * 8192 / 44100.0, 1e-6);
    Audio_StartSyncGroup(group);
    // The second start is refused by the group's thread and not by the call, so the message
    // appears some time later and has to be waited for.
    EXPECT_TRUE(WaitFor([&] {
        Audio_Tick();
        return capture.Text().find("OggSyncThread already playing, ignoring new play request\n") != std::string::npos;
    })) << capture.Text();

    // The silent layer decodes nothing; heard, it joins where the group is, not at its own start.
    EXPECT_EQ(Ogg_SyncGroupLayerFrame(group, 1), -1);
    EXPECT_EQ(Ogg_SyncGroupLayerFrame(group, 0), 8192);
    auto* device = static_cast<ALCdevice_null*>(AudioLibrary_Device());
    const double before = Audio_SyncGroupGetTrackPos(group);
    EXPECT_TRUE(WaitFor([&] {
        device->MixOnDemand(4096);  // plays the group's blocks so its thread decodes more
        // Three more blocks bring the group to at least 40960 frames, still below the sound's
        // 44100, so the goal is reached before the first wrap.
        return Audio_SyncGroupGetTrackPos(group) >= before + 3 * 8192 / 44100.0 - 1e-9;
    }));
    // Checked again after several rounds: a silent layer stays undecoded however far the group has
    // moved.
    EXPECT_EQ(Ogg_SyncGroupLayerFrame(group, 1), -1);
    Audio_SetSoundGain(1, 1.0f, 0);
    EXPECT_TRUE(WaitFor([&] {
        Audio_Tick();  // hands the new gain to the group's thread
        device->MixOnDemand(4096);
        return Ogg_SyncGroupLayerFrame(group, 1) >= 0;
    }));
    // Both frame numbers have to come from the same round; with the threads running, a block
    // decoded between the two reads would make them differ.
    Ogg_HoldThreads(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the round under way ends
    const int64_t a = Ogg_SyncGroupLayerFrame(group, 0), b = Ogg_SyncGroupLayerFrame(group, 1);
    EXPECT_EQ(b, a);
    // Equality alone would also hold for two layers at their start or two undecoded ones, so the
    // joined layer must be past 0.
    EXPECT_GT(b, 0);
    Ogg_HoldThreads(false);
    Audio_StopSyncGroup(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
}

// The sync-group debug view: the chosen group's counts, its source's buffers and one line per layer in
// the colour of its gain; without a chosen group only the number of groups.
TEST_F(OggAudio, TheSyncGroupDebugViewShowsTheChosenGroupsLayers) {
    Load({{"a", ReadAll(MakeOgg(dir_, "a", 1, 44100, 1.0))}, {"b", ReadAll(MakeOgg(dir_, "b", 1, 44100, 1.0))}});
    Audio_SetSoundGain(1, 0.0f, 0);
    const int32_t group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 1), 1);
    Audio_StartSyncGroup(group);
    // The view prints buffer and frame counts, so the threads are first allowed to reach two
    // blocks and then held; otherwise the numbers could change while they are drawn.
    ASSERT_TRUE(WaitFor([&] { return Audio_SyncGroupGetTrackPos(group) >= 2 * 8192 / 44100.0 - 1e-9; }));
    Ogg_HoldThreads(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the round under way ends

    const auto draw = [](testsupport::OverlayDrawing* batch) { batch->RecordInDrawing(Audio_DrawSyncGroupDebug); };
    using testsupport::DrawnText;
    // The view's lines are one line height apart from y = 100, so line n is looked up at 100 + n *
    // h.
    const float h = float(DebugOverlay_LineHeight());
    const uint32_t white = 0xFFFFFFFFu;
    // Each pass draws into a new record, so text of an earlier pass cannot be found in a later
    // one.
    testsupport::OverlayDrawing plain;
    draw(&plain);
    // The expected texts are written without spaces, in the form DrawnText returns them.
    EXPECT_EQ(DrawnText(plain, 100, white), "AudioSyncCount1");
    EXPECT_TRUE(DrawnText(plain, 100 + h, white).empty());

    Audio_SetSyncGroupDebug(group);
    testsupport::OverlayDrawing view;
    draw(&view);
    EXPECT_EQ(DrawnText(view, 100, white), "AudioSyncCount1Debug" + std::to_string(group) + ",2channels,0fails");
    // Both blocks queued, nothing played of the first yet.
    std::vector<float> boxes;
    for (const auto& r : testsupport::DrawnRects(view, 100 + h, white)) boxes.push_back(r.x0);
    // One white box for each queued buffer, 105 apart. The single rectangle in the other colour
    // sits at the first box's left edge, because nothing is mixed in this test.
    EXPECT_EQ(boxes, (std::vector<float>{10, 115}));
    ASSERT_EQ(testsupport::DrawnRects(view, 100 + h, 0xFFFF0000u).size(), 1u);
    EXPECT_EQ(testsupport::DrawnRects(view, 100 + h, 0xFFFF0000u)[0].x0, 10.0f);
    EXPECT_EQ(DrawnText(view, 100 + 2 * h, white), "2buffersqueued");
    struct Line { uint32_t colour; std::string text; };
    const Line lines[] = {
        {0xFF00FF00u, "Channel0:a:44100bytes1channels44100hzsynclen44100(16384)"},  // heard
        {0xFF0000FFu, "Channel1:b:44100bytes1channels44100hzsynclen44100(16384)"},  // silent
        {0xFF0000FFu, "Channel2:NULL:0bytes0channels0hzsynclen0(0)"},               // unused
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(DrawnText(view, 100 + float(3 + i) * h, lines[i].colour), lines[i].text) << i;

    // The threads are released before the group is destroyed, so its thread is free to run while
    // the group is taken down.
    Ogg_HoldThreads(false);
    Audio_DestroySyncGroup(group);
    testsupport::OverlayDrawing gone;
    draw(&gone);
    // The view still has the destroyed group chosen, and yet only the count line may appear.
    EXPECT_EQ(DrawnText(gone, 100, white), "AudioSyncCount0");
}

TEST(OggMix, LayersAddWithRampedGainsAndClamp) {
    struct Case { int16_t mix, sample; float g0, g1; int16_t first, last; };
    // 30000 + 30000 is 60000 and is cut to 32767. The negative sum is cut to -32767, not -32768,
    // so the limits are symmetric. In the ramp, sample i of n has gain g0 + (g1 - g0) * i / n:
    // sample 0 adds nothing and sample 3 adds 1000 * 3 / 4. The end gain itself is never reached
    // within the block.
    const Case cases[] = {
        {30000, 30000, 1.0f, 1.0f, 32767, 32767},
        {-30000, -30000, 1.0f, 1.0f, -32767, -32767},
        {100, 1000, 0.0f, 1.0f, 100, 100 + 750},   // ramp: the last of 4 samples is at 3/4
        {0, 1000, 0.5f, 0.5f, 500, 500},
    };
    for (const Case& k : cases) {
        int16_t mix[4] = {k.mix, k.mix, k.mix, k.mix};
        const int16_t samples[4] = {k.sample, k.sample, k.sample, k.sample};
        // Mixing is done in place: `mix` is both the first operand and the result, so the expected
        // values include what it held before.
        Ogg_MixInto(mix, samples, 4, k.g0, k.g1);
        EXPECT_EQ(mix[0], k.first) << k.mix << " " << k.sample;
        EXPECT_EQ(mix[3], k.last) << k.mix << " " << k.sample;
    }
}

// A CD drive scripted by a table of replies, recording every command sent.
class FakeDrive final : public MciSender {
public:
    // Commands in the order sent, recorded before the answer is chosen, so unknown ones are listed
    // too.
    std::vector<std::string> sent;
    // The position is track, minutes, seconds and frames; a test that asks in milliseconds puts a
    // plain number here instead.
    std::string mode = "playing", position = "01:12:34:05", length = "2712000";
    int tracks = 10;
    // A missing disc shows only in the reply to the media query: Send itself returns true in every
    // case.
    bool present = true;
    bool Send(const char* command, char* reply, size_t size) override {
        sent.emplace_back(command);
        std::string answer;
        const std::string c = command;
        // Most questions must match to the letter, so a changed command text gets no answer. The
        // length is matched by its beginning because it is asked both for the disc and for one
        // track.
        if (c == "status cdaudio media present") answer = present ? "true" : "false";
        else if (c == "status cdaudio number of tracks") answer = std::to_string(tracks);
        else if (c == "status cdaudio mode") answer = mode;
        else if (c == "status cdaudio position") answer = position;
        else if (c.rfind("status cdaudio length", 0) == 0) answer = length;
        else return true;  // other commands leave the reply as it was
        // snprintf cuts the answer to the caller's buffer and always ends it, which the check of
        // the overlong reply below depends on.
        snprintf(reply, size, "%s", answer.c_str());
        return true;
    }
    // The commands after the last present check.
    std::vector<std::string> After(const std::string& from) const {
        std::vector<std::string> out;
        // Each match overwrites the result, so the part after the last occurrence of `from`
        // remains. A command that was never sent gives an empty list.
        for (size_t i = 0; i < sent.size(); ++i)
            if (sent[i] == from) out.assign(sent.begin() + long(i) + 1, sent.end());
        return out;
    }
};

// A length or position is asked in milliseconds, and the time format goes back to tracks whether or not
// a disc is in.
TEST(CdAudio, MillisecondQueriesSwitchTheTimeFormatAndBack) {
    FakeDrive drive;
    // The sender is global and points at a local object, so it is set back to null before the
    // drive goes out of scope.
    Mci_SetSender(&drive);
    drive.position = "83500";
    struct Case {
        std::function<int32_t()> ask;
        const char* format;
        const char* status;
        int32_t value;
    };
    // The two spellings of the millisecond format are both expected exactly as written, one for
    // the disc's length and one for the track length and the position.
    const Case cases[] = {
        {Cd_Length, "set cdaudio time format ms wait", "status cdaudio length wait", 2712000},
        {[] { return Cd_TrackLength(3); }, "set cdaudio time format milliseconds wait",
         "status cdaudio length track 3", 2712000},
        {Cd_Position, "set cdaudio time format milliseconds wait", "status cdaudio position", 83500},
    };
    for (const Case& k : cases) {
        for (const bool present : {true, false}) {
            drive.present = present;
            // Each round starts from an empty record; otherwise a format switch of an earlier
            // round could be found in place of a missing one.
            drive.sent.clear();
            // Cd_TrackLength asks for the disc before it switches the format: only a disc that is in gets there.
            const bool trackQuery = std::strstr(k.status, "track") != nullptr;
            EXPECT_EQ(k.ask(), present ? k.value : 0) << k.status;
            std::vector<std::string> after;
            // With no disc, the disc length and the position still switch the format, open the
            // drive, ask for the disc and switch back, leaving out only the status query. The
            // track query never switches, so its expected list is empty.
            if (present || !trackQuery) {
                after = {"open cdaudio", "status cdaudio media present"};
                if (present) after.emplace_back(k.status);
                after.emplace_back("set cdaudio time format tmsf wait");
            }
            EXPECT_EQ(drive.After(k.format), after) << k.status << " " << present;
        }
    }
    Mci_SetSender(nullptr);
}

TEST(CdAudio, QueriesAndPlaysFollowTheDrivesReplies) {
    FakeDrive drive;
    Mci_SetSender(&drive);
    // 12 minutes and 34 seconds are 754 s, so 754000 ms; the track number and the 5 frames do not
    // enter.
    EXPECT_EQ(Cd_TrackPosition(), 754000);
    EXPECT_EQ(Cd_Track(), 1);
    EXPECT_EQ(Cd_Number(), 10);
    // A stopped drive counts as paused and not as playing.
    drive.mode = "stopped";
    EXPECT_TRUE(Cd_Paused());
    EXPECT_FALSE(Cd_Playing());

    struct PlayCase { int first, last; std::vector<std::string> commands; };
    // Tracks count from 1, so a first track of 0 becomes 1. The end of a play command is
    // exclusive: up to track 5 is sent as "to 6". Track 10 is the last of the disc, so no end is
    // given, and a range that runs backwards sends nothing.
    const PlayCase plays[] = {
        {0, 5, {"play cdaudio from 1 to 6"}},
        {2, 10, {"play cdaudio from 2"}},
        {3, 2, {}},
    };
    for (const PlayCase& k : plays) {
        drive.sent.clear();
        Cd_Play(k.first, k.last);
        std::vector<std::string> tail = drive.After("set cdaudio time format tmsf wait");
        std::vector<std::string> plays_sent;
        // Only the play commands are compared; whatever else is sent around them is left open.
        for (const std::string& c : tail)
            if (c.rfind("play", 0) == 0) plays_sent.push_back(c);
        EXPECT_EQ(plays_sent, k.commands) << k.first << " " << k.last;
    }

    char text[32];
    // 83500 ms is 83 whole seconds, 1:23, and the half second is dropped. Seconds are the finest
    // step of this format.
    Cd_FormatTrackPosition(4, 83500, text, sizeof text);
    EXPECT_STREQ(text, "4:1:23");
    // The drive now stands in track 4. Cd_SetTrackPosition gets only a time, so the 4 in the play
    // command below must come from this reply.
    drive.position = "04:00:10:00";
    drive.mode = "playing";
    drive.sent.clear();
    Cd_SetTrackPosition(83500);
    // The play command is the last but one, since one more command follows it.
    EXPECT_EQ(drive.sent[drive.sent.size() - 2], "play cdaudio from 4:1:23");

    // A game's own command text reaches the drive as it is, and its status reply comes back.
    struct StatusCase { const char* command; std::string reply; };
    const StatusCase statuses[] = {
        {"status cdaudio mode", "playing"},
        {"status cdaudio number of tracks", "10"},
        {"status cdaudio position", "04:00:10:00"},
        {"status cdaudio media present", "true"},
    };
    char reply[256];
    for (const StatusCase& k : statuses) {
        drive.sent.clear();
        // Filled with a letter first, so that neither old text nor a missing terminator can pass
        // for the reply.
        memset(reply, 'x', sizeof reply);
        Cd_Command(k.command, reply, int(sizeof reply));
        EXPECT_EQ(reply, k.reply) << k.command;
        // Exactly one command: a game's own text is sent without an open or a disc check in front
        // of it.
        EXPECT_EQ(drive.sent, std::vector<std::string>{k.command});
    }
    // A reply longer than the text the game can get is cut, still ended.
    drive.mode = std::string(400, 'p');
    // The buffer takes 256 bytes, so 255 of the 400 letters fit with the terminator.
    Cd_Command("status cdaudio mode", reply, int(sizeof reply));
    EXPECT_EQ(strlen(reply), 255u);

    drive.present = false;
    EXPECT_EQ(Cd_Number(), 0);
    EXPECT_EQ(Cd_Length(), 0);
    EXPECT_EQ(Cd_Position(), 0);
    Mci_SetSender(nullptr);
    // This system's own sender has no drive.
    EXPECT_FALSE(Cd_Present());
    EXPECT_EQ(Cd_TrackLength(1), 0);
}

TEST_F(OggAudio, LegacyRowsOnTheNewSystemAndTheOverlayBits) {
    Load({{"music", ReadAll(MakeOgg(dir_, "music", 1, 44100, 0.1))}});
    testsupport::ErrorsReturn errors;
    // The legacy row raises no error on the new system but writes no result either, so the
    // prepared undefined value comes back.
    RValue r = Call("sound_play", {RValue(0.0)});
    EXPECT_EQ(r.kind & KIND_MASK, VALUE_UNDEFINED);
    EXPECT_EQ(errors.Last(), "");
    Call("sound_3d_set_sound_cone", {RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0)});
    EXPECT_EQ(errors.Last(), "Sound does not exist.");
    // Without a scripted sender the command gets an empty text; the same call below returns the
    // mode once the drive is set.
    EXPECT_EQ(testsupport::TextOf(Call("MCI_command", {testsupport::Str("status cdaudio mode")})), "");
    FakeDrive drive;
    drive.mode = "paused";
    Mci_SetSender(&drive);
    EXPECT_EQ(testsupport::TextOf(Call("MCI_command", {testsupport::Str("status cdaudio mode")})), "paused");
    Mci_SetSender(nullptr);
    EXPECT_EQ(Call("cd_present", {}).val, 0);

    const uint32_t saved = DebugOverlay_Flags();
    // Two bits are set so that the next check shows both halves: turning the audio view off clears
    // its own bit and leaves the frame rate bit alone.
    DebugOverlay_SetFlags(OVERLAY_FPS | OVERLAY_AUDIO);
    Call("audio_debug", {RValue(0.0)});
    EXPECT_EQ(DebugOverlay_Flags(), uint32_t(OVERLAY_FPS));
    // No sync group is made in this test, so the view's bit is set without regard to whether group
    // 2 exists.
    Call("audio_sync_group_debug", {RValue(2.0)});
    EXPECT_EQ(DebugOverlay_Flags(), uint32_t(OVERLAY_FPS | OVERLAY_SYNC_GROUP));
    DebugOverlay_SetFlags(saved);
}
// The legacy sound system: a game without the new-audio bit, sounds added from files of its folder.
class LegacySound : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qd_legacy_sound_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "save");
        fs::create_directories(dir_ / "game");
        LoadSave_SetFolders((dir_ / "save/").c_str(), (dir_ / "game/").c_str());
        savedBits_ = Runner_GameOptions().bits;
        savedGame_ = Runner_GameFilePath();
        // File names of legacy sounds and music are resolved against the folder of the game file,
        // so it must point into the test's own folder. The file itself is not created.
        Runner_SetGameFilePath((dir_ / "game" / "game.win").string());
        // The bit is cleared before the start, so the legacy system is the one that comes up.
        Options_SetBit(asset::optn::kBitNewAudio, false);
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
    }
    void TearDown() override {
        // Music and sounds are released before the options go back and the folder is removed.
        Music_ResetState();
        Sound_FreeAll();
        Options_SetBits(savedBits_);
        Runner_SetGameFilePath(savedGame_);
        LoadSave_SetFolders("", "");
        fs::remove_all(dir_);
    }
    // How far a source has played into its buffer, in sample frames. The tests use it to tell
    // which copies have moved and which was started again.
    static int Offset(int source) {
        int offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }
    fs::path dir_;
    uint32_t savedBits_ = 0;
    std::string savedGame_;
};

TEST_F(LegacySound, AFifthPlayRestartsTheFirstCopyAndFadesStepPerTick) {
    WriteWave(dir_ / "game" / "beep.wav", 1, 22050, 1.0);
    const int32_t index = Sound_Add("beep.wav", 0, true);
    ASSERT_GE(index, 0);
    CSound* s = Sound_Get(index);
    const int32_t slot = s->GetHardwareSlot();
    auto* device = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
    ASSERT_NE(device, nullptr);
    // Each play takes the next copy, and mixing 10 ms after each lets it move. After the fourth
    // play copy 0 is the furthest on, so its restart by the fifth shows as a smaller offset.
    for (int i = 0; i < 4; ++i) {
        LegacySound_Play(s->fileName, slot, false);
        device->MixOnDemand(480);
    }
    for (int copy = 0; copy < kLegacySources; ++copy) EXPECT_GT(Offset(SoundSlot_SourceAt(slot, copy)), 0) << copy;
    const int before = Offset(SoundSlot_SourceAt(slot, 0));
    LegacySound_Play(s->fileName, slot, false);
    EXPECT_LT(Offset(SoundSlot_SourceAt(slot, 0)), before);  // copy 1 started again
    // The restart touches only the one copy; the next one plays on.
    EXPECT_GT(Offset(SoundSlot_SourceAt(slot, 1)), 0);
    EXPECT_TRUE(LegacySound_IsPlaying(s->fileName, slot));

    // Without a room a fade counts 30 frames a second: 1000 ms is 30 steps.
    SoundTick();
    ASSERT_FLOAT_EQ(SoundSlot_Volume(slot), 1.0f);
    LegacySound_SetVolume(slot, 0.0f, 1000);
    // Each step takes off 1/30, so 29 ticks leave 1/30, about 0.033, and the 30th reaches 0. The
    // volume changes only in SoundTick, not in LegacySound_SetVolume.
    for (int i = 0; i < 29; ++i) SoundTick();
    EXPECT_NEAR(SoundSlot_Volume(slot), 1.0f / 30, 1e-5);
    SoundTick();
    EXPECT_NEAR(SoundSlot_Volume(slot), 0.0f, 1e-5);
    // A time of 0 is one step, taken at the next tick.
    LegacySound_SetVolume(slot, 0.5f, 0);
    EXPECT_NEAR(SoundSlot_Volume(slot), 0.0f, 1e-5);
    SoundTick();
    EXPECT_NEAR(SoundSlot_Volume(slot), 0.5f, 1e-5);
    LegacySound_StopAll();
    EXPECT_FALSE(LegacySound_IsPlaying(s->fileName, slot));
}

TEST_F(LegacySound, NoAudioPlaysNothingAndTheQueriesReturnAtOnce) {
    WriteWave(dir_ / "game" / "beep.wav", 1, 22050, 1.0);
    const int32_t index = Sound_Add("beep.wav", 0, true);
    ASSERT_GE(index, 0);
    CSound* s = Sound_Get(index);
    auto* device = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
    ASSERT_NE(device, nullptr);
    // The setting is global, so it is remembered here and put back inside the loop before the
    // checks.
    const bool saved = Runner_StartupSettings().audio;
    // The silent round comes first: a loop started in the round with audio on would still be
    // playing and would hide the effect.
    for (const bool on : {false, true}) {
        CommandLine_SetAudio(on);
        Call("sound_loop", {RValue(double(index))});
        device->MixOnDemand(480);
        const RValue playing = Call("sound_isplaying", {RValue(double(index))});
        // Asked of the legacy system directly as well, because with audio off the row gives no
        // answer and could not prove silence by itself.
        const bool sounding = LegacySound_IsPlaying(s->fileName, s->GetHardwareSlot());
        CommandLine_SetAudio(saved);
        if (on) {
            EXPECT_TRUE(sounding);
            EXPECT_EQ(playing.kind & KIND_MASK, VALUE_REAL);
        } else {
            EXPECT_FALSE(sounding);
            EXPECT_EQ(playing.kind & KIND_MASK, VALUE_UNDEFINED);  // left as the runtime prepared it
        }
    }
    LegacySound_StopAll();
}

TEST_F(LegacySound, MusicNamesResolveAndAMidiNamePlaysItsMp3) {
    const std::string folder = (dir_ / "game").string() + "/";
    struct Case { const char* name; std::string path; };
    // ".mid" and ".midi" become ".mp3" in either letter case. A leading slash or backslash makes a
    // path absolute, but a drive letter does not and gets the folder in front. A name shorter than
    // an extension and an empty one pass through without being cut.
    const Case cases[] = {
        {"theme.mid", folder + "theme.mp3"},
        {"music.midi", folder + "music.mp3"},
        {"song.mp3", folder + "song.mp3"},
        {"/abs/tune.MID", "/abs/tune.mp3"},
        {"\\share\\tune.mp3", "\\share\\tune.mp3"},
        {"C:\\tune.mp3", folder + "C:\\tune.mp3"},
        {"ab", folder + "ab"},
        {"", folder},
    };
    for (const Case& k : cases) EXPECT_EQ(Music_ResolvePath(k.name), k.path) << k.name;

    // The encoder is needed only from here on, so the path checks above run even where it is not
    // installed.
    if (!HaveTool("lame")) GTEST_SKIP() << "lame is not installed";
    WriteWave(dir_ / "theme.wav", 2, 44100, 0.5);
    const std::string cmd = "lame --quiet '" + (dir_ / "theme.wav").string() + "' '" + folder + "theme.mp3'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto* device = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
    ASSERT_NE(device, nullptr);
    // Slot -1 stands for a sound without a hardware slot; such a name is played as music.
    LegacySound_Play("theme.mid", -1, true);
    EXPECT_EQ(Music_Alias(), 1);
    EXPECT_TRUE(Music_IsCurrent("theme.mid"));
    EXPECT_TRUE(LegacySound_IsPlaying("theme.mid", -1));
    const uint8_t* out = device->MixOnDemand(4800);
    // The mixed block is 4800 frames of the device's own layout, so the number of samples depends
    // on its channels and their type on the sample size: 4 bytes are read as float, otherwise as
    // 16-bit integers.
    const int channels = AL_ChannelsFromFormat(device->format);
    double sum = 0;
    if (AL_BytesFromFormat(device->format) == 4)
        for (int i = 0; i < 4800 * channels; ++i) sum += std::fabs(reinterpret_cast<const float*>(out)[i]);
    else
        for (int i = 0; i < 4800 * channels; ++i) sum += std::abs(reinterpret_cast<const int16_t*>(out)[i]);
    EXPECT_GT(sum, 0.0);  // the decoded music reaches the output
    LegacySound_Stop("theme.mid", -1);
    // Stopping takes the alias back to 0, which is why the failed play below counts to 1 again and
    // not to 2.
    EXPECT_EQ(Music_Alias(), 0);
    EXPECT_FALSE(LegacySound_IsPlaying("theme.mid", -1));

    // A file that is not there is reported and plays nothing; the alias number still counts.
    ConsoleCapture capture(ConsoleCapture::kDebug);
    LegacySound_Play("missing.mp3", -1, false);
    EXPECT_EQ(Music_Alias(), 1);
    // Only the beginning is compared; the reason after the dash is left open.
    EXPECT_EQ(capture.Text().rfind("error opening mp3 file " + folder + "missing.mp3 - ", 0), 0u) << capture.Text();
    EXPECT_FALSE(Music_IsPlaying());
}
}  // namespace ogg_audio_test
