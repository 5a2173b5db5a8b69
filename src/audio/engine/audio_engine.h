// The newer audio system's playback: voices started on sounds (voice_table.h holds both), on emitters
// (audio_emitters.h) and the listener, gains, fades and pitch, the queries scripts ask, streams and sync
// groups, and the tick that steps fades, deferred stops, emitters, play queues and the streaming. It works on the main
// thread; the asset readers are audio_assets.h, buffer sounds and play queues play_queues.h, audio groups
// audio_groups.h and recording audio_recording.h.
//
// The engine is active when the loaded game chose the newer audio system and -noaudio was not given,
// from Audio_Init to Audio_Quit; every operation returns its neutral result otherwise.
#pragma once
#include <cstdint>

#include "audio/engine/voice_table.h"  // IWYU pragma: export

// ---- start-up, shutdown, tick ----
void Audio_Init();  // after the library's output is open and the chunks are read
void Audio_Quit();
void Audio_Tick();
void Audio_SetChannelCount(int32_t count);
// Empties every table, as a process that never loaded a game (the library is left alone).
void AudioEngine_ResetState();

// ---- sounds and voices ----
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
// Marks a loaded group unloading and stops its voices; false when the group is not loaded.
bool Audio_UnloadGroup(int32_t group);
// Takes one processed buffer off the source and frees its buffer sound; the script buffer, -1 when none.
int32_t Audio_UnqueueBuffer(int source);
// Posts event 74 for a region a play queue has finished with.
void Audio_PostQueueEvent(int32_t queueId, int32_t buffer, bool shutdown);
// Starts a voice's fields for a play of `soundId` (a new voice id, full gain, no fade).
void Audio_TakeVoice(CAudioVoice* v, int32_t soundId, int32_t loop, float priority, int32_t mask);

// ---- emitters (audio_emitters.h holds them), listener, falloff ----
int32_t Audio_CreateEmitter();
// Stops the emitter's voices and makes it inactive.
void Audio_FreeEmitter(int32_t e);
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

// ---- queries ----
int32_t Audio_IsNewSystem();
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
const char* Audio_GetName(int32_t id);  // "<undefined>" when none
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
double Audio_GetSoundLength(int32_t id);
double Audio_GetTrackPos(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
// Stops the voices of a buffer sound and frees it (its script buffer is used once less); 0 when none.
int32_t Audio_FreeBufferSound(int32_t id);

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

