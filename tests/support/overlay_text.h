// Reads text back from the glyphs a debug overlay drawing recorded: each glyph's place in the font
// names its character.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "runner/debug_overlay.h"

namespace testsupport {

// The characters drawn in `colour` on the line whose top is `y`, with x in [x0, x1), left to right;
// spaces draw nothing and are not in the result.
inline std::string DrawnText(const RecordingOverlayBatch& batch, float y, uint32_t colour, float x0 = -1e9f,
                             float x1 = 1e9f) {
    std::vector<std::pair<float, char>> found;
    for (const RecordingOverlayBatch::Call& c : batch.calls) {
        if (c.kind != RecordingOverlayBatch::kGlyph || c.colour != colour || c.y0 != y || c.x0 < x0 || c.x0 >= x1) continue;
        for (int code = 33; code <= 126; ++code) {
            const OverlayGlyph* g = DebugOverlay_Glyph(code);
            if (g && c.u0 == g->left / 256.0f && c.v0 == g->top / 128.0f) {
                found.emplace_back(c.x0, char(code));
                break;
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& f : found) text += f.second;
    return text;
}

// The filled rectangles drawn in `colour` at line top `y`.
inline std::vector<RecordingOverlayBatch::Call> DrawnRects(const RecordingOverlayBatch& batch, float y, uint32_t colour) {
    std::vector<RecordingOverlayBatch::Call> out;
    for (const RecordingOverlayBatch::Call& c : batch.calls)
        if (c.kind == RecordingOverlayBatch::kRect && c.colour == colour && c.y0 == y) out.push_back(c);
    return out;
}

}  // namespace testsupport
