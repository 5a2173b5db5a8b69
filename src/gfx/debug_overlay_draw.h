// The debug overlay's drawing over the finished frame: the built-in font (its glyph table and the
// texture made from it), text and rectangles in back-buffer pixels, and the overlay's own picture (the
// timing line and the information panel) laid out from the figures the shell measured.
//
// Rules a reader must know:
// - Everything is drawn between DebugOverlay_BeginDraw and DebugOverlay_EndDraw, straight into the vertex
//   batch; outside a drawing the draw calls draw nothing (text still measures its advance).
// - A drawing that draws nothing changes no render state and flushes nothing: the blend mode and the
//   window-pixel view are set only at the first rectangle, line or glyph, and put back at the end.
// - Colours are 0xAABBGGRR.
#pragma once
#include <cstdint>

#include "core/timing.h"

// The built-in font's glyphs, codes 32..136, laid out in rows of the 256 x 128 font image.
struct OverlayGlyph { uint8_t left, top, width, height; };
const OverlayGlyph* DebugOverlay_Glyph(int code);  // null outside 32..136
int DebugOverlay_LineHeight();
int DebugOverlay_TextWidth(const char* text, int n);

// A drawing: render state pushed, the font made at the first drawing; the end flushes and restores.
void DebugOverlay_BeginDraw(int backBufferWidth, int backBufferHeight);
void DebugOverlay_EndDraw();

// A filled rectangle (one 4-vertex strip at depth 0).
void DebugOverlay_DrawRect(float x, float y, float w, float h, uint32_t colour);
// Up to n characters of text scaled by sx, sy: tabs go to the next multiple of 64, codes without a glyph
// are skipped. Gives the advance.
float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int n);
// The text with a one-pixel outline in the first colour; gives the advance plus the outline's 2 pixels.
float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// What the overlay shows of one frame, gathered by its caller from the shell's record.
struct OverlayPicture {
    int clientWidth = 0;  // the width the timing line and the panel span
    int backBufferWidth = 0, backBufferHeight = 0;
    bool fpsLine = false;    // the timing bars with the rate line
    bool infoPanel = false;  // the panel's band, title and CLOSE
    bool settings = false;   // the panel's switches, showing fpsLine and audioOn
    bool audioOn = false;
    const OverlayBar* bars = nullptr;  // bars[0] is the whole frame
    int barCount = 0;
    int64_t frameStart = 0;
    float budget = 1.0f;  // microseconds the client width stands for
    int fps = 0;
    int32_t textureBindings = 0, vertexBatches = 0;
};
// A drawing of the picture; nothing at all when it shows neither the rate line nor the panel.
void DebugOverlay_DrawPicture(const OverlayPicture& picture);

// Back to the state of a new process: the font texture freed, no drawing under way.
void DebugOverlay_ResetDrawState();
