// Fonts made at run time: FreeType fonts from a DejaVu file (metrics, names, kerning within the range,
// the glyph cache with its flush and its clipping, a missing file), sprite fonts, and the font_ built-ins
// with their error reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "draw/draw_hooks.h"
#include "draw/fn_graphic.h"
#include "draw/font.h"
#include "draw/font_freetype.h"
#include "draw/text_draw.h"
#include "draw_road_test_util.h"
#include "draw_test_util.h"
#include "gfx/textures.h"
#include "runner/gen8_header.h"

namespace {
using testsupport::Call;
using testsupport::Str;
double FontReal(const RValue& v) { return v.val; }

const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

class RuntimeFonts : public drawtest::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        if (!std::filesystem::exists(std::string(kDejaVuFolder) + "DejaVuSans.ttf"))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        Font_Reset();
        Font_SetAntialiasing(true);
        Font_SetDynamicTextureSize(1024);
        LoadSave_SetFolders("/nonexistent-save-area/", kDejaVuFolder);
    }
    void TearDown() override {
        LoadSave_SetFolders(nullptr, nullptr);
        GR_Text_Shutdown();
        Font_FreeAll();
        Font_SetDynamicTextureSize(1024);
        NullDeviceTest::TearDown();
    }
    static int32_t Kerning(const FontGlyph* g, uint16_t other) {
        const auto* pairs = reinterpret_cast<const int16_t*>(g + 1);
        for (int i = 0; i < g->kerningCount; ++i)
            if (uint16_t(pairs[2 * i]) == other) return pairs[2 * i + 1];
        return 0;
    }
};

TEST_F(RuntimeFonts, FreeTypeFontMetricsNamesAndKerningWithinTheRange) {
    const int32_t i = Font_AddFreeType("DejaVuSans.ttf", 12, true, false, 32, 300);
    EXPECT_EQ(i, 0);
    EXPECT_STREQ(Font_GetName(i), "__newfont0");
    CFontTK* f = Font_Get(i);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->fontName, "DejaVuSans.ttf");
    EXPECT_EQ(f->last, 255);  // kept to 255
    EXPECT_TRUE(f->bold);
    EXPECT_EQ(f->antialias, 3);
    EXPECT_GT(f->glyphCount, 3000);
    // 12 points at 96 dpi: 16 pixels; a line of DejaVu Sans is about 1.16 of that.
    EXPECT_EQ(f->GetLineHeight(), 19);
    EXPECT_GT(f->GetAdvance('W'), f->GetAdvance('i'));
    EXPECT_EQ(f->GetAdvance(' '), 5);
    // Glyphs are not rendered until they are drawn.
    EXPECT_EQ(f->PeekGlyph('A')->x, -1);
    // Kerning pairs are collected among characters of 32..255 only ("AV" kerns in DejaVu Sans).
    EXPECT_LT(Kerning(f->PeekGlyph('V'), 'A'), 0);
    EXPECT_EQ(f->PeekGlyph(0x0100)->kerningCount, 0);
    EXPECT_EQ(FontReal(Call(F_FontGetFirst, {RValue(i)})), 32);

    // Measured and drawn through the text built-ins.
    Call(F_DrawSetFont, {RValue(i)});
    EXPECT_EQ(FontReal(Call(F_StringWidth, {Str("Wi")})), f->GetAdvance('W') + f->GetAdvance('i'));
    Call(F_DrawText, {RValue(0), RValue(0), Str("A")});
    EXPECT_EQ(Count(), 6);
    const FontGlyph* a = f->PeekGlyph('A');
    EXPECT_GE(a->x, 2);
    // The rendered cell holds coverage: some pixel of the glyph is opaque.
    CTexture* t = GR_Texture_GetD3DTexture(f->ownTexture);
    ASSERT_NE(t, nullptr);
    int opaque = 0;
    for (int y = a->y; y < a->y + a->height; ++y)
        for (int x = a->x; x < a->x + a->width; ++x) opaque += t->pixels[(size_t(y) * t->width + x) * 4 + 3] == 255;
    EXPECT_GT(opaque, 10);
}

TEST_F(RuntimeFonts, ASingleSlotFlushesTheBatchWhenTwoGlyphsMeetInOneFrame) {
    // A cache texture with room for one cell (plus the 2-pixel borders and gaps) holds one slot.
    const GlyphCache* probe = Font_Get(Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 65, 66))->cache;
    ASSERT_NE(probe, nullptr);
    Font_SetDynamicTextureSize(std::max(probe->cellWidth, probe->cellHeight) + 6);
    const int32_t i = Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 65, 66);
    CFontTK* f = Font_Get(i);
    ASSERT_NE(f->cache, nullptr);
    EXPECT_EQ(f->cache->slotCount, 1);
    GR_Text_SetFont(i);
    const uint64_t draws = GR_Batch_DrawCount();
    Call(F_DrawText, {RValue(0), RValue(0), Str("AB")});
    // A's quad went out before B took its cell: only B's is left in the batch.
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(f->PeekGlyph('A')->x, -1);
    EXPECT_GE(f->PeekGlyph('B')->x, 0);
    EXPECT_GE(GR_Batch_DrawCount(), draws);
    // In the next frame the cell is reused without a flush.
    Font_NextFrame();
    Call(F_DrawText, {RValue(0), RValue(0), Str("A")});
    EXPECT_EQ(Count(), 12);
}

TEST_F(RuntimeFonts, GlyphsLargerThanTheCacheTextureAreClipped) {
    // 60 points in a 16 x 16 texture: every cell reaches past the texture's edges.
    Font_SetDynamicTextureSize(16);
    const int32_t i = Font_AddFreeType("DejaVuSans.ttf", 60, false, false, 65, 66);
    CFontTK* f = Font_Get(i);
    ASSERT_NE(f->cache, nullptr);
    EXPECT_EQ(f->cache->textureWidth, 16);
    GR_Text_SetFont(i);
    Call(F_DrawText, {RValue(0), RValue(0), Str("AB")});  // the copy stays inside the texture
    const FontGlyph* b = f->PeekGlyph('B');
    EXPECT_LE(b->width, f->cache->cellWidth);
    EXPECT_LE(b->height, f->cache->cellHeight);
    // Mono rendering gives only 0 and 255.
    Font_SetDynamicTextureSize(1024);
    Font_SetAntialiasing(false);
    CFontTK* m = Font_Get(Font_AddFreeType("DejaVuSans.ttf", 10, false, false, 32, 127));
    GR_Text_SetFont(1);
    Call(F_DrawText, {RValue(0), RValue(0), Str("g")});
    const FontGlyph* g = m->PeekGlyph('g');
    CTexture* t = GR_Texture_GetD3DTexture(m->ownTexture);
    int other = 0, on = 0;
    for (int y = g->y; y < g->y + g->height; ++y)
        for (int x = g->x; x < g->x + g->width; ++x) {
            const uint8_t a = t->pixels[(size_t(y) * t->width + x) * 4 + 3];
            other += a != 0 && a != 255;
            on += a == 255;
        }
    EXPECT_EQ(other, 0);
    EXPECT_GT(on, 5);
}

TEST_F(RuntimeFonts, AMissingFileGivesAFontThatMeasuresNothing) {
    testsupport::ConsoleCapture console;
    const int32_t i = Font_AddFreeType("nope.ttf", 12, false, false, 32, 127);
    EXPECT_EQ(console.Text(), "FreeType :: unable to find font file nope.ttf\n");
    EXPECT_STREQ(Font_GetName(i), "__newfont0");
    Call(F_DrawSetFont, {RValue(i)});
    EXPECT_EQ(FontReal(Call(F_StringWidth, {Str("abc")})), 0);
    Call(F_DrawText, {RValue(0), RValue(0), Str("abc")});
    EXPECT_EQ(Count(), 0);
    // A file that is no font.
    const int32_t j = Font_AddFreeType("../../../../etc/hostname", 12, false, false, 32, 127);
    EXPECT_EQ(Font_Get(j)->glyphCount, 0);
}

// A sprite of 10 frames whose page items are 3 + frame wide, cropped from x offset 1.
class SpriteFonts : public RuntimeFonts {
protected:
    void SetUp() override {
        RuntimeFonts::SetUp();
        if (IsSkipped()) return;
        packer::AssetWriter w;
        packer::SpriteSpec s;
        s.name = "digits";
        s.width = 16;
        s.height = 12;
        for (int k = 0; k < 10; ++k) {
            w.AddTexturePageItem(packer::TexturePageItemSpec{int16_t(k * 16), 0, int16_t(3 + k), 12, 1, 0,
                                                             int16_t(3 + k), 12, 16, 12, 0});
            s.frames.push_back(k);
        }
        w.AddSprite(s);
        loaded = drawtest::LoadAssets(w, true);
        ASSERT_TRUE(loaded.ok);
    }
    void TearDown() override {
        Font_FreeAll();
        Sprite_ClearTable();
        RuntimeFonts::TearDown();
    }
    drawtest::Loaded loaded;
};

TEST_F(SpriteFonts, TenFramesFromFortyEightAppendAWidestSpace) {
    const int32_t i = Font_AddSprite(0, 48, true, 1);
    CFontTK* f = Font_Get(i);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->first, 32);
    EXPECT_EQ(f->last, 43);
    EXPECT_EQ(f->glyphCount, 11);
    EXPECT_EQ(f->GetAdvance('0'), 1 + 3);
    EXPECT_EQ(f->GetAdvance('9'), 1 + 12);
    EXPECT_EQ(f->GetAdvance(' '), 13);  // the widest digit
    EXPECT_EQ(f->PeekGlyph('0')->offset, -1);
    EXPECT_EQ(f->GetLineHeight(), 12);
    RValue face = Call(F_FontGetFontname, {RValue(i)});
    EXPECT_STREQ(RValue_GetText(&face), "");  // a sprite font has no face name
    // Not proportional: every glyph advances by the sprite's width plus the separation.
    const int32_t j = Font_AddSprite(0, 48, false, 2);
    EXPECT_EQ(Font_Get(j)->GetAdvance('5'), 18);
    // "ab" gets a space appended; a map whose space lies beyond the frames gets none.
    const int32_t k = Font_AddSpriteExt(0, "ab", true, 0);
    EXPECT_EQ(Font_Get(k)->glyphCount, 3);
    const int32_t m = Font_AddSpriteExt(0, "abcdefghijk l", true, 0);
    EXPECT_EQ(Font_Get(m)->glyphCount, 10);
    EXPECT_EQ(Font_Get(m)->PeekGlyph(' '), nullptr);
}

TEST_F(SpriteFonts, DrawnFrameByFrameWithoutSpaces) {
    GR_Text_SetFont(Font_AddSprite(0, 48, true, 1));
    Call(F_DrawText, {RValue(10), RValue(0), Str("0 1")});
    // Two frames drawn as sprites (six vertices each); the space only advances.
    const auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[6].x, 10 + 4 + 13);  // pen after '0' and the space; the crop offset and -left cancel
}

TEST_F(SpriteFonts, BuiltInsReportMissingFontsAndSprites) {
    testsupport::ErrorsReturn errors;
    EXPECT_EQ(FontReal(Call(F_FontAddSprite, {RValue(9), RValue(48), RValue(1), RValue(0)})), -1);
    EXPECT_EQ(errors.Last(), "Trying to create font from non-existing sprite.");
    EXPECT_EQ(Font_Count(), 0);
    const double f = FontReal(Call(F_FontAddSpriteExt, {RValue(0), Str("0123"), RValue(1), RValue(0)}));
    EXPECT_EQ(f, 0);
    EXPECT_STREQ(Font_GetName(0), "__newfont0");
    errors.Clear();
    EXPECT_EQ(FontReal(Call(F_FontDelete, {RValue(0)})), 1);
    EXPECT_EQ(FontReal(Call(F_FontDelete, {RValue(0)})), 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing font.");
    EXPECT_STREQ(Font_GetName(0), "<undefined>");
    // Replacing into the deleted slot reports the font and still fills the slot.
    errors.Clear();
    EXPECT_EQ(FontReal(Call(F_FontReplaceSprite, {RValue(0), RValue(0), RValue(48), RValue(1), RValue(0)})), 1);
    EXPECT_EQ(errors.Last(), "Trying to replace non-existing font.");
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_EQ(FontReal(Call(F_FontReplaceSpriteExt, {RValue(0), RValue(7), Str("x"), RValue(1), RValue(0)})), 0);
    EXPECT_EQ(errors.Last(), "Trying to replace font from non-existing sprite.");
    EXPECT_EQ(FontReal(Call(F_FontReplaceSprite, {RValue(5), RValue(0), RValue(48), RValue(1), RValue(0)})), 0);
    // Settings of fonts added next.
    Call(F_FontAddEnableAA, {RValue(0)});
    EXPECT_EQ(FontReal(Call(F_FontAddGetEnableAA, {})), 0);
    Call(F_FontSetDynamicTextureSize, {RValue(256)});
    EXPECT_EQ(FontReal(Call(F_FontGetDynamicTextureSize, {})), 256);
    EXPECT_EQ(FontReal(Call(F_FontSetCacheSize, {RValue(0), RValue(10)})), 0);
}
}  // namespace
