// The audio engine of the newer audio system: the records of sounds (asset sounds read from the SOND
// chunk, buffer sounds, play queues), the voices that play them (each bound to one source of the audio
// library, al_library.h), emitters and the listener, gains, fades and pitch, the queries scripts ask,
// audio groups and their loader, and recording. It works on the main thread, except the group loader,
// which prepares a loading group's sounds on a thread of its own.
//
// Audio ids: 0..99999 asset sounds, 100000+ buffer sounds, 200000+ play queues, 300000+ streams,
// 400001 and up voices (never reused while the program runs).
//
// The engine is active when the loaded game chose the newer audio system and -noaudio was not given,
// from Audio_Init to Audio_Quit; every operation returns its neutral result otherwise.
#pragma once
#include <cstdint>

struct ChunkContext;
struct CAudioVoice;
struct CAudioEmitter;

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

// ---- start-up, shutdown, tick ----
bool Audio_IsActive();
void Audio_Init();  // after the library's output is open and the chunks are read
void Audio_Prepare();  // makes the mixer data of group 0's sounds
void Audio_Quit();
void Audio_Tick();
// The frame's sound work (the engine's per-frame call): the audio engine's tick when audio is on.
void SoundTick();
void Audio_SetChannelCount(int32_t count);
int32_t Audio_ChannelCount();
// Empties every table, as a process that never loaded a game (the library is left alone).
void AudioEngine_ResetState();

// ---- chunk readers (new-audio mode) ----
bool Audio_Load(const ChunkContext& chunk);       // SOND
bool AudioGroup_Load(const ChunkContext& chunk);  // AGRP
bool Audio_ReadAUDO(const ChunkContext& chunk);   // AUDO of the game's file (group 0)
// An AUDO body of `image` (the game's file or a group file) for the sounds of `group`; false when its
// count or offsets leave the image.
bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int32_t group);

// ---- sounds and voices ----
CAudioSound* Audio_GetSound(int32_t id);
CAudioVoice* Audio_FindVoice(int32_t voiceId);
CAudioVoice* Audio_FindVoiceBySound(int32_t soundId);
CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority);
int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, int32_t loop);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* v);
void Audio_StopVoice(CAudioVoice* v, bool immediate);
void Audio_FreeVoice(CAudioVoice* v);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_StopGroup(int32_t group);
void Audio_PauseVoice(CAudioVoice* v);
void Audio_ResumeVoice(CAudioVoice* v);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_GroupIsIdle(int32_t group);
int32_t Audio_VoiceCount();
CAudioVoice* Audio_VoiceAt(int32_t slot);
int32_t Audio_SourceOf(const CAudioVoice* v);  // the library's source name of a voice, 0 when none
int32_t Audio_SourceAt(int32_t index);         // the library's source name of source slot `index`, 0 when none
int32_t Audio_SourceCount();
// Finds a streamed sound's file in the game's folder when its path is not known yet; false when missing.
bool Audio_ResolveStreamPath(CAudioSound* s);

// ---- emitters, listener, falloff ----
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t e);
bool Audio_EmitterExists(int32_t e);
void Audio_EmitterSetPosition(int32_t e, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t e, float x, float y, float z);
void Audio_EmitterGetPosition(int32_t e, float out[3]);
void Audio_EmitterGetVelocity(int32_t e, float out[3]);
void Audio_EmitterSetGain(int32_t e, float gain);
float Audio_EmitterGetGain(int32_t e);
void Audio_EmitterSetPitch(int32_t e, float pitch);
float Audio_EmitterGetPitch(int32_t e);
void Audio_EmitterSetFalloff(int32_t e, float reference, float maximum, float factor);
void Audio_EmitterSetListenerMask(int32_t e, int32_t mask);
int32_t Audio_EmitterGetListenerMask(int32_t e);
int32_t Audio_PlaySound(int32_t e, int32_t soundId, int32_t loop, double priority);
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, double priority);
void Audio_SetListenerPosition(int32_t index, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t index, float x, float y, float z);
void Audio_SetListenerOrientation(int32_t index, float ax, float ay, float az, float ux, float uy, float uz);
void Audio_SetMasterGain(int32_t index, float gain);
float Audio_GetMasterGain(int32_t index);
int32_t Audio_ListenerGetData(int32_t index);
int32_t Audio_GetListenerInfo(int32_t index);
int32_t Audio_GetListenerCount();
int32_t Audio_GetDefaultListenerMask();
void Audio_SetDefaultListenerMask(int32_t mask);
int32_t Audio_SoundGetListenerMask(int32_t voiceId);
void Audio_SoundSetListenerMask(int32_t voiceId, int32_t mask);
void Audio_SetFalloffModel(int32_t model);
int32_t Audio_GetFalloffModel();

// ---- gains and pitch ----
void Audio_SetSoundGain(int32_t id, float gain, int32_t ms);
void Audio_SetVoiceGain(CAudioVoice* v, float gain, int32_t ms);
void Audio_SetGroupGain(int32_t group, float gain, int32_t ms);
void Audio_SetSoundPitch(int32_t id, float pitch);
float Audio_SoundGetGain(int32_t id);
float Audio_SoundGetPitch(int32_t id);
// Frames a fade of `ms` milliseconds lasts at `fps` frames per second.
int32_t Audio_FadeFrames(int32_t ms, int32_t fps);

// ---- queries ----
int32_t Audio_IsNewSystem();
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
const char* Audio_GetName(int32_t id);  // "<undefined>" when none
int32_t Audio_Find(const char* name);   // the last match, -1 when none
int32_t Audio_GetSoundCount();
bool Audio_IsVoicePlaying(const CAudioVoice* v);
bool Audio_IsVoicePaused(const CAudioVoice* v);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
double Audio_GetSoundLength(int32_t id);
double Audio_GetTrackPos(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
void Audio_FreeAll();  // the asset sounds and their names

// ---- what the audio-group table asks of the engine (audio_groups.h) ----
// Makes the mixer data of one sound of a loading group (the group's loader).
void Audio_PrepareGroupSound(CAudioSound* sound, int32_t group);
// Deletes the mixer data of a group's sounds and forgets their bytes (the group's file image goes next).
void Audio_ReleaseGroupData(int32_t group);

// ---- buffer sounds and play queues ----
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t kind);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t kind);
int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queueId);

// ---- streams and sync groups ----
int32_t Audio_CreateStream(const char* name);  // 300000 + slot, or -1
int32_t Audio_DestroyStream(int32_t id);       // 1, or -1
int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int32_t group);
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
void Audio_StartSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
double Audio_SyncGroupGetTrackPos(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
void Audio_SetDebug(bool on);
void Audio_SetSyncGroupDebug(int32_t group);
// The two debug views, drawn by the debug overlay's caller after the overlay has begun drawing.
void Audio_DrawDebug();
void Audio_DrawSyncGroupDebug();
// The name and gain of a sound of the asset table or a stream; false for one the engine does not hold.
bool Audio_SoundNameAndGain(const CAudioSound* sound, const char** name, float* gain);

// ---- recording ----
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t device);
int32_t Audio_StartRecording(int32_t device);
int32_t Audio_StopRecording(int32_t recorder);
