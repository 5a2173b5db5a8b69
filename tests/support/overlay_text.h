// What the debug overlay's drawing sent through the vertex batch, read back from the batch's draws, and
// the text read back from its glyphs (each glyph's place in the font names its character).
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gfx/batcher.h"
#include "gfx/debug_overlay_draw.h"

namespace testsupport {

// The rectangles, lines and glyphs of the draws made while Record runs: rectangles are the 4-vertex strips
// (strip = true) and the two-triangle quads without texture, glyphs the textured quads.
class OverlayDrawing {
public:
    enum Kind { kRect, kLine, kGlyph };
    struct Call {
        Kind kind;
        float x0, y0, x1, y1, u0, v0, u1, v1;
        uint32_t colour;
        float depth;
        bool strip;
    };
    std::vector<Call> calls;

    // Runs `draw` (which makes its own drawing, or none) and keeps what reached the batch.
    void Record(const std::function<void()>& draw) {
        GR_Batch_Flush();
        Current() = this;
        GR_Batch_SetDrawObserver(Observe);
        draw();
        GR_Batch_Flush();
        GR_Batch_SetDrawObserver(nullptr);
        Current() = nullptr;
    }
    // Runs `draw` inside one overlay drawing of a w x h back buffer, as the engine's overlay frame does.
    void RecordInDrawing(const std::function<void()>& draw, int w = 1024, int h = 768) {
        Record([&] {
            DebugOverlay_BeginDraw(w, h);
            draw();
            DebugOverlay_EndDraw();
        });
    }
    std::vector<Call> Of(Kind kind, uint32_t colour) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind && c.colour == colour) out.push_back(c);
        return out;
    }

private:
    static OverlayDrawing*& Current() {
        static OverlayDrawing* current = nullptr;
        return current;
    }
    static void Observe(const BatchDraw& d) {
        std::vector<Call>& out = Current()->calls;
        if (d.stride == sizeof(SVertexTCP)) {
            const auto* v = reinterpret_cast<const SVertexTCP*>(d.vertices);
            for (uint32_t i = 0; i + 6 <= d.count; i += 6)  // corners 0, 1, 2, 2, 3, 0
                out.push_back(Call{kGlyph, v[i].x, v[i].y, v[i + 2].x, v[i + 2].y, v[i].u, v[i].v, v[i + 2].u,
                                   v[i + 2].v, v[i].colour, v[i].z, false});
            return;
        }
        const auto* v = reinterpret_cast<const SVertexPC*>(d.vertices);
        if (d.kind == PRIM_LINELIST) {
            for (uint32_t i = 0; i + 2 <= d.count; i += 2)
                out.push_back(Call{kLine, v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, 0, 0, 0, 0, v[i].colour, v[i].z, false});
        } else if (d.kind == PRIM_TRIANGLESTRIP) {
            out.push_back(Call{kRect, v[0].x, v[0].y, v[3].x, v[3].y, 0, 0, 0, 0, v[0].colour, v[0].z, true});
        } else {
            for (uint32_t i = 0; i + 6 <= d.count; i += 6)  // corners 0, 1, 2, 1, 3, 2
                out.push_back(Call{kRect, v[i].x, v[i].y, v[i + 4].x, v[i + 4].y, 0, 0, 0, 0, v[i].colour, v[i].z, false});
        }
    }
};

// The characters drawn in `colour` on the line whose top is `y`, with x in [x0, x1), left to right;
// spaces draw nothing and are not in the result.
inline std::string DrawnText(const OverlayDrawing& drawing, float y, uint32_t colour, float x0 = -1e9f,
                             float x1 = 1e9f) {
    std::vector<std::pair<float, char>> found;
    for (const OverlayDrawing::Call& c : drawing.calls) {
        if (c.kind != OverlayDrawing::kGlyph || c.colour != colour || c.y0 != y || c.x0 < x0 || c.x0 >= x1) continue;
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
inline std::vector<OverlayDrawing::Call> DrawnRects(const OverlayDrawing& drawing, float y, uint32_t colour) {
    std::vector<OverlayDrawing::Call> out;
    for (const OverlayDrawing::Call& c : drawing.calls)
        if (c.kind == OverlayDrawing::kRect && c.colour == colour && c.y0 == y) out.push_back(c);
    return out;
}

}  // namespace testsupport
