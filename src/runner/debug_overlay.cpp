/*
 * Times the phases of a frame as nested bars, derives the frame rate from the whole frame's bar,
 * and reads the taps that switch the information and settings panels. DebugOverlay_BeginFrame
 * opens bar 0, DebugOverlay_BeginTiming and DebugOverlay_EndTiming then work as a stack, and
 * DebugOverlay_EndFrame closes bar 0, updates the figures and passes the input on. The state lives
 * in the one g_overlay. Each begin needs its end before the frame ends, or the bar closed last is
 * not the whole frame's.
 */
#include "runner/debug_overlay.h"

#include <climits>
#include <cmath>

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/timing.h"

namespace {

// The stack holds the indexes of the bars still open, innermost on top. Each push uses up a bar,
// so the depth cannot exceed barCount or run past kOverlayMaxBars.
struct Record {
    OverlayBar bars[kOverlayMaxBars];
    int stack[kOverlayMaxBars];
    int stackDepth = 0;
    int barCount = 0;
    int64_t frameStart = 0;
    bool begun = false;
    int32_t textureBindings = 0;
    int32_t vertexBatches = 0;
};
// The overlay's state: this frame's timing record, the width's budget, the frame-rate figures, and
// where the open sequence of taps has got to.
struct OverlayState {
    uint32_t flags = OVERLAY_FPS;
    Record rec;
    float budget = kOverlayFrameBudget;
    int32_t minFps = INT32_MAX, maxFps = INT32_MIN, avgFps = 30, framesSeen = 0;
    int lastFps = 0;
    float realFps = 0.0f;
    int tapStep = 0;
};
OverlayState g_overlay;

// Tap sequences over a 10 x 10 grid of the window: {column, row, tolerance}.
struct TapStep { int col, row, tol; };
constexpr TapStep kOpenSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {0, 0, 1}, {9, 9, 1}, {5, 5, 1}};
constexpr TapStep kSettingsSequence[8] = {{0, 0, 1}, {0, 9, 1}, {9, 9, 1}, {9, 0, 1},
                                          {0, 0, 1}, {9, 9, 1}, {0, 9, 1}, {9, 0, 1}};

bool StepTapSequence(const TapStep* seq, int len, float x, float y, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    int col = int(x / float(w) * 10.0f), row = int(y / float(h) * 10.0f);
    if (x < 0 || y < 0 || col < 0 || col > 9 || row < 0 || row > 9) return false;
    // Both sequences share tapStep, and step 7 exists only in the eight-step table, so an index
    // past the end of this one falls back to the first step.
    const TapStep& s = seq[g_overlay.tapStep < len ? g_overlay.tapStep : 0];
    // With w at 1280, x at 650 falls in column 5, and for a step at column 5 a tolerance of 1
    // accepts columns 4 to 6.
    if (std::abs(col - s.col) <= s.tol && std::abs(row - s.row) <= s.tol) {
        if (++g_overlay.tapStep >= len) {
            g_overlay.tapStep = 0;
            return true;
        }
    } else {
        // A wrong tap starts the sequence over and is not itself tried as its first step.
        g_overlay.tapStep = 0;
    }
    return false;
}

}  // namespace

void DebugOverlay_BeginFrame() {
    g_overlay.rec.stackDepth = 0;
    g_overlay.rec.barCount = 0;
    // Set before the Total bar is opened: DebugOverlay_BeginTiming starts a frame when begun is
    // false, and the two would call each other without end.
    g_overlay.rec.begun = true;
    g_overlay.rec.frameStart = Timing_Time();
    g_overlay.rec.textureBindings = 0;
    g_overlay.rec.vertexBatches = 0;
    DebugOverlay_BeginTiming(0xFF000080u, "Total");
}

const char* DebugOverlay_BeginTiming(uint32_t colour, const char* name) {
    if (!g_overlay.rec.begun) DebugOverlay_BeginFrame();
    if (g_overlay.rec.barCount >= kOverlayMaxBars) return name;
    OverlayBar& b = g_overlay.rec.bars[g_overlay.rec.barCount];
    b.start = Timing_Time();
    b.end = b.start;
    b.colour = colour;
    b.name = name;
    g_overlay.rec.stack[g_overlay.rec.stackDepth++] = g_overlay.rec.barCount++;
    return name;
}

void DebugOverlay_EndTiming() {
    if (g_overlay.rec.stackDepth <= 0) return;
    g_overlay.rec.bars[g_overlay.rec.stack[--g_overlay.rec.stackDepth]].end = Timing_Time();
}

void DebugOverlay_CountTextureBinding() { ++g_overlay.rec.textureBindings; }
void DebugOverlay_CountVertexBatch() { ++g_overlay.rec.vertexBatches; }

void DebugOverlay_Init() {
    g_overlay.budget = kOverlayFrameBudget;
    g_overlay.rec.stackDepth = 0;
    g_overlay.rec.begun = false;
}

uint32_t DebugOverlay_Flags() { return g_overlay.flags; }
void DebugOverlay_SetFlags(uint32_t flags) { g_overlay.flags = flags; }
void DebugOverlay_ResetState() { State_MakeFresh(&g_overlay); }

void DebugOverlay_SetFlag(uint32_t flag, bool on) {
    if (on) g_overlay.flags |= flag;
    else g_overlay.flags &= ~flag;
}

void DebugOverlay_EndFrame(const OverlayFrame& frame) {
    if (!g_overlay.rec.begun) DebugOverlay_BeginFrame();
    DebugOverlay_EndTiming();

    const OverlayBar& total = g_overlay.rec.bars[0];
    int64_t totalUs = total.end - total.start;
    // A frame measured as taking no time has no rate; report 0 rather than divide by zero.
    int64_t denom = totalUs;
    // A bar of 16667 µs gives fps 59, cut down from 59.99, while realFps keeps the fraction.
    int fps = denom > 0 ? int(1000000 / denom) : 0;
    g_overlay.realFps = totalUs > 0 ? 1000000.0f / float(totalUs) : 0.0f;
    g_overlay.lastFps = fps;

    // The first 101 frames after a reset, framesSeen 0 to 100, are left out of the statistics.
    if (g_overlay.framesSeen > 100) {
        if (fps < g_overlay.minFps) g_overlay.minFps = fps;
        if (fps > g_overlay.maxFps) g_overlay.maxFps = fps;
        // The average halves its distance to the newest rate instead of averaging the run: from
        // 30, two frames at 60 give 45, then 52.
        g_overlay.avgFps = int32_t((int64_t(g_overlay.avgFps) + fps) / 2);
    }
    ++g_overlay.framesSeen;

    DebugOverlay_HandleInput(frame);
    g_overlay.rec.begun = false;
}

void DebugOverlay_HandleInput(const OverlayFrame& frame) {
    if (!frame.leftReleased) return;
    // The taps are read in back-buffer pixels.
    float x = frame.backBufferWidth > 0 ? float(frame.mouseX) : 0.0f;
    float y = frame.backBufferHeight > 0 ? float(frame.mouseY) : 0.0f;
    const int w = frame.clientWidth, h = frame.clientHeight;
    if (!(g_overlay.flags & OVERLAY_INFO_PANEL)) {
        if (StepTapSequence(kOpenSequence, 7, x, y, w, h)) g_overlay.flags |= OVERLAY_INFO_PANEL;
        return;
    }
    // The closing area, at w 1280 x from 1201 to 1263. It is tested before the settings so that a
    // tap there does not also count toward their sequence.
    if (x > float(w - 80) && x < float(w - 16) && y >= 81 && y <= 95) {
        g_overlay.flags &= ~uint32_t(OVERLAY_INFO_PANEL | OVERLAY_SETTINGS);
        return;
    }
    if (!(g_overlay.flags & OVERLAY_SETTINGS)) {
        if (StepTapSequence(kSettingsSequence, 8, x, y, w, h)) g_overlay.flags |= OVERLAY_SETTINGS;
    } else if (x >= 11 && x <= 73 && y >= 11 && y <= 25) {
        g_overlay.flags ^= OVERLAY_FPS;
    } else if (x > 10 && x < 74 && y > 30 && y < 46) {
        g_overlay.flags ^= OVERLAY_AUDIO;
    }
}

void DebugOverlay_PrintFPSReport() {
    const char* dashes = "---------------------------------------------------------------\n";
    DebugConsole()->Output("%s", dashes);
    DebugConsole()->Output("minFPS, maxFPS, avgFPS\n");
    // With no frame counted the average stands in for both limits, so a fresh run prints 30, 30,
    // 30.
    DebugConsole()->Output("%d, %d, %d\n", g_overlay.minFps == INT32_MAX ? g_overlay.avgFps : g_overlay.minFps,
                         g_overlay.maxFps == INT32_MIN ? g_overlay.avgFps : g_overlay.maxFps, g_overlay.avgFps);
    DebugConsole()->Output("%s", dashes);
}

OverlayRecord DebugOverlay_Record() {
    const Record& r = g_overlay.rec;
    return OverlayRecord{r.bars, r.barCount, r.frameStart, g_overlay.budget, g_overlay.lastFps, r.textureBindings,
                         r.vertexBatches};
}
int DebugOverlay_BarCount() { return g_overlay.rec.barCount; }
const OverlayBar* DebugOverlay_Bars() { return g_overlay.rec.bars; }
int64_t DebugOverlay_FrameStart() { return g_overlay.rec.frameStart; }
int DebugOverlay_LastFps() { return g_overlay.lastFps; }
float DebugOverlay_RealFps() { return g_overlay.realFps; }
OverlayStats DebugOverlay_Stats() { return OverlayStats{g_overlay.minFps, g_overlay.maxFps, g_overlay.avgFps, g_overlay.framesSeen}; }
// Returning framesSeen to 0 also brings back the run-in of uncounted frames; the flags and the
// last rates stay.
void DebugOverlay_ResetStats() {
    g_overlay.minFps = INT32_MAX; g_overlay.maxFps = INT32_MIN; g_overlay.avgFps = 30; g_overlay.framesSeen = 0;
    g_overlay.tapStep = 0;
    g_overlay.rec.begun = false;
    g_overlay.rec.barCount = 0;
    g_overlay.rec.stackDepth = 0;
}
