/*
 * Drives the debug overlay frame by frame and checks what it measures and how it is operated. Time
 * comes from g_now through a replaced clock, in microseconds, so frame lengths and rates are exact
 * numbers. A frame runs from DebugOverlay_BeginFrame through the timing bars to
 * DebugOverlay_EndFrame, which also receives the mouse state built by View(). Overlay state is
 * global, so the fixture resets the statistics and flags before each test and takes the fake clock
 * out after it.
 */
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
    // Reading the view uses up the release, so one tap is seen by a single frame.
    g_released = false;
    return f;
}

using testsupport::CaptureConsole;

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimingClock c;
        c.now = FakeNow;
        // The clock is replaced before the overlay is reset and started, so that its times count
        // from the test's zero.
        Timing_SetClock(c);
        g_now = 0;
        g_released = false;
        DebugOverlay_ResetStats();
        DebugOverlay_Init();
        DebugOverlay_SetFlags(OVERLAY_FPS);
    }
    void TearDown() override {
        Timing_SetClock(TimingClock());
        DebugOverlay_SetFlags(OVERLAY_FPS);
    }
    // One frame of the given length with an "Update" bar inside it.
    void Frame(int64_t length) {
        DebugOverlay_BeginFrame();
        int64_t start = g_now;
        g_now = start + 1000;
        DebugOverlay_BeginTiming(0xFF0000FFu, "Update");
        g_now = start + 5000;
        DebugOverlay_EndTiming();
        // Sets the clock relative to the start of the frame instead of adding to it. A length of 0
        // therefore turns the time back behind the bar and gives a frame with no duration.
        g_now = start + length;
        DebugOverlay_EndFrame(View());
    }
};

TEST_F(OverlayTest, TheFrameRecordHoldsItsBarsRateAndCounts) {
    DebugOverlay_CountTextureBinding();  // counted before the frame begins: cleared by it
    // A start other than zero shows that the record stores the real start time and not a cleared
    // field.
    g_now = 100000;
    DebugOverlay_BeginFrame();
    DebugOverlay_CountTextureBinding();
    DebugOverlay_CountVertexBatch();
    DebugOverlay_CountVertexBatch();
    g_now += 1000;
    DebugOverlay_BeginTiming(0xFF0000FFu, "Update");
    g_now += 4000;
    DebugOverlay_EndTiming();
    g_now = 100000 + 20000;
    DebugOverlay_EndFrame(View());
    const OverlayRecord r = DebugOverlay_Record();
    EXPECT_EQ(r.frameStart, 100000);
    ASSERT_EQ(r.barCount, 2);
    struct Bar { int64_t start, end; uint32_t colour; std::string name; };
    // BeginFrame opens the "Total" bar and EndFrame closes it, so it comes first and spans the
    // whole frame. Its 20000 microseconds give 1000000 / 20000 = 50 frames per second.
    const Bar expected[] = {{100000, 120000, 0xFF000080u, "Total"}, {101000, 105000, 0xFF0000FFu, "Update"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.bars[i].start, expected[i].start) << i;
        EXPECT_EQ(r.bars[i].end, expected[i].end) << i;
        EXPECT_EQ(r.bars[i].colour, expected[i].colour) << i;
        EXPECT_EQ(r.bars[i].name, expected[i].name) << i;
    }
    EXPECT_EQ(r.budget, kOverlayFrameBudget);
    EXPECT_EQ(r.fps, 50);
    EXPECT_FLOAT_EQ(DebugOverlay_RealFps(), 50.0f);
    EXPECT_EQ(r.textureBindings, 1);
    EXPECT_EQ(r.vertexBatches, 2);
}

TEST_F(OverlayTest, TheRecordIsKeptWhileNothingIsShown) {
    // With neither the rate line nor the panel on, the frame is still measured.
    DebugOverlay_SetFlags(0);
    Frame(25000);
    // 1000000 / 25000 = 40.
    EXPECT_EQ(DebugOverlay_Record().fps, 40);
    EXPECT_EQ(DebugOverlay_Record().barCount, 2);
}

TEST_F(OverlayTest, BarLimitPerFrame) {
    DebugOverlay_BeginFrame();  // "Total" is bar 1
    // Counts from 1 because "Total" already holds the first place; the loop fills the rest up to
    // the limit.
    for (int i = 1; i < kOverlayMaxBars; ++i) DebugOverlay_BeginTiming(1, "nested");
    EXPECT_EQ(DebugOverlay_BarCount(), kOverlayMaxBars);
    g_now = 10;
    DebugOverlay_BeginTiming(2, "ignored");
    EXPECT_EQ(DebugOverlay_BarCount(), kOverlayMaxBars);
    g_now = 20;
    DebugOverlay_EndTiming();  // closes the enclosing (last recorded) bar
    // The refused bar has no entry of its own, so its end goes to the last recorded one. The bar
    // before that is still open and keeps an end of 0.
    EXPECT_EQ(DebugOverlay_Bars()[kOverlayMaxBars - 1].end, 20);
    EXPECT_EQ(DebugOverlay_Bars()[kOverlayMaxBars - 2].end, 0);
}

TEST_F(OverlayTest, ZeroLengthFrameReportsNoRate) {
    Frame(0);
    g_now = 0;
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame(View());
    // A length of zero gives a rate of 0 instead of a division by zero.
    EXPECT_EQ(DebugOverlay_LastFps(), 0);
    EXPECT_EQ(DebugOverlay_RealFps(), 0.0f);
}

TEST_F(OverlayTest, FpsReportAndStatistics) {
    CaptureConsole con;
    tagIConsole* old = DebugConsole();
    Console_SetDebug(&con);
    // Fifty frames at 50 per second do not reach the statistics yet: the report still prints 30 in
    // each column. After sixty more the 30 is gone, with 50 as the minimum and 100 as the maximum.
    for (int i = 0; i < 50; ++i) Frame(20000);
    DebugOverlay_PrintFPSReport();
    std::string dashes(63, '-');
    EXPECT_EQ(con.text, dashes + "\nminFPS, maxFPS, avgFPS\n30, 30, 30\n" + dashes + "\n");
    // Frames of 10000 and 20000 microseconds take turns, which makes rates of 100 and 50.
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
        // Aims 5 pixels inside the cell: column 9 gives 9 * 1024 / 10 + 5 = 926, row 9 gives 768 *
        // 9 / 10 + 5 = 696.
        g_mx = col * 1024 / 10 + 5;
        g_my = row * 768 / 10 + 5;
        g_released = true;
        Frame(16667);
    };
    for (int i = 0; i < 6; ++i) tap(cells[i][0], cells[i][1]);
    tap(2, 7);  // wrong: the sequence starts again
    // The seventh cell is right, but after the wrong tap it no longer completes anything, so the
    // panel stays shut until the whole sequence is repeated.
    tap(cells[6][0], cells[6][1]);
    EXPECT_FALSE(DebugOverlay_Flags() & OVERLAY_INFO_PANEL);
    for (int i = 0; i < 7; ++i) tap(cells[i][0], cells[i][1]);
    EXPECT_TRUE(DebugOverlay_Flags() & OVERLAY_INFO_PANEL);
    // CLOSE.
    g_mx = 1024 - 50;
    g_my = 88;
    g_released = true;
    Frame(16667);
    EXPECT_FALSE(DebugOverlay_Flags() & OVERLAY_INFO_PANEL);
}

}  // namespace
