// The sounds of a game on the legacy sound system: the sound table (records made from the SOND chunk or
// by sound_add, with a parallel name table), and the hardware slots a legacy record asks the output for:
// each slot is a source of the audio library (al_library.h) with the buffer over the record's WAVE
// bytes. Starting the system opens the library's output. New-audio mode (the OPTN option,
// NewAudioMode in al_library.h) chooses whether the SOND chunk fills this table or the newer engine's
// (audio/sound_system.h).
#pragma once
#include <cstdint>

struct ChunkContext;

class CSound {
public:
    char* extension = nullptr;  // with its dot, ".wav"
    char* fileName = nullptr;   // without folders
    uint8_t* stream = nullptr;  // the file's bytes (sound_add), owned
    uint32_t streamSize = 0;
    const uint8_t* sampleData = nullptr;  // the sound's embedded file in the game file (Wave_Init), else null
    uint32_t sampleSize = 0;
    int32_t kind = -1;
    int32_t effects = 0;
    float volume = 1.0f, pan = 0.0f;
    uint8_t preload = 1;
    int32_t audoIndex = -1;
    int32_t hardwareSlot = -1;  // -1: none yet

    CSound() = default;
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void Reset();
    // The file from the save area, else the program's folder; false when neither has it.
    bool LoadFromFile(const char* file, int32_t kindArg, bool preloadArg);
    // Makes the hardware sound now; the slot, or -1 when the record has nothing to play.
    int32_t LoadHardware();
    int32_t GetHardwareSlot();
    // Forgets the hardware sound; the next play makes it again.
    void Discard();
};

// ---- the legacy table ----
bool Sound_Init(const ChunkContext& chunk);  // SOND reader; false when an entry lies outside the file
// AUDO reader: each record gets the embedded file of its AUDO index as its sample data (none for an index
// without an entry); false when the chunk's entries lie outside the file. Runs after Sound_Init.
bool Wave_Init(const ChunkContext& chunk);
bool Sound_Prepare();                        // makes the hardware sounds of the preloaded records
int32_t Sound_Add(const char* file, int32_t kind, bool preload);  // new index, or -1
bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
bool Sound_Exists(int32_t index);
CSound* Sound_Get(int32_t index);
int32_t Sound_Find(const char* name);    // the first match, -1 when none
const char* Sound_GetName(int32_t index);  // "<undefined>" when missing
int32_t Sound_GetCount();
void Sound_FreeAll();  // frees every record and name and empties the table

// ---- the output ----
// Opens the audio library's output (once per process) with an empty slot table.
void Sound_StartSystem();
// Gives every slot back and closes the library's output.
void Sound_EndSystem();
// The legacy sound system's one reset, as a process that has loaded no game has it: records freed, music
// stopped and forgotten, output closed, master volume 1.
void Sound_ResetState();
// Slots in use, for tests: a discarded record gives its slot back.
int32_t SoundSlots_InUse();
// The library's source and buffer names of a slot (0 when none).
int32_t SoundSlot_Source(int32_t slot);
int32_t SoundSlot_Buffer(int32_t slot);

// ---- legacy playback ----
// Each hardware sound has four sources played round-robin; volumes fade frame by frame in the tick.
constexpr int kLegacySources = 4;
int32_t SoundSlot_SourceAt(int32_t slot, int32_t copy);
float SoundSlot_Volume(int32_t slot);
// A name ending in ".mp3", ".mid" or ".midi" plays as the background music; else the slot's sound.
void LegacySound_Play(const char* fileName, int32_t slot, bool loop);
bool LegacySound_IsPlaying(const char* fileName, int32_t slot);
void LegacySound_Stop(const char* fileName, int32_t slot);
void LegacySound_StopAll();
// Fades the slot's volume (the music's for a music slot) over `ms`; 0 is one step at the next tick.
void LegacySound_SetVolume(int32_t slot, float volume, int32_t ms);
void LegacySound_SetGlobalVolume(float volume);
void LegacySound_Tick();
