// Fonts: the font table filled by the FONT chunk (glyph records used in place in the loaded game file)
// and by scripts at run time (FreeType fonts rendered into a glyph cache, sprite fonts), each font's
// glyph lookups, and the font_ built-ins.
//
// Glyph images: a FONT-chunk font cuts its glyphs from its texture page item; a FreeType font from its
// cache texture (a glyph is rendered on first use); a sprite font draws frame `width` of its sprite.
#pragma once
#include "core/builtin_handler.h"
#include <cstdint>

struct ChunkContext;
struct STexturePageItem;
struct GlyphCache;
struct GlyphCacheSlot;

// One glyph as the FONT chunk stores it; kerning pairs {u16 other, i16 amount} follow. Kerning is
// carried, never applied.
struct FontGlyph {
    uint16_t code;
    int16_t x, y, width, height;  // x = y = -1: a run-time glyph not rendered yet; width: a sprite font's frame
    int16_t shift;   // pen advance after the glyph
    int16_t offset;  // pen to the glyph's left edge
    int16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16);

// The replacement character drawn for a missing one.
constexpr uint16_t kFontFallbackGlyph = 9647;

class CFontTK {
public:
    char* fontName = nullptr;  // the face name (the file name of a FreeType font)
    int32_t size = 12;
    bool bold = false, italic = false;
    int32_t charset = 0, antialias = 0;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t tallest = 0;
    // A font that carries its own coverage bitmap (imageWidth x imageHeight bytes).
    int32_t bitmapSize = 0;
    uint8_t* bitmap = nullptr;
    int32_t ownTexture = -1;
    STexturePageItem* pageItem = nullptr;
    int32_t glyphCount = 0;
    FontGlyph** glyphs = nullptr;  // sorted by code
    bool ownsGlyphs = false;       // run-time glyph records, each its own block
    float scaleX = 1.0f, scaleY = 1.0f;
    float texelMargin = 0.0f;
    uint8_t* fileBytes = nullptr;  // the font file of a FreeType font
    uint32_t fileSize = 0;
    GlyphCache* cache = nullptr;   // FreeType fonts only
    GlyphCacheSlot** slots = nullptr;  // the cache slot of each glyph (FreeType fonts only)

    CFontTK() = default;
    virtual ~CFontTK();
    CFontTK(const CFontTK&) = delete;
    CFontTK& operator=(const CFontTK&) = delete;

    void Clear();
    // The glyph of c, else the fallback glyph, else null. A FreeType glyph is rendered into the cache
    // first when it is not, and its slot is stamped with the current frame.
    const FontGlyph* FindGlyph(uint32_t c);
    // On a font that cannot change, the lookup alone.
    const FontGlyph* FindGlyph(uint32_t c) const { return PeekGlyph(c); }
    // The lookup alone (no rendering), for measuring.
    const FontGlyph* PeekGlyph(uint32_t c) const;
    int32_t GetAdvance(uint32_t c) const;
    // The sum of the advances of a zero-terminated wide text (unscaled).
    int32_t TextWidth(const uint16_t* text) const;
    int32_t GetLineHeight() const { return tallest; }
    // The page item when there is one, else the own texture index (as a handle), -1 for none.
    int64_t GetTextureHandle() const;
    // A texture of its own from the coverage bitmap (white, coverage as alpha); none without a bitmap.
    void InitTexture();

    // Run-time fonts (font_runtime.cpp, font_freetype.cpp).
    void InitFreeType(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    void InitFromSprite(int32_t sprite, const uint32_t* map, int32_t mapLength, bool proportional, int32_t separation);
};

// The FONT chunk reader: false (the load fails, the table left empty) when a record, its glyph table,
// a glyph record with its kerning pairs, its page item or a name lies outside the file.
bool Font_Load(const ChunkContext& chunk);
// Before the chunks are read: FreeType started (a failure is reported and loading goes on), the table emptied.
void Font_Reset();
void Font_FreeAll();
// Test reset: the table emptied and the font settings back to their start values.
void Font_ResetState();
CFontTK* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
const char* Font_GetName(int32_t index);  // "<undefined>" for a bad index or an empty slot
int32_t Font_FindByName(const char* name);
void Font_InitTextures();

// Fonts made at run time: each appends a slot named "__newfont<index>" and returns its index.
int32_t Font_AddFreeType(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
// A new sprite font in an existing slot (its name kept); false for an index outside the table.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation);
void Font_Delete(int32_t index);

// Settings of fonts added next.
void Font_SetAntialiasing(bool on);
bool Font_GetAntialiasing();
void Font_SetDynamicTextureSize(int32_t size);
int32_t Font_GetDynamicTextureSize();

// The frame number glyph-cache slots are stamped with; the frame loop advances it.
void Font_NextFrame();
uint32_t Font_FrameNumber();

// The font_ built-ins.
struct RValue;
class CInstance;
QD_BUILTIN(F_FontExists); QD_BUILTIN(F_FontGetName); QD_BUILTIN(F_FontGetFontname);
QD_BUILTIN(F_FontGetSize); QD_BUILTIN(F_FontGetBold); QD_BUILTIN(F_FontGetItalic);
QD_BUILTIN(F_FontGetFirst); QD_BUILTIN(F_FontGetLast);
QD_BUILTIN(F_FontAdd); QD_BUILTIN(F_FontAddEnableAA); QD_BUILTIN(F_FontAddGetEnableAA);
QD_BUILTIN(F_FontAddSprite); QD_BUILTIN(F_FontAddSpriteExt); QD_BUILTIN(F_FontReplaceSprite);
QD_BUILTIN(F_FontReplaceSpriteExt); QD_BUILTIN(F_FontDelete); QD_BUILTIN(F_FontSetCacheSize);
QD_BUILTIN(F_FontSetDynamicTextureSize); QD_BUILTIN(F_FontGetDynamicTextureSize);
