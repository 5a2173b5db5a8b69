// The sound tables and the sound built-ins: the SOND chunk into the legacy or the asset-sound table,
// sounds added, replaced and deleted from files of the game's folders, the output's hardware slots,
// and the built-ins in both audio modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/al/al_devices.h"
#include "audio/al/al_library.h"
#include "audio/audio_state.h"
#include "audio/engine/audio_assets.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_builtins.h"
#include "audio/sound_system.h"
#include "core/value.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace fs = std::filesystem;
using testsupport::Call;

namespace {
RValue N(double d) { return RValue(d); }

// A FORM file holding one SOND chunk (entries of 9 words, strings after them; entry i names AUDO entry
// i) and, when waves are given, an AUDO chunk of them (an empty one: a 0 entry offset).
struct SondEntry {
    const char* name;  // null: a 0 entry offset
    int32_t kind;
    const char* extension;
    const char* file;
    uint32_t preload;
};
class SondFile {
public:
    explicit SondFile(const std::vector<SondEntry>& entries, const std::vector<std::string>& waves = {}) {
        Put32(0x4D524F46u);  // FORM
        Put32(0);
        Put32(0x444E4F53u);  // SOND
        Put32(0);
        const size_t body = bytes_.size();
        Put32(uint32_t(entries.size()));
        const size_t table = bytes_.size();
        for (size_t i = 0; i < entries.size(); ++i) Put32(0);
        std::vector<size_t> stringFixups;
        for (size_t i = 0; i < entries.size(); ++i) {
            const SondEntry& e = entries[i];
            if (!e.name) continue;
            Set32(table + 4 * i, uint32_t(bytes_.size()));
            stringFixups.push_back(bytes_.size());
            Put32(0), Put32(uint32_t(e.kind)), Put32(0), Put32(0), Put32(0);
            float one = 1.0f, zero = 0.0f;
            uint32_t w;
            memcpy(&w, &one, 4), Put32(w);
            memcpy(&w, &zero, 4), Put32(w);
            Put32(e.preload), Put32(uint32_t(i));
        }
        size_t k = 0;
        for (const SondEntry& e : entries) {
            if (!e.name) continue;
            const size_t at = stringFixups[k++];
            Set32(at, String(e.name));
            Set32(at + 8, String(e.extension));
            Set32(at + 12, String(e.file));
        }
        const uint32_t sondLength = uint32_t(bytes_.size() - body);
        Set32(body - 4, sondLength);
        size_t audo = 0;
        uint32_t audoLength = 0;
        if (!waves.empty()) {
            Put32(asset::kTagAUDO);
            Put32(0);
            audo = bytes_.size();
            Put32(uint32_t(waves.size()));
            for (size_t i = 0; i < waves.size(); ++i) Put32(0);
            for (size_t i = 0; i < waves.size(); ++i) {
                if (waves[i].empty()) continue;
                Set32(audo + 4 + 4 * i, uint32_t(bytes_.size()));
                Put32(uint32_t(waves[i].size()));
                bytes_.insert(bytes_.end(), waves[i].begin(), waves[i].end());
                while (bytes_.size() % 4) bytes_.push_back(0);
            }
            audoLength = uint32_t(bytes_.size() - audo);
            Set32(audo - 4, audoLength);
        }
        Set32(4, uint32_t(bytes_.size() - 8));
        ctx_ = ChunkContext{bytes_.data(), uint32_t(bytes_.size()), bytes_.data() + body, sondLength, uint32_t(body),
                            asset::kTagSOND};
        waves_ = ChunkContext{bytes_.data(), uint32_t(bytes_.size()), bytes_.data() + audo, audoLength, uint32_t(audo),
                              asset::kTagAUDO};
    }
    const ChunkContext& Chunk() const { return ctx_; }
    const ChunkContext& Waves() const { return waves_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    void Put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    void Set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(v >> (8 * i));
    }
    uint32_t String(const char* s) {
        Put32(uint32_t(strlen(s)));
        const uint32_t at = uint32_t(bytes_.size());
        for (const char* p = s; *p; ++p) bytes_.push_back(uint8_t(*p));
        bytes_.push_back(0);
        return at;
    }
    std::vector<uint8_t> bytes_;
    ChunkContext ctx_{}, waves_{};
};

class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qd_sounds_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "save");
        fs::create_directories(dir_ / "game" / "sfx");
        std::ofstream(dir_ / "game" / "sfx" / "beep.wav") << "RIFF....WAVE";
        std::ofstream(dir_ / "game" / "song.mp3") << "ID3";
        std::ofstream(dir_ / "secret.wav") << "outside";
        LoadSave_SetFolders((dir_ / "save/").c_str(), (dir_ / "game/").c_str());
        savedBits_ = Runner_GameOptions().bits;
        SetNewAudio(false);
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
    }
    void TearDown() override {
        Audio_ResetState();
        Options_SetBits(savedBits_);
        LoadSave_SetFolders("", "");
        fs::remove_all(dir_);
    }
    static void SetNewAudio(bool on) { Options_SetBit(asset::optn::kBitNewAudio, on); }
    fs::path dir_;
    uint32_t savedBits_ = 0;
};

TEST_F(Sounds, TheSoundChunkFillsTheTableOfTheMode) {
    SondFile f({{"snd_jump", 0, ".wav", "jump.wav", 1}, {nullptr, 0, "", "", 0}, {"snd_music", 1, ".mp3", "m.mp3", 0},
                {"snd_jump", 3, ".wav", "jump2.wav", 0}});
    ASSERT_TRUE(Sounds_ReadChunk(f.Chunk()));
    EXPECT_EQ(Sound_GetCount(), 4);
    EXPECT_TRUE(Sound_Exists(0));
    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_STREQ(Sound_GetName(1), "<undefined>");
    EXPECT_STREQ(Sound_GetName(2), "snd_music");
    EXPECT_EQ(Sound_Get(2)->kind, 1);
    EXPECT_STREQ(Sound_Get(2)->extension, ".mp3");
    EXPECT_STREQ(Sound_Get(0)->fileName, "jump.wav");
    EXPECT_EQ(Sound_Find("snd_jump"), 0);  // the first match
    EXPECT_EQ(Sound_Find("nothing"), -1);
    EXPECT_FALSE(Audio_Exists(0));
    // Preparing: the preloaded record has no data yet (no wave chunk), so it asks for no slot; an mp3
    // record of a non-zero kind gets its slot on first use.
    EXPECT_TRUE(Sound_Prepare());
    EXPECT_EQ(Sound_Get(0)->hardwareSlot, -1);
    EXPECT_EQ(Sound_Get(2)->GetHardwareSlot(), 0);
    EXPECT_EQ(Sound_Get(2)->GetHardwareSlot(), 0);
    EXPECT_EQ(SoundSlots_InUse(), 1);

    // New-audio mode: the same chunk names asset sounds; the last match wins the lookup.
    SetNewAudio(true);
    Sound_FreeAll();
    ASSERT_TRUE(Sounds_ReadChunk(f.Chunk()));
    EXPECT_EQ(Sound_GetCount(), 0);
    EXPECT_EQ(Audio_GetSoundCount(), 4);
    EXPECT_TRUE(Audio_Exists(2));
    EXPECT_FALSE(Audio_Exists(1));
    EXPECT_FALSE(Audio_Exists(-1));
    EXPECT_STREQ(Audio_GetName(2), "snd_music");
    EXPECT_STREQ(Audio_GetName(7), "<undefined>");
    EXPECT_EQ(Audio_Find("snd_jump"), 3);
}

TEST_F(Sounds, DamagedChunksFailTheLoad) {
    SondFile f({{"a", 0, ".wav", "a.wav", 0}});
    std::vector<uint8_t>& b = f.Bytes();
    // An entry offset past the end of the file.
    const uint32_t table = f.Chunk().bodyOffset + 4;
    const uint32_t saved = uint32_t(b[table]) | uint32_t(b[table + 1]) << 8;
    b[table] = 0xF0, b[table + 1] = 0xFF, b[table + 2] = 0, b[table + 3] = 0;
    EXPECT_FALSE(Sound_Init(f.Chunk()));
    EXPECT_FALSE(Audio_Load(f.Chunk()));
    b[table] = uint8_t(saved), b[table + 1] = uint8_t(saved >> 8);
    // A count larger than the body.
    const uint32_t body = f.Chunk().bodyOffset;
    b[body + 3] = 0x10;
    EXPECT_FALSE(Sound_Init(f.Chunk()));
    b[body + 3] = 0;
    EXPECT_TRUE(Sound_Init(f.Chunk()));
    EXPECT_STREQ(Sound_GetName(0), "a");
}

TEST_F(Sounds, AddedSoundsComeFromTheGameFoldersOnly) {
    const int32_t beep = Sound_Add("sfx/beep.wav", 0, true);
    ASSERT_EQ(beep, 0);
    EXPECT_STREQ(Sound_GetName(beep), "sfx/beep.wav");
    EXPECT_STREQ(Sound_Get(beep)->fileName, "beep.wav");
    EXPECT_STREQ(Sound_Get(beep)->extension, ".wav");
    EXPECT_EQ(Sound_Get(beep)->streamSize, 12u);
    EXPECT_GE(Sound_Get(beep)->hardwareSlot, 0);  // preloaded at once
    // A missing file or one outside the folders: -1, and the slot stays empty.
    EXPECT_EQ(Sound_Add("missing.wav", 0, false), -1);
    EXPECT_EQ(Sound_Add("../secret.wav", 0, false), -1);
    EXPECT_EQ(Sound_Add((dir_ / "secret.wav").c_str(), 0, false), -1);
    EXPECT_EQ(Sound_GetCount(), 4);
    EXPECT_FALSE(Sound_Exists(1));
    const int32_t song = Sound_Add("song.mp3", 1, false);
    EXPECT_EQ(song, 4);
    EXPECT_EQ(Sound_Get(song)->hardwareSlot, -1);

    // Discard gives the slot back and restore takes one again, so the table does not grow.
    EXPECT_EQ(SoundSlots_InUse(), 1);
    for (int i = 0; i < 5; ++i) {
        Sound_Get(beep)->Discard();
        EXPECT_EQ(Sound_Get(beep)->hardwareSlot, -1);
        Sound_Get(beep)->LoadHardware();
    }
    EXPECT_EQ(SoundSlots_InUse(), 1);

    // Replace keeps the name; a file that cannot be read keeps the old sound.
    EXPECT_TRUE(Sound_Replace(beep, "song.mp3", 1, false));
    EXPECT_STREQ(Sound_GetName(beep), "sfx/beep.wav");
    EXPECT_STREQ(Sound_Get(beep)->fileName, "song.mp3");
    EXPECT_EQ(SoundSlots_InUse(), 0);
    EXPECT_FALSE(Sound_Replace(beep, "missing.wav", 0, false));
    EXPECT_STREQ(Sound_Get(beep)->fileName, "song.mp3");
    EXPECT_FALSE(Sound_Replace(9, "song.mp3", 0, false));

    EXPECT_TRUE(Sound_Delete(song));
    EXPECT_FALSE(Sound_Delete(song));
    EXPECT_STREQ(Sound_GetName(song), "<undefined>");
    EXPECT_EQ(Sound_Find("song.mp3"), -1);
}

TEST_F(Sounds, BuiltinsInTheLegacyMode) {
    testsupport::ErrorsReturn errors;
    const double beep = Call(F_SoundAdd, {testsupport::Str("sfx/beep.wav"), N(2), N(1)}).val;
    EXPECT_EQ(beep, 0);
    EXPECT_EQ(Call(F_SoundAdd, {testsupport::Str("nope.wav"), N(0), N(0)}).val, -1);
    EXPECT_EQ(Call(F_SoundExists, {N(beep)}).val, 1);
    EXPECT_EQ(Call(F_SoundExists, {N(1)}).val, 0);
    EXPECT_EQ(testsupport::TextOf(Call(F_SoundGetName, {N(beep)})), "sfx/beep.wav");
    EXPECT_EQ(Call(F_SoundGetKind, {N(beep)}).val, 2);
    EXPECT_EQ(Call(F_SoundGetKind, {N(7)}).val, -1);
    EXPECT_EQ(Call(F_SoundGetPreload, {N(beep)}).val, 1);
    EXPECT_EQ(Call(F_SoundGetPreload, {N(7)}).val, 0);
    Call(F_SoundDiscard, {N(beep)});
    EXPECT_EQ(Sound_Get(0)->hardwareSlot, -1);
    Call(F_SoundRestore, {N(beep)});
    EXPECT_GE(Sound_Get(0)->hardwareSlot, 0);
    // Replacing a missing sound answers 0 without a report; deleting one reports.
    EXPECT_EQ(Call(F_SoundReplace, {N(beep), testsupport::Str("song.mp3"), N(1), N(0)}).val, 1);
    EXPECT_EQ(Call(F_SoundGetPreload, {N(beep)}).val, 0);
    EXPECT_EQ(Call(F_SoundReplace, {N(5), testsupport::Str("song.mp3"), N(1), N(0)}).val, 0);
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Call(F_SoundDelete, {N(beep)}).val, 1);
    EXPECT_EQ(Call(F_SoundDelete, {N(beep)}).val, 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing sound.");
}

TEST_F(Sounds, BuiltinsInNewAudioMode) {
    testsupport::ErrorsReturn errors;
    Sound_Add("sfx/beep.wav", 0, false);  // a legacy record, still read by kind and preload
    SetNewAudio(true);
    SondFile f({{"snd_a", 0, ".wav", "a.wav", 1}});
    ASSERT_TRUE(Audio_Load(f.Chunk()));
    EXPECT_EQ(Call(F_SoundExists, {N(0)}).val, 1);
    EXPECT_EQ(Call(F_SoundExists, {N(1)}).val, 0);
    EXPECT_EQ(testsupport::TextOf(Call(F_SoundGetName, {N(0)})), "snd_a");
    EXPECT_EQ(Call(F_SoundGetKind, {N(0)}).val, 0);
    EXPECT_EQ(Call(F_SoundGetPreload, {N(0)}).val, 0);
    // The legacy operations change nothing and leave their result undefined.
    Call(F_SoundAdd, {testsupport::Str("song.mp3"), N(0), N(0)});
    Call(F_SoundDelete, {N(0)});
    Call(F_SoundReplace, {N(0), testsupport::Str("song.mp3"), N(1), N(1)});
    EXPECT_EQ(Sound_GetCount(), 1);
    EXPECT_TRUE(Sound_Exists(0));
    EXPECT_STREQ(Sound_Get(0)->fileName, "beep.wav");
    EXPECT_EQ(errors.Last(), "");
}
}  // namespace

namespace {
// A RIFF WAVE file of 16-bit mono PCM.
std::string WaveFile(const std::vector<int16_t>& samples, uint32_t rate) {
    std::string w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(char(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(char(v >> (8 * i))); };
    const uint32_t data = uint32_t(samples.size() * 2);
    w += "RIFF", u32(36 + data), w += "WAVEfmt ", u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    w += "data", u32(data);
    for (int16_t s : samples) u16(uint16_t(s));
    return w;
}
}  // namespace

TEST_F(Sounds, AWaveSoundPlaysThroughTheAudioLibrary) {
    std::ofstream(dir_ / "game" / "tone.wav", std::ios::binary) << WaveFile({1000, -1000, 2000, -2000}, 8000);
    const int32_t id = Sound_Add("tone.wav", 0, true);
    ASSERT_GE(id, 0);
    const int32_t slot = Sound_Get(id)->hardwareSlot;
    const int buffer = SoundSlot_Buffer(slot), source = SoundSlot_Source(slot);
    ASSERT_NE(buffer, 0);
    int frequency = 0, size = 0, attached = 0;
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetSourcei(source, AL_BUFFER, &attached);
    EXPECT_EQ(frequency, 8000);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(attached, 1);
    // Its source plays the file's samples on the library's output.
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 1, 0, 0);
    alSourcePlay(source);
    const auto* out = reinterpret_cast<const int16_t*>(static_cast<ALCdevice_null*>(AudioLibrary_Device())->MixOnDemand(1));
    EXPECT_EQ(out[1], 1000);
    // Bytes that are no WAVE image still get a slot, without a buffer; discarding frees the buffer.
    EXPECT_EQ(SoundSlot_Buffer(Sound_Get(Sound_Add("sfx/beep.wav", 0, true))->hardwareSlot), 0);
    Sound_Get(id)->Discard();
    EXPECT_FALSE(alIsBuffer(buffer));
}

TEST_F(Sounds, EmbeddedFilesAreTheLegacyRecordsSamples) {
    const std::string tone = WaveFile({1000, -1000, 2000, -2000}, 8000);
    // Records 0 and 2 have embedded files, record 1 an AUDO index without an entry, record 3 one past the
    // chunk's entries; record 2 is music (kind 1).
    SondFile f({{"snd_tone", 0, ".wav", "tone.wav", 1}, {"snd_gone", 0, ".wav", "gone.wav", 1},
                {"snd_theme", 1, ".wav", "theme.wav", 0}, {"snd_far", 0, ".wav", "far.wav", 1}},
               {tone, "", tone});
    ASSERT_TRUE(Sounds_ReadChunk(f.Chunk()));
    ASSERT_TRUE(Waves_ReadChunk(f.Waves()));
    const CSound* s = Sound_Get(0);
    ASSERT_NE(s->sampleData, nullptr);
    EXPECT_EQ(s->sampleSize, tone.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->sampleData), s->sampleSize), tone);
    EXPECT_EQ(Sound_Get(1)->sampleData, nullptr);
    EXPECT_EQ(Sound_Get(3)->sampleData, nullptr);

    // Preparing makes the preloaded record's buffer from its embedded file; those without bytes get no slot.
    ASSERT_TRUE(Sound_Prepare());
    const int32_t slot = Sound_Get(0)->hardwareSlot;
    ASSERT_GE(slot, 0);
    int frequency = 0, size = 0;
    alGetBufferi(SoundSlot_Buffer(slot), AL_FREQUENCY, &frequency);
    alGetBufferi(SoundSlot_Buffer(slot), AL_SIZE, &size);
    EXPECT_EQ(frequency, 8000);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Sound_Get(1)->hardwareSlot, -1);
    EXPECT_EQ(Sound_Get(3)->hardwareSlot, -1);
    // A music record keeps its slot without a buffer.
    const int32_t theme = Sound_Get(2)->GetHardwareSlot();
    ASSERT_GE(theme, 0);
    EXPECT_EQ(SoundSlot_Buffer(theme), 0);

    // It plays through its slot's first source.
    EXPECT_FALSE(LegacySound_IsPlaying("tone.wav", slot));
    LegacySound_Play("tone.wav", slot, false);
    EXPECT_TRUE(LegacySound_IsPlaying("tone.wav", slot));
    const int source = SoundSlot_Source(slot);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 1, 0, 0);
    const auto* out = reinterpret_cast<const int16_t*>(static_cast<ALCdevice_null*>(AudioLibrary_Device())->MixOnDemand(1));
    EXPECT_EQ(out[1], 1000);
}

TEST_F(Sounds, DamagedWaveChunksFailTheLoad) {
    const std::string tone = WaveFile({1, 2}, 8000);
    SondFile f({{"a", 0, ".wav", "a.wav", 0}}, {tone});
    std::vector<uint8_t>& b = f.Bytes();
    ASSERT_TRUE(Sounds_ReadChunk(f.Chunk()));
    const uint32_t body = f.Waves().bodyOffset;
    uint32_t entry = 0;
    memcpy(&entry, &b[body + 4], 4);
    struct Case {
        const char* what;
        uint32_t at, value;
    };
    const Case cases[] = {
        {"a count past the body", body, 0x01000000u},
        {"an entry offset past the file", body + 4, uint32_t(b.size())},
        {"a size past the file", entry, uint32_t(b.size())},
    };
    for (const Case& c : cases) {
        uint32_t saved = 0;
        memcpy(&saved, &b[c.at], 4);
        memcpy(&b[c.at], &c.value, 4);
        EXPECT_FALSE(Wave_Init(f.Waves())) << c.what;
        memcpy(&b[c.at], &saved, 4);
    }
    EXPECT_TRUE(Wave_Init(f.Waves()));
    EXPECT_EQ(Sound_Get(0)->sampleSize, tone.size());
}
