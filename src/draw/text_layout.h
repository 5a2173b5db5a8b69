// Text layout: a UTF-8 text split into lines of 16-bit characters, at line feeds (and carriage returns)
// or, given a width, by word wrapping measured in glyph advances of a font. Every line is a
// zero-terminated piece of one wide buffer. Main thread only: the list is reused from call to call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CFontTK;

struct TextLineList {
    std::vector<uint16_t> buffer;  // the text's characters, each line end overwritten by 0
    std::vector<int32_t> starts;   // where each line starts in the buffer
    int32_t Count() const { return int32_t(starts.size()); }
    const uint16_t* Line(int32_t i) const { return buffer.data() + starts[size_t(i)]; }
};

// Splits the text (rewritten in place outside new-version mode: '#' becomes a line break, "\#" a '#').
// width < 0: no wrapping, lines end at LF, CR, CR LF or LF CR; width >= 0: only LF ends a line and
// lines wrap at spaces to fit the width (measured with the font's unscaled advances).
void GR_Text_SplitLines(const CFontTK* font, char* text, int32_t width, TextLineList* list);
