#include "lib/utf8.h"

#include <cstring>

#include "core/memory_manager.h"

char* UTF8_EncodeChar(char** cursor, uint32_t c) {
    char* start = *cursor;
    uint8_t* p = reinterpret_cast<uint8_t*>(start);
    if (c < 0x80) {
        p[0] = static_cast<uint8_t>(c);
        *cursor += 1;
    } else if (c < 0x800) {
        p[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        p[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        *cursor += 2;
    } else if (c < 0x10000) {
        p[0] = static_cast<uint8_t>(0xE0 | ((c >> 12) & 0x0F));
        p[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        *cursor += 3;
    } else {
        p[0] = static_cast<uint8_t>(0xF0 | ((c >> 18) & 0x07));
        p[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        p[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        p[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        *cursor += 4;
    }
    return start;
}

int32_t UTF8_LengthN(const char* text, size_t bytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    int64_t count = 0;
    while (i < bytes) {
        // Runs of ASCII go eight bytes at a time.
        while (i + 8 <= bytes) {
            uint64_t w;
            memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
            count += 8;
        }
        if (i >= bytes) break;
        const size_t step = static_cast<size_t>(UTF8_SequenceLength(p[i]));
        ++count;
        i += step;  // a sequence cut short by the end stops there
    }
    return static_cast<int32_t>(count);
}

int32_t UTF8_Length(const char* text) {
    if (!text) return 0;
    return UTF8_LengthN(text, strlen(text));
}

const char* UTF8_Advance(const char* text, int32_t index) {
    const char* p = text;
    for (int32_t k = 0; k < index && *p; ++k) UTF8_DecodeChar(&p);
    return p;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
    if (n == 0) return 0;
    const char* pa = a;
    const char* pb = b;
    while (*pa && *pb && n > 0) {
        const char* sa = pa;
        const char* sb = pb;
        const uint32_t ca = UTF8_DecodeChar(&pa);
        const uint32_t cb = UTF8_DecodeChar(&pb);
        if (ca != cb) {
            pa = sa;
            pb = sb;
            break;
        }
        --n;
        if (!*pa) break;
    }
    if (n == 0) return 0;
    const char* qa = pa;
    const char* qb = pb;
    return static_cast<int32_t>(UTF8_DecodeChar(&qa)) - static_cast<int32_t>(UTF8_DecodeChar(&qb));
}

namespace {
inline uint32_t LowerAscii(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

int32_t UTF8_CompareNoCase(const char* a, const char* b) {
    const char* pa = a;
    const char* pb = b;
    while (*pa && *pb) {
        const char* sa = pa;
        const char* sb = pb;
        const uint32_t ca = UTF8_DecodeChar(&pa);
        const uint32_t cb = UTF8_DecodeChar(&pb);
        if (LowerAscii(ca) != LowerAscii(cb)) {
            pa = sa;
            pb = sb;
            break;
        }
    }
    const char* qa = pa;
    const char* qb = pb;
    return static_cast<int32_t>(UTF8_DecodeChar(&qa)) - static_cast<int32_t>(UTF8_DecodeChar(&qb));
}

const char* UTF8_FindSubstring(const char* text, const char* sub) {
    if (!text || !sub) return nullptr;
    const int32_t k = UTF8_Length(sub);
    for (const char* p = text; *p; UTF8_DecodeChar(&p))
        if (UTF8_CompareN(p, sub, k) == 0) return p;
    return nullptr;
}

const char* UTF8_FindLastOf(const char* text, uint32_t c1, uint32_t c2) {
    if (!text) return nullptr;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* p = start + strlen(text);
    for (;;) {
        const char* q = reinterpret_cast<const char*>(p);
        const uint32_t c = UTF8_DecodeChar(&q);
        if (c == c1 || c == c2) return reinterpret_cast<const char*>(p);
        if (p == start) return nullptr;
        if (p[-1] & 0x80) {
            --p;
            while (p > start && (p[0] & 0xC0) == 0x80) --p;
        } else {
            --p;
        }
    }
}

char* TextBuffer::Reserve(int32_t n) {
    if (static_cast<int64_t>(capacity) - length - 1 < n) {
        int64_t cap = static_cast<int64_t>(capacity == 0 ? n : capacity) * 3 / 2;
        const int64_t wanted = (static_cast<int64_t>(length) + n) * 3 / 2;
        if (wanted > cap) cap = wanted;
        if (cap > INT32_MAX) MemoryManager_OutOfMemory(static_cast<size_t>(cap));
        char* block = static_cast<char*>(QD_ALLOC(static_cast<size_t>(cap), false));
        if (data) {
            memcpy(block, data, static_cast<size_t>(capacity));
            QD_FREE(data);
        }
        data = block;
        capacity = static_cast<int32_t>(cap);
    }
    return data + length;
}

void TextBuffer::Append(const char* bytes, size_t n) {
    if (n > static_cast<size_t>(INT32_MAX) - 1) MemoryManager_OutOfMemory(n);
    char* at = Reserve(static_cast<int32_t>(n) + 1);
    if (n) memcpy(at, bytes, n);
    at[n] = 0;
    length += static_cast<int32_t>(n);
}

void TextBuffer::Append(const char* text) {
    if (text) Append(text, strlen(text));
}

void TextBuffer::Free() {
    if (data) QD_FREE(data);
    data = nullptr;
    capacity = 0;
    length = 0;
}
