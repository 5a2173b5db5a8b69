// Fonts: the font table filled by the FONT chunk, each font's glyph records (used in place in the loaded
// game file) and the lookups text measuring asks of them.
#pragma once
#include <cstdint>

struct ChunkContext;
struct STexturePageItem;

// One glyph as the FONT chunk stores it; kerning pairs {u16 other, i16 amount} follow. Kerning is
// carried, never applied.
struct FontGlyph {
    uint16_t code;
    int16_t x, y, width, height;
    int16_t shift;   // pen advance after the glyph
    int16_t offset;  // pen to the glyph's left edge
    int16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16);

// The replacement character drawn for a missing one.
constexpr uint16_t kFontFallbackGlyph = 9647;

class CFontTK {
public:
    char* fontName = nullptr;  // the face name
    int32_t size = 12;
    bool bold = false, italic = false;
    int32_t charset = 0, antialias = 0;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t tallest = 0;
    STexturePageItem* pageItem = nullptr;
    int32_t glyphCount = 0;
    const FontGlyph** glyphs = nullptr;  // sorted by code
    float scaleX = 1.0f, scaleY = 1.0f;
    float texelMargin = 0.0f;

    CFontTK() = default;
    virtual ~CFontTK();
    CFontTK(const CFontTK&) = delete;
    CFontTK& operator=(const CFontTK&) = delete;

    void Clear();
    // The glyph of c, else the fallback glyph, else null.
    const FontGlyph* FindGlyph(uint32_t c) const;
    int32_t GetAdvance(uint32_t c) const;
    int32_t GetLineHeight() const { return tallest; }
};

// The FONT chunk reader: false (the load fails, the table left empty) when a record, its glyph table,
// a glyph record with its kerning pairs, its page item or a name lies outside the file.
bool Font_Load(const ChunkContext& chunk);
void Font_FreeAll();
CFontTK* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
const char* Font_GetName(int32_t index);  // "<undefined>" for a bad index or an empty slot
int32_t Font_FindByName(const char* name);

// The font_ built-ins the table answers.
struct RValue;
class CInstance;
#define QD_FONT_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
QD_FONT_BUILTIN(F_FontExists); QD_FONT_BUILTIN(F_FontGetName); QD_FONT_BUILTIN(F_FontGetFontname);
QD_FONT_BUILTIN(F_FontGetSize); QD_FONT_BUILTIN(F_FontGetBold); QD_FONT_BUILTIN(F_FontGetItalic);
QD_FONT_BUILTIN(F_FontGetFirst); QD_FONT_BUILTIN(F_FontGetLast);
#undef QD_FONT_BUILTIN
