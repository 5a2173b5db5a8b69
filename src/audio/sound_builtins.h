// The sound built-ins of the resource family: in new-audio mode they answer for asset sounds and the
// legacy operations do nothing; otherwise they work on the legacy sound table.
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_SoundExists);
QD_BUILTIN(F_SoundGetName);
QD_BUILTIN(F_SoundGetKind);
QD_BUILTIN(F_SoundGetPreload);
QD_BUILTIN(F_SoundDiscard);
QD_BUILTIN(F_SoundRestore);
QD_BUILTIN(F_SoundAdd);
QD_BUILTIN(F_SoundReplace);
QD_BUILTIN(F_SoundDelete);
