/*
 * Turns text into glyph quads or sprite draws, and measures it with the same line splitting. The
 * block entry points fetch the current font, pack scale, angle, colours and alpha into a
 * LineStyle, and pass it to an axis-aligned or a rotated block routine. That routine splits the
 * text into the shared line list, places each line by the alignment settings, and hands it to
 * DrawGlyphs, where the single-line writers also end. Since drawing and measuring refill the same
 * list, a split must be used up before the next one starts.
 */
#include "draw/text_draw.h"

#include <cmath>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/default_font.h"
#include "core/fresh_state.h"
#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/text_layout.h"
#include "gfx/batcher.h"
#include "gfx/colour.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "runner/debug_overlay.h"
#include "runner/gen8_header.h"

namespace {
// The runner's own font, made on first use, and the lines of the text being drawn.
struct TextDrawState {
    // Owned here through a plain pointer, so each path that drops it must delete it first.
    CFontTK* defaultFont = nullptr;
    // Pointers from Line(i) hold only until the next split refills the buffer.
    TextLineList lines;  // reused by every call (main thread only)
};
TextDrawState g_TextDraw;

constexpr uint32_t kTextBarColour = 0xFF40C0C0u;
constexpr double kPi = 3.14159265358979323846;

// The image glyphs are cut from: its texture, the size of one texel, and where the font's image starts.
struct FontImage {
    CTexture* texture;
    float texelW, texelH;
    float x, y;
    bool page;
};

// A page item wins over the font's own texture. On false, out is left unset, so the caller must
// not read it.
bool ImageOf(const CFontTK* f, FontImage* out) {
    if (f->pageItem) {
        const STextureEntry* e = GR_Texture_Entry(f->pageItem->page);
        if (!e || !e->texture) return false;
        *out = FontImage{e->texture, e->texelW, e->texelH, float(f->pageItem->x), float(f->pageItem->y), true};
        return true;
    }
    if (f->ownTexture >= 0) {
        const STextureEntry* e = GR_Texture_Entry(f->ownTexture);
        if (!e || !e->texture) return false;
        *out = FontImage{e->texture, e->texelW, e->texelH, 0, 0, false};
        return true;
    }
    return false;
}

// Truncates rather than rounds: 0.5 gives 127.5, then 0x7F000000. Anything reaching 256 becomes
// opaque.
uint32_t AlphaByte(float alpha) {
    const float f = alpha * 255.0f;
    if (f >= 256.0f) return 0xFF000000u;
    // Written as a negated test so NaN lands here too; converting NaN to an integer would be
    // undefined.
    if (!(f >= 0.0f)) return 0;
    return uint32_t(int32_t(f)) << 24;
}

// The four corner colours of a plain glyph, tagged with corner ids when they are on.
void PlainCorners(uint32_t colour, uint32_t out[4]) {
    if (!GR_Quad_CornerIds()) {
        out[0] = out[1] = out[2] = out[3] = colour;
        return;
    }
    // The id sits in bit 0 and bit 16 of the colour, so up to one step of two colour channels is
    // given up for it. From 0xFFFFFFFF the corners become 0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE and
    // 0xFFFFFFFF. Adding 1 for the second corner cannot carry, because bit 0 has just been
    // cleared.
    out[0] = colour & ~0x10001u;
    out[1] = out[0] + 1;
    out[2] = (colour & ~1u) | 0x10000u;
    out[3] = colour | 0x10001u;
}

// Texture corners of a glyph (margin m only for page images).
void GlyphUV(const FontImage& im, const FontGlyph* g, float m, float uv[4]) {
    if (im.page) {
        // Glyph positions are relative to the font's place on the page, hence im.x. With im.x 100,
        // glyph x 10, width 8 and margin 1, the span is texels 109 to 119, then scaled by the
        // texel size.
        uv[0] = (im.x + g->x - m) * im.texelW;
        uv[1] = (im.y + g->y - m) * im.texelH;
        uv[2] = (im.x + g->x + g->width + m) * im.texelW;
        uv[3] = (im.y + g->y + g->height + m) * im.texelH;
    } else {
        uv[0] = g->x * im.texelW;
        uv[1] = g->y * im.texelH;
        uv[2] = (g->x + g->width) * im.texelW;
        uv[3] = (g->y + g->height) * im.texelH;
    }
}

// Corners TL, TR, BR, BL as two triangles TL TR BR, BR BL TL; false when the batch has no room.
bool EmitQuad(CTexture* tex, const float px[4], const float py[4], const float uv[4], const uint32_t col[4]) {
    // The AND keeps all bits only when each corner is opaque white, so one tinted or translucent
    // corner clears the flag.
    const bool white = (col[0] & col[1] & col[2] & col[3]) == 0xFFFFFFFFu;
    auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, tex, sizeof(SVertexTCP), 6, white));
    if (!v) return false;
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]}, vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    const float z = GR_Quad_Depth();
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        v[i] = SVertexTCP{us[k], vs[k], col[k], px[k], py[k], z};
    }
    return true;
}

// Shared walk of the four line writers: scales, rotation (degrees; none below 0.001) and either one
// colour or four gradient corner colours over the line's width.
struct LineStyle {
    float xs, ys;
    float angle;
    bool gradient;
    uint32_t colour;  // plain: 0xBBGGRR
    uint32_t c[4];    // gradient corners TL, TR, BR, BL
    float alpha;
    bool useMargin;   // plain and transformed quads grow by the texel margin
};

// Walks one zero-terminated line, moving a pen along the baseline by each glyph's advance. Sprite
// fonts draw through the sprite and return early; other fonts emit one quad per glyph. Null or
// empty text draws nothing.
void DrawGlyphs(CFontTK* f, float x, float y, const uint16_t* text, const LineStyle& st) {
    if (!text || !*text) return;
    const bool rotated = std::fabs(st.angle) >= 0.001f;
    const double a = double(st.angle) * kPi / 180.0;
    // (dx, dy) is the baseline direction with y pointing down, hence the minus: at 90 degrees it
    // is about (0, -1) and the text runs up the screen.
    const float dx = rotated ? float(std::cos(a)) : 1.0f, dy = rotated ? float(-std::sin(a)) : 0.0f;
    const float total = st.gradient ? float(f->TextWidth(text)) : 0.0f;
    float before = 0;  // unscaled advance of the glyphs before this one
    float penX = x, penY = y;

    if (f->sprite >= 0) {
        CSprite* s = Sprite_Get(f->sprite);
        if (!s) return;
        for (; *text; ++text) {
            const FontGlyph* g = f->FindGlyph(*text);
            // A character without a glyph is skipped whole and does not move the pen.
            if (!g) continue;
            // A space draws no frame but still advances the pen below.
            if (g->code != 32) {
                const float gx = penX + g->offset * st.xs * dx, gy = penY + g->offset * st.xs * dy;
                if (st.gradient) {
                    // The glyph's share of the line, as fractions: with total 40, before 10 and
                    // shift 10 it spans 0.25 to 0.5. A zero total would divide by zero, so both
                    // ends fall back to 0.
                    const double t0 = total > 0 ? before / total : 0, t1 = total > 0 ? (before + g->shift) / total : 0;
                    // The width field of a sprite font's glyph goes in as the sprite draw's first
                    // argument; the size comes from the sprite itself. The top edge blends c[0] to
                    // c[1], the bottom edge c[3] to c[2].
                    s->SpriteDrawGeneral(g->width, 0, 0, float(s->width), float(s->height), gx, gy, st.xs, st.ys,
                                         rotated ? st.angle : 0.0f, Colour_Merge(st.c[0], st.c[1], t0),
                                         Colour_Merge(st.c[0], st.c[1], t1), Colour_Merge(st.c[3], st.c[2], t1),
                                         Colour_Merge(st.c[3], st.c[2], t0), st.alpha);
                } else {
                    s->SpriteDraw(g->width, gx, gy, st.xs, st.ys, rotated ? st.angle : 0.0f, st.colour, st.alpha);
                }
            }
            before += float(g->shift);
            penX += g->shift * st.xs * dx;
            penY += g->shift * st.xs * dy;
        }
        return;
    }

    FontImage im;
    if (!ImageOf(f, &im)) return;
    uint32_t plain[4] = {};
    // Without a gradient the corner colours are the same for the whole line, so they are worked
    // out once.
    if (!st.gradient) PlainCorners((st.colour & 0xFFFFFFu) | AlphaByte(st.alpha), plain);
    const uint32_t gradAlpha = im.page ? Quad_AlphaRuleB(st.alpha) << 24 : Quad_AlphaRuleA(st.alpha) << 24;
    const float m = st.useMargin ? f->texelMargin : 0.0f;
    for (; *text; ++text) {
        const FontGlyph* g = f->FindGlyph(*text);
        if (!g) continue;
        // Found before the image is read: rendering a FreeType glyph may flush the batch.
        float px[4], py[4];
        const float w = g->width * st.xs, h = g->height * st.ys;
        if (!rotated) {
            const float left = penX + g->offset * st.xs;
            // The margin is added after scaling. Pen 10, offset 1, xs 2, width 8 and margin 1 give
            // left 12 and w 16, so the quad runs from 11 to 29.
            px[0] = px[3] = left - m;
            px[1] = px[2] = left + w + m;
            py[0] = py[1] = penY - m;
            py[2] = py[3] = penY + h + m;
        } else {
            const float tlx = penX + g->offset * st.xs * dx, tly = penY + g->offset * st.xs * dy;
            // The glyph's own downward direction, at right angles to the baseline; at 90 degrees
            // it points to the right of the screen.
            const float downX = -dy, downY = dx;  // (sin a, cos a)
            // The margin grows the corners along the screen axes, not along the rotated glyph.
            px[0] = tlx - m;
            py[0] = tly - m;
            px[1] = tlx + w * dx + m;
            py[1] = tly + w * dy - m;
            px[2] = tlx + w * dx + h * downX + m;
            py[2] = tly + w * dy + h * downY + m;
            px[3] = tlx + h * downX - m;
            py[3] = tly + h * downY + m;
        }
        float uv[4];
        GlyphUV(im, g, m, uv);
        uint32_t col[4];
        if (st.gradient) {
            const double t0 = total > 0 ? before / total : 0, t1 = total > 0 ? (before + g->shift) / total : 0;
            // The merged colour's top byte is masked off so that only gradAlpha sets the alpha.
            col[0] = (Colour_Merge(st.c[0], st.c[1], t0) & 0xFFFFFFu) | gradAlpha;
            col[1] = (Colour_Merge(st.c[0], st.c[1], t1) & 0xFFFFFFu) | gradAlpha;
            col[2] = (Colour_Merge(st.c[3], st.c[2], t1) & 0xFFFFFFu) | gradAlpha;
            col[3] = (Colour_Merge(st.c[3], st.c[2], t0) & 0xFFFFFFu) | gradAlpha;
        } else {
            for (int i = 0; i < 4; ++i) col[i] = plain[i];
        }
        // When the batch gives no room, the rest of the line is dropped too.
        if (!EmitQuad(im.texture, px, py, uv, col)) return;
        // Kept unscaled to match total; only the pen takes the scale and the rotation.
        before += float(g->shift);
        penX += g->shift * st.xs * dx;
        penY += g->shift * st.xs * dy;
    }
}

// Measures a line of the latest split, so GR_Text_SplitLines must have run first.
int32_t LineWidth(const CFontTK* f, int32_t i) { return f->TextWidth(g_TextDraw.lines.Line(i)); }

float BlockTop(float y, int32_t lines, int32_t sep) {
    // The halving is in whole numbers: 3 lines of 15 move the top up by 22, not 22.5. A negative
    // sep must already have been replaced by the line height.
    if (GR_Text_GetVAlign() == 1) return y - float((lines * sep) / 2);
    if (GR_Text_GetVAlign() == 2) return y - float(lines * sep);
    return y;
}

float HOffset(int32_t width) {
    // The width is halved before negating, so a width of 25 gives -12.
    if (GR_Text_GetHAlign() == 1) return float(-(width / 2));
    if (GR_Text_GetHAlign() == 2) return float(-width);
    return 0.0f;
}

// The axis-aligned cores: lines one under the other, sep apart.
void DrawBlock(float x, float y, char* text, int32_t sep, int32_t width, const LineStyle& st) {
    CFontTK* f = GR_Text_CurrentFont();
    GR_Text_SplitLines(f, text, width, &g_TextDraw.lines);
    if (sep < 0) sep = f->GetLineHeight();
    const int32_t n = g_TextDraw.lines.Count();
    float top = BlockTop(y, n, sep);
    for (int32_t i = 0; i < n; ++i, top += float(sep)) {
        // Nothing to draw, but the loop still adds sep, so a blank line in the list keeps its
        // space.
        if (!*g_TextDraw.lines.Line(i)) continue;
        DrawGlyphs(f, x + HOffset(LineWidth(f, i)), top, g_TextDraw.lines.Line(i), st);
    }
}

// The rotated cores: each line starts one step (sep along the rotated vertical) after the last.
void DrawBlockTransformed(float x, float y, char* text, int32_t sep, int32_t width, const LineStyle& st) {
    CFontTK* f = GR_Text_CurrentFont();
    GR_Text_SplitLines(f, text, width, &g_TextDraw.lines);
    if (sep < 0) sep = f->GetLineHeight();
    const double a = double(st.angle) * kPi / 180.0;
    const double sa = std::sin(a), ca = std::cos(a);
    // One line down in rotated space: at angle 0 this is (0, ys * sep), at 90 degrees (ys * sep,
    // 0).
    const double stepX = sa * st.ys * sep, stepY = ca * st.ys * sep;
    const int32_t n = g_TextDraw.lines.Count();
    double sx = x, sy = y;
    // Vertical alignment moves back along the same step, so the block turns around (x, y). Unlike
    // BlockTop it keeps fractions.
    if (GR_Text_GetVAlign() == 1) {
        sx -= n * stepX * 0.5;
        sy -= n * stepY * 0.5;
    } else if (GR_Text_GetVAlign() == 2) {
        sx -= n * stepX;
        sy -= n * stepY;
    }
    for (int32_t i = 0; i < n; ++i, sx += stepX, sy += stepY) {
        if (!*g_TextDraw.lines.Line(i)) continue;
        const double w = double(LineWidth(f, i)) * st.xs;
        const double h = GR_Text_GetHAlign() == 1 ? -(w * 0.5) : GR_Text_GetHAlign() == 2 ? -w : 0.0;
        // h slides the start along the baseline. Centred text 100 wide at 90 degrees has h = -50,
        // so it starts 50 lower and runs up through the point.
        DrawGlyphs(f, float(sx + h * ca), float(sy - h * sa), g_TextDraw.lines.Line(i), st);
    }
}

// Takes the current draw colour and alpha; the single-line writers overwrite both with their own
// arguments.
LineStyle Plain(const CFontTK* f, float xs, float ys, float angle) {
    LineStyle st{};
    st.xs = xs;
    st.ys = ys;
    st.angle = angle;
    st.colour = GR_Draw_GetColour() & 0xFFFFFFu;
    st.alpha = GR_Draw_GetAlpha();
    st.useMargin = true;
    return st;
}

// Colours go in clockwise from the top left. The callers here pass false for margin, so gradient
// quads keep their exact size.
LineStyle Gradient(float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha,
                   bool margin) {
    LineStyle st{};
    st.xs = xs;
    st.ys = ys;
    st.angle = angle;
    st.gradient = true;
    st.c[0] = c1;
    st.c[1] = c2;
    st.c[2] = c3;
    st.c[3] = c4;
    st.alpha = alpha;
    st.useMargin = margin;
    return st;
}

}  // namespace

// When there is no such font, handle keeps its old value.
bool GR_Text_FontTexture(int32_t font, int64_t* handle) {
    const CFontTK* f = Font_Get(font);
    if (!f) return false;
    *handle = f->GetTextureHandle();
    return true;
}

CFontTK* GR_Text_MakeDefaultFont() {
    // The mode is read only when the font is made, so a later mode change has no effect until the
    // font is deleted. A null result is not remembered: the next call tries again.
    if (!g_TextDraw.defaultFont) g_TextDraw.defaultFont = DefaultFont_Create(Runner_NewerMode());
    return g_TextDraw.defaultFont;
}

bool GR_Text_HasDefaultFont() { return g_TextDraw.defaultFont != nullptr; }

CFontTK* GR_Text_CurrentFont() {
    // Looked up afresh on each call, so a font that no longer exists falls back to the default
    // one.
    if (CFontTK* f = Font_Get(GR_Text_GetFont())) return f;
    return GR_Text_MakeDefaultFont();
}

void GR_Text_Shutdown() {
    delete g_TextDraw.defaultFont;
    // Cleared so that the next use makes a new font instead of reaching the deleted one.
    g_TextDraw.defaultFont = nullptr;
    GR_Text_ResetDrawState();
}

void TextDraw_ResetState() {
    // Must come before the reset: the struct has no destructor for the font, and resetting would
    // lose the only pointer kept here.
    delete g_TextDraw.defaultFont;
    State_MakeFresh(&g_TextDraw);
}

void Font_DrawLine(CFontTK* f, float x, float y, const uint16_t* text, uint32_t colour, float alpha) {
    LineStyle st = Plain(f, f->scaleX, f->scaleY, 0.0f);
    st.colour = colour;
    st.alpha = alpha;
    DrawGlyphs(f, x, y, text, st);
}

void Font_DrawLineColoured(CFontTK* f, float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, float alpha) {
    DrawGlyphs(f, x, y, text, Gradient(f->scaleX, f->scaleY, 0.0f, c1, c2, c3, c4, alpha, false));
}

void Font_DrawLineTransformed(CFontTK* f, float x, float y, const uint16_t* text, float xs, float ys, float angle,
                              uint32_t colour, float alpha) {
    // xs and ys are used in place of the font's own scale, not multiplied with it.
    LineStyle st = Plain(f, xs, ys, angle);
    st.colour = colour;
    st.alpha = alpha;
    DrawGlyphs(f, x, y, text, st);
}

void Font_DrawLineTransformedColoured(CFontTK* f, float x, float y, const uint16_t* text, float xs, float ys,
                                      float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    DrawGlyphs(f, x, y, text, Gradient(xs, ys, angle, c1, c2, c3, c4, alpha, false));
}

void GR_Text_Draw(float x, float y, char* text, int32_t sep, int32_t width) {
    // Each begin needs its matching end, so do not add an early return between them.
    DebugOverlay_BeginTiming(kTextBarColour, "Text");
    const CFontTK* f = GR_Text_CurrentFont();
    DrawBlock(x, y, text, sep, width, Plain(f, f->scaleX, f->scaleY, 0.0f));
    DebugOverlay_EndTiming();
}

void GR_Text_DrawColour(float x, float y, char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
    const CFontTK* f = GR_Text_CurrentFont();
    DrawBlock(x, y, text, sep, width, Gradient(f->scaleX, f->scaleY, 0.0f, c1, c2, c3, c4, alpha, false));
}

void GR_Text_DrawTransformed(float x, float y, char* text, int32_t sep, int32_t width, float xs, float ys,
                             float angle) {
    DebugOverlay_BeginTiming(kTextBarColour, "Text");
    const CFontTK* f = GR_Text_CurrentFont();
    DrawBlockTransformed(x, y, text, sep, width, Plain(f, xs, ys, angle));
    DebugOverlay_EndTiming();
}

void GR_Text_DrawTransformedColour(float x, float y, char* text, int32_t sep, int32_t width, float xs, float ys,
                                   float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    DrawBlockTransformed(x, y, text, sep, width, Gradient(xs, ys, angle, c1, c2, c3, c4, alpha, false));
}

// The widest line after splitting, in the font's TextWidth units and without any draw scale. Null
// or empty text yields no lines and so 0.
int32_t GR_Text_Width(char* text, int32_t width) {
    const CFontTK* f = GR_Text_CurrentFont();
    GR_Text_SplitLines(f, text, width, &g_TextDraw.lines);
    int32_t widest = 0;
    for (int32_t i = 0; i < g_TextDraw.lines.Count(); ++i) {
        const int32_t w = LineWidth(f, i);
        if (w > widest) widest = w;
    }
    return widest;
}

int32_t GR_Text_Height(char* text, int32_t sep, int32_t width) {
    const CFontTK* f = GR_Text_CurrentFont();
    GR_Text_SplitLines(f, text, width, &g_TextDraw.lines);
    if (sep < 0) sep = f->GetLineHeight();
    const int32_t n = g_TextDraw.lines.Count();
    // The last line counts its full line height, not sep: 3 lines with height 16 and sep 20 give
    // 16 + 40 = 56.
    return n > 0 ? f->GetLineHeight() + sep * (n - 1) : 0;
}
