// The two-dimensional draw settings every untextured drawing reads: the packed draw colour (0xAABBGGRR,
// script colour in the low 24 bits), the draw alpha, the circle precision with its cosine and sine tables,
// and beside them the text settings (current font and alignment), the vector anti-aliasing and the
// instance being drawn. The state is file-local to draw_state.cpp; these functions are its interface.
//
// One owner per setting: the draw alpha lives in the quad writers' state (gfx, the lowest layer that reads
// it) as a float that is always exactly byte / 255; the setters here are its only writers. The packed colour
// keeps its own high byte: a few writers (game options, the 3-D registration) store a packed colour
// whose alpha byte differs from the draw alpha, and the shapes draw with it as it is.
// Main thread only.
#pragma once
#include <cstdint>

class CInstance;

// Vector anti-aliasing of vector sprites: flag off, level 1.0 within 0..1.
struct VectorAASettings {
    bool enabled = false;
    float level = 1.0f;
};

// The draw settings back to a fresh program's (the circle tables empty until GR_Draw_InitCirclePrecision).
void GR_Draw_ResetSettings();

void GR_Draw_SetColour(uint32_t colour);
// The whole packed word, alpha byte included, as the game options and the 3-D registration store it.
void GR_Draw_SetPackedColour(uint32_t packed);
void GR_Draw_SetAlpha(float alpha);
uint32_t GR_Draw_GetColour();
float GR_Draw_GetAlpha();
int32_t GR_Draw_GetAlphaByte();
void GR_Draw_SetCirclePrecision(int32_t segments);
void GR_Draw_InitCirclePrecision();
int32_t GR_Draw_CirclePrecision();
// The unit circle at the precision's segments, precision + 1 entries (the last equal to the first).
const float* GR_Draw_CircleCos();
const float* GR_Draw_CircleSin();

// Vector anti-aliasing: the flag, and the level clamped to 0..1 by the built-in that sets it.
const VectorAASettings& GR_Draw_VectorAA();
void GR_Draw_SetVectorAA(const VectorAASettings& settings);

// CurrentDrawInstance: the instance whose Draw event (or default draw) runs, null outside one.
CInstance* Draw_CurrentInstance();
void Draw_SetCurrentInstance(CInstance* instance);

// Text settings: current font (-1 the default font), alignments 0 left/top, 1 centre/middle, 2 right/bottom.
int32_t GR_Text_GetFont();
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
// Font -1, both alignments 0, colour 0xFF000000, alpha 255: at game end and restart.
void GR_Text_ResetDrawState();

// Drawing's state as a whole back to a fresh program's: the draw state, the room drawer, views and GUI
// space, the font table, the particle systems and types, the window requests and the instance being
// drawn. Textures are left to the graphics layer.
void Draw_ResetState();
