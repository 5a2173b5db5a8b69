// Stepping through zero-terminated UTF-8 text character by character, and the growable TextBuffer.
// No routine validates the text, and none reads past its terminating zero: a sequence cut short by the
// zero ends at the zero. Lead bytes 0xF0 and above start 4-byte sequences (code points above 65535).
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes of the character that starts with this lead byte (1 to 4).
inline int UTF8_SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    return (lead & 0x20) ? 3 : 2;
}

// The code point at *cursor; the cursor moves past it, or onto the terminating zero when the sequence
// is cut short by it (the missing bytes then count as zero bits).
inline uint32_t UTF8_DecodeChar(const char** cursor) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*cursor);
    const uint32_t lead = p[0];
    if (lead < 0x80) {
        *cursor += (lead != 0);
        return lead;
    }
    const int n = UTF8_SequenceLength(static_cast<uint8_t>(lead));
    uint32_t c = lead & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    int i = 1;
    for (; i < n; ++i) {
        if (p[i] == 0) break;
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    for (int k = i; k < n; ++k) c <<= 6;
    *cursor += i;
    return c;
}
inline uint32_t UTF8_DecodeChar(char** cursor) { return UTF8_DecodeChar(const_cast<const char**>(cursor)); }

// Writes the 1 to 4 bytes of c at *cursor (no terminator), moves the cursor past them and returns where
// they start. Code points from 65536 take four bytes.
char* UTF8_EncodeChar(char** cursor, uint32_t c);
// Byte count of c's encoding.
inline int UTF8_EncodedLength(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Characters up to the terminating zero; 0 for null.
int32_t UTF8_Length(const char* text);
// Characters in the first `bytes` bytes (which must not hold a zero).
int32_t UTF8_LengthN(const char* text, size_t bytes);
// Pointer to character `index` (0-based) of text, or to its terminating zero when the text is shorter.
const char* UTF8_Advance(const char* text, int32_t index);

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// First character position of text at which sub matches (sub's character count compared), or null.
const char* UTF8_FindSubstring(const char* text, const char* sub);
// Last character of text equal to the ASCII characters c1 or c2 (the terminator matches 0), or null.
const char* UTF8_FindLastOf(const char* text, uint32_t c1, uint32_t c2);

// Growable byte buffer (memory-manager data). Starts as {null, 0, 0}.
struct TextBuffer {
    char* data = nullptr;
    int32_t capacity = 0;  // bytes allocated
    int32_t length = 0;    // bytes in use, without a terminating zero

    // Room for n more bytes; returns data + length. The caller writes and adds to length.
    char* Reserve(int32_t n);
    // Appends bytes and keeps the text terminated (the terminator is not counted).
    void Append(const char* bytes, size_t n);
    void Append(const char* text);
    void Free();
};
