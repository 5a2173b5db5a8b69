// The colour, text and texture-handle built-ins: results, argument texts and refusals.
#include "draw_road_test_util.h"

#include <cmath>
#include <string>
#include <vector>

#include "draw/draw_hooks.h"
#include "draw/fn_graphic.h"
#include "gfx/png_io.h"
#include "gfx/textures.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"

using drawtest::NullDeviceTest;
using testsupport::Call;
using testsupport::Str;

namespace {
double Real(const RValue& v) { return v.val; }

TEST(ColourBuiltIns, ResultsOfTheColourArithmetic) {
    testsupport::ErrorsReturn errors;
    struct Case { BuiltinHandler h; std::vector<double> args; double want; } cases[] = {
        {F_MakeColourRgb, {255, 128, 0}, 33023}, {F_MakeColourRgb, {256, 0, 0}, 256},
        {F_MakeColourRgb, {-1, 0, 0}, -1}, {F_MakeColourRgb, {0, 0, 256}, 16777216},  // spills past 24 bits, unmasked
        {F_MakeColourRgb, {2147483647.0, 2147483647.0, 2147483647.0}, double(int32_t(0x7FFFFFFFu * 65793u))},
        {F_MakeColourHsv, {0, 255, 255}, 255}, {F_MakeColourHsv, {256, 255, 255}, 255},
        {F_ColourGetRed, {-1}, -1}, {F_ColourGetBlue, {0xFF0000}, 255}, {F_ColourGetGreen, {0x00AB00}, 0xAB},
        {F_ColourGetHue, {0xFF0000}, 170}, {F_ColourGetSaturation, {0x808080}, 0}, {F_ColourGetValue, {0x808080}, 128},
        {F_MergeColour, {1, 0, 0.5}, 0}, {F_MergeColour, {3, 0, 0.5}, 2}, {F_MergeColour, {0, 255, 2}, 254},
        {F_MergeColour, {0, 0xFFFFFF, 0.5}, 0x808080},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.emplace_back(d);
        EXPECT_EQ(Real(Call(c.h, args)), c.want) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : 0);
    }
    EXPECT_EQ(errors.Last(), "");
}

TEST(ColourBuiltIns, DrawColourAndAlpha) {
    testsupport::ErrorsReturn errors;
    g_DrawState = DrawState{};
    g_QuadState = QuadDrawState{};
    Call(F_DrawSetColour, {RValue(-1)});
    EXPECT_EQ(Real(Call(F_DrawGetColour, {})), 16777215);
    Call(F_DrawSetAlpha, {RValue(0.5)});
    EXPECT_DOUBLE_EQ(Real(Call(F_DrawGetAlpha, {})), double(127.0f / 255.0f));
    EXPECT_EQ(GR_Draw_GetColour(), 0x7FFFFFFFu);
    // The float getter refuses a string; the integer getter converts it.
    Call(F_DrawSetAlpha, {Str("0.5")});
    EXPECT_NE(errors.Last().find("expecting a Number (QDGF)"), std::string::npos);
    errors.Clear();
    Call(F_DrawSetColour, {Str("255")});
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Real(Call(F_DrawGetColour, {})), 255);
    GR_Text_ResetDrawState();
}

// Records what the text built-ins hand to the text module.
struct RecordingText : TextDrawer {
    std::vector<std::string> calls;
    int defaultFontMade = 0;
    bool FontExists(int32_t font) override { return font == 2; }
    void EnsureDefaultFont() override { ++defaultFontMade; }
    bool FontTexture(int32_t font, int64_t* handle) override {
        if (font != 2) return false;
        *handle = handleOfFont2;
        return true;
    }
    int32_t Width(char* text, int32_t sep, int32_t w) override {
        calls.push_back("width " + std::string(text) + " " + std::to_string(sep) + " " + std::to_string(w));
        text[0] = '#';  // layout may rewrite its copy
        return 7;
    }
    int32_t Height(char* text, int32_t sep, int32_t w) override {
        calls.push_back("height " + std::string(text) + " " + std::to_string(sep) + " " + std::to_string(w));
        return 9;
    }
    void Draw(float x, float y, char* text, int32_t sep, int32_t w) override {
        calls.push_back("draw " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " [" + text + "] " +
                        std::to_string(sep) + " " + std::to_string(w));
    }
    void DrawColour(float, float, char* text, int32_t sep, int32_t w, uint32_t c1, uint32_t, uint32_t, uint32_t c4,
                    float alpha) override {
        calls.push_back("colour [" + std::string(text) + "] " + std::to_string(sep) + " " + std::to_string(w) + " " +
                        std::to_string(c1) + " " + std::to_string(c4) + " " + std::to_string(alpha));
    }
    void DrawTransformed(float, float, char* text, int32_t sep, int32_t w, float xs, float, float angle) override {
        calls.push_back("transformed [" + std::string(text) + "] " + std::to_string(sep) + " " + std::to_string(w) +
                        " " + std::to_string(xs) + " " + std::to_string(angle));
    }
    void DrawTransformedColour(float, float, char* text, int32_t sep, int32_t w, float, float, float, uint32_t c1,
                               uint32_t, uint32_t, uint32_t, float) override {
        calls.push_back("transformed colour [" + std::string(text) + "] " + std::to_string(sep) + " " +
                        std::to_string(w) + " " + std::to_string(c1));
    }
    int64_t handleOfFont2 = 0;
};

class TextBuiltIns : public ::testing::Test {
protected:
    void SetUp() override {
        g_DrawState = DrawState{};
        g_TextDrawer = &text;
    }
    void TearDown() override { g_TextDrawer = nullptr; }
    RecordingText text;
    testsupport::ErrorsReturn errors;
};

TEST_F(TextBuiltIns, DrawnValuesBecomeTheirText) {
    RValue undef;
    RValue_SetUndefined(&undef);
    Call(F_DrawText, {RValue(1), RValue(2), RValue(12)});
    Call(F_DrawText, {RValue(1), RValue(2), RValue(0.5)});
    Call(F_DrawText, {RValue(1), RValue(2), undef});
    Call(F_DrawText, {RValue(1), RValue(2), Str("a#b")});
    Call(F_DrawTextExt, {RValue(3), RValue(4), RValue(1.5), RValue(20), RValue(100)});
    Call(F_DrawTextColour, {RValue(0), RValue(0), Str("c"), RValue(255), RValue(0), RValue(0), RValue(65280), RValue(0.25)});
    Call(F_DrawTextTransformed, {RValue(0), RValue(0), Str("t"), RValue(2), RValue(3), RValue(90)});
    Call(F_DrawTextExtTransformedColour, {RValue(0), RValue(0), Str("e"), RValue(1.9), RValue(-1), RValue(1), RValue(1),
                                          RValue(0), RValue(5), RValue(0), RValue(0), RValue(0), RValue(1)});
    const std::vector<std::string> want = {
        "draw 1 2 [12] -1 -1", "draw 1 2 [0.50] -1 -1", "draw 1 2 [undefined] -1 -1", "draw 1 2 [a#b] -1 -1",
        "draw 3 4 [1.50] 20 100", "colour [c] -1 -1 255 65280 0.250000", "transformed [t] -1 -1 2.000000 90.000000",
        "transformed colour [e] 1 -1 5"};
    EXPECT_EQ(text.calls, want);
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(TextBuiltIns, MeasuringReadsAStringAndMeasuresACopy) {
    RValue s = Str("abc");
    EXPECT_EQ(Real(Call(F_StringWidth, {s})), 7);
    EXPECT_EQ(std::string(RValue_GetText(&s)), "abc");  // the module's rewrite touched only its copy
    EXPECT_EQ(Real(Call(F_StringHeightExt, {Str("x"), RValue(1.9), RValue(-1)})), 9);
    EXPECT_EQ(Real(Call(F_StringWidth, {RValue(42)})), 7);
    EXPECT_EQ(text.calls, (std::vector<std::string>{"width abc -1 -1", "height x 1 -1", "width 42 -1 -1"}));
    RValue undef;
    RValue_SetUndefined(&undef);
    Call(F_StringWidth, {undef});
    EXPECT_NE(errors.Last().find("expecting a String (QDGS)"), std::string::npos);
    // Without a text module nothing is measured.
    g_TextDrawer = nullptr;
    EXPECT_EQ(Real(Call(F_StringHeight, {Str("abc")})), 0);
}

TEST_F(TextBuiltIns, FontAndAlignment) {
    struct Case { int asked, stored; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 0}, {-1, 0}};
    for (auto c : cases) {
        Call(F_DrawSetHalign, {RValue(c.asked)});
        EXPECT_EQ(g_DrawState.halign, c.stored);
        Call(F_DrawSetValign, {RValue(c.asked)});
        EXPECT_EQ(g_DrawState.valign, c.stored);
    }
    Call(F_DrawSetFont, {RValue(2)});
    EXPECT_EQ(g_DrawState.font, 2);
    EXPECT_EQ(text.defaultFontMade, 0);
    Call(F_DrawSetFont, {RValue(-1)});
    EXPECT_EQ(g_DrawState.font, -1);
    EXPECT_EQ(text.defaultFontMade, 1);
    Call(F_DrawSetFont, {RValue(9)});
    EXPECT_EQ(g_DrawState.font, -1);
}

class TextureBuiltIns : public NullDeviceTest {};

TEST_F(TextureBuiltIns, UvSetsExistenceAndMadeUpHandles) {
    auto uvs = [](const RValue& r) {
        std::vector<double> v;
        const RefArray* a = r.pRefArray;
        for (int i = 0; i < a->rows[0].length; ++i) v.push_back(a->rows[0].cells[i].val);
        return v;
    };
    const std::vector<double> def = {0, 0, 1, 1, 0, 0, 1, 1};
    std::vector<uint8_t> px(32 * 16 * 4, 255);
    const int page = GR_Texture_CreateFromPixels(32, 16, px.data(), uint32_t(px.size()));
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {RValue(-1)})), def);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {RValue(page)})), def);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {RValue(double(kTextureHandleItemBase + 77))})), def);  // made up
    STexturePageItem item{8, 4, 8, 4, 2, 3, 8, 4, 16, 8, int16_t(page)};
    const int64_t h = TextureHandle_FromItem(&item);
    RValue hv;
    hv.kind = VALUE_PTR;
    hv.ptr = reinterpret_cast<void*>(intptr_t(h));
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {hv})), (std::vector<double>{0.25, 0.25, 0.5, 0.5, 2, 3, 0.5, 0.5}));
    EXPECT_EQ(Real(Call(F_TextureExists, {hv})), 0);
    EXPECT_EQ(Real(Call(F_TextureExists, {RValue(page)})), 1);
    EXPECT_EQ(Real(Call(F_TextureExists, {RValue(page + 1)})), 0);
    EXPECT_EQ(Real(Call(F_TextureGetWidth, {RValue(page + 1)})), 1);
    // A font's handle: four values only.
    RecordingText text;
    text.handleOfFont2 = h;
    g_TextDrawer = &text;
    const RValue four = Call(F_FontGetUvs, {RValue(2)});
    EXPECT_EQ(uvs(four), (std::vector<double>{0.25, 0.25, 0.5, 0.5}));
    const RValue font = Call(F_FontGetTexture, {RValue(2)});
    EXPECT_EQ(font.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(intptr_t(font.ptr), h);
    Call(F_FontGetTexture, {RValue(3)});
    EXPECT_EQ(errors.Last(), "trying to get texture from non-existing font");
    g_TextDrawer = nullptr;
    // A freed item's handle resolves to nothing and is not given to the next item.
    TextureHandle_ForgetItem(&item);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {hv})), def);
    STexturePageItem other = item;
    EXPECT_NE(TextureHandle_FromItem(&other), h);
    // An item freed without a word to the table: its handle still reads the table's own copy.
    auto* owned = new STexturePageItem{0, 0, 16, 8, 0, 0, 16, 8, 16, 8, int16_t(page)};
    RValue ov;
    ov.kind = VALUE_PTR;
    ov.ptr = reinterpret_cast<void*>(intptr_t(TextureHandle_FromItem(owned)));
    delete owned;
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {ov})), (std::vector<double>{0, 0, 0.5, 0.5, 0, 0, 1, 1}));
    GR_Texture_Free(page);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {ov})), def);  // its page is gone too
}

TEST_F(TextureBuiltIns, GlobalScaleAcceptsPowersOfTwoOnly) {
    const int32_t saved = GR_TextureGlobalScale();
    Call(F_TextureGlobalScale, {RValue(4)});
    EXPECT_EQ(GR_TextureGlobalScale(), 4);
    EXPECT_EQ(errors.Last(), "");
    for (int bad : {3, 0, -2}) {
        Call(F_TextureGlobalScale, {RValue(bad)});
        EXPECT_EQ(errors.Last(), "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        EXPECT_EQ(GR_TextureGlobalScale(), 4) << bad;
        errors.Clear();
    }
    GR_SetTextureGlobalScale(saved);
}
}  // namespace

namespace {
TEST(GraphicHelpers, ArrayResultsTextsAndPixels) {
    RValue r;
    MakeRealArrayResult(r, 0, nullptr);
    ASSERT_EQ(r.kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(r.pRefArray->rowCount, 1);
    EXPECT_EQ(r.pRefArray->rows[0].length, 0);
    const double reals[3] = {1.5, 2, 3};
    const char* texts[3] = {nullptr, "two", nullptr};
    MakeMixedArrayResult(r, 3, reals, texts);
    ASSERT_EQ(r.pRefArray->rows[0].length, 3);
    EXPECT_EQ(r.pRefArray->rows[0].cells[0].val, 1.5);
    EXPECT_EQ(testsupport::TextOf(r.pRefArray->rows[0].cells[1]), "two");
    EXPECT_EQ(r.pRefArray->rows[0].cells[2].val, 3);
    // Texts longer than the starting capacity grow their block.
    RValue longText = Str(std::string(3000, 'x').c_str());
    char* t = Value_ToNewText(16, &longText);
    EXPECT_EQ(strlen(t), 3000u);
    MemoryManager_Free(t);
    t = Value_ToNewText(1024, nullptr);
    EXPECT_STREQ(t, "");
    MemoryManager_Free(t);
    uint8_t px[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Pixels_SwapRedBlue(px, 2, 1);  // only the first row
    Pixels_SetOpaque(px, 2, 2);
    const uint8_t want[16] = {3, 2, 1, 255, 7, 6, 5, 255, 9, 10, 11, 255, 13, 14, 15, 255};
    EXPECT_EQ(memcmp(px, want, 16), 0);
}
}  // namespace

#include "core/builtin_handler.h"

namespace {
TEST(BuiltinArgs, RealsReadAsTheGettersReadThem) {
    const double cases[] = {0.0, -0.0, 1.9, -1.9, 2147483647.0, 2147483647.9, 2147483648.0, -2147483648.0,
                            -2147483648.9, -2147483649.0, 3e9, -3e9, 1e20, -1e20, INFINITY, -INFINITY, NAN, 4294967295.0};
    for (double d : cases) {
        RValue v{d};
        BuiltinArgs a{&v, 1};
        EXPECT_EQ(a.Int(), QDGetInt32(&v, 0, 1)) << d;
        a.next = 0;
        const float f = a.Float(), g = QDGetFloat(&v, 0, 1);
        EXPECT_TRUE(f == g || (f != f && g != g)) << d;
    }
}
}  // namespace
