/*
 * Runs the sound calls of game scripts in two layers: the handlers in the unnamed namespace each
 * hold one system's form, and the F_ handlers below pair them through BySoundSystem, which picks
 * by NewAudioMode() at the moment of the call. The kind and preload queries skip that choice.
 * Lookups rely on the table functions to turn down a missing index.
 */
#include "audio/sound_builtins.h"

#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_system.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"

namespace {
// ---- each system's form ----
QD_BUILTIN(ExistsNew) { RValue_SetReal(&result, Audio_Exists(BuiltinArgs{args, argc}.Int()) ? 1 : 0); }
QD_BUILTIN(ExistsLegacy) { RValue_SetReal(&result, Sound_Exists(BuiltinArgs{args, argc}.Int()) ? 1 : 0); }
QD_BUILTIN(NameNew) { RValue_SetString(&result, Audio_GetName(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(NameLegacy) { RValue_SetString(&result, Sound_GetName(BuiltinArgs{args, argc}.Int())); }

// The legacy operations below do nothing in new-audio mode and leave the result undefined.
QD_BUILTIN(DiscardLegacy) {
    if (CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int())) s->Discard();
}

QD_BUILTIN(RestoreLegacy) {
    // The slot that LoadHardware gives back is dropped, so the caller cannot tell a restored sound
    // from a record with nothing to play.
    if (CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int())) s->LoadHardware();
}

QD_BUILTIN(AddLegacy) {
    RValue_SetReal(&result, Sound_Add(BuiltinArgs{args, argc}.Text(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Bool()));
}

QD_BUILTIN(ReplaceLegacy) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    // The existence test comes first: for a missing index the file, kind and preload arguments are
    // not read and the answer is 0.
    const bool done = Sound_Exists(id) &&
                      Sound_Replace(id, BuiltinArgs{args, argc}.At(1).Text(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Bool());
    RValue_SetReal(&result, done ? 1 : 0);
}

QD_BUILTIN(DeleteLegacy) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    // Tested here so that a missing index is reported, whereas replacing one quietly gives 0.
    if (!Sound_Exists(id)) {
        Error_Report("Trying to delete non-existing sound.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    RValue_SetReal(&result, Sound_Delete(id) ? 1 : 0);
}
}  // namespace

QD_BUILTIN(F_SoundExists) { BySoundSystem<ExistsNew, ExistsLegacy>(result, self, other, argc, args); }
QD_BUILTIN(F_SoundGetName) { BySoundSystem<NameNew, NameLegacy>(result, self, other, argc, args); }

// Kind and preload come from the legacy table in both modes.
QD_BUILTIN(F_SoundGetKind) {
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    // A fresh record also starts with kind -1, so this answer alone does not prove that the sound
    // is missing.
    RValue_SetReal(&result, s ? s->kind : -1);
}

QD_BUILTIN(F_SoundGetPreload) {
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, s ? s->preload : 0);
}

QD_BUILTIN(F_SoundDiscard) { BySoundSystem<SoundSystem_NoEffect, DiscardLegacy>(result, self, other, argc, args); }
QD_BUILTIN(F_SoundRestore) { BySoundSystem<SoundSystem_NoEffect, RestoreLegacy>(result, self, other, argc, args); }
QD_BUILTIN(F_SoundAdd) { BySoundSystem<SoundSystem_NoEffect, AddLegacy>(result, self, other, argc, args); }
QD_BUILTIN(F_SoundReplace) { BySoundSystem<SoundSystem_NoEffect, ReplaceLegacy>(result, self, other, argc, args); }
QD_BUILTIN(F_SoundDelete) { BySoundSystem<SoundSystem_NoEffect, DeleteLegacy>(result, self, other, argc, args); }
