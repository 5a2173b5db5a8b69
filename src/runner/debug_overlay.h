// The runner's own diagnostics over the game: the frame-rate line with timing bars of the frame's
// phases, the information panel and its switches, and the frame-rate statistics of a run.
#pragma once
#include <cstdint>
#include <vector>

enum : uint32_t {
    OVERLAY_INFO_PANEL = 0x1, OVERLAY_FPS = 0x2, OVERLAY_SETTINGS = 0x8, OVERLAY_AUDIO = 0x10,
    OVERLAY_SYNC_GROUP = 0x20,
};
uint32_t DebugOverlay_Flags();
void DebugOverlay_SetFlags(uint32_t flags);
void DebugOverlay_SetFlag(uint32_t flag, bool on);
// Back to the state of a new process: the fps line on, no frame recorded, no figures (the batch stays).
void DebugOverlay_ResetState();

constexpr int kOverlayMaxBars = 1024;
constexpr float kOverlayFrameBudget = 66666.664f;  // µs the window width stands for (1/15 s)

struct OverlayBar {
    int64_t start, end;
    uint32_t colour;  // 0xAABBGGRR
    const char* name;  // not copied
};

// The draw calls the overlay makes, in back-buffer pixels; the graphics back end's vertex batch
// implements it. Colours are 0xAABBGGRR.
struct IOverlayBatch {
    virtual ~IOverlayBatch() = default;
    virtual void BeginDraw(int backW, int backH) = 0;  // render state pushed, orthographic W x H, font bound
    virtual void EndDraw() = 0;
    // A filled rectangle: as a 4-vertex strip (strip = true) or two triangles.
    virtual void Rect(float x, float y, float w, float h, uint32_t colour, float depth, bool strip) = 0;
    virtual void Line(float x0, float y0, float x1, float y1, uint32_t colour, float depth) = 0;
    virtual void Glyph(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                       uint32_t colour, float depth) = 0;
};

// Keeps every call, for tests and for checking what a frame drew.
class RecordingOverlayBatch : public IOverlayBatch {
public:
    enum Kind { kBegin, kEnd, kRect, kLine, kGlyph };
    struct Call {
        Kind kind;
        float x0, y0, x1, y1, u0, v0, u1, v1;
        uint32_t colour;
        float depth;
        bool strip;
    };
    std::vector<Call> calls;
    void BeginDraw(int w, int h) override { calls.push_back(Call{kBegin, float(w), float(h), 0, 0, 0, 0, 0, 0, 0, 0, false}); }
    void EndDraw() override { calls.push_back(Call{kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false}); }
    void Rect(float x, float y, float w, float h, uint32_t c, float d, bool strip) override {
        calls.push_back(Call{kRect, x, y, x + w, y + h, 0, 0, 0, 0, c, d, strip});
    }
    void Line(float x0, float y0, float x1, float y1, uint32_t c, float d) override {
        calls.push_back(Call{kLine, x0, y0, x1, y1, 0, 0, 0, 0, c, d, false});
    }
    void Glyph(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t c,
               float d) override {
        calls.push_back(Call{kGlyph, x0, y0, x1, y1, u0, v0, u1, v1, c, d, false});
    }
};

// What the overlay reads of the frame it draws over, gathered by its caller: the window's client size
// and the back buffer's size in pixels, and the mouse (a left release this step, and where it is in the
// window).
struct OverlayFrame {
    int clientWidth = 0, clientHeight = 0;
    int backBufferWidth = 0, backBufferHeight = 0;
    bool leftReleased = false;
    int mouseX = 0, mouseY = 0;
};
void DebugOverlay_SetBatch(IOverlayBatch* batch);  // null: nothing is drawn
// The batch, for other drawing over the picture in window pixels (the virtual keys); may be null.
IOverlayBatch* DebugOverlay_Batch();

// Timing bars.
void DebugOverlay_BeginFrame();
const char* DebugOverlay_BeginTiming(uint32_t colour, const char* name);
void DebugOverlay_EndTiming();
void DebugOverlay_CountTextureBinding();
void DebugOverlay_CountVertexBatch();

// Drawing.
void DebugOverlay_Init();
void DebugOverlay_Draw(const OverlayFrame& frame);
void DebugOverlay_DrawRect(float x, float y, float w, float h, uint32_t colour);
float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int n);
void DebugOverlay_Print(float x, float y, uint32_t colour, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintCentred(float y, int width, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
int DebugOverlay_TextWidth(const char* text, int n);
void DebugOverlay_PrintFPSReport();
int DebugOverlay_LineHeight();

// Read-outs.
struct OverlayGlyph { uint8_t left, top, width, height; };
const OverlayGlyph* DebugOverlay_Glyph(int code);  // null outside 32..136
int DebugOverlay_BarCount();
const OverlayBar* DebugOverlay_Bars();
int64_t DebugOverlay_FrameStart();
int DebugOverlay_LastFps();
float DebugOverlay_RealFps();  // fps_real
struct OverlayStats { int32_t minFps, maxFps, avgFps, framesSeen; };
OverlayStats DebugOverlay_Stats();
void DebugOverlay_ResetStats();
void DebugOverlay_HandleInput(const OverlayFrame& frame);
