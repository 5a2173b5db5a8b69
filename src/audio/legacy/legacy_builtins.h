// The legacy sound system's built-ins: sound_play and its kin on the legacy table (nothing with audio
// switched off or on the newer system), and CD audio with the multimedia command.
#pragma once
#include <span>

#include "core/function_registry.h"

// The rows in the family's order.
std::span<const BuiltinRow> LegacySound_BuiltinRows();
