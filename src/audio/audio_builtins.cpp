#include "audio/audio_builtins.h"

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_groups.h"
#include "audio/legacy/cd_audio.h"
#include "audio/legacy/sound_table.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "runner/command_line.h"

namespace {
bool AudioOff() { return !Runner_StartupSettings().audio; }

void Deprecated(const char* name) { MainConsole()->Output("%s :: deprecated function\n", name); }

QD_BUILTIN(F_AudioListenerPosition) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), z = a.Float(); Audio_SetListenerPosition(0, x, y, z);
}
QD_BUILTIN(F_AudioListenerVelocity) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), z = a.Float(); Audio_SetListenerVelocity(0, x, y, z);
}
QD_BUILTIN(F_AudioListenerOrientation) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float v[6]; for (float& f : v) f = a.Float(); Audio_SetListenerOrientation(0, v[0], v[1], v[2], v[3], v[4], v[5]);
}
QD_BUILTIN(F_AudioEmitterPosition) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(); const float x = a.Float(), y = a.Float(), z = a.Float(); Audio_EmitterSetPosition(e, x, y, z);
}
QD_BUILTIN(F_AudioEmitterVelocity) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(); const float x = a.Float(), y = a.Float(), z = a.Float(); Audio_EmitterSetVelocity(e, x, y, z);
}
QD_BUILTIN(F_AudioSystem) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_IsNewSystem());
}
QD_BUILTIN(F_AudioEmitterCreate) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_CreateEmitter());
}
QD_BUILTIN(F_AudioEmitterFree) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_FreeEmitter(a.Int());
}
QD_BUILTIN(F_AudioPlaySound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t s = a.Int(); const double p = a.Real(); const int32_t l = a.Int(); RValue_SetReal(&result, Audio_PlaySimpleSound(s, p, l));
}
QD_BUILTIN(F_AudioPlaySoundOn) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(), s = a.Int(), l = a.Int(); const double p = a.Real(); RValue_SetReal(&result, Audio_PlaySound(e, s, l, p));
}
QD_BUILTIN(F_AudioPlaySoundAt) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t s = a.Int(); float v[6]; for (float& f : v) f = float(a.Real()); const int32_t l = a.Int(); const double p = a.Real(); RValue_SetReal(&result, Audio_PlaySoundAt(s, v[0], v[1], v[2], v[3], v[4], v[5], l, p));
}
QD_BUILTIN(F_AudioFalloffSetModel) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_SetFalloffModel(a.Int());
}
QD_BUILTIN(F_AudioStopSound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_StopSound(a.Int());
}
QD_BUILTIN(F_AudioPauseSound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_PauseSound(a.Int());
}
QD_BUILTIN(F_AudioResumeSound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_ResumeSound(a.Int());
}
QD_BUILTIN(F_AudioPauseAll) {
    if (AudioOff()) return;
    Audio_PauseAll();
}
QD_BUILTIN(F_AudioResumeAll) {
    if (AudioOff()) return;
    Audio_ResumeAll();
}
QD_BUILTIN(F_AudioIsPlaying) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_IsPlaying(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioIsPaused) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_IsPaused(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioExists) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_Exists(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioMasterGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_SetMasterGain(0, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterExists) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterExists(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGetType) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetType(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(); Audio_EmitterSetGain(e, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterPitch) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(); Audio_EmitterSetPitch(e, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterFalloff) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(); float v[3]; for (float& f : v) f = float(a.Real()); Audio_EmitterSetFalloff(e, v[0], v[1], v[2]);
}
QD_BUILTIN(F_AudioChannelNum) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_SetChannelCount(a.Int());
}
QD_BUILTIN(F_AudioPlayMusic) {
    if (AudioOff()) return;
    Deprecated("audio_play_music");
}
QD_BUILTIN(F_AudioStopMusic) {
    if (AudioOff()) return;
    Deprecated("audio_stop_music");
}
QD_BUILTIN(F_AudioPauseMusic) {
    if (AudioOff()) return;
    Deprecated("audio_pause_music");
}
QD_BUILTIN(F_AudioResumeMusic) {
    if (AudioOff()) return;
    Deprecated("audio_resume_music");
}
QD_BUILTIN(F_AudioMusicIsPlaying) {
    if (AudioOff()) return;
    Deprecated("audio_music_is_playing"); RValue_SetReal(&result, 0);
}
QD_BUILTIN(F_AudioMusicGain) {
    if (AudioOff()) return;
    Deprecated("audio_music_gain");
}
QD_BUILTIN(F_AudioSoundGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(); const float gain = a.Float(); Audio_SetSoundGain(id, gain, a.Int());
}
QD_BUILTIN(F_AudioSoundPitch) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(); Audio_SetSoundPitch(id, a.Float());
}
QD_BUILTIN(F_AudioStopAll) {
    if (AudioOff()) return;
    Audio_StopAll(false);
}
QD_BUILTIN(F_AudioSoundLength) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetSoundLength(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGetGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterGetGain(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGetPitch) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterGetPitch(a.Int()));
}
QD_BUILTIN(F_AudioEmitterGetX) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float p[3]; Audio_EmitterGetPosition(a.Int(), p); RValue_SetReal(&result, p[0]);
}
QD_BUILTIN(F_AudioEmitterGetY) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float p[3]; Audio_EmitterGetPosition(a.Int(), p); RValue_SetReal(&result, p[1]);
}
QD_BUILTIN(F_AudioEmitterGetZ) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float p[3]; Audio_EmitterGetPosition(a.Int(), p); RValue_SetReal(&result, p[2]);
}
QD_BUILTIN(F_AudioEmitterGetVx) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float p[3]; Audio_EmitterGetVelocity(a.Int(), p); RValue_SetReal(&result, p[0]);
}
QD_BUILTIN(F_AudioEmitterGetVy) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float p[3]; Audio_EmitterGetVelocity(a.Int(), p); RValue_SetReal(&result, p[1]);
}
QD_BUILTIN(F_AudioEmitterGetVz) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    float p[3]; Audio_EmitterGetVelocity(a.Int(), p); RValue_SetReal(&result, p[2]);
}
QD_BUILTIN(F_AudioListenerSetPosition) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int(); float v[3]; for (float& f : v) f = float(a.Real()); Audio_SetListenerPosition(l, v[0], v[1], v[2]);
}
QD_BUILTIN(F_AudioListenerSetVelocity) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int(); float v[3]; for (float& f : v) f = float(a.Real()); Audio_SetListenerVelocity(l, v[0], v[1], v[2]);
}
QD_BUILTIN(F_AudioListenerSetOrientation) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int(); float v[6]; for (float& f : v) f = float(a.Real()); Audio_SetListenerOrientation(l, v[0], v[1], v[2], v[3], v[4], v[5]);
}
QD_BUILTIN(F_AudioListenerGetData) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_ListenerGetData(a.Int()));
}
QD_BUILTIN(F_AudioSetMasterGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int(); Audio_SetMasterGain(l, float(a.Real()));
}
QD_BUILTIN(F_AudioGetMasterGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetMasterGain(a.Int()));
}
QD_BUILTIN(F_AudioSoundGetGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_SoundGetGain(a.Int()));
}
QD_BUILTIN(F_AudioSoundGetPitch) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_SoundGetPitch(a.Int()));
}
QD_BUILTIN(F_AudioGetName) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetString(&result, Audio_GetName(a.Int()));
}
QD_BUILTIN(F_AudioSoundSetTrackPosition) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(); Audio_SetTrackPos(id, a.Float());
}
QD_BUILTIN(F_AudioSoundGetTrackPosition) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetTrackPos(a.Int()));
}
QD_BUILTIN(F_AudioGroupLoad) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_Load(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGroupUnload) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_Unload(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGroupIsLoaded) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_IsLoaded(a.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioGroupLoadProgress) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, AudioGroupTable_LoadProgress(a.Int()));
}
QD_BUILTIN(F_AudioGroupName) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetString(&result, AudioGroupTable_Name(a.Int()));
}
QD_BUILTIN(F_AudioGroupStopAll) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_StopGroup(a.Int());
}
QD_BUILTIN(F_AudioGroupSetGain) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t gr = a.Int(); const float gain = a.Float(); Audio_SetGroupGain(gr, gain, a.Int());
}
QD_BUILTIN(F_AudioCreateBufferSound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    int32_t v[6]; for (int32_t& i : v) i = a.Int(); RValue_SetReal(&result, Audio_CreateBufferSound(v[0], v[1], v[2], v[3], v[4], v[5]));
}
QD_BUILTIN(F_AudioFreeBufferSound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_FreeBufferSound(a.Int()));
}
QD_BUILTIN(F_AudioCreatePlayQueue) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    int32_t v[3]; for (int32_t& i : v) i = a.Int(); RValue_SetReal(&result, Audio_CreatePlayQueue(v[0], v[1], v[2]));
}
QD_BUILTIN(F_AudioFreePlayQueue) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_FreePlayQueue(a.Int()));
}
QD_BUILTIN(F_AudioQueueSound) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    int32_t v[4]; for (int32_t& i : v) i = a.Int(); RValue_SetReal(&result, Audio_QueueSound(v[0], v[1], v[2], v[3]));
}
QD_BUILTIN(F_AudioStartRecording) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_StartRecording(a.Int()));
}
QD_BUILTIN(F_AudioGetRecorderCount) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_GetRecorderCount());
}
QD_BUILTIN(F_AudioGetRecorderInfo) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetRecorderInfo(a.Int()));
}
QD_BUILTIN(F_AudioSoundGetListenerMask) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_SoundGetListenerMask(a.Int()));
}
QD_BUILTIN(F_AudioSoundSetListenerMask) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(); Audio_SoundSetListenerMask(id, a.Int());
}
QD_BUILTIN(F_AudioEmitterGetListenerMask) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_EmitterGetListenerMask(a.Int()));
}
QD_BUILTIN(F_AudioEmitterSetListenerMask) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t e = a.Int(); Audio_EmitterSetListenerMask(e, a.Int());
}
QD_BUILTIN(F_AudioGetListenerMask) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_GetDefaultListenerMask());
}
QD_BUILTIN(F_AudioSetListenerMask) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    Audio_SetDefaultListenerMask(a.Int());
}
QD_BUILTIN(F_AudioGetListenerInfo) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    RValue_SetReal(&result, Audio_GetListenerInfo(a.Int()));
}
QD_BUILTIN(F_AudioGetListenerCount) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_GetListenerCount());
}

// Runs under -noaudio too: the script is told that the recorder is not recording.
QD_BUILTIN(F_AudioStopRecording) { RValue_SetReal(&result, Audio_StopRecording(BuiltinArgs{args, argc}.Int())); }

// ---- the legacy sound built-ins: nothing on the new audio system or with audio off ----
bool LegacyOff() { return AudioOff() || NewAudioMode(); }

// The legacy record of an index; "Sound does not exist." (not fatal) when there is none.
CSound* LegacySound(int32_t index) {
    CSound* s = Sound_Get(index);
    if (!s) Error_Report("Sound does not exist.", false);
    return s;
}

void LegacyPlay(BuiltinArgs a, bool loop) {
    const int32_t index = a.Int();
    if (LegacyOff()) return;
    CSound* s = LegacySound(index);
    if (!s) return;
    const int32_t slot = s->GetHardwareSlot();
    LegacySound_Play(s->fileName, slot, loop);
    LegacySound_SetVolume(slot, s->volume, 0);
}

QD_BUILTIN(F_SoundPlay) { LegacyPlay(BuiltinArgs{args, argc}, false); }
QD_BUILTIN(F_SoundLoop) {
    if (LegacyOff()) return;
    LegacyPlay(BuiltinArgs{args, argc}, true);
}
QD_BUILTIN(F_SoundStop) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    if (LegacyOff()) return;
    if (CSound* s = LegacySound(index)) LegacySound_Stop(s->fileName, s->hardwareSlot);
}
QD_BUILTIN(F_SoundStopAll) {
    if (!LegacyOff()) LegacySound_StopAll();
}
QD_BUILTIN(F_SoundIsPlaying) {
    if (LegacyOff()) return;
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, s && LegacySound_IsPlaying(s->fileName, s->hardwareSlot) ? 1 : 0);
}
QD_BUILTIN(F_SoundVolume) {
    if (LegacyOff()) return;
    BuiltinArgs a{args, argc};
    CSound* s = LegacySound(a.Int());
    if (!s) return;
    s->volume = float(a.Real());
    LegacySound_SetVolume(s->GetHardwareSlot(), s->volume, 0);
}
QD_BUILTIN(F_SoundFade) {
    if (LegacyOff()) return;
    BuiltinArgs a{args, argc};
    CSound* s = LegacySound(a.Int());
    if (!s) return;
    const float volume = float(a.Real());
    const int32_t ms = a.Int();
    LegacySound_SetVolume(s->GetHardwareSlot(), volume, ms);
}
QD_BUILTIN(F_SoundGlobalVolume) {
    if (LegacyOff()) return;
    LegacySound_SetGlobalVolume(BuiltinArgs{args, argc}.Float());
}
QD_BUILTIN(F_SoundNoEffect) {}
// Reads the index, reports a missing sound and makes sure the sound has its hardware slot; the other
// arguments change nothing on this system.
void LookupOnly(BuiltinArgs a, int32_t otherArgs) {
    CSound* s = LegacySound(a.Int());
    if (!s) return;
    for (int32_t i = 0; i < otherArgs; ++i) a.Real();
    s->GetHardwareSlot();
}
QD_BUILTIN(F_SoundLookupOnly) {
    if (LegacyOff()) return;
    LookupOnly(BuiltinArgs{args, argc}, argc - 1);
}
// These three test only that audio is off, so on the new system they report every index missing.
QD_BUILTIN(F_Sound3dLookupOnly) {
    if (AudioOff()) return;
    LookupOnly(BuiltinArgs{args, argc}, argc - 1);
}

// ---- CD audio and the command interface ----
QD_BUILTIN(F_CdInit) { Cd_Init(); }
QD_BUILTIN(F_CdPresent) { RValue_SetReal(&result, Cd_Present() ? 1 : 0); }
QD_BUILTIN(F_CdNumber) { RValue_SetReal(&result, Cd_Number()); }
QD_BUILTIN(F_CdPlaying) { RValue_SetReal(&result, Cd_Playing() ? 1 : 0); }
QD_BUILTIN(F_CdPaused) { RValue_SetReal(&result, Cd_Paused() ? 1 : 0); }
QD_BUILTIN(F_CdTrack) { RValue_SetReal(&result, Cd_Track()); }
QD_BUILTIN(F_CdLength) { RValue_SetReal(&result, Cd_Length()); }
QD_BUILTIN(F_CdTrackLength) { RValue_SetReal(&result, Cd_TrackLength(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(F_CdPosition) { RValue_SetReal(&result, Cd_Position()); }
QD_BUILTIN(F_CdTrackPosition) { RValue_SetReal(&result, Cd_TrackPosition()); }
QD_BUILTIN(F_CdPlay) {
    BuiltinArgs a{args, argc};
    const int32_t first = a.Int(), last = a.Int();
    Cd_Play(first, last);
}
QD_BUILTIN(F_CdStop) { Cd_Stop(); }
QD_BUILTIN(F_CdPause) { Cd_Pause(); }
QD_BUILTIN(F_CdResume) { Cd_Resume(); }
QD_BUILTIN(F_CdSetPosition) { Cd_SetPosition(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_CdSetTrackPosition) { Cd_SetTrackPosition(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_CdOpenDoor) { Cd_OpenDoor(); }
QD_BUILTIN(F_CdCloseDoor) { Cd_CloseDoor(); }
// The command text goes to the command interface untouched and its reply comes back; nothing here reads
// the text.
QD_BUILTIN(F_MciCommand) {
    const char* command = BuiltinArgs{args, argc}.Text();
    char reply[256];
    Cd_Command(command, reply, int(sizeof reply));
    RValue_SetString(&result, reply);
}

// ---- sync groups, streams and the audio overlays ----
QD_BUILTIN(F_AudioCreateSyncGroup) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_CreateSyncGroup(BuiltinArgs{args, argc}.Int() > 0));
}
QD_BUILTIN(F_AudioDestroySyncGroup) {
    if (AudioOff()) return;
    Audio_DestroySyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioPlayInSyncGroup) {
    if (AudioOff()) return;
    BuiltinArgs a{args, argc};
    const int32_t group = a.Int(), sound = a.Int();
    RValue_SetReal(&result, Audio_PlayInSyncGroup(group, sound));
}
QD_BUILTIN(F_AudioStartSyncGroup) {
    if (AudioOff()) return;
    Audio_StartSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioPauseSyncGroup) {
    if (AudioOff()) return;
    Audio_PauseSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioResumeSyncGroup) {
    if (AudioOff()) return;
    Audio_ResumeSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioStopSyncGroup) {
    if (AudioOff()) return;
    Audio_StopSyncGroup(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_SyncGroupGetTrackPos(BuiltinArgs{args, argc}.Int()));
}
QD_BUILTIN(F_AudioSyncGroupDebug) {
    if (AudioOff()) return;
    Audio_SetSyncGroupDebug(BuiltinArgs{args, argc}.Int());
    result.kind = VALUE_REAL;
}
QD_BUILTIN(F_AudioSyncGroupIsPlaying) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_SyncGroupIsPlaying(BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}
QD_BUILTIN(F_AudioCreateStream) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_CreateStream(BuiltinArgs{args, argc}.Text()));
}
QD_BUILTIN(F_AudioDestroyStream) {
    if (AudioOff()) return;
    RValue_SetReal(&result, Audio_DestroyStream(BuiltinArgs{args, argc}.Int()));
}
QD_BUILTIN(F_AudioDebug) {
    if (AudioOff()) return;
    Audio_SetDebug(BuiltinArgs{args, argc}.Int() > 0);
    result.kind = VALUE_REAL;
}

const BuiltinRow kAudioRows[] = {
    {"sound_play", F_SoundPlay, 1, 0},
    {"sound_loop", F_SoundLoop, 1, 0},
    {"sound_stop", F_SoundStop, 1, 0},
    {"sound_stop_all", F_SoundStopAll, 0, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1, 0},
    {"sound_volume", F_SoundVolume, 2, 0},
    {"sound_fade", F_SoundFade, 3, 0},
    {"sound_pan", F_SoundLookupOnly, 2, 0},
    {"sound_background_tempo", F_SoundNoEffect, 1, 0},
    {"sound_global_volume", F_SoundGlobalVolume, 1, 0},
    {"sound_set_search_directory", F_SoundNoEffect, 1, 0},
    {"sound_effect_set", F_SoundLookupOnly, 2, 1},
    {"sound_effect_chorus", F_SoundLookupOnly, 8, 1},
    {"sound_effect_compressor", F_SoundLookupOnly, 7, 1},
    {"sound_effect_echo", F_SoundLookupOnly, 6, 1},
    {"sound_effect_flanger", F_SoundLookupOnly, 8, 1},
    {"sound_effect_gargle", F_SoundLookupOnly, 3, 1},
    {"sound_effect_equalizer", F_SoundLookupOnly, 4, 1},
    {"sound_effect_reverb", F_SoundLookupOnly, 5, 1},
    {"sound_3d_set_sound_position", F_SoundLookupOnly, 4, 1},
    {"sound_3d_set_sound_velocity", F_Sound3dLookupOnly, 4, 1},
    {"sound_3d_set_sound_distance", F_Sound3dLookupOnly, 3, 1},
    {"sound_3d_set_sound_cone", F_Sound3dLookupOnly, 7, 1},
    {"cd_init", F_CdInit, 0, 1},
    {"cd_present", F_CdPresent, 0, 1},
    {"cd_number", F_CdNumber, 0, 1},
    {"cd_playing", F_CdPlaying, 0, 1},
    {"cd_paused", F_CdPaused, 0, 1},
    {"cd_track", F_CdTrack, 0, 1},
    {"cd_length", F_CdLength, 0, 1},
    {"cd_track_length", F_CdTrackLength, 1, 1},
    {"cd_position", F_CdPosition, 0, 1},
    {"cd_track_position", F_CdTrackPosition, 0, 1},
    {"cd_play", F_CdPlay, 2, 1},
    {"cd_stop", F_CdStop, 0, 1},
    {"cd_pause", F_CdPause, 0, 1},
    {"cd_resume", F_CdResume, 0, 1},
    {"cd_set_position", F_CdSetPosition, 1, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1, 1},
    {"cd_open_door", F_CdOpenDoor, 0, 1},
    {"cd_close_door", F_CdCloseDoor, 0, 1},
    {"MCI_command", F_MciCommand, 1, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3, 1},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1},
    {"audio_emitter_position", F_AudioEmitterPosition, 4, 1},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 1},
    {"audio_system", F_AudioSystem, 0, 1},
    {"audio_emitter_create", F_AudioEmitterCreate, 0, 1},
    {"audio_emitter_free", F_AudioEmitterFree, 1, 1},
    {"audio_play_sound", F_AudioPlaySound, 3, 1},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4, 1},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9, 1},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 1},
    {"audio_stop_sound", F_AudioStopSound, 1, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1, 1},
    {"audio_pause_all", F_AudioPauseAll, 0, 1},
    {"audio_resume_all", F_AudioResumeAll, 0, 1},
    {"audio_is_playing", F_AudioIsPlaying, 1, 1},
    {"audio_is_paused", F_AudioIsPaused, 1, 1},
    {"audio_exists", F_AudioExists, 1, 1},
    {"audio_master_gain", F_AudioMasterGain, 1, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1, 1},
    {"audio_get_type", F_AudioGetType, 1, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 1},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 1},
    {"audio_channel_num", F_AudioChannelNum, 1, 1},
    {"audio_play_music", F_AudioPlayMusic, 2, 0},
    {"audio_stop_music", F_AudioStopMusic, 0, 1},
    {"audio_pause_music", F_AudioPauseMusic, 0, 1},
    {"audio_resume_music", F_AudioResumeMusic, 0, 1},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 1},
    {"audio_music_gain", F_AudioMusicGain, 2, 1},
    {"audio_sound_gain", F_AudioSoundGain, 3, 1},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, 1},
    {"audio_stop_all", F_AudioStopAll, 0, 1},
    {"audio_sound_length", F_AudioSoundLength, 1, 1},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 1},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1, 1},
    {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1},
    {"audio_listener_get_data", F_AudioListenerGetData, 1, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2, 1},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 1},
    {"audio_get_name", F_AudioGetName, 1, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 1},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 1},
    {"audio_group_load", F_AudioGroupLoad, 1, 0},
    {"audio_group_unload", F_AudioGroupUnload, 1, 0},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0},
    {"audio_group_name", F_AudioGroupName, 1, 0},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1, 0},
    {"audio_queue_sound", F_AudioQueueSound, 4, 0},
    {"audio_start_recording", F_AudioStartRecording, 1, 0},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 1},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1, 0},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1, 0},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1, 0},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1, 0},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0},
    {"audio_create_stream", F_AudioCreateStream, 1, 0},
    {"audio_destroy_stream", F_AudioDestroyStream, 1, 0},
    {"audio_debug", F_AudioDebug, 1, 0},
};
}  // namespace

void SoundFunctions_Register() { Function_AddRows(kAudioRows); }
