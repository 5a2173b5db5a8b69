#include "runner/line_breaks.h"

#include <cstddef>
#include <cstring>

namespace {
// Byte length of the UTF-8 sequence at p (at most `left`); a malformed byte counts alone.
int Utf8Length(const unsigned char* p, size_t left) {
    unsigned c = p[0];
    int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (static_cast<size_t>(n) > left) return 1;
    for (int k = 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return 1;
    return n;
}
}  // namespace

int Support_ConvertHashToNewline(char* text, bool newerMode) {
    if (!text) return 0;
    auto* src = reinterpret_cast<unsigned char*>(text);
    size_t len = std::strlen(text);
    int count = 0;
    if (newerMode) {
        for (size_t i = 0; i < len; i += Utf8Length(src + i, len - i)) ++count;
        return count;
    }
    // Every code point is written back no longer than it was read, so the rewrite stays in place.
    size_t r = 0, w = 0;
    while (r < len) {
        int n = Utf8Length(src + r, len - r);
        if (n == 1 && src[r] == '#') {
            if (w > 0 && src[w - 1] == '\\') {
                src[w - 1] = '#';  // "\#" is a literal number sign
            } else {
                src[w++] = '\n';
                ++count;
            }
            ++r;
            continue;
        }
        std::memmove(src + w, src + r, n);
        w += n;
        r += n;
        ++count;
    }
    src[w] = 0;
    return count;
}
