/*
 * Turns controller-mapping text into a linked list of mappings and finds the one for a device by
 * GUID. Text arrives from a file or a buffer, is cut into lines, and each line becomes one heap
 * node pushed on the front of a shared list. Lookups walk that list from the front, so a mapping
 * parsed later hides an earlier one with the same GUID and platform. The list owns its nodes; the
 * pointers handed out stay valid until Mapping_FreeAll.
 */
#include "input/gamepad_mapping.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "runner/save_area.h"

// A name's position is its control number and its index in a mapping's bindings, so the order must
// agree with the numbering in the header.
const char* const kMappingControlNames[kMappingControlCount] = {
    "a",        "b",         "x",          "y",      "leftshoulder", "rightshoulder", "lefttrigger",
    "righttrigger", "guide", "start",      "leftstick", "rightstick", "dpup",         "dpdown",
    "dpleft",   "dpright",   "leftx",      "lefty",  "rightx",       "righty",        "back"};

namespace {
SGamepadMapping* g_head = nullptr;

bool SameText(std::string_view a, const char* b) {
    // The view has no terminator, so its length is compared first. This also keeps the key "b"
    // from matching "back".
    const size_t n = strlen(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

int ControlNumber(std::string_view key) {
    for (int i = 0; i < kMappingControlCount; ++i)
        if (SameText(key, kMappingControlNames[i])) return i;
    return -1;
}

// The decimal number at the start of the text (0 when none), as atoi reads it; a number too large for
// an int stops at the int's limit (the mapping text is outside input).
int Number(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    int64_t n = 0;
    // One more than INT_MAX, the magnitude of INT_MIN, so "-2147483648" is read exactly. Clamping
    // after each digit keeps the 64-bit product from overflowing: "99999999999" ends as INT_MAX.
    constexpr int64_t kLimit = int64_t(INT_MAX) + 1;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min(kLimit, n * 10 + (v[i] - '0'));
    if (negative) return int(-n);
    return int(std::min<int64_t>(n, INT_MAX));
}

// "aN", "bN" or "hN.M"; anything else is reported and leaves the binding as it was.
void ParseBinding(std::string_view value, SGamepadBinding* b) {
    // The value must not be empty; Mapping_ParseString checks that before calling.
    const char kind = value[0];
    if (kind == 'a' || kind == 'b') {
        b->kind = kind == 'a' ? BINDING_AXIS : BINDING_BUTTON;
        b->index = Number(value.substr(1));
        return;
    }
    if (kind == 'h') {
        b->kind = BINDING_HAT;
        // Number stops at the dot, so "h0.4" gives hat 0 here and mask 4 below; "h2" without a dot
        // gets mask 0.
        b->index = Number(value.substr(1));
        // The mask follows the hat number's dot; a hat number of any length is read whole.
        const size_t dot = value.find('.');
        b->hatMask = dot == std::string_view::npos ? 0 : Number(value.substr(dot + 1));
        return;
    }
    MainConsole()->Output("Unable to parse gamepad mapping value - %.*s\n", int(value.size()), value.data());
}

int PlatformCode(std::string_view value) {
    if (SameText(value, "mac os x")) return kPlatformMac;
    if (SameText(value, "linux")) return kPlatformLinux;
    return kPlatformWindows;  // "windows" and anything unknown
}

const char* PlatformName(int platform) {
    return platform == kPlatformMac ? "Mac OS X" : platform == kPlatformLinux ? "linux" : "Windows";
}
}  // namespace

SGamepadMapping* Mapping_ParseString(const char* text) {
    if (!text) return nullptr;
    const std::string_view line = text;
    const size_t c1 = line.find(',');
    if (c1 == std::string_view::npos) return nullptr;
    const size_t c2 = line.find(',', c1 + 1);
    if (c2 == std::string_view::npos) return nullptr;
    // Two commas are enough: "guid,name," makes a mapping with no bindings and platform -1, which
    // no lookup matches.
    auto* m = new SGamepadMapping;
    m->guid = line.substr(0, c1);
    m->name = line.substr(c1 + 1, c2 - c1 - 1);
    size_t pos = c2 + 1;
    while (pos < line.size()) {
        size_t end = line.find(',', pos);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view field = line.substr(pos, end - pos);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) break;  // a trailing comma ends the line here
        const std::string_view key = field.substr(0, colon), value = field.substr(colon + 1);
        if (SameText(key, "platform")) {
            m->platform = PlatformCode(value);
        } else if (const int control = ControlNumber(key); control >= 0 && !value.empty()) {
            // Unknown keys and empty values are skipped silently. When a control appears twice,
            // the later field sets its kind and index.
            ParseBinding(value, &m->bindings[control]);
        }
        pos = end + 1;
    }
    m->next = g_head;
    g_head = m;
    return m;
}

int Mapping_ParseText(const char* text, size_t length) {
    if (!text) return 0;
    int added = 0;
    size_t pos = 0;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
        if (end > pos && text[pos] != '#') {
            // The copy supplies the null terminator that Mapping_ParseString needs, since the
            // buffer is bounded only by its length.
            const std::string line(text + pos, end - pos);
            if (Mapping_ParseString(line.c_str()))
                ++added;
            else
                MainConsole()->Output("Unable to parse mapping string - %s\n", line.c_str());
        }
        // Skipping the whole run makes "\r\n" and blank lines count as one break, so no empty line
        // is parsed. Null bytes separate lines too.
        pos = end;
        while (pos < length && (text[pos] == '\r' || text[pos] == '\n' || text[pos] == '\0')) ++pos;
    }
    return added;
}

int Mapping_LoadFile(const char* fileName) {
    if (!fileName) return 0;
    uint32_t size = 0;
    // The save area is tried first, so a file there takes the place of one with the same name in
    // the game's folder.
    uint8_t* data = LoadSave_ReadSaveFile(fileName, &size);
    if (!data) data = LoadSave_ReadBundleFile(fileName, &size);
    if (!data) return 0;
    const int added = Mapping_ParseText(reinterpret_cast<const char*>(data), size);
    QD_FREE(data);
    return added;
}

const SGamepadMapping* Mapping_FindText(const char* guid32) {
    if (!guid32) return nullptr;
    for (const SGamepadMapping* m = g_head; m; m = m->next)
        if (m->platform == kMappingRunningPlatform && strcasecmp(m->guid.c_str(), guid32) == 0) return m;
    return nullptr;
}

const SGamepadMapping* Mapping_Find(const unsigned char guid[16]) {
    char text[33];
    // Each call writes two digits and a null that the next call overwrites; the last null lands in
    // text[32]. Bytes 0x03, 0x00 become "0300".
    for (int i = 0; i < 16; ++i) snprintf(text + 2 * i, 3, "%02x", guid[i]);
    return Mapping_FindText(text);
}

std::string Mapping_List() {
    std::string out;
    for (const SGamepadMapping* m = g_head; m; m = m->next) {
        out += m->guid + "," + m->name + ",platform:" + PlatformName(m->platform) + ",";
        for (int c = 0; c < kMappingControlCount; ++c) {
            const SGamepadBinding& b = m->bindings[c];
            if (b.kind == BINDING_NONE) continue;
            out += kMappingControlNames[c];
            out += ':';
            out += b.kind == BINDING_AXIS ? 'a' : b.kind == BINDING_BUTTON ? 'b' : 'h';
            out += std::to_string(b.index);
            // Only a hat has a mask to write, so hat 0 with mask 4 comes out as "h0.4".
            if (b.kind != BINDING_AXIS && b.kind != BINDING_BUTTON) {
                out += '.';
                out += std::to_string(b.hatMask);
            }
            out += ',';
        }
        out += '\n';
    }
    return out;
}

SGamepadMapping* Mapping_Head() { return g_head; }

void Mapping_FreeAll() {
    while (g_head) {
        // The link is read before its node is deleted. The head ends null, so new mappings can be
        // added afterwards.
        SGamepadMapping* next = g_head->next;
        delete g_head;
        g_head = next;
    }
}
