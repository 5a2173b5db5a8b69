// The legacy sound system's built-ins: sound_play and its kin on the legacy table (nothing with audio
// switched off or on the newer system), and CD audio with the multimedia command.
#pragma once
#include <span>

#include "core/builtin_handler.h"
#include "core/function_registry.h"

// The rows in the family's order.
std::span<const BuiltinRow> LegacySound_BuiltinRows();

// The CD handlers the action library registers as its own CD actions.
QD_BUILTIN(F_CdPresent);
QD_BUILTIN(F_CdPlaying);
QD_BUILTIN(F_CdPlay);
QD_BUILTIN(F_CdStop);
QD_BUILTIN(F_CdPause);
QD_BUILTIN(F_CdResume);
