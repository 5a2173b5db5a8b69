/*
 * Loads and unloads the sound data of audio groups, keeping one record per group that moves
 * through unloaded, loading, loaded and unloading. A load reads the group's file, points the
 * group's sounds at their entries, then prepares them one by one on a loader thread, or on the
 * caller when no thread starts. The tick completes both directions: it marks a finished load and
 * posts its event, and it releases an unloading group once that group is idle. The table must be
 * sized and its sounds counted before a load can begin.
 */
#include "audio/engine/audio_groups.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/al/al_library.h"
#include "audio/engine/audio_ogg.h"
#include "audio/engine/voice_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "io/async_events.h"
#include "lib/ds_map.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
constexpr uint32_t kTagAUDO = 0x4F445541u;
// Indexed by CAudioGroup::state, so the order must match the numbers 0 to 3 used below.
const char* const kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

struct CAudioGroup {
    int32_t state = 0;
    int32_t index = 0;
    int32_t soundCount = 0;
    // Atomic, like progress, because the loader thread advances it while the main thread reads it.
    std::atomic<int32_t> soundsLoaded{0};
    std::atomic<int32_t> progress{0};
    uint8_t* image = nullptr;  // the group file, owned
    char* name = nullptr;
    std::unique_ptr<Thread> loader;
    // Not owned; soundsLoaded is the index of the next sound to prepare.
    std::vector<CAudioSound*> sounds;

    // The join comes first because a running loader still uses the image and the sound list, so
    // destroying a group in mid-load waits for its thread.
    ~CAudioGroup() {
        if (loader) loader->Join();
        MemoryManager_Free(image);
        MemoryManager_Free(name);
    }
    void SetState(int32_t s) {
        if (s == state) return;
        state = s;
        DebugConsole()->Output("Audio group %d -> %s\n", index, kStateNames[s]);
    }
};

struct AudioGroupTableState {
    std::vector<std::unique_ptr<CAudioGroup>> groups;
} g_Groups;

// Null for a negative or too large index, which callers use as their range check. The records sit
// behind unique_ptr, so the address given to a loader stays the same until the table is rebuilt or
// destroyed.
CAudioGroup* GroupRecord(int32_t i) { return i >= 0 && size_t(i) < g_Groups.groups.size() ? g_Groups.groups[size_t(i)].get() : nullptr; }

// Leaves the state at loading when the steps run out; the tick joins the thread and changes it.
int LoaderBody(Thread* thread) {
    const int32_t group = static_cast<CAudioGroup*>(thread->userData)->index;
    while (AudioGroupTable_LoadStep(group)) {
    }
    return 0;
}

void PrepareSound(CAudioSound* s, int32_t group) {
    if (Audio_SwitchedOff() || !s->audoEntry) return;
    // With an empty table the sound moves to group 0 and is prepared whichever group was asked
    // for.
    if (AudioGroupTable_Count() == 0) s->group = 0;
    else if (s->group != group) return;
    // Streamed Ogg data keeps no mixer buffer; Ogg data decoded at load gets one.
    if (s->IsStreamed()) return;
    if (s->decompressOnLoad) {
        if (const int buffer = DecompressOgg(s)) s->mixerBuffer = buffer;
        return;
    }
    // The size is passed on as an int, so a larger entry is skipped and mixerBuffer keeps its
    // value.
    if (s->audoSize > 0x7FFFFFFFu) return;
    const int buffer = alBufferFromWave(s->audoEntry, int(s->audoSize));
    if (buffer != 0 && alGetError() == 0) s->mixerBuffer = buffer;
}
}  // namespace

// The old records go first, so names and sound lists must be set again afterwards. A count of zero
// or less leaves the table empty.
void AudioGroupTable_SetCount(int32_t count) {
    AudioGroupTable_Destroy();
    for (int32_t i = 0; i < count; ++i) {
        g_Groups.groups.push_back(std::make_unique<CAudioGroup>());
        g_Groups.groups.back()->index = i;
    }
}

void AudioGroupTable_SetName(int32_t group, const char* name) {
    if (CAudioGroup* gr = GroupRecord(group)) {
        MemoryManager_Free(gr->name);
        gr->name = String_Duplicate(name ? name : "");
    }
}

int32_t AudioGroupTable_Count() { return int32_t(g_Groups.groups.size()); }

// Group 0 counts as loaded even with an empty table. Its record stays in state 0, so
// AudioGroupTable_State does not report 2 for it.
bool AudioGroupTable_IsLoaded(int32_t group) {
    if (group == 0) return true;
    const CAudioGroup* gr = GroupRecord(group);
    return gr && gr->state == 2;
}

int32_t AudioGroupTable_State(int32_t group) {
    const CAudioGroup* gr = GroupRecord(group);
    return gr ? gr->state : -1;
}

const char* AudioGroupTable_Name(int32_t group) {
    const CAudioGroup* gr = GroupRecord(group);
    return gr && gr->name ? gr->name : "<undefined>";
}

void AudioGroupTable_CountSounds(std::span<CAudioSound* const> sounds) {
    for (auto& gr : g_Groups.groups) {
        gr->soundCount = 0;
        gr->sounds.clear();
    }
    for (CAudioSound* s : sounds)
        if (s && GroupRecord(s->group)) GroupRecord(s->group)->soundCount++;
    for (CAudioSound* s : sounds)
        if (s && GroupRecord(s->group)) GroupRecord(s->group)->sounds.push_back(s);
}

bool AudioGroupTable_BeginLoad(int32_t group) {
    CAudioGroup* gr = group == 0 ? nullptr : GroupRecord(group);
    if (!gr || gr->soundCount == 0 || gr->state != 0) return false;
    char fileName[128];
    snprintf(fileName, sizeof fileName, "audiogroup%d.dat", group);
    uint32_t size = 0;
    uint8_t* image = LoadSave_BundleFileExists(fileName) ? LoadSave_ReadBundleFile(fileName, &size) : nullptr;
    if (!image) {
        MainConsole()->Output("Failed to load %s\n", fileName);
        return false;
    }
    uint32_t tag = 0, length = 0;
    // A shorter file leaves tag and length at zero and is rejected below, where testing size first
    // also keeps size - 16 from wrapping. For a size of 100, a length of 84 fits and 85 does not.
    if (size >= 16) {
        memcpy(&tag, image + 8, 4);
        memcpy(&length, image + 12, 4);
    }
    // The chunk must be AUDO, not empty, and lie inside the file; its offsets are checked by the reader.
    if (size < 16 || tag != kTagAUDO || length == 0 || length > size - 16 ||
        !Audio_WAVs(image + 16, length, image, size, group)) {
        MainConsole()->Output("Format error loading %s\n", fileName);
        MemoryManager_Free(image);
        return false;
    }
    if (gr->loader) gr->loader->Join();  // the last load's thread has ended: the group went back to unloaded
    MemoryManager_Free(gr->image);
    gr->image = image;
    gr->SetState(1);
    gr->soundsLoaded = 0;
    gr->progress = 0;
    return true;
}

// Prepares one sound and returns true while more remain. With three sounds, progress goes 33, 66,
// 100 and the third call returns false.
bool AudioGroupTable_LoadStep(int32_t group) {
    CAudioGroup* gr = GroupRecord(group);
    if (!gr || gr->state != 1) return false;
    const int32_t next = gr->soundsLoaded.load();
    if (next >= gr->soundCount || size_t(next) >= gr->sounds.size()) return false;
    Audio_PrepareGroupSound(gr->sounds[size_t(next)], group);
    const int32_t loaded = ++gr->soundsLoaded;
    gr->progress = loaded * 100 / gr->soundCount;
    return loaded < gr->soundCount;
}

// True means the load has begun; the group becomes loaded in a later tick, even when the steps ran
// here.
bool AudioGroupTable_Load(int32_t group) {
    if (!AudioGroupTable_BeginLoad(group)) return false;
    CAudioGroup* gr = GroupRecord(group);
    if (!gr->loader) gr->loader = std::make_unique<Thread>();
    if (!gr->loader->Start(LoaderBody, gr, 1)) {
        while (AudioGroupTable_LoadStep(group)) {
        }
    }
    return true;
}

bool AudioGroupTable_Unload(int32_t group) {
    CAudioGroup* gr = group == 0 ? nullptr : GroupRecord(group);
    if (!gr || gr->state != 2) return false;
    // The data stays in place until the tick finds the group idle.
    gr->SetState(3);
    return true;
}

double AudioGroupTable_LoadProgress(int32_t group) {
    if (group == 0) return 100;
    const CAudioGroup* gr = GroupRecord(group);
    if (!gr) return 0;
    if (gr->state == 2) return 100;
    if (gr->state == 1) return gr->progress.load();
    return 0;
}

void AudioGroupTable_Tick() {
    for (size_t i = 1; i < g_Groups.groups.size(); ++i) {
        CAudioGroup* gr = g_Groups.groups[i].get();
        if (gr->state == 3 && Audio_GroupIsIdle(int32_t(i))) {
            // The sounds must drop their entries before the image behind them is freed.
            Audio_ReleaseGroupData(int32_t(i));
            MemoryManager_Free(gr->image);
            gr->image = nullptr;
            gr->SetState(0);
        } else if (gr->state == 1 && !(gr->loader && gr->loader->Running()) &&
                   gr->soundsLoaded.load() >= gr->soundCount) {
            if (gr->loader) gr->loader->Join();
            gr->SetState(2);
            // Posted after the state change, so AudioGroupTable_IsLoaded is already true for this
            // group.
            const DsMapPair pairs[] = {{"type", 0, "audiogroup_load"}, {"group_id", double(i), nullptr}};
            Async_PostEvent(DsMap_CreateFromPairs(2, pairs), 72);
        }
    }
}

void AudioGroupTable_Destroy() {
    // Each record joins its loader before its image and sounds go.
    g_Groups.groups.clear();
    State_MakeFresh(&g_Groups);
}

// ---- the sound data of a group ----

bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int32_t group) {
    QuietConsole()->Output("Audio_WAVs()\n");
    std::vector<AudoEntry> entries;
    // A failed read returns before a sound is changed, so BeginLoad can then free the image.
    if (!Audo_ReadEntries(body, length, image, imageSize, &entries)) return false;
    for (CAudioSound* s : Audio_AssetSounds()) {
        if (!s) continue;
        if (AudioGroupTable_Count() == 0) s->group = 0;
        if (s->group != group) continue;
        // Cleared first, so a sound whose index lies outside the entries ends with no data and
        // PrepareSound skips it.
        s->audoEntry = nullptr;
        s->audoSize = 0;
        if (s->audoIndex < 0 || uint32_t(s->audoIndex) >= entries.size()) continue;
        s->audoEntry = entries[size_t(s->audoIndex)].bytes;
        s->audoSize = entries[size_t(s->audoIndex)].size;
    }
    return true;
}

void Audio_PrepareGroupSound(CAudioSound* sound, int32_t group) {
    if (sound) PrepareSound(sound, group);
}

void Audio_ReleaseGroupData(int32_t group) {
    for (CAudioSound* s : Audio_AssetSounds()) {
        if (!s || s->group != group) continue;
        // Streamed sounds and failed decodes may have no buffer, hence the test before deleting.
        if (s->mixerBuffer > 0 && alIsBuffer(s->mixerBuffer)) alDeleteBuffers(1, &s->mixerBuffer);
        s->mixerBuffer = 0;
        s->audoEntry = nullptr;
        s->audoSize = 0;
    }
}
