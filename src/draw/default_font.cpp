/*
 * Builds the fallback font in one of two forms, chosen at creation: fixed glyph records over an
 * embedded image, or a grid of cells computed over a runner sheet. Both paths create the texture
 * first, wrap it in a page item, then point the glyph table at records that stay in place.
 */
#include "draw/default_font.h"

#include "core/memory_manager.h"
#include "core/value.h"
#include "draw/default_font_data.h"
#include "draw/font.h"
#include "gfx/builtin_images.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"

namespace {
constexpr int kLegacySheet = 15;
constexpr int kLegacyFirst = 32, kLegacyLast = 127;

// The font points into itself (pageItem at item, the legacy glyph table at legacy), so an instance
// must keep one address for its whole life.
class DefaultFont final : public CFontTK {
public:
    ~DefaultFont() override {
        // item dies with this object, so its handle is dropped while the address is still valid.
        TextureHandle_ForgetItem(&item);
        Clear();
    }
    STexturePageItem item{};
    FontGlyph legacy[kLegacyLast - kLegacyFirst + 1]{};

    // The page item covering the whole own texture.
    void CoverTexture() {
        // ownTexture must be set before this runs; a null entry gives a 0 x 0 item.
        const STextureEntry* e = GR_Texture_Entry(ownTexture);
        const int16_t w = e ? e->width : 0, h = e ? e->height : 0;
        item = STexturePageItem{0, 0, w, h, 0, 0, w, h, w, h, int16_t(ownTexture)};
        pageItem = &item;
        imageWidth = w;
        imageHeight = h;
    }
    void UseGlyphs(FontGlyph* records, int32_t count) {
        // Only pointers are stored, so the records must outlive the font.
        glyphs = static_cast<FontGlyph**>(QD_ALLOC(sizeof(FontGlyph*) * size_t(count), true));
        glyphCount = count;
        for (int32_t i = 0; i < count; ++i) {
            glyphs[i] = &records[i];
            if (records[i].height > tallest) tallest = records[i].height;
        }
    }
};

void MakeNewVersion(DefaultFont* f) {
    f->fontName = String_Duplicate("Builtin Mono");
    f->size = 11;
    f->bold = true;
    f->first = 32;
    f->charset = 1;
    f->antialias = 2;
    f->last = 127;
    f->ownTexture = GR_Texture_CreateFromBlob(kDefaultFontPng, kDefaultFontPngSize);
    f->CoverTexture();
    // The records are read-only data: text drawing never writes a glyph outside the glyph cache.
    f->UseGlyphs(const_cast<FontGlyph*>(kDefaultFontGlyphs), kDefaultFontGlyphCount);
}

void MakeLegacy(DefaultFont* f) {
    f->fontName = String_Duplicate("debug");
    f->size = 10;
    f->antialias = 3;
    f->first = kLegacyFirst;
    f->last = kLegacyLast;
    f->texelMargin = 0.5f;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    RunnerImages_Get(kLegacySheet, &data, &size);
    // Without data the images are initialised and asked for once more. If that fails too, the
    // texture is -1, but the glyph records are still filled in.
    if (!data) {
        RunnerImages_Init(RunnerImages_Block());
        RunnerImages_Get(kLegacySheet, &data, &size);
    }
    f->ownTexture = data ? GR_Texture_CreateFromBlob(data, size) : -1;
    f->CoverTexture();
    // Each character's mark lies inside its 16 x 16 cell; the glyph is the cell's middle 8 x 12.
    for (int c = kLegacyFirst; c <= kLegacyLast; ++c) {
        // 'A' is 65: column 1, row 4, so its glyph starts at x = 20, y = 66.
        FontGlyph& g = f->legacy[c - kLegacyFirst];
        g = FontGlyph{uint16_t(c), int16_t((c % 16) * 16 + 4), int16_t((c / 16) * 16 + 2), 8, 12, 8, 0, 0};
    }
    f->UseGlyphs(f->legacy, kLegacyLast - kLegacyFirst + 1);
}
}  // namespace

CFontTK* DefaultFont_Create(bool newVersionMode) {
    auto* f = new DefaultFont();
    if (newVersionMode) MakeNewVersion(f);
    else MakeLegacy(f);
    return f;
}
