#include "runner/debug_overlay.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/timing.h"

namespace {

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
// The overlay's state: the batch it draws through, this frame's timing record, the layout and the
// frame-rate figures, and where the open sequence of taps has got to.
struct OverlayState {
    uint32_t flags = OVERLAY_FPS;
    IOverlayBatch* batch = nullptr;
    Record rec;
    float budget = kOverlayFrameBudget;
    int lineHeight = 15;
    int32_t minFps = INT32_MAX, maxFps = INT32_MIN, avgFps = 30, framesSeen = 0;
    int lastFps = 0;
    float realFps = 0.0f;
    int tapStep = 0;
};
OverlayState g_overlay;

// The built-in font's glyphs, codes 32..136, laid out in rows of the 256 x 128 font image.
struct GlyphRow { int first, last, top, height, gap; };
constexpr GlyphRow kRows[] = {
    {32, 47, 2, 13, 0}, {48, 63, 17, 13, 0}, {64, 79, 32, 13, 1}, {80, 95, 47, 13, 1},
    {96, 111, 65, 14, 0}, {112, 127, 81, 14, 0}, {128, 136, 97, 15, 1},
};

int GlyphWidth(int c) {
    if (c == 32 || c == 33) return 7;
    if (c >= 48 && c <= 57) return 11;
    if (c == 64) return 13;
    if (c == 'M' || c == 'W') return 13;
    if (c == 'I') return 5;
    if (c >= 65 && c <= 90) return 11;
    if (c == 96) return 11;
    if (c == 'i' || c == 'l' || c == 'j') return 4;
    if (c == 'm' || c == 'w') return 13;
    if (c >= 97 && c <= 122) return 9;
    if (c >= 128) return 18;  // the wide symbols at the end of the set
    return 7;
}

struct GlyphTable {
    OverlayGlyph g[105];
    GlyphTable() {
        for (const GlyphRow& r : kRows) {
            int x = 0;
            for (int c = r.first; c <= r.last; ++c) {
                int w = GlyphWidth(c);
                g[c - 32] = OverlayGlyph{uint8_t(x), uint8_t(r.top), uint8_t(w), uint8_t(r.height)};
                x += w + r.gap;
            }
        }
    }
};
const GlyphTable g_font;


// Tap sequences over a 10 x 10 grid of the window: {column, row, tolerance}.
struct TapStep { int col, row, tol; };
constexpr TapStep kOpenSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {0, 0, 1}, {9, 9, 1}, {5, 5, 1}};
constexpr TapStep kSettingsSequence[8] = {{0, 0, 1}, {0, 9, 1}, {9, 9, 1}, {9, 0, 1},
                                          {0, 0, 1}, {9, 9, 1}, {0, 9, 1}, {9, 0, 1}};

bool StepTapSequence(const TapStep* seq, int len, float x, float y, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    int col = int(x / float(w) * 10.0f), row = int(y / float(h) * 10.0f);
    if (x < 0 || y < 0 || col < 0 || col > 9 || row < 0 || row > 9) return false;
    const TapStep& s = seq[g_overlay.tapStep < len ? g_overlay.tapStep : 0];
    if (std::abs(col - s.col) <= s.tol && std::abs(row - s.row) <= s.tol) {
        if (++g_overlay.tapStep >= len) {
            g_overlay.tapStep = 0;
            return true;
        }
    } else {
        g_overlay.tapStep = 0;
    }
    return false;
}

void DrawBars(int w) {
    if (!g_overlay.batch) return;
    for (int i = 0; i < g_overlay.rec.barCount; ++i) {
        const OverlayBar& b = g_overlay.rec.bars[i];
        float x0 = float(b.start - g_overlay.rec.frameStart) / g_overlay.budget * float(w);
        float x1 = float(b.end - g_overlay.rec.frameStart) / g_overlay.budget * float(w);
        g_overlay.batch->Rect(x0, 10.0f, x1 - x0, 10.0f, b.colour, 0.5f, false);
    }
    int q = w / 4;
    for (int i = 0; i <= 4; ++i) g_overlay.batch->Line(float(i * q), 8.0f, float(i * q), 20.0f, 0xFFFFFFFFu, 0.4f);
}

void DrawPanel(int w) {
    DebugOverlay_DrawRect(0, 0, float(w), 100, 0xC0000000u);
    DebugOverlay_PrintCentred(40, w, 0xFFFFFFFFu, "Quendar Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908", ' ');
    DebugOverlay_Print(float(w - 80), 80, 0xFFFFFFFFu, "CLOSE");
    if (g_overlay.flags & OVERLAY_SETTINGS) {
        DebugOverlay_Print(10, 10, 0xFFFFFFFFu, "FPS : %s", (g_overlay.flags & OVERLAY_FPS) ? "ON" : "OFF");
        DebugOverlay_Print(10, 30, 0xFFFFFFFFu, "AUDIO : %s", (g_overlay.flags & OVERLAY_AUDIO) ? "ON" : "OFF");
    }
}

}  // namespace

void DebugOverlay_SetBatch(IOverlayBatch* batch) { g_overlay.batch = batch; }
IOverlayBatch* DebugOverlay_Batch() { return g_overlay.batch; }

void DebugOverlay_BeginFrame() {
    g_overlay.rec.stackDepth = 0;
    g_overlay.rec.barCount = 0;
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
    g_overlay.lineHeight = g_font.g[64 - 32].height + 2;
}

int DebugOverlay_LineHeight() { return g_overlay.lineHeight; }

uint32_t DebugOverlay_Flags() { return g_overlay.flags; }
void DebugOverlay_SetFlags(uint32_t flags) { g_overlay.flags = flags; }
void DebugOverlay_ResetState() {
    IOverlayBatch* batch = g_overlay.batch;  // installed wiring: it stays
    State_MakeFresh(&g_overlay);
    g_overlay.batch = batch;
}

void DebugOverlay_SetFlag(uint32_t flag, bool on) {
    if (on) g_overlay.flags |= flag;
    else g_overlay.flags &= ~flag;
}

void DebugOverlay_Draw(const OverlayFrame& frame) {
    if (!g_overlay.rec.begun) DebugOverlay_BeginFrame();
    DebugOverlay_EndTiming();

    const OverlayBar& total = g_overlay.rec.bars[0];
    int64_t totalUs = total.end - total.start;
    // A frame measured as taking no time has no rate; report 0 rather than divide by zero.
    int64_t denom = totalUs;
    int fps = denom > 0 ? int(1000000 / denom) : 0;
    g_overlay.realFps = totalUs > 0 ? 1000000.0f / float(totalUs) : 0.0f;
    g_overlay.lastFps = fps;

    if (g_overlay.framesSeen > 100) {
        if (fps < g_overlay.minFps) g_overlay.minFps = fps;
        if (fps > g_overlay.maxFps) g_overlay.maxFps = fps;
        g_overlay.avgFps = int32_t((int64_t(g_overlay.avgFps) + fps) / 2);
    }
    ++g_overlay.framesSeen;

    DebugOverlay_HandleInput(frame);

    const int bw = frame.backBufferWidth, bh = frame.backBufferHeight;
    const int w = frame.clientWidth;
    // An idle overlay leaves the frame's batch and render state alone.
    const bool drawing = g_overlay.flags & (OVERLAY_FPS | OVERLAY_INFO_PANEL);
    if (!drawing) {
        g_overlay.rec.begun = false;
        return;
    }
    if (g_overlay.batch) g_overlay.batch->BeginDraw(bw, bh);
    if (g_overlay.flags & OVERLAY_FPS) {
        DrawBars(w);
        DebugOverlay_PrintOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", fps, g_overlay.rec.textureBindings,
                                   g_overlay.rec.vertexBatches);
    }
    if (g_overlay.flags & OVERLAY_INFO_PANEL) DrawPanel(w);
    if (g_overlay.batch) g_overlay.batch->EndDraw();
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

void DebugOverlay_DrawRect(float x, float y, float w, float h, uint32_t colour) {
    if (g_overlay.batch) g_overlay.batch->Rect(x, y, w, h, colour, 0.0f, true);
}

const OverlayGlyph* DebugOverlay_Glyph(int code) {
    if (code < 32 || code > 136) return nullptr;
    return &g_font.g[code - 32];
}

float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int n) {
    if (!text) return 0.0f;
    float start = x;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n && s[i]; ++i) {
        int c = s[i];
        if (c == '\t') {
            x = std::trunc((x + 63.0f) / 64.0f) * 64.0f;
        } else if (c == ' ') {
            x += float(g_font.g[0].width) * sx;
        } else if (c >= 33 && c <= 136) {
            const OverlayGlyph& g = g_font.g[c - 32];
            float w = float(g.width) * sx, h = float(g.height) * sy;
            if (g_overlay.batch)
                g_overlay.batch->Glyph(x, y, x + w, y + h, g.left / 256.0f, g.top / 128.0f, (g.left + g.width) / 256.0f,
                               (g.top + g.height) / 128.0f, colour, 0.7f);
            x += w;
        }
        // Other codes have no glyph: nothing drawn, no advance.
    }
    return x - start;
}

int DebugOverlay_TextWidth(const char* text, int n) {
    if (!text) return 0;
    int w = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < n && s[i]; ++i)
        if (const OverlayGlyph* g = DebugOverlay_Glyph(s[i] == '\t' ? 32 : s[i])) w += g->width;
    return w;
}

void DebugOverlay_Print(float x, float y, uint32_t colour, const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, buf, INT_MAX);
}

void DebugOverlay_PrintCentred(float y, int width, uint32_t colour, const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    int tw = DebugOverlay_TextWidth(buf, INT_MAX);
    DebugOverlay_DrawText(float((width + 1 - tw) / 2), y, 1.0f, 1.0f, colour, buf, INT_MAX);
}

float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    DebugOverlay_DrawText(x - 1, y - 1, 1, 1, outline, buf, INT_MAX);
    DebugOverlay_DrawText(x + 1, y - 1, 1, 1, outline, buf, INT_MAX);
    DebugOverlay_DrawText(x - 1, y + 1, 1, 1, outline, buf, INT_MAX);
    DebugOverlay_DrawText(x + 1, y + 1, 1, 1, outline, buf, INT_MAX);
    return DebugOverlay_DrawText(x, y, 1, 1, colour, buf, INT_MAX) + 2.0f;
}

void DebugOverlay_PrintFPSReport() {
    const char* dashes = "---------------------------------------------------------------\n";
    DebugConsole()->Output("%s", dashes);
    DebugConsole()->Output("minFPS, maxFPS, avgFPS\n");
    DebugConsole()->Output("%d, %d, %d\n", g_overlay.minFps == INT32_MAX ? g_overlay.avgFps : g_overlay.minFps,
                         g_overlay.maxFps == INT32_MIN ? g_overlay.avgFps : g_overlay.maxFps, g_overlay.avgFps);
    DebugConsole()->Output("%s", dashes);
}

int DebugOverlay_BarCount() { return g_overlay.rec.barCount; }
const OverlayBar* DebugOverlay_Bars() { return g_overlay.rec.bars; }
int64_t DebugOverlay_FrameStart() { return g_overlay.rec.frameStart; }
int DebugOverlay_LastFps() { return g_overlay.lastFps; }
float DebugOverlay_RealFps() { return g_overlay.realFps; }
OverlayStats DebugOverlay_Stats() { return OverlayStats{g_overlay.minFps, g_overlay.maxFps, g_overlay.avgFps, g_overlay.framesSeen}; }
void DebugOverlay_ResetStats() {
    g_overlay.minFps = INT32_MAX; g_overlay.maxFps = INT32_MIN; g_overlay.avgFps = 30; g_overlay.framesSeen = 0;
    g_overlay.tapStep = 0;
    g_overlay.rec.begun = false;
    g_overlay.rec.barCount = 0;
    g_overlay.rec.stackDepth = 0;
}
