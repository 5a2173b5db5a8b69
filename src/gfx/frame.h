// Graphics start-up, the begin and end of every frame, and the two-dimensional view: the view area, the
// matrices that show it, the viewport, the visible room rectangle and the culling bounds.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct ViewArea { float x, y, w, h, angle; };
extern ViewArea GR_ViewArea;
extern int32_t GR_Viewport[4];          // x, y, w, h as last set
extern int32_t GR_VisibleRect[4];       // left, top, right, bottom
extern int32_t GR_CullBounds[4];        // min x, min y, max x, max y
extern bool GR_CullBoundsStale;
extern int GR_TextureWhite;             // texture index of the 1 x 1 white texture, -1 none
extern int64_t GR_PresentTime;
extern bool GR_FrameEnded;
extern bool GR_3DMode;
// Sprite culling is skipped while set: the orthographic legacy projection, the cursor sprite, and the
// surface target stack saving and restoring it.
extern uint8_t GR_NoCull;

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags);
bool Start_Frame();
bool End_Frame(bool present);
bool GR_D3D_ResetDisplay();
// One step of the display-reset countdown: a size the user gave the window becomes the requested size,
// and the window is brought to the requested size.
void GR_D3D_ResizeStep();
void GR_D3D_Close();
void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_SetViewSize(int32_t w, int32_t h);
void GR_D3D_GetViewSize(int32_t* w, int32_t* h);
void GR_D3D_SetPerspective(bool on);
void GR_D3D_SetVisibleRect(float x, float y, float w, float h, float angle);
void GR_D3D_InvalidateCullBounds();
void GR_D3D_UpdateCullBounds();
// The culling bounds (min x, min y, max x, max y), brought up to date first when stale.
inline const int32_t* GR_D3D_CullBounds() {
    if (GR_CullBoundsStale) GR_D3D_UpdateCullBounds();
    return GR_CullBounds;
}
// Sets the culling bounds as they stand until the view next changes.
void GR_D3D_SetCullBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
// The texture index of the 1 x 1 white texture, -1 while there is none.
inline int GR_D3D_WhiteTexture() { return GR_TextureWhite; }
bool Matrix_Invert(SMatrix* m);
// A pixel of the screen texture (0xAABBGGRR), 0 when it cannot be read.
uint32_t GR_Screen_GetPixel(int32_t x, int32_t y);
// Connects the back end's own parts: the render-state restore through the batch, device result checks.
// What layers above read of the back end (frame hooks, overlay, asset loader) start-up connects.
void GR_InstallHooks();
