#include "audio/sound_builtins.h"

#include "audio/sound_table.h"
#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"

namespace {
int32_t Id(RValue* a, int argc) { return QDGetInt32(a, 0, argc); }
}  // namespace

void F_SoundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    const int32_t id = Id(a, argc);
    RValue_SetReal(&result, (NewAudioMode() ? Audio_Exists(id) : Sound_Exists(id)) ? 1 : 0);
}

void F_SoundGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    const int32_t id = Id(a, argc);
    RValue_SetString(&result, NewAudioMode() ? Audio_GetName(id) : Sound_GetName(id));
}

// Kind and preload come from the legacy table in both modes.
void F_SoundGetKind(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    const CSound* s = Sound_Get(Id(a, argc));
    RValue_SetReal(&result, s ? s->kind : -1);
}

void F_SoundGetPreload(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    const CSound* s = Sound_Get(Id(a, argc));
    RValue_SetReal(&result, s ? s->preload : 0);
}

// In new-audio mode the legacy operations below do nothing and leave the result undefined.
void F_SoundDiscard(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
    if (NewAudioMode()) return;
    if (CSound* s = Sound_Get(Id(a, argc))) s->Discard();
}

void F_SoundRestore(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
    if (NewAudioMode()) return;
    if (CSound* s = Sound_Get(Id(a, argc))) s->LoadHardware();
}

void F_SoundAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    if (NewAudioMode()) return;
    RValue_SetReal(&result, Sound_Add(QDGetString(a, 0, argc), QDGetInt32(a, 1, argc), QDGetBool(a, 2, argc)));
}

void F_SoundReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    if (NewAudioMode()) return;
    const int32_t id = Id(a, argc);
    const bool done = Sound_Exists(id) &&
                      Sound_Replace(id, QDGetString(a, 1, argc), QDGetInt32(a, 2, argc), QDGetBool(a, 3, argc));
    RValue_SetReal(&result, done ? 1 : 0);
}

void F_SoundDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* a) {
    if (NewAudioMode()) return;
    const int32_t id = Id(a, argc);
    if (!Sound_Exists(id)) {
        Error_Report("Trying to delete non-existing sound.", false);
        RValue_SetReal(&result, 0);
        return;
    }
    RValue_SetReal(&result, Sound_Delete(id) ? 1 : 0);
}
