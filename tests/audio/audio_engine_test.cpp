// The audio engine on the audio library's on-demand null device: sounds read from SOND/AGRP/AUDO chunks
// written by the packer's writer, voices and their allocation, stops, pauses, gains, fades and pitch,
// emitters and the listener, the queries, buffer sounds and play queues, audio groups and recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/al/al_capture.h"
#include "audio/al/al_library.h"
#include "audio/al/al_records.h"
#include "audio/audio_builtins.h"
#include "audio/audio_state.h"
#include "audio/engine/audio_assets.h"
#include "audio/engine/audio_emitters.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_groups.h"
#include "audio/engine/audio_recording.h"
#include "audio/engine/play_queues.h"
#include "audio/legacy/sound_table.h"
#include "core/function_registry.h"
#include "io/async_events.h"
#include "io/io_lib_state.h"
#include "lib/ds_tables.h"
#include "runner/async_queue.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "io/buffer.h"
#include "lib/ds_map.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#include "runner/save_area.h"
#include "support/audio_chunks.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/overlay_text.h"
#include "support/values.h"

namespace fs = std::filesystem;
using testsupport::ConsoleCapture;

namespace {
// A RIFF WAVE image of 16-bit PCM whose every sample is `value`.
std::vector<uint8_t> Wave(int channels, int rate, uint32_t dataBytes, int16_t value = 8000) {
    std::vector<uint8_t> w;
    // Writes the lowest byte first whatever the host's own order: 44100 (0xAC44) goes out as 44 AC
    // 00 00.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) w.push_back(uint8_t(v >> (8 * i))); };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make the 36.
    u32(36 + dataBytes);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The byte rate and block size follow from the rate and channels: mono at 22050 Hz gives 44100
    // bytes a second and 2 bytes a frame, stereo at 44100 Hz gives 176400 and 4.
    u32(16), u16(1), u16(uint32_t(channels)), u32(uint32_t(rate)), u32(uint32_t(rate * channels * 2)), u16(uint32_t(channels * 2)), u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    // dataBytes counts bytes, not samples, and should be even: 22050 bytes become 11025 samples,
    // which is 0.5 s of mono at 22050 Hz.
    for (uint32_t i = 0; i < dataBytes / 2; ++i) u16(uint16_t(value));
    return w;
}

// The posted events of one dispatch: subtype and the map's real entries that a test asks about.
struct PostedEvent {
    int32_t subtype;
    double queueId, bufferId, shutdown, groupId, dataLen, channel;
    std::string type;
};
std::vector<PostedEvent> g_Posted;
// Gives -99 when the map is gone, the key is missing or the value is not a real, so a field the
// event never carried cannot pass for an id or a flag of 0.
double RealAt(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Lookup(map);
    const DsMapEntry* e = m ? m->Find(testsupport::Str(key)) : nullptr;
    return e && e->value.kind == VALUE_REAL ? e->value.val : -99;
}
// Empties the async queue by dispatching it to a host that records events instead of running them.
// The callbacks capture nothing, so the results go through g_Posted, which is cleared first; the
// caller gets a copy that the next call leaves alone.
std::vector<PostedEvent> TakeEvents() {
    g_Posted.clear();
    static const AsyncDispatchHost host = {
        DsMutex_Lock, DsMutex_Unlock,
        [](int32_t subtype, int32_t map) {
            CDS_Map* m = DsMap_Lookup(map);
            const DsMapEntry* t = m ? m->Find(testsupport::Str("type")) : nullptr;
            // Everything a test may ask for is copied out here, because the map itself is
            // destroyed by the callback below.
            g_Posted.push_back({subtype, RealAt(map, "queue_id"), RealAt(map, "buffer_id"), RealAt(map, "queue_shutdown"),
                                RealAt(map, "group_id"), RealAt(map, "data_len"), RealAt(map, "channel_index"), t && RValue_GetText(&t->value) ? RValue_GetText(&t->value) : ""});
        },
        [](int32_t map) {
            // Looking the map up first means that one already destroyed is answered with false and
            // is not destroyed twice.
            if (!DsMap_Lookup(map)) return false;
            DsMap_Destroy(map);
            return true;
        },
        [](HTTP_REQ_CONTEXT*) { return int32_t(-1); }};
    AsyncQueue_Dispatch(host);
    return g_Posted;
}

// The library's record of a source (its gain and position as last set).
const ALsource* SourceRecord(int source) {
    // Walks the current context's list and hands out the live record, not a copy. A pointer into
    // it shows later changes, which is how the emitter test sees a position move on the tick. An
    // unknown id gives null.
    for (ALsource* s = alcGetCurrentContext()->sourcesHead; s; s = s->next)
        if (s->id == source) return s;
    return nullptr;
}
const float* SourcePosition(int source) { return SourceRecord(source) ? SourceRecord(source)->position : nullptr; }

// Starts the whole engine afresh for each test, with scratch save and game folders and a device
// that mixes only when asked. Sound therefore moves on only through Mix, and engine work only
// through Audio_Tick, which makes exact tick counts testable.
class AudioEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("qd_audio_engine_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "save");
        fs::create_directories(dir_ / "game");
        LoadSave_SetFolders((dir_ / "save/").c_str(), (dir_ / "game/").c_str());
        // The option bits outlive a test, so they are kept here and put back in TearDown.
        savedBits_ = Runner_GameOptions().bits;
        Options_SetBit(asset::optn::kBitNewAudio, true);
        // Chosen before the engine starts, because Mix works only if the device turns out to be an
        // ALCdevice_null.
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
        Audio_Init();
        // Discards events left in the queue from before, so that tests can count exactly the ones
        // they cause.
        TakeEvents();
    }
    void TearDown() override {
        // Comes before the reset and the removal of the folder: the group test ends with a load
        // under way, and the loader must be finished before its state and its file disappear.
        Audio_Quit();
        Audio_ResetState();
        TakeEvents();
        FileIO_ResetState();
        Options_SetBits(savedBits_);
        LoadSave_SetFolders("", "");
        fs::remove_all(dir_);
    }
    // Loads the writer's sounds and prepares group 0.
    void Load(packer::AssetWriter& w) {
        chunks_.file = w.Build();
        // A failed ASSERT in here returns only from Load, not from the test that called it, so the
        // test goes on with whatever was loaded.
        ASSERT_FALSE(chunks_.file.empty());
        ASSERT_TRUE(chunks_.Read());
        Audio_Prepare();
    }
    // Three WAVE sounds of 0.5 s each (16-bit mono, 22050 Hz) in group 0.
    void LoadThree() {
        packer::AssetWriter w;
        // The sounds get ids 0, 1 and 2 in this order, and the tests use those numbers directly.
        for (const char* n : {"snd_a", "snd_b", "snd_c"})
            w.AddSound({.name = n, .file = std::string(n) + ".wav", .audoIndex = w.AddAudio(Wave(1, 22050, 22050))});
        Load(w);
    }
    // `frames` frames of the mix, as the sum of the absolute sample values.
    static double Mix(int frames) {
        // Without the on-demand device the answer is -1, which fails both the checks for exact
        // silence (0) and the checks for sound (above 0).
        auto* device = dynamic_cast<ALCdevice_null*>(AudioLibrary_Device());
        if (!device) return -1;
        // Mixing also moves the playing sources forward by this many frames, so a call made just
        // to listen changes the state that later checks see.
        const uint8_t* out = device->MixOnDemand(frames);
        const int channels = AL_ChannelsFromFormat(device->format);
        double sum = 0;
        // Float and 16-bit mixes give sums of very different size, so a sum is good for comparing
        // with zero and not with a fixed level.
        if (AL_BytesFromFormat(device->format) == 4) {
            const auto* f = reinterpret_cast<const float*>(out);
            for (int i = 0; i < frames * channels; ++i) sum += f[i] < 0 ? -f[i] : f[i];
        } else {
            const auto* s = reinterpret_cast<const int16_t*>(out);
            for (int i = 0; i < frames * channels; ++i) sum += s[i] < 0 ? -s[i] : s[i];
        }
        return sum;
    }
    static float SourceGain(const CAudioVoice* v) {
        // A voice whose source has no record gives -1, which cannot be mistaken for the gain of 0
        // that a stopped voice is checked for.
        const ALsource* s = SourceRecord(Audio_SourceOf(v));
        return s ? s->gain : -1.0f;
    }
    static int SourceState(const CAudioVoice* v) {
        int s = 0;
        // Asks the library and not the engine, so it can show a source still playing after
        // Audio_IsPlaying has begun to say no.
        alGetSourcei(Audio_SourceOf(v), AL_SOURCE_STATE, &s);
        return s;
    }
    fs::path dir_;
    uint32_t savedBits_ = 0;
    AudioChunks chunks_;
};

TEST_F(AudioEngine, APlayedSoundRendersAndVoiceIdsCountUp) {
    LoadThree();
    EXPECT_EQ(Mix(256), 0.0);
    const int32_t first = Audio_PlaySimpleSound(0, 1, 0);
    // Voice ids count up from 400001 in each freshly started engine, well away from the sound ids,
    // so the two can share one parameter.
    EXPECT_EQ(first, 400001);
    EXPECT_GT(Mix(256), 0.0);
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), 400002);
    EXPECT_TRUE(Audio_IsPlaying(first));
    // The query takes a sound id as well as a voice id: 0 is snd_a, and it counts as playing
    // because one of its voices is.
    EXPECT_TRUE(Audio_IsPlaying(0));
    EXPECT_TRUE(Audio_Exists(first));
    EXPECT_STREQ(Audio_GetName(first), "snd_a");
    Audio_PauseSound(first);
    EXPECT_TRUE(Audio_IsPaused(first));
    EXPECT_TRUE(Audio_IsPlaying(first));  // a paused voice counts as playing
    Audio_ResumeSound(first);
    EXPECT_FALSE(Audio_IsPaused(first));
    Audio_PauseAll();
    EXPECT_EQ(Mix(256), 0.0);
    Audio_ResumeAll();
    EXPECT_GT(Mix(256), 0.0);
}

TEST_F(AudioEngine, PlayFailuresGiveTheirResultsAndMessages) {
    packer::AssetWriter w;
    w.AddSound({.name = "snd_wave", .file = "a.wav", .audoIndex = w.AddAudio(Wave(1, 22050, 200))});
    // With a group other than 0, audoIndex counts within that group's own file, so index 0 here
    // does not mean the wave added above.
    w.AddSound({.name = "snd_group", .file = "b.wav", .group = 1, .audoIndex = 0});
    // Only one wave is added, so index 7 has no audio behind it and the sound is left without
    // mixer data.
    w.AddSound({.name = "snd_nodata", .file = "c.wav", .audoIndex = 7});
    w.AddAudioGroup("audiogroup_default");
    w.AddAudioGroup("music");
    Load(w);
    ConsoleCapture capture;
    // An unknown sound answers 0, while a known sound that cannot play answers -1; callers that
    // test for failure have to allow for both.
    EXPECT_EQ(Audio_PlaySimpleSound(55, 1, 0), 0);
    EXPECT_EQ(capture.Text(), "Error: no sound exists for soundid 55\n");
    capture.console.Clear();
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), -1);
    EXPECT_EQ(capture.Text(), "snd_group: Audio Group 1 is not loaded\n");
    // A sound without mixer data takes a voice that does not start: the play answers -1.
    EXPECT_EQ(Audio_PlaySimpleSound(2, 1, 0), -1);
    EXPECT_FALSE(Audio_IsPlaying(2));
}

TEST_F(AudioEngine, AFullTableStealsOnlyForAHigherPriority) {
    LoadThree();
    for (int i = 0; i < 128; ++i) ASSERT_GT(Audio_PlaySimpleSound(0, 5, 1), 0);
    EXPECT_EQ(Audio_VoiceCount(), 128);
    // Equal priority is not enough: 5 against a table full of 5s is refused, and 6 against the
    // same table takes a voice.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 5, 0), -1);
    const int32_t firstId = Audio_VoiceAt(0)->voiceId;
    const int32_t stolen = Audio_PlaySimpleSound(1, 6, 0);
    EXPECT_GT(stolen, firstId);
    // All 128 voices tie at priority 5 and the one at index 0 is taken. It is reused in place
    // under a new id, so the old id no longer finds anything.
    EXPECT_EQ(Audio_VoiceAt(0)->voiceId, stolen);
    EXPECT_EQ(Audio_VoiceAt(0)->soundId, 1);
    EXPECT_FALSE(Audio_IsPlaying(firstId));
}

TEST_F(AudioEngine, ADeferredStopIsSilentAtOnceAndStopsOnTheSecondTick) {
    LoadThree();
    const int32_t a = Audio_PlaySimpleSound(0, 5, 1);
    Audio_PlaySimpleSound(1, 5, 1);
    // The pointer is fetched before the stop, because afterwards the id counts as gone while the
    // checks still need the voice's source.
    CAudioVoice* v = Audio_FindVoice(a);
    ASSERT_NE(v, nullptr);
    Audio_StopSound(a);
    EXPECT_EQ(SourceGain(v), 0.0f);
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_FALSE(Audio_Exists(a));
    // The engine already denies the voice, yet the source runs on at gain 0 through the first tick
    // and stops in the second. Anything that frees a sound's data has to wait that long.
    EXPECT_EQ(SourceState(v), AL_PLAYING);
    Audio_Tick();
    EXPECT_EQ(SourceState(v), AL_PLAYING);
    Audio_Tick();
    EXPECT_EQ(SourceState(v), AL_STOPPED);
    // Until then it was the cheapest voice: with a full table it goes first.
    const int32_t b = Audio_PlaySimpleSound(2, 5, 1);
    CAudioVoice* again = Audio_FindVoice(b);
    // It is the same object under a new id, so a voice pointer kept across a stop can come to mean
    // a different sound.
    EXPECT_EQ(again, v);
}

TEST_F(AudioEngine, ChannelCountsAddTheirRemainderByFour) {
    ConsoleCapture capture;
    const struct {
        int32_t asked, count;
    } cases[] = {{5, 6}, {1, 4}, {7, 10}, {4, 4}};
    for (const auto& c : cases) {
        Audio_SetChannelCount(c.asked);
        EXPECT_EQ(Audio_ChannelCount(), c.count) << c.asked;
    }
    capture.console.Clear();
    // The last case left the count at 4, so this asks for what is already set, and that has to
    // pass without a message.
    Audio_SetChannelCount(4);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(AudioEngine, EmittersAreReusedWithDefaultsAndMoveSourcesOnTheTick) {
    packer::AssetWriter w;
    w.AddSound({.name = "snd", .file = "a.wav", .audoIndex = w.AddAudio(Wave(1, 22050, 44100))});
    Load(w);
    // Set to 0.5 so that the emitter's 2.0 further down has something to multiply with: 0.5 * 2.0
    // gives the source pitch 1.0.
    Audio_SetSoundPitch(0, 0.5f);
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    Audio_EmitterSetGain(1, 0.25f);
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_EmitterGetGain(1), 0.25f);  // a freed emitter keeps its values
    // The freed slot 1 is handed out again before a new index 3 would be, and it is the creation,
    // not the freeing, that puts its gain back to 1.0.
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_EmitterGetGain(1), 1.0f);

    const int32_t id = Audio_PlaySound(1, 0, 1, 1);
    CAudioVoice* v = Audio_FindVoice(id);
    ASSERT_NE(v, nullptr);
    Audio_EmitterSetPosition(1, 10, 20, 30);
    const float* pos = SourcePosition(Audio_SourceOf(v));
    ASSERT_NE(pos, nullptr);
    // Moving an emitter does not touch its sources until the next tick. The same pointer is read
    // before and after that tick, first 0 and then 10.
    EXPECT_EQ(pos[0], 0.0f);
    Audio_Tick();
    EXPECT_EQ(pos[0], 10.0f);
    EXPECT_EQ(pos[2], 30.0f);
    Audio_EmitterSetPitch(1, 2.0f);
    float pitch = 0;
    // No tick is needed here: a pitch change reaches the source at once, unlike a position.
    alGetSourcef(Audio_SourceOf(v), AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 1.0f);

    ConsoleCapture capture;
    Audio_FreeEmitter(2);
    // The first argument is the emitter and the second the sound. A freed emitter answers -1,
    // while a live emitter with unknown sound 77 answers 0, as a plain play does.
    EXPECT_EQ(Audio_PlaySound(2, 0, 0, 1), -1);
    EXPECT_EQ(capture.Text(), "Audio_PlaySound Attempting to play sound on inactive emitter 2\n");
    EXPECT_EQ(Audio_PlaySound(1, 77, 0, 1), 0);
    capture.console.Clear();
    Audio_SetFalloffModel(9);
    EXPECT_EQ(capture.Text(), "Attempting to set audio falloff to unknown model\n");
    EXPECT_EQ(Audio_ListenerGetData(1), -1);
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    EXPECT_EQ(Audio_GetListenerCount(), 1);
}

TEST_F(AudioEngine, GainsFadesAndPitch) {
    LoadThree();
    // Whole-number division gives these figures: 1000 / 60 is 16 ms a frame and 1000 / 16 is 62.
    // For 10 ms at 30 a second, 10 / 33 is 0, and the result is 1.
    EXPECT_EQ(Audio_FadeFrames(1000, 60), 62);
    EXPECT_EQ(Audio_FadeFrames(10, 30), 1);
    const int32_t id = Audio_PlaySimpleSound(0, 1, 1);
    CAudioVoice* v = Audio_FindVoice(id);
    ASSERT_NE(v, nullptr);
    Audio_SetSoundGain(0, 2.0f, 0);
    EXPECT_EQ(Audio_SoundGetGain(0), 2.0f);
    // The source carries the product of the sound's gain and the voice's own: 2.0 * 1.0. Asking by
    // voice id gives only the second factor.
    EXPECT_EQ(SourceGain(v), 2.0f);
    EXPECT_EQ(Audio_SoundGetGain(id), 1.0f);  // the voice's own factor

    // A fade towards 2.0 stops growing at 1.0 (30 frames a second without a room: 100 ms is 3 frames).
    Audio_SetSoundGain(1, 0.0f, 0);
    Audio_SetSoundGain(1, 2.0f, 100);
    // Five ticks are more than the three frames the fade needs. The ceiling belongs to the fade:
    // the 2.0 set without one on sound 0 was kept in full.
    for (int i = 0; i < 5; ++i) Audio_Tick();
    EXPECT_EQ(Audio_SoundGetGain(1), 1.0f);

    const struct {
        float asked, stored;
    } pitches[] = {{1000.0f, 256.0f}, {0.0f, 0.0039f}, {1.5f, 1.5f}};
    for (const auto& p : pitches) {
        Audio_SetSoundPitch(2, p.asked);
        EXPECT_EQ(Audio_SoundGetPitch(2), p.stored) << p.asked;
    }

    // A group's gain reaches every sound of it, and their playing voices, at once.
    Audio_SetSoundGain(0, 1.0f, 0);
    Audio_SetGroupGain(0, 0.5f, 0);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(Audio_SoundGetGain(s), 0.5f);
    EXPECT_EQ(SourceGain(v), 0.5f);
}

TEST_F(AudioEngine, AssetsAndQueries) {
    packer::AssetWriter w;
    // Four bytes a frame at 44100 frames a second make this exactly 1.0 s long, the length checked
    // below.
    w.AddSound({.name = "snd_wave", .file = "a.wav", .audoIndex = w.AddAudio(Wave(2, 44100, 4 * 44100))});
    // An absent entry still uses up its index: it counts towards the 5 sounds and keeps the later
    // ids where they are, but id 1 does not exist and has no name.
    w.AddSound({.absent = true});
    w.AddSound({.name = "snd_ogg", .kind = 1, .file = "b.ogg"});
    w.AddSound({.name = "snd_decoded", .kind = 103, .file = "c.ogg"});
    w.AddSound({.name = "snd_wave", .kind = 0, .file = "d.wav", .group = 4, .audoIndex = 0});
    Load(w);
    EXPECT_EQ(Audio_GetSoundCount(), 5);
    EXPECT_FALSE(Audio_Exists(1));
    EXPECT_STREQ(Audio_GetName(1), "<undefined>");
    EXPECT_EQ(Audio_GetType(0), 0);
    // The reported type is not simply the stored kind: kind 1 gives type 1 and is streamed, while
    // kind 103 gives type 0 with decompressOnLoad set.
    EXPECT_EQ(Audio_GetType(2), 1);
    EXPECT_EQ(Audio_GetType(3), 0);
    EXPECT_TRUE(Audio_GetSound(2)->streamed && Audio_GetSound(2)->compressed);
    EXPECT_TRUE(Audio_GetSound(3)->decompressOnLoad);
    // No AGRP chunk: every sound is in group 0 once AUDO is read.
    EXPECT_EQ(Audio_GetSound(4)->group, 0);
    // Sounds 0 and 4 share this name, and the later one is found.
    EXPECT_EQ(Audio_Find("snd_wave"), 4);
    EXPECT_DOUBLE_EQ(Audio_GetSoundLength(0), 1.0);
    // Nothing was created under these two ids, yet both are said to exist, so a true answer in
    // these ranges does not prove that a sound can be looked up.
    EXPECT_TRUE(Audio_Exists(250000));
    EXPECT_TRUE(Audio_Exists(350000));
    // 2.5 s lies past the end of the 1.0 s sound, so the request is ignored and not clamped: the
    // position stays at 0. The 0.5 s below is within the length and is kept.
    Audio_SetTrackPos(0, 2.5f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.0);
    Audio_SetTrackPos(0, 0.5f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.5);
}

TEST_F(AudioEngine, DamagedChunksAreRefused) {
    packer::AssetWriter w;
    w.AddSound({.name = "snd", .file = "a.wav", .audoIndex = w.AddAudio(Wave(1, 22050, 100))});
    w.AddAudioGroup("audiogroup_default");
    chunks_.file = w.Build();
    // Each chunk's count raised past what its body holds.
    for (uint32_t tag : {asset::kTagSOND, asset::kTagAGRP, asset::kTagAUDO}) {
        // Each round starts from an intact image, so just one chunk is damaged and the refusal can
        // be put down to it.
        std::vector<uint8_t> copy = chunks_.file;
        // Starts behind the 8-byte header of the file and steps from chunk to chunk, each being a
        // 4-byte tag, a 4-byte length and a body of that length.
        for (uint32_t at = 8; at + 8 <= copy.size();) {
            uint32_t t, len;
            memcpy(&t, &copy[at], 4);
            memcpy(&len, &copy[at + 4], 4);
            // The count is the first four bytes of the body, lowest byte first. Setting its top
            // byte makes it at least 0x40000000, over a thousand million entries, far more than
            // this small file holds.
            if (t == tag) copy[at + 8 + 3] = 0x40;
            at += 8 + len;
        }
        AudioChunks damaged{copy};
        ConsoleCapture capture;
        EXPECT_FALSE(damaged.Read()) << tag;
        EXPECT_NE(capture.Text().find("Format error loading"), std::string::npos);
    }
}

TEST_F(AudioEngine, BufferSoundsAndQueues) {
    testsupport::ErrorsReturn errors;
    const int32_t buf = Buffer_Create(44100, eBuffer_Fixed, 1);
    std::vector<uint8_t> bytes(44100, 0x40);
    Buffer_Get(buf)->LoadFromMemory(bytes.data(), 44100, 0, 44100, 0);
    // A length of 0 takes everything from the offset on: 44100 bytes of 16-bit mono are 22050
    // frames, 1 s at 22050 Hz.
    const int32_t mono = Audio_CreateBufferSound(buf, eBuffer_S16, 22050, 0, 0, 0);
    EXPECT_EQ(mono, 100000);
    EXPECT_FLOAT_EQ(Audio_GetSound(mono)->length, 1.0f);
    // Audio_Exists denies a buffer sound even while Audio_GetSound finds it, so it is no test for
    // whether one has been freed.
    EXPECT_FALSE(Audio_Exists(mono));
    const int32_t stereo = Audio_CreateBufferSound(buf, eBuffer_S16, 22050, 0, 44000, 1);
    EXPECT_FLOAT_EQ(Audio_GetSound(stereo)->length, 44000.0f / 4 / 22050);
    // Each buffer sound counts as one use of the buffer, and a refused creation must add none, or
    // the count would not be back at 0 after the four frees.
    EXPECT_EQ(Buffer_Get(buf)->InUse(), 2);
    ConsoleCapture capture;
    // 44000 + 200 is 44200, which is 100 bytes past the end of the buffer.
    EXPECT_EQ(Audio_CreateBufferSound(buf, eBuffer_U8, 500, 44000, 200, 0), -1);
    EXPECT_EQ(capture.Text(), "audio_create_buffer_sound: not enough data in buffer to create sound with offset 44000 length 200");
    EXPECT_EQ(Audio_CreateBufferSound(buf, eBuffer_S16, 22050, 0, 3, 0), -1);  // part of a frame
    // The rates are brought into 1000 to 48000 Hz. Taken as asked, 500 and 96000 Hz would give 2.0
    // s and 0.05 s instead of the lengths below.
    const int32_t low = Audio_CreateBufferSound(buf, eBuffer_U8, 500, 0, 1000, 0);
    const int32_t high = Audio_CreateBufferSound(buf, eBuffer_U8, 96000, 0, 4800, 0);
    EXPECT_FLOAT_EQ(Audio_GetSound(low)->length, 1.0f);     // 1000 bytes at 1000 Hz
    EXPECT_FLOAT_EQ(Audio_GetSound(high)->length, 0.1f);    // 4800 bytes at 48000 Hz
    EXPECT_GT(Audio_PlaySimpleSound(mono, 1, 0), 0);
    EXPECT_GT(Mix(256), 0.0);
    // mono is still playing when it is freed, and even so its hold on the buffer is gone at once.
    // A second free answers 0.
    for (int32_t id : {mono, stereo, low, high}) EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    EXPECT_EQ(Audio_FreeBufferSound(mono), 0);
    EXPECT_EQ(Buffer_Get(buf)->InUse(), 0);
    EXPECT_EQ(errors.Last(), "");

    // Three regions played through: three events 74 with queue_shutdown 0, the buffer sounds freed.
    const int32_t q = Audio_CreatePlayQueue(eBuffer_S16, 48000, 0);
    EXPECT_EQ(q, 200000);
    // 200 bytes of 16-bit mono are 100 frames, so the regions at 0, 200 and 400 last 300 frames
    // together, and Mix(1000) below runs well past them.
    for (int i = 0; i < 3; ++i) EXPECT_GT(Audio_QueueSound(q, buf, i * 200, 200), 400000);
    EXPECT_GT(Audio_PlaySimpleSound(q, 1, 0), 0);
    EXPECT_EQ(Audio_PlaySimpleSound(q, 1, 0), -1);  // a playing queue is not restarted
    Mix(1000);
    Audio_Tick();
    std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    for (const PostedEvent& e : events) {
        EXPECT_EQ(e.subtype, 74);
        EXPECT_EQ(e.queueId, q);
        EXPECT_EQ(e.bufferId, buf);
        EXPECT_EQ(e.shutdown, 0);
    }
    EXPECT_EQ(Buffer_Get(buf)->InUse(), 0);
    // Two unplayed regions released by the free: two events with queue_shutdown 1.
    const int32_t q2 = Audio_CreatePlayQueue(eBuffer_S16, 48000, 0);
    Audio_QueueSound(q2, buf, 0, 200);
    Audio_QueueSound(q2, buf, 200, 200);
    // This queue was never played, so it is the free alone that gives back both regions and posts
    // their events.
    EXPECT_EQ(Audio_FreePlayQueue(q2), 1);
    events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const PostedEvent& e : events) EXPECT_EQ(e.shutdown, 1);
    EXPECT_EQ(Buffer_Get(buf)->InUse(), 0);
}

// Waits, boundedly, until `done` holds (a loader or capture thread is at work).
template <typename Fn>
bool Eventually(Fn done) {
    // Waits at least 5 s in all before giving up, so a stuck thread fails the test instead of
    // hanging it.
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more look after the last sleep, in case the condition came true during it.
    return done();
}

TEST_F(AudioEngine, GroupsLoadOnTheirThreadAndUnloadWhenTheirVoicesStop) {
    packer::AssetWriter w;
    w.AddAudioGroup("audiogroup_default");
    w.AddAudioGroup("music");
    w.AddAudioGroup("broken");
    w.AddAudioGroup("missing");
    w.AddSound({.name = "snd_zero", .file = "z.wav", .audoIndex = w.AddAudio(Wave(1, 22050, 400))});
    // The three sounds, ids 1 to 3, point at entries 0 to 2 of the group's own file, which is
    // built below with three waves.
    for (int i = 0; i < 3; ++i) w.AddSound({.name = "snd_m" + std::to_string(i), .file = "m.wav", .group = 1, .audoIndex = i});
    w.AddSound({.name = "snd_b", .file = "b.wav", .group = 2, .audoIndex = 0});
    w.AddSound({.name = "snd_x", .file = "x.wav", .group = 3, .audoIndex = 0});
    Load(w);
    const std::vector<uint8_t> group1 = packer::BuildAudioGroupFile({Wave(1, 22050, 44100), Wave(1, 22050, 200), Wave(2, 44100, 400)});
    std::ofstream(dir_ / "game" / "audiogroup1.dat", std::ios::binary).write(reinterpret_cast<const char*>(group1.data()), std::streamsize(group1.size()));
    std::vector<uint8_t> sond = group1;
    // The first tag behind the file's 8-byte header is overwritten, so group 2 has a readable file
    // with the wrong chunk in it. Group 3 gets no file at all, and the two failures print
    // different messages.
    memcpy(&sond[8], "SOND", 4);
    std::ofstream(dir_ / "game" / "audiogroup2.dat", std::ios::binary).write(reinterpret_cast<const char*>(sond.data()), std::streamsize(sond.size()));

    EXPECT_EQ(AudioGroupTable_LoadProgress(0), 100);
    EXPECT_EQ(AudioGroupTable_LoadProgress(9), 0);
    EXPECT_STREQ(AudioGroupTable_Name(1), "music");
    EXPECT_STREQ(AudioGroupTable_Name(9), "<undefined>");
    EXPECT_FALSE(AudioGroupTable_Load(0));
    {
        ConsoleCapture capture;
        EXPECT_FALSE(AudioGroupTable_Load(2));
        EXPECT_FALSE(AudioGroupTable_Load(3));
        EXPECT_EQ(capture.Text(), "Format error loading audiogroup2.dat\nFailed to load audiogroup3.dat\n");
        capture.console.Clear();
        EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), -1);
        EXPECT_EQ(capture.Text(), "snd_m0: Audio Group 1 is not loaded\n");
    }
    ConsoleCapture debug(ConsoleCapture::kDebug);
    // The loader's steps, driven here one by one: each of the three sounds adds a third.
    ASSERT_TRUE(AudioGroupTable_BeginLoad(1));
    EXPECT_FALSE(AudioGroupTable_Load(1));
    std::vector<double> progress{AudioGroupTable_LoadProgress(1)};
    // The cap of 5 only guards against steps that never end. Four recorded values mean the third
    // step both reached 100 and answered false.
    for (int step = 0; step < 5; ++step) {
        const bool more = AudioGroupTable_LoadStep(1);
        progress.push_back(AudioGroupTable_LoadProgress(1));
        if (!more) break;
    }
    EXPECT_EQ(progress, (std::vector<double>{0, 33, 66, 100}));
    EXPECT_FALSE(AudioGroupTable_LoadStep(1));
    EXPECT_FALSE(AudioGroupTable_IsLoaded(1));  // the tick makes it loaded
    // Two ticks, yet one event is expected below: the change to loaded is announced once and not
    // on each tick.
    Audio_Tick();
    Audio_Tick();
    EXPECT_TRUE(AudioGroupTable_IsLoaded(1));
    EXPECT_FALSE(AudioGroupTable_Load(1));
    std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].type, "audiogroup_load");
    EXPECT_EQ(events[0].groupId, 1);

    const int32_t voice = Audio_PlaySimpleSound(1, 1, 1);
    EXPECT_GT(voice, 0);
    EXPECT_GT(Mix(256), 0.0);
    EXPECT_DOUBLE_EQ(Audio_GetSoundLength(1), 1.0);
    ASSERT_TRUE(Audio_UnloadGroup(1));
    EXPECT_EQ(AudioGroupTable_State(1), 3);
    EXPECT_GT(Audio_GetSound(1)->mixerBuffer, 0);  // kept while its voice stops
    // The voice stops as in the deferred-stop test, silent at once and finished on the second
    // tick. The group stays in state 3 until then, because its buffers are still in use.
    Audio_Tick();
    EXPECT_EQ(AudioGroupTable_State(1), 3);
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(AudioGroupTable_State(1), 0);
    EXPECT_EQ(Audio_GetSound(1)->mixerBuffer, 0);
    EXPECT_EQ(debug.Text(), "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\nAudio group 1 -> Unloading...\n"
                            "Audio group 1 -> Unloaded\n");
    debug.console.Clear();

    // Loaded again, now on the loader thread; once more after that, and the shutdown waits for it.
    ASSERT_TRUE(AudioGroupTable_Load(1));
    EXPECT_FALSE(AudioGroupTable_Load(1));
    // Progress 100 means only that the thread has read everything; the tick on this thread is
    // still needed before the group counts as loaded.
    ASSERT_TRUE(Eventually([] { return AudioGroupTable_LoadProgress(1) == 100; }));
    Audio_Tick();
    EXPECT_TRUE(AudioGroupTable_IsLoaded(1));
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].groupId, 1);
    // Sound 3 is the last of the group, so its buffer shows that the loader went through all of
    // it.
    EXPECT_GT(Audio_GetSound(3)->mixerBuffer, 0);
    EXPECT_EQ(debug.Text(), "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\n");
    ASSERT_TRUE(Audio_UnloadGroup(1));
    Audio_Tick();
    // Left running on purpose, so that Audio_Quit in TearDown meets a load in progress.
    ASSERT_TRUE(AudioGroupTable_Load(1));
}

// What the fake microphone has been told to say: frame counts of packets, each frame 0.25.
struct Speech {
    std::mutex lock;
    // Each entry is the number of frames still unread in that packet, so the front one shrinks
    // with every partial read.
    std::deque<size_t> packets;
};

// A stream of the fake microphone (the capture device owns and deletes it).
class FakeStream : public CaptureStream {
public:
    explicit FakeStream(Speech* speech) : speech_(speech) {}
    int NextPacketSize() override {
        // No more than 512 frames are offered at a time, so a packet of 1600 is read as 512, 512,
        // 512 and 64.
        std::lock_guard<std::mutex> hold(speech_->lock);
        return speech_->packets.empty() ? 0 : int(std::min<size_t>(speech_->packets.front(), 512));
    }
    int ReadPacket(void* out, int maxFrames, bool* silent) override {
        std::lock_guard<std::mutex> hold(speech_->lock);
        *silent = false;
        if (speech_->packets.empty()) return 0;
        const int n = std::min({maxFrames, int(speech_->packets.front()), 512});
        std::vector<float> v(size_t(n), 0.25f);
        memcpy(out, v.data(), size_t(n) * 4);
        // A read that takes less than the packet leaves the rest at the front, and the entry goes
        // only at zero, so no frames are lost and the totals the test waits for are exact.
        if ((speech_->packets.front() -= size_t(n)) == 0) speech_->packets.pop_front();
        return n;
    }

private:
    Speech* speech_;
};

// A capture back end of one device that delivers 16000 Hz float mono.
class FakeMicrophone : public CaptureBackend {
public:
    std::vector<std::string> DeviceNames() override { return {"Fake Mic"}; }
    CaptureStream* Open(const std::string&, int, CaptureStreamFormat* got) override {
        *got = CaptureStreamFormat{16000, 1, 32};
        // The stream points into this object's speech_, so the microphone has to outlive every
        // stream it has opened.
        return new FakeStream(&speech_);
    }
    // Called from the test's thread while the capture thread reads, hence the lock. Frames must be
    // above zero: an empty packet at the front would make NextPacketSize answer 0 and hide the
    // ones behind it.
    void Speak(size_t frames) {
        std::lock_guard<std::mutex> hold(speech_.lock);
        speech_.packets.push_back(frames);
    }

private:
    Speech speech_;
};

TEST_F(AudioEngine, RecordingDeliversBuffersOfMoreThanATenthOfASecond) {
    FakeMicrophone mic;
    Capture_SetBackend(&mic);
    ConsoleCapture capture;
    // The same call succeeds once Audio_GetRecorderCount has been asked, so device 0 is out of
    // range until the devices have been counted.
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(capture.Text(), "audio_start_recording: device 0 out of range\n");
    EXPECT_EQ(Audio_GetRecorderCount(), 1);
    EXPECT_EQ(Audio_GetRecorderInfo(1), -1);
    EXPECT_EQ(Audio_StartRecording(0), 0);
    capture.console.Clear();
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(capture.Text(), "audio_start_recording: device 0 already recording\n");

    mic.Speak(1600);  // exactly a tenth of a second: nothing yet
    // The capture thread moves the frames over in its own time; ticking before they have arrived
    // would prove nothing about the limit.
    ASSERT_TRUE(Eventually([] { return Audio_RecorderSamplesWaiting(0) == 1600; }));
    Audio_Tick();
    EXPECT_TRUE(TakeEvents().empty());
    mic.Speak(800);
    ASSERT_TRUE(Eventually([] { return Audio_RecorderSamplesWaiting(0) == 2400; }));
    Audio_Tick();
    std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 73);
    // 1600 + 800 frames are delivered together as 16-bit mono, 2400 * 2 = 4800 bytes, although the
    // microphone speaks in floats.
    EXPECT_EQ(events[0].dataLen, 4800);
    EXPECT_EQ(events[0].channel, 0);
    EXPECT_EQ(Audio_RecorderSamplesWaiting(0), 0);

    EXPECT_EQ(Audio_StopRecording(0), 0);
    capture.console.Clear();
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(Audio_StopRecording(3), -1);
    EXPECT_EQ(capture.Text(), "audio_stop_recording : recorder 0 is not currently recording\n"
                              "audio_stop_recording : recorder 3 is not currently recording\n");
    // Has to happen in the test itself: mic is a local and is already gone when TearDown runs.
    Capture_ResetState();
}

// Calls a registered audio built-in with its result undefined beforehand, as the interpreter does.
RValue CallAudio(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    BuiltinHandler h = nullptr;
    // An unknown name leaves the handler null, which is reported as a failure without ending the
    // test, and the caller gets an undefined value.
    if (Function_Find(name, &id)) Function_Get(id, nullptr, &h, nullptr, nullptr);
    RValue r;
    RValue_ReleaseToUndefined(&r);
    if (h) h(r, nullptr, nullptr, int(args.size()), args.data());
    else ADD_FAILURE() << name;
    return r;
}

TEST_F(AudioEngine, BuiltinsUnderNoAudioLeaveTheirResultButStopRecordingSpeaks) {
    int32_t id = -1;
    // The function registry lasts for the whole process, so the built-ins are registered only if
    // no earlier test has done it.
    if (!Function_Find("audio_play_sound", &id)) SoundFunctions_Register();
    LoadThree();
    ConsoleCapture capture;
    RValue r = CallAudio("audio_music_is_playing", {});
    // The mask strips the flag bits, leaving the bare kind to compare.
    EXPECT_EQ(r.kind & KIND_MASK, VALUE_REAL);
    EXPECT_EQ(r.val, 0);
    EXPECT_EQ(capture.Text(), "audio_music_is_playing :: deprecated function\n");
    EXPECT_EQ(CallAudio("audio_play_sound", {RValue(0.0), RValue(1.0), RValue(0.0)}).val, 400001);
    EXPECT_EQ(testsupport::TextOf(CallAudio("audio_get_name", {RValue(400001.0)})), "snd_a");

    // A process-wide setting, put back at the end. The checks in between are all EXPECTs, so a
    // failing one cannot skip that.
    const bool saved = Runner_StartupSettings().audio;
    CommandLine_SetAudio(false);
    capture.console.Clear();
    r = CallAudio("audio_play_sound", {RValue(0.0), RValue(1.0), RValue(0.0)});
    EXPECT_EQ(r.kind & KIND_MASK, VALUE_UNDEFINED);
    EXPECT_EQ(CallAudio("audio_exists", {RValue(0.0)}).kind & KIND_MASK, VALUE_UNDEFINED);
    // Answers -1 with its message even with audio off, whereas the two built-ins above leave the
    // result undefined.
    EXPECT_EQ(CallAudio("audio_stop_recording", {RValue(0.0)}).val, -1);
    EXPECT_EQ(capture.Text(), "audio_stop_recording : recorder 0 is not currently recording\n");
    CommandLine_SetAudio(saved);
}
// The debug view: a row per source that has started, in the row's state colour, with its buffers.
TEST_F(AudioEngine, TheDebugViewShowsEachStartedSourceWithItsQueuedBuffers) {
    // With the buffers at the device's own rate, one mixed frame moves the play position by
    // exactly one, so Mix(1200) leaves it at 1200.
    const int rate = AudioLibrary_Device()->frequency;
    const int frames = 4800;
    std::vector<int16_t> samples(size_t(frames), 1000);
    int buffers[3], sources[3];
    alGenBuffers(3, buffers);
    for (int b : buffers) alBufferData(b, AL_FORMAT_MONO16, samples.data(), frames * 2, rate);
    alBufferDebugName(buffers[0], "kick");
    alGenSources(3, sources);
    alSourceQueueBuffers(sources[0], 2, buffers);
    alSourcef(sources[0], AL_GAIN, 0.5f);
    alSourcePlay(sources[0]);
    alSourceQueueBuffers(sources[1], 1, &buffers[2]);
    alSourcePlay(sources[1]);
    alSourcePause(sources[1]);
    Mix(1200);  // sources[2] never starts: it gets no row
    float applied = 0;
    // The gain column is compared with what the library reports, scaled by 65536 and cut to a
    // whole number: 0.5 is shown as 32768.
    alGetSourcef(sources[0], AL_GAIN, &applied);

    testsupport::OverlayDrawing batch;
    batch.RecordInDrawing(Audio_DrawDebug);

    const float h = float(DebugOverlay_LineHeight());
    const float w3 = float(DebugOverlay_TextWidth("MMM", 3)), w5 = float(DebugOverlay_TextWidth("MMMMM", 5)),
                w8 = float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    const uint32_t white = 0xFFFFFFFFu, paused = 0xFF00FFFFu;
    using testsupport::DrawnText;
    EXPECT_EQ(DrawnText(batch, 100, white), "AudioDebug!");
    EXPECT_EQ(DrawnText(batch, 100 + h, white), "ActiveSources");
    const float row0 = 100 + 2 * h, row1 = 100 + 3 * h;
    // Eight left edges for seven text columns; the last edge, columns[7], is where the buffer
    // boxes begin.
    const float columns[] = {10, 10 + w3, 10 + 2 * w3, 10 + 3 * w3, 10 + 4 * w3, 10 + 4 * w3 + w5,
                             10 + 4 * w3 + w5 + 2 * w8, 10 + 4 * w3 + w5 + 3 * w8};
    char position[16];
    // The position is shown as eight hex digits, so 1200 appears as 000004b0.
    snprintf(position, sizeof position, "%08x", 1200u);
    const std::string expected[] = {std::to_string(sources[0]), std::to_string(buffers[0]), "0", "2",
                                    std::to_string(int(applied * 65536.0f)), "kick", position};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(DrawnText(batch, row0, white, columns[i], columns[i + 1]), expected[i]) << i;
    EXPECT_EQ(DrawnText(batch, row1, paused, columns[0], columns[1]), std::to_string(sources[1]));
    EXPECT_EQ(DrawnText(batch, row1, paused, columns[5], columns[6]), "test");  // a buffer without a name
    // The row after the two started sources is empty in both colours tried, so sources[2] is not
    // drawn at all.
    EXPECT_TRUE(DrawnText(batch, 100 + 4 * h, white).empty());
    EXPECT_TRUE(DrawnText(batch, 100 + 4 * h, 0xFF0000FFu).empty());

    // One 100-pixel box per queued buffer, its id in it, and the marker a quarter into the playing one.
    const auto boxes0 = testsupport::DrawnRects(batch, row0, white);
    std::vector<float> lefts;
    for (const auto& r : boxes0) lefts.push_back(r.x0);
    EXPECT_EQ(lefts, (std::vector<float>{columns[7], columns[7] + 105}));
    EXPECT_EQ(DrawnText(batch, row0, 0xFFFF0000u, columns[7], columns[7] + 100), std::to_string(buffers[0]));
    EXPECT_EQ(DrawnText(batch, row0, 0xFFFF0000u, columns[7] + 105, columns[7] + 205), std::to_string(buffers[1]));
    // The marker has the colour of the ids in the boxes, so looking for rectangles of that colour
    // finds the marker alone.
    const auto markers = testsupport::DrawnRects(batch, row0, 0xFFFF0000u);
    ASSERT_EQ(markers.size(), 1u);
    // 1200 of 4800 frames is a quarter, so the marker stands 25 pixels into the first box.
    EXPECT_EQ(markers[0].x0, columns[7] + 1200.0f * 100 / frames);
    EXPECT_EQ(markers[0].x1 - markers[0].x0, 1.0f);
    EXPECT_EQ(testsupport::DrawnRects(batch, row1, paused).size(), 1u);

    alSourceStop(sources[0]);
    alSourceStop(sources[1]);
    alDeleteSources(3, sources);
}
}  // namespace
