// Surfaces: off-screen render targets that scripts create, draw into, draw with and read back. The table
// maps the integer ids scripts hold to a render-target texture of the texture table; the application
// surface (the one the room is drawn into) is one of them, recorded here and never freed by a plain free.
//
// Target stack: every slot-0 set pushes the present viewport, view area, legacy projection flag and the
// four current target ids (14 words; at most 36 entries). Setting the surface that is already the target
// pushes without touching the device, so each set needs its own reset. A different surface also pushes
// the device's render-target stack (8 levels); when that is full the set fails with a message.
//
// Read-back returns R, G, B, A bytes, rows top first, parts outside the texture zero.
#pragma once
#include <cstdint>


class TBitmap;
struct CTexture;

struct SSurface {
    int32_t id;
    int32_t texture;  // texture-table index, -1 while it has none
    int32_t width, height;
};

constexpr int32_t kNoAppSurface = int32_t(0xFEEEDEAD);
constexpr int kSurfaceStackWords = 14;
constexpr int kSurfaceStackMaxEntries = 36;


// The application surface, the one the room is drawn into: its one record, kept with the surface table
// because the table's own rules use it (a plain free refuses it, its recorded size answers for it, the
// view mapping letterboxes by it). The room drawer makes, resizes and frees it; scripts switch it and ask
// for a resize; the world's application_surface variable reads its id.
struct AppSurfaceState {
    int32_t id = kNoAppSurface;
    int32_t width = -1, height = -1;  // recorded size
    // A resize that scripts asked for and the room drawer applies before the surface's next use.
    bool resizePending = false;
    int32_t requestedWidth = 0, requestedHeight = 0;
    bool enabled = true;   // application_surface_enable
    bool autoDraw = true;  // application_surface_draw_enable: copied into the window after post-draw
    bool active = true;    // the room is drawn into it this frame
    int32_t savedWidth = -1, savedHeight = -1;  // the size when it was last switched off
};
const AppSurfaceState& GR_AppSurface();
void GR_AppSurface_SetSize(int32_t w, int32_t h);
void GR_AppSurface_RequestResize(int32_t w, int32_t h);
void GR_AppSurface_ClearResize();
// Switching an enabled surface off keeps its size for the next enable.
void GR_AppSurface_Enable(bool on);
void GR_AppSurface_SetAutoDraw(bool on);
void GR_AppSurface_SetActive(bool on);
// Back to the record of a process that has drawn nothing (the surface itself is the table's to free).
void GR_AppSurface_Reset();

// New render targets get a depth buffer while this is on (surface_depth_disable).
bool GR_Surface_DepthEnabled();
void GR_Surface_SetDepthEnabled(bool on);

int32_t GR_Surface_Create(int32_t w, int32_t h, int32_t id);
int32_t GR_Surface_CreateSpecial(int32_t w, int32_t h, int32_t id, int32_t format);
bool GR_Surface_Free(int32_t id, bool force);
bool GR_Surface_Resize(int32_t id, int32_t w, int32_t h);
void GR_Surface_FreeAll();
// Every surface freed and the table back to its start (ids from 0, depth buffers on, no application surface).
void GR_Surface_ResetState();
bool GR_Surface_Exists(int32_t id);
SSurface* GR_Surface_Find(int32_t id);
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
CTexture* GR_Surface_GetD3DTexture(int32_t id);
// Makes id the application surface (the room drawer creates it).
void GR_Surface_SetAppSurface(int32_t id);

// Drawing; angles in degrees. Nothing for a missing surface except DrawPart, which reports it.
void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha);
void GR_Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha);
// Whether drawing the surface unscaled at (x, y), white and opaque, with the render states and transform in
// force would only copy its texels onto the current target: blending, alpha test, fog, stencil and depth
// test off, every channel written, solid fill, the whole target in view and pixels mapped onto themselves.
bool GR_Surface_DrawIsPlainCopy(int32_t id, float x, float y, float w, float h);
// Copies the surface onto the current target at (x, y) when that draw would be a plain copy (above); false
// when it must be drawn instead.
bool GR_Surface_CopyToTarget(int32_t id, float x, float y, float w, float h);
bool GR_Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool htile, bool vtile, float rx, float ry,
                          float rw, float rh, uint32_t colour, float alpha);

// The view a change of target leaves to its caller. Without one the change shows the view itself with
// GR_D3D_SetViewArea; the room drawer takes it instead (draw/room_views.h: its view rule and GUI space).
struct SurfaceViewRequest {
    bool show = false;          // set view[] (and viewport[], on a reset) and mark the cull bounds stale
    bool stackEmptied = false;  // a reset emptied the stack: back on the frame's own target
    bool changed = false;       // a reset changed the targets
    int32_t viewport[4] = {};
    float view[5] = {};  // x, y, w, h, angle
};
bool GR_Surface_SetTarget(int slot, int32_t id, SurfaceViewRequest* request = nullptr);
bool GR_Surface_ResetTarget(SurfaceViewRequest* request = nullptr);
int32_t GR_Surface_CurrentTarget(int slot);
int GR_Surface_StackDepth();

// A w x h 32-bit bitmap of the rectangle (parts outside zero, with a console line); null without a device,
// a surface or a size that fits.
TBitmap* GR_Surface_GrabBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
void GR_Surface_CopyRegion(int32_t destTexture, int32_t x, int32_t y, int32_t srcTexture, int32_t sx, int32_t sy,
                           int32_t w, int32_t h);
// The screen texture's rectangle (after flushing the batch); null when nothing lies inside.
uint8_t* GR_Screen_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h);
// R, G, B, A rows of w x h written at (x, y) of the texture, clipped to it.
void GR_Texture_WritePixels(const uint8_t* pixels, int32_t texture, int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h);
