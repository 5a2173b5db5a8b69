// Audio groups: sets of sounds whose sample data stays out of memory until the game loads the group. The
// game's AGRP chunk lists them (group 0, the sounds of the game's own file, is always loaded); the data of
// group n lives in "audiogroup<n>.dat" beside the game, an IFF image whose first chunk is AUDO. Loading
// reads the file and starts a loader thread that makes each sound's mixer data; the engine's tick turns a
// finished load into "Loaded" (posting event 72 once) and an unloading group whose voices have all
// stopped into "Unloaded" (its data freed). States change on the main thread only; the loader writes
// nothing but the sounds it prepares and the progress.
#pragma once
#include <cstdint>
#include <span>

struct CAudioSound;

void AudioGroupTable_SetCount(int32_t count);
void AudioGroupTable_SetName(int32_t group, const char* name);
int32_t AudioGroupTable_Count();
bool AudioGroupTable_IsLoaded(int32_t group);
// Reads the group's file and starts its loader thread (steps below); when no thread can start, the
// steps run here.
bool AudioGroupTable_Load(int32_t group);
// The two stages of a load. The first reads the file and makes the group "Loading..." with nothing
// prepared; false, with its message, when it cannot.
bool AudioGroupTable_BeginLoad(int32_t group);
// Prepares the next sound of a loading group and steps its progress; false once every sound is done.
// One caller at a time: the group's loader thread, or the caller of the first stage when none runs.
bool AudioGroupTable_LoadStep(int32_t group);
// Marks a loaded group unloading (its data goes once its voices have stopped: the engine stops them,
// Audio_UnloadGroup); false when it is not loaded.
bool AudioGroupTable_Unload(int32_t group);
double AudioGroupTable_LoadProgress(int32_t group);
const char* AudioGroupTable_Name(int32_t group);  // "<undefined>" when none
int32_t AudioGroupTable_State(int32_t group);     // 0 unloaded, 1 loading, 2 loaded, 3 unloading; -1 none
// Counts and lists each group's sounds (asset-table order).
void AudioGroupTable_CountSounds(std::span<CAudioSound* const> sounds);
void AudioGroupTable_Tick();
// Waits for every loader, then frees every group (shutdown and reset).
void AudioGroupTable_Destroy();

// ---- the sound data of a group ----
// An AUDO body of `image` (the game's file or a group file) for the sounds of `group`; false when its
// count or offsets leave the image.
bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int32_t group);
// Makes the mixer data of one sound of a loading group (the group's loader; group 0 at start-up).
void Audio_PrepareGroupSound(CAudioSound* sound, int32_t group);
// Deletes the mixer data of a group's sounds and forgets their bytes (the group's file image goes next).
void Audio_ReleaseGroupData(int32_t group);
