// Graphics start-up, the begin and end of every frame, and the two-dimensional view: the view area, the
// matrices that show it, the viewport, the visible room rectangle and the culling bounds.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct ViewArea { float x, y, w, h, angle; };

void GR_Frame_ResetState();

const ViewArea& GR_D3D_ViewArea();
// x, y, w, h as last set.
const int32_t* GR_D3D_Viewport();
// The visible room rectangle: left, top, right, bottom.
const int32_t* GR_D3D_VisibleRect();
// Sets the visible room rectangle's edges as they are (no view change).
void GR_D3D_SetVisibleEdges(int32_t left, int32_t top, int32_t right, int32_t bottom);
bool GR_D3D_Is3D();
void GR_D3D_Set3D(bool on);
// Sprite culling is skipped while set: the orthographic legacy projection, the cursor sprite, and the
// surface target stack saving and restoring it.
uint8_t GR_D3D_NoCull();
void GR_D3D_SetNoCull(uint8_t value);
// Whether the frame has been presented since it began; the present marks it.
bool GR_D3D_FrameEnded();
void GR_D3D_MarkFrameEnded();

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags);
// The render states a game starts with: the defaults with the game's own options applied (texture
// interpolation from the start-up flags). Start-up and the end of a game, before a restart, both set them.
void GR_D3D_StartRenderStates();
// The frame's begin and end; the engine draws the debug overlay between them (see GR_D3D_DrawingBegun).
bool Start_Frame();
bool End_Frame(bool present);
// Between a frame's begin and its end.
bool GR_D3D_DrawingBegun();
bool GR_D3D_ResetDisplay();
// One step of the display-reset countdown: a size the user gave the window (w x h; -1 x -1 when none)
// becomes the requested size, and the window is brought to the requested size.
void GR_D3D_ResizeStep(int32_t w, int32_t h);
void GR_D3D_Close();
void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle);
// The view area with its view and projection matrices already built (a cached camera's).
void GR_D3D_SetViewAreaMatrices(float x, float y, float w, float h, float angle, const SMatrix& view,
                                const SMatrix& projection);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_SetViewSize(int32_t w, int32_t h);
void GR_D3D_GetViewSize(int32_t* w, int32_t* h);
void GR_D3D_SetPerspective(bool on);
void GR_D3D_SetVisibleRect(float x, float y, float w, float h, float angle);
void GR_D3D_InvalidateCullBounds();
void GR_D3D_UpdateCullBounds();
// The culling bounds (min x, min y, max x, max y), brought up to date first when stale.
const int32_t* GR_D3D_CullBounds();
// The same bounds as floats (left, top, right, bottom), for tests made per drawn sprite.
const float* GR_D3D_CullRect();
// Whether the view changed since the culling bounds were last brought up to date.
bool GR_D3D_CullBoundsStale();
// Sets the culling bounds as they stand until the view next changes.
void GR_D3D_SetCullBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
// The texture index of the 1 x 1 white texture, -1 while there is none.
int GR_D3D_WhiteTexture();
bool Matrix_Invert(SMatrix* m);
// A pixel of the screen texture (0xAABBGGRR), 0 when it cannot be read.
uint32_t GR_Screen_GetPixel(int32_t x, int32_t y);
