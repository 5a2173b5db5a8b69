/*
 * Turns the general header chunk into one shared state record in two passes. ScanGeneralHeader
 * works out the facts start-up needs, and ApplyGeneralHeader later reads the same body again and
 * adds the ids and the game speed. Both fill a copy through ReadCommon and store it only on
 * success, so a refused chunk leaves the stored header as it was. The body and the room order stay
 * pointers into the chunk's bytes, which must outlive their use.
 */
#include "runner/gen8_header.h"
#include "core/run_state.h"

#include <cstring>

#include "core/fresh_state.h"

#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "core/run_state.h"

using namespace asset;

namespace {
GeneralHeaderState g_HeaderState;

// Checks the body against its version and reads the fields both passes share.
bool ReadCommon(const ChunkContext& c, GeneralHeader& h) {
    const AssetView file(c.file, c.fileSize);
    // The smallest layout is checked first because the version byte itself must lie inside the
    // body before it can be read.
    if (c.length < gen8::FixedFieldsEnd(0)) return false;
    const uint8_t* b = c.body;
    const int v = b[gen8::kBytecodeVersion];
    const int32_t major = gen8::HasNameAndMajor(v) ? LoadI32(b + gen8::kMajorVersion) : 0;
    if (gen8::FixedFieldsEnd(v) > c.length) return false;
    const gen8::RoomOrderPlace place = gen8::RoomOrderAt(v);
    // Widened to 64 bits so the sum cannot wrap. The count must lie inside the body before it is
    // read, and RequiredLength then takes it into the full length check.
    if (uint64_t(place.count) + 4 > c.length) return false;
    const uint32_t rooms = LoadU32(b + place.count);
    if (gen8::RequiredLength(v, major, rooms) > c.length) return false;

    h.body = b;
    h.length = c.length;
    h.debuggerDisabled = b[gen8::kDebuggerDisabled];
    h.bytecodeVersion = v;
    h.gameId = LoadU32(b + gen8::kGameId);
    if (!file.String(LoadU32(b + gen8::kDisplayName), &h.displayName) ||
        !file.String(LoadU32(b + gen8::kConfigName), &h.configName))
        return false;
    h.majorVersion = major;
    h.gameName = nullptr;
    if (gen8::HasNameAndMajor(v) && !file.String(LoadU32(b + gen8::kGameName), &h.gameName)) return false;
    // This text is only checked: a broken reference refuses the header, and the string itself is
    // dropped.
    if (v >= 10) {
        const char* reserved;
        if (!file.String(LoadU32(b + gen8::kReservedString), &reserved)) return false;
    }
    if (v >= 8) {
        h.windowWidth = LoadI32(b + gen8::kWindowWidth);
        h.windowHeight = LoadI32(b + gen8::kWindowHeight);
        h.infoFlags = LoadU32(b + gen8::kInfoFlags);
        // Done in both passes, since the second reads the flags from the body again and would
        // bring full screen back.
        if (Runner_StartupSettings().inAWindow) h.infoFlags &= ~gen8::kInfoFullScreen;
    }
    h.roomOrderCount = rooms;
    h.roomOrder = b + place.list;
    return true;
}
}  // namespace

const GeneralHeader& Runner_GeneralHeader() { return g_HeaderState.header; }
bool Runner_NewerMode() { return g_HeaderState.newerMode; }
int Runner_HeaderFormat() { return g_HeaderState.headerFormat; }
bool Runner_NewBytecode() { return g_HeaderState.newBytecode; }
bool Runner_SteamMode() { return g_HeaderState.steamMode; }
void GeneralHeader_SetNewerMode(bool newer) { g_HeaderState.newerMode = newer; }
void GeneralHeader_SetHeaderFormat(int format) { g_HeaderState.headerFormat = format; }
void GeneralHeader_SetSteamMode(bool steam) { g_HeaderState.steamMode = steam; }
// Leaves newBytecode as it is; the two passes derive that from the version.
void GeneralHeader_SetBytecodeVersion(int version) { g_HeaderState.header.bytecodeVersion = version; }
void GeneralHeader_SetGameId(uint32_t id) { g_HeaderState.header.gameId = id; }
void GeneralHeader_SetInfoFlags(uint32_t flags) { g_HeaderState.header.infoFlags = flags; }
void GeneralHeader_SetDebuggerDisabled(bool disabled) { g_HeaderState.header.debuggerDisabled = disabled ? 1 : 0; }
void GeneralHeader_SetDisplayName(const char* name) { g_HeaderState.header.displayName = name; }

// Gives 0 past the end or without a room order, which the caller cannot tell from room index 0.
uint32_t GeneralHeader_RoomOrder(uint32_t n) {
    const GeneralHeader& h = g_HeaderState.header;
    return (h.roomOrder && n < h.roomOrderCount) ? LoadU32(h.roomOrder + 4 * n) : 0;
}

bool ScanGeneralHeader(const ChunkContext& c) {
    GeneralHeader h = g_HeaderState.header;
    if (!ReadCommon(c, h)) return false;
    const uint8_t* b = c.body;
    const int v = h.bytecodeVersion;
    h.kept104 = v >= 11 ? LoadU64(b + gen8::kKept104) : 0;
    // Versions below 12 have no such field and get every bit set.
    h.featureBits = v >= 12 ? LoadU64(b + gen8::kFeatureBits) : ~0ull;
    h.steamAppId = v >= 13 ? LoadU32(b + gen8::kSteamAppId) : 0;
    h.kept124 = v >= 14 ? LoadU32(b + gen8::kKept124) : 0;
    g_HeaderState.header = h;
    // The older header kinds are known here already, so the built-ins registered right after this
    // pass see the format they are registered for.
    g_HeaderState.headerFormat = c.tag == asset::kTagGEN8 ? 800 : 700;
    g_HeaderState.newBytecode = v >= kNewBytecodeVersion;
    // Derived in this pass alone: ApplyGeneralHeader sets neither the newer mode nor the Steam
    // mode again.
    g_HeaderState.newerMode = h.majorVersion >= 2;
    g_HeaderState.steamMode = (h.infoFlags & gen8::kInfoSteam) || Runner_StartupSettings().steam || Runner_LaunchedByPlayer();
    return true;
}

bool ApplyGeneralHeader(const ChunkContext& c) {
    GeneralHeader h = g_HeaderState.header;
    if (!ReadCommon(c, h)) return false;
    const uint8_t* b = c.body;
    std::memcpy(h.gameIdExtra, b + gen8::kGameIdExtra, gen8::kGameIdExtraSize);
    h.lastInstanceId = LoadU32(b + gen8::kLastInstanceId);
    h.lastTileId = LoadU32(b + gen8::kLastTileId);
    // The game speed exists only in a newer-mode header of version 14 or later; otherwise the frame
    // timer keeps the speed it had.
    h.hasGameSpeed = gen8::HasGameSpeed(h.bytecodeVersion, h.majorVersion);
    if (h.hasGameSpeed) {
        // The offset depends on the number of rooms, so it uses the count ReadCommon has just
        // checked.
        h.gameSpeed = LoadF32(b + gen8::GameSpeedAt(h.roomOrderCount));
        Run_SetGameSpeed(double(h.gameSpeed));
    }
    g_HeaderState.header = h;
    g_HeaderState.newBytecode = h.bytecodeVersion >= kNewBytecodeVersion;
    return true;
}

bool ApplyLegacyGeneralHeader(const ChunkContext& c) {
    // Set first, so the format is 700 even when the body is then refused.
    g_HeaderState.headerFormat = 700;
    return ApplyGeneralHeader(c);
}

void GeneralHeader_Reset() { State_MakeFresh(&g_HeaderState); }
