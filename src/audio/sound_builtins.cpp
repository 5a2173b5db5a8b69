#include "audio/sound_builtins.h"

#include "audio/al/audio_settings.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"

QD_BUILTIN(F_SoundExists) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    RValue_SetReal(&result, (NewAudioMode() ? Audio_Exists(id) : Sound_Exists(id)) ? 1 : 0);
}

QD_BUILTIN(F_SoundGetName) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    RValue_SetString(&result, NewAudioMode() ? Audio_GetName(id) : Sound_GetName(id));
}

// Kind and preload come from the legacy table in both modes.
QD_BUILTIN(F_SoundGetKind) {
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, s ? s->kind : -1);
}

QD_BUILTIN(F_SoundGetPreload) {
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, s ? s->preload : 0);
}

// In new-audio mode the legacy operations below do nothing and leave the result undefined.
QD_BUILTIN(F_SoundDiscard) {
    if (NewAudioMode()) return;
    if (CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int())) s->Discard();
}

QD_BUILTIN(F_SoundRestore) {
    if (NewAudioMode()) return;
    if (CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int())) s->LoadHardware();
}

QD_BUILTIN(F_SoundAdd) {
    if (NewAudioMode()) return;
    RValue_SetReal(&result, Sound_Add(BuiltinArgs{args, argc}.Text(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Bool()));
}

QD_BUILTIN(F_SoundReplace) {
    if (NewAudioMode()) return;
    const int32_t id = BuiltinArgs{args, argc}.Int();
    const bool done = Sound_Exists(id) &&
                      Sound_Replace(id, BuiltinArgs{args, argc}.At(1).Text(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Bool());
    RValue_SetReal(&result, done ? 1 : 0);
}

QD_BUILTIN(F_SoundDelete) {
    if (NewAudioMode()) return;
    const int32_t id = BuiltinArgs{args, argc}.Int();
    if (!Sound_Exists(id)) {
        Error_Report("Trying to delete non-existing sound.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    RValue_SetReal(&result, Sound_Delete(id) ? 1 : 0);
}
