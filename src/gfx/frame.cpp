/*
 * Carries a frame from its begin to its present and keeps the view it is drawn with. GR_D3D_Init
 * starts the display and sets up matrices, render states, viewport and the white texture.
 * Start_Frame binds the screen texture, and End_Frame flushes the batch and presents, with
 * drawingBegun pairing the two. A view area yields the visible rectangle and the matrices; the
 * rectangle taken back through the world matrix gives the cull bounds, which are worked out on
 * demand once marked stale.
 */
#include "gfx/frame.h"

#include <cstdint>

#include "core/console.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"
#include "core/timing.h"
#include "core/fresh_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The frame's state: the view area and what follows from it, the white texture, and where the frame
// stands between its begin and its present.
struct GfxFrameState {
    ViewArea viewArea = {0, 0, 0, 0, 0};
    int32_t viewport[4] = {0, 0, 0, 0};     // x, y, w, h as last set
    int32_t visibleRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t cullBounds[4] = {0, 0, 0, 0};   // min x, min y, max x, max y
    float cullRect[4] = {0, 0, 0, 0};       // the same as floats, for the sprites' per-draw test
    bool cullBoundsStale = true;
    int textureWhite = -1;  // texture index of the 1 x 1 white texture, -1 none
    int64_t presentTime = 0;
    bool frameEnded = false;
    bool mode3D = false;
    uint8_t noCull = 0;
    int32_t viewW = 0, viewH = 0;  // the drawing size
    int drawingBegun = 0;
};
GfxFrameState g_GfxFrame;
}  // namespace

const ViewArea& GR_D3D_ViewArea() { return g_GfxFrame.viewArea; }
const int32_t* GR_D3D_Viewport() { return g_GfxFrame.viewport; }
const int32_t* GR_D3D_VisibleRect() { return g_GfxFrame.visibleRect; }
// Writes the edges alone: cull bounds already worked out stay in use until
// GR_D3D_InvalidateCullBounds marks them stale.
void GR_D3D_SetVisibleEdges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t* r = g_GfxFrame.visibleRect;
    r[0] = left; r[1] = top; r[2] = right; r[3] = bottom;
}
bool GR_D3D_Is3D() { return g_GfxFrame.mode3D; }
void GR_D3D_Set3D(bool on) { g_GfxFrame.mode3D = on; }
uint8_t GR_D3D_NoCull() { return g_GfxFrame.noCull; }
void GR_D3D_SetNoCull(uint8_t value) { g_GfxFrame.noCull = value; }
bool GR_D3D_FrameEnded() { return g_GfxFrame.frameEnded; }
void GR_D3D_MarkFrameEnded() { g_GfxFrame.frameEnded = true; }
bool GR_D3D_DrawingBegun() { return g_GfxFrame.drawingBegun != 0; }
// The bounds are recomputed at the first read after an invalidation, so several view changes in a
// row cost one computation.
const int32_t* GR_D3D_CullBounds() {
    if (g_GfxFrame.cullBoundsStale) GR_D3D_UpdateCullBounds();
    return g_GfxFrame.cullBounds;
}
const float* GR_D3D_CullRect() {
    if (g_GfxFrame.cullBoundsStale) GR_D3D_UpdateCullBounds();
    return g_GfxFrame.cullRect;
}
bool GR_D3D_CullBoundsStale() { return g_GfxFrame.cullBoundsStale; }
int GR_D3D_WhiteTexture() { return g_GfxFrame.textureWhite; }

void GR_Frame_ResetState() { State_MakeFresh(&g_GfxFrame); }

namespace {
// Needs a device and does not flush: drawing queued for the old viewport has to be flushed by the
// caller. The scissor takes edges, not a size, so 10, 20, 100, 50 becomes 10, 20, 110, 70.
void ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_GfxFrame.viewport[0] = x; g_GfxFrame.viewport[1] = y; g_GfxFrame.viewport[2] = w; g_GfxFrame.viewport[3] = h;
    GR_D3D_Device()->RSSetViewport(GpuViewport{float(x), float(y), float(w), float(h), 0, 1});
    GR_D3D_Device()->RSSetScissorRect(GpuRect{x, y, x + w, y + h});
}
}  // namespace

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags) {
    // A client size of 0 or less means it is not known yet and sets no limit.
    if (GR_Display().clientWidth > 0) width = std::min(width, GR_Display().clientWidth);
    if (GR_Display().clientHeight > 0) height = std::min(height, GR_Display().clientHeight);
    g_GfxFrame.viewW = width;
    g_GfxFrame.viewH = height;
    if (!GR_D3D_InitDisplay(window, width, height, flags)) return false;
    // Starting full screen, the drawing size is the screen's.
    if (GR_Display().fullScreenActive) {
        g_GfxFrame.viewW = GR_Display().targetWidth;
        g_GfxFrame.viewH = GR_Display().targetHeight;
    }
    SMatrix id;
    Matrix_BuildIdentity(&id);
    GR_D3D_SetMatrix(MATRIX_WORLD, id);
    // The table is reset before the white texture is made below, as that texture is kept by its
    // index.
    GR_Texture_ResetTable();
    GR_D3D_StartRenderStates();
    // The viewport is set before the clear: with the whole target in view the clear is the device's own,
    // not a drawn quad, whose shader a software rasteriser would compile only for this one draw.
    if (GR_D3D_Device()) ApplyViewport(0, 0, GR_Display().targetWidth, GR_Display().targetHeight);
    GR_D3D_Clear(0, 1.0f, 0, 7);
    if (GR_D3D_Device()) GR_Batch_Flush();
    GR_D3D_SetViewArea(0, 0, float(GR_Display().targetWidth), float(GR_Display().targetHeight), 0);
    // Made once and kept until GR_D3D_Close sets the index back to -1. All four bytes of the pixel
    // are equal, so byte order does not matter.
    if (g_GfxFrame.textureWhite < 0) {
        const uint32_t white = 0xFFFFFFFFu;
        g_GfxFrame.textureWhite = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    }
    return true;
}

void GR_D3D_StartRenderStates() {
    GR_RS_SetDefaults();
    // The defaults filter linearly and wrap; the restore applies what a game starts with: its
    // texture-interpolation option, clamped addressing, blending on.
    GR_D3D_RestoreRenderStates();
}

bool Start_Frame() {
    g_GfxFrame.frameEnded = false;
    if (!GR_D3D_Device()) return false;
    // A second call before End_Frame leaves the bound textures and target as they are.
    if (!g_GfxFrame.drawingBegun) {
        GR_D3D_UnbindAllTextures();
        GR_D3D_SetRenderTarget(0, GR_D3D_ScreenTexture());
        g_GfxFrame.drawingBegun = 1;
    }
    return true;
}

bool End_Frame(bool present) {
    if (!GR_D3D_Device()) return false;
    if (g_GfxFrame.drawingBegun) {
        // Queued drawing has to reach the screen texture before the batch is reset and the texture
        // shown.
        GR_Batch_Flush();
        GR_Batch_Reset();
        g_GfxFrame.drawingBegun = 0;
    }
    const int64_t t0 = Timing_Time();
    if (present) GR_D3D_PresentFrame();
    // The pacing sleep is taken out, leaving the cost of presenting: 9000 microseconds with 7000
    // of them waiting are stored as 2000.
    g_GfxFrame.presentTime = Timing_Time() - t0 - GR_Display().pacingWait;
    return true;
}

bool GR_D3D_ResetDisplay() {
    // Surfaces do not survive a display reset; they are freed before the sizes change.
    GR_Surface_FreeAll();
    if (!GR_D3D_Resize()) return false;
    GR_D3D_Clear(0, 1.0f, 0, 7);
    if (GR_StateManager().newVersionMode) GR_RS_FlushAll();
    else GR_D3D_RestoreRenderStates();
    return true;
}

void GR_D3D_ResizeStep(int32_t w, int32_t h) {
    // The user placed and sized the window: the reset keeps it where it is.
    if (w > 0 && h > 0) {
        GR_Display_RequestUserSize(w, h);
    }
    // Runs even when w or h is not positive, in which case a request made earlier is applied.
    GR_Window_ApplyRequestedSize();
}

void GR_D3D_Close() {
    // The white texture and the surfaces are freed first, while the device that GR_D3D_Shutdown
    // destroys still exists.
    GR_Texture_Free(g_GfxFrame.textureWhite);
    g_GfxFrame.textureWhite = -1;
    GR_Surface_FreeAll();
    GR_D3D_Shutdown();
}

void GR_D3D_SetViewArea(float x, float y, float w, float h, float angle) {
    g_GfxFrame.viewArea = ViewArea{x, y, w, h, angle};
    GR_D3D_SetVisibleRect(x, y, w, h, angle);
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    // Degrees to radians with the sign turned: an angle of 90 gives an up vector of about (-1, 0),
    // one of 0 gives (0, 1).
    const float a = angle * -0.017453292f;
    const SVec3 up{sinf(a), cosf(a), 0};
    SMatrix view, proj;
    if (g_GfxFrame.mode3D && GR_RenderStates().settings.perspective) {
        // The camera stands w away from the z = 0 plane. The frustum is 1 by h / w at distance 1,
        // so at distance w it spans w by h: for 640 x 480, 0.75 * 640 = 480. Things at z = 0
        // therefore keep their size.
        Matrix_BuildLookAt(&view, SVec3{cx, cy, -w}, SVec3{cx, cy, 0}, up);
        Matrix_BuildPerspective(&proj, 1.0f, h / w, 1.0f, 32000.0f);
    } else {
        Matrix_BuildLookAt(&view, SVec3{cx, cy, -16000.0f}, SVec3{cx, cy, 0}, up);
        // From z -16000, the near and far planes cover about -15999 to 16000. Outside 3D mode the
        // negative height flips the y axis.
        Matrix_BuildOrtho(&proj, w, g_GfxFrame.mode3D ? h : -h, 1.0f, 32000.0f);
    }
    GR_D3D_SetMatrices(nullptr, &view, &proj);
}

// The matrices are taken as given, while the visible rectangle still comes from x, y, w, h and
// angle, so culling fits the picture only if the two describe the same view.
void GR_D3D_SetViewAreaMatrices(float x, float y, float w, float h, float angle, const SMatrix& view,
                                const SMatrix& projection) {
    g_GfxFrame.viewArea = ViewArea{x, y, w, h, angle};
    GR_D3D_SetVisibleRect(x, y, w, h, angle);
    GR_D3D_SetMatrices(nullptr, &view, &projection);
}

namespace {
// A view can sit anywhere a game puts it (an x of -2.1e38 included): the visible rectangle's edges stop
// at the int's limits.
int32_t Edge(float v) {
    // Written as a negated comparison so that NaN lands here too, and becomes 0. Casting a float
    // outside the int range is undefined, so both ends are caught before the cast.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int32_t(v);
}
}  // namespace

void GR_D3D_SetVisibleRect(float x, float y, float w, float h, float angle) {
    // An unrotated view is widened by just under a pixel to take in partly covered ones: x 10 and
    // w 100 give the edges 9 and 110.
    if (std::fabs(angle) < 0.001f) {
        g_GfxFrame.visibleRect[0] = Edge(x - 0.999f);
        g_GfxFrame.visibleRect[1] = Edge(y - 0.999f);
        g_GfxFrame.visibleRect[2] = Edge(x + w + 0.999f);
        g_GfxFrame.visibleRect[3] = Edge(y + h + 0.999f);
        return;
    }
    const float r = angle * 0.017453292f, s = std::fabs(sinf(r)), c = std::fabs(cosf(r));
    // Size of the upright box around the rotated view, centred on the same point. A 640 x 480 view
    // at 0, 0 turned by 90 degrees needs about 480 x 640, so x runs from about 80 to 560 and y
    // from -80 to 560.
    const float bw = c * w + s * h, bh = s * w + c * h;
    g_GfxFrame.visibleRect[0] = Edge(x + (w - bw) * 0.5f);
    g_GfxFrame.visibleRect[2] = Edge(x + (w + bw) * 0.5f);
    g_GfxFrame.visibleRect[1] = Edge(y + (h - bh) * 0.5f);
    g_GfxFrame.visibleRect[3] = Edge(y + (h + bh) * 0.5f);
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!GR_D3D_Device()) return;
    // What is already queued belongs to the old viewport, so it is drawn before the change.
    GR_Batch_Flush();
    ApplyViewport(x, y, w, h);
}

void GR_D3D_SetViewSize(int32_t w, int32_t h) {
    if (GR_Display().clientWidth > 0) w = std::min(w, GR_Display().clientWidth);
    if (GR_Display().clientHeight > 0) h = std::min(h, GR_Display().clientHeight);
    // Compared after limiting to the client size. An unchanged size returns here and leaves a
    // viewport or view area set meanwhile as it is.
    if (w == g_GfxFrame.viewW && h == g_GfxFrame.viewH) return;
    g_GfxFrame.viewW = w;
    g_GfxFrame.viewH = h;
    if (GR_D3D_Device()) {
        GR_Batch_Flush();
        ApplyViewport(0, 0, w, h);
    }
    GR_D3D_SetViewArea(0, 0, float(w), float(h), 0);
}

void GR_D3D_GetViewSize(int32_t* w, int32_t* h) { *w = g_GfxFrame.viewW; *h = g_GfxFrame.viewH; }
void GR_D3D_InvalidateCullBounds() { g_GfxFrame.cullBoundsStale = true; }

namespace {
// The bounds and their float copy are written together, so the two never disagree.
void StoreCullBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    const int32_t b[4] = {minX, minY, maxX, maxY};
    for (int i = 0; i < 4; ++i) {
        g_GfxFrame.cullBounds[i] = b[i];
        g_GfxFrame.cullRect[i] = float(b[i]);
    }
    g_GfxFrame.cullBoundsStale = false;
}
}  // namespace

// Puts bounds in directly and marks them fresh, so they replace the computed ones until the next
// invalidation.
void GR_D3D_SetCullBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    StoreCullBounds(minX, minY, maxX, maxY);
}

// Inverts by cofactors: inv gets the transposed cofactor matrix, which is divided by the
// determinant. With a determinant of exactly 0 it returns false and leaves mat unchanged.
bool Matrix_Invert(SMatrix* mat) {
    const float* m = &mat->m[0][0];
    // The result is gathered apart from mat because every entry is built from the original values.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Reuses the cofactors already found. A scale of 2, 2, 1 has inv[0] = 2 and det = 2 * 2 = 4,
    // so the first entry of the result is 0.5.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) return false;
    float* out = &mat->m[0][0];
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return true;
}

void GR_D3D_UpdateCullBounds() {
    if (!g_GfxFrame.cullBoundsStale) return;
    // Works on a copy: the inverse takes the visible rectangle from world space back to the space
    // vertices are given in, where sprites are tested.
    SMatrix w = GR_StateManager().matrices[MATRIX_WORLD];
    Matrix_Invert(&w);
    const int32_t* r = g_GfxFrame.visibleRect;
    // All four corners are transformed, since under a rotation any of them can become the
    // outermost.
    const float pts[4][2] = {{float(r[0]), float(r[1])}, {float(r[2]), float(r[1])}, {float(r[2]), float(r[3])}, {float(r[0]), float(r[3])}};
    // The start values are the opposite extremes, so the first corner replaces them all.
    int32_t mn[2] = {0x7FFFFFFF, 0x7FFFFFFF}, mx[2] = {int32_t(0x80000000), int32_t(0x80000000)};
    for (const auto& p : pts) {
        // Points are row vectors with z 0, so the translation sits in row 3. With a world matrix
        // that moves by 100 in x, a visible range of 0 to 640 becomes -100 to 540.
        const int32_t x = int32_t(p[0] * w.m[0][0] + p[1] * w.m[1][0] + w.m[3][0]);
        const int32_t y = int32_t(p[0] * w.m[0][1] + p[1] * w.m[1][1] + w.m[3][1]);
        mn[0] = std::min(mn[0], x); mn[1] = std::min(mn[1], y);
        mx[0] = std::max(mx[0], x); mx[1] = std::max(mx[1], y);
    }
    StoreCullBounds(mn[0], mn[1], mx[0], mx[1]);
}

// Returns 0 for a position outside the screen texture or a failed read, which a caller cannot tell
// from a pixel whose value is 0.
uint32_t GR_Screen_GetPixel(int32_t x, int32_t y) {
    if (!GR_D3D_Device() || !GR_D3D_ScreenTexture()) return 0;
    GR_Batch_Flush();
    GR_D3D_EnsureDeviceTexture(GR_D3D_ScreenTexture(), true, -1);
    if (!GR_D3D_ScreenTexture()->device || x < 0 || y < 0 || x >= GR_D3D_ScreenTexture()->width || y >= GR_D3D_ScreenTexture()->height) return 0;
    // The whole texture is read back to fetch one pixel, so each call costs a full-screen
    // transfer.
    std::vector<uint32_t> px(size_t(GR_D3D_ScreenTexture()->width) * GR_D3D_ScreenTexture()->height);
    // A copy still waiting onto the screen texture has to be made first, or the read would return
    // the pixels from before it.
    GR_D3D_MakeDeferredCopyFor(GR_D3D_ScreenTexture()->device->texture);
    if (!Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_ScreenTexture()->device->texture, px.data())) return 0;
    return px[size_t(y) * GR_D3D_ScreenTexture()->width + x];
}
