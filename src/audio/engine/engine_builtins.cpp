/*
 * Turns script calls of the audio_* functions into calls of the audio engine. A table row pairs
 * each script name with a handler, and a wrapper round all but one of them stops the call while
 * audio is switched off. Past the wrapper, a handler reads its arguments from a cursor that moves
 * on with each read, calls one engine operation and writes what it returns into the script's
 * result. Most handlers are generated from the operation's own signature; the handwritten ones fix
 * an argument, convert one differently or print a message. The handlers keep no state of their
 * own.
 */
#include "audio/engine/engine_builtins.h"

#include <tuple>
#include <type_traits>

#include "audio/al/al_library.h"
#include "audio/engine/audio_emitters.h"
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
    // Tested on each call, not when the table is built, so the same row works whichever way the
    // switch stands. Body gets the five handler parameters unchanged, so any built-in can be
    // wrapped.
    if (Audio_SwitchedOff()) return;
    Body(result, self, other, argc, args);
}

// Most audio built-ins read their arguments in the order of one engine operation's parameters and answer
// with what it returns: Call<Operation> is that built-in. Each parameter is read by its type (an integer,
// a float, a real or a text); a truth answers 1 or 0, a text a string, a number a real, void nothing.
template <class T>
T ReadAs(BuiltinArgs& a);
// The general template has no body, so only the four types specialised here can be read. An
// operation with another parameter type, bool for example, does not build with Call and needs its
// own handler, as audio_create_sync_group has.
template <>
int32_t ReadAs<int32_t>(BuiltinArgs& a) {
    return a.Int();
}
template <>
float ReadAs<float>(BuiltinArgs& a) {
    return a.Float();
}
template <>
double ReadAs<double>(BuiltinArgs& a) {
    return a.Real();
}
template <>
const char* ReadAs<const char*>(BuiltinArgs& a) {
    return a.Text();
}

// The three overloads depend on exact types. A const char* would also convert to bool, but the
// text overload matches it exactly and wins. An int32_t matches none exactly and would be
// ambiguous between bool and double, so integers must be cast before they get here.
void Answer(RValue& result, bool yes) { RValue_SetReal(&result, yes ? 1 : 0); }
void Answer(RValue& result, const char* text) { RValue_SetString(&result, text); }
void Answer(RValue& result, double value) { RValue_SetReal(&result, value); }

// The unnamed last parameter is there only for deduction: passing *Operation lets the compiler
// work out the return type R and the parameter types P. For Audio_CreatePlayQueue, P is three
// int32_t, so three Int() reads fill the tuple, and a returned id of 200000 reaches the script as
// the real 200000. With no parameters nothing is read, hence maybe_unused on the cursor.
template <auto Operation, class R, class... P>
void CallWithArgs(RValue& result, [[maybe_unused]] BuiltinArgs a, R (&)(P...)) {
    // A braced list reads the arguments left to right.
    std::tuple<P...> values{ReadAs<P>(a)...};
    // The choice has to be made at compile time, since a void call cannot be cast or passed to
    // Answer. A void operation leaves result exactly as the caller prepared it.
    if constexpr (std::is_void_v<R>) {
        std::apply(Operation, values);
    } else if constexpr (std::is_same_v<R, bool> || std::is_same_v<R, const char*>) {
        Answer(result, std::apply(Operation, values));
    } else {
        // The cast sends every remaining number type to the double overload. An int32_t converts
        // exactly, so ids and the -1 that marks failure come through unchanged.
        Answer(result, double(std::apply(Operation, values)));
    }
}

// The cursor is built afresh for every call and starts at the first argument. It is passed by
// value, so nothing carries over to the next call.
template <auto Operation>
QD_BUILTIN(Call) {
    CallWithArgs<Operation>(result, BuiltinArgs{args, argc}, *Operation);
}
// The sync-group operations answer a real kind with the value left as it was.
template <auto Operation>
QD_BUILTIN(CallAnsweringReal) {
    CallWithArgs<Operation>(result, BuiltinArgs{args, argc}, *Operation);
    // Set after the call, because CallWithArgs writes nothing for a void operation. Only the kind
    // changes here; the number is the one result already held.
    result.kind = VALUE_REAL;
}

void Deprecated(const char* name) { MainConsole()->Output("%s :: deprecated function\n", name); }

// The older listener calls name no listener and act on listener 0; the audio_listener_set_*
// handlers below read an index first. Each coordinate is read in its own declarator, which fixes
// the order x, y, z. Reads placed directly in the call's argument list could run in any order and
// swap the axes.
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
    // The loop reads the six numbers in script order, and the call below hands them on in that
    // same order.
    for (float& f : v) f = a.Float();
    Audio_SetListenerOrientation(0, v[0], v[1], v[2], v[3], v[4], v[5]);
}
// Reads nine arguments, as its row says: the sound, six floats, an integer and a real. The six are
// read with Real() and then narrowed, where Call would use Float() for a float parameter. The
// order of the statements is the order of the script's arguments, so moving one shifts every value
// after it.
QD_BUILTIN(F_AudioPlaySoundAt) {
    BuiltinArgs a{args, argc};
    const int32_t s = a.Int();
    float v[6];
    for (float& f : v) f = float(a.Real());
    const int32_t l = a.Int();
    const double p = a.Real();
    RValue_SetReal(&result, Audio_PlaySoundAt(s, v[0], v[1], v[2], v[3], v[4], v[5], l, p));
}
// Sets the gain of listener 0; audio_set_master_gain takes the listener as its first argument.
QD_BUILTIN(F_AudioMasterGain) {
    BuiltinArgs a{args, argc};
    Audio_SetMasterGain(0, float(a.Real()));
}
QD_BUILTIN(F_AudioEmitterGain) {
    BuiltinArgs a{args, argc};
    // Read into a local before the gain. With both reads inside the call their order would be
    // unspecified, and the gain could be taken as the emitter.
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
    // Arguments two to four fill v[0] to v[2], after the emitter has been read.
    for (float& f : v) f = float(a.Real());
    Audio_EmitterSetFalloff(e, v[0], v[1], v[2]);
}
// The five music handlers that only print read no arguments and leave the result alone, so a
// script that still calls them runs on with a console line for each call.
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
    // This one is a question, so it also answers: the script gets a real 0, not an undefined
    // value, and a test on it takes the not playing branch.
    RValue_SetReal(&result, 0);
}
QD_BUILTIN(F_AudioMusicGain) {
    Deprecated("audio_music_gain");
}
QD_BUILTIN(F_AudioStopAll) {
    // The script passes no argument, so the flag is fixed here.
    Audio_StopAll(false);
}
// One axis of an emitter's position or velocity.
template <void (*Read)(int32_t, float*), int kAxis>
void EmitterAxis(RValue& result, BuiltinArgs a) {
    // Read fetches the whole vector and one element is kept, so a script that wants x, y and z
    // makes three engine calls. kAxis indexes p and must be 0, 1 or 2: audio_emitter_get_vz uses
    // the velocity reader with 2 and answers p[2].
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
// Takes four arguments, the listener index and then the three coordinates. The index has to be
// read before the loop, or the first coordinate would be used as the listener.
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
    // These are arguments two to seven; the listener index was the first.
    for (float& f : v) f = float(a.Real());
    Audio_SetListenerOrientation(l, v[0], v[1], v[2], v[3], v[4], v[5]);
}
QD_BUILTIN(F_AudioSetMasterGain) {
    BuiltinArgs a{args, argc};
    const int32_t l = a.Int();
    Audio_SetMasterGain(l, float(a.Real()));
}

// Runs under -noaudio too: the script is told that the recorder is not recording.
QD_BUILTIN(F_AudioStopRecording) { RValue_SetReal(&result, Audio_StopRecording(BuiltinArgs{args, argc}.Int())); }

// ---- sync groups, streams and the audio overlays ----
QD_BUILTIN(F_AudioCreateSyncGroup) {
    // Only a number above zero counts as true: 1 gives true, 0 and -1 give false. The new group's
    // id goes back as a real.
    RValue_SetReal(&result, Audio_CreateSyncGroup(BuiltinArgs{args, argc}.Int() > 0));
}
QD_BUILTIN(F_AudioDebug) {
    Audio_SetDebug(BuiltinArgs{args, argc}.Int() > 0);
    // The operation's result is not used. Setting the kind makes the script see a real here, with
    // the number result already held.
    result.kind = VALUE_REAL;
}

// Each row gives the script name, the handler and then two numbers. The first of the two agrees
// with the reads of each handler that takes arguments, such as 9 for audio_play_sound_at, so
// change both together. A new operation whose parameters are integers, floats, doubles or texts
// needs only a row with Call; wrap it in WhenAudioOn unless it must answer while audio is off.
const BuiltinRow kAudioEngineRows[] = {
    {"audio_listener_position", WhenAudioOn<F_AudioListenerPosition>, 3, 1},
    {"audio_listener_velocity", WhenAudioOn<F_AudioListenerVelocity>, 3, 1},
    {"audio_listener_orientation", WhenAudioOn<F_AudioListenerOrientation>, 6, 1},
    {"audio_emitter_position", WhenAudioOn<Call<Audio_EmitterSetPosition>>, 4, 1},
    {"audio_emitter_velocity", WhenAudioOn<Call<Audio_EmitterSetVelocity>>, 4, 1},
    {"audio_system", WhenAudioOn<Call<Audio_IsNewSystem>>, 0, 1},
    {"audio_emitter_create", WhenAudioOn<Call<Audio_CreateEmitter>>, 0, 1},
    {"audio_emitter_free", WhenAudioOn<Call<Audio_FreeEmitter>>, 1, 1},
    {"audio_play_sound", WhenAudioOn<Call<Audio_PlaySimpleSound>>, 3, 1},
    {"audio_play_sound_on", WhenAudioOn<Call<Audio_PlaySound>>, 4, 1},
    {"audio_play_sound_at", WhenAudioOn<F_AudioPlaySoundAt>, 9, 1},
    {"audio_falloff_set_model", WhenAudioOn<Call<Audio_SetFalloffModel>>, 1, 1},
    {"audio_stop_sound", WhenAudioOn<Call<Audio_StopSound>>, 1, 1},
    {"audio_pause_sound", WhenAudioOn<Call<Audio_PauseSound>>, 1, 1},
    {"audio_resume_sound", WhenAudioOn<Call<Audio_ResumeSound>>, 1, 1},
    {"audio_pause_all", WhenAudioOn<Call<Audio_PauseAll>>, 0, 1},
    {"audio_resume_all", WhenAudioOn<Call<Audio_ResumeAll>>, 0, 1},
    {"audio_is_playing", WhenAudioOn<Call<Audio_IsPlaying>>, 1, 1},
    {"audio_is_paused", WhenAudioOn<Call<Audio_IsPaused>>, 1, 1},
    {"audio_exists", WhenAudioOn<Call<Audio_Exists>>, 1, 1},
    {"audio_master_gain", WhenAudioOn<F_AudioMasterGain>, 1, 1},
    {"audio_emitter_exists", WhenAudioOn<Call<Audio_EmitterExists>>, 1, 1},
    {"audio_get_type", WhenAudioOn<Call<Audio_GetType>>, 1, 1},
    {"audio_emitter_gain", WhenAudioOn<F_AudioEmitterGain>, 2, 1},
    {"audio_emitter_pitch", WhenAudioOn<F_AudioEmitterPitch>, 2, 1},
    {"audio_emitter_falloff", WhenAudioOn<F_AudioEmitterFalloff>, 4, 1},
    {"audio_channel_num", WhenAudioOn<Call<Audio_SetChannelCount>>, 1, 1},
    {"audio_play_music", WhenAudioOn<F_AudioPlayMusic>, 2, 0},
    {"audio_stop_music", WhenAudioOn<F_AudioStopMusic>, 0, 1},
    {"audio_pause_music", WhenAudioOn<F_AudioPauseMusic>, 0, 1},
    {"audio_resume_music", WhenAudioOn<F_AudioResumeMusic>, 0, 1},
    {"audio_music_is_playing", WhenAudioOn<F_AudioMusicIsPlaying>, 0, 1},
    {"audio_music_gain", WhenAudioOn<F_AudioMusicGain>, 2, 1},
    {"audio_sound_gain", WhenAudioOn<Call<Audio_SetSoundGain>>, 3, 1},
    {"audio_sound_pitch", WhenAudioOn<Call<Audio_SetSoundPitch>>, 2, 1},
    {"audio_stop_all", WhenAudioOn<F_AudioStopAll>, 0, 1},
    {"audio_sound_length", WhenAudioOn<Call<Audio_GetSoundLength>>, 1, 1},
    {"audio_emitter_get_gain", WhenAudioOn<Call<Audio_EmitterGetGain>>, 1, 1},
    {"audio_emitter_get_pitch", WhenAudioOn<Call<Audio_EmitterGetPitch>>, 1, 1},
    {"audio_emitter_get_x", WhenAudioOn<F_AudioEmitterGetX>, 1, 1},
    {"audio_emitter_get_y", WhenAudioOn<F_AudioEmitterGetY>, 1, 1},
    {"audio_emitter_get_z", WhenAudioOn<F_AudioEmitterGetZ>, 1, 1},
    {"audio_emitter_get_vx", WhenAudioOn<F_AudioEmitterGetVx>, 1, 1},
    {"audio_emitter_get_vy", WhenAudioOn<F_AudioEmitterGetVy>, 1, 1},
    {"audio_emitter_get_vz", WhenAudioOn<F_AudioEmitterGetVz>, 1, 1},
    {"audio_listener_set_position", WhenAudioOn<F_AudioListenerSetPosition>, 4, 1},
    {"audio_listener_set_velocity", WhenAudioOn<F_AudioListenerSetVelocity>, 4, 1},
    {"audio_listener_set_orientation", WhenAudioOn<F_AudioListenerSetOrientation>, 7, 1},
    {"audio_listener_get_data", WhenAudioOn<Call<Audio_ListenerGetData>>, 1, 1},
    {"audio_set_master_gain", WhenAudioOn<F_AudioSetMasterGain>, 2, 1},
    {"audio_get_master_gain", WhenAudioOn<Call<Audio_GetMasterGain>>, 1, 1},
    {"audio_sound_get_gain", WhenAudioOn<Call<Audio_SoundGetGain>>, 1, 1},
    {"audio_sound_get_pitch", WhenAudioOn<Call<Audio_SoundGetPitch>>, 1, 1},
    {"audio_get_name", WhenAudioOn<Call<Audio_GetName>>, 1, 1},
    {"audio_sound_set_track_position", WhenAudioOn<Call<Audio_SetTrackPos>>, 2, 1},
    {"audio_sound_get_track_position", WhenAudioOn<Call<Audio_GetTrackPos>>, 1, 1},
    {"audio_group_load", WhenAudioOn<Call<AudioGroupTable_Load>>, 1, 0},
    {"audio_group_unload", WhenAudioOn<Call<Audio_UnloadGroup>>, 1, 0},
    {"audio_group_is_loaded", WhenAudioOn<Call<AudioGroupTable_IsLoaded>>, 1, 0},
    {"audio_group_load_progress", WhenAudioOn<Call<AudioGroupTable_LoadProgress>>, 1, 0},
    {"audio_group_name", WhenAudioOn<Call<AudioGroupTable_Name>>, 1, 0},
    {"audio_group_stop_all", WhenAudioOn<Call<Audio_StopGroup>>, 1, 0},
    {"audio_group_set_gain", WhenAudioOn<Call<Audio_SetGroupGain>>, 3, 0},
    {"audio_create_buffer_sound", WhenAudioOn<Call<Audio_CreateBufferSound>>, 6, 0},
    {"audio_free_buffer_sound", WhenAudioOn<Call<Audio_FreeBufferSound>>, 1, 0},
    {"audio_create_play_queue", WhenAudioOn<Call<Audio_CreatePlayQueue>>, 3, 0},
    {"audio_free_play_queue", WhenAudioOn<Call<Audio_FreePlayQueue>>, 1, 0},
    {"audio_queue_sound", WhenAudioOn<Call<Audio_QueueSound>>, 4, 0},
    {"audio_start_recording", WhenAudioOn<Call<Audio_StartRecording>>, 1, 0},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0},
    {"audio_get_recorder_count", WhenAudioOn<Call<Audio_GetRecorderCount>>, 0, 0},
    {"audio_get_recorder_info", WhenAudioOn<Call<Audio_GetRecorderInfo>>, 1, 0},
    {"audio_sound_get_listener_mask", WhenAudioOn<Call<Audio_SoundGetListenerMask>>, 1, 1},
    {"audio_sound_set_listener_mask", WhenAudioOn<Call<Audio_SoundSetListenerMask>>, 2, 1},
    {"audio_emitter_get_listener_mask", WhenAudioOn<Call<Audio_EmitterGetListenerMask>>, 1, 1},
    {"audio_emitter_set_listener_mask", WhenAudioOn<Call<Audio_EmitterSetListenerMask>>, 2, 1},
    {"audio_get_listener_mask", WhenAudioOn<Call<Audio_GetDefaultListenerMask>>, 0, 1},
    {"audio_set_listener_mask", WhenAudioOn<Call<Audio_SetDefaultListenerMask>>, 1, 1},
    {"audio_get_listener_info", WhenAudioOn<Call<Audio_GetListenerInfo>>, 1, 1},
    {"audio_get_listener_count", WhenAudioOn<Call<Audio_GetListenerCount>>, 0, 1},
    {"audio_create_sync_group", WhenAudioOn<F_AudioCreateSyncGroup>, 1, 0},
    {"audio_destroy_sync_group", WhenAudioOn<CallAnsweringReal<Audio_DestroySyncGroup>>, 1, 0},
    {"audio_play_in_sync_group", WhenAudioOn<Call<Audio_PlayInSyncGroup>>, 4, 0},
    {"audio_start_sync_group", WhenAudioOn<CallAnsweringReal<Audio_StartSyncGroup>>, 1, 0},
    {"audio_pause_sync_group", WhenAudioOn<CallAnsweringReal<Audio_PauseSyncGroup>>, 1, 0},
    {"audio_resume_sync_group", WhenAudioOn<CallAnsweringReal<Audio_ResumeSyncGroup>>, 1, 0},
    {"audio_stop_sync_group", WhenAudioOn<CallAnsweringReal<Audio_StopSyncGroup>>, 1, 0},
    {"audio_sync_group_get_track_pos", WhenAudioOn<Call<Audio_SyncGroupGetTrackPos>>, 1, 0},
    {"audio_sync_group_debug", WhenAudioOn<CallAnsweringReal<Audio_SetSyncGroupDebug>>, 1, 0},
    {"audio_sync_group_is_playing", WhenAudioOn<Call<Audio_SyncGroupIsPlaying>>, 1, 0},
    {"audio_create_stream", WhenAudioOn<Call<Audio_CreateStream>>, 1, 0},
    {"audio_destroy_stream", WhenAudioOn<Call<Audio_DestroyStream>>, 1, 0},
    {"audio_debug", WhenAudioOn<F_AudioDebug>, 1, 0},
};
}  // namespace

// The span points at the constant table, which lives as long as the program, so the caller may
// keep it and must not free it.
std::span<const BuiltinRow> AudioEngine_BuiltinRows() { return kAudioEngineRows; }
