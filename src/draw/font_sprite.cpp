// Sprite fonts: one sprite frame per character, advancing by the frame's visible width (proportional)
// or the sprite's width, plus the separation.
#include <algorithm>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/memory_manager.h"
#include "draw/font.h"
#include "gfx/texture_pages.h"

// Character i of the map is drawn with frame i. The glyphs are built in map order and sorted by
// code at the end, which is why each record keeps its frame number in width.
void CFontTK::InitFromSprite(int32_t spriteIndex, const uint32_t* map, int32_t n, bool proportional,
                             int32_t separation) {
    Clear();
    CSprite* s = Sprite_Get(spriteIndex);
    if (!s) return;
    sprite = spriteIndex;
    // The shorter of frames and map decides: 10 frames and 12 characters give 10 glyphs, plus a
    // space when the map has none.
    int32_t k = std::min(std::max(s->frameCount, 0), std::max(n, 0));
    bool hasSpace = false;
    for (int32_t i = 0; i < n; ++i) hasSpace |= map[i] == 32;
    const bool appendSpace = !hasSpace;
    if (appendSpace) ++k;

    glyphs = static_cast<FontGlyph**>(QD_ALLOC(sizeof(FontGlyph*) * size_t(k ? k : 1), true));
    ownsGlyphs = true;
    int32_t widest = 0;
    for (int32_t j = 0; j < k; ++j) {
        auto* g = static_cast<FontGlyph*>(QD_ALLOC(sizeof(FontGlyph), true));
        const bool appended = appendSpace && j == k - 1;
        g->code = uint16_t(appended ? 32 : map[j]);
        g->width = int16_t(j);  // the frame
        g->height = int16_t(s->height);
        int32_t left = 0, right = s->width;
        if (proportional && j < s->frameCount) {
            // A bitmap sprite's page item already holds the visible part; otherwise the sprite is
            // asked for the frame's bounds.
            const STexturePageItem* item =
                s->kind == SPRITE_KIND_BITMAP && s->pageItems && j < s->pageItemCount ? s->pageItems[j] : nullptr;
            if (item) {
                left = item->xoffset;
                right = left + item->cropW;
            } else {
                const SpriteRect b = s->GetFrameBounds(j);
                left = b.left;
                right = b.right;
            }
        }
        // With visible columns 3 to 11 and a separation of 2 the shift is 2 + 11 - 3 = 10, and the
        // offset of -3 puts the first visible column at the pen.
        g->shift = int16_t(separation + right - left);
        g->offset = int16_t(-left);
        if (g->code != 32 && g->shift > widest) widest = g->shift;
        glyphs[glyphCount++] = g;
    }
    // An appended space is as wide as the widest character.
    if (appendSpace) glyphs[k - 1]->shift = int16_t(widest);
    // Sorting must follow the line above, which finds the appended space by its place at k - 1.
    std::stable_sort(glyphs, glyphs + glyphCount, [](const FontGlyph* a, const FontGlyph* b) { return a->code < b->code; });
    first = glyphCount ? glyphs[0]->code : 32;
    last = first + glyphCount;
    tallest = s->height;
}
