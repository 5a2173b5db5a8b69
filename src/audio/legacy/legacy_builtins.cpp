/*
 * Turns script calls such as sound_play and cd_track into calls on the legacy sound table and the
 * CD control, through the rows that LegacySound_BuiltinRows hands out. A typical sound handler
 * tests that the legacy system is in use, looks up the record of its index, makes sure the record
 * has a hardware slot and acts on that slot. One that finds the system off returns without setting
 * a result. The CD and command handlers make no such test and run on either audio system.
 */
#include "audio/legacy/legacy_builtins.h"

#include "audio/al/al_library.h"
#include "audio/legacy/cd_audio.h"
#include "audio/legacy/sound_table.h"
#include "core/builtin_handler.h"
#include "core/error_report.h"
#include "core/value.h"

namespace {
// ---- the legacy sound built-ins: nothing on the new audio system or with audio off ----
bool LegacyOff() { return Audio_SwitchedOff() || NewAudioMode(); }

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
    // Loads the sound into a slot if it has none yet, so a sound without preload gets its slot on
    // its first play.
    const int32_t slot = s->GetHardwareSlot();
    LegacySound_Play(s->fileName, slot, loop);
    // The record's volume is applied again on each play, which ends the effect of an earlier
    // sound_fade. For a music slot this sets the volume of the background music instead.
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
    // Uses the slot as it stands rather than GetHardwareSlot, so stopping a sound that was never
    // loaded does not load it; slot -1 is ignored by LegacySound_Stop.
    if (CSound* s = LegacySound(index)) LegacySound_Stop(s->fileName, s->hardwareSlot);
}
QD_BUILTIN(F_SoundStopAll) {
    if (!LegacyOff()) LegacySound_StopAll();
}
QD_BUILTIN(F_SoundIsPlaying) {
    if (LegacyOff()) return;
    // Looked up directly, not through LegacySound: a missing index answers 0 and reports no error.
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, s && LegacySound_IsPlaying(s->fileName, s->hardwareSlot) ? 1 : 0);
}
QD_BUILTIN(F_SoundVolume) {
    if (LegacyOff()) return;
    BuiltinArgs a{args, argc};
    CSound* s = LegacySound(a.Int());
    if (!s) return;
    // Kept in the record as well as sent to the slot, so later plays start from this volume.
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
    // The target goes to the slot only and the record keeps its own volume, to which the next
    // sound_play returns.
    LegacySound_SetVolume(s->GetHardwareSlot(), volume, ms);
}
QD_BUILTIN(F_SoundGlobalVolume) {
    if (LegacyOff()) return;
    // Only stores the factor. A sound already playing takes it up when its slot's volume is next
    // changed by a fade step or when it is played again.
    LegacySound_SetGlobalVolume(BuiltinArgs{args, argc}.Float());
}
// Accepts the call and leaves its arguments unread, so scripts that use these names keep running.
QD_BUILTIN(F_SoundNoEffect) {}
// Reads the index, reports a missing sound and makes sure the sound has its hardware slot; the other
// arguments change nothing on this system.
void LookupOnly(BuiltinArgs a, int32_t otherArgs) {
    CSound* s = LegacySound(a.Int());
    if (!s) return;
    // The remaining arguments are read in order and their values dropped.
    for (int32_t i = 0; i < otherArgs; ++i) a.Real();
    s->GetHardwareSlot();
}
QD_BUILTIN(F_SoundLookupOnly) {
    if (LegacyOff()) return;
    // The count comes from the call, so one handler serves built-ins of different lengths:
    // sound_effect_chorus with 8 arguments reads the index and then 7 more.
    LookupOnly(BuiltinArgs{args, argc}, argc - 1);
}
// These three test only that audio is off, so on the new system they report every index missing.
QD_BUILTIN(F_Sound3dLookupOnly) {
    if (Audio_SwitchedOff()) return;
    LookupOnly(BuiltinArgs{args, argc}, argc - 1);
}

}  // namespace

// ---- CD audio and the command interface ----
// The drag-and-drop actions on the CD run these same handlers.
QD_BUILTIN(F_CdPresent) { RValue_SetReal(&result, Cd_Present() ? 1 : 0); }
QD_BUILTIN(F_CdPlaying) { RValue_SetReal(&result, Cd_Playing() ? 1 : 0); }
QD_BUILTIN(F_CdPlay) {
    BuiltinArgs a{args, argc};
    // Declarators are evaluated from left to right, so the first argument is read before the
    // second. Two reads placed inside the call to Cd_Play would have no fixed order.
    const int32_t first = a.Int(), last = a.Int();
    Cd_Play(first, last);
}
QD_BUILTIN(F_CdStop) { Cd_Stop(); }
QD_BUILTIN(F_CdPause) { Cd_Pause(); }
QD_BUILTIN(F_CdResume) { Cd_Resume(); }

namespace {
// From here on the CD handlers are reached only through the table below, so they stay local. Those
// above are declared in the header for the action library and need external linkage.
QD_BUILTIN(F_CdInit) { Cd_Init(); }
QD_BUILTIN(F_CdNumber) { RValue_SetReal(&result, Cd_Number()); }
QD_BUILTIN(F_CdPaused) { RValue_SetReal(&result, Cd_Paused() ? 1 : 0); }
QD_BUILTIN(F_CdTrack) { RValue_SetReal(&result, Cd_Track()); }
QD_BUILTIN(F_CdLength) { RValue_SetReal(&result, Cd_Length()); }
QD_BUILTIN(F_CdTrackLength) { RValue_SetReal(&result, Cd_TrackLength(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(F_CdPosition) { RValue_SetReal(&result, Cd_Position()); }
QD_BUILTIN(F_CdTrackPosition) { RValue_SetReal(&result, Cd_TrackPosition()); }
QD_BUILTIN(F_CdSetPosition) { Cd_SetPosition(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_CdSetTrackPosition) { Cd_SetTrackPosition(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_CdOpenDoor) { Cd_OpenDoor(); }
QD_BUILTIN(F_CdCloseDoor) { Cd_CloseDoor(); }
// The command text goes to the command interface untouched and its reply comes back; nothing here reads
// the text.
QD_BUILTIN(F_MciCommand) {
    const char* command = BuiltinArgs{args, argc}.Text();
    // Leaves room for 255 characters and the terminator, which Cd_Command writes whatever the
    // device answers.
    char reply[256];
    Cd_Command(command, reply, int(sizeof reply));
    RValue_SetString(&result, reply);
}

// Each row ties a script name to its handler and argument count. Several names may share a
// handler, so a change to F_SoundLookupOnly reaches sound_pan, the effect built-ins and
// sound_3d_set_sound_position together.
const BuiltinRow kLegacySoundRows[] = {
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
};
}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const BuiltinRow> LegacySound_BuiltinRows() { return kLegacySoundRows; }
