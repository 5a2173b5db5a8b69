#include "draw/draw_state.h"

#include <cmath>

#include "core/fresh_state.h"
#include "draw/d3d_builtins.h"
#include "draw/draw_direct.h"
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

DrawState g_DrawState;

int32_t GR_Draw_GetAlphaByte() { return int32_t(GR_Quad_Alpha() * 255.0f); }

void GR_Draw_SetColour(uint32_t colour) {
    g_DrawState.colour = Colour_ARGB(colour, uint8_t(GR_Draw_GetAlphaByte()));
}

void GR_Draw_SetPackedColour(uint32_t packed) { g_DrawState.colour = packed; }

void GR_Draw_SetAlpha(float alpha) {
    const uint8_t a = Colour_AlphaToByte(alpha);
    GR_Quad_SetAlpha(float(a) / 255.0f);
    g_DrawState.colour = Colour_ARGB2(g_DrawState.colour, a);
}

uint32_t GR_Draw_GetColour() { return g_DrawState.colour; }
float GR_Draw_GetAlpha() { return float(GR_Draw_GetAlphaByte()) / 255.0f; }

void GR_Draw_SetCirclePrecision(int32_t n) {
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
    State_MakeFresh(&g_DrawState);
    State_MakeFresh(&g_WindowOps);
}
