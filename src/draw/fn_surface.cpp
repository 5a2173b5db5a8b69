// Surface and screen read-back built-ins: creating, freeing and resizing surfaces, redirecting drawing into
// them, drawing them, copying between them, reading their pixels and saving them (and the screen) as PNG
// files in the save area. Pixel values read back are the bytes R, G, B, A taken as one little-endian
// number, 0xAABBGGRR.
#include <algorithm>
#include <cstring>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "draw/builtin_call.h"
#include "draw/room_views.h"
#include "draw/draw_hooks.h"
#include "draw/draw_state.h"
#include "draw/fn_graphic.h"
#include "core/builtin_handler.h"
#include "draw/window_ops.h"
#include "gfx/bitmap32.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/png_io.h"
#include "gfx/render_state.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"
#include "runner/shell_state.h"
#include "world/run_values.h"

namespace {
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// Reports a missing surface and answers false, so a caller can return before it hands the id to a
// drawing or read-back call.
bool Guard(int32_t id) {
    if (GR_Surface_Exists(id)) return true;
    Error_Report(kNoSurface, false);
    return false;
}

void RoomSize(float* w, float* h) {
    int32_t rw = 0, rh = 0;
    Draw_RoomSize(&rw, &rh);
    *w = float(rw);
    *h = float(rh);
}

// Ext selects the longer argument list through Draw_ReadTint. The BuiltinArgs reader moves on by
// one argument with each call, so the order of these declarations is the script's argument order.
// Declarators separated by commas run left to right; the same calls written inside a function's
// argument list would have no fixed order.
template <bool Ext>
void DrawStretched(int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float x = a.Float(), y = a.Float(), w = a.Float(), h = a.Float();
    const DrawTint t = Draw_ReadTint<Ext>(a);
    if (Guard(id)) GR_Surface_DrawStretched(id, x, y, w, h, t.colour, t.alpha);
}

template <bool Ext>
void DrawPart(int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float left = a.Float(), top = a.Float(), w = a.Float(), h = a.Float(), x = a.Float(), y = a.Float();
    float xs, ys;
    Draw_ReadScale<Ext>(a, &xs, &ys);
    const DrawTint t = Draw_ReadTint<Ext>(a);
    GR_Surface_DrawPart(id, left, top, w, h, x, y, xs, ys, t.colour, t.alpha);
}

// Tiled over the whole room.
template <bool Ext>
void DrawTiled(int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float x = a.Float(), y = a.Float();
    float xs, ys;
    Draw_ReadScale<Ext>(a, &xs, &ys);
    const DrawTint t = Draw_ReadTint<Ext>(a);
    if (!Guard(id)) return;
    float rw, rh;
    RoomSize(&rw, &rh);
    // The tiled area starts at the room's origin and takes its size from RoomSize, while x and y
    // place the pattern.
    GR_Surface_DrawTiled(id, x, y, xs, ys, true, true, 0, 0, rw, rh, t.colour, t.alpha);
}

// The read-back pixels written as a PNG file in the save area; nothing when the name is refused.
void SavePng(const char* name, const uint8_t* pixels, int32_t w, int32_t h) {
    // The PNG is built in memory first, so a failed encoding never reaches the save area. The
    // pixel buffer stays the caller's to free.
    std::vector<uint8_t> png;
    if (pixels && name && PNG_Encode(pixels, w, h, &png)) LoadSave_WriteSaveFile(name, png.data(), png.size());
}

// Gives 0 both for a missing surface and for a failed read, which a script cannot tell from a
// fully transparent black pixel. The bytes 10 20 30 FF (hex) become 0xFF302010. The read hands
// over its buffer, so it is freed here once the four bytes are copied out.
uint32_t SurfacePixel(int32_t id, int32_t x, int32_t y) {
    if (!Guard(id)) return 0;
    uint32_t value = 0;
    if (uint8_t* px = GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(id), x, y, 1, 1)) {
        std::memcpy(&value, px, 4);
        QD_FREE(px);
    }
    return value;
}

// The format matters only when special is set; the plain creation ignores it, which is why
// F_SurfaceCreate passes 0.
int32_t CreateChecked(int32_t w, int32_t h, int32_t format, bool special) {
    if (w == 0 || h == 0) {
        // The game ends here; the creation is not attempted (it could only fail).
        Error_Fatal("Can't create a surface with either a width or height of 0");
        return -1;
    }
    return special ? GR_Surface_CreateSpecial(w, h, -1, format) : GR_Surface_Create(w, h, -1);
}

// An empty or negative rectangle does nothing and reports nothing. The alpha bytes are overwritten
// before encoding, so the file does not carry the alpha left on the screen; Command_Snapshot
// writes the pixels as they were read.
void ScreenSave(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    if (uint8_t* px = GR_Screen_ReadPixels(x, y, w, h)) {
        Pixels_SetOpaque(px, w, h);
        SavePng(name, px, w, h);
        QD_FREE(px);
    }
}
}  // namespace

// Saves the whole back buffer from its top left corner. A null or empty name is reported before
// anything is read back.
void Command_Snapshot(const char* name) {
    if (!name || !*name) {
        Error_Report("Trying to save screen to empty image file name.", false);
        return;
    }
    const int32_t w = GR_D3D_GetBackBufferWidth(), h = GR_D3D_GetBackBufferHeight();
    if (w <= 0 || h <= 0) return;
    // The read-back already gives R, G, B, A bytes, the order the PNG writer takes: no channel swap.
    if (uint8_t* px = GR_Screen_ReadPixels(0, 0, w, h)) {
        SavePng(name, px, w, h);
        QD_FREE(px);
    }
}

QD_BUILTIN(F_SurfaceCreate) {
    BuiltinArgs a{args, argc};
    const int32_t w = a.Int(), h = a.Int();
    RValue_SetReal(&result, CreateChecked(w, h, 0, false));
}

QD_BUILTIN(F_SurfaceCreateSpecial) {
    BuiltinArgs a{args, argc};
    const int32_t w = a.Int(), h = a.Int(), format = a.Int();
    RValue_SetReal(&result, CreateChecked(w, h, format, true));
}

// Reads no arguments and answers -1, the value CreateChecked also uses for no surface.
QD_BUILTIN(F_SurfaceCreateExt) {
    Error_Report("surface_create_ext() not supported", false);
    RValue_SetReal(&result, -1);
}

// The result becomes 1 only when the resize is done or queued; the other exits leave it as it came
// in. Both sides must lie in 1 to 8192, so 8192 passes and 8193 is reported.
QD_BUILTIN(F_SurfaceResize) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(), w = a.Int(), h = a.Int();
    if (w < 1 || h < 1 || w > 8192 || h > 8192) {
        Error_Report("Invalid surface dimensions", false);
        return;
    }
    // This test has to come before the existence check: the application surface may not be made
    // yet, and its early resize would then be reported as an error instead of waiting.
    if (id == GR_AppSurface().id) {
        // The room drawer resizes it before its next use; before the first frame has made it (a first
        // room's Create) the request waits for the surface to be made.
        GR_AppSurface_RequestResize(w, h);
        RValue_SetReal(&result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Report("Surface does not exist", false);
        return;
    }
    if (!GR_Surface_Resize(id, w, h)) return;
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_SurfaceFree) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    GR_Surface_Free(id, false);
}

QD_BUILTIN(F_SurfaceExists) {
    RValue_SetReal(&result, GR_Surface_Exists(BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}

QD_BUILTIN(F_SurfaceGetWidth) {
    RValue_SetReal(&result, GR_Surface_GetWidth(BuiltinArgs{args, argc}.Int()));
}

QD_BUILTIN(F_SurfaceGetHeight) {
    RValue_SetReal(&result, GR_Surface_GetHeight(BuiltinArgs{args, argc}.Int()));
}

QD_BUILTIN(F_SurfaceGetTexture) {
    const int32_t texture = GR_Surface_GetTexture(BuiltinArgs{args, argc}.Int());
    // The old content of the result is let go before its fields are overwritten by hand. The
    // pointer carries the texture number itself, not an address to follow: texture 5 becomes the
    // pointer value 5. Widening through intptr_t keeps the sign of a negative number.
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.ptr = reinterpret_cast<void*>(intptr_t(texture));
}

QD_BUILTIN(F_SurfaceSetTarget) {
    RValue_SetReal(&result, DrawRoom_SetSurfaceTarget(0, BuiltinArgs{args, argc}.Int()) ? 1 : 0);
}

// The slot comes first and the surface second. F_SurfaceSetTarget is the same call with the slot
// fixed at 0.
QD_BUILTIN(F_SurfaceSetTargetExt) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), id = a.Int();
    RValue_SetReal(&result, DrawRoom_SetSurfaceTarget(slot, id) ? 1 : 0);
}

QD_BUILTIN(F_SurfaceResetTarget) {
    RValue_SetReal(&result, DrawRoom_ResetSurfaceTarget() ? 1 : 0);
}

// The script speaks of disabling while the stored state is "enabled", so the flag is inverted here
// and again in F_SurfaceGetDepthDisable. Both inversions must stay together for a script to read
// back what it set.
QD_BUILTIN(F_SurfaceDepthDisable) {
    GR_Surface_SetDepthEnabled(!BuiltinArgs{args, argc}.Bool());
}

QD_BUILTIN(F_SurfaceGetDepthDisable) {
    RValue_SetReal(&result, GR_Surface_DepthEnabled() ? 0 : 1);
}

QD_BUILTIN(F_DrawSurface) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float x = a.Float(), y = a.Float();
    if (Guard(id)) GR_Surface_Draw(id, x, y);
}

QD_BUILTIN(F_DrawSurfaceExt) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float x = a.Float(), y = a.Float(), xs = a.Float(), ys = a.Float(), rot = a.Float();
    // The cast keeps all 32 bits of the number: -1 becomes 0xFFFFFFFF.
    const uint32_t colour = uint32_t(a.Int());
    const float alpha = a.Float();
    if (Guard(id)) GR_Surface_DrawExt(id, x, y, xs, ys, rot, colour, alpha);
}

QD_BUILTIN(F_DrawSurfaceStretched) { DrawStretched<false>(argc, args); }
QD_BUILTIN(F_DrawSurfaceStretchedExt) { DrawStretched<true>(argc, args); }
QD_BUILTIN(F_DrawSurfacePart) { DrawPart<false>(argc, args); }
QD_BUILTIN(F_DrawSurfacePartExt) { DrawPart<true>(argc, args); }

QD_BUILTIN(F_DrawSurfaceGeneral) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const float left = a.Float(), top = a.Float(), w = a.Float(), h = a.Float(), x = a.Float(), y = a.Float(), xs = a.Float(), ys = a.Float();
    const float rot = a.Float();
    // The four colours are read in the order they are passed on, and the single alpha after them
    // serves the whole draw.
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int()), c3 = uint32_t(a.Int()), c4 = uint32_t(a.Int());
    const float alpha = a.Float();
    if (Guard(id)) GR_Surface_DrawGeneral(id, left, top, w, h, x, y, xs, ys, rot, c1, c2, c3, c4, alpha);
}

QD_BUILTIN(F_DrawSurfaceTiled) { DrawTiled<false>(argc, args); }
QD_BUILTIN(F_DrawSurfaceTiledExt) { DrawTiled<true>(argc, args); }

QD_BUILTIN(F_SurfaceGetpixel) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(), x = a.Int(), y = a.Int();
    // The mask drops the alpha byte: 0xFF302010 is returned as 0x302010, which is 3153936.
    RValue_SetReal(&result, double(SurfacePixel(id, x, y) & 0xFFFFFF));
}

QD_BUILTIN(F_SurfaceGetpixelExt) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int(), x = a.Int(), y = a.Int();
    // The unsigned value goes straight to double, which holds every 32-bit number exactly. A
    // detour through int32_t would turn pixels with an alpha of 0x80 or more negative.
    RValue_SetReal(&result, double(SurfacePixel(id, x, y)));
}

// Writes the surface's own alpha into the file, without the opaque step that ScreenSave has. The
// guard comes before the size is asked for, and the result is not set.
QD_BUILTIN(F_SurfaceSave) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const char* name = a.Text();
    if (!Guard(id)) return;
    const int32_t w = GR_Surface_GetWidth(id), h = GR_Surface_GetHeight(id);
    if (uint8_t* px = GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(id), 0, 0, w, h)) {
        SavePng(name, px, w, h);
        QD_FREE(px);
    }
}

QD_BUILTIN(F_SurfaceSavePart) {
    BuiltinArgs a{args, argc};
    const int32_t id = a.Int();
    const char* name = a.Text();
    const int32_t x = a.Int(), y = a.Int(), w = a.Int(), h = a.Int();
    if (!Guard(id)) return;
    if (uint8_t* px = GR_Texture_ReadPixels(GR_Surface_GetD3DTexture(id), x, y, w, h)) {
        SavePng(name, px, w, h);
        QD_FREE(px);
    }
}

namespace {
// Draws a region of src onto dest. Both ids are checked before any state changes, so an early
// return leaves the target and render states alone. With whole set, the source rectangle passed in
// is replaced by the full size of src.
void Copy(int32_t dest, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t w, int32_t h, bool whole) {
    if (!Guard(dest) || !Guard(src)) return;
    if (whole) {
        sx = sy = 0;
        w = GR_Surface_GetWidth(src);
        h = GR_Surface_GetHeight(src);
    }
    DrawRoom_SetSurfaceTarget(0, dest);
    // The state is pushed before the two changes and popped before the target is reset, undoing
    // the steps in reverse. Without the pop, later draws would run with depth testing and blending
    // off.
    GR_RS_PushState();
    GR_RS_SetRenderState(RS_ZTESTENABLE, 0);
    // A copy replaces the destination's pixels, alpha included: it never blends.
    GR_RS_SetRenderState(RS_BLENDENABLE, 0);
    GR_Surface_CopyRegion(GR_Surface_GetTexture(dest), x, y, GR_Surface_GetTexture(src), sx, sy, w, h);
    GR_RS_PopState();
    DrawRoom_ResetSurfaceTarget();
}
}  // namespace

QD_BUILTIN(F_SurfaceCopy) {
    BuiltinArgs a{args, argc};
    const int32_t dest = a.Int(), x = a.Int(), y = a.Int(), src = a.Int();
    // The four zeros are placeholders: whole makes Copy fill in the source rectangle.
    Copy(dest, x, y, src, 0, 0, 0, 0, true);
}

QD_BUILTIN(F_SurfaceCopyPart) {
    BuiltinArgs a{args, argc};
    const int32_t dest = a.Int(), x = a.Int(), y = a.Int(), src = a.Int(), sx = a.Int(), sy = a.Int(), w = a.Int(), h = a.Int();
    Copy(dest, x, y, src, sx, sy, w, h, false);
}

QD_BUILTIN(F_ScreenSave) {
    const char* name = BuiltinArgs{args, argc}.Text();
    int32_t l, t, r, b;
    GR_D3D_GetAppSurfaceRect(&l, &t, &r, &b);
    // The rectangle arrives as edges and is turned into a size: left 10 and right 650 give a width
    // of 640.
    ScreenSave(name, l, t, r - l, b - t);
}

QD_BUILTIN(F_ScreenSavePart) {
    BuiltinArgs a{args, argc};
    const char* name = a.Text();
    // The clipping works in 64 bits because adding a large negative x to w could overflow 32. With
    // x = -10 and w = 100, the width becomes 90 and x becomes 0; a window 50 wide then cuts it to
    // 50.
    int64_t x = a.Int(), y = a.Int(), w = a.Int(), h = a.Int();
    if (x < 0) { w += x; x = 0; }
    if (y < 0) { h += y; y = 0; }
    // This uses x after its clamp to 0. A start beyond the right edge gives a negative width,
    // which the last test turns into no file at all.
    w = std::min<int64_t>(w, int64_t(GR_Window_GetWidth()) - x);
    h = std::min<int64_t>(h, int64_t(GR_Window_GetHeight()) - y);
    if (w > 0 && h > 0) ScreenSave(name, int32_t(x), int32_t(y), int32_t(w), int32_t(h));
}

QD_BUILTIN(F_DrawGetpixel) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    int32_t wx, wy;
    // The script gives room coordinates, so the point is mapped through the current view to a
    // window pixel before the screen is read. The mask below then removes alpha, which
    // F_DrawGetpixelExt keeps.
    GR_View_RoomToWindow(Run_ViewCurrent(), x, y, &wx, &wy);
    RValue_SetReal(&result, double(GR_Screen_GetPixel(wx, wy) & 0xFFFFFF));
}

QD_BUILTIN(F_DrawGetpixelExt) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    int32_t wx, wy;
    GR_View_RoomToWindow(Run_ViewCurrent(), x, y, &wx, &wy);
    RValue_SetReal(&result, double(GR_Screen_GetPixel(wx, wy)));
}
