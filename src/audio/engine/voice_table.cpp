/*
 * Holds the tables behind the audio engine: the asset sounds with their names, the buffer sounds,
 * play queues and streams, the voices and the library's sources. The range an id falls in tells
 * which sound table it belongs to, and the slot is the id less that table's base. Voices and
 * sources are paired by position, so a voice reaches its source through its index. The tables own
 * the sounds and voices put in them. Sources should be created before voices play, since a voice
 * without one reads as source 0.
 */
#include "audio/engine/voice_table.h"

#include <cstring>
#include <string>
#include <vector>

#include "audio/al/al_library.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/save_area.h"

namespace {
// The tables: null slots are empty; a destroyed stream keeps its slot until no channel uses it.
struct VoiceTableState {
    bool initialised = false;
    std::vector<CAudioSound*> sounds;
    // Runs parallel to sounds: the same index gives an asset's name. The strings are owned here
    // and released with MemoryManager_Free.
    std::vector<char*> names;
    std::vector<CAudioSound*> bufferSounds;
    std::vector<CAudioSound*> queues;
    std::vector<CAudioSound*> streams;
    std::vector<CAudioVoice*> voices;
    std::vector<int> sources;
    int32_t channelCount = 0;
    // Audio_CreateSources replaces this with one less than the number of sources.
    int32_t voiceLimit = 127;
    int32_t nextVoiceId = kAudioVoiceBase + 1;  // never reused while the program runs
} g_VoiceTable;

// Empty slots are null, and deleting null does nothing, so the table needs no test for gaps.
void DeleteSounds(std::vector<CAudioSound*>& table) {
    for (CAudioSound* s : table) delete s;
    table.clear();
}

// Asset sounds have no base and get null. Audio_AddSound and Audio_RemoveSound use the result
// unchecked, so they must be given one of these three bases.
std::vector<CAudioSound*>* TableOf(int32_t base) {
    if (base == kAudioBufferSoundBase) return &g_VoiceTable.bufferSounds;
    if (base == kAudioQueueBase) return &g_VoiceTable.queues;
    if (base == kAudioStreamBase) return &g_VoiceTable.streams;
    return nullptr;
}

// Tests the highest base first, as an id above it is also above the lower ones. Id 100005 falls
// through to the buffer sounds, slot 5. The caller must have ruled out asset and voice ids.
int32_t BaseOf(int32_t id) {
    if (id >= kAudioStreamBase) return kAudioStreamBase;
    if (id >= kAudioQueueBase) return kAudioQueueBase;
    return kAudioBufferSoundBase;
}

// How many slots a full table grows by: buffer sounds come and go in numbers.
size_t GrowthOf(int32_t base) { return base == kAudioBufferSoundBase ? 16 : 1; }
}  // namespace

CAudioSound::~CAudioSound() {
    MemoryManager_Free(fileName);
    MemoryManager_Free(resolvedPath);
    // Queues carry -1 and are skipped, and alIsBuffer filters out names the library no longer
    // knows. The library refuses to delete a buffer still attached to a source, so detach it
    // first.
    if (mixerBuffer > 0 && alIsBuffer(mixerBuffer)) alDeleteBuffers(1, &mixerBuffer);
    mixerBuffer = -1;
    // Only the pointer is dropped; the voice belongs to the voice table.
    queueVoice = nullptr;
}

// ---- the engine on or off ----

bool Audio_IsActive() { return g_VoiceTable.initialised && NewAudioMode() && !Audio_SwitchedOff(); }

void AudioVoiceTable_SetInitialised(bool on) { g_VoiceTable.initialised = on; }

void AudioVoiceTable_ResetState() {
    DeleteSounds(g_VoiceTable.sounds);
    Audio_FreeAll();
    Audio_DeleteVoices();
    DeleteSounds(g_VoiceTable.bufferSounds);
    DeleteSounds(g_VoiceTable.queues);
    DeleteSounds(g_VoiceTable.streams);
    // Must come last: it replaces the whole state, and pointers still in the tables would be lost
    // without being freed.
    State_MakeFresh(&g_VoiceTable);
}

// ---- sounds ----

CAudioSound* Audio_GetSound(int32_t id) {
    // Ids from 0 up to the asset count are settled here, null for an empty slot, and do not reach
    // the other tables.
    if (id >= 0 && size_t(id) <= g_VoiceTable.sounds.size()) return size_t(id) < g_VoiceTable.sounds.size() ? g_VoiceTable.sounds[size_t(id)] : nullptr;
    auto in = [id](const std::vector<CAudioSound*>& t, int32_t base) -> CAudioSound* {
        const int64_t i = int64_t(id) - base;
        return i >= 0 && size_t(i) < t.size() ? t[size_t(i)] : nullptr;
    };
    if (CAudioSound* s = in(g_VoiceTable.bufferSounds, kAudioBufferSoundBase)) return s;
    if (CAudioSound* s = in(g_VoiceTable.queues, kAudioQueueBase)) return s;
    // A destroyed stream stays in its slot but is hidden from lookups by id. Audio_Streams still
    // shows it.
    if (CAudioSound* s = in(g_VoiceTable.streams, kAudioStreamBase)) return s->destroyed ? nullptr : s;
    return nullptr;
}

bool Audio_IsQueueId(int32_t id) { return id >= kAudioQueueBase && id < kAudioStreamBase; }

std::span<CAudioSound* const> Audio_AssetSounds() { return g_VoiceTable.sounds; }
std::span<CAudioSound* const> Audio_BufferSounds() { return g_VoiceTable.bufferSounds; }
std::span<CAudioSound* const> Audio_PlayQueues() { return g_VoiceTable.queues; }
std::span<CAudioSound* const> Audio_Streams() { return g_VoiceTable.streams; }

// Drops all current asset sounds and names, then makes count empty slots to be filled by
// Audio_PutAssetSound.
void Audio_ResizeAssetSounds(uint32_t count) {
    Audio_FreeAll();
    g_VoiceTable.sounds.assign(count, nullptr);
    g_VoiceTable.names.assign(count, nullptr);
}

// The index must be below the count last given to Audio_ResizeAssetSounds, and the slot empty,
// since the old pointers are overwritten and not freed. The name is copied, a null one as an empty
// text; the sound itself is taken over.
void Audio_PutAssetSound(uint32_t index, CAudioSound* sound, const char* name) {
    g_VoiceTable.sounds[index] = sound;
    g_VoiceTable.names[index] = String_Duplicate(name ? name : "");
}

// Takes the first empty slot, so the id of a removed sound can come back for a new one. With 16
// buffer sounds in a full table, slot is 16, the table grows to 32 and the id is 100016.
int32_t Audio_AddSound(int32_t base, CAudioSound* sound) {
    std::vector<CAudioSound*>& table = *TableOf(base);
    size_t slot = 0;
    while (slot < table.size() && table[slot]) ++slot;
    if (slot == table.size()) table.resize(slot + GrowthOf(base), nullptr);
    table[slot] = sound;
    return base + int32_t(slot);
}

// Passes ownership to the caller, which has to delete the sound. Ids of assets and voices give
// null, as does an empty slot; the table does not shrink, so other ids stay valid.
CAudioSound* Audio_RemoveSound(int32_t id) {
    if (id < kAudioBufferSoundBase || id >= kAudioVoiceBase) return nullptr;
    const int32_t base = BaseOf(id);
    std::vector<CAudioSound*>& table = *TableOf(base);
    const size_t slot = size_t(id - base);
    if (slot >= table.size()) return nullptr;
    CAudioSound* s = table[slot];
    table[slot] = nullptr;
    return s;
}

// Names and sounds are cleared together to keep their indices in step. Calling it again is
// harmless, as both tables are then empty.
void Audio_FreeAll() {
    for (char* n : g_VoiceTable.names) MemoryManager_Free(n);
    g_VoiceTable.names.clear();
    DeleteSounds(g_VoiceTable.sounds);
}

bool Audio_AssetSoundExists(int32_t id) {
    return id >= 0 && size_t(id) < g_VoiceTable.sounds.size() && g_VoiceTable.sounds[size_t(id)];
}

const char* Audio_AssetSoundName(int32_t id) {
    if (id >= 0 && size_t(id) < g_VoiceTable.names.size() && g_VoiceTable.names[size_t(id)]) return g_VoiceTable.names[size_t(id)];
    return "<undefined>";
}

int32_t Audio_Find(const char* name) {
    if (!name) return -1;
    // Goes from the end, so of two assets with the same name the later one is found. The
    // comparison is case-sensitive.
    for (size_t i = g_VoiceTable.names.size(); i-- > 0;)
        if (g_VoiceTable.names[i] && strcmp(g_VoiceTable.names[i], name) == 0) return int32_t(i);
    return -1;
}

int32_t Audio_GetSoundCount() { return int32_t(g_VoiceTable.names.size()); }

// Compares addresses and reads the sound only after a match, so a pointer to a sound already
// deleted can be passed in. Buffer sounds and queues are not searched: they give false and leave
// both outputs unset.
bool Audio_SoundNameAndGain(const CAudioSound* sound, const char** name, float* gain) {
    for (size_t i = 0; i < g_VoiceTable.sounds.size(); ++i)
        if (g_VoiceTable.sounds[i] == sound) {
            *name = i < g_VoiceTable.names.size() && g_VoiceTable.names[i] ? g_VoiceTable.names[i] : "<undefined>";
            *gain = sound->gain;
            return true;
        }
    for (const CAudioSound* s : g_VoiceTable.streams)
        if (s == sound) {
            *name = s->fileName ? s->fileName : "<undefined>";
            *gain = s->gain;
            return true;
        }
    return false;
}

// The path is looked up once and kept on the sound, which frees it. A failure stores nothing, so
// the next call tries again.
bool Audio_ResolveStreamPath(CAudioSound* s) {
    if (!s || !s->fileName) return false;
    if (s->resolvedPath) return true;
    std::string path;
    if (!LoadSave_BundleFileExists(s->fileName) || !LoadSave_ResolveBundlePath(s->fileName, &path)) return false;
    s->resolvedPath = String_Duplicate(path.c_str());
    return true;
}

// ---- voices and their sources ----

int32_t Audio_VoiceCount() { return int32_t(g_VoiceTable.voices.size()); }

CAudioVoice* Audio_VoiceAt(int32_t slot) {
    return slot >= 0 && size_t(slot) < g_VoiceTable.voices.size() ? g_VoiceTable.voices[size_t(slot)] : nullptr;
}

std::span<CAudioVoice* const> Audio_Voices() { return g_VoiceTable.voices; }

// A voice that is stopping no longer answers to its id, even while its slot is still in use.
CAudioVoice* Audio_FindVoice(int32_t voiceId) {
    for (CAudioVoice* v : g_VoiceTable.voices)
        if (v->inUse && !v->stopping && v->voiceId == voiceId) return v;
    return nullptr;
}

CAudioVoice* Audio_FindVoiceBySound(int32_t soundId) {
    for (CAudioVoice* v : g_VoiceTable.voices)
        if (!v->stopping && v->soundId == soundId) return v;
    return nullptr;
}

// The new voice's position becomes its source index, so voices must not be removed singly or
// reordered: the later ones would point at the wrong source.
CAudioVoice* Audio_AddVoice(int32_t listenerMask) {
    auto* v = new CAudioVoice();
    v->sourceIndex = int32_t(g_VoiceTable.voices.size());
    v->listenerMask = listenerMask;
    g_VoiceTable.voices.push_back(v);
    return v;
}

int32_t Audio_NextVoiceId() { return g_VoiceTable.nextVoiceId++; }

void Audio_DeleteVoices() {
    for (CAudioVoice* v : g_VoiceTable.voices) delete v;
    g_VoiceTable.voices.clear();
}

int32_t Audio_VoiceLimit() { return g_VoiceTable.voiceLimit; }
void Audio_SetVoiceLimit(int32_t limit) { g_VoiceTable.voiceLimit = limit; }
int32_t Audio_ChannelCount() { return g_VoiceTable.channelCount; }

// Asking for 128 sources sets the voice limit to 127. The list is filled with 0 first, so an entry
// the library does not write reads as no source.
void Audio_CreateSources(int32_t n) {
    g_VoiceTable.channelCount = n;
    g_VoiceTable.voiceLimit = n - 1;
    g_VoiceTable.sources.assign(size_t(n), 0);
    alGenSources(n, g_VoiceTable.sources.data());
    if (const int e = alGetError()) MainConsole()->Output("Error creating audio sources %d\n", e);
}

void Audio_DeleteSources() {
    // Detaching the buffers first lets them be deleted afterwards, since a buffer attached to a
    // source cannot be.
    for (int s : g_VoiceTable.sources) alSourcei(s, AL_BUFFER, 0);
    if (!g_VoiceTable.sources.empty()) alDeleteSources(int(g_VoiceTable.sources.size()), g_VoiceTable.sources.data());
    g_VoiceTable.sources.clear();
}

// Returns 0, which is no valid source name, for a null voice or an index beyond the sources.
// Callers can test it as false.
int32_t Audio_SourceOf(const CAudioVoice* v) {
    return v && v->sourceIndex >= 0 && size_t(v->sourceIndex) < g_VoiceTable.sources.size() ? g_VoiceTable.sources[size_t(v->sourceIndex)] : 0;
}

int32_t Audio_SourceAt(int32_t index) {
    return index >= 0 && size_t(index) < g_VoiceTable.sources.size() ? g_VoiceTable.sources[size_t(index)] : 0;
}

int32_t Audio_SourceCount() { return int32_t(g_VoiceTable.sources.size()); }

bool Audio_GroupIsIdle(int32_t group) {
    for (CAudioVoice* v : g_VoiceTable.voices) {
        // Only asset sounds are counted: voices playing buffer sounds, queues or streams have ids
        // from 100000 up and do not keep a group busy.
        const CAudioSound* s = v->inUse && v->soundId < kAudioBufferSoundBase ? Audio_GetSound(v->soundId) : nullptr;
        if (s && s->group == group) return false;
    }
    return true;
}

int Audio_VoiceSourceState(const CAudioVoice* v) {
    // Stays AL_INITIAL when the voice has no source, so such a voice counts as neither playing nor
    // paused.
    int state = AL_INITIAL;
    if (const int s = Audio_SourceOf(v)) alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state;
}

bool Audio_IsVoicePlaying(const CAudioVoice* v) {
    if (!v || !v->inUse) return false;
    const CAudioSound* s = Audio_GetSound(v->soundId);
    // A streamed sound counts as playing for as long as its voice is in use, whatever state its
    // source is in. For other sounds the source decides, and a paused one still counts as playing.
    if (s && s->IsStreamed()) return true;
    const int state = Audio_VoiceSourceState(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// Asks the source for streamed sounds too, so a paused voice is reported as both playing and
// paused.
bool Audio_IsVoicePaused(const CAudioVoice* v) { return v && v->inUse && Audio_VoiceSourceState(v) == AL_PAUSED; }
