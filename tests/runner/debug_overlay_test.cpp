#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/console.h"
#include "runner/debug_overlay.h"
#include "core/timing.h"
#include "support/console_capture.h"

namespace {

int64_t g_now = 0;
int64_t FakeNow(void*) { return g_now; }
bool g_released = false;
int g_mx = 0, g_my = 0;

// The frame as the engine hands it over: a 1024 x 768 window and back buffer, the mouse as the test set
// it; a release counts for one frame.
OverlayFrame View() {
    OverlayFrame f;
    f.clientWidth = f.backBufferWidth = 1024;
    f.clientHeight = f.backBufferHeight = 768;
    f.leftReleased = g_released;
    f.mouseX = g_mx;
    f.mouseY = g_my;
    g_released = false;
    return f;
}

using testsupport::CaptureConsole;

class OverlayTest : public ::testing::Test {
protected:
    RecordingOverlayBatch batch;
    void SetUp() override {
        TimingClock c;
        c.now = FakeNow;
        Timing_SetClock(c);
        g_now = 0;
        g_released = false;
        DebugOverlay_SetBatch(&batch);
        DebugOverlay_ResetStats();
        DebugOverlay_Init();
        DebugOverlay_SetFlags(OVERLAY_FPS);
    }
    void TearDown() override {
        Timing_SetClock(TimingClock());
        DebugOverlay_SetBatch(nullptr);
        DebugOverlay_SetFlags(OVERLAY_FPS);
    }
    // One frame of the given length with an "Update" bar inside it.
    void Frame(int64_t length) {
        batch.calls.clear();
        DebugOverlay_BeginFrame();
        int64_t start = g_now;
        g_now = start + 1000;
        DebugOverlay_BeginTiming(0xFF0000FFu, "Update");
        g_now = start + 5000;
        DebugOverlay_EndTiming();
        g_now = start + length;
        DebugOverlay_Draw(View());
    }
    std::vector<RecordingOverlayBatch::Call> Of(RecordingOverlayBatch::Kind k, uint32_t colour) {
        std::vector<RecordingOverlayBatch::Call> v;
        for (auto& c : batch.calls)
            if (c.kind == k && c.colour == colour) v.push_back(c);
        return v;
    }
};

TEST_F(OverlayTest, FrameBarsAndQuarterTicks) {
    Frame(16667);
    auto total = Of(RecordingOverlayBatch::kRect, 0xFF000080u);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_NEAR(total[0].x0, 0.0f, 1e-3);
    EXPECT_NEAR(total[0].x1, 256.0f, 0.1f);  // 16.7 ms is a quarter of the width
    EXPECT_EQ(total[0].y0, 10.0f);
    EXPECT_EQ(total[0].y1, 20.0f);
    EXPECT_EQ(total[0].depth, 0.5f);
    auto update = Of(RecordingOverlayBatch::kRect, 0xFF0000FFu);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_NEAR(update[0].x0, 1000 / 66666.664f * 1024, 0.01f);
    EXPECT_NEAR(update[0].x1, 5000 / 66666.664f * 1024, 0.01f);
    std::vector<float> ticks;
    for (auto& c : batch.calls)
        if (c.kind == RecordingOverlayBatch::kLine) {
            ticks.push_back(c.x0);
            EXPECT_EQ(c.y0, 8.0f);
            EXPECT_EQ(c.y1, 20.0f);
        }
    EXPECT_EQ(ticks, (std::vector<float>{0, 256, 512, 768, 1024}));
    EXPECT_EQ(batch.calls.front().kind, RecordingOverlayBatch::kBegin);
    EXPECT_EQ(batch.calls.back().kind, RecordingOverlayBatch::kEnd);
}

TEST_F(OverlayTest, FpsLineIsDrawnOutlined) {
    DebugOverlay_CountTextureBinding();  // counted before the frame begins: cleared by it
    Frame(20000);
    EXPECT_EQ(DebugOverlay_LastFps(), 50);
    EXPECT_FLOAT_EQ(DebugOverlay_RealFps(), 50.0f);
    // "50fps\t\t(0)(0)": 11 glyphs in white, 4 x 11 in black around them.
    auto white = Of(RecordingOverlayBatch::kGlyph, 0xFFFFFFFFu);
    auto black = Of(RecordingOverlayBatch::kGlyph, 0xFF000000u);
    ASSERT_EQ(white.size(), 11u);
    EXPECT_EQ(black.size(), 44u);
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

TEST_F(OverlayTest, FlagOffLeavesTheBatchAlone) {
    // Nothing to show: the frame's batch is neither flushed nor its render state saved.
    DebugOverlay_SetFlags(0);
    Frame(16667);
    EXPECT_TRUE(batch.calls.empty());
    // The timing still runs: the next frame with the rate on reports it.
    DebugOverlay_SetFlags(OVERLAY_FPS);
    Frame(16667);
    ASSERT_FALSE(batch.calls.empty());
    EXPECT_EQ(batch.calls.front().kind, RecordingOverlayBatch::kBegin);
    EXPECT_EQ(batch.calls.back().kind, RecordingOverlayBatch::kEnd);
}

TEST_F(OverlayTest, BarLimitPerFrame) {
    DebugOverlay_BeginFrame();  // "Total" is bar 1
    for (int i = 1; i < kOverlayMaxBars; ++i) DebugOverlay_BeginTiming(1, "nested");
    EXPECT_EQ(DebugOverlay_BarCount(), kOverlayMaxBars);
    g_now = 10;
    DebugOverlay_BeginTiming(2, "ignored");
    EXPECT_EQ(DebugOverlay_BarCount(), kOverlayMaxBars);
    g_now = 20;
    DebugOverlay_EndTiming();  // closes the enclosing (last recorded) bar
    EXPECT_EQ(DebugOverlay_Bars()[kOverlayMaxBars - 1].end, 20);
    EXPECT_EQ(DebugOverlay_Bars()[kOverlayMaxBars - 2].end, 0);
}

TEST_F(OverlayTest, ZeroLengthFrameReportsNoRate) {
    Frame(0);
    g_now = 0;
    DebugOverlay_BeginFrame();
    DebugOverlay_Draw(View());
    EXPECT_EQ(DebugOverlay_LastFps(), 0);
    EXPECT_EQ(DebugOverlay_RealFps(), 0.0f);
}

TEST_F(OverlayTest, FpsReportAndStatistics) {
    CaptureConsole con;
    tagIConsole* old = DebugConsole();
    Console_SetDebug(&con);
    for (int i = 0; i < 50; ++i) Frame(20000);
    DebugOverlay_PrintFPSReport();
    std::string dashes(63, '-');
    EXPECT_EQ(con.text, dashes + "\nminFPS, maxFPS, avgFPS\n30, 30, 30\n" + dashes + "\n");
    for (int i = 0; i < 60; ++i) Frame(i % 2 ? 20000 : 10000);
    OverlayStats s = DebugOverlay_Stats();
    EXPECT_EQ(s.framesSeen, 110);
    EXPECT_EQ(s.minFps, 50);
    EXPECT_EQ(s.maxFps, 100);
    Console_SetDebug(old);
}

TEST_F(OverlayTest, TapSequenceOpensPanelAndCloseHidesIt) {
    // Opening sequence over the 10 x 10 grid: corners, then the middle.
    const int cells[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}, {5, 5}};
    auto tap = [&](int col, int row) {
        g_mx = col * 1024 / 10 + 5;
        g_my = row * 768 / 10 + 5;
        g_released = true;
        Frame(16667);
    };
    for (int i = 0; i < 6; ++i) tap(cells[i][0], cells[i][1]);
    tap(2, 7);  // wrong: the sequence starts again
    tap(cells[6][0], cells[6][1]);
    EXPECT_FALSE(DebugOverlay_Flags() & OVERLAY_INFO_PANEL);
    for (int i = 0; i < 7; ++i) tap(cells[i][0], cells[i][1]);
    EXPECT_TRUE(DebugOverlay_Flags() & OVERLAY_INFO_PANEL);
    // The panel's band shows.
    auto band = Of(RecordingOverlayBatch::kRect, 0xC0000000u);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_TRUE(band[0].strip);
    EXPECT_EQ(band[0].x1, 1024.0f);
    EXPECT_EQ(band[0].y1, 100.0f);
    // CLOSE.
    g_mx = 1024 - 50;
    g_my = 88;
    g_released = true;
    Frame(16667);
    EXPECT_FALSE(DebugOverlay_Flags() & OVERLAY_INFO_PANEL);
}

TEST(OverlayTextTest, GlyphTableAndAdvance) {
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
    DebugOverlay_Init();
    EXPECT_EQ(DebugOverlay_LineHeight(), 15);
    DebugOverlay_SetBatch(nullptr);
    EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0, "a\tb", 100), 64.0f + 9.0f);
    EXPECT_EQ(DebugOverlay_DrawText(10, 0, 2, 1, 0, "a b", 100), 2 * (9 + 7 + 9));
    EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0, "\x01\xF0", 100), 0.0f);
    EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0, "aaaa", 2), 18.0f);
    EXPECT_EQ(DebugOverlay_TextWidth("a\t", 10), 16);
}

}  // namespace
