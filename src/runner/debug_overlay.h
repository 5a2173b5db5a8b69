// The runner's own diagnostics over the game: the timing bars of the frame's phases, the frame rate and
// its statistics over a run, and the switches of the information panel with the taps that open it. The
// graphics draw what is recorded here (gfx/debug_overlay_draw.h); the engine hands it over each frame.
#pragma once
#include <cstdint>

#include "core/timing.h"

enum : uint32_t {
    OVERLAY_INFO_PANEL = 0x1, OVERLAY_FPS = 0x2, OVERLAY_SETTINGS = 0x8, OVERLAY_AUDIO = 0x10,
    OVERLAY_SYNC_GROUP = 0x20,
};
uint32_t DebugOverlay_Flags();
void DebugOverlay_SetFlags(uint32_t flags);
void DebugOverlay_SetFlag(uint32_t flag, bool on);
// Back to the state of a new process: the fps line on, no frame recorded, no figures.
void DebugOverlay_ResetState();

constexpr int kOverlayMaxBars = 1024;
constexpr float kOverlayFrameBudget = 66666.664f;  // µs the window width stands for (1/15 s)

// What the overlay reads of the frame it is shown over, gathered by its caller: the window's client size
// and the back buffer's size in pixels, and the mouse (a left release this step, and where it is in the
// window).
struct OverlayFrame {
    int clientWidth = 0, clientHeight = 0;
    int backBufferWidth = 0, backBufferHeight = 0;
    bool leftReleased = false;
    int mouseX = 0, mouseY = 0;
};

// Timing bars.
void DebugOverlay_BeginFrame();
const char* DebugOverlay_BeginTiming(uint32_t colour, const char* name);
void DebugOverlay_EndTiming();
void DebugOverlay_CountTextureBinding();
void DebugOverlay_CountVertexBatch();

void DebugOverlay_Init();
// The end of the frame's record, before it is shown: the whole frame's bar closed, the rate and its
// statistics taken, and the frame's taps read (they may open or close the panel or switch its settings).
void DebugOverlay_EndFrame(const OverlayFrame& frame);
void DebugOverlay_PrintFPSReport();

// Read-outs.
// The last frame's record as the overlay shows it: bars[0] is the whole frame.
struct OverlayRecord {
    const OverlayBar* bars;
    int barCount;
    int64_t frameStart;
    float budget;  // µs the window width stands for
    int fps;
    int32_t textureBindings, vertexBatches;
};
OverlayRecord DebugOverlay_Record();
int DebugOverlay_BarCount();
const OverlayBar* DebugOverlay_Bars();
int64_t DebugOverlay_FrameStart();
int DebugOverlay_LastFps();
float DebugOverlay_RealFps();  // fps_real
struct OverlayStats { int32_t minFps, maxFps, avgFps, framesSeen; };
OverlayStats DebugOverlay_Stats();
void DebugOverlay_ResetStats();
void DebugOverlay_HandleInput(const OverlayFrame& frame);
