#include "audio/engine/engine_builtins.h"

#include "audio/al/audio_settings.h"
#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_groups.h"
#include "audio/engine/audio_recording.h"
#include "audio/engine/play_queues.h"
#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/value.h"

namespace {
// The audio_* built-ins do nothing while audio is switched off: they return before reading an argument and
// leave their result undefined. One wrapper in the rows says so instead of a test in every handler.
template <BuiltinHandler Body>
QD_BUILTIN(WhenAudioOn) {
    if (Audio_SwitchedOff()) return;
    Body(result, self, other, argc, args);
}

void Deprecated(const char* name) { MainConsole()->Output("%s :: deprecated function\n", name); }

QD_BUILTIN(F_AudioListenerPosition) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), z = a.Float();
    Audio_SetListenerPosition(0, x, y, z);
}
QD_BUILTIN(F_AudioListenerVelocity) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), z = a.Float();
    Audio_SetListenerVelocity(0, x, y, z);
}
QD_BUILTIN(F_AudioListenerOrientation) {
    BuiltinArgs a{args, argc};
    float v[6];
    for (float& f : v) f = a.Float();
    Audio_SetListenerOrientation(0, v[0], v[1], v[2], v[3], v[4], v[5]);
}
QD_BUILTIN(F_AudioEmitterPosition) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int();
    const float x = a.Float(), y = a.Float(), z = a.Float();
    Audio_EmitterSetPosition(e, x, y, z);
}
QD_BUILTIN(F_AudioEmitterVelocity) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int();
    const float x = a.Float(), y = a.Float(), z = a.Float();
    Audio_EmitterSetVelocity(e, x, y, z);
}
QD_BUILTIN(F_AudioSystem) {
    RValue_SetReal(&result, Audio_IsNewSystem());
}
QD_BUILTIN(F_AudioEmitterCreate) {
    RValue_SetReal(&result, Audio_CreateEmitter());
}
QD_BUILTIN(F_AudioEmitterFree) {
    BuiltinArgs a{args, argc};
    Audio_FreeEmitter(a.Int());
}
QD_BUILTIN(F_AudioPlaySound) {
    BuiltinArgs a{args, argc};
    const int32_t s = a.Int();
    const double p = a.Real();
    const int32_t l = a.Int();
    RValue_SetReal(&result, Audio_PlaySimpleSound(s, p, l));
}
QD_BUILTIN(F_AudioPlaySoundOn) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(), s = a.Int(), l = a.Int();
    const double p = a.Real();
    RValue_SetReal(&result, Audio_PlaySound(e, s, l, p));
}
QD_BUILTIN(F_AudioPlaySoundAt) {
    BuiltinArgs a{args, argc};
    const int32_t s = a.Int();
    float v[6];
    for (float& f : v) f = float(a.Real());
    const int32_t l = a.Int();
    const double p = a.Real();
    RValue_SetReal(&result, Audio_PlaySoundAt(s, v[0], v[1], v[2], v[3], v[4], v[5], l, p));
}
QD_BUILTIN(F_AudioFalloffSetModel) {
    BuiltinArgs a{args, argc};
    Audio_SetFalloffModel(a.Int());
}
QD_BUILTIN(F_AudioStopSound) {
    BuiltinArgs a{args, argc};
    Audio_StopSound(a.Int());
}
QD_BUILTIN(F_AudioPauseSound) {
    BuiltinArgs a{args, argc};
    Audio_PauseSound(a.Int());
}
QD_BUILTIN(F_AudioResumeSound) {
    BuiltinArgs a{args, argc};
    Audio_ResumeSound(a.Int());
}
QD_BUILTIN(F_AudioPauseAll) {
    Audio_PauseAll();
}
QD_BUILTIN(F_AudioResumeAll) {
    Audio_ResumeAll();
}
QD_BUILTIN(F_AudioIsPlaying) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_IsPlaying(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioIsPaused) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_IsPaused(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioExists) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_Exists(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioMasterGain) {
    BuiltinArgs a{args, argc};
    Audio_SetMasterGain(0, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterExists) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterExists(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGetType) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetType(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGain) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int();
    Audio_EmitterSetGain(e, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterPitch) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int();
    Audio_EmitterSetPitch(e, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterFalloff) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int();
    float v[3];
    for (float& f : v) f = float(a.Real());
    Audio_EmitterSetFalloff(e, v[0], v[1], v[2]);
}
QD_BUILTIN(F_AudioChannelNum) {
    BuiltinArgs a{args, argc};
    Audio_SetChannelCount(a.Int());
}
QD_BUILTIN(F_AudioPlayMusic) {
    Deprecated("audio_play_music");
}
QD_BUILTIN(F_AudioStopMusic) {
    Deprecated("audio_stop_music");
}
QD_BUILTIN(F_AudioPauseMusic) {
    Deprecated("audio_pause_music");
}
QD_BUILTIN(F_AudioResumeMusic) {
    Deprecated("audio_resume_music");
}
QD_BUILTIN(F_AudioMusicIsPlaying) {
    Deprecated("audio_music_is_playing");
    RValue_SetReal(&result, 0);
}
QD_BUILTIN(F_AudioMusicGain) {
    Deprecated("audio_music_gain");
}
QD_BUILTIN(F_AudioSoundGain) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float gain = a.Float();
    Audio_SetSoundGain(id, gain, a.Int());
}
QD_BUILTIN(F_AudioSoundPitch) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    Audio_SetSoundPitch(id, a.Float());
}
QD_BUILTIN(F_AudioStopAll) {
    Audio_StopAll(false);
}
QD_BUILTIN(F_AudioSoundLength) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetSoundLength(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGetGain) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterGetGain(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGetPitch) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterGetPitch(a.Int()));
}
// One axis of an emitter's position or velocity.
template <void (*Read)(int32_t, float*), int kAxis>
void EmitterAxis(RValue& result, BuiltinArgs a) {
    float p[3];
    Read(a.Int(), p);
    RValue_SetReal(&result, p[kAxis]);
}
QD_BUILTIN(F_AudioEmitterGetX) { EmitterAxis<Audio_EmitterGetPosition, 0>(result, {args, argc}); }
QD_BUILTIN(F_AudioEmitterGetY) { EmitterAxis<Audio_EmitterGetPosition, 1>(result, {args, argc}); }
QD_BUILTIN(F_AudioEmitterGetZ) { EmitterAxis<Audio_EmitterGetPosition, 2>(result, {args, argc}); }
QD_BUILTIN(F_AudioEmitterGetVx) { EmitterAxis<Audio_EmitterGetVelocity, 0>(result, {args, argc}); }
QD_BUILTIN(F_AudioEmitterGetVy) { EmitterAxis<Audio_EmitterGetVelocity, 1>(result, {args, argc}); }
QD_BUILTIN(F_AudioEmitterGetVz) { EmitterAxis<Audio_EmitterGetVelocity, 2>(result, {args, argc}); }
QD_BUILTIN(F_AudioListenerSetPosition) {
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int();
    float v[3];
    for (float& f : v) f = float(a.Real());
    Audio_SetListenerPosition(l, v[0], v[1], v[2]);
}
QD_BUILTIN(F_AudioListenerSetVelocity) {
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int();
    float v[3];
    for (float& f : v) f = float(a.Real());
    Audio_SetListenerVelocity(l, v[0], v[1], v[2]);
}
QD_BUILTIN(F_AudioListenerSetOrientation) {
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int();
    float v[6];
    for (float& f : v) f = float(a.Real());
    Audio_SetListenerOrientation(l, v[0], v[1], v[2], v[3], v[4], v[5]);
}
QD_BUILTIN(F_AudioListenerGetData) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_ListenerGetData(a.Int()));
}
QD_BUILTIN(F_AudioSetMasterGain) {
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int();
    Audio_SetMasterGain(l, float(a.Real()));
}
QD_BUILTIN(F_AudioGetMasterGain) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetMasterGain(a.Int()));
}
QD_BUILTIN(F_AudioSoundGetGain) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_SoundGetGain(a.Int()));
}
QD_BUILTIN(F_AudioSoundGetPitch) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_SoundGetPitch(a.Int()));
}
QD_BUILTIN(F_AudioGetName) {
    BuiltinArgs a{args, argc};
    RValue_SetString(&result, Audio_GetName(a.Int()));
}
QD_BUILTIN(F_AudioSoundSetTrackPosition) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    Audio_SetTrackPos(id, a.Float());
}
QD_BUILTIN(F_AudioSoundGetTrackPosition) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetTrackPos(a.Int()));
}
QD_BUILTIN(F_AudioGroupLoad) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_Load(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGroupUnload) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_UnloadGroup(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGroupIsLoaded) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_IsLoaded(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGroupLoadProgress) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_LoadProgress(a.Int()));
}
QD_BUILTIN(F_AudioGroupName) {
    BuiltinArgs a{args, argc};
    RValue_SetString(&result, AudioGroupTable_Name(a.Int()));
}
QD_BUILTIN(F_AudioGroupStopAll) {
    BuiltinArgs a{args, argc};
    Audio_StopGroup(a.Int());
}
QD_BUILTIN(F_AudioGroupSetGain) {
    BuiltinArgs a{args, argc};
    const int32_t gr = a.Int();
    const float gain = a.Float();
    Audio_SetGroupGain(gr, gain, a.Int());
}
QD_BUILTIN(F_AudioCreateBufferSound) {
    BuiltinArgs a{args, argc};
    int32_t v[6];
    for (int32_t& i : v) i = a.Int();
    RValue_SetReal(&result, Audio_CreateBufferSound(v[0], v[1], v[2], v[3], v[4], v[5]));
}
QD_BUILTIN(F_AudioFreeBufferSound) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_FreeBufferSound(a.Int()));
}
QD_BUILTIN(F_AudioCreatePlayQueue) {
    BuiltinArgs a{args, argc};
    int32_t v[3];
    for (int32_t& i : v) i = a.Int();
    RValue_SetReal(&result, Audio_CreatePlayQueue(v[0], v[1], v[2]));
}
QD_BUILTIN(F_AudioFreePlayQueue) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_FreePlayQueue(a.Int()));
}
QD_BUILTIN(F_AudioQueueSound) {
    BuiltinArgs a{args, argc};
    int32_t v[4];
    for (int32_t& i : v) i = a.Int();
    RValue_SetReal(&result, Audio_QueueSound(v[0], v[1], v[2], v[3]));
}
QD_BUILTIN(F_AudioStartRecording) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_StartRecording(a.Int()));
}
QD_BUILTIN(F_AudioGetRecorderCount) {
    RValue_SetReal(&result, Audio_GetRecorderCount());
}
QD_BUILTIN(F_AudioGetRecorderInfo) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetRecorderInfo(a.Int()));
}
QD_BUILTIN(F_AudioSoundGetListenerMask) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_SoundGetListenerMask(a.Int()));
}
QD_BUILTIN(F_AudioSoundSetListenerMask) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    Audio_SoundSetListenerMask(id, a.Int());
}
QD_BUILTIN(F_AudioEmitterGetListenerMask) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterGetListenerMask(a.Int()));
}
QD_BUILTIN(F_AudioEmitterSetListenerMask) {
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int();
    Audio_EmitterSetListenerMask(e, a.Int());
}
QD_BUILTIN(F_AudioGetListenerMask) {
    RValue_SetReal(&result, Audio_GetDefaultListenerMask());
}
QD_BUILTIN(F_AudioSetListenerMask) {
    BuiltinArgs a{args, argc};
    Audio_SetDefaultListenerMask(a.Int());
}
QD_BUILTIN(F_AudioGetListenerInfo) {
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetListenerInfo(a.Int()));
}
QD_BUILTIN(F_AudioGetListenerCount) {
    RValue_SetReal(&result, Audio_GetListenerCount());
}

// Runs under -noaudio too: the script is told that the recorder is not recording.
QD_BUILTIN(F_AudioStopRecording) { RValue_SetReal(&result, Audio_StopRecording(BuiltinArgs{args, argc}.Int())); }

// ---- sync groups, streams and the audio overlays ----
QD_BUILTIN(F_AudioCreateSyncGroup) {
    RValue_SetReal(&result, Audio_CreateSyncGroup(BuiltinArgs{args, argc}.Int() > 0));
}
QD_BUILTIN(F_AudioDestroySyncGroup) {
    Audio_DestroySyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioPlayInSyncGroup) {
    BuiltinArgs a{args, argc};
    const int32_t group = a.Int(), sound = a.Int();
    RValue_SetReal(&result, Audio_PlayInSyncGroup(group, sound));
}
QD_BUILTIN(F_AudioStartSyncGroup) {
    Audio_StartSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioPauseSyncGroup) {
    Audio_PauseSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioResumeSyncGroup) {
    Audio_ResumeSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioStopSyncGroup) {
    Audio_StopSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    RValue_SetReal(&result, Audio_SyncGroupGetTrackPos(BuiltinArgs{args, argc}.Int()));
}
QD_BUILTIN(F_AudioSyncGroupDebug) {
    Audio_SetSyncGroupDebug(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioSyncGroupIsPlaying) {
    RValue_SetReal(&result, Audio_SyncGroupIsPlaying(BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioCreateStream) {
    RValue_SetReal(&result, Audio_CreateStream(BuiltinArgs{args, argc}.Text()));
}
QD_BUILTIN(F_AudioDestroyStream) {
    RValue_SetReal(&result, Audio_DestroyStream(BuiltinArgs{args, argc}.Int()));
}
QD_BUILTIN(F_AudioDebug) {
    Audio_SetDebug(BuiltinArgs{args, argc}.Int() > 0);
    result.kind = VALUE_REAL;
}

const BuiltinRow kAudioEngineRows[] = {
    {"audio_listener_position", WhenAudioOn<F_AudioListenerPosition>, 3, 1},
    {"audio_listener_velocity", WhenAudioOn<F_AudioListenerVelocity>, 3, 1},
    {"audio_listener_orientation", WhenAudioOn<F_AudioListenerOrientation>, 6, 1},
    {"audio_emitter_position", WhenAudioOn<F_AudioEmitterPosition>, 4, 1},
    {"audio_emitter_velocity", WhenAudioOn<F_AudioEmitterVelocity>, 4, 1},
    {"audio_system", WhenAudioOn<F_AudioSystem>, 0, 1},
    {"audio_emitter_create", WhenAudioOn<F_AudioEmitterCreate>, 0, 1},
    {"audio_emitter_free", WhenAudioOn<F_AudioEmitterFree>, 1, 1},
    {"audio_play_sound", WhenAudioOn<F_AudioPlaySound>, 3, 1},
    {"audio_play_sound_on", WhenAudioOn<F_AudioPlaySoundOn>, 4, 1},
    {"audio_play_sound_at", WhenAudioOn<F_AudioPlaySoundAt>, 9, 1},
    {"audio_falloff_set_model", WhenAudioOn<F_AudioFalloffSetModel>, 1, 1},
    {"audio_stop_sound", WhenAudioOn<F_AudioStopSound>, 1, 1},
    {"audio_pause_sound", WhenAudioOn<F_AudioPauseSound>, 1, 1},
    {"audio_resume_sound", WhenAudioOn<F_AudioResumeSound>, 1, 1},
    {"audio_pause_all", WhenAudioOn<F_AudioPauseAll>, 0, 1},
    {"audio_resume_all", WhenAudioOn<F_AudioResumeAll>, 0, 1},
    {"audio_is_playing", WhenAudioOn<F_AudioIsPlaying>, 1, 1},
    {"audio_is_paused", WhenAudioOn<F_AudioIsPaused>, 1, 1},
    {"audio_exists", WhenAudioOn<F_AudioExists>, 1, 1},
    {"audio_master_gain", WhenAudioOn<F_AudioMasterGain>, 1, 1},
    {"audio_emitter_exists", WhenAudioOn<F_AudioEmitterExists>, 1, 1},
    {"audio_get_type", WhenAudioOn<F_AudioGetType>, 1, 1},
    {"audio_emitter_gain", WhenAudioOn<F_AudioEmitterGain>, 2, 1},
    {"audio_emitter_pitch", WhenAudioOn<F_AudioEmitterPitch>, 2, 1},
    {"audio_emitter_falloff", WhenAudioOn<F_AudioEmitterFalloff>, 4, 1},
    {"audio_channel_num", WhenAudioOn<F_AudioChannelNum>, 1, 1},
    {"audio_play_music", WhenAudioOn<F_AudioPlayMusic>, 2, 0},
    {"audio_stop_music", WhenAudioOn<F_AudioStopMusic>, 0, 1},
    {"audio_pause_music", WhenAudioOn<F_AudioPauseMusic>, 0, 1},
    {"audio_resume_music", WhenAudioOn<F_AudioResumeMusic>, 0, 1},
    {"audio_music_is_playing", WhenAudioOn<F_AudioMusicIsPlaying>, 0, 1},
    {"audio_music_gain", WhenAudioOn<F_AudioMusicGain>, 2, 1},
    {"audio_sound_gain", WhenAudioOn<F_AudioSoundGain>, 3, 1},
    {"audio_sound_pitch", WhenAudioOn<F_AudioSoundPitch>, 2, 1},
    {"audio_stop_all", WhenAudioOn<F_AudioStopAll>, 0, 1},
    {"audio_sound_length", WhenAudioOn<F_AudioSoundLength>, 1, 1},
    {"audio_emitter_get_gain", WhenAudioOn<F_AudioEmitterGetGain>, 1, 1},
    {"audio_emitter_get_pitch", WhenAudioOn<F_AudioEmitterGetPitch>, 1, 1},
    {"audio_emitter_get_x", WhenAudioOn<F_AudioEmitterGetX>, 1, 1},
    {"audio_emitter_get_y", WhenAudioOn<F_AudioEmitterGetY>, 1, 1},
    {"audio_emitter_get_z", WhenAudioOn<F_AudioEmitterGetZ>, 1, 1},
    {"audio_emitter_get_vx", WhenAudioOn<F_AudioEmitterGetVx>, 1, 1},
    {"audio_emitter_get_vy", WhenAudioOn<F_AudioEmitterGetVy>, 1, 1},
    {"audio_emitter_get_vz", WhenAudioOn<F_AudioEmitterGetVz>, 1, 1},
    {"audio_listener_set_position", WhenAudioOn<F_AudioListenerSetPosition>, 4, 1},
    {"audio_listener_set_velocity", WhenAudioOn<F_AudioListenerSetVelocity>, 4, 1},
    {"audio_listener_set_orientation", WhenAudioOn<F_AudioListenerSetOrientation>, 7, 1},
    {"audio_listener_get_data", WhenAudioOn<F_AudioListenerGetData>, 1, 1},
    {"audio_set_master_gain", WhenAudioOn<F_AudioSetMasterGain>, 2, 1},
    {"audio_get_master_gain", WhenAudioOn<F_AudioGetMasterGain>, 1, 1},
    {"audio_sound_get_gain", WhenAudioOn<F_AudioSoundGetGain>, 1, 1},
    {"audio_sound_get_pitch", WhenAudioOn<F_AudioSoundGetPitch>, 1, 1},
    {"audio_get_name", WhenAudioOn<F_AudioGetName>, 1, 1},
    {"audio_sound_set_track_position", WhenAudioOn<F_AudioSoundSetTrackPosition>, 2, 1},
    {"audio_sound_get_track_position", WhenAudioOn<F_AudioSoundGetTrackPosition>, 1, 1},
    {"audio_group_load", WhenAudioOn<F_AudioGroupLoad>, 1, 0},
    {"audio_group_unload", WhenAudioOn<F_AudioGroupUnload>, 1, 0},
    {"audio_group_is_loaded", WhenAudioOn<F_AudioGroupIsLoaded>, 1, 0},
    {"audio_group_load_progress", WhenAudioOn<F_AudioGroupLoadProgress>, 1, 0},
    {"audio_group_name", WhenAudioOn<F_AudioGroupName>, 1, 0},
    {"audio_group_stop_all", WhenAudioOn<F_AudioGroupStopAll>, 1, 0},
    {"audio_group_set_gain", WhenAudioOn<F_AudioGroupSetGain>, 3, 0},
    {"audio_create_buffer_sound", WhenAudioOn<F_AudioCreateBufferSound>, 6, 0},
    {"audio_free_buffer_sound", WhenAudioOn<F_AudioFreeBufferSound>, 1, 0},
    {"audio_create_play_queue", WhenAudioOn<F_AudioCreatePlayQueue>, 3, 0},
    {"audio_free_play_queue", WhenAudioOn<F_AudioFreePlayQueue>, 1, 0},
    {"audio_queue_sound", WhenAudioOn<F_AudioQueueSound>, 4, 0},
    {"audio_start_recording", WhenAudioOn<F_AudioStartRecording>, 1, 0},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0},
    {"audio_get_recorder_count", WhenAudioOn<F_AudioGetRecorderCount>, 0, 0},
    {"audio_get_recorder_info", WhenAudioOn<F_AudioGetRecorderInfo>, 1, 0},
    {"audio_sound_get_listener_mask", WhenAudioOn<F_AudioSoundGetListenerMask>, 1, 1},
    {"audio_sound_set_listener_mask", WhenAudioOn<F_AudioSoundSetListenerMask>, 2, 1},
    {"audio_emitter_get_listener_mask", WhenAudioOn<F_AudioEmitterGetListenerMask>, 1, 1},
    {"audio_emitter_set_listener_mask", WhenAudioOn<F_AudioEmitterSetListenerMask>, 2, 1},
    {"audio_get_listener_mask", WhenAudioOn<F_AudioGetListenerMask>, 0, 1},
    {"audio_set_listener_mask", WhenAudioOn<F_AudioSetListenerMask>, 1, 1},
    {"audio_get_listener_info", WhenAudioOn<F_AudioGetListenerInfo>, 1, 1},
    {"audio_get_listener_count", WhenAudioOn<F_AudioGetListenerCount>, 0, 1},
    {"audio_create_sync_group", WhenAudioOn<F_AudioCreateSyncGroup>, 1, 0},
    {"audio_destroy_sync_group", WhenAudioOn<F_AudioDestroySyncGroup>, 1, 0},
    {"audio_play_in_sync_group", WhenAudioOn<F_AudioPlayInSyncGroup>, 4, 0},
    {"audio_start_sync_group", WhenAudioOn<F_AudioStartSyncGroup>, 1, 0},
    {"audio_pause_sync_group", WhenAudioOn<F_AudioPauseSyncGroup>, 1, 0},
    {"audio_resume_sync_group", WhenAudioOn<F_AudioResumeSyncGroup>, 1, 0},
    {"audio_stop_sync_group", WhenAudioOn<F_AudioStopSyncGroup>, 1, 0},
    {"audio_sync_group_get_track_pos", WhenAudioOn<F_AudioSyncGroupGetTrackPos>, 1, 0},
    {"audio_sync_group_debug", WhenAudioOn<F_AudioSyncGroupDebug>, 1, 0},
    {"audio_sync_group_is_playing", WhenAudioOn<F_AudioSyncGroupIsPlaying>, 1, 0},
    {"audio_create_stream", WhenAudioOn<F_AudioCreateStream>, 1, 0},
    {"audio_destroy_stream", WhenAudioOn<F_AudioDestroyStream>, 1, 0},
    {"audio_debug", WhenAudioOn<F_AudioDebug>, 1, 0},
};
}  // namespace

std::span<const BuiltinRow> AudioEngine_BuiltinRows() { return kAudioEngineRows; }
