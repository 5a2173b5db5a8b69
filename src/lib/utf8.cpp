#include "lib/utf8.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {
// One step of the character walk: a lead byte counts one character and the walk skips the bytes its
// sequence should have, whatever they hold (a sequence cut short by the end stops there).
inline void WalkOne(const uint8_t* p, size_t& i, int64_t& count) {
    ++count;
    i += static_cast<size_t>(UTF8_SequenceLength(p[i]));
}

#if defined(__SSE2__)
struct BlockMasks {
    uint64_t cont;   // 10xxxxxx
    uint64_t lead2;  // 110xxxxx and above: at least one continuation byte follows
    uint64_t lead3;  // 1110xxxx and above: at least two
    uint64_t lead4;  // 11110xxx and above: three
};

inline bool AsciiBlock64(const uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0;
}

inline BlockMasks Masks64(const uint8_t* p) {
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i contBits = _mm_set1_epi8(static_cast<char>(0x80));
    // Bytes with the top bit flipped order as signed numbers as the bytes do unsigned: 0xC0 becomes 0x40.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i belowC0 = _mm_set1_epi8(0x3F), belowE0 = _mm_set1_epi8(0x5F), belowF0 = _mm_set1_epi8(0x6F);
    BlockMasks m{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i x = _mm_xor_si128(v, flip);
        const int shift = 16 * k;
        m.cont |= static_cast<uint64_t>(static_cast<uint32_t>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top2), contBits))))
                  << shift;
        m.lead2 |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, belowC0)))) << shift;
        m.lead3 |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, belowE0)))) << shift;
        m.lead4 |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, belowF0)))) << shift;
    }
    return m;
}
#endif
}  // namespace

int32_t UTF8_LengthN(const char* text, size_t bytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    int64_t count = 0;
#if defined(__SSE2__)
    // Blocks of 64 bytes that start where the walk stands and whose continuation bytes are exactly the
    // ones their lead bytes call for count their non-continuation bytes, which is what the walk would
    // count; the last character may run past the block, and the walk skips those bytes unseen. Any
    // other block (stray or missing continuation bytes) is walked byte by byte.
    while (i + 64 <= bytes) {
        if (AsciiBlock64(p + i)) {
            i += 64;
            count += 64;
            continue;
        }
        const BlockMasks m = Masks64(p + i);
        const uint64_t expected = (m.lead2 << 1) | (m.lead3 << 2) | (m.lead4 << 3);
        if (expected == m.cont) {
            count += 64 - std::popcount(m.cont);
            // Bytes of the block's last character that lie past the block.
            size_t over = 0;
            if (m.lead2 >> 63) over = 1 + (m.lead3 >> 63) + (m.lead4 >> 63);
            else if ((m.lead3 >> 62) & 1) over = 1 + ((m.lead4 >> 62) & 1);
            else if ((m.lead4 >> 61) & 1) over = 1;
            i += 64 + over;
            continue;
        }
        const size_t stop = i + 64;
        while (i < stop) WalkOne(p, i, count);
    }
#else
    // Runs of ASCII go eight bytes at a time.
    while (i + 8 <= bytes) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) {
            const size_t stop = i + 8;
            while (i < stop) WalkOne(p, i, count);
            continue;
        }
        i += 8;
        count += 8;
    }
#endif
    while (i < bytes) WalkOne(p, i, count);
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
        if (capacity > length) data[length] = 0;  // a buffer reserved and never written still reads as a text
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
