// The sound built-ins of the resource family: in new-audio mode they answer for asset sounds and the
// legacy operations do nothing; otherwise they work on the legacy sound table.
#pragma once
#include "core/builtin_handler.h"

#define QD_SOUND_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
QD_SOUND_BUILTIN(F_SoundExists); QD_SOUND_BUILTIN(F_SoundGetName); QD_SOUND_BUILTIN(F_SoundGetKind);
QD_SOUND_BUILTIN(F_SoundGetPreload); QD_SOUND_BUILTIN(F_SoundDiscard); QD_SOUND_BUILTIN(F_SoundRestore);
QD_SOUND_BUILTIN(F_SoundAdd); QD_SOUND_BUILTIN(F_SoundReplace); QD_SOUND_BUILTIN(F_SoundDelete);
#undef QD_SOUND_BUILTIN
