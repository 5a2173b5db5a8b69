// UTF-16 strings, the code point reader and the text appenders.
#include "script/utf16_string.h"

#include <algorithm>
#include <cstring>

#include "core/js_chars.h"
#include "core/memory_manager.h"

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
    if (n == 0) return std::min(start, m);
    if (start >= m) return -1;
    for (int32_t a = start; a + n <= m; ++a)
        if (std::memcmp(units + a, s.units, sizeof(uint16_t) * static_cast<size_t>(n)) == 0) return a;
    return -1;
}

uint32_t CodePointReader::Next() {
    int n = 0;
    const uint32_t c = UTF8_DecodeAt(cursor, &n);
    cursor += n ? n : 1;
    return c;
}

void FixedText::Reserve(size_t more) {
    const size_t used = std::strlen(text);
    if (used + more <= capacity) return;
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
    std::memcpy(text + std::strlen(text), s, n + 1);
    return n + 1;
}
