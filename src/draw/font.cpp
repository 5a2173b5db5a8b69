/*
 * Keeps the fonts of the run in one table and answers lookups by index, name and character. Fonts
 * come from the data file, from font files through FreeType, or from sprite frames, and their
 * index is what scripts hold. Deleting a font leaves an empty slot, so the other indexes stay
 * valid. Font_Load replaces the whole table, and Font_InitTextures then makes textures for fonts
 * that carry their own bitmap. FindGlyph fills the glyph cache and stamps it with the table's
 * frame number, which Font_NextFrame advances, while PeekGlyph and the width functions leave the
 * cache alone.
 */
#include "draw/font.h"
#include "core/fresh_state.h"

#include <cstdio>
#include <cstring>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "draw/asset_builtins.h"
#include "draw/font_freetype.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "runner/asset_file.h"

namespace {
// The font table with its names, and the run's font settings.
struct FontTableState {
    // Each slot owns its font. Null marks an empty slot, left by a zero record or by Font_Delete,
    // so code that walks the table must test for it.
    CFontTK** fonts = nullptr;
    char** names = nullptr;  // owned copies, parallel to the slots
    // Counts slots, empty ones included, so it is not the number of living fonts.
    int32_t count = 0;
    int32_t capacity = 0;
    bool addAntialiased = true;
    int32_t dynamicTextureSize = 1024;
    // Advanced by Font_NextFrame and written into a cache slot whenever FindGlyph uses it.
    uint32_t frameNumber = 1;  // glyph cache frames
};
FontTableState g_FontTable;

// Record fields.
constexpr uint32_t kName = 0, kFace = 4, kSize = 8, kBold = 12, kItalic = 16, kRange = 20, kLast = 24,
                   kItem = 28, kScaleX = 32, kScaleY = 36, kGlyphCount = 40, kGlyphTable = 44;

// Moves the bits with memcpy, since reading an integer through a float pointer is undefined in
// C++. The output is untouched when the read fails.
bool F32(const AssetView& v, uint64_t at, float* out) {
    uint32_t bits;
    if (!v.U32(at, &bits)) return false;
    memcpy(out, &bits, 4);
    return true;
}

// Fills the font from its record; false when anything the record points at lies outside the file.
bool LoadFromChunk(CFontTK* f, const AssetView& v, uint32_t rec, const char** resourceName) {
    // Clearing first also sets the defaults that the optional fields below rely on: charset and
    // antialias are stored only when their bits are not zero.
    f->Clear();
    uint32_t name, face, size, bold, italic, range, last, item, count;
    float sx, sy;
    if (!v.U32(rec + kName, &name) || !v.U32(rec + kFace, &face) || !v.U32(rec + kSize, &size) ||
        !v.U32(rec + kBold, &bold) || !v.U32(rec + kItalic, &italic) || !v.U32(rec + kRange, &range) ||
        !v.U32(rec + kLast, &last) || !v.U32(rec + kItem, &item) || !F32(v, rec + kScaleX, &sx) ||
        !F32(v, rec + kScaleY, &sy) || !v.U32(rec + kGlyphCount, &count))
        return false;
    const char* faceText = nullptr;
    if (!v.String(name, resourceName) || !v.String(face, &faceText)) return false;
    // Offset 0 means the font has no page item. Odd offsets are refused because the item is used
    // through a pointer straight into the file. The font does not own it, so Clear only drops the
    // pointer.
    if (item != 0) {
        // The page item is used in place (the loaded file is writable heap memory).
        if (!v.Holds(item, sizeof(STexturePageItem)) || (item & 1)) return false;
        f->pageItem = reinterpret_cast<STexturePageItem*>(const_cast<uint8_t*>(v.data()) + item);
        f->imageWidth = f->pageItem->w;
        f->imageHeight = f->pageItem->h;
    }
    // The glyph count comes from the file, so it is bounded before anything is allocated. With
    // 1000 bytes and a record at 200, no more than 200 offsets can pass the first test; the second
    // then checks the exact table, which starts 44 bytes into the record. The sums are done in 64
    // bits so that they cannot wrap.
    if (count > (v.size() - rec) / 4 || !v.Holds(uint64_t(rec) + kGlyphTable, uint64_t(count) * 4)) return false;
    f->size = int32_t(size);
    f->bold = bold != 0;
    f->italic = italic != 0;
    // One number packs three fields: the first character in the low 16 bits, the charset in the
    // next 8, and antialias plus one in the top 8. For example 0x02010020 gives first 32, charset
    // 1 and antialias 1. A top byte of 0 leaves the default of 0.
    f->first = int32_t(range & 0xFFFF);
    if ((range >> 16) & 0xFF) f->charset = int32_t((range >> 16) & 0xFF);
    if (range >> 24) f->antialias = int32_t(range >> 24) - 1;
    f->last = int32_t(last);
    f->scaleX = sx;
    f->scaleY = sy;
    // Only this array of pointers belongs to the font; the glyphs stay in the file. ownsGlyphs
    // remains false, so when a later glyph is refused, Clear frees the array without touching its
    // entries.
    f->glyphs = static_cast<FontGlyph**>(QD_ALLOC(sizeof(FontGlyph*) * (count ? count : 1), true));
    f->glyphCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at;
        if (!v.U32(rec + kGlyphTable + 4 * uint64_t(i), &at)) return false;
        // The glyph must lie wholly inside the file before its kerning count can be read. That
        // count is then tested for being negative before it is widened, as -1 would turn into a
        // huge unsigned number.
        if ((at & 1) || !v.Holds(at, sizeof(FontGlyph))) return false;
        auto* g = reinterpret_cast<FontGlyph*>(const_cast<uint8_t*>(v.data()) + at);
        // The kerning pairs that follow must lie in the file too.
        if (g->kerningCount < 0 || !v.Holds(uint64_t(at) + sizeof(FontGlyph), uint64_t(g->kerningCount) * 4))
            return false;
        f->glyphs[i] = g;
        if (g->height > f->tallest) f->tallest = g->height;
    }
    // The face name is copied because Clear frees fontName, and the text itself belongs to the
    // file.
    f->fontName = String_Duplicate(faceText ? faceText : "");
    return true;
}

// Frees the fonts and names but leaves the settings as they are. The pointers and counts are
// zeroed, so a second call finds nothing to free and AppendSlot can start again from an empty
// table.
void FreeTable() {
    for (int32_t i = 0; i < g_FontTable.count; ++i) {
        delete g_FontTable.fonts[i];
        QD_FREE(g_FontTable.names[i]);
    }
    QD_FREE(g_FontTable.fonts);
    QD_FREE(g_FontTable.names);
    g_FontTable.fonts = nullptr;
    g_FontTable.names = nullptr;
    g_FontTable.count = 0;
    g_FontTable.capacity = 0;
}

// A new slot at the end (the tables grow by 5 when full), named "__newfont<index>".
int32_t AppendSlot(CFontTK* font) {
    if (g_FontTable.count == g_FontTable.capacity) {
        // With 3 slots, all taken, the capacity becomes 8 and the new font gets index 3.
        const int32_t cap = g_FontTable.count + 5;
        g_FontTable.fonts = static_cast<CFontTK**>(QD_REALLOC(g_FontTable.fonts, sizeof(CFontTK*) * size_t(cap)));
        g_FontTable.names = static_cast<char**>(QD_REALLOC(g_FontTable.names, sizeof(char*) * size_t(cap)));
        // The new cells are set to null by hand, since null is what marks an empty slot.
        for (int32_t i = g_FontTable.count; i < cap; ++i) {
            g_FontTable.fonts[i] = nullptr;
            g_FontTable.names[i] = nullptr;
        }
        g_FontTable.capacity = cap;
    }
    // The index is the old count. Slots emptied by Font_Delete are not used again here, so an
    // index held from a deleted font does not come to mean a new one through this path.
    const int32_t index = g_FontTable.count++;
    g_FontTable.fonts[index] = font;
    char name[32];
    snprintf(name, sizeof name, "__newfont%d", index);
    g_FontTable.names[index] = String_Duplicate(name);
    return index;
}

// The characters of a UTF-8 map (1 to 3 bytes each; a sequence cut short ends at the zero).
int32_t DecodeMap(const char* text, uint32_t** out) {
    int32_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
    // The first pass counts the bytes that are not continuation bytes (10xxxxxx), which sizes the
    // output.
    for (const uint8_t* q = p; *q; ++q)
        if ((*q & 0xC0) != 0x80) ++n;
    *out = static_cast<uint32_t*>(QD_ALLOC(sizeof(uint32_t) * size_t(n ? n : 1), true));
    int32_t k = 0;
    // The test against n protects the output: a stray continuation byte was not counted above, but
    // this loop would still decode it as a character.
    while (*p && k < n) {
        uint32_t c = *p++;
        // The lead byte decides how many bytes follow and which of its bits count. E2 82 AC has
        // two more: 0x02, then 0x82, then 0x20AC.
        int more = c < 0x80 ? 0 : c >= 0xE0 ? 2 : 1;
        c &= more == 0 ? 0x7F : more == 1 ? 0x1F : 0x0F;
        for (; more > 0 && *p; --more) c = (c << 6) | (*p++ & 0x3F);
        // Bytes missing at the end count as zero bits, so a lone E2 gives 0x2000.
        for (; more > 0; --more) c <<= 6;
        (*out)[k++] = c;
    }
    return k;
}

}  // namespace

CFontTK::~CFontTK() { Clear(); }

// Serves the destructor and also puts a font back to its defaults before it is filled. Each
// pointer is nulled after its release, so clearing twice frees nothing twice.
void CFontTK::Clear() {
    QD_FREE(fontName);
    fontName = nullptr;
    if (cache) GlyphCache_Free(cache);  // the face with it, before the file bytes it reads
    cache = nullptr;
    QD_FREE(fileBytes);
    fileBytes = nullptr;
    fileSize = 0;
    // This must run while glyphs and glyphCount still hold their values. Glyphs of a font from the
    // data file lie inside that file and must not be passed to QD_FREE, which is what ownsGlyphs
    // decides.
    if (ownsGlyphs)
        for (int32_t i = 0; i < glyphCount; ++i) QD_FREE(glyphs[i]);
    ownsGlyphs = false;
    QD_FREE(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    QD_FREE(slots);
    slots = nullptr;
    // Texture 0 is a valid number, so -1 stands for none.
    if (ownTexture >= 0) GR_Texture_Free(ownTexture);
    ownTexture = -1;
    QD_FREE(bitmap);
    bitmap = nullptr;
    bitmapSize = 0;
    pageItem = nullptr;
    size = 12;
    bold = italic = false;
    charset = antialias = 0;
    first = 32;
    last = 128;
    sprite = -1;
    imageWidth = imageHeight = 0;
    tallest = 0;
    scaleX = scaleY = 1.0f;
    texelMargin = 0.0f;
}

namespace {
// Returns the position of the glyph for c, or of the fallback glyph when c is absent, and -1 when
// the font has neither. The glyphs must be in rising order of code, or the binary search can miss
// them. An empty font never has a glyph read.
int32_t Search(FontGlyph* const* glyphs, int32_t count, uint32_t c) {
    // Most fonts hold a run of consecutive codes: the glyph is then at its distance from the first.
    if (count > 0) {
        // The subtraction is unsigned, so a code below the first wraps to a huge number and fails
        // the range test. With a first code of 32, character 65 is tried at position 33, and the
        // code stored there must really be 65.
        const uint32_t at = c - glyphs[0]->code;
        if (at < uint32_t(count) && glyphs[at]->code == c) return int32_t(at);
    }
    // The first round looks for the character itself and the second for the fallback, so the
    // fallback is used only after a full miss.
    for (uint32_t wanted : {c, uint32_t(kFontFallbackGlyph)}) {
        int32_t lo = 0, hi = count - 1;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            const uint32_t code = glyphs[mid]->code;
            if (code == wanted) return mid;
            if (code < wanted) lo = mid + 1;
            else hi = mid - 1;
        }
    }
    return -1;
}
}  // namespace

// Looks a glyph up without loading it into the cache, so it suits measuring. The result may be the
// fallback glyph, and is null only when that is absent too.
const FontGlyph* CFontTK::PeekGlyph(uint32_t c) const {
    const int32_t i = Search(glyphs, glyphCount, c);
    return i < 0 ? nullptr : glyphs[i];
}

// Looks a glyph up for use, which is why it is not const: for a font with a cache it also makes
// sure the glyph has a place there.
const FontGlyph* CFontTK::FindGlyph(uint32_t c) {
    const int32_t i = Search(glyphs, glyphCount, c);
    if (i < 0) return nullptr;
    FontGlyph* g = glyphs[i];
    if (slots && cache) {
        // A position of -1, -1 marks a glyph that has no place in the cache yet. The acquire may
        // come back without a slot, hence the null test before the frame is written.
        if (g->x == -1 && g->y == -1) slots[i] = GlyphCache_Acquire(cache, g, g_FontTable.frameNumber, antialias != 0);
        if (slots[i]) slots[i]->frame = g_FontTable.frameNumber;
    }
    return g;
}

int32_t CFontTK::GetAdvance(uint32_t c) const {
    const FontGlyph* g = PeekGlyph(c);
    return g ? g->shift : 0;
}

// Adds up the advances of 16-bit units until the zero, each looked up on its own; kerning pairs
// are not added. Null text has width 0.
int32_t CFontTK::TextWidth(const uint16_t* text) const {
    int32_t w = 0;
    for (; text && *text; ++text) w += GetAdvance(*text);
    return w;
}

// A page item wins over the font's own texture. A font with neither gives -1.
int64_t CFontTK::GetTextureHandle() const {
    if (pageItem) return TextureHandle_FromItem(pageItem);
    return ownTexture;
}

// Can be called again, since the earlier texture is freed first. Sprite fonts and fonts without a
// bitmap leave with ownTexture at -1. The area is computed in 64 bits and must fit the bitmap at
// one byte per pixel.
void CFontTK::InitTexture() {
    if (ownTexture >= 0) GR_Texture_Free(ownTexture);
    ownTexture = -1;
    if (sprite >= 0 || !fontName || !fontName[0] || !bitmap || imageWidth <= 0 || imageHeight <= 0 ||
        int64_t(imageWidth) * imageHeight > bitmapSize)
        return;
    const size_t n = size_t(imageWidth) * size_t(imageHeight);
    auto* px = static_cast<uint32_t*>(QD_ALLOC(n * 4, false));
    // Each bitmap byte becomes the alpha of a white pixel: 0x80 turns into 0x80FFFFFF.
    for (size_t i = 0; i < n; ++i) px[i] = (uint32_t(bitmap[i]) << 24) | 0xFFFFFFu;
    ownTexture = GR_Texture_CreateFromPixels(imageWidth, imageHeight, reinterpret_cast<uint8_t*>(px), uint32_t(n * 4));
    QD_FREE(px);
}

bool Font_Load(const ChunkContext& c) {
    FreeTable();
    const AssetView v(c.file, c.fileSize);
    // Each record and its glyph offsets take bytes of their own: records shared between entries cannot
    // multiply the glyph tables a small chunk makes.
    ChunkClaims claims(c.length);
    ChunkRecordList list;
    if (!ChunkRecordList_Read(c, "Font_Load", &claims, &list)) return false;
    const uint32_t n = list.count;
    g_FontTable.fonts = static_cast<CFontTK**>(QD_ALLOC(sizeof(CFontTK*) * (n ? n : 1), true));
    g_FontTable.names = static_cast<char**>(QD_ALLOC(sizeof(char*) * (n ? n : 1), true));
    // The count is set before any font is made, so that FreeTable reaches them all if a record
    // fails. It also passes over cells not filled yet, which must therefore read as null.
    g_FontTable.count = int32_t(n);
    g_FontTable.capacity = int32_t(n ? n : 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t rec = list.At(i);
        // A zero record still takes its slot, so the fonts after it keep the indexes the data file
        // gave them.
        if (rec == 0) continue;
        auto* f = new CFontTK();
        // Stored before it is filled, so a failure below lets FreeTable delete it with the rest.
        g_FontTable.fonts[i] = f;
        const char* name = nullptr;
        // The order matters: the fixed part must lie in the file before it is read, and the glyph
        // count to claim is known only after LoadFromChunk. One bad record drops the whole table.
        if (!v.Holds(rec, kGlyphTable) || !LoadFromChunk(f, v, rec, &name) || !claims.Claim(1, kGlyphTable) ||
            !claims.Claim(uint32_t(f->glyphCount), 4)) {
            MainConsole()->Output("Font_Load: the record of font %u does not fit the file\n", i);
            FreeTable();
            return false;
        }
        g_FontTable.names[i] = String_Duplicate(name ? name : "");
    }
    return true;
}

// FreeType starts with the first font made from a font file: most games never make one.
void Font_Reset() {
    FreeTable();
}

void Font_FreeAll() { FreeTable(); }

void Font_ResetState() {
    // The table must be freed before it is made fresh, or its pointers would be lost. The second
    // step also puts back the settings that FreeTable leaves.
    FreeTable();
    State_MakeFresh(&g_FontTable);
}

void Font_InitTextures() {
    for (int32_t i = 0; i < g_FontTable.count; ++i)
        if (g_FontTable.fonts[i]) g_FontTable.fonts[i]->InitTexture();
}

int32_t Font_AddFreeType(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    auto* f = new CFontTK();
    // The slot is taken before the font is set up, so an index is returned whatever InitFreeType
    // makes of the file name.
    const int32_t index = AppendSlot(f);
    f->InitFreeType(fileName, size, bold, italic, first, last);
    return index;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    const CSprite* s = Sprite_Get(sprite);
    const int32_t n = s && s->frameCount > 0 ? s->frameCount : 0;
    auto* map = static_cast<uint32_t*>(QD_ALLOC(sizeof(uint32_t) * size_t(n ? n : 1), true));
    // Sprite frames get consecutive codes: with first = 48 and ten frames, the map is 48 to 57,
    // the digits 0 to 9. A missing sprite gives an empty map.
    for (int32_t i = 0; i < n; ++i) map[i] = uint32_t(first + i);
    auto* f = new CFontTK();
    const int32_t index = AppendSlot(f);
    f->InitFromSprite(sprite, map, n, proportional, separation);
    QD_FREE(map);
    return index;
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* mapText, bool proportional, int32_t separation) {
    uint32_t* map = nullptr;
    // DecodeMap allocates a map even for null or empty text, so it is freed here in every case.
    const int32_t n = DecodeMap(mapText, &map);
    auto* f = new CFontTK();
    const int32_t index = AppendSlot(f);
    f->InitFromSprite(sprite, map, n, proportional, separation);
    QD_FREE(map);
    return index;
}

namespace {
// Puts a new sprite font into an existing slot, so the index scripts hold stays the same. Any
// index within the table is accepted, including one emptied by Font_Delete.
bool ReplaceWith(int32_t index, int32_t sprite, const uint32_t* map, int32_t n, bool proportional, int32_t separation) {
    if (index < 0 || index >= g_FontTable.count) return false;
    delete g_FontTable.fonts[index];
    // The slot is nulled before the new font is set up, so a lookup during that time cannot find
    // the deleted one.
    g_FontTable.fonts[index] = nullptr;
    auto* f = new CFontTK();
    f->InitFromSprite(sprite, map, n, proportional, separation);
    g_FontTable.fonts[index] = f;
    // An existing name is kept. Only a slot without one gets the generated name, in the form
    // AppendSlot uses.
    if (!g_FontTable.names[index]) {
        char name[32];
        snprintf(name, sizeof name, "__newfont%d", index);
        g_FontTable.names[index] = String_Duplicate(name);
    }
    return true;
}
}  // namespace

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    const CSprite* s = Sprite_Get(sprite);
    const int32_t n = s && s->frameCount > 0 ? s->frameCount : 0;
    auto* map = static_cast<uint32_t*>(QD_ALLOC(sizeof(uint32_t) * size_t(n ? n : 1), true));
    for (int32_t i = 0; i < n; ++i) map[i] = uint32_t(first + i);
    const bool ok = ReplaceWith(index, sprite, map, n, proportional, separation);
    QD_FREE(map);
    return ok;
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* mapText, bool proportional, int32_t separation) {
    uint32_t* map = nullptr;
    const int32_t n = DecodeMap(mapText, &map);
    const bool ok = ReplaceWith(index, sprite, map, n, proportional, separation);
    QD_FREE(map);
    return ok;
}

// Empties the slot without moving the others or lowering the count. Font_Get then gives null for
// this index.
void Font_Delete(int32_t index) {
    if (index < 0 || index >= g_FontTable.count) return;
    delete g_FontTable.fonts[index];
    g_FontTable.fonts[index] = nullptr;
    QD_FREE(g_FontTable.names[index]);
    g_FontTable.names[index] = nullptr;
}

void Font_SetAntialiasing(bool on) { g_FontTable.addAntialiased = on; }
bool Font_GetAntialiasing() { return g_FontTable.addAntialiased; }
void Font_SetDynamicTextureSize(int32_t size) { g_FontTable.dynamicTextureSize = size; }
int32_t Font_GetDynamicTextureSize() { return g_FontTable.dynamicTextureSize; }
void Font_NextFrame() { ++g_FontTable.frameNumber; }
uint32_t Font_FrameNumber() { return g_FontTable.frameNumber; }

// The bounds check the other lookups rely on. It gives null for an index outside the table and for
// an empty slot alike.
CFontTK* Font_Get(int32_t index) { return index >= 0 && index < g_FontTable.count ? g_FontTable.fonts[index] : nullptr; }
bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }
int32_t Font_Count() { return g_FontTable.count; }
const char* Font_GetName(int32_t index) {
    return Font_Get(index) && g_FontTable.names[index] ? g_FontTable.names[index] : "<undefined>";
}
// Returns the lowest index with exactly this name, upper and lower case being distinct, or -1.
// Empty slots are passed over.
int32_t Font_FindByName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_FontTable.count; ++i)
        if (g_FontTable.fonts[i] && g_FontTable.names[i] && strcmp(g_FontTable.names[i], name) == 0) return i;
    return -1;
}

// ---- built-ins ----
namespace {
const CFontTK* FontArg(int argc, RValue* args) {
    return argc >= 1 ? Font_Get(BuiltinArgs{args, argc}.Int()) : nullptr;
}
}  // namespace

QD_BUILTIN(F_FontExists) {
    RValue_SetReal(&result, FontArg(argc, args) ? 1.0 : 0.0);
}
QD_BUILTIN(F_FontGetName) {
    RValue_SetString(&result, argc >= 1 ? Font_GetName(BuiltinArgs{args, argc}.Int()) : "<undefined>");
}
QD_BUILTIN(F_FontGetFontname) {
    const CFontTK* f = FontArg(argc, args);
    RValue_SetString(&result, f && f->fontName ? f->fontName : "");
}
QD_BUILTIN(F_FontGetSize) { AssetBuiltins_Field(result, FontArg(argc, args), &CFontTK::size, 0); }
QD_BUILTIN(F_FontGetBold) { AssetBuiltins_Field(result, FontArg(argc, args), &CFontTK::bold, 0); }
QD_BUILTIN(F_FontGetItalic) { AssetBuiltins_Field(result, FontArg(argc, args), &CFontTK::italic, 0); }
QD_BUILTIN(F_FontGetFirst) { AssetBuiltins_Field(result, FontArg(argc, args), &CFontTK::first, -1); }
QD_BUILTIN(F_FontGetLast) { AssetBuiltins_Field(result, FontArg(argc, args), &CFontTK::last, -1); }

// Each argument is checked against argc on its own, so a short call gets 0 or false for what it
// leaves out. A null name becomes an empty string.
QD_BUILTIN(F_FontAdd) {
    const char* name = argc >= 1 ? BuiltinArgs{args, argc}.Text() : nullptr;
    const int32_t size = argc >= 2 ? BuiltinArgs{args, argc}.At(1).Int() : 0;
    const bool bold = argc >= 3 && BuiltinArgs{args, argc}.At(2).Bool();
    const bool italic = argc >= 4 && BuiltinArgs{args, argc}.At(3).Bool();
    const int32_t first = argc >= 5 ? BuiltinArgs{args, argc}.At(4).Int() : 0;
    const int32_t last = argc >= 6 ? BuiltinArgs{args, argc}.At(5).Int() : 0;
    RValue_SetReal(&result, Font_AddFreeType(name ? name : "", size, bold, italic, first, last));
}
QD_BUILTIN(F_FontAddEnableAA) {
    if (argc >= 1) Font_SetAntialiasing(BuiltinArgs{args, argc}.Bool());
}
QD_BUILTIN(F_FontAddGetEnableAA) {
    RValue_SetReal(&result, Font_GetAntialiasing() ? 1.0 : 0.0);
}

namespace {
// Holds the arguments shared by the add and replace built-ins. Only one of first and map is read;
// the other stays zero.
struct SpriteFontArgs {
    int32_t sprite, first;
    const char* map;
    bool proportional;
    int32_t separation;
};
// (sprite, first or map, proportional, separation) from argument `at` on.
SpriteFontArgs ReadSpriteFontArgs(int argc, RValue* a, int at, bool withMap) {
    SpriteFontArgs s{};
    s.sprite = argc > at ? BuiltinArgs{a, argc}.At(at).Int() : -1;
    if (withMap) s.map = argc > at + 1 ? BuiltinArgs{a, argc}.At(at + 1).Text() : nullptr;
    else s.first = argc > at + 1 ? BuiltinArgs{a, argc}.At(at + 1).Int() : 0;
    s.proportional = argc > at + 2 && BuiltinArgs{a, argc}.At(at + 2).Bool();
    s.separation = argc > at + 3 ? BuiltinArgs{a, argc}.At(at + 3).Int() : 0;
    return s;
}

void AddSprite(RValue& r, int argc, RValue* a, bool withMap) {
    const SpriteFontArgs s = ReadSpriteFontArgs(argc, a, 0, withMap);
    // Checked before a slot is appended, so a failed call uses up no index and answers -1.
    if (!Sprite_Exists(s.sprite)) {
        Error_Report("Trying to create font from non-existing sprite.", false);
        RValue_SetReal(&r, -1.0);
        return;
    }
    RValue_SetReal(&r, withMap ? Font_AddSpriteExt(s.sprite, s.map, s.proportional, s.separation)
                               : Font_AddSprite(s.sprite, s.first, s.proportional, s.separation));
}

void ReplaceSprite(RValue& r, int argc, RValue* a, bool withMap) {
    const int32_t font = argc >= 1 ? BuiltinArgs{a, argc}.Int() : -1;
    // The report does not end the call: an empty slot within the table can still be filled by
    // ReplaceWith, while an index outside it gives a result of 0.
    if (!Font_Exists(font)) Error_Report("Trying to replace non-existing font.", false);
    // Reading starts at argument 1, because argument 0 is the font to replace.
    const SpriteFontArgs s = ReadSpriteFontArgs(argc, a, 1, withMap);
    if (!Sprite_Exists(s.sprite)) {
        Error_Report("Trying to replace font from non-existing sprite.", false);
        RValue_SetReal(&r, 0.0);
        return;
    }
    const bool ok = withMap ? Font_ReplaceSpriteExt(font, s.sprite, s.map, s.proportional, s.separation)
                            : Font_ReplaceSprite(font, s.sprite, s.first, s.proportional, s.separation);
    RValue_SetReal(&r, ok ? 1.0 : 0.0);
}
}  // namespace

QD_BUILTIN(F_FontAddSprite) { AddSprite(result, argc, args, false); }
QD_BUILTIN(F_FontAddSpriteExt) { AddSprite(result, argc, args, true); }
QD_BUILTIN(F_FontReplaceSprite) { ReplaceSprite(result, argc, args, false); }
QD_BUILTIN(F_FontReplaceSpriteExt) {
    ReplaceSprite(result, argc, args, true);
}
QD_BUILTIN(F_FontDelete) {
    AssetBuiltins_Delete(result, argc >= 1 ? BuiltinArgs{args, argc}.Int() : -1, Font_Exists, Font_Delete,
                         "Trying to delete non-existing font.");
}
// Reads no arguments, changes nothing and answers 0.
QD_BUILTIN(F_FontSetCacheSize) { RValue_SetReal(&result, 0.0); }
QD_BUILTIN(F_FontSetDynamicTextureSize) {
    if (argc >= 1) Font_SetDynamicTextureSize(BuiltinArgs{args, argc}.Int());
}
QD_BUILTIN(F_FontGetDynamicTextureSize) {
    RValue_SetReal(&result, Font_GetDynamicTextureSize());
}
