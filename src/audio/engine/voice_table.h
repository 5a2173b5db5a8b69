// The newer audio engine's sounds and the voices that play them, in one table every unit of the engine
// calls: the sound records (asset sounds read from the SOND chunk with their names, buffer sounds, play
// queues, streams) and the voices, voice slot i playing on the audio library's source i. The engine's
// playback, the Ogg streaming, the audio groups and the asset readers all read and change sounds and
// voices here; this unit calls none of them, so none of them calls back into another.
//
// Audio ids: 0..99999 asset sounds, 100000+ buffer sounds, 200000+ play queues, 300000+ streams,
// 400001 and up voices (never reused while the program runs). Main thread only, except that the group
// loader prepares the records of a loading group.
#pragma once
#include <cstdint>
#include <span>

struct CAudioEmitter;
struct CAudioVoice;

constexpr int32_t kAudioVoiceBase = 400000;
constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;

struct CAudioSound {
    char* fileName = nullptr;
    char* resolvedPath = nullptr;  // a streamed sound's file, once found
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* audoEntry = nullptr;  // the sound's bytes in its group's file (a WAVE or Ogg image)
    uint32_t audoSize = 0;
    int32_t bufferIndex = -1;  // a buffer sound's script buffer
    int32_t audoIndex = 0;
    int32_t mixerBuffer = -1;  // the library buffer of the samples; -1 none, 0 not made
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
    uint8_t streamed = 0, compressed = 0, decompressOnLoad = 0, destroyed = 0;
    float length = -1.0f;  // seconds; below 0 not yet known
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startOffset = 0.0f;
    int32_t group = 0;
    int32_t queueFormat = 0, queueKind = 0;
    CAudioVoice* queueVoice = nullptr;
    uint8_t isQueue = 0;

    CAudioSound() = default;
    ~CAudioSound();
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;
    // Played by the Ogg streaming rather than from a mixer buffer of its own.
    bool IsStreamed() const { return streamed || compressed; }
};

struct CAudioVoice {
    uint8_t loop = 0;
    uint8_t inUse = 0;
    int32_t stopping = 0;  // non-zero while a deferred stop runs
    uint8_t oggVoice = 0;
    uint8_t stopped = 0;
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeFrames = 0;
    int32_t syncGroup = -1;
    int32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
};

// ---- the engine on or off ----
// The engine is active when the loaded game chose the newer audio system and -noaudio was not given,
// from Audio_Init to Audio_Quit.
bool Audio_IsActive();
void AudioVoiceTable_SetInitialised(bool on);
// Deletes every sound and voice and empties the tables (the sources must be deleted first).
void AudioVoiceTable_ResetState();

// ---- sounds ----
CAudioSound* Audio_GetSound(int32_t id);  // a destroyed stream is no sound
bool Audio_IsQueueId(int32_t id);
// The asset sounds by index (null slots are empty), the buffer sounds, play queues and streams by slot.
std::span<CAudioSound* const> Audio_AssetSounds();
std::span<CAudioSound* const> Audio_BufferSounds();
std::span<CAudioSound* const> Audio_PlayQueues();
std::span<CAudioSound* const> Audio_Streams();
// Frees the asset sounds and their names and makes `count` empty slots.
void Audio_ResizeAssetSounds(uint32_t count);
// Puts an asset sound and its name (copied) in slot `index`, which is empty.
void Audio_PutAssetSound(uint32_t index, CAudioSound* sound, const char* name);
// Takes a record into the first free slot of the table of `base` (buffer sounds, queues or streams): its id.
int32_t Audio_AddSound(int32_t base, CAudioSound* sound);
// Takes the record of a buffer sound, queue or stream id out of its table (the caller deletes it); null
// when the slot is empty.
CAudioSound* Audio_RemoveSound(int32_t id);
void Audio_FreeAll();  // the asset sounds and their names
bool Audio_AssetSoundExists(int32_t id);
const char* Audio_AssetSoundName(int32_t index);  // "<undefined>" when none
int32_t Audio_Find(const char* name);   // the last match, -1 when none
int32_t Audio_GetSoundCount();
// The name and gain of a sound of the asset table or a stream; false for one the engine does not hold.
bool Audio_SoundNameAndGain(const CAudioSound* sound, const char** name, float* gain);
// Finds a streamed sound's file in the game's folder when its path is not known yet; false when missing.
bool Audio_ResolveStreamPath(CAudioSound* s);

// ---- voices and their sources ----
int32_t Audio_VoiceCount();
CAudioVoice* Audio_VoiceAt(int32_t slot);
std::span<CAudioVoice* const> Audio_Voices();
CAudioVoice* Audio_FindVoice(int32_t voiceId);        // in use and not stopping
CAudioVoice* Audio_FindVoiceBySound(int32_t soundId);  // not stopping
// A new voice at the end of the table, playing on the source of its slot.
CAudioVoice* Audio_AddVoice(int32_t listenerMask);
int32_t Audio_NextVoiceId();  // a voice id never given before
void Audio_DeleteVoices();
int32_t Audio_VoiceLimit();
void Audio_SetVoiceLimit(int32_t limit);
int32_t Audio_ChannelCount();
// Makes `count` library sources (the channel count) and sets the voice limit one below it; an error of the
// library is printed.
void Audio_CreateSources(int32_t count);
void Audio_DeleteSources();
int32_t Audio_SourceOf(const CAudioVoice* v);  // the library's source name of a voice, 0 when none
// The library's state of the voice's source (AL_INITIAL when it has none).
int Audio_VoiceSourceState(const CAudioVoice* v);
// In use and playing or paused (a streamed sound's voice counts as playing while in use).
bool Audio_IsVoicePlaying(const CAudioVoice* v);
bool Audio_IsVoicePaused(const CAudioVoice* v);
int32_t Audio_SourceAt(int32_t index);         // the library's source name of source slot `index`, 0 when none
int32_t Audio_SourceCount();
// No voice plays an asset sound of the group.
bool Audio_GroupIsIdle(int32_t group);
