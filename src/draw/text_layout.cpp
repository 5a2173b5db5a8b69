#include "draw/text_layout.h"

#include "draw/font.h"
#include "runner/gen8_header.h"
#include "runner/line_breaks.h"

namespace {
constexpr int32_t kNoWrap = 10000000;

// Decodes 1- to 4-byte UTF-8 into 16-bit units (code points above 0xFFFF keep their low 16 bits); a
// sequence cut short by the terminating zero ends there.
void Decode(const char* text, std::vector<uint16_t>* out) {
    out->clear();
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : (c & 0x20) ? 2 : 1;
        c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
        for (; more > 0 && *p; --more) c = (c << 6) | (*p++ & 0x3F);
        for (; more > 0; --more) c <<= 6;
        out->push_back(uint16_t(c));
    }
}

void SplitPlain(TextLineList* list) {
    std::vector<uint16_t>& b = list->buffer;
    const int32_t count = int32_t(b.size()) - 1;
    int32_t pos = 0;
    while (pos < count) {
        list->starts.push_back(pos);
        while (pos < count && b[size_t(pos)] != 13 && b[size_t(pos)] != 10) ++pos;
        if (pos >= count) break;
        const uint16_t c = b[size_t(pos)];
        b[size_t(pos++)] = 0;
        // CR LF and LF CR are one break.
        if (pos < count && ((c == 13 && b[size_t(pos)] == 10) || (c == 10 && b[size_t(pos)] == 13))) b[size_t(pos++)] = 0;
    }
}

void SplitWrapped(const CFontTK* font, int32_t maxw, TextLineList* list) {
    std::vector<uint16_t>& b = list->buffer;
    const int32_t count = int32_t(b.size()) - 1;
    auto at = [&](int32_t i) { return b[size_t(i)]; };
    int32_t pos = 0;
    while (pos < count) {
        const int32_t lineStart = pos;
        while (pos < count && at(pos) == ' ') ++pos;  // kept in the line, not measured
        const int32_t wordStart = pos;
        int64_t sum = 0;
        while (pos < count && sum < maxw && at(pos) != 10) {
            sum += font ? font->GetAdvance(at(pos)) : 0;
            ++pos;
        }
        if (sum > maxw) --pos;  // the last character does not fit
        int32_t end;
        if (pos < count && at(pos) == 10) {
            end = pos;
        } else if (pos == wordStart && pos < count) {
            break;  // not even one character fits: the rest of the text is not laid out
        } else if (pos >= count || at(pos) == ' ') {
            end = pos;
            while (end > lineStart && at(end - 1) == ' ') --end;
        } else {
            int32_t q = pos - 1;
            while (q > lineStart && at(q) != ' ') --q;
            if (q > lineStart) {
                pos = q;
                end = q;
                while (end > lineStart && at(end - 1) == ' ') --end;
            } else {
                // A word longer than the width makes a line of its own.
                while (pos < count && at(pos) != ' ' && at(pos) != 10) ++pos;
                end = pos;
            }
        }
        if (end > lineStart) list->starts.push_back(lineStart);
        if (end < count) b[size_t(end)] = 0;
        ++pos;  // past the space or LF that ended the line
    }
}
}  // namespace

void GR_Text_SplitLines(const CFontTK* font, char* text, int32_t width, TextLineList* list) {
    list->buffer.clear();
    list->starts.clear();
    if (!text) return;
    if (!Runner_NewerMode()) Support_ConvertHashToNewline(text, false);
    Decode(text, &list->buffer);
    if (list->buffer.empty()) return;
    list->buffer.push_back(0);
    if (width < 0) SplitPlain(list);
    else SplitWrapped(font, width < kNoWrap ? width : kNoWrap, list);
}
