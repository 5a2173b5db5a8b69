/*
 * Draws a debug display over the frame by queuing coloured and textured vertices in the shared
 * batch. DebugOverlay_DrawPicture brackets its work with begin and end, and the bars, panel and
 * text between them come down to Rect, Line and Glyph. Those three share g_draw, which tells
 * whether a drawing is open, which view was replaced and which font texture to use. One glyph
 * table supplies both the font image and the text layout, so the two cannot drift apart.
 */
#include "gfx/debug_overlay_draw.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fresh_state.h"
#include "gfx/batcher.h"
#include "gfx/builtin_images.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/textures.h"

namespace {

// One row of the font image: the codes it holds, its top edge and height in pixels, and the blank
// columns after each glyph.
struct GlyphRow { int first, last, top, height, gap; };
constexpr GlyphRow kRows[] = {
    {32, 47, 2, 13, 0}, {48, 63, 17, 13, 0}, {64, 79, 32, 13, 1}, {80, 95, 47, 13, 1},
    {96, 111, 65, 14, 0}, {112, 127, 81, 14, 0}, {128, 136, 97, 15, 1},
};

int GlyphWidth(int c) {
    if (c == 32 || c == 33) return 7;
    if (c >= 48 && c <= 57) return 11;
    if (c == 64) return 13;
    if (c == 'M' || c == 'W') return 13;
    if (c == 'I') return 5;
    if (c >= 65 && c <= 90) return 11;
    if (c == 96) return 11;
    if (c == 'i' || c == 'l' || c == 'j') return 4;
    if (c == 'm' || c == 'w') return 13;
    if (c >= 97 && c <= 122) return 9;
    if (c >= 128) return 18;  // the wide symbols at the end of the set
    return 7;
}

// The rows cover codes 32..136 without a hole, which fills all 105 entries.
struct GlyphTable {
    OverlayGlyph g[105];
    GlyphTable() {
        for (const GlyphRow& r : kRows) {
            int x = 0;
            for (int c = r.first; c <= r.last; ++c) {
                int w = GlyphWidth(c);
                // Positions are stored in bytes, so every left edge in a row must stay below 256.
                // In the row from 64, '@' starts at 0 with width 13 and gap 1, so 'A' starts at
                // 14.
                g[c - 32] = OverlayGlyph{uint8_t(x), uint8_t(r.top), uint8_t(w), uint8_t(r.height)};
                x += w + r.gap;
            }
        }
    }
};
const GlyphTable g_font;

// The drawing under way: its size, whether the overlay's view is set (and the view it replaced), and the
// font texture.
struct OverlayDrawState {
    bool drawing = false;
    int width = 0, height = 0;
    bool viewSet = false;
    ViewArea saved{};
    CTexture* font = nullptr;
};
OverlayDrawState g_draw;

// The 256 x 128 font image, laid out as the glyph table says: each character's 3 x 5 mark, doubled, in
// the middle of the character's box.
CTexture* MakeOverlayFont() {
    constexpr uint32_t W = 256, H = 128;
    static std::vector<uint8_t> blob;  // the texture reads its pixels from here whenever it is remade
    // A 16-byte header comes before the pixels: the tag, the width, the height and four bytes left
    // at 0.
    blob.assign(16 + W * H * 4, 0);
    memcpy(blob.data(), "RAW ", 4);
    memcpy(blob.data() + 4, &W, 4);
    memcpy(blob.data() + 8, &H, 4);
    uint8_t* px = blob.data() + 16;
    // Every pixel is white with alpha 0, and the marks below raise alpha alone. The vertex colour
    // can then tint the text, and filtered edges do not darken.
    for (uint32_t i = 0; i < W * H; ++i) px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
    for (int c = 33; c < 128; ++c) {
        const OverlayGlyph* g = DebugOverlay_Glyph(c);
        const uint16_t bits = RunnerImages_GlyphBits(c);
        if (!g || !bits) continue;
        // Centres the 6 x 10 doubled mark in its box. 'A' has left 14, width 11, top 32 and height
        // 13, so its mark starts at (16, 33).
        const int x0 = g->left + (g->width - 6) / 2, y0 = g->top + (g->height - 10) / 2;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                // Bit 14 is the top left cell and bit 0 the bottom right, row by row: row 1,
                // column 2 is bit 9.
                if (!((bits >> (14 - (row * 3 + col))) & 1)) continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x = x0 + col * 2 + dx, y = y0 + row * 2 + dy;
                        if (x >= 0 && x < int(W) && y >= 0 && y < int(H)) px[(size_t(y) * W + size_t(x)) * 4 + 3] = 255;
                    }
            }
    }
    TextureInfo info;
    return GR_D3D_CreateTextureFromBlob(blob.data(), uint32_t(blob.size()), &info);
}

// Most frames the overlay draws nothing: switching to its blend mode and view there and back would cost
// two batch flushes, two blend-state changes and two matrix uploads per frame, so it switches only when
// it first draws.
void UseOverlayView() {
    if (g_draw.viewSet) return;
    GR_D3D_SetBlendMode(0);
    // The old view must be read before the next call replaces it, because DebugOverlay_EndDraw
    // restores from this copy.
    g_draw.saved = GR_D3D_ViewArea();
    GR_D3D_SetViewArea(0, 0, float(g_draw.width), float(g_draw.height), 0);
    g_draw.viewSet = true;
}

// A filled rectangle: as a 4-vertex strip (strip = true) or two triangles.
void Rect(float x, float y, float w, float h, uint32_t c, float d, bool strip) {
    if (!g_draw.drawing) return;
    UseOverlayView();
    // Corners run top left, top right, bottom left, bottom right, the order a strip needs. The
    // list form below splits them into triangles 0 1 2 and 1 3 2.
    const SVertexPC k[4] = {{x, y, d, c}, {x + w, y, d, c}, {x, y + h, d, c}, {x + w, y + h, d, c}};
    if (strip) {
        // When the batch gives no room the shape is dropped without an error; Line and Glyph do
        // the same.
        if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLESTRIP, nullptr, 16, 4)))
            for (int i = 0; i < 4; ++i) v[i] = k[i];
        return;
    }
    static const int order[6] = {0, 1, 2, 1, 3, 2};
    if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, nullptr, 16, 6)))
        for (int i = 0; i < 6; ++i) v[i] = k[order[i]];
}

void Line(float x0, float y0, float x1, float y1, uint32_t c, float d) {
    if (!g_draw.drawing) return;
    UseOverlayView();
    if (auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_LINELIST, nullptr, 16, 2))) {
        v[0] = SVertexPC{x0, y0, d, c};
        v[1] = SVertexPC{x1, y1, d, c};
    }
}

void Glyph(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t c, float d) {
    if (!g_draw.drawing) return;
    UseOverlayView();
    // These corners go round the box, unlike those in Rect, so the index order differs too. A
    // vertex is six 4-byte values, which is the 24 passed below.
    const SVertexTCP k[4] = {{u0, v0, c, x0, y0, d}, {u1, v0, c, x1, y0, d}, {u1, v1, c, x1, y1, d}, {u0, v1, c, x0, y1, d}};
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    if (auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, g_draw.font, 24, 6)))
        for (int i = 0; i < 6; ++i) v[i] = k[order[i]];
}

// The frame's phases as bars across the top, the whole width standing for the budget, with ticks at
// each quarter.
void DrawBars(const OverlayPicture& p) {
    const int w = p.clientWidth;
    for (int i = 0; i < p.barCount; ++i) {
        const OverlayBar& b = p.bars[i];
        // Subtracting frameStart before the float conversion keeps the number small enough for a
        // float to hold accurately. With a budget of 16000 and a width of 1000, a phase starting
        // 4000 into the frame begins at x = 250. Nothing is clamped, so a phase past the budget
        // runs off the right side.
        float x0 = float(b.start - p.frameStart) / p.budget * float(w);
        float x1 = float(b.end - p.frameStart) / p.budget * float(w);
        Rect(x0, 10.0f, x1 - x0, 10.0f, b.colour, 0.5f, false);
    }
    // Whole-pixel division can leave the last tick short of the edge: a width of 1366 gives 341,
    // and the fifth tick stands at 1364.
    int q = w / 4;
    for (int i = 0; i <= 4; ++i) Line(float(i * q), 8.0f, float(i * q), 20.0f, 0xFFFFFFFFu, 0.4f);
}

void DrawPanel(const OverlayPicture& p) {
    const int w = p.clientWidth;
    DebugOverlay_DrawRect(0, 0, float(w), 100, 0xC0000000u);
    const char* title = "Quendar Games Runner v1.0(999)[r32908] ";
    const int titleWidth = DebugOverlay_TextWidth(title, INT_MAX);
    // Centring relies on the measured width matching the drawn advance, which holds because the
    // title has no tabs and is drawn at scale 1.
    DebugOverlay_DrawText(float((w + 1 - titleWidth) / 2), 40, 1.0f, 1.0f, 0xFFFFFFFFu, title, INT_MAX);
    DebugOverlay_DrawText(float(w - 80), 80, 1.0f, 1.0f, 0xFFFFFFFFu, "CLOSE", INT_MAX);
    if (p.settings) {
        DebugOverlay_DrawText(10, 10, 1.0f, 1.0f, 0xFFFFFFFFu, p.fpsLine ? "FPS : ON" : "FPS : OFF", INT_MAX);
        DebugOverlay_DrawText(10, 30, 1.0f, 1.0f, 0xFFFFFFFFu, p.audioOn ? "AUDIO : ON" : "AUDIO : OFF", INT_MAX);
    }
}

}  // namespace

const OverlayGlyph* DebugOverlay_Glyph(int code) {
    if (code < 32 || code > 136) return nullptr;
    return &g_font.g[code - 32];
}

// The height of the '@' row, 13, plus 2 pixels of spacing makes 15.
int DebugOverlay_LineHeight() { return g_font.g['@' - 32].height + 2; }

// A tab counts as one space, 7 pixels, whereas DebugOverlay_DrawText moves to a tab stop, so the
// two agree only for text without tabs. Bytes are read as unsigned so that codes from 128 up find
// their glyphs.
int DebugOverlay_TextWidth(const char* text, int n) {
    if (!text) return 0;
    int w = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n && s[i]; ++i)
        if (const OverlayGlyph* g = DebugOverlay_Glyph(s[i] == '\t' ? 32 : s[i])) w += g->width;
    return w;
}

// Drawings do not nest: a second begin before the end would clear viewSet and lose the saved view.
void DebugOverlay_BeginDraw(int backBufferWidth, int backBufferHeight) {
    g_draw.drawing = true;
    g_draw.width = backBufferWidth;
    g_draw.height = backBufferHeight;
    g_draw.viewSet = false;
    GR_RS_PushState();
    // The font is kept from one drawing to the next and made again only after a reset.
    if (!g_draw.font) g_draw.font = MakeOverlayFont();
}

void DebugOverlay_EndDraw() {
    // An end without a begin must not pop a render state that this code never pushed.
    if (!g_draw.drawing) return;
    // The queued vertices need the overlay's state and view, so they are drawn before either is
    // put back.
    GR_Batch_Flush();
    GR_RS_PopState();
    if (g_draw.viewSet) GR_D3D_SetViewArea(g_draw.saved.x, g_draw.saved.y, g_draw.saved.w, g_draw.saved.h, g_draw.saved.angle);
    g_draw.viewSet = false;
    g_draw.drawing = false;
}

void DebugOverlay_DrawRect(float x, float y, float w, float h, uint32_t colour) { Rect(x, y, w, h, colour, 0.0f, true); }

float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int n) {
    if (!text) return 0.0f;
    float start = x;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n && s[i]; ++i) {
        int c = s[i];
        if (c == '\t') {
            // Stops are counted from x = 0, not from the start of the text. From x = 10 a tab goes
            // to 64, but from exactly 64 it stays there, so a second tab in a row adds nothing.
            x = std::trunc((x + 63.0f) / 64.0f) * 64.0f;
        } else if (c == ' ') {
            // A space only advances, which saves queuing an empty box.
            x += float(g_font.g[0].width) * sx;
        } else if (c >= 33 && c <= 136) {
            const OverlayGlyph& g = g_font.g[c - 32];
            float w = float(g.width) * sx, h = float(g.height) * sy;
            // Dividing by the image's 256 x 128 size turns the glyph's pixel box into texture
            // coordinates.
            Glyph(x, y, x + w, y + h, g.left / 256.0f, g.top / 128.0f, (g.left + g.width) / 256.0f,
                  (g.top + g.height) / 128.0f, colour, 0.7f);
            x += w;
        }
        // Other codes have no glyph: nothing drawn, no advance.
    }
    return x - start;
}

float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 2047 characters and still ends in a zero.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // Four copies shifted diagonally by one pixel form the outline, queued before the text itself
    // so that the text goes over them.
    DebugOverlay_DrawText(x - 1, y - 1, 1, 1, outline, buf, INT_MAX);
    DebugOverlay_DrawText(x + 1, y - 1, 1, 1, outline, buf, INT_MAX);
    DebugOverlay_DrawText(x - 1, y + 1, 1, 1, outline, buf, INT_MAX);
    DebugOverlay_DrawText(x + 1, y + 1, 1, 1, outline, buf, INT_MAX);
    return DebugOverlay_DrawText(x, y, 1, 1, colour, buf, INT_MAX) + 2.0f;
}

void DebugOverlay_DrawPicture(const OverlayPicture& p) {
    // Leaving before the begin avoids even the state push and the making of the font.
    if (!p.fpsLine && !p.infoPanel) return;
    DebugOverlay_BeginDraw(p.backBufferWidth, p.backBufferHeight);
    if (p.fpsLine) {
        DrawBars(p);
        DebugOverlay_PrintOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", p.fps, p.textureBindings,
                                   p.vertexBatches);
    }
    if (p.infoPanel) DrawPanel(p);
    DebugOverlay_EndDraw();
}

void DebugOverlay_ResetDrawState() {
    // The texture is freed first because the fresh state forgets the pointer to it.
    GR_D3D_FreeTexture(g_draw.font);
    State_MakeFresh(&g_draw);
}
