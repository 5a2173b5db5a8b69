// UTF-16 strings, the code point reader and the text appenders.
#include "script/utf16_string.h"

#include <algorithm>
#include <cstring>

#include "core/js_chars.h"
#include "core/memory_manager.h"

// Two passes over the text: the first counts units so the buffer is allocated once at its exact
// size, the second decodes again to fill it. Both must count two units from 0x10000 up, or the
// writes would overrun. Null or empty text leaves units null.
C_UTF16String::C_UTF16String(const char* text) {
    int32_t count = 0;
    for (const char* p = text; p && *p;) {
        int n = 0;
        const uint32_t c = UTF8_DecodeAt(p, &n);
        count += c >= 0x10000 ? 2 : 1;
        p += n;
    }
    length = count;
    if (count == 0) return;
    units = static_cast<uint16_t*>(QD_ALLOC(sizeof(uint16_t) * static_cast<size_t>(count), true));
    int32_t i = 0;
    for (const char* p = text; *p;) {
        int n = 0;
        const uint32_t c = UTF8_DecodeAt(p, &n);
        p += n;
        if (c < 0x10000) {
            units[i++] = static_cast<uint16_t>(c);
        } else {
            // 0x1F600 gives 0xD83D here and 0xDE00 below; the low half needs no subtraction, as
            // 0x10000 has its low ten bits clear.
            units[i++] = static_cast<uint16_t>(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
            units[i++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
        }
    }
}

C_UTF16String::~C_UTF16String() {
    if (units) QD_FREE(units);
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& s, int32_t start) const {
    const int32_t n = s.length, m = length;
    if (start < 0) start = 0;
    // Answered before the range check, so an empty s with start 5 in a string of 2 gives 2, not
    // -1.
    if (n == 0) return std::min(start, m);
    if (start >= m) return -1;
    for (int32_t a = start; a + n <= m; ++a)
        if (std::memcmp(units + a, s.units, sizeof(uint16_t) * static_cast<size_t>(n)) == 0) return a;
    return -1;
}

uint32_t CodePointReader::Next() {
    int n = 0;
    const uint32_t c = UTF8_DecodeAt(cursor, &n);
    // Steps over the terminator too, so a caller must stop at 0: another call would read beyond
    // the text.
    cursor += n ? n : 1;
    return c;
}

void FixedText::Reserve(size_t more) {
    // The count leaves out the terminator, so `more` has to include it.
    const size_t used = std::strlen(text);
    if (used + more <= capacity) return;
    // With capacity 8, 6 used and 5 more, this gives 16. The buffer may move, so earlier copies of
    // the pointer go stale.
    const size_t grown = std::max(capacity * 2, used + more);
    text = static_cast<char*>(QD_REALLOC(text, grown));
    capacity = grown;
}

size_t FixedText::AppendChar(char c) {
    if (c == 0) return 1;
    Reserve(2);
    const size_t used = std::strlen(text);
    text[used] = c;
    text[used + 1] = 0;
    return 2;
}

size_t FixedText::AppendText(const char* s) {
    const size_t n = std::strlen(s);
    Reserve(n + 1);
    // Copies the terminator of s as well, which ends the joined text.
    std::memcpy(text + std::strlen(text), s, n + 1);
    return n + 1;
}

void JS_AppendUTF8(std::string* out, uint32_t c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // 0x20AC becomes E2 82 AC.
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void JS_UTF16ToUTF8(std::string* out, const uint16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A run of high surrogates keeps only the last one pending.
            while (i + 1 < count && units[i + 1] >= 0xD800 && units[i + 1] <= 0xDBFF) c = units[++i];
            if (i + 1 < count) {
                const uint32_t next = units[i + 1];
                // The next unit is consumed whether it completes the pair or replaces c: D83D 0041
                // writes only "A". A high surrogate in last place skips this and is written
                // itself.
                ++i;
                if (next >= 0xDC00 && next <= 0xDFFF) c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                else c = next;  // the pending high surrogate is dropped
            }
        }
        // Tested after the pairing, so a 0 behind a dropped surrogate also ends the text.
        if (c == 0) return;
        JS_AppendUTF8(out, c);
    }
}
