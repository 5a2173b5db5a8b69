// The colour, text and texture-handle built-ins: results, argument texts and refusals.
#include "draw_road_test_util.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/draw_hooks.h"
#include "draw/fn_graphic.h"
#include "draw/font.h"
#include "draw/text_draw.h"
#include "draw_test_util.h"
#include "gfx/png_io.h"
#include "runner/gen8_header.h"
#include "gfx/textures.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"

using drawtest::NullDeviceTest;
using testsupport::Call;
using testsupport::Str;

namespace {
// Calls the built-ins through their handlers and compares results, draw state, batch vertices and
// error texts with expected values or with what the module underneath produces. Colour tests need
// no device; the text and texture tests run on the null device, where the text fixture also packs
// and loads a small font. Errors are collected by an ErrorsReturn object, so a test clears it
// between an expected refusal and the next check. Fonts, text settings, texture scale and the
// newer-mode switch are shared state, which tests set up before use or put back.
double Real(const RValue& v) { return v.val; }

TEST(ColourBuiltIns, ResultsOfTheColourArithmetic) {
    testsupport::ErrorsReturn errors;
    // Red is the low byte: 255 + 128 * 256 gives 33023, and a red of 256 spills into green. The
    // large case wraps modulo 2^32, computed unsigned to keep the overflow defined. Pure blue has
    // hue 240 degrees, which is 170 on a scale of 255. In the merges halves go to the even number,
    // so 0.5 gives 0 and 1.5 gives 2; an amount of 2 reaches 510, of which the low byte 254 stays.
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
        // The comparison is exact, with no tolerance, because each expected result is a whole
        // number.
        EXPECT_EQ(Real(Call(c.h, args)), c.want) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : 0);
    }
    EXPECT_EQ(errors.Last(), "");
}

TEST(ColourBuiltIns, DrawColourAndAlpha) {
    testsupport::ErrorsReturn errors;
    // Both resets come first so that values left by an earlier test cannot reach the checks.
    GR_Draw_ResetSettings();
    GR_Quad_ResetState();
    Call(F_DrawSetColour, {RValue(-1)});
    // Only the low 24 bits of -1 come back, which is 0xFFFFFF.
    EXPECT_EQ(Real(Call(F_DrawGetColour, {})), 16777215);
    Call(F_DrawSetAlpha, {RValue(0.5)});
    // The alpha is kept as a byte: 0.5 * 255 is 127.5, cut to 127, so the getter returns slightly
    // less than 0.5.
    EXPECT_DOUBLE_EQ(Real(Call(F_DrawGetAlpha, {})), double(127.0f / 255.0f));
    // The alpha byte 0x7F sits above the 24 colour bits, and setting it left the colour as it was.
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

// The vertices a call leaves in the batch, as bytes (text draws glyph quads of one font texture).
std::vector<uint8_t> DrawnBy(const std::function<void()>& draw) {
    // Flushing first leaves the batch empty, so the count afterwards covers this draw alone. The
    // vertices are copied out before the second flush, which keeps them from reaching the next
    // caller. Only the batch still open after the draw is seen.
    GR_Batch_Flush();
    draw();
    std::vector<uint8_t> out(size_t(GR_Batch_Count()) * sizeof(SVertexTCP));
    if (!out.empty()) std::memcpy(out.data(), GR_Batch_Memory(), out.size());
    GR_Batch_Flush();
    return out;
}

// One packed font (font 0) on a page item at (16, 0) of a 64 x 32 texture, on the null device: the text
// built-ins are compared with what the text module draws for the text they should hand it.
class TextBuiltIns : public NullDeviceTest {
protected:
    // The device has to be open before the texture is made, and the texture before the font is
    // packed, because the page item carries the texture's index. The item covers x 16 to 64,
    // exactly up to the texture's right edge.
    void SetUp() override {
        NullDeviceTest::SetUp();
        std::vector<uint32_t> white(64 * 32, 0xFFFFFFFFu);
        page = GR_Texture_CreateFromPixels(64, 32, reinterpret_cast<uint8_t*>(white.data()), 64 * 32 * 4);
        packer::AssetWriter w;
        w.AddTexturePageItem(packer::TexturePageItemSpec{16, 0, 48, 32, 0, 0, 48, 32, 48, 32, int16_t(page)});
        packer::FontSpec f;
        f.name = "fnt";
        f.face = "Face";
        f.item = 0;
        f.glyphs = {Glyph(' ', 0, 0, 0, 3), Glyph('.', 0, 2, 8, 3), Glyph('#', 0, 5, 8, 5)};
        const char* more = "0123456789abcdefinrtuxy";
        // Heights cycle through 8 to 10 and shifts through 5 to 8, so different characters tend to
        // give different vertices. The glyph areas overlap, which does no harm as the texture is
        // plain white and only vertices are compared. A test text should keep to the characters
        // listed here.
        for (int16_t i = 0; more[i]; ++i) f.glyphs.push_back(Glyph(uint16_t(more[i]), int16_t(i), 4, 8 + i % 3, 5 + i % 4));
        w.AddFont(f);
        // Held by the fixture, so the file's bytes stay alive until after TearDown has freed the
        // fonts.
        file = std::make_unique<drawtest::GameFile>(w);
        ASSERT_TRUE(Font_Load(file->Chunk(asset::kTagFONT)));
    }
    // Undoes SetUp in reverse: text state and fonts go while the device is still open, and the
    // base class then frees the texture and closes the device.
    void TearDown() override {
        GR_Text_Shutdown();
        Font_FreeAll();
        NullDeviceTest::TearDown();
    }
    static packer::FontGlyphSpec Glyph(uint16_t code, int16_t x, int16_t w, int16_t h, int16_t shift) {
        packer::FontGlyphSpec g;
        g.code = code;
        g.x = x;
        g.width = w;
        g.height = h;
        g.shift = shift;
        return g;
    }
    int page = -1;
    std::unique_ptr<drawtest::GameFile> file;
};

TEST_F(TextBuiltIns, DrawnValuesBecomeTheirText) {
    GR_Text_SetFont(0);
    RValue undef;
    RValue_SetUndefined(&undef);
    // Each call draws what the module draws for the text (and sizes) it should be handed.
    struct Case {
        // Labels the pair in failure output. Entry 4 is used again by index after the loop, so a
        // new case belongs at the end.
        const char* what;
        // The two sides must draw the same bytes. A plain draw passes -1 for both separation and
        // width, a real such as 0.5 is drawn with two decimals, and a separation of 20.9 arrives
        // as 20. The module side hands over a temporary string's own buffer, which is writable and
        // lives until the call returns.
        std::function<void()> builtin, module;
    } cases[] = {
        {"integer", [] { Call(F_DrawText, {RValue(1), RValue(2), RValue(12)}); },
         [] { GR_Text_Draw(1, 2, std::string("12").data(), -1, -1); }},
        {"real", [] { Call(F_DrawText, {RValue(1), RValue(2), RValue(0.5)}); },
         [] { GR_Text_Draw(1, 2, std::string("0.50").data(), -1, -1); }},
        {"undefined", [&] { Call(F_DrawText, {RValue(1), RValue(2), undef}); },
         [] { GR_Text_Draw(1, 2, std::string("undefined").data(), -1, -1); }},
        {"string", [] { Call(F_DrawText, {RValue(1), RValue(2), Str("a#b")}); },
         [] { GR_Text_Draw(1, 2, std::string("a#b").data(), -1, -1); }},
        {"ext", [] { Call(F_DrawTextExt, {RValue(3), RValue(4), Str("ab cd ef"), RValue(20), RValue(12)}); },
         [] { GR_Text_Draw(3, 4, std::string("ab cd ef").data(), 20, 12); }},
        {"colour",
         [] { Call(F_DrawTextColour, {RValue(0), RValue(0), Str("c"), RValue(255), RValue(0), RValue(0), RValue(65280), RValue(0.25)}); },
         [] { GR_Text_DrawColour(0, 0, std::string("c").data(), -1, -1, 255, 0, 0, 65280, 0.25f); }},
        {"transformed", [] { Call(F_DrawTextTransformed, {RValue(0), RValue(0), Str("t"), RValue(2), RValue(3), RValue(90)}); },
         [] { GR_Text_DrawTransformed(0, 0, std::string("t").data(), -1, -1, 2, 3, 90); }},
        {"ext transformed colour",
         [] {
             Call(F_DrawTextExtTransformedColour, {RValue(0), RValue(0), Str("e#e"), RValue(20.9), RValue(-1), RValue(1),
                                                   RValue(1), RValue(0), RValue(5), RValue(0), RValue(0), RValue(0), RValue(1)});
         },
         [] { GR_Text_DrawTransformedColour(0, 0, std::string("e#e").data(), 20, -1, 1, 1, 0, 5, 0, 0, 0, 1); }},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> drawn = DrawnBy(c.builtin);
        // Two draws that both produced nothing would compare equal, so an empty result is refused
        // first.
        EXPECT_FALSE(drawn.empty()) << c.what;
        EXPECT_EQ(drawn, DrawnBy(c.module)) << c.what;
    }
    // The separation and width reach the module: wrapped at 12 pixels, the text draws differently.
    EXPECT_NE(DrawnBy(cases[4].builtin), DrawnBy([] { GR_Text_Draw(3, 4, std::string("ab cd ef").data(), -1, -1); }));
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(TextBuiltIns, MeasuringReadsAStringAndMeasuresACopy) {
    GR_Text_SetFont(0);
    // A legacy game: '#' breaks lines, and the module turns it into a line break in the text it is given.
    const bool newer = Runner_NewerMode();
    // The mode is global; its former value is put back at the end of the test so that later tests
    // are not affected.
    GeneralHeader_SetNewerMode(false);
    // Both helpers take the text by value, so each measurement starts from an unsplit string
    // whatever the module did to the previous one.
    auto width = [](std::string text) { return double(GR_Text_Width(text.data(), -1)); };
    auto height = [](std::string text, int32_t sep) { return double(GR_Text_Height(text.data(), sep, -1)); };
    RValue s = Str("ab#c");  // line splitting rewrites the text it is given
    // A width of zero on both sides would make the next comparison pass without proving anything.
    EXPECT_GT(width("ab#c"), 0);
    EXPECT_EQ(Real(Call(F_StringWidth, {s})), width("ab#c"));
    // The argument still holds its '#', which shows that the built-in measured a copy and not the
    // caller's string.
    EXPECT_EQ(std::string(RValue_GetText(&s)), "ab#c");
    // A number is accepted and measured as its text, here "42".
    EXPECT_EQ(Real(Call(F_StringWidth, {RValue(42)})), width("42"));
    // The separation is truncated to an integer: 20.9 measures as 20, not 21.
    EXPECT_EQ(Real(Call(F_StringHeightExt, {Str("x#y"), RValue(20.9), RValue(-1)})), height("x#y", 20));
    // Shows that 20 and 21 really give different heights; without this the truncation check above
    // could pass with either.
    EXPECT_NE(height("x#y", 20), height("x#y", 21));
    EXPECT_EQ(Real(Call(F_StringHeight, {Str("x#y")})), height("x#y", -1));
    RValue undef;
    RValue_SetUndefined(&undef);
    // Undefined is refused here, whereas draw_text draws it as the word "undefined".
    Call(F_StringWidth, {undef});
    EXPECT_NE(errors.Last().find("expecting a String (QDGS)"), std::string::npos);
    GeneralHeader_SetNewerMode(newer);
}

TEST_F(TextBuiltIns, FontAndAlignment) {
    // Values 0 to 2 are stored as they are; anything tested outside that range, such as 5 or -1,
    // becomes 0.
    struct Case { int asked, stored; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 0}, {-1, 0}};
    for (auto c : cases) {
        Call(F_DrawSetHalign, {RValue(c.asked)});
        EXPECT_EQ(GR_Text_GetHAlign(), c.stored);
        Call(F_DrawSetValign, {RValue(c.asked)});
        EXPECT_EQ(GR_Text_GetVAlign(), c.stored);
    }
    // The shutdown clears any default font, so the check below tells whether this call made one.
    GR_Text_Shutdown();
    Call(F_DrawSetFont, {RValue(0)});
    EXPECT_EQ(GR_Text_GetFont(), 0);
    EXPECT_FALSE(GR_Text_HasDefaultFont());
    // Anything but a font's index selects the default font, which is made now.
    for (int asked : {-1, 9}) {
        // Done on each pass, or a default font made for -1 would satisfy the check for 9.
        GR_Text_Shutdown();
        Call(F_DrawSetFont, {RValue(asked)});
        EXPECT_EQ(GR_Text_GetFont(), -1) << asked;
        EXPECT_TRUE(GR_Text_HasDefaultFont()) << asked;
    }
}

class TextureBuiltIns : public NullDeviceTest {};

TEST_F(TextureBuiltIns, UvSetsExistenceAndMadeUpHandles) {
    // Reads the first row at its actual length, so comparing with a list of four or eight values
    // checks the length too.
    auto uvs = [](const RValue& r) {
        std::vector<double> v;
        const RefArray* a = r.pRefArray;
        for (int i = 0; i < a->rows[0].length; ++i) v.push_back(a->rows[0].cells[i].val);
        return v;
    };
    // The whole texture, untrimmed: corners 0, 0 and 1, 1, then offset 0, 0 and size fractions 1,
    // 1. The checks below expect the same answer for handles that resolve to nothing.
    const std::vector<double> def = {0, 0, 1, 1, 0, 0, 1, 1};
    std::vector<uint8_t> px(32 * 16 * 4, 255);
    const int page = GR_Texture_CreateFromPixels(32, 16, px.data(), uint32_t(px.size()));
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {RValue(-1)})), def);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {RValue(page)})), def);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {RValue(double(kTextureHandleItemBase + 77))})), def);  // made up
    STexturePageItem item{8, 4, 8, 4, 2, 3, 8, 4, 16, 8, int16_t(page)};
    const int64_t h = TextureHandle_FromItem(&item);
    RValue hv;
    // Item handles travel as pointer values, whereas a texture is named by its plain index.
    hv.kind = VALUE_PTR;
    hv.ptr = reinterpret_cast<void*>(intptr_t(h));
    // On the 32 x 16 texture the item starts at 8/32 and 4/16 and ends at 16/32 and 8/16. Then
    // come its offset 2, 3 and the share of its full 16 x 8 size that is kept, 8/16 and 4/8.
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {hv})), (std::vector<double>{0.25, 0.25, 0.5, 0.5, 2, 3, 0.5, 0.5}));
    // Existence is asked of texture indices: the item's handle gives 0 although its UVs resolve,
    // while the index itself gives 1.
    EXPECT_EQ(Real(Call(F_TextureExists, {hv})), 0);
    EXPECT_EQ(Real(Call(F_TextureExists, {RValue(page)})), 1);
    EXPECT_EQ(Real(Call(F_TextureExists, {RValue(page + 1)})), 0);
    // A texture that does not exist reports a width of 1, not 0 or an error.
    EXPECT_EQ(Real(Call(F_TextureGetWidth, {RValue(page + 1)})), 1);
    // A font's handle: its page item's, with four values only.
    {
        packer::AssetWriter w;
        w.AddTexturePageItem(packer::TexturePageItemSpec{8, 4, 8, 4, 2, 3, 8, 4, 16, 8, int16_t(page)});
        packer::FontSpec f;
        f.name = "fnt";
        f.face = "Face";
        f.item = 0;
        packer::FontGlyphSpec g;
        g.code = 'a';
        g.width = 4;
        g.height = 4;
        g.shift = 4;
        f.glyphs = {g};
        w.AddFont(f);
        drawtest::GameFile file(w);
        ASSERT_TRUE(Font_Load(file.Chunk(asset::kTagFONT)));
        const RValue four = Call(F_FontGetUvs, {RValue(0)});
        EXPECT_EQ(uvs(four), (std::vector<double>{0.25, 0.25, 0.5, 0.5}));
        const RValue font = Call(F_FontGetTexture, {RValue(0)});
        ASSERT_EQ(font.kind, uint32_t(VALUE_PTR));
        // The handle leads to the page item, so the offset and size fractions missing from the
        // font's own four values appear again.
        EXPECT_EQ(uvs(Call(F_TextureGetUvs, {font})), (std::vector<double>{0.25, 0.25, 0.5, 0.5, 2, 3, 0.5, 0.5}));
        // Only font 0 is loaded, so index 3 must be refused with this exact message.
        Call(F_FontGetTexture, {RValue(3)});
        EXPECT_EQ(errors.Last(), "trying to get texture from non-existing font");
        errors.Clear();
        // The fonts are freed before the block ends, because the local file holding their bytes
        // goes with it.
        Font_FreeAll();
    }
    // A freed item's handle resolves to nothing and is not given to the next item.
    TextureHandle_ForgetItem(&item);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {hv})), def);
    STexturePageItem other = item;
    // An equal copy of the item still gets a new handle; reusing the number would let a stale
    // handle reach a different item.
    EXPECT_NE(TextureHandle_FromItem(&other), h);
    // An item freed without a word to the table: its handle still reads the table's own copy.
    auto* owned = new STexturePageItem{0, 0, 16, 8, 0, 0, 16, 8, 16, 8, int16_t(page)};
    RValue ov;
    ov.kind = VALUE_PTR;
    ov.ptr = reinterpret_cast<void*>(intptr_t(TextureHandle_FromItem(owned)));
    // The handle was taken while the item was alive. Reading it afterwards must not touch the
    // freed memory, and the expected values are the item's own: 16/32 and 8/16, with nothing
    // trimmed.
    delete owned;
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {ov})), (std::vector<double>{0, 0, 0.5, 0.5, 0, 0, 1, 1}));
    GR_Texture_Free(page);
    EXPECT_EQ(uvs(Call(F_TextureGetUvs, {ov})), def);  // its page is gone too
}

TEST_F(TextureBuiltIns, GlobalScaleAcceptsPowersOfTwoOnly) {
    // The scale outlives the test, so it is saved here and restored in the last line.
    const int32_t saved = GR_TextureGlobalScale();
    Call(F_TextureGlobalScale, {RValue(4)});
    EXPECT_EQ(GR_TextureGlobalScale(), 4);
    EXPECT_EQ(errors.Last(), "");
    // An odd number, zero and a negative even number are each refused, and the 4 set before stays
    // in force. Clearing the errors makes each pass look at its own message.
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
    // An empty result is still an array with one row, whose length is 0, so reading row 0 stays
    // valid.
    MakeRealArrayResult(r, 0, nullptr);
    ASSERT_EQ(r.kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(r.pRefArray->rowCount, 1);
    EXPECT_EQ(r.pRefArray->rows[0].length, 0);
    const double reals[3] = {1.5, 2, 3};
    // A null entry means the real at that index is used; a text replaces it, so index 1 holds
    // "two" and not 2.
    const char* texts[3] = {nullptr, "two", nullptr};
    MakeMixedArrayResult(r, 3, reals, texts);
    ASSERT_EQ(r.pRefArray->rows[0].length, 3);
    EXPECT_EQ(r.pRefArray->rows[0].cells[0].val, 1.5);
    EXPECT_EQ(testsupport::TextOf(r.pRefArray->rows[0].cells[1]), "two");
    EXPECT_EQ(r.pRefArray->rows[0].cells[2].val, 3);
    // Texts longer than the starting capacity grow their block.
    RValue longText = Str(std::string(3000, 'x').c_str());
    // Starts at a capacity of 16 for 3000 characters. The caller owns the returned block and
    // releases it with MemoryManager_Free.
    char* t = Value_ToNewText(16, &longText);
    EXPECT_EQ(strlen(t), 3000u);
    MemoryManager_Free(t);
    // A null value gives an empty text that is still allocated and has to be freed.
    t = Value_ToNewText(1024, nullptr);
    EXPECT_STREQ(t, "");
    MemoryManager_Free(t);
    uint8_t px[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Pixels_SwapRedBlue(px, 2, 1);  // only the first row
    Pixels_SetOpaque(px, 2, 2);
    // Row one has red and blue exchanged, 1, 2, 3 to 3, 2, 1; row two keeps its order. All four
    // alpha bytes become 255, since the second call covers both rows.
    const uint8_t want[16] = {3, 2, 1, 255, 7, 6, 5, 255, 9, 10, 11, 255, 13, 14, 15, 255};
    EXPECT_EQ(memcmp(px, want, 16), 0);
}
}  // namespace

#include "core/builtin_handler.h"

namespace {
TEST(BuiltinArgs, RealsReadAsTheGettersReadThem) {
    // The values sit on both sides of the int32 limits: 2147483647.9 truncates into range and
    // 2147483648 is the first above it, while -2147483648.9 still truncates into range and
    // -2147483649 does not. Infinities, NaN and negative zero are included.
    const double cases[] = {0.0, -0.0, 1.9, -1.9, 2147483647.0, 2147483647.9, 2147483648.0, -2147483648.0,
                            -2147483648.9, -2147483649.0, 3e9, -3e9, 1e20, -1e20, INFINITY, -INFINITY, NAN, 4294967295.0};
    for (double d : cases) {
        // No fixed results are written down; the test demands only that both ways of reading an
        // argument agree.
        RValue v{d};
        BuiltinArgs a{&v, 1};
        EXPECT_EQ(a.Int(), QDGetInt32(&v, 0, 1)) << d;
        // Moves the reader back to the first argument, so that Float reads the same value as Int
        // did.
        a.next = 0;
        const float f = a.Float(), g = QDGetFloat(&v, 0, 1);
        // NaN is unequal even to itself, so the second half accepts the case where both sides are
        // NaN.
        EXPECT_TRUE(f == g || (f != f && g != g)) << d;
    }
}
}  // namespace
