// The FONT chunk reader and the glyph lookups: empty slots, the range word, the search over the glyph
// table with its fallback, and records that do not fit the file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/font.h"
#include "engine/program_state.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"
#include "support/console_capture.h"

namespace {

// Builds small asset files in memory with the packer, hands their FONT chunk to Font_Load and
// checks the resulting font table and its glyph lookups. Load passes pointers into the file
// buffer, which is a fixture member so that they stay valid after it returns; another Load in the
// same test replaces that buffer. Glyph and Font make plain specs, which the tests then alter,
// down to raw count and offset words that disagree with the data written.
packer::FontGlyphSpec Glyph(uint16_t code, int16_t height, int16_t shift) {
    packer::FontGlyphSpec g;
    g.code = code;
    g.width = 5;
    g.height = height;
    g.shift = shift;
    return g;
}

class FontChunk : public ::testing::Test {
protected:
    std::vector<uint8_t> file;
    testsupport::ConsoleCapture console;
    void TearDown() override { Program_ResetState(); }

    // Writes the fonts (one page item) and hands the FONT chunk to the reader.
    bool Load(const std::vector<packer::FontSpec>& fonts) {
        packer::AssetWriter w;
        // This is item 0, the one that each spec made by Font refers to.
        w.AddTexturePageItem(packer::TexturePageItemSpec{});
        for (const auto& f : fonts) w.AddFont(f);
        file = w.Build();
        // Skips the tag and length that wrap the whole file. Each chunk inside has the same 8-byte
        // header, so the next one starts 8 + len further on.
        size_t at = 8;
        uint32_t len = 0;
        while (at + 8 <= file.size()) {
            memcpy(&len, &file[at + 4], 4);
            if (memcmp(&file[at], "FONT", 4) == 0) break;
            at += 8 + len;
        }
        EXPECT_LE(at + 8, file.size());
        // The chunk's data begins after its header and is given twice, as a pointer and as an
        // offset from the start of the file.
        ChunkContext c{file.data(), uint32_t(file.size()), file.data() + at + 8, len, uint32_t(at + 8),
                       asset::kTagFONT};
        return Font_Load(c);
    }
    static packer::FontSpec Font(const char* name, uint32_t range) {
        packer::FontSpec f;
        f.name = name;
        f.face = "Face";
        f.range = range;
        f.item = 0;
        return f;
    }
};

TEST_F(FontChunk, EmptySlotsAndTheRangeWord) {
    packer::FontSpec empty;
    empty.present = false;
    // 0x03010020 splits into first character 0x0020 = 32, charset 0x01 and a top byte of 3, which
    // reads back as antialias 2. A top byte of 0 stays 0.
    ASSERT_TRUE(Load({Font("plain", 0x00000020), empty, Font("aa", 0x03010020), Font("plain", 0x21)}));
    EXPECT_EQ(Font_Count(), 4);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_STREQ(Font_GetName(-1), "<undefined>");
    const CFontTK* plain = Font_Get(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->first, 32);
    EXPECT_EQ(plain->charset, 0);
    EXPECT_EQ(plain->antialias, 0);
    EXPECT_STREQ(plain->fontName, "Face");
    const CFontTK* aa = Font_Get(2);
    EXPECT_EQ(aa->first, 32);
    EXPECT_EQ(aa->charset, 1);
    EXPECT_EQ(aa->antialias, 2);
    EXPECT_EQ(Font_FindByName("plain"), 0);  // the lower of two with one name
    EXPECT_EQ(Font_FindByName("none"), -1);
}

TEST_F(FontChunk, GlyphSearchFallbackAndLineHeight) {
    packer::FontSpec withFallback = Font("f", 0x20);
    withFallback.last = 40;
    withFallback.glyphs = {Glyph(32, 10, 4), Glyph(65, 12, 6), Glyph(kFontFallbackGlyph, 14, 9)};
    withFallback.glyphs[1].kerning = {{66, -1}};
    packer::FontSpec without = Font("g", 0x20);
    without.glyphs = {Glyph(32, 10, 4)};
    ASSERT_TRUE(Load({withFallback, without}));
    const CFontTK* f = Font_Get(0);
    EXPECT_EQ(f->GetAdvance(65), 6);  // above last: the search is over the glyph table
    EXPECT_EQ(f->GetAdvance(66), 9);  // missing: the fallback glyph
    // The tallest of the three glyphs, 10, 12 and 14 high, sets the line height, and here that is
    // the fallback glyph.
    EXPECT_EQ(f->GetLineHeight(), 14);
    const CFontTK* g = Font_Get(1);
    EXPECT_EQ(g->PeekGlyph(66), nullptr);  // no fallback glyph either
    EXPECT_EQ(g->GetAdvance(66), 0);
    EXPECT_EQ(g->GetAdvance(32), 4);
}

TEST_F(FontChunk, RecordsThatDoNotFitAreRefused) {
    packer::FontSpec manyGlyphs = Font("a", 0x20);
    manyGlyphs.glyphCountWord = 0x10000000;
    packer::FontSpec longKerning = Font("b", 0x20);
    longKerning.glyphs = {Glyph(32, 10, 4)};
    // Claims 28672 kerning pairs where none were written.
    longKerning.glyphs[0].kerningCountWord = 0x7000;
    packer::FontSpec badItem = Font("c", 0x20);
    // So close to the 32-bit limit that adding 256 wraps to 0, so a bounds check on a 32-bit sum
    // could be fooled.
    badItem.rawItemOffset = 0xFFFFFF00u;
    // The bad record always comes second, so a count of 0 shows that the good font before it is
    // dropped too.
    for (const auto& f : {manyGlyphs, longKerning, badItem}) {
        EXPECT_FALSE(Load({Font("ok", 0x20), f})) << f.name;
        EXPECT_EQ(Font_Count(), 0);  // nothing kept
    }
    EXPECT_NE(console.Text().find("Font_Load: the record of font 1 does not fit the file"), std::string::npos);
}

}  // namespace
