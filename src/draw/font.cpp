#include "draw/font.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "gfx/texture_pages.h"
#include "runner/asset_file.h"

namespace {
CFontTK** g_Fonts = nullptr;
char** g_Names = nullptr;
int32_t g_Count = 0;

// Record fields.
constexpr uint32_t kName = 0, kFace = 4, kSize = 8, kBold = 12, kItalic = 16, kRange = 20, kLast = 24,
                   kItem = 28, kScaleX = 32, kScaleY = 36, kGlyphCount = 40, kGlyphTable = 44;

bool F32(const AssetView& v, uint64_t at, float* out) {
    uint32_t bits;
    if (!v.U32(at, &bits)) return false;
    memcpy(out, &bits, 4);
    return true;
}

// Fills the font from its record; false when anything the record points at lies outside the file.
bool LoadFromChunk(CFontTK* f, const AssetView& v, uint32_t rec, const char** resourceName) {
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
    if (item != 0) {
        // The page item is used in place (the loaded file is writable heap memory).
        if (!v.Holds(item, sizeof(STexturePageItem)) || (item & 1)) return false;
        f->pageItem = reinterpret_cast<STexturePageItem*>(const_cast<uint8_t*>(v.data()) + item);
        f->imageWidth = f->pageItem->w;
        f->imageHeight = f->pageItem->h;
    }
    if (count > (v.size() - rec) / 4 || !v.Holds(uint64_t(rec) + kGlyphTable, uint64_t(count) * 4)) return false;
    f->size = int32_t(size);
    f->bold = bold != 0;
    f->italic = italic != 0;
    f->first = int32_t(range & 0xFFFF);
    if ((range >> 16) & 0xFF) f->charset = int32_t((range >> 16) & 0xFF);
    if (range >> 24) f->antialias = int32_t(range >> 24) - 1;
    f->last = int32_t(last);
    f->scaleX = sx;
    f->scaleY = sy;
    f->glyphs = static_cast<const FontGlyph**>(QD_ALLOC(sizeof(FontGlyph*) * (count ? count : 1), true));
    f->glyphCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at;
        if (!v.U32(rec + kGlyphTable + 4 * uint64_t(i), &at)) return false;
        if ((at & 1) || !v.Holds(at, sizeof(FontGlyph))) return false;
        const auto* g = reinterpret_cast<const FontGlyph*>(v.data() + at);
        // The kerning pairs that follow must lie in the file too.
        if (g->kerningCount < 0 || !v.Holds(uint64_t(at) + sizeof(FontGlyph), uint64_t(g->kerningCount) * 4))
            return false;
        f->glyphs[i] = g;
        if (g->height > f->tallest) f->tallest = g->height;
    }
    f->fontName = String_Duplicate(faceText ? faceText : "");
    return true;
}

void FreeTable() {
    for (int32_t i = 0; i < g_Count; ++i) {
        delete g_Fonts[i];
        QD_FREE(g_Names[i]);
    }
    QD_FREE(g_Fonts);
    QD_FREE(g_Names);
    g_Fonts = nullptr;
    g_Names = nullptr;
    g_Count = 0;
}
}  // namespace

CFontTK::~CFontTK() { Clear(); }

void CFontTK::Clear() {
    QD_FREE(fontName);
    fontName = nullptr;
    QD_FREE(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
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

const FontGlyph* CFontTK::FindGlyph(uint32_t c) const {
    for (uint32_t wanted : {c, uint32_t(kFontFallbackGlyph)}) {
        int32_t lo = 0, hi = glyphCount - 1;
        while (lo <= hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            const uint32_t code = glyphs[mid]->code;
            if (code == wanted) return glyphs[mid];
            if (code < wanted) lo = mid + 1;
            else hi = mid - 1;
        }
    }
    return nullptr;
}

int32_t CFontTK::GetAdvance(uint32_t c) const {
    const FontGlyph* g = FindGlyph(c);
    return g ? g->shift : 0;
}

bool Font_Load(const ChunkContext& c) {
    FreeTable();
    const AssetView v(c.file, c.fileSize);
    uint32_t n = 0;
    if (c.length < 4 || !v.U32(c.bodyOffset, &n) || n > (c.length - 4) / 4) {
        MainConsole->Output("Font_Load: the FONT chunk holds fewer records than it counts\n");
        return false;
    }
    g_Fonts = static_cast<CFontTK**>(QD_ALLOC(sizeof(CFontTK*) * (n ? n : 1), true));
    g_Names = static_cast<char**>(QD_ALLOC(sizeof(char*) * (n ? n : 1), true));
    g_Count = int32_t(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rec;
        v.U32(c.bodyOffset + 4 + 4 * uint64_t(i), &rec);
        if (rec == 0) continue;
        auto* f = new CFontTK();
        g_Fonts[i] = f;
        const char* name = nullptr;
        if (!v.Holds(rec, kGlyphTable) || !LoadFromChunk(f, v, rec, &name)) {
            MainConsole->Output("Font_Load: the record of font %u does not fit the file\n", i);
            FreeTable();
            return false;
        }
        g_Names[i] = String_Duplicate(name ? name : "");
    }
    return true;
}

void Font_FreeAll() { FreeTable(); }

CFontTK* Font_Get(int32_t index) { return index >= 0 && index < g_Count ? g_Fonts[index] : nullptr; }
bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }
int32_t Font_Count() { return g_Count; }
const char* Font_GetName(int32_t index) {
    return Font_Get(index) && g_Names[index] ? g_Names[index] : "<undefined>";
}
int32_t Font_FindByName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_Count; ++i)
        if (g_Fonts[i] && g_Names[i] && strcmp(g_Names[i], name) == 0) return i;
    return -1;
}

// ---- built-ins ----
namespace {
const CFontTK* FontArg(int argc, RValue* args) {
    return argc >= 1 ? Font_Get(QDGetInt32(args, 0, argc)) : nullptr;
}
}  // namespace

void F_FontExists(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_SetReal(&r, FontArg(argc, a) ? 1.0 : 0.0);
}
void F_FontGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    RValue_SetString(&r, argc >= 1 ? Font_GetName(QDGetInt32(a, 0, argc)) : "<undefined>");
}
void F_FontGetFontname(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const CFontTK* f = FontArg(argc, a);
    RValue_SetString(&r, f && f->fontName ? f->fontName : "");
}
void F_FontGetSize(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const CFontTK* f = FontArg(argc, a);
    RValue_SetReal(&r, f ? f->size : 0);
}
void F_FontGetBold(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const CFontTK* f = FontArg(argc, a);
    RValue_SetReal(&r, f ? f->bold : 0);
}
void F_FontGetItalic(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const CFontTK* f = FontArg(argc, a);
    RValue_SetReal(&r, f ? f->italic : 0);
}
void F_FontGetFirst(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const CFontTK* f = FontArg(argc, a);
    RValue_SetReal(&r, f ? f->first : -1);
}
void F_FontGetLast(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const CFontTK* f = FontArg(argc, a);
    RValue_SetReal(&r, f ? f->last : -1);
}
