/*
 * Computes table-driven checksums of a byte range or a C string, turns bytes into Base64 text and
 * back, prints one kind of error line and narrows wide strings. Both checksum functions apply the
 * same step over one constant table, so a string and a buffer holding the same bytes give the same
 * value. The encoder and decoder are tied only by the alphabet's order, held once as a string and
 * once as ranges. No call leaves state behind for the next.
 */
#include "core/crc_base64.h"
#include "core/console.h"
#include "core/memory_manager.h"

namespace {
struct CrcTable {
    uint32_t entries[256];
};
constexpr CrcTable MakeCrcTable() {
    CrcTable t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight steps, one for each bit of the index: 128 shifts down to 1 in seven, and the
        // eighth leaves 0xEDB88320 as its entry.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t.entries[i] = c;
    }
    return t;
}
// Made by the compiler: no start-up step, nothing to share between threads.
constexpr CrcTable kCrc = MakeCrcTable();

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Index(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

void CRC32_BuildTable() {}  // the table is a constant

uint32_t CRC32_Buffer(const void* data, int64_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    // Null or empty data gives the untouched start value, as null or empty text does in
    // CRC32_String.
    if (!data || length <= 0) return crc;
    auto* p = static_cast<const unsigned char*>(data);
    for (int64_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kCrc.entries[(crc ^ p[i]) & 0xFF];
    // No final inversion: the map hashes and datagram checksums expect this value.
    return crc;
}

uint32_t CRC32_String(const char* text) {
    uint32_t crc = 0xFFFFFFFFu;
    if (!text) return crc;
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        crc = (crc >> 8) ^ kCrc.entries[(crc ^ *p) & 0xFF];
    return crc;
}

void Base64_Encode(const void* data, int64_t length, char* out) {
    if (!out) return;
    auto* p = static_cast<const unsigned char*>(data);
    char* o = out;
    int64_t i = 0;
    for (; p && i + 3 <= length; i += 3) {
        // Three bytes make 24 bits, cut into four sixes: "Man" is 0x4D616E, giving 19, 22, 5, 46,
        // or "TWFu".
        uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    int64_t rest = p ? length - i : 0;
    // One byte left over gives two characters and two signs ("M" is "TQ=="), two bytes give three
    // and one ("Ma" is "TWE=").
    if (rest > 0) {
        uint32_t v = p[i] << 16;
        if (rest == 2) v |= p[i + 1] << 8;
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    *o = 0;
}

void Base64_Decode(const char* text, int64_t outSize, uint8_t* out, bool terminate) {
    // Without room for at least the terminator's place there is nothing to write.
    if (!text || !out || outSize < 1) return;
    // The last byte stays reserved even when no terminator is asked for, so a size of 4 stores at
    // most 3 bytes.
    const int64_t limit = outSize - 1;
    int64_t stored = 0;
    int idx[4];
    int n = 0;
    auto put = [&](int value) {
        if (stored < limit) out[stored++] = static_cast<uint8_t>(value);
    };
    auto flush = [&](int chars) {
        // Missing characters count as 64; their bits never reach the bytes kept.
        for (int k = chars; k < 4; ++k) idx[k] = 64;
        // A lone character carries six bits, too few for a byte, and stores nothing; "TQ" is 19
        // and 16, giving 76 + 1 = 77, "M".
        if (chars >= 2) put(((idx[0] << 2) + (idx[1] >> 4)) & 0xFF);
        if (chars >= 3) put((((idx[1] & 15) << 4) + (idx[2] >> 2)) & 0xFF);
        if (chars >= 4) put((((idx[2] & 3) << 6) + idx[3]) & 0xFF);
    };
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        int v = Base64Index(*p);
        if (v < 0) break;  // '=', blanks, line breaks and bytes above 127 end the text
        idx[n++] = v;
        if (n == 4) {
            flush(4);
            n = 0;
        }
    }
    // Handles a last group cut short by padding or by the end of the text, so unpadded text
    // decodes too.
    if (n > 0) flush(n);
    if (terminate) out[stored] = 0;
}

void Spine_ReportError(const char* text) { DebugConsole()->Output("Spine Error:%s\n", text ? text : ""); }

char* Common_WideToNarrow(const char16_t* text) {
    if (!text) return nullptr;
    size_t len = 0;
    while (text[len]) ++len;
    char* out = static_cast<char*>(MemoryManager_Alloc(len + 1, __FILE__, __LINE__, true));
    // A unit above 0xFF loses its high byte: 0x0141 becomes 0x41, "A".
    for (size_t i = 0; i < len; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    out[len] = 0;
    return out;
}
