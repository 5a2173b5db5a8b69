// Graphics start-up, the begin and end of every frame, and the two-dimensional view: the view area, the
// matrices that show it, the viewport, the visible room rectangle and the culling bounds.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct ViewArea { float x, y, w, h, angle; };

// The frame's state: the view area and what follows from it, the white texture, and where the frame
// stands between its begin and its present.
struct GfxFrameState {
    ViewArea viewArea = {0, 0, 0, 0, 0};
    int32_t viewport[4] = {0, 0, 0, 0};     // x, y, w, h as last set
    int32_t visibleRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t cullBounds[4] = {0, 0, 0, 0};   // min x, min y, max x, max y
    bool cullBoundsStale = true;
    int textureWhite = -1;  // texture index of the 1 x 1 white texture, -1 none
    int64_t presentTime = 0;
    bool frameEnded = false;
    bool mode3D = false;
    // Sprite culling is skipped while set: the orthographic legacy projection, the cursor sprite, and the
    // surface target stack saving and restoring it.
    uint8_t noCull = 0;
    int32_t viewW = 0, viewH = 0;  // the drawing size
    int drawingBegun = 0;
};
extern GfxFrameState g_GfxFrame;
void GR_Frame_ResetState();

inline const ViewArea& GR_D3D_ViewArea() { return g_GfxFrame.viewArea; }
inline const int32_t* GR_D3D_Viewport() { return g_GfxFrame.viewport; }
inline const int32_t* GR_D3D_VisibleRect() { return g_GfxFrame.visibleRect; }
// Sets the visible room rectangle's edges as they are (no view change).
inline void GR_D3D_SetVisibleEdges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t* r = g_GfxFrame.visibleRect;
    r[0] = left; r[1] = top; r[2] = right; r[3] = bottom;
}
inline bool GR_D3D_Is3D() { return g_GfxFrame.mode3D; }
inline void GR_D3D_Set3D(bool on) { g_GfxFrame.mode3D = on; }
inline uint8_t GR_D3D_NoCull() { return g_GfxFrame.noCull; }
inline void GR_D3D_SetNoCull(uint8_t value) { g_GfxFrame.noCull = value; }
// Whether the frame has been presented since it began.
inline bool GR_D3D_FrameEnded() { return g_GfxFrame.frameEnded; }

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags);
// The render states a game starts with: the defaults with the game's own options applied (texture
// interpolation from the start-up flags). Start-up and the end of a game, before a restart, both set them.
void GR_D3D_StartRenderStates();
// The frame's begin and end; the engine draws the debug overlay between them (see GR_D3D_DrawingBegun).
bool Start_Frame();
bool End_Frame(bool present);
// Between a frame's begin and its end.
inline bool GR_D3D_DrawingBegun() { return g_GfxFrame.drawingBegun != 0; }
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
inline const int32_t* GR_D3D_CullBounds() {
    if (g_GfxFrame.cullBoundsStale) GR_D3D_UpdateCullBounds();
    return g_GfxFrame.cullBounds;
}
// Sets the culling bounds as they stand until the view next changes.
void GR_D3D_SetCullBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
// The texture index of the 1 x 1 white texture, -1 while there is none.
inline int GR_D3D_WhiteTexture() { return g_GfxFrame.textureWhite; }
bool Matrix_Invert(SMatrix* m);
// A pixel of the screen texture (0xAABBGGRR), 0 when it cannot be read.
uint32_t GR_Screen_GetPixel(int32_t x, int32_t y);
