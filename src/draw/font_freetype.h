// Fonts from font files through FreeType: the library, a font's face opened from the file's bytes, its
// glyph table, and the glyph cache, one texture of equal cells into which glyphs are rendered on first
// use, the cell rendered longest ago reused when all are taken. FreeType is called only here.
#pragma once
#include <cstdint>

struct FontGlyph;

struct GlyphCacheSlot {
    GlyphCacheSlot* next;
    GlyphCacheSlot* prev;
    FontGlyph* glyph;  // the glyph held, or null
    int32_t x, y;      // the cell in the texture
    uint32_t frame;    // frame number of its last use
};

struct GlyphCache {
    GlyphCacheSlot* head = nullptr;  // most recently rendered
    GlyphCacheSlot* tail = nullptr;  // rendered longest ago: reused next
    int32_t texture = -1;            // texture index of the cache texture (the font's own texture frees it)
    int32_t slotCount = 0;
    void* face = nullptr;            // the FreeType face
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t gapX = 2, gapY = 2;
    int32_t ascender = 0;  // pixels, for placing bitmaps in their cells
};

// Starts the library once (a failure prints "Error while initialising FreeType %d\n"); false when it is
// not available.
bool FreeType_Init();
// Closes the FreeType library (FreeType_Init opens it again); every font made with it is gone by then.
void FreeType_Shutdown();
// The cache texture (W x H, every pixel 0x00FFFFFF) with min(wanted, cells that fit) slots, at least 1.
GlyphCache* GlyphCache_Init(int32_t width, int32_t height, void* face, int32_t wanted);
// Renders the glyph into the slot rendered longest ago (flushing the batch when that slot was used in
// this frame) and returns the slot, now at the head.
GlyphCacheSlot* GlyphCache_Acquire(GlyphCache* cache, FontGlyph* glyph, uint32_t frame, bool antialiased);
// Frees the slots and the face.
void GlyphCache_Free(GlyphCache* cache);
