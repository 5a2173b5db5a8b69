// The work behind the platform family's built-ins that is not argument handling: the pause flags, the
// language table, the address rewriting and its safety check, the Base64 and UTF-16 forms, and the
// pending achievement list with its file.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/crc_base64.h"
#include "core/memory_manager.h"
#include "families/platform_register.h"
#include "lib/utf8.h"
#include "platform/os/os_env.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace platform_services {
// Answers the platform questions that need real work and keeps the two pieces of state behind
// them, the pause flags and the pending achievements, in one g_state. A pause travels from
// Platform_RegisterPauseEvent through Platform_Step to Platform_IsPaused. An achievement goes
// through Add into the list, and Save rewrites the whole file from that list; Load fills the list
// only while it is empty, so it belongs before the first Add. The language, address, Base64 and
// UTF-16 functions leave g_state alone and can be called in any order.
struct State {
    // Set by a deactivation and cleared by the Platform_Step that takes it up; several
    // deactivations between two steps count as one.
    bool pausePending = false;
    bool paused = false;
    // Kept in the order of adding, which is also the order of the records in the file.
    std::vector<AchievementEntry> pending;
};
State g_state;

// The language codes of the platform's table (a Windows primary-language number each).
const char* const kLanguages[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn", "br", "bg", "ku", "chr", "ca",
    "zh", "co", "hr", "cs", "da", "prs", "dv", "nl", "en", "et", "fo", "fil", "fi", "fr", "fy", "gl", "ka",
    "de", "el", "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig", "id", "iu", "ga", "xh", "zu", "it",
    "ja", "kn", "kk", "kh", "qut", "rw", "kok", "ko", "ky", "lo", "lv", "lt", "dsb", "lb", "mk", "ms", "ml",
    "mt", "mi", "arn", "mr", "moh", "mn", "ne", "no", "oc", "or", "ps", "pl", "pt", "ff", "pa", "quz", "ro",
    "rm", "ru", "sah", "smn", "sa", "nso", "tn", "si", "sk", "sl", "es", "sw", "sv", "syr", "tg", "tzm", "ta",
    "tt", "te", "th", "bo", "ti", "tr", "tk", "uk", "ur", "ug", "uz", "vi", "cy", "wo", "ii", "yo"};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// True when path names something inside folder (compared after both are made canonical, so ".." and
// links cannot lead out of it).
bool Inside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    // canonical fails for a path that does not exist, so a missing file counts as outside.
    const std::filesystem::path realPath = std::filesystem::canonical(path, error);
    if (error) return false;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, error);
    if (error) return false;
    const std::string p = realPath.string(), f = realFolder.string();
    // The character after the prefix must be a '/', otherwise "/a/save2/x" would pass as inside
    // "/a/save". The root folder is an exception because its own text already ends in the slash.
    // The folder itself counts as inside.
    return p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == '/' || f == "/");
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace platform_services

using platform_services::g_state;

void Platform_RegisterPauseEvent() { g_state.pausePending = true; }

// A deactivation before step 1 makes paused true in step 1, and step 2 takes it back unless
// another one has arrived. The pending flag is tested first, so a fresh pause extends the old one
// instead of ending it.
void Platform_Step() {
    if (g_state.pausePending) {
        DebugConsole()->Output("Pause event has been registered for this frame\n");
        g_state.paused = true;
        g_state.pausePending = false;
    } else if (g_state.paused) {
        DebugConsole()->Output("Pause event has been unregistered\n");
        g_state.paused = false;
    }
}

bool Platform_IsPaused() { return g_state.paused; }

void Platform_ResetState() { State_MakeFresh(&g_state); }

// The comparison is exact and case-sensitive: "en" is known, "EN" and "en-US" are not.
bool Platform_IsKnownLanguage(const std::string& code) {
    for (const char* known : platform_services::kLanguages)
        if (code == known) return true;
    return false;
}

std::string Platform_GetLanguageCode() {
    const std::string code = OS_LocaleLanguage();
    return Platform_IsKnownLanguage(code) ? code : "--";
}

std::string Platform_GetRegionCode() { return OS_LocaleRegion(); }

std::string Platform_RewriteUrl(const std::string& address) {
    std::string s = address;
    for (char& c : s)
        if (c == '\\') c = '/';
    // The search runs after the backslashes are turned, so "a\\/b" in mixed slashes collapses too.
    size_t at = s.find("//");
    while (at != std::string::npos) {
        // The test for position 0 comes first because there is no character before it to read.
        // After an erase the search resumes at the same position, since a third slash may have
        // moved up: "a///b" becomes "a//b", then "a/b".
        if (at == 0 || s[at - 1] != ':') {
            s.erase(at, 1);
            at = s.find("//", at);
        } else {
            at = s.find("//", at + 1);
        }
    }
    return s;
}

bool Platform_UrlAllowed(const std::string& address) {
    using platform_services::StartsWithNoCase;
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://") ||
        StartsWithNoCase(address, "mailto:"))
        return true;
    if (!StartsWithNoCase(address, "file:/")) return false;
    const std::string path = address.substr(5);  // keeps the path's own leading '/'
    return platform_services::Inside(path, LoadSave_SaveFolder()) ||
           platform_services::Inside(path, LoadSave_BundleFolder());
}

// Each character gives its low 16 bits as two bytes, so U+20AC becomes AC 20. No terminator is
// added, and null gives an empty result like "".
std::vector<uint8_t> Platform_Utf16Bytes(const char* text) {
    std::vector<uint8_t> out;
    const char* p = text ? text : "";
    while (*p) {
        // The decoder moves p forward itself; the loop has no other step.
        const uint32_t c = UTF8_DecodeChar(&p);
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return out;
}

std::string Platform_Base64Encode(const char* text, size_t length) {
    // Every started group of three bytes takes four characters, plus one spare byte that the
    // resize below cuts off: 5 bytes need 8 characters, so 9 are reserved.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    Base64_Encode(text, static_cast<int64_t>(length), out.data());
    out.resize(out.size() - 1);
    return out;
}

namespace platform_services {
// The alphabet's values; -1 for every other byte ('=' included).
struct Base64Table {
    int8_t value[256];
    Base64Table() {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // Filling with the byte 0xFF makes every int8_t entry -1, which no alphabet value (0 to
        // 63) can equal.
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    }
};
// Built during static initialisation, so no static object of another source file should decode in
// its constructor.
const Base64Table kBase64;
}  // namespace platform_services

// The runner's decoding (up to the first '=' or byte outside the alphabet, a last group of two or three
// characters giving one or two bytes), by whole groups through a table: the built-in decodes texts of
// many megabytes.
std::string Platform_Base64Decode(const char* text) {
    const int8_t* table = platform_services::kBase64.value;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    // text must not be null. Whole groups give three bytes per four characters and a last partial
    // group at most two, so the 3 extra bytes cover the rounding.
    std::string out(std::strlen(text) * 3 / 4 + 3, '\0');
    char* o = out.data();
    // Each character is looked at only after the one before it was in the alphabet, so the terminator
    // (outside it) is never passed.
    for (;;) {
        // "TWE=" gives 19, 22 and 4: the first two make 77 ('M'), the next step makes 97 ('a'),
        // and '=' ends the loop with "Ma". A single leftover character gives no byte.
        const int a = table[p[0]];
        if (a < 0) break;
        const int b = table[p[1]];
        if (b < 0) break;
        *o++ = static_cast<char>((a << 2 | b >> 4) & 0xFF);
        const int c = table[p[2]];
        if (c < 0) break;
        *o++ = static_cast<char>(((b & 15) << 4 | c >> 2) & 0xFF);
        const int d = table[p[3]];
        if (d < 0) break;
        *o++ = static_cast<char>(((c & 3) << 6 | d) & 0xFF);
        p += 4;
    }
    // The result is a text: decoded data ends at its first zero byte.
    const size_t length = static_cast<size_t>(o - out.data());
    const void* zero = std::memchr(out.data(), 0, length);
    out.resize(zero ? static_cast<size_t>(static_cast<const char*>(zero) - out.data()) : length);
    return out;
}

// ---- the pending achievement list ----

const char* Platform_GetPlayerId() { return "player"; }

namespace {
std::string AchievementFileName() { return std::string(Platform_GetPlayerId()) + "achievementcache.dat"; }
}  // namespace

// A record takes the name's length plus 9 bytes: 4 for the type, 1 for the terminator and 4 for
// the value, so "win" takes 12. Parse must be changed together with this layout.
std::vector<uint8_t> AchievementCache_Serialise(const std::vector<AchievementEntry>& entries) {
    std::vector<uint8_t> out;
    for (const AchievementEntry& e : entries) {
        platform_services::Put32(out, static_cast<uint32_t>(e.type));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        out.insert(out.end(), e.value, e.value + 4);
    }
    return out;
}

std::vector<AchievementEntry> AchievementCache_Parse(const uint8_t* data, size_t size) {
    std::vector<AchievementEntry> entries;
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) break;
        AchievementEntry e{};
        // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
        // shifted by 24 does not fit an int.
        e.type = static_cast<int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                      static_cast<uint32_t>(data[at + 3]) << 24);
        const uint8_t* name = data + at + 4;
        // The search is limited to the bytes left, so a name without its terminator cannot lead
        // past the data.
        const void* end = std::memchr(name, 0, size - at - 4);
        if (!end) break;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - name);
        // The subtraction cannot wrap: the terminator was found within the bytes after the type,
        // so length + 1 is at most size - at - 4.
        if (size - at - 4 - length - 1 < 4) break;
        e.name.assign(reinterpret_cast<const char*>(name), length);
        std::memcpy(e.value, name + length + 1, 4);
        entries.push_back(std::move(e));
        at += length + 9;
    }
    return entries;
}

bool AchievementCache_Save() {
    const std::vector<uint8_t> bytes = AchievementCache_Serialise(g_state.pending);
    // An empty list passes size 0, and data() may then be null.
    return LoadSave_WriteSaveFile(AchievementFileName().c_str(), bytes.data(), bytes.size());
}

bool AchievementCache_Add(int32_t type, const char* name, const uint8_t value[4]) {
    // With 2048 entries one more is still accepted; from 2049 on an add is refused.
    if (g_state.pending.size() > kAchievementCacheLimit) return false;
    AchievementEntry e{};
    e.type = type;
    e.name = name ? name : "";
    std::memcpy(e.value, value, 4);
    g_state.pending.push_back(std::move(e));
    // The entry stays in the list when the save fails, so false does not mean it was dropped: the
    // next successful save writes it as well.
    return AchievementCache_Save();
}

void AchievementCache_Load() {
    // Entries already in memory win over the file; reading it on top of them would double those
    // that were saved.
    if (!g_state.pending.empty()) return;
    uint32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile(AchievementFileName().c_str(), &size);
    if (!data) return;
    std::vector<AchievementEntry> entries = AchievementCache_Parse(data, size);
    // Parse has copied the names and values, so the buffer can go before the entries are used.
    QD_FREE(data);
    // The same 2049 that Add can reach; the later records are the ones dropped.
    if (entries.size() > kAchievementCacheLimit + 1) entries.resize(kAchievementCacheLimit + 1);
    g_state.pending = std::move(entries);
}

// This is the live list, not a copy: an Add, Load or Clear while a caller walks it invalidates the
// iterators.
const std::vector<AchievementEntry>& AchievementCache_Entries() { return g_state.pending; }

// What follows decides the file's fate: a Load brings the saved entries back, a Save empties the
// file.
void AchievementCache_Clear() { g_state.pending.clear(); }
