/*
 * Makes, resizes and frees render-target textures under integer ids and switches drawing between
 * them. Everything rests on one file-local table: the id map, the four current targets, the stack
 * of earlier ones and the application surface's record. Create and ReleaseTexture do the work
 * behind making, resizing and freeing, while the plain draw calls find the record and hand its
 * texture index to the texture code. GR_Surface_SetTarget saves the present state before it
 * switches and GR_Surface_ResetTarget puts it back, so the two must be paired. Switching targets,
 * copying, reading back and writing pixels flush the batch first, so quads already queued are
 * drawn under the conditions they were queued for.
 */
#include "gfx/surfaces.h"

#include "core/fresh_state.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"

namespace {
constexpr float kDegToRad = 0.017453292f;

// What one slot-0 set saves. Four viewport values, five view values, the flag and four target ids
// make the 14 words that kSurfaceStackWords counts.
struct StackEntry {
    int32_t viewport[4];
    float view[5];
    uint8_t noCull;
    int32_t targets[4];
};
// The surfaces by id, the current target of each slot with the stack of earlier ones, and whether new
// targets get a depth buffer.
struct SurfaceTable {
    std::unordered_map<int32_t, SSurface> surfaces;
    // Where the search for a free id starts; it moves past each id handed out, so a freed id is
    // not given out again at once.
    int32_t nextId = 0;
    // Surface ids, not texture indices; -1 means that no surface of this table is recorded for the
    // slot.
    int32_t targets[4] = {-1, -1, -1, -1};
    std::vector<StackEntry> stack;
    bool depth = true;
    AppSurfaceState app;
};
SurfaceTable g_SurfaceTable;


// Whether the surface is a current target or saved as one on any level of the stack.
bool StillTargeted(int32_t id) {
    for (int32_t t : g_SurfaceTable.targets)
        if (t == id) return true;
    for (const StackEntry& e : g_SurfaceTable.stack)
        for (int32_t t : e.targets)
            if (t == id) return true;
    return false;
}

bool IsCurrentTarget(int32_t id) {
    for (int32_t t : g_SurfaceTable.targets)
        if (t == id) return true;
    return false;
}

void FreeTexture(SSurface& s) {
    GR_Texture_Free(s.texture);
    s.texture = -1;
}

// Serves both new surfaces (negative id) and resizes (an existing id, which is kept). An id of 0
// or more without a record is refused, so callers cannot choose their own ids.
int32_t Create(int32_t w, int32_t h, int32_t id, int kind) {
    if (id >= 0) {
        SSurface* s = GR_Surface_Find(id);
        if (!s) return -1;
        // A texture it still has goes first (resize frees it before it gets here).
        if (s->texture >= 0) FreeTexture(*s);
    } else {
        id = g_SurfaceTable.nextId;
        while (g_SurfaceTable.surfaces.count(id)) ++id;
        // The record goes in before the texture exists, so the failure path below can erase by id
        // in both cases. A failed creation still uses up its id: if id 0 fails, the next surface
        // gets 1.
        g_SurfaceTable.surfaces[id] = SSurface{id, -1, 0, 0};
        g_SurfaceTable.nextId = id + 1;
    }
    // kNoAppSurface is negative and new ids count up from 0, so a new surface is not taken for the
    // application surface while none is set.
    const bool isApp = id == g_SurfaceTable.app.id;
    int index = -1;
    // Sizes the device cannot hold, or whose pixels would not fit the read-back limit, are not tried.
    const int32_t max = GR_D3D_GetMaxTextureSize();
    // A device maximum of 0 or less counts as no limit. With a maximum of 4096, a 5000 x 100
    // request skips creation and ends in the failure path.
    if (Bitmap_SizeFits(w, h) && (max <= 0 || (w <= max && h <= max))) {
        index = GR_Texture_CreateRenderTarget(w, h, true, g_SurfaceTable.depth, kind);
        // A table entry without a texture behind it is given back and treated as a failure, so a
        // surface that is kept has a texture when it is made.
        if (index >= 0 && !GR_Texture_GetD3DTexture(index)) {
            GR_Texture_Free(index);
            index = -1;
        }
    }
    if (index < 0) {
        // The application surface's id stays set although its record is erased, so the size
        // getters go on answering 1 x 1 for it instead of -1.
        if (isApp) g_SurfaceTable.app.width = g_SurfaceTable.app.height = 1;
        g_SurfaceTable.surfaces.erase(id);
        return -1;
    }
    SSurface& s = g_SurfaceTable.surfaces[id];
    s.texture = index;
    s.width = w;
    s.height = h;
    if (isApp) {
        g_SurfaceTable.app.width = w;
        g_SurfaceTable.app.height = h;
    }
    return id;
}

// The surface with its texture freed, after the batch is drawn and the surface stops being the target;
// null when there is none. A surface still saved as a target further down the stack keeps its texture
// and record: freeing the texture would leave a level that restores a freed target.
SSurface* ReleaseTexture(int32_t id) {
    SSurface* s = GR_Surface_Find(id);
    if (!s) return nullptr;
    GR_Batch_Flush();
    // Only one level is undone. After setting A, then B, then A again, freeing A returns to B,
    // finds A still saved on the stack and refuses; the target stays B.
    if (IsCurrentTarget(id)) GR_Surface_ResetTarget();
    if (StillTargeted(id)) {
        Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n", false);
        return nullptr;
    }
    FreeTexture(*s);
    return s;
}
}  // namespace

int32_t GR_Surface_Create(int32_t w, int32_t h, int32_t id) { return Create(w, h, id, 0); }
int32_t GR_Surface_CreateSpecial(int32_t w, int32_t h, int32_t id, int32_t format) { return Create(w, h, id, format); }

bool GR_Surface_Free(int32_t id, bool force) {
    // Resizing has no such check, so the application surface can be resized without force but not
    // freed without it.
    if (!force && id == g_SurfaceTable.app.id) return false;
    if (!ReleaseTexture(id)) return false;
    g_SurfaceTable.surfaces.erase(id);
    if (id == g_SurfaceTable.app.id) g_SurfaceTable.app.id = kNoAppSurface;
    return true;
}

bool GR_Surface_Resize(int32_t id, int32_t w, int32_t h) {
    // The record outlives its texture here, which lets Create accept the same id again. If Create
    // then fails it erases the record, so a failed resize loses the surface and its id stops being
    // valid.
    SSurface* s = ReleaseTexture(id);
    if (!s) return false;
    s->width = s->height = 0;
    if (id == g_SurfaceTable.app.id) g_SurfaceTable.app.width = g_SurfaceTable.app.height = 1;
    return GR_Surface_Create(w, h, id) >= 0;
}

void GR_Surface_FreeAll() {
    std::vector<int32_t> ids;
    for (auto& [id, s] : g_SurfaceTable.surfaces) ids.push_back(id);
    for (int32_t id : ids) {
        while (IsCurrentTarget(id) && !g_SurfaceTable.stack.empty()) GR_Surface_ResetTarget();
        if (SSurface* s = GR_Surface_Find(id)) FreeTexture(*s);
    }
    // Levels that name freed surfaces go together with the map, so none can be restored later. The
    // next id, the depth switch and the application surface's flags and sizes stay as they are;
    // GR_Surface_ResetState is the call that renews those too.
    g_SurfaceTable.surfaces.clear();
    for (int32_t& t : g_SurfaceTable.targets) t = -1;
    g_SurfaceTable.stack.clear();
    g_SurfaceTable.app.id = kNoAppSurface;
}

void GR_Surface_ResetState() {
    // The textures must be freed while the table still lists them; a fresh table would have lost
    // their indices.
    GR_Surface_FreeAll();
    State_MakeFresh(&g_SurfaceTable);
}

// The pointer leads into the map. Adding other surfaces leaves it valid, but erasing this one ends
// it, so it must not be kept across a free or a failed resize.
SSurface* GR_Surface_Find(int32_t id) {
    auto it = g_SurfaceTable.surfaces.find(id);
    return it == g_SurfaceTable.surfaces.end() ? nullptr : &it->second;
}
bool GR_Surface_Exists(int32_t id) { return GR_Surface_Find(id) != nullptr; }

int32_t GR_Surface_GetWidth(int32_t id) {
    // The recorded size answers even when the map holds no such surface. The second test keeps
    // kNoAppSurface itself from matching while no application surface is set; that id then falls
    // through to -1.
    if (id == g_SurfaceTable.app.id && g_SurfaceTable.app.id != kNoAppSurface) return g_SurfaceTable.app.width;
    SSurface* s = GR_Surface_Find(id);
    return s ? s->width : -1;
}
int32_t GR_Surface_GetHeight(int32_t id) {
    if (id == g_SurfaceTable.app.id && g_SurfaceTable.app.id != kNoAppSurface) return g_SurfaceTable.app.height;
    SSurface* s = GR_Surface_Find(id);
    return s ? s->height : -1;
}
int32_t GR_Surface_GetTexture(int32_t id) {
    SSurface* s = GR_Surface_Find(id);
    return s ? s->texture : -1;
}
CTexture* GR_Surface_GetD3DTexture(int32_t id) {
    SSurface* s = GR_Surface_Find(id);
    return s ? GR_Texture_GetD3DTexture(s->texture) : nullptr;
}

const AppSurfaceState& GR_AppSurface() { return g_SurfaceTable.app; }
void GR_AppSurface_SetSize(int32_t w, int32_t h) {
    g_SurfaceTable.app.width = w;
    g_SurfaceTable.app.height = h;
}
void GR_AppSurface_RequestResize(int32_t w, int32_t h) {
    // Only notes the request. A second one before it is applied replaces the first.
    AppSurfaceState& a = g_SurfaceTable.app;
    a.requestedWidth = w;
    a.requestedHeight = h;
    a.resizePending = true;
}
void GR_AppSurface_ClearResize() { g_SurfaceTable.app.resizePending = false; }
void GR_AppSurface_Enable(bool on) {
    AppSurfaceState& a = g_SurfaceTable.app;
    // The size is saved only on the change from on to off, so switching off twice does not
    // overwrite it with a later size.
    if (a.enabled && !on) {
        a.savedWidth = a.width;
        a.savedHeight = a.height;
    }
    a.enabled = on;
}
void GR_AppSurface_SetAutoDraw(bool on) { g_SurfaceTable.app.autoDraw = on; }
void GR_AppSurface_SetActive(bool on) { g_SurfaceTable.app.active = on; }
void GR_AppSurface_Reset() { g_SurfaceTable.app = AppSurfaceState{}; }

void GR_Surface_SetAppSurface(int32_t id) {
    // The id is taken even if no such surface exists; the recorded size then keeps its earlier
    // values.
    g_SurfaceTable.app.id = id;
    if (SSurface* s = GR_Surface_Find(id)) {
        g_SurfaceTable.app.width = s->width;
        g_SurfaceTable.app.height = s->height;
    }
}

void GR_Surface_Draw(int32_t id, float x, float y) {
    SSurface* s = GR_Surface_Find(id);
    if (s) GR_Texture_Draw(s->texture, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, GR_Quad_Alpha());
}

void GR_Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
    SSurface* s = GR_Surface_Find(id);
    if (s) GR_Texture_Draw(s->texture, 0, 0, x, y, xs, ys, angle * kDegToRad, colour, alpha);
}

namespace {
// Whether the world-view-projection and viewport in force put the point (x, y) on the target pixel (x, y).
bool MapsOntoItself(float x, float y) {
    // Row-vector convention: the point (x, y, 0, 1) times the matrix, with the translation in row
    // 3. The z column is skipped because only the pixel position matters.
    const SMatrix& m = GR_StateManager().matrices[MATRIX_WORLD_VIEW_PROJECTION];
    const float cx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    const float cy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    const float cw = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values, before the divisions below.
    if (!(cw > 0)) return false;
    const int32_t* vp = GR_D3D_Viewport();
    // Clip space runs from -1 to 1 and its y points up, hence the flipped sign for py. In a 640 x
    // 480 viewport at (0, 0), a clip position of (0, 0) gives pixel (320, 240) and (-1, 1) gives
    // (0, 0).
    const float px = float(vp[0]) + (cx / cw + 1) * 0.5f * float(vp[2]);
    const float py = float(vp[1]) + (1 - cy / cw) * 0.5f * float(vp[3]);
    return std::fabs(px - x) < 1e-3f && std::fabs(py - y) < 1e-3f;
}

// The texture of the only colour target bound (the window pass draws to the screen texture), or null.
CTexture* SoleTarget() {
    if (GR_D3D_RenderTarget(1) || GR_D3D_RenderTarget(2) || GR_D3D_RenderTarget(3)) return nullptr;
    return GR_D3D_RenderTarget(0);
}
}  // namespace

bool GR_Surface_DrawIsPlainCopy(int32_t id, float x, float y, float w, float h) {
    SSurface* s = GR_Surface_Find(id);
    CTexture* target = SoleTarget();
    // The size asked for must equal the recorded size exactly; anything else would scale, which a
    // copy cannot do.
    if (!GR_D3D_Device() || !s || !target || float(s->width) != w || float(s->height) != h) return false;
    // A copy works on whole texels and does not clip, so fractional positions and rectangles that
    // leave the target are turned down.
    if (x != std::floor(x) || y != std::floor(y) || x < 0 || y < 0 || x + w > float(target->width) ||
        y + h > float(target->height))
        return false;
    // These are the states last brought into the block, so queued changes must be flushed before
    // asking. For the colour mask all four low bits are needed: a value of 7 leaves one channel
    // unwritten and fails.
    const D3DStateBlock& b = GR_StateManager().block;
    if (b.blendenable || b.alphatestenable || b.fogenable || b.stencilenable || b.ztestenable ||
        (b.colorwriteenable & 15) != 15 || StateManager_Fill(b.fillmode) != GpuFill::Solid)
        return false;
    // The scissor follows the viewport: a viewport over the whole target clips nothing.
    const int32_t* vp = GR_D3D_Viewport();
    if (vp[0] != 0 || vp[1] != 0 || vp[2] != target->width || vp[3] != target->height)
        return false;
    // Three corners settle scale, rotation, skew and offset for a transform without perspective,
    // so the fourth need not be tested.
    return MapsOntoItself(x, y) && MapsOntoItself(x + w, y) && MapsOntoItself(x, y + h);
}

bool GR_Surface_CopyToTarget(int32_t id, float x, float y, float w, float h) {
    GR_Batch_Flush();  // also brings the render states asked for into the state block
    if (!GR_Surface_DrawIsPlainCopy(id, x, y, w, h)) return false;
    CTexture* src = GR_Surface_GetD3DTexture(id);
    CTexture* dst = SoleTarget();
    // The source is asked for first; the tests below decide whether both device textures really
    // came about.
    GR_D3D_EnsureDeviceTexture(src, true, -1);
    GR_D3D_EnsureDeviceTexture(dst, false, -1);
    // Adds what the plain-copy test does not look at: device textures on both sides, no
    // multisampling on the target, and equal formats, since a region copy does not convert texels.
    if (!src || !src->device || !src->device->texture || !dst->device || dst->device->msaa || !dst->device->texture ||
        src->device->texture->desc.format != dst->device->texture->desc.format)
        return false;
    GpuTexture* from = src->device->texture;
    GpuTexture* to = dst->device->texture;
    // Over the whole screen texture the copy waits: a present with nothing drawn after it shows the
    // surface itself and the copy is never made.
    if (dst == GR_D3D_ScreenTexture() && x == 0 && y == 0 && from->desc.width == to->desc.width &&
        from->desc.height == to->desc.height) {
        GR_D3D_DeferScreenCopy(dst, src);
        return true;
    }
    // A copy put off earlier has to land first, or it would later cover the pixels written here.
    GR_D3D_MakeDeferredCopy();
    GR_D3D_Device()->CopySubresourceRegion(to, uint32_t(x), uint32_t(y), from, nullptr);
    return true;
}

void GR_Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha) {
    SSurface* s = GR_Surface_Find(id);
    // Also guards the divisions below. A surface 320 wide drawn at w = 640 gets a scale of 2.
    if (!s || w <= 0 || h <= 0 || s->width <= 0 || s->height <= 0) return;
    GR_Texture_Draw(s->texture, 0, 0, x, y, w / float(s->width), h / float(s->height), 0, colour, alpha);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         uint32_t colour, float alpha) {
    SSurface* s = GR_Surface_Find(id);
    if (!s) {
        Error_Report("Trying to use non-existing surface.", false);
        return false;
    }
    return GR_Texture_DrawPart(s->texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

void GR_Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    SSurface* s = GR_Surface_Find(id);
    if (s) GR_Texture_DrawGeneral(s->texture, left, top, w, h, x, y, xs, ys, angle * kDegToRad, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool htile, bool vtile, float rx, float ry,
                          float rw, float rh, uint32_t colour, float alpha) {
    SSurface* s = GR_Surface_Find(id);
    if (s) GR_Texture_DrawTiled(s->texture, 0, 0, x, y, xs, ys, htile, vtile, rx, ry, rw, rh, colour, alpha);
}

bool GR_Surface_SetTarget(int slot, int32_t id, SurfaceViewRequest* request) {
    if (slot < 0 || slot > 3) return false;
    // Setting the present target again needs neither a device nor a flush, since the quads already
    // queued still go to the right place.
    if (id != g_SurfaceTable.targets[slot]) {
        if (!GR_D3D_Device()) return false;
        GR_Batch_Flush();
    }
    SSurface* s = GR_Surface_Find(id);
    CTexture* tex = s ? GR_Texture_GetD3DTexture(s->texture) : nullptr;
    if (!tex) return false;
    // Tested before the push: 35 entries make 490 words and pass, 36 make 504 and are refused, so
    // the stack ends at 36 entries.
    if (int(g_SurfaceTable.stack.size()) * kSurfaceStackWords > 496) return false;
    // Slots 1 to 3 push nothing. Their ids are saved with the next slot-0 set, whose reset brings
    // all four back.
    if (slot > 0) {
        if (g_SurfaceTable.targets[slot] == id) return true;
        g_SurfaceTable.targets[slot] = id;
        return GR_D3D_SetRenderTarget(slot, tex);
    }
    // Filled before anything changes, so it holds the state the matching reset must return to.
    StackEntry e;
    std::memcpy(e.viewport, GR_D3D_Viewport(), sizeof e.viewport);
    const ViewArea& area = GR_D3D_ViewArea();
    e.view[0] = area.x; e.view[1] = area.y; e.view[2] = area.w; e.view[3] = area.h;
    e.view[4] = area.angle;
    e.noCull = GR_D3D_NoCull();
    std::memcpy(e.targets, g_SurfaceTable.targets, sizeof e.targets);
    g_SurfaceTable.stack.push_back(e);
    if (g_SurfaceTable.targets[0] == id) return true;
    if (!GR_D3D_PushRenderTargets()) {
        Error_Show("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                   false);
        return false;
    }
    if (!GR_D3D_SetRenderTarget(0, tex)) return false;
    GR_D3D_SetViewport(0, 0, s->width, s->height);
    // The viewport is already set at this point in both cases; only the view is left to the caller
    // when a request is given.
    if (request) {
        *request = SurfaceViewRequest{};
        request->show = true;
        const float view[5] = {0, 0, float(s->width), float(s->height), 0};
        std::memcpy(request->view, view, sizeof view);
    } else {
        GR_D3D_SetViewArea(0, 0, float(s->width), float(s->height), 0);
    }
    // Recorded only after the device accepted the target, so a set that fails above leaves the
    // table naming the earlier one.
    g_SurfaceTable.targets[0] = id;
    GR_D3D_InvalidateCullBounds();
    return true;
}

bool GR_Surface_ResetTarget(SurfaceViewRequest* request) {
    if (g_SurfaceTable.stack.empty()) {
        g_SurfaceTable.targets[0] = -1;
        return false;
    }
    // A copy, not a reference: the entry is still read after pop_back has destroyed the original.
    const StackEntry e = g_SurfaceTable.stack.back();
    // Tells whether the matching set reached the device. Setting the current target again saved
    // ids equal to the present ones, so there is no device level to pop, and popping one would
    // undo an outer set.
    const bool changed = std::memcmp(e.targets, g_SurfaceTable.targets, sizeof g_SurfaceTable.targets) != 0;
    if (changed) {
        if (!GR_D3D_Device()) return false;
        GR_Batch_Flush();
        GR_D3D_PopRenderTargets();
    }
    g_SurfaceTable.stack.pop_back();
    GR_D3D_SetNoCull(e.noCull);
    std::memcpy(g_SurfaceTable.targets, e.targets, sizeof g_SurfaceTable.targets);
    if (request) {
        *request = SurfaceViewRequest{};
        // Read after the pop, so it is true when this reset removed the last level.
        request->stackEmptied = g_SurfaceTable.stack.empty();
        // The call returns true even if the targets stayed the same, so a caller with a request
        // must look at these flags before applying the viewport and view.
        request->changed = request->show = changed;
        std::memcpy(request->viewport, e.viewport, sizeof request->viewport);
        std::memcpy(request->view, e.view, sizeof request->view);
        return true;
    }
    if (changed) {
        GR_D3D_SetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
        GR_D3D_SetViewArea(e.view[0], e.view[1], e.view[2], e.view[3], e.view[4]);
        GR_D3D_InvalidateCullBounds();
    }
    return true;
}

int32_t GR_Surface_CurrentTarget(int slot) { return slot >= 0 && slot < 4 ? g_SurfaceTable.targets[slot] : -1; }
int GR_Surface_StackDepth() { return int(g_SurfaceTable.stack.size()); }

TBitmap* GR_Surface_GrabBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!GR_D3D_Device()) return nullptr;
    CTexture* t = GR_Surface_GetD3DTexture(id);
    if (!t || !Bitmap_SizeFits(w, h)) return nullptr;
    GR_Batch_Flush();
    // Only reports; the grab goes on with the parts outside left zero. The sums are 64-bit because
    // x = 2147483000 with w = 1000 would overflow 32 bits.
    if (x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height)
        MainConsole()->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                            w, h);
    // The caller owns the returned bitmap.
    TBitmap* b = new TBitmap();
    b->SetPixelFormat(TBITMAP_FORMAT_32);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* dst = b->Lock();
    if (!dst) {
        delete b;
        return nullptr;
    }
    // The read-back clips and zero-fills on its own.
    if (uint8_t* px = GR_Texture_ReadPixels(t, x, y, w, h)) {
        // Both buffers are taken as tightly packed rows of w * 4 bytes.
        std::memcpy(dst, px, size_t(w) * size_t(h) * 4);
        // The read-back has red first and the bitmap takes blue first.
        Pixels_SwapRedBlue(dst, size_t(w) * size_t(h));
        QD_FREE(px);
    }
    b->Unlock();
    return b;
}

void GR_Surface_CopyRegion(int32_t destTexture, int32_t x, int32_t y, int32_t srcTexture, int32_t sx, int32_t sy,
                           int32_t w, int32_t h) {
    // Takes texture-table indices, not surface ids. The destination supplies only its size for the
    // projection; the quad goes to the target in force, so the caller must have made the
    // destination the target.
    STextureEntry* d = GR_Texture_Entry(destTexture);
    STextureEntry* s = GR_Texture_Entry(srcTexture);
    if (!d || !s || !s->texture || s->width <= 0 || s->height <= 0) return;
    GR_Batch_Flush();
    // View, projection and world are put back at the end; the other two matrices are products of
    // them.
    SMatrix saved[5];
    for (int k = 0; k < 5; ++k) GR_D3D_GetMatrix(k, &saved[k]);
    const float dw = float(d->width), dh = float(d->height);
    SMatrix view, proj, world;
    // The camera looks straight at the middle of the destination, and the negative height makes y
    // grow downwards. For a 256 x 128 destination the eye is at (128, 64), so (0, 0) falls on the
    // top left corner and (256, 128) on the bottom right. The z = 0 plane lies 16000 away, well
    // between the near and far planes.
    Matrix_BuildLookAt(&view, SVec3{dw * 0.5f, dh * 0.5f, -16000.0f}, SVec3{dw * 0.5f, dh * 0.5f, 0}, SVec3{0, 1, 0});
    Matrix_BuildOrtho(&proj, dw, -dh, 1.0f, 32000.0f);
    Matrix_BuildIdentity(&world);
    GR_D3D_SetMatrices(&world, &view, &proj);
    const float x0 = float(x), y0 = float(y), x1 = float(int64_t(x) + w), y1 = float(int64_t(y) + h);
    const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const float sw = float(s->width), sh = float(s->height);
    // Source pixels become fractions of the texture: sx = 32 and w = 64 on a texture 128 wide give
    // 0.25 to 0.75. The early return on a zero source size protects these divisions.
    GR_Texture_DrawQuad(s->texture, corners, float(sx) / sw, float(sy) / sh, float(int64_t(sx) + w) / sw,
                        float(int64_t(sy) + h) / sh, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The quad must be drawn while the temporary matrices are in force; restoring them first would
    // put it elsewhere.
    GR_Batch_Flush();
    GR_D3D_SetMatrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
    GR_D3D_SetMatrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
    const int32_t* vp = GR_D3D_Viewport();
    GR_D3D_ApplyViewport(vp[0], vp[1], vp[2], vp[3]);
}

uint8_t* GR_Screen_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Batch_Flush();
    // The buffer passes to the caller, who releases it with QD_FREE as GR_Surface_GrabBitmap does.
    return GR_Texture_ReadPixels(GR_D3D_ScreenTexture(), x, y, w, h);
}

void GR_Texture_WritePixels(const uint8_t* pixels, int32_t texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    CTexture* t = GR_Texture_GetD3DTexture(texture);
    if (!t || !pixels || w <= 0 || h <= 0) return;
    // Queued quads that sample this texture must be drawn with its old pixels.
    GR_Batch_Flush();
    // Clips to the texture in 64 bits. With x = -2 and w = 8 on a wide enough texture, x0 is 0 and
    // x1 is 6, so each row skips its first 2 source pixels and copies 6.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, t->width), y1 = std::min<int64_t>(int64_t(y) + h, t->height);
    if (x0 >= x1 || y0 >= y1) return;
    // The CPU copy (when the texture keeps one) follows, so a re-made device texture keeps the pixels.
    if (t->pixels)
        for (int64_t row = y0; row < y1; ++row)
            std::memcpy(t->pixels + (size_t(row) * t->width + size_t(x0)) * 4,
                        pixels + (size_t(row - y) * w + size_t(x0 - x)) * 4, size_t(x1 - x0) * 4);
    // Without a device the CPU copy above is the only thing updated.
    if (!GR_D3D_Device()) return;
    GR_D3D_EnsureDeviceTexture(t, false, -1);
    if (!t->device || !t->device->texture) return;
    const GpuBox box{uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1)};
    // The source starts at the first pixel that survived clipping, but the row pitch stays that of
    // the full, unclipped width w.
    const uint8_t* first = pixels + (size_t(y0 - y) * w + size_t(x0 - x)) * 4;
    // A postponed copy that involves this texture has to happen before the upload: as its source
    // it would pick up the new pixels, as its target it would overwrite them.
    GR_D3D_MakeDeferredCopyFor(t->device->texture);
    GR_D3D_Device()->UpdateSubresource(t->device->texture, 0, &box, first, uint32_t(w) * 4);
}

void GR_D3D_ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h) { GR_D3D_SetViewport(x, y, w, h); }

bool GR_Surface_DepthEnabled() { return g_SurfaceTable.depth; }
// Read when a render target is made, so existing surfaces keep what they have until a resize makes
// their texture anew.
void GR_Surface_SetDepthEnabled(bool on) { g_SurfaceTable.depth = on; }
