// Text layout and drawing on the null device: line splitting (breaks, wrapping, the '#' convention),
// measuring, and the glyph quads written into the batch (positions, texture corners with and without a
// texel margin, corner ids, alignment, gradients and rotation), reached through the text built-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw_hooks.h"
#include "draw/fn_graphic.h"
#include "draw/font.h"
#include "draw/text_draw.h"
#include "draw/text_layout.h"
#include "draw_road_test_util.h"
#include "draw_test_util.h"
#include "runner/gen8_header.h"

namespace {
using testsupport::Call;
double TextReal(const RValue& v) { return v.val; }
using testsupport::Str;

packer::FontGlyphSpec G(uint16_t code, int16_t x, int16_t w, int16_t h, int16_t shift, int16_t offset = 0) {
    packer::FontGlyphSpec g;
    g.code = code;
    g.x = x;
    g.width = w;
    g.height = h;
    g.shift = shift;
    g.offset = offset;
    return g;
}

// One packed font on a page item at (16, 0) of a 64 x 32 texture: advances a 5, b 5, space 3, W 20,
// CR 4, '#' 5, 'M' 5 (height 10), tallest glyph 'b' (12).
class Text : public drawtest::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        GeneralHeader_SetNewerMode(true);
        std::vector<uint32_t> white(64 * 32, 0xFFFFFFFFu);
        const int tex = GR_Texture_CreateFromPixels(64, 32, reinterpret_cast<uint8_t*>(white.data()), 64 * 32 * 4);
        packer::AssetWriter w;
        w.AddTexturePageItem(packer::TexturePageItemSpec{16, 0, 48, 32, 0, 0, 48, 32, 48, 32, int16_t(tex)});
        packer::FontSpec f;
        f.name = "fnt";
        f.face = "Face";
        f.item = 0;
        f.glyphs = {G(13, 0, 4, 8, 4), G(32, 0, 0, 0, 3), G('#', 0, 5, 8, 5), G('A', 8, 7, 9, 8, 1),
                    G('M', 0, 5, 10, 5),  G('W', 0, 20, 8, 20), G('a', 0, 5, 8, 5), G('b', 0, 5, 12, 5)};
        w.AddFont(f);
        file = std::make_unique<drawtest::GameFile>(w);
        ASSERT_TRUE(Font_Load(file->Chunk(asset::kTagFONT)));
        GR_Text_SetFont(0);
    }
    void TearDown() override {
        GR_Text_Shutdown();
        Font_FreeAll();
        NullDeviceTest::TearDown();
    }
    // The lines of a text as plain strings.
    std::vector<std::string> Lines(const char* text, int32_t width) {
        std::string copy(text);
        TextLineList list;
        GR_Text_SplitLines(Font_Get(0), copy.data(), width, &list);
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.Count(); ++i) {
            std::string s;
            for (const uint16_t* p = list.Line(i); *p; ++p) s += char(*p);
            out.push_back(s);
        }
        return out;
    }
    std::unique_ptr<drawtest::GameFile> file;
};

using L = std::vector<std::string>;

TEST_F(Text, LineBreaksWithoutWrapping) {
    const struct {
        const char* text;
        L lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a#b", {"a#b"}},  // new-version mode keeps '#'
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text, -1), c.lines) << c.text;
}

TEST_F(Text, WrappingAtSpacesToTheWidth) {
    const struct {
        const char* text;
        int32_t width;
        L lines;
    } cases[] = {
        {"a\rb", 100, {"a\rb"}},              // only LF breaks: CR is measured and drawn
        {"a\nb", 100, {"a", "b"}},
        {"aa aa aa", 12, {"aa", "aa", "aa"}},  // "aa " is 13 wide
        {"W a", 20, {"W", "a"}},               // a sum equal to the width keeps its character
        {"ab b", 14, {"ab", "b"}},
        {"aaaaa b", 12, {"aaaaa", "b"}},       // a word wider than the width stands alone
        {"W a", 12, {}},                       // a first character wider than the width ends the text
        {"a W", 12, {"a"}},
        {"ab", 0, {}},                         // width 0: nothing fits
        {"  a", 100, {"  a"}},                 // leading spaces are kept
        {"a   ", 100, {"a"}},                  // trailing ones trimmed
        {"", 10, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST_F(Text, HashIsALineBreakOnlyInLegacyMode) {
    GeneralHeader_SetNewerMode(false);
    EXPECT_EQ(Lines("a#b", -1), (L{"a", "b"}));
    EXPECT_EQ(Lines("a\\#b", -1), (L{"a#b"}));
    // Measured on a copy: twice the line height, and the caller's text unchanged.
    RValue s = Str("a#b");
    EXPECT_EQ(TextReal(Call(F_StringHeight, {s})), 24);
    EXPECT_EQ(std::string(RValue_GetText(&s)), "a#b");
    GeneralHeader_SetNewerMode(true);
    EXPECT_EQ(TextReal(Call(F_StringHeight, {Str("a#b")})), 12);
}

TEST_F(Text, MeasuringUsesTheTallestGlyphAndTheWidestLine) {
    EXPECT_EQ(TextReal(Call(F_StringWidth, {Str("ab\naaa")})), 15);
    EXPECT_EQ(TextReal(Call(F_StringHeight, {Str("M")})), 12);  // the tallest glyph, not the height of M
    EXPECT_EQ(TextReal(Call(F_StringHeight, {Str("a\nb\nW")})), 36);
    EXPECT_EQ(TextReal(Call(F_StringHeightExt, {Str("a\nb\nW"), RValue(1.9), RValue(-1)})), 14);  // sep 1
    EXPECT_EQ(TextReal(Call(F_StringWidthExt, {Str("aa aa aa"), RValue(-1), RValue(12)})), 10);
    EXPECT_EQ(TextReal(Call(F_StringWidth, {Str("")})), 0);
    EXPECT_EQ(TextReal(Call(F_StringHeight, {Str("")})), 0);
    // An unknown font index falls back to the default font.
    Call(F_DrawSetFont, {RValue(7)});
    EXPECT_EQ(GR_Text_GetFont(), -1);
    EXPECT_EQ(TextReal(Call(F_StringWidth, {Str("abc")})), 27);  // the baked monospace font: 9 per character
}

// One glyph: six vertices TL TR BR BR BL TL at pen + offset, the page item's texture corners, the draw
// colour with the alpha byte, the draw depth.
TEST_F(Text, OneGlyphIsSixVerticesInTheBatch) {
    Call(F_DrawSetColour, {RValue(0x123456)});
    Call(F_DrawSetAlpha, {RValue(0.5)});
    GR_Quad_SetDepth(7);
    Call(F_DrawText, {RValue(10), RValue(20), Str("A")});
    ASSERT_EQ(Kind(), PRIM_TRIANGLELIST);
    const auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u);
    const float xs[6] = {11, 18, 18, 18, 11, 11}, ys[6] = {20, 20, 29, 29, 29, 20};
    const float us[6] = {24, 31, 31, 31, 24, 24}, vs[6] = {0, 0, 9, 9, 9, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(v[i].y, ys[i]) << i;
        EXPECT_FLOAT_EQ(v[i].u, us[i] / 64) << i;
        EXPECT_FLOAT_EQ(v[i].v, vs[i] / 32) << i;
        EXPECT_EQ(v[i].colour, 0x7F123456u) << i;
        EXPECT_FLOAT_EQ(v[i].z, 7) << i;
    }
    // Corner ids in the low bits of red and blue.
    GR_Batch_Flush();
    Call(F_DrawSetAlpha, {RValue(1)});
    GR_Quad_SetCornerIds(true);
    Call(F_DrawSetColour, {RValue(0xFFFFFF)});
    Call(F_DrawText, {RValue(0), RValue(0), Str("A")});
    const auto t = Verts<SVertexTCP>();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].colour, 0xFFFEFFFEu);  // top-left
    EXPECT_EQ(t[1].colour, 0xFFFEFFFFu);  // top-right
    EXPECT_EQ(t[2].colour, 0xFFFFFFFEu);  // bottom-right
    EXPECT_EQ(t[4].colour, 0xFFFFFFFFu);  // bottom-left
}

TEST_F(Text, LegacyDefaultFontGrowsQuadsByTheTexelMargin) {
    GeneralHeader_SetNewerMode(false);
    GR_Text_SetFont(-1);
    Call(F_DrawText, {RValue(10), RValue(20), Str("A")});
    const auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u);
    // 'A' is cell (1, 4) of the 256 x 128 sheet: glyph (20, 66) 8 x 12.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[2].x, 18.5f);
    EXPECT_FLOAT_EQ(v[2].y, 32.5f);
    EXPECT_FLOAT_EQ(v[0].u, 19.5f / 256);
    EXPECT_FLOAT_EQ(v[0].v, 65.5f / 128);
    EXPECT_FLOAT_EQ(v[2].u, 28.5f / 256);
    EXPECT_FLOAT_EQ(v[2].v, 78.5f / 128);
}

TEST_F(Text, AlignmentMovesLinesAroundThePoint) {
    Call(F_DrawSetHalign, {RValue(1)});
    Call(F_DrawText, {RValue(100), RValue(0), Str("b")});  // width 5 centres at -2
    EXPECT_FLOAT_EQ(Verts<SVertexTCP>()[0].x, 98);
    GR_Batch_Flush();
    Call(F_DrawText, {RValue(100), RValue(0), Str("ab\r")});  // the CR ends the line: "ab" is 10, at -5
    EXPECT_FLOAT_EQ(Verts<SVertexTCP>()[0].x, 95);
    GR_Batch_Flush();
    Call(F_DrawTextExt, {RValue(100), RValue(0), Str("a\rb"), RValue(-1), RValue(100)});  // 14 wide
    EXPECT_FLOAT_EQ(Verts<SVertexTCP>()[0].x, 93);
    GR_Batch_Flush();
    Call(F_DrawSetHalign, {RValue(5)});  // left
    Call(F_DrawSetValign, {RValue(2)});  // bottom: two lines of 12 end at the point
    Call(F_DrawText, {RValue(0), RValue(50), Str("a\nb")});
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].y, 26);
    EXPECT_FLOAT_EQ(v[6].y, 38);
    GR_Batch_Flush();
    Call(F_DrawSetValign, {RValue(1)});  // middle, sep 7: 3 lines x 7 / 2 = 10
    Call(F_DrawTextExt, {RValue(0), RValue(50), Str("a\nb\na"), RValue(7), RValue(-1)});
    v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_FLOAT_EQ(v[0].y, 40);
    EXPECT_FLOAT_EQ(v[12].y, 54);
}

TEST_F(Text, GradientColoursSpanTheLine) {
    // Two glyphs of equal advance: the left half runs c1 -> middle, the right half middle -> c2.
    Call(F_DrawTextColour, {RValue(0), RValue(0), Str("ab"), RValue(0x0000FF), RValue(0x00FF00), RValue(0xFF0000),
                            RValue(0xFF0000), RValue(1)});
    const auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);   // top-left of 'a': c1
    EXPECT_EQ(v[7].colour, 0xFF00FF00u);   // top-right of 'b': c2
    EXPECT_EQ(v[8].colour, 0xFFFF0000u);   // bottom-right of 'b': c3
    const uint32_t mid = v[1].colour;      // top-right of 'a' = top-left of 'b'
    EXPECT_EQ(v[6].colour, mid);
    EXPECT_NE(mid, 0xFF0000FFu);
    EXPECT_NE(mid, 0xFF00FF00u);
}

TEST_F(Text, RotatedLinesRunAlongTheAngle) {
    // 90 degrees: the pen runs up the screen, glyph heights to the right.
    Call(F_DrawTextTransformed, {RValue(50), RValue(50), Str("ab"), RValue(1), RValue(2), RValue(90)});
    const auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, 50, 1e-4);   // top-left of 'a'
    EXPECT_NEAR(v[0].y, 50, 1e-4);
    EXPECT_NEAR(v[1].y, 45, 1e-4);   // top-right: 5 along
    EXPECT_NEAR(v[2].x, 66, 1e-4);   // bottom-right: height 8 x 2 across
    EXPECT_NEAR(v[6].y, 45, 1e-4);   // 'b' starts one advance on
    // Under 0.001 degrees the quads stay axis-aligned with the given scales.
    GR_Batch_Flush();
    Call(F_DrawTextTransformed, {RValue(0), RValue(0), Str("a"), RValue(2), RValue(3), RValue(0.0001)});
    const auto s = Verts<SVertexTCP>();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_FLOAT_EQ(s[2].x, 10);
    EXPECT_FLOAT_EQ(s[2].y, 24);
}

TEST_F(Text, DrawnValuesAndEmptyTexts) {
    Call(F_DrawText, {RValue(0), RValue(0), Str("")});
    EXPECT_EQ(Count(), 0);
    Call(F_DrawTextExt, {RValue(0), RValue(0), Str("ab"), RValue(-1), RValue(0)});  // width 0 draws nothing
    EXPECT_EQ(Count(), 0);
    Call(F_DrawText, {RValue(0), RValue(0), Str("a?b")});  // '?' has no glyph and no fallback: skipped
    const auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[6].x, 5);
}
}  // namespace
