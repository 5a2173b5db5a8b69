// FreeType fonts: the face opened from the font file's bytes, the glyph table read from its Unicode
// character map, the size of the cache texture, and the cache that renders glyphs into cells on demand.
#include "draw/font_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "draw/font.h"
#include "gfx/batcher.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/save_area.h"

namespace {
// One library handle serves the faces of all FreeType fonts. Null means not started, and
// FreeType_Init, FreeType_Shutdown and InitFreeType all go by that.
FT_Library g_Library = nullptr;

// 26.6 values become pixels rounded up.
int32_t Px(FT_Pos v) { return int32_t((v + 63) >> 6); }

// The size of the stack buffer InitFreeType gathers pairs in, so the collecting loop must stop at
// this count.
constexpr int32_t kMaxKerningPairs = 128;
constexpr int32_t kMaxCacheEdge = 8192;

// The record and its pairs share one block, 4 bytes a pair: 3 pairs take 16 + 12 = 28 bytes. The
// caller writes the pairs behind the record.
FontGlyph* NewGlyph(uint16_t code, int32_t pairs) {
    auto* g = static_cast<FontGlyph*>(QD_ALLOC(sizeof(FontGlyph) + 4 * size_t(pairs), true));
    g->code = code;
    g->kerningCount = int16_t(pairs);
    return g;
}

// The colour stays white even where alpha is 0, so a filtered sample at a glyph's edge fades in
// alpha without darkening.
void Pixel(uint8_t* p, uint8_t alpha) {
    p[0] = p[1] = p[2] = 0xFF;
    p[3] = alpha;
}
}  // namespace

bool FreeType_Init() {
    if (g_Library) return true;
    const FT_Error e = FT_Init_FreeType(&g_Library);
    if (e) {
        MainConsole()->Output("Error while initialising FreeType %d\n", int(e));
        // Back to null, so that the next call tries to start the library again.
        g_Library = nullptr;
        return false;
    }
    return true;
}

void FreeType_Shutdown() {
    if (g_Library) FT_Done_FreeType(g_Library);
    g_Library = nullptr;
}

// Builds the font in one pass: file bytes, face, glyph table, then cache. A failure on the way
// leaves the settings and what was read so far, calls InitTexture and returns without a cache.
// Until GlyphCache_Init succeeds the face belongs to this method, so each return after it is
// opened must close it.
void CFontTK::InitFreeType(const char* fileName, int32_t sizeArg, bool boldArg, bool italicArg, int32_t firstArg,
                           int32_t lastArg) {
    Clear();
    fontName = String_Duplicate(fileName ? fileName : "");
    size = sizeArg;
    bold = boldArg;
    italic = italicArg;
    charset = 0;
    first = std::max(firstArg, 0);
    // The range does not limit which glyphs enter the table. It picks the characters that get
    // kerning pairs and sets how many cache cells are wanted.
    last = std::min(lastArg, 255);
    antialias = Font_GetAntialiasing() ? 3 : 0;

    // The file: the save area first, then the program's folder; the bytes stay with the font.
    const char* name = fontName;
    if (LoadSave_SaveFileExists(name)) fileBytes = LoadSave_ReadSaveFile(name, &fileSize);
    else if (LoadSave_BundleFileExists(name)) fileBytes = LoadSave_ReadBundleFile(name, &fileSize);
    if (!fileBytes) {
        MainConsole()->Output("FreeType :: unable to find font file %s\n", name);
        InitTexture();
        return;
    }
    FT_Face face = nullptr;
    // FreeType reads from this memory for as long as the face is open and does not copy it, so
    // fileBytes must outlive the face.
    FT_Error e = g_Library || FreeType_Init() ? FT_New_Memory_Face(g_Library, fileBytes, FT_Long(fileSize), 0, &face)
                                              : FT_Err_Invalid_Library_Handle;
    if (e) {
        MainConsole()->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(e), int(e), name);
        InitTexture();
        return;
    }
    // The size is in points, in 26.6 form, at 96 dpi; a width of 0 means the same as the height.
    // Size 12 gives 12 * 64 = 768, which is 12 * 96 / 72 = 16 pixels.
    if ((e = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 96, 96)) != 0) {
        MainConsole()->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(e), int(e));
        FT_Done_Face(face);
        InitTexture();
        return;
    }
    // The walk over the codes below and the later lookup in GlyphCache_Acquire both read the
    // selected map, so it must be the Unicode one.
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
        MainConsole()->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                            unsigned(e), int(e));
        FT_Done_Face(face);
        InitTexture();
        return;
    }
    const FT_Size_Metrics& m = face->size->metrics;
    const int32_t ascender = Px(m.ascender);

    // The character codes of the map, in map order. Glyph records hold 16-bit codes, so codes above
    // 0xFFFF (which text never reaches) are left out rather than aliased onto lower ones.
    int32_t n = 0;
    FT_UInt gi = 0;
    // The map is walked twice, first to count and then to fill the arrays. A glyph index of 0 ends
    // the walk.
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi))
        if (c <= 0xFFFF) ++n;
    auto* codes = static_cast<uint32_t*>(QD_ALLOC(sizeof(uint32_t) * size_t(n + 1), false));
    auto* indices = static_cast<FT_UInt*>(QD_ALLOC(sizeof(FT_UInt) * size_t(n + 1), false));
    n = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi))
        if (c <= 0xFFFF) {
            codes[n] = uint32_t(c);
            indices[n++] = gi;
        }

    // The extra entry is for the space record added ahead of the map's characters.
    glyphs = static_cast<FontGlyph**>(QD_ALLOC(sizeof(FontGlyph*) * size_t(n + 1), true));
    ownsGlyphs = true;
    // The space is present even if the font's map lacks it. When the map has code 32 too, there
    // are two records for it, and the stable sort keeps this one in front.
    FontGlyph* space = NewGlyph(32, 0);
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) space->shift = int16_t(Px(face->glyph->advance.x));
    glyphs[glyphCount++] = space;

    // Kerning is collected only among the characters of first..last: pairing every character of the map
    // with every earlier one would cost a lookup per pair of a face's thousands of characters.
    const bool kerning = FT_HAS_KERNING(face);
    int16_t pairs[kMaxKerningPairs][2];
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = codes[i];
        // A glyph that fails to load gets no record, so glyphCount can end below n + 1.
        if (FT_Load_Glyph(face, indices[i], FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics gm = face->glyph->metrics;
        int32_t count = 0;
        if (kerning && int32_t(c) >= first && int32_t(c) <= last) {
            // Only characters earlier in the map are tried, as the left one of the pair, and the
            // amount is kept with the later one: for 65 followed by 86 the record of 86 holds the
            // pair {65, amount}.
            for (int32_t j = 0; j < i && count < kMaxKerningPairs; ++j) {
                if (int32_t(codes[j]) < first || int32_t(codes[j]) > last) continue;
                FT_Vector k;
                if (FT_Get_Kerning(face, indices[j], indices[i], FT_KERNING_DEFAULT, &k) == 0 && k.x != 0) {
                    pairs[count][0] = int16_t(codes[j]);
                    // Whole pixels stay exact for negative amounts too: -128 gives (-128 + 63) >>
                    // 6 = -2.
                    pairs[count][1] = int16_t(Px(k.x));
                    ++count;
                }
            }
        }
        FontGlyph* g = NewGlyph(uint16_t(c), count);
        g->x = g->y = -1;
        g->width = int16_t(Px(gm.width));
        // The height runs from the top of the line to the bottom of the glyph, with the empty rows
        // above it. Ascender 15, bitmap height 14 and bearing 11 give 15 + 14 - 11 = 18, that is 4
        // empty rows and 14 of glyph.
        g->height = int16_t(ascender + Px(gm.height) - Px(gm.horiBearingY));
        g->shift = int16_t(Px(gm.horiAdvance));
        g->offset = int16_t(Px(gm.horiBearingX));
        memcpy(reinterpret_cast<uint8_t*>(g) + sizeof(FontGlyph), pairs, 4 * size_t(count));
        glyphs[glyphCount++] = g;
    }
    QD_FREE(codes);
    QD_FREE(indices);
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->code < b->code; });
    tallest = Px(m.height);

    // The cache texture: from the dynamic texture size, fitted to about four times the cells the
    // character range needs.
    int32_t edge = Font_GetDynamicTextureSize();
    if (edge < 16) edge = 16;
    if (edge > kMaxCacheEdge) edge = kMaxCacheEdge;
    // Padded cell sizes, used for choosing the texture edge only; the cells themselves are
    // measured in GlyphCache_Init.
    const int64_t cw = int64_t(Px(m.height)) + 4, ca = int64_t(Px(m.max_advance)) + 4;
    const int64_t area = std::max<int64_t>(cw * ca, 1);
    const int64_t fit = (edge / std::max<int64_t>(ca, 1)) * (edge / std::max<int64_t>(cw, 1));
    // With codes 32 to 126 and 200 glyphs, 95 cells are wanted. For a line height of 20 and an
    // advance of 16 the area is 24 * 20 = 480; an edge of 512 holds 546 such areas, more than 4 *
    // 95 = 380, so it is halved to 256, which holds 136. When last is not above first, the glyph
    // count is wanted instead.
    const int64_t wanted = std::min<int64_t>(glyphCount, (last - first > 0 ? last - first : glyphCount) + 1);
    while (int64_t(edge) * edge / area < fit && edge < kMaxCacheEdge) edge *= 2;
    while (int64_t(edge) * edge / area > 4 * wanted && edge > 16) edge /= 2;

    // On success the cache owns the face and GlyphCache_Free closes it; on null it is still ours
    // to close.
    cache = GlyphCache_Init(edge, edge, face, int32_t(wanted));
    if (!cache) {
        FT_Done_Face(face);
        InitTexture();
        return;
    }
    // GlyphCache_Acquire places bitmaps by this value, so it must be set before the first glyph is
    // rendered.
    cache->ascender = ascender;
    slots = static_cast<GlyphCacheSlot**>(QD_ALLOC(sizeof(GlyphCacheSlot*) * size_t(glyphCount), true));
    ownTexture = cache->texture;
    texelMargin = 0.0f;
    imageWidth = edge;
    imageHeight = edge;
}

GlyphCache* GlyphCache_Init(int32_t width, int32_t height, void* facePtr, int32_t wanted) {
    auto* face = static_cast<FT_Face>(facePtr);
    if (!face || !face->size || width <= 0 || height <= 0) return nullptr;
    auto* c = new GlyphCache();
    c->face = face;
    // At least one pixel each way, so the divisions and the cell walk below hold for odd metrics.
    c->cellWidth = std::max(Px(face->size->metrics.max_advance), 1);
    c->cellHeight = std::max(Px(face->size->metrics.height), 1);
    c->textureWidth = width;
    c->textureHeight = height;
    // For a 256 x 256 texture with cells of 16 x 20 and gaps of 2: 252 / 22 = 11 rows and 252 / 18
    // = 14 columns, so 154 cells fit.
    const int64_t fits = int64_t(std::max((height - 4) / (c->cellHeight + c->gapY), 0)) *
                         std::max((width - 4) / (c->cellWidth + c->gapX), 0);
    c->slotCount = int32_t(std::max<int64_t>(std::min<int64_t>(wanted, fits), 1));

    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < px.size(); i += 4) Pixel(&px[i], 0);
    c->texture = GR_Texture_CreateFromPixels(width, height, px.data(), uint32_t(px.size()));

    // Cells start 2 pixels in and wrap once the next one would cross the right edge. With a width
    // of 256 and 16-pixel cells, x goes 2, 20, up to 236, and 254 is past 240, so the 15th cell
    // opens a new row.
    int32_t x = 2, y = 2;
    for (int32_t i = 0; i < c->slotCount; ++i) {
        // Each slot joins at the tail, so the last cell laid out is the first one
        // GlyphCache_Acquire hands out.
        auto* s = new GlyphCacheSlot{nullptr, c->tail, nullptr, x, y, 0};
        if (c->tail) c->tail->next = s;
        else c->head = s;
        c->tail = s;
        x += c->gapX + c->cellWidth;
        if (width - c->cellWidth < x) {
            x = 2;
            y += c->cellHeight + c->gapY;
        }
    }
    return c;
}

GlyphCacheSlot* GlyphCache_Acquire(GlyphCache* c, FontGlyph* glyph, uint32_t frame, bool antialiased) {
    GlyphCacheSlot* s = c->tail;
    if (!s) return nullptr;
    // The slot moves from the tail to the head, which keeps the list in order of rendering. Since
    // it is not the head, its prev is set; a single slot needs no relinking.
    if (s != c->head) {
        c->tail = s->prev;
        c->tail->next = nullptr;
        s->prev = nullptr;
        s->next = c->head;
        c->head->prev = s;
        c->head = s;
    }
    // The glyph that loses its cell goes back to -1, the mark of one not rendered, so it is
    // rendered again when next needed.
    if (s->glyph) {
        // Quads queued in this frame may still sample the old glyph's cell.
        if (s->frame == frame) GR_Batch_Flush();
        s->glyph->x = s->glyph->y = -1;
    }
    s->glyph = glyph;
    glyph->x = int16_t(s->x);
    glyph->y = int16_t(s->y);
    // A glyph larger than its cell would show its neighbours: its quad is kept to the cell, and to the
    // texture when the cell reaches past it.
    const int32_t roomW = std::min(c->cellWidth, c->textureWidth - s->x);
    const int32_t roomH = std::min(c->cellHeight, c->textureHeight - s->y);
    // A glyph 19 wide in a 16-pixel cell is cut to 16. The record's shift is untouched, so the
    // text advance stays the same.
    glyph->width = int16_t(std::clamp<int32_t>(glyph->width, 0, std::max(roomW, 0)));
    glyph->height = int16_t(std::clamp<int32_t>(glyph->height, 0, std::max(roomH, 0)));

    CTexture* t = GR_Texture_GetD3DTexture(c->texture);
    if (!t || !t->pixels) return s;
    // The cell's part inside the texture.
    const int32_t cx0 = std::max(s->x, 0), cy0 = std::max(s->y, 0);
    const int32_t cx1 = std::min(s->x + c->cellWidth, t->width), cy1 = std::min(s->y + c->cellHeight, t->height);
    if (cx1 <= cx0 || cy1 <= cy0) return s;
    const size_t pitch = size_t(t->width) * 4;
    // The whole cell is cleared first, as the new bitmap may be smaller than the one it replaces.
    for (int32_t y = cy0; y < cy1; ++y)
        for (int32_t x = cx0; x < cx1; ++x) Pixel(t->pixels + size_t(y) * pitch + size_t(x) * 4, 0);

    auto* face = static_cast<FT_Face>(c->face);
    const FT_UInt index = FT_Get_Char_Index(face, glyph->code);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& b = face->glyph->bitmap;
        // Rows between the cell's top and the bitmap: ascender 15 and bearing 11 give 4. A glyph
        // rising above the ascender starts at row 0 and so stays inside its cell.
        const int32_t top = std::max(0, c->ascender - Px(face->glyph->metrics.horiBearingY));
        // A blank glyph such as a space may have no bitmap; its cell stays cleared.
        if (b.buffer && b.pitch > 0) {
            for (int32_t r = 0; r < int32_t(b.rows); ++r) {
                const int32_t y = s->y + top + r;
                if (y < cy0 || y >= cy1) continue;
                const uint8_t* row = b.buffer + size_t(r) * size_t(b.pitch);
                for (int32_t col = 0; col < int32_t(b.width); ++col) {
                    const int32_t x = s->x + col;
                    if (x < cx0 || x >= cx1) continue;
                    uint8_t a = 0;
                    // One bit a pixel, the highest bit leftmost: column 10 is byte 1, mask 0x80 >>
                    // 2 = 0x20.
                    if (b.pixel_mode == FT_PIXEL_MODE_MONO) a = (row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                    else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) a = row[col];
                    Pixel(t->pixels + size_t(y) * pitch + size_t(x) * 4, a);
                }
            }
        }
    }
    // Only the cell is uploaded; the rest of the texture has not changed.
    GR_D3D_UpdateTextureRegion(t, cx0, cy0, cx1 - cx0, cy1 - cy0);
    return s;
}

// Call this while the font's file bytes still exist, since the face reads from them. The texture
// is left alone, as the font's ownTexture refers to it.
void GlyphCache_Free(GlyphCache* c) {
    if (!c) return;
    for (GlyphCacheSlot* s = c->head; s;) {
        GlyphCacheSlot* next = s->next;
        delete s;
        s = next;
    }
    if (c->face) FT_Done_Face(static_cast<FT_Face>(c->face));
    delete c;
}
