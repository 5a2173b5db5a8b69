// The debug overlay's picture as it reaches the vertex batch: the timing line, the rate line in the
// built-in font, the panel, and the font's own measures.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/debug_overlay_draw.h"
#include "gfx/frame.h"
#include "support/overlay_text.h"

namespace {

using testsupport::OverlayDrawing;

// A 1024-pixel-wide frame of 16,667 µs starting at 0 with an "Update" bar from 1,000 to 5,000, the width
// standing for 1/15 s, at 50 fps with no bindings or batches counted.
struct PictureOf {
    OverlayBar bars[2] = {{0, 16667, 0xFF000080u, "Total"}, {1000, 5000, 0xFF0000FFu, "Update"}};
    OverlayPicture p;
    PictureOf() {
        p.clientWidth = p.backBufferWidth = 1024;
        p.backBufferHeight = 768;
        p.fpsLine = true;
        p.bars = bars;
        p.barCount = 2;
        p.budget = 66666.664f;
        p.fps = 50;
    }
};

TEST(OverlayPictureTest, TimingBarsSpanTheBudgetWithQuarterTicks) {
    PictureOf f;
    OverlayDrawing d;
    d.Record([&] { DebugOverlay_DrawPicture(f.p); });
    auto total = d.Of(OverlayDrawing::kRect, 0xFF000080u);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_NEAR(total[0].x0, 0.0f, 1e-3);
    EXPECT_NEAR(total[0].x1, 256.0f, 0.1f);  // 16.7 ms is a quarter of the width
    EXPECT_EQ(total[0].y0, 10.0f);
    EXPECT_EQ(total[0].y1, 20.0f);
    EXPECT_EQ(total[0].depth, 0.5f);
    EXPECT_FALSE(total[0].strip);
    auto update = d.Of(OverlayDrawing::kRect, 0xFF0000FFu);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_NEAR(update[0].x0, 1000 / 66666.664f * 1024, 0.01f);
    EXPECT_NEAR(update[0].x1, 5000 / 66666.664f * 1024, 0.01f);
    std::vector<float> ticks;
    for (auto& c : d.calls)
        if (c.kind == OverlayDrawing::kLine) {
            ticks.push_back(c.x0);
            EXPECT_EQ(c.y0, 8.0f);
            EXPECT_EQ(c.y1, 20.0f);
            EXPECT_EQ(c.depth, 0.4f);
        }
    EXPECT_EQ(ticks, (std::vector<float>{0, 256, 512, 768, 1024}));
}

TEST(OverlayPictureTest, RateLineIsDrawnOutlined) {
    PictureOf f;
    f.p.textureBindings = 3;
    f.p.vertexBatches = 12;
    OverlayDrawing d;
    d.Record([&] { DebugOverlay_DrawPicture(f.p); });
    // "50fps\t\t(3)(12)": 12 glyphs in white, 4 x 12 in black around them.
    auto white = d.Of(OverlayDrawing::kGlyph, 0xFFFFFFFFu);
    auto black = d.Of(OverlayDrawing::kGlyph, 0xFF000000u);
    ASSERT_EQ(white.size(), 12u);
    EXPECT_EQ(black.size(), 48u);
    EXPECT_EQ(testsupport::DrawnText(d, 0, 0xFFFFFFFFu), "50fps(3)(12)");
    const OverlayGlyph* five = DebugOverlay_Glyph('5');
    EXPECT_EQ(white[0].x0, 0.0f);
    EXPECT_FLOAT_EQ(white[0].u0, five->left / 256.0f);
    EXPECT_FLOAT_EQ(white[0].v1, (five->top + five->height) / 128.0f);
    EXPECT_EQ(white[0].depth, 0.7f);
    // The first tab goes to x = 64; the second, already on a multiple of 64, stays there.
    const OverlayGlyph* paren = DebugOverlay_Glyph('(');
    EXPECT_EQ(white[5].x0, 64.0f);
    EXPECT_FLOAT_EQ(white[5].u0, paren->left / 256.0f);
}

TEST(OverlayPictureTest, PanelShowsItsBandTitleAndSwitches) {
    struct Case { bool settings, fps, audio; const char* fpsText; const char* audioText; };
    const Case cases[] = {
        {false, false, false, "", ""},
        {true, false, true, "FPS:OFF", "AUDIO:ON"},
        {true, true, false, "FPS:ON", "AUDIO:OFF"},
    };
    for (const Case& c : cases) {
        PictureOf f;
        f.p.fpsLine = c.fps;
        f.p.infoPanel = true;
        f.p.settings = c.settings;
        f.p.audioOn = c.audio;
        OverlayDrawing d;
        d.Record([&] { DebugOverlay_DrawPicture(f.p); });
        auto band = d.Of(OverlayDrawing::kRect, 0xC0000000u);
        ASSERT_EQ(band.size(), 1u);
        EXPECT_TRUE(band[0].strip);
        EXPECT_EQ(band[0].x1, 1024.0f);
        EXPECT_EQ(band[0].y1, 100.0f);
        EXPECT_EQ(testsupport::DrawnText(d, 80, 0xFFFFFFFFu, 1024 - 80), "CLOSE");
        EXPECT_EQ(testsupport::DrawnText(d, 40, 0xFFFFFFFFu), "QuendarGamesRunnerv1.0(999)[r32908]");
        EXPECT_EQ(testsupport::DrawnText(d, 10, 0xFFFFFFFFu, 0, 200), c.fpsText) << c.fpsText;
        EXPECT_EQ(testsupport::DrawnText(d, 30, 0xFFFFFFFFu, 0, 200), c.audioText) << c.audioText;
    }
}

TEST(OverlayPictureTest, AnIdlePictureLeavesTheBatchAndViewAlone) {
    // Nothing to show: nothing drawn.
    PictureOf f;
    f.p.fpsLine = false;
    const ViewArea before = GR_D3D_ViewArea();
    OverlayDrawing d;
    d.Record([&] { DebugOverlay_DrawPicture(f.p); });
    EXPECT_TRUE(d.calls.empty());
    // A drawing that draws does so in back-buffer pixels and puts the view back at its end.
    f.p.fpsLine = true;
    ViewArea during{};
    d.Record([&] {
        DebugOverlay_BeginDraw(f.p.backBufferWidth, f.p.backBufferHeight);
        DebugOverlay_DrawRect(0, 0, 1, 1, 0xFFFFFFFFu);
        during = GR_D3D_ViewArea();
        DebugOverlay_EndDraw();
    });
    EXPECT_EQ(d.calls.size(), 1u);
    EXPECT_EQ(during.w, 1024.0f);
    EXPECT_EQ(during.h, 768.0f);
    const ViewArea after = GR_D3D_ViewArea();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);
}

TEST(OverlayPictureTest, GlyphTableAndAdvance) {
    struct Row { int code, left, top, w, h; };
    const Row rows[] = {{32, 0, 2, 7, 13}, {33, 7, 2, 7, 13}, {48, 0, 17, 11, 13}, {64, 0, 32, 13, 13},
                        {65, 14, 32, 11, 13}, {97, 11, 65, 9, 14}};
    for (const Row& r : rows) {
        const OverlayGlyph* g = DebugOverlay_Glyph(r.code);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->left, r.left) << r.code;
        EXPECT_EQ(g->top, r.top) << r.code;
        EXPECT_EQ(g->width, r.w) << r.code;
        EXPECT_EQ(g->height, r.h) << r.code;
    }
    for (int c = 32; c <= 136; ++c) {
        const OverlayGlyph* g = DebugOverlay_Glyph(c);
        EXPECT_GE(g->width, 4);
        EXPECT_LE(g->width, 18);
        EXPECT_LE(g->left + g->width, 256);
        EXPECT_LE(g->top + g->height, 128);
    }
    EXPECT_EQ(DebugOverlay_Glyph(137), nullptr);
    EXPECT_EQ(DebugOverlay_LineHeight(), 15);
    // Outside a drawing text draws nothing but still measures its advance.
    OverlayDrawing d;
    d.Record([] {
        EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0, "a\tb", 100), 64.0f + 9.0f);
        EXPECT_EQ(DebugOverlay_DrawText(10, 0, 2, 1, 0, "a b", 100), 2 * (9 + 7 + 9));
        EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0, "\x01\xF0", 100), 0.0f);
        EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0, "aaaa", 2), 18.0f);
    });
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(DebugOverlay_TextWidth("a\t", 10), 16);
}

}  // namespace
