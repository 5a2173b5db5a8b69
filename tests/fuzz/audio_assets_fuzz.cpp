// The sound systems' readers of outside data: the input is read as a game file whose SOND, AGRP and
// AUDO chunks fill the newer system's sound tables (then prepared, played, ticked and measured), again as
// the file of audio group 1 of a fixed game, loaded by its loader thread, and once more as a game file of
// the legacy sound system, whose records take their embedded files from AUDO and are played.
#include <cstring>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/audio_state.h"
#include "audio/engine/audio_assets.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_groups.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_system.h"
#include "fuzz/fuzz_support.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#include "runner/save_area.h"

namespace {
// Feeds the sound chunks of a FORM image to the readers of the game's sound system in file order.
void ReadChunks(std::vector<uint8_t>& file) {
    for (uint64_t at = 8; at + 8 <= file.size();) {
        uint32_t tag, len;
        memcpy(&tag, &file[at], 4);
        memcpy(&len, &file[at + 4], 4);
        if (at + 8 + len > file.size()) break;  // the chunk frame is the loader's to check
        const ChunkContext c{file.data(), uint32_t(file.size()), file.data() + at + 8, len, uint32_t(at + 8), tag};
        if (tag == asset::kTagSOND) Sounds_ReadChunk(c);
        if (tag == asset::kTagAGRP) AudioGroup_Load(c);
        if (tag == asset::kTagAUDO) Waves_ReadChunk(c);
        at += 8 + uint64_t(len);
    }
}

// A game file of two audio groups and one sound ("snd", group 1, AUDO entry 0): SOND then AGRP.
std::vector<uint8_t> GroupGame() {
    std::vector<uint8_t> f;
    auto u32 = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
    };
    auto set = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    auto text = [&](const char* t) {  // length word, characters, zero; the characters' offset
        u32(uint32_t(strlen(t)));
        const uint32_t at = uint32_t(f.size());
        f.insert(f.end(), t, t + strlen(t) + 1);
        while (f.size() % 4) f.push_back(0);
        return at;
    };
    u32(0x4D524F46u), u32(0);  // FORM
    const uint32_t name = text("snd"), wav = text("a.wav"), g0 = text("audiogroup_default"), g1 = text("group1");
    u32(asset::kTagSOND), u32(4 + 4 + 36);
    u32(1), u32(uint32_t(f.size() + 4));
    for (uint32_t w : {name, 0u, wav, wav, 0u, 0x3F800000u, 0u, 1u, 0u}) u32(w);
    u32(asset::kTagAGRP), u32(4 + 8 + 8);
    const size_t table = f.size() + 4;
    u32(2), u32(0), u32(0);
    set(table, uint32_t(f.size())), u32(g0);
    set(table + 4, uint32_t(f.size())), u32(g1);
    set(4, uint32_t(f.size() - 8));
    return f;
}

void Start() {
    Options_SetBit(asset::optn::kBitNewAudio, true);
    AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
    Sound_StartSystem();
    Audio_Init();
}

void Stop() {
    Audio_Quit();
    Audio_ResetState();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    FUZZ_GUARDED({
        Start();
        std::vector<uint8_t> file(data, data + size);
        ReadChunks(file);
        Audio_Prepare();
        for (int32_t i = 0; i < Audio_GetSoundCount() && i < 64; ++i) {
            Audio_PlaySimpleSound(i, 1, 0);
            Audio_GetSoundLength(i);
        }
        Audio_Tick();
        Stop();

        // The input as the file of group 1 of a game whose one sound lies in that group.
        Start();
        std::vector<uint8_t> game = GroupGame();
        ReadChunks(game);
        Audio_Prepare();
        Fuzz_WriteTemp("audiogroup1.dat", data, size);
        LoadSave_SetFolders(Fuzz_TempFolder().c_str(), Fuzz_TempFolder().c_str());
        if (AudioGroupTable_Load(1)) {
            AudioGroupTable_Destroy();  // joins the loader
        }
        LoadSave_SetFolders("", "");
        Stop();

        // The input as a game of the legacy sound system.
        Options_SetBit(asset::optn::kBitNewAudio, false);
        AudioLibrary_SetOutputMode(AudioOutputMode::kNullOnDemand);
        Sound_StartSystem();
        ReadChunks(file);
        Sound_Prepare();
        // Played by slot under an empty name: a music file name would open that file.
        for (int32_t i = 0; i < Sound_GetCount() && i < 64; ++i)
            if (CSound* s = Sound_Get(i)) LegacySound_Play("", s->GetHardwareSlot(), false);
        LegacySound_Tick();
        Audio_ResetState();
    });
    return 0;
}
