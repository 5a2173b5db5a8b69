// Argument reading of the sprite_ and background_ built-ins: an argument that was not given reads as
// absent (0, false, no text) instead of reaching the typed getters, which refuse an unset argument.
#pragma once
#include <cstdint>

#include "core/value.h"
#include "core/value_convert.h"

namespace assetargs {
inline int32_t Int(const RValue* a, int argc, int i) { return i < argc ? QDGetInt32(a, i, argc) : 0; }
inline bool Flag(const RValue* a, int argc, int i) { return Int(a, argc, i) > 0; }
inline bool Bool(const RValue* a, int argc, int i) { return i < argc && QDGetBool(a, i, argc); }
inline float Float(const RValue* a, int argc, int i) { return i < argc ? QDGetFloat(a, i, argc) : 0.0f; }
inline const char* Text(const RValue* a, int argc, int i) { return i < argc ? QDGetString(a, i, argc) : nullptr; }
inline void Number(RValue& result, double v) { RValue_SetReal(&result, v); }
}  // namespace assetargs
