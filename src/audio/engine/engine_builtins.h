// The audio_* built-ins of the newer audio system. Every handler but audio_stop_recording does nothing
// under -noaudio: it returns before reading an argument and leaves its result undefined.
#pragma once
#include <span>

#include "core/function_registry.h"

// The rows in the family's order.
std::span<const BuiltinRow> AudioEngine_BuiltinRows();
