// The Ogg streaming threads beside the main thread: voices played, paused, sought, stopped and freed by
// the tick while their threads decode, a stream destroyed while a channel reads it, and a sync group
// started, faded and stopped while its thread mixes, all on the null device's timer thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_ogg.h"
#include "audio/audio_state.h"
#include "audio/legacy/sound_table.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#include "runner/save_area.h"

namespace {
namespace fs = std::filesystem;

// A short mono tone as an Ogg file, encoded by oggenc from a WAVE written here; empty when it cannot be.
std::string MakeToneOgg(const fs::path& dir, const char* name) {
    const fs::path wav = dir / (std::string(name) + ".wav"), ogg = dir / (std::string(name) + ".ogg");
    // Integer division gives 5512 frames, a quarter of a second at 22050 Hz.
    const uint32_t frames = 22050 / 4;
    std::vector<uint8_t> w;
    // Both helpers write the low byte first, as RIFF requires, whatever the host's byte order.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(uint8_t(v >> (8 * i))); };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36, plus 11024 bytes of samples, so 11060.
    u32(36 + frames * 2);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // 16 bytes of format: PCM, one channel, 22050 frames a second, 44100 bytes a second, 2 bytes a
    // frame, 16 bits a sample.
    u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(frames * 2);
    for (uint32_t f = 0; f < frames; ++f) u16(uint16_t(int16_t(9000 * std::sin(f * 0.05))));
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before oggenc opens it.
    std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(w.data()), std::streamsize(w.size()));
    const std::string cmd = "oggenc -Q -o '" + ogg.string() + "' '" + wav.string() + "' 2>/dev/null";
    // Only the file name is returned, because the test makes this directory the game folder and
    // opens the stream relative to it.
    return std::system(cmd.c_str()) == 0 ? ogg.filename().string() : std::string();
}

TEST(OggThreads, StreamsAndGroupsRunBesideTheMainThread) {
    const fs::path dir = fs::temp_directory_path() / ("qd_ogg_tsan_" + std::to_string(getpid()));
    fs::create_directories(dir / "save");
    fs::create_directories(dir / "game");
    const std::string name = MakeToneOgg(dir / "game", "tone");
    if (name.empty()) GTEST_SKIP() << "oggenc is not installed";
    LoadSave_SetFolders((dir / "save/").c_str(), (dir / "game/").c_str());
    // The options are process-wide, so the old bits are kept and put back at the end for later
    // tests.
    const uint32_t savedBits = Runner_GameOptions().bits;
    Options_SetBit(asset::optn::kBitNewAudio, true);
    AudioLibrary_SetOutputMode(AudioOutputMode::kNull);
    Sound_StartSystem();
    Audio_Init();

    std::vector<int32_t> streams;
    for (int i = 0; i < 3; ++i) streams.push_back(Audio_CreateStream(name.c_str()));
    std::vector<int32_t> voices;
    for (int32_t s : streams) voices.push_back(Audio_PlaySimpleSound(s, 1, 1));
    for (int32_t v : voices) EXPECT_GE(v, 400001);
    const int32_t group = Audio_CreateSyncGroup(true);
    // Streams 0 and 1 already play as plain voices, so each now has a second reader in the group;
    // stream 2 stays out of it.
    EXPECT_GE(Audio_PlayInSyncGroup(group, streams[0]), 0);
    EXPECT_GE(Audio_PlayInSyncGroup(group, streams[1]), 0);
    Audio_StartSyncGroup(group);
    // 120 passes of at least 4 ms last 480 ms or more, longer than the 250 ms tone.
    for (int i = 0; i < 120; ++i) {
        Audio_Tick();
        // The voices are asked in turn, and voice 2 is still asked after its stop and the
        // destruction of its stream.
        Audio_GetTrackPos(voices[size_t(i % 3)]);
        Audio_SyncGroupGetTrackPos(group);
        if (i == 20) Audio_PauseSound(voices[0]);
        if (i == 30) Audio_ResumeSound(voices[0]);
        // 0.1 lies inside the quarter-second tone.
        if (i == 40) Audio_SetTrackPos(voices[1], 0.1f);
        if (i == 50) Audio_SetSoundGain(streams[1], 0.0f, 100);
        if (i == 60) Audio_StopSound(voices[2]);
        if (i == 70) {
            EXPECT_EQ(Audio_DestroyStream(streams[2]), 1);
        }
        if (i == 80) Audio_SetSoundGain(streams[1], 1.0f, 0);
        if (i == 100) Audio_StopSyncGroup(group);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    // 19 more ticks have run since the stop at pass 100.
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
    Audio_Quit();
    Audio_ResetState();
    Options_SetBits(savedBits);
    LoadSave_SetFolders("", "");
    // The folder goes last, once audio has shut down and no longer needs the Ogg file.
    fs::remove_all(dir);
}
}  // namespace
