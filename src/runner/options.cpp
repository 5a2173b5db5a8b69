/*
 * Holds the game's options and fills them from the defaults, the OPTN chunk and options.ini.
 * ResetGameOptions sets the defaults, GameOptions_Read overlays either of two chunk layouts along
 * with the constant pairs, and ApplyOptionsIni changes a few runner settings unless the command
 * line already fixed them. The values live in one shared state record, with some passed straight
 * on to timing, the debug overlay or the script machine. Constant names and values are copies
 * owned here and must be freed before the record is overwritten.
 */
#include "runner/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "core/vm_exec.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "runner/gen8_header.h"
#include "runner/ini_file.h"
#include "core/timing.h"
#include "core/runner_flags.h"

using namespace asset;

namespace {
OptionsState g_Options;
}  // namespace

const GameOptions& Runner_GameOptions() { return g_Options.game; }
const OptionsState& Options_Get() { return g_Options; }
void Options_SetGame(const GameOptions& game) { g_Options.game = game; }
void Options_SetBits(uint32_t bits) { g_Options.game.bits = bits; }
void Options_SetBit(int n, bool on) { g_Options.game.SetBit(n, on); }
void Options_SetDrawColour(uint32_t colour) { g_Options.game.drawColour = colour; }

namespace {
// Null is copied as an empty text, so the result is a real block the caller has to free.
char* CopyText(const char* s) {
    const size_t n = s ? strlen(s) : 0;
    char* c = static_cast<char*>(QD_ALLOC(n + 1, false));
    if (n) memcpy(c, s, n);
    c[n] = 0;
    return c;
}

// Reads the constant pairs: "@@SleepMargin" and "@@DrawColour" are the runner's own and are
// counted out first; every other pair is copied, in file order.
bool ReadConstants(const AssetView& v, const ChunkContext& c, uint32_t countAt, uint32_t pairsAt) {
    if (uint64_t(countAt) + 4 > c.length) return false;
    const uint32_t count = LoadU32(c.body + countAt);
    // Dividing the remaining bytes by the pair size avoids the overflow that multiplying a large
    // count could cause.
    if (uint64_t(pairsAt) > c.length || count > (c.length - pairsAt) / optn::kConstantPairSize) return false;
    const uint8_t* pairs = c.body + pairsAt;
    int remaining = int(count);
    // This pass resolves both strings of each pair before the old constants are freed, so a bad
    // string leaves the old list in place. It also lets the second pass ignore the results of
    // String.
    for (uint32_t i = 0; i < count; ++i) {
        const char *name, *value;
        if (!v.String(LoadU32(pairs + 8 * i), &name) || !v.String(LoadU32(pairs + 8 * i + 4), &value)) return false;
        if (!name) continue;
        if (!strcmp(name, "@@SleepMargin")) {
            Timing_SetSleepMargin(value ? std::max(0, atoi(value)) : 0);  // negative reads as 0
            g_Options.sleepMarginFromGame = true;
            --remaining;
        } else if (!strcmp(name, "@@DrawColour")) {
            // Base 0 lets the prefix choose the radix: "0xFF" reads as 255, "255" as 255 and "010"
            // as 8.
            g_Options.game.drawColour = value ? uint32_t(strtoul(value, nullptr, 0)) : 0;
            // The colour drawing uses is the draw state's; this copy is the OPTN record's.
            g_Options.game.drawColourGiven = true;
            --remaining;
        }
    }
    GameOptions_FreeConstants();
    if (remaining <= 0) return true;
    GameOptions& o = g_Options.game;
    o.constantNames = static_cast<char**>(QD_ALLOC(sizeof(char*) * size_t(remaining), true));
    o.constantValues = static_cast<char**>(QD_ALLOC(sizeof(char*) * size_t(remaining), true));
    int n = 0;
    for (uint32_t i = 0; i < count && n < remaining; ++i) {
        const char *name, *value;
        v.String(LoadU32(pairs + 8 * i), &name);
        v.String(LoadU32(pairs + 8 * i + 4), &value);
        if (name && (!strcmp(name, "@@SleepMargin") || !strcmp(name, "@@DrawColour"))) continue;
        // A pair without a name was not counted out above, so it takes a slot here with an empty
        // name.
        o.constantNames[n] = CopyText(name);
        o.constantValues[n] = CopyText(value);
        // The version constants are stored as ordinary constants too; this only keeps their
        // numbers at hand.
        if (name && !strcmp(name, "VersionMajor")) o.versionMajor = value ? atoi(value) : 0;
        if (name && !strcmp(name, "VersionMinor")) o.versionMinor = value ? atoi(value) : 0;
        ++n;
    }
    o.constantCount = n;
    return true;
}

// The table value selects the target: one from 0 up to kBitCount is a bit number, others name a
// whole field, and unknown ones are ignored.
void SetFromOldWord(GameOptions& o, int8_t what, int32_t value) {
    if (what >= 0 && what < optn::kBitCount) {
        o.SetBit(what, value != 0);
        return;
    }
    switch (what) {
        case optn::kOldValueA: o.valueA = value; break;
        case optn::kOldWindowColour: o.windowColour = uint32_t(value); break;
        case optn::kOldColourDepth: o.colourDepth = value; break;
        case optn::kOldResolution: o.resolution = value; break;
        case optn::kOldFrequency: o.frequency = value; break;
        case optn::kOldValueB: o.valueB = value; break;
        case optn::kOldValueC: o.valueC = value; break;
        case optn::kOldValueD: o.valueD = value != 0; break;
        default: break;
    }
}

// Bits the newer layout stores (bit 23 only with bytecode version 5 or more; bit 19 never).
constexpr uint32_t kStoredBits = 0x0FF7FFFFu & ~(1u << 23);
}  // namespace

void GameOptions_FreeConstants() {
    GameOptions& o = g_Options.game;
    for (int i = 0; i < o.constantCount; ++i) {
        QD_FREE(o.constantNames[i]);
        QD_FREE(o.constantValues[i]);
    }
    QD_FREE(o.constantNames);
    QD_FREE(o.constantValues);
    // Nulling the arrays and zeroing the count lets this run again before a new list is stored
    // without freeing anything twice.
    o.constantNames = o.constantValues = nullptr;
    o.constantCount = 0;
}

void Options_ResetState() {
    // Must come first, since the fresh state overwrites the only pointers to the constants.
    GameOptions_FreeConstants();
    State_MakeFresh(&g_Options);
}

void ResetGameOptions() {
    GameOptions_FreeConstants();
    GameOptions& o = g_Options.game;
    // The newer-audio bit, bits 23 to 27 and the draw colour keep their values.
    const uint32_t kept = o.bits & ((1u << optn::kBitNewAudio) | (0x1Fu << 23));
    // 0x3F << 9 covers bits 9 to 14.
    uint32_t on = (1u << optn::kBitShowCursor) | (0x3Fu << 9) | (1u << 16) | (1u << 18);
    o.bits = kept | on;
    o.valueA = 100;
    o.drawColourGiven = false;
    o.windowColour = 0xFFFFFF;
    o.colourDepth = o.resolution = o.frequency = 0;
    o.valueB = o.valueC = 0;
    o.valueD = 255;
    // Dropped without a free, because GameOptions_Read stores the pointer it got from the asset
    // view and makes no copy.
    o.optionText = nullptr;
    // Error dialogs are on by default; a -noerrors of the command line still wins (Runner_NoErrors() is
    // left as the command line set it).
    o.errorDialogs = true;
    Runner_SetErrorsAlwaysFatal(false);
    g_Options.sleepMarginFromGame = false;
    o.versionMajor = o.versionMinor = 0;
}

// Two kinds of failure are kept apart. A return of false means the chunk is too short or holds a
// bad string or count; an unknown layout version returns true but sets *result to false, with the
// options untouched.
bool GameOptions_Read(const ChunkContext& c, bool* result) {
    if (result) *result = true;
    const AssetView v(c.file, c.fileSize);
    GameOptions& o = g_Options.game;
    if (c.length < 4) return false;
    const int bytecode = Runner_GeneralHeader().bytecodeVersion;
    // The sign of the first word tells the layouts apart: negative means the newer one with a
    // version, anything else the older list of words.
    if (LoadI32(c.body + optn::kMarker) < 0) {
        if (c.length < optn::kNewConstantCount) return false;
        if (LoadI32(c.body + optn::kVersion) != optn::kNewLayoutVersion) {
            if (result) *result = false;
            return true;
        }
        const char* text;
        if (!v.String(LoadU32(c.body + optn::kOptionText), &text)) return false;
        // Bits outside the mask keep their present values. Below bytecode 5 the mask is
        // 0x0F77FFFF, so bit 23 survives from before; from 5 on it is 0x0FF7FFFF and the chunk
        // decides.
        uint32_t mask = kStoredBits | (bytecode >= 5 ? (1u << 23) : 0u);
        const uint32_t bits = uint32_t(LoadU64(c.body + optn::kBits));
        o.bits = (o.bits & ~mask) | (bits & mask);
        o.valueA = LoadI32(c.body + optn::kValueA);
        o.windowColour = LoadU32(c.body + optn::kWindowColour);
        o.colourDepth = LoadI32(c.body + optn::kColourDepth);
        o.resolution = LoadI32(c.body + optn::kResolution);
        o.frequency = LoadI32(c.body + optn::kFrequency);
        o.valueB = LoadI32(c.body + optn::kValueB);
        o.valueC = LoadI32(c.body + optn::kValueC);
        o.optionText = text;
        o.valueD = LoadI32(c.body + optn::kValueD) != 0;
        if (!ReadConstants(v, c, optn::kNewConstantCount, optn::kNewConstants)) return false;
    } else {
        if (c.length < optn::kOldConstantCount + 4) return false;
        const char* text;
        if (!v.String(LoadU32(c.body + 4 * 26), &text)) return false;
        // sizeof gives the number of entries only while the table's elements are one byte wide.
        for (uint32_t w = 0; w < sizeof(optn::kOldWords); ++w) {
            if (w == optn::kOldBit23Word && bytecode < 5) continue;
            SetFromOldWord(o, optn::kOldWords[w], LoadI32(c.body + 4 * w));
        }
        // ResetGameOptions preserves bits 23 to 27, so without these two lines an older file would
        // inherit bits 24 and 25 from the game before it.
        o.SetBit(24, false);
        o.SetBit(25, false);
        o.optionText = text;
        if (!ReadConstants(v, c, optn::kOldConstantCount, optn::kOldConstants)) return false;
    }
    // Applied after both layouts so that the command line's window request beats the full-screen
    // bit in the file.
    if (Runner_StartupSettings().inAWindow) o.SetBit(optn::kBitFullScreen, false);
    Runner_SetErrorsAlwaysFatal(o.Bit(optn::kBitErrorsFatal));
    return true;
}

// ---- options.ini ------------------------------------------------------------------------------
int OptionsIni_ReadInt(const char* text) { return text ? atoi(text) : 0; }

namespace {
// The words match by exact case. "True" and "-3" give 1, while "true" goes to atoi, reads as 0 and
// gives 0.
int TruthOf(const char* text) {
    if (!text) return 0;
    if (!strcmp(text, "True")) return 1;
    if (!strcmp(text, "False")) return 0;
    return atoi(text) != 0;
}

// options.ini through the runner's INI document.
class IniFileSource : public OptionsIniSource {
public:
    explicit IniFileSource(const char* text) { ini_.OpenFromString(text ? text : ""); }
    const char* ReadString(const char* section, const char* key) override {
        return ini_.ReadString(section, key, nullptr);
    }

private:
    IniFile ini_;
};

// Borrows the document, which must outlive this object; IniFileSource above owns its own instead.
class IniFileRef : public OptionsIniSource {
public:
    explicit IniFileRef(IniFile& ini) : ini_(ini) {}
    const char* ReadString(const char* section, const char* key) override {
        return ini_.ReadString(section, key, nullptr);
    }

private:
    IniFile& ini_;
};
}  // namespace

// The caller owns the returned object.
OptionsIniSource* OptionsIni_FromText(const char* text) { return new IniFileSource(text); }

void ApplyOptionsIni(IniFile& ini) {
    IniFileRef ref(ini);
    // The argument is an OptionsIniSource, so this picks the overload below and does not call
    // itself.
    ApplyOptionsIni(ref);
}

void ApplyOptionsIni(OptionsIniSource& ini) {
    const StartupSettings& s = Runner_StartupSettings();
    if (const char* t = ini.ReadString("Windows", "VertexBufferMethod"); t && !s.vertexBufferGiven) {
        // A value outside 0 to 2 is ignored and the earlier method stays: "2" is taken, "3" is
        // not.
        const int m = OptionsIni_ReadInt(t);
        if (m >= 0 && m <= 2) g_Options.vertexBufferMethod = m;
    }
    if (const char* t = ini.ReadString("Windows", "AlternateSyncMethod"); t && !s.manualVsync)
        g_Options.alternateSync = OptionsIni_ReadInt(t) != 0;
    if (const char* t = ini.ReadString("Windows", "SleepMargin"); t && !s.sleepMarginGiven) {
        const int m = OptionsIni_ReadInt(t);
        Timing_SetSleepMargin(m < 0 ? 0 : m);
    }
    static const char* const kOrient[4] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                           "OrientPortraitFlipped"};
    // Unlike the settings above, a missing key is not skipped: it writes 0 over the earlier
    // orientation value.
    for (int i = 0; i < 4; ++i) g_Options.orientations[i] = TruthOf(ini.ReadString("DEFAULT", kOrient[i]));
    // Debug and Trace can only switch things on; zero or a missing key leaves the present state
    // alone.
    if (OptionsIni_ReadInt(ini.ReadString("DEFAULT", "Debug")) != 0) {
        DebugOverlay_SetFlags(OVERLAY_FPS);
        CommandLine_SetPhysicsAssertErrors(true);
    }
    if (OptionsIni_ReadInt(ini.ReadString("DEFAULT", "Trace")) != 0) VM_SetScriptTrace(true);
}

// "games/data.win" gives "games/options.ini" and a bare "data.win" gives "options.ini". The result
// is a memory-manager block that the caller releases with QD_FREE.
char* OptionsIni_PathFor(const char* gamePath) {
    std::string p = gamePath ? gamePath : "";
    size_t cut = p.rfind('/');
    const char* sep = "/";
    if (cut == std::string::npos) {
        cut = p.rfind('\\');
        sep = "\\";
    }
    std::string out = cut == std::string::npos ? std::string("options.ini") : p.substr(0, cut) + sep + "options.ini";
    return CopyText(out.c_str());
}
