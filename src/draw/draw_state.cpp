/*
 * Keeps the current draw settings in one file-local struct, reached through small functions. The
 * draw alpha is the exception: it lives in the quad state, and the colour and alpha setters also
 * put its byte into the packed colour. Resets come in three widths: the text settings with colour
 * and alpha, this struct alone, or all of drawing.
 */
#include "draw/draw_state.h"

#include <cmath>

#include "core/fresh_state.h"
#include "draw/d3d_builtins.h"
#include "draw/draw_direct.h"
#include "draw/draw_hooks.h"
#include "draw/draw_primitives.h"
#include "draw/font.h"
#include "draw/font_freetype.h"
#include "draw/particles.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "draw/vector_draw.h"
#include "draw/text_draw.h"
#include "draw/window_ops.h"
#include "gfx/colour.h"
#include "gfx/quads.h"

namespace {
struct DrawState {
    uint32_t colour = 0xFF000000;
    int32_t circlePrecision = 24;
    // Room for the largest precision: 64 segments plus the closing entry.
    float cosTable[66] = {};
    float sinTable[66] = {};
    int32_t font = -1;
    int32_t halign = 0;
    int32_t valign = 0;
    VectorAASettings vectorAA;
    CInstance* currentDrawInstance = nullptr;
};
DrawState g_DrawState;
}  // namespace

void GR_Draw_ResetSettings() { State_MakeFresh(&g_DrawState); }
int32_t GR_Draw_CirclePrecision() { return g_DrawState.circlePrecision; }
const float* GR_Draw_CircleCos() { return g_DrawState.cosTable; }
const float* GR_Draw_CircleSin() { return g_DrawState.sinTable; }
const VectorAASettings& GR_Draw_VectorAA() { return g_DrawState.vectorAA; }
void GR_Draw_SetVectorAA(const VectorAASettings& settings) { g_DrawState.vectorAA = settings; }
CInstance* Draw_CurrentInstance() { return g_DrawState.currentDrawInstance; }
void Draw_SetCurrentInstance(CInstance* instance) { g_DrawState.currentDrawInstance = instance; }
int32_t GR_Text_GetFont() { return g_DrawState.font; }
int32_t GR_Text_GetHAlign() { return g_DrawState.halign; }
int32_t GR_Text_GetVAlign() { return g_DrawState.valign; }

void GR_Text_SetFont(int32_t font) {
    if (Font_Exists(font)) {
        g_DrawState.font = font;
        return;
    }
    g_DrawState.font = -1;
    GR_Text_MakeDefaultFont();
}

int32_t GR_Draw_GetAlphaByte() { return int32_t(GR_Quad_Alpha() * 255.0f); }

void GR_Draw_SetColour(uint32_t colour) {
    g_DrawState.colour = Colour_ARGB(colour, uint8_t(GR_Draw_GetAlphaByte()));
}

// The quad alpha is not touched, so the alpha byte stored here may differ from it until the next
// colour or alpha change.
void GR_Draw_SetPackedColour(uint32_t packed) { g_DrawState.colour = packed; }

void GR_Draw_SetAlpha(float alpha) {
    // Alpha is reduced to a byte first and the stored float is derived from that byte, so quad
    // alpha and packed colour agree: byte 128 is kept as 128 / 255.
    const uint8_t a = Colour_AlphaToByte(alpha);
    GR_Quad_SetAlpha(float(a) / 255.0f);
    g_DrawState.colour = Colour_ARGB2(g_DrawState.colour, a);
}

uint32_t GR_Draw_GetColour() { return g_DrawState.colour; }
float GR_Draw_GetAlpha() { return float(GR_Draw_GetAlphaByte()) / 255.0f; }

void GR_Draw_SetCirclePrecision(int32_t n) {
    // Clamping comes first, so the mask cannot take n below 4. The mask makes n a multiple of
    // four, as the quarter arcs of rounded rectangles expect: 30 becomes 28.
    if (n < 4) n = 4;
    if (n > 64) n = 64;
    n &= ~3;
    g_DrawState.circlePrecision = n;
    for (int i = 0; i <= n; ++i) {
        const double a = double(i) * 2.0 * M_PI / double(n);
        g_DrawState.cosTable[i] = float(std::cos(a));
        g_DrawState.sinTable[i] = float(std::sin(a));
    }
    // The closing entry is the first one exactly, so every closed outline ends where it began.
    g_DrawState.cosTable[n] = g_DrawState.cosTable[0];
    g_DrawState.sinTable[n] = g_DrawState.sinTable[0];
}

void GR_Draw_InitCirclePrecision() { GR_Draw_SetCirclePrecision(24); }

void GR_Text_SetHAlign(int32_t align) { g_DrawState.halign = (align == 1 || align == 2) ? align : 0; }
void GR_Text_SetVAlign(int32_t align) { g_DrawState.valign = (align == 1 || align == 2) ? align : 0; }

void GR_Text_ResetDrawState() {
    g_DrawState.font = -1;
    g_DrawState.halign = 0;
    g_DrawState.valign = 0;
    g_DrawState.colour = 0xFF000000;
    // Alpha 1 matches the 0xFF byte of the colour just stored.
    GR_Quad_SetAlpha(1.0f);
}

void Draw_ResetState() {
    DrawRoom_Reset();
    TextDraw_ResetState();
    Font_ResetState();
    FreeType_Shutdown();
    DrawPrimitive_ResetState();
    D3DDraw_ResetState();
    VectorDraw_ResetState();
    Particle_StartUp();
    // Coming after the text and font resets, this overwrites any setting they store here. It also
    // empties the circle tables, so GR_Draw_InitCirclePrecision must run before round shapes are
    // drawn again.
    GR_Draw_ResetSettings();
    GR_Window_ResetState();
}
