#include "audio/legacy/sound_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/legacy/legacy_music.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/options.h"
#include "runner/save_area.h"

namespace {
// The output's slot table: a slot is one source of the audio library with the buffer it plays (0 when
// the record's bytes are no WAVE file, or for MP3 and CD kinds, which the library does not play).
struct SoundSlot {
    bool used = false;
    int32_t kind = 0;
    int sources[kLegacySources] = {};  // played round-robin: a fifth play restarts the oldest copy
    int nextSource = 0;
    int buffer = 0;
    float volume = 1.0f, fadeStep = 0.0f;
    int32_t fadeFrames = 0;
};
// The sound tables: the legacy records (null: an empty slot) with their owned names, and the output's
// slots (the asset sounds of the newer system are the audio engine's, audio_engine.h).
struct SoundTables {
    std::vector<CSound*> sounds;
    std::vector<char*> soundNames;
    std::vector<SoundSlot> slots;
    float masterVolume = 1.0f;  // sound_global_volume: every play's gain is the sound's volume times it
} g_SoundTables;

// A slot over `wave` (may be null): the library's buffer over its samples and a source to play it.
int32_t Slot_Create(int32_t kind, const uint8_t* wave = nullptr, uint32_t size = 0) {
    size_t i = 0;
    while (i < g_SoundTables.slots.size() && g_SoundTables.slots[i].used) ++i;
    if (i == g_SoundTables.slots.size()) g_SoundTables.slots.emplace_back();
    SoundSlot& slot = g_SoundTables.slots[i];
    slot.used = true;
    slot.kind = kind == 3 ? 1 : kind;
    if (wave && size <= 0x7FFFFFFFu) slot.buffer = alBufferFromWave(wave, int(size));
    alGenSources(kLegacySources, slot.sources);
    for (int source : slot.sources)
        if (slot.buffer != 0) alSourcei(source, AL_BUFFER, slot.buffer);
    return int32_t(i);
}

void Slot_Release(int32_t slot) {
    if (slot < 0 || size_t(slot) >= g_SoundTables.slots.size()) return;
    SoundSlot& s = g_SoundTables.slots[size_t(slot)];
    for (int source : s.sources) {
        if (source == 0) continue;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    if (s.sources[0] != 0) alDeleteSources(kLegacySources, s.sources);
    if (s.buffer != 0) alDeleteBuffers(1, &s.buffer);
    s = SoundSlot{};
}

const char* LastSeparator(const char* path) {
    const char* s = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') s = p + 1;
    return s;
}

bool InTable(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

// Reads the count and entry offsets of a SOND body; each entry's 36 bytes must lie in the file.
template <typename Fn>
bool ForEachEntry(const ChunkContext& c, Fn&& fn) {
    const AssetView file(c.file, c.fileSize);
    uint32_t count = 0;
    if (c.length < 4 || !file.U32(c.bodyOffset, &count)) return false;
    if (uint64_t(count) * 4 > c.length - 4) return false;
    // Each entry's record takes bytes of its own: one record behind many entries is a damaged chunk.
    ChunkClaims claims(c.length);
    claims.Claim(count + 1ull, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        file.U32(uint64_t(c.bodyOffset) + 4 + 4ull * i, &at);
        if (at != 0 && (!file.Holds(at, 36) || !claims.Claim(1, 36))) return false;
        if (!fn(file, i, count, at)) return false;
    }
    return true;
}

void FreeNames(std::vector<char*>& names) {
    for (char* n : names) MemoryManager_Free(n);
    names.clear();
}
}  // namespace

CSound::~CSound() { Reset(); }

void CSound::Reset() {
    // The slot's buffer reads the stream: it goes first.
    Discard();
    MemoryManager_Free(extension);
    MemoryManager_Free(fileName);
    MemoryManager_Free(stream);
    extension = fileName = nullptr;
    stream = nullptr;
    streamSize = 0;
    sampleData = nullptr;
    sampleSize = 0;
    volume = 1.0f;
    pan = 0.0f;
    preload = 1;
    effects = 0;
    kind = -1;
}

bool CSound::LoadFromFile(const char* file, int32_t kindArg, bool preloadArg) {
    Reset();
    if (!file) return false;
    // The game's own folders only: a path out of them reads nothing.
    if (LoadSave_SaveFileExists(file)) stream = LoadSave_ReadSaveFile(file, &streamSize);
    else if (LoadSave_BundleFileExists(file)) stream = LoadSave_ReadBundleFile(file, &streamSize);
    if (!stream) return false;
    const char* base = LastSeparator(file);
    const char* dot = strrchr(base, '.');
    extension = String_Duplicate(dot ? dot : "");
    fileName = String_Duplicate(base);
    kind = kindArg;
    preload = preloadArg ? 1 : 0;
    if (preload) LoadHardware();
    return true;
}

int32_t CSound::LoadHardware() {
    if (hardwareSlot >= 0) return hardwareSlot;  // a second load would leave the first slot behind
    int32_t slot = -1;
    if (kind != 0 && extension && strncmp(extension, ".mp3", 4) == 0) {
        slot = Slot_Create(kind);
    } else {
        if (kind >= 0 && kind != 3) {
            if (!stream && !sampleData) return -1;
            // Bytes the library cannot read still get their slot: it plays nothing. The embedded file comes
            // first; a music record (kind 1) makes no buffer of it.
            if (sampleData) slot = kind == 1 ? Slot_Create(kind) : Slot_Create(kind, sampleData, sampleSize);
            else slot = Slot_Create(kind, stream, streamSize);
        }
        if (kind == 3) slot = Slot_Create(3);
    }
    hardwareSlot = slot;
    if (slot >= 0) LegacySound_SetVolume(slot, volume, 0);
    return slot;
}

int32_t CSound::GetHardwareSlot() { return hardwareSlot == -1 ? LoadHardware() : hardwareSlot; }

void CSound::Discard() {
    // The slot goes back to the table, so discarding and restoring again and again does not grow it.
    Slot_Release(hardwareSlot);
    hardwareSlot = -1;
}

bool Sound_Init(const ChunkContext& c) {
    QuietConsole()->Output("Sound_Init()\n");
    Sound_FreeAll();
    return ForEachEntry(c, [](const AssetView& file, uint32_t i, uint32_t count, uint32_t at) {
        if (i == 0) {
            g_SoundTables.sounds.assign(count, nullptr);
            g_SoundTables.soundNames.assign(count, nullptr);
        }
        if (at == 0) return true;
        uint32_t w[9];
        for (int k = 0; k < 9; ++k) file.U32(uint64_t(at) + 4u * k, &w[k]);
        const char *name = nullptr, *ext = nullptr, *fname = nullptr;
        if (!file.String(w[0], &name) || !file.String(w[2], &ext) || !file.String(w[3], &fname)) return false;
        auto* s = new CSound();
        s->kind = int32_t(w[1]);
        s->extension = String_Duplicate(ext ? ext : "");
        s->fileName = String_Duplicate(fname ? fname : "");
        s->effects = int32_t(w[4]);
        memcpy(&s->volume, &w[5], 4);
        memcpy(&s->pan, &w[6], 4);
        s->preload = w[7] != 0;
        s->audoIndex = int32_t(w[8]);
        g_SoundTables.sounds[i] = s;
        g_SoundTables.soundNames[i] = String_Duplicate(name ? name : "");
        return true;
    });
}

bool Wave_Init(const ChunkContext& c) {
    QuietConsole()->Output("Wave_Init()\n");
    std::vector<AudoEntry> entries;
    if (!Audo_ReadEntries(c.body, c.length, c.file, c.fileSize, &entries)) {
        MainConsole()->Output("Format error loading AUDO\n");
        return false;
    }
    for (CSound* s : g_SoundTables.sounds) {
        if (!s) continue;
        const bool held = s->audoIndex >= 0 && uint32_t(s->audoIndex) < entries.size();
        s->sampleData = held ? entries[size_t(s->audoIndex)].bytes : nullptr;
        s->sampleSize = held ? entries[size_t(s->audoIndex)].size : 0;
    }
    return true;
}

bool Sound_Prepare() {
    for (CSound* s : g_SoundTables.sounds)
        if (s && s->preload) s->LoadHardware();
    return true;
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload) {
    g_SoundTables.sounds.push_back(nullptr);
    g_SoundTables.soundNames.push_back(String_Duplicate(file ? file : ""));
    auto* s = new CSound();
    if (!s->LoadFromFile(file, kind, preload)) {
        // The slot stays, but empty: a sound that never loaded does not exist.
        delete s;
        return -1;
    }
    g_SoundTables.sounds.back() = s;
    return int32_t(g_SoundTables.sounds.size() - 1);
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload) {
    if (!InTable(index, g_SoundTables.sounds.size())) return false;
    auto* s = new CSound();
    if (!s->LoadFromFile(file, kind, preload)) {
        // A file that cannot be read leaves the old sound as it was.
        delete s;
        return false;
    }
    delete g_SoundTables.sounds[size_t(index)];
    g_SoundTables.sounds[size_t(index)] = s;
    return true;
}

bool Sound_Delete(int32_t index) {
    if (!Sound_Exists(index)) return false;
    delete g_SoundTables.sounds[size_t(index)];
    g_SoundTables.sounds[size_t(index)] = nullptr;
    MemoryManager_Free(g_SoundTables.soundNames[size_t(index)]);
    g_SoundTables.soundNames[size_t(index)] = nullptr;
    return true;
}

bool Sound_Exists(int32_t index) { return InTable(index, g_SoundTables.sounds.size()) && g_SoundTables.sounds[size_t(index)]; }
CSound* Sound_Get(int32_t index) { return Sound_Exists(index) ? g_SoundTables.sounds[size_t(index)] : nullptr; }

int32_t Sound_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_SoundTables.sounds.size(); ++i)
        if (g_SoundTables.sounds[i] && g_SoundTables.soundNames[i] && strcmp(g_SoundTables.soundNames[i], name) == 0) return int32_t(i);
    return -1;
}

const char* Sound_GetName(int32_t index) {
    return Sound_Exists(index) && g_SoundTables.soundNames[size_t(index)] ? g_SoundTables.soundNames[size_t(index)] : "<undefined>";
}

int32_t Sound_GetCount() { return int32_t(g_SoundTables.sounds.size()); }

void Sound_FreeAll() {
    for (CSound* s : g_SoundTables.sounds) delete s;
    g_SoundTables.sounds.clear();
    FreeNames(g_SoundTables.soundNames);
}

void Sound_StartSystem() {
    Music_Stop();
    for (size_t i = 0; i < g_SoundTables.slots.size(); ++i) Slot_Release(int32_t(i));
    g_SoundTables.slots.clear();
    // The library opens once per process with an empty name and no attributes; a restart keeps it.
    static const char kNoName[] = "";
    static const int kNoAttributes = 0;
    if (!AudioLibrary_IsOpen()) AudioLibrary_Open(kNoName, &kNoAttributes);
}

void Sound_EndSystem() {
    Music_Stop();
    for (size_t i = 0; i < g_SoundTables.slots.size(); ++i) Slot_Release(int32_t(i));
    g_SoundTables.slots.clear();
    AudioLibrary_Close();
}

void Sound_ResetState() {
    Sound_FreeAll();
    Music_ResetState();
    Sound_EndSystem();
    State_MakeFresh(&g_SoundTables);
}

int32_t SoundSlot_Source(int32_t slot) {
    return SoundSlot_SourceAt(slot, 0);
}

int32_t SoundSlot_Buffer(int32_t slot) {
    return slot >= 0 && size_t(slot) < g_SoundTables.slots.size() ? g_SoundTables.slots[size_t(slot)].buffer : 0;
}

int32_t SoundSlots_InUse() {
    int32_t n = 0;
    for (const SoundSlot& s : g_SoundTables.slots) n += s.used ? 1 : 0;
    return n;
}

// ---- legacy playback on the slots' sources ----

namespace {
SoundSlot* SlotAt(int32_t slot) {
    return slot >= 0 && size_t(slot) < g_SoundTables.slots.size() && g_SoundTables.slots[size_t(slot)].used
               ? &g_SoundTables.slots[size_t(slot)]
               : nullptr;
}

bool EndsWith(const char* name, const char* tail) {
    const size_t n = strlen(name), t = strlen(tail);
    if (n < t) return false;
    for (size_t i = 0; i < t; ++i)
        if (tolower(static_cast<unsigned char>(name[n - t + i])) != tail[i]) return false;
    return true;
}
}  // namespace

int32_t SoundSlot_SourceAt(int32_t slot, int32_t copy) {
    if (slot < 0 || size_t(slot) >= g_SoundTables.slots.size() || copy < 0 || copy >= kLegacySources) return 0;
    return g_SoundTables.slots[size_t(slot)].sources[copy];
}

float SoundSlot_Volume(int32_t slot) {
    const SoundSlot* s = SlotAt(slot);
    return s ? s->volume : 0.0f;
}

void LegacySound_Play(const char* fileName, int32_t slot, bool loop) {
    if (!fileName) fileName = "";
    if (EndsWith(fileName, ".mp3") || EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi")) {
        Music_Play(fileName, loop);
        return;
    }
    SoundSlot* s = SlotAt(slot);
    if (!s || s->buffer == 0) return;
    const int source = s->sources[s->nextSource];
    s->nextSource = (s->nextSource + 1) % kLegacySources;
    alSourcef(source, AL_GAIN, s->volume * g_SoundTables.masterVolume);
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    alSourcePlay(source);
    if (const int e = alGetError()) DebugConsole()->Output("AL Error : %08x(%d)\n", unsigned(e), e);
}

bool LegacySound_IsPlaying(const char* fileName, int32_t slot) {
    if (fileName && Music_IsCurrent(fileName)) return Music_IsPlaying();
    const SoundSlot* s = SlotAt(slot);
    if (!s) return false;
    for (int source : s->sources) {
        int state = AL_INITIAL;
        if (source) alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void LegacySound_Stop(const char* fileName, int32_t slot) {
    if (fileName && Music_IsCurrent(fileName)) return Music_Stop();
    if (const SoundSlot* s = SlotAt(slot))
        for (int source : s->sources)
            if (source) alSourceStop(source);
}

void LegacySound_StopAll() {
    for (const SoundSlot& s : g_SoundTables.slots)
        if (s.used)
            for (int source : s.sources)
                if (source) alSourceStop(source);
    Music_Stop();
}

void LegacySound_SetVolume(int32_t slot, float volume, int32_t ms) {
    SoundSlot* s = SlotAt(slot);
    if (!s) return;
    const int32_t steps = Audio_FadeFrames(ms, Audio_FadeFps());
    if (s->kind == 1) return Music_SetVolume(volume, steps);
    if (s->buffer == 0) return;
    s->fadeStep = (volume - s->volume) / float(steps);
    s->fadeFrames = steps;
}

void LegacySound_SetGlobalVolume(float volume) { g_SoundTables.masterVolume = volume; }

void LegacySound_Tick() {
    for (SoundSlot& s : g_SoundTables.slots) {
        if (!s.used || s.buffer == 0 || s.fadeFrames <= 0) continue;
        s.volume = std::clamp(s.volume + s.fadeStep, 0.0f, 1.0f);
        --s.fadeFrames;
        for (int source : s.sources) {
            int state = AL_INITIAL;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) alSourcef(source, AL_GAIN, g_SoundTables.masterVolume * s.volume);
        }
    }
    Music_Tick();
}
