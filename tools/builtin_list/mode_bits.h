// The kinds of game whose built-ins and constants differ, numbered for tools/builtin_list's output: a
// kind is the sum of the bits its game file has. A name's set of kinds is a bit mask over those numbers.
#pragma once
#include <cstdint>

#include "runner/asset_format.h"

namespace builtinlist {
constexpr int kModeNewer = 1;          // GEN8 major version 2 or more
constexpr int kModeFormat800 = 2;      // a GEN8 header (GEN7 and GENL are the older format)
constexpr int kModeSteam = 4;          // the header's Steam flag
constexpr int kModeScriptObjects = 8;  // the header's script-object flag
constexpr int kModeCount = 16;
constexpr uint32_t kInfoSteam = asset::gen8::kInfoSteam;
constexpr uint32_t kInfoScriptObjects = asset::gen8::kInfoScriptObjects;

// The kind of a game with this header.
constexpr int ModeOf(int32_t majorVersion, bool gen8Tag, uint32_t infoFlags) {
    return (majorVersion >= 2 ? kModeNewer : 0) | (gen8Tag ? kModeFormat800 : 0) |
           ((infoFlags & kInfoSteam) ? kModeSteam : 0) | ((infoFlags & kInfoScriptObjects) ? kModeScriptObjects : 0);
}
}  // namespace builtinlist
