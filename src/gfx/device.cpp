/*
 * Brings up the graphics device, keeps its back buffer matched to the window, shows the screen
 * texture at the end of a frame and rebuilds after device loss. The functions work on one shared
 * record, g_Display. Start-up goes through GR_D3D_InitDisplay: device first, then back buffer,
 * then the textures and shaders that live on it. A frame ends in GR_D3D_PresentFrame, which blits,
 * paces and presents, and a lost-device result leads to GR_D3D_RecreateDevice. Window requests are
 * recorded with a countdown, and GR_D3D_ApplyWindowMode later carries them out. One whole-screen
 * copy may be left waiting in the record, so code touching either of its textures has to settle it
 * first.
 */
#include "gfx/device.h"

#include "core/console.h"
#include "gfx/batcher.h"
#include "gfx/frame.h"
#include "gfx/shader_programs.h"
#include "gfx/state_manager.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "gfx/vertex_buffers.h"
#include "platform/gpu/gpu_display.h"
#include "platform/window/platform_window.h"
#include "core/timing.h"

#include <algorithm>
#include <cmath>

#include "core/fresh_state.h"

namespace {
DisplayState g_Display;
}  // namespace

const DisplayState& GR_Display() { return g_Display; }
void GR_Display_ResetState() { State_MakeFresh(&g_Display); }
GpuDevice* GR_D3D_Device() { return g_Display.device; }
void GR_D3D_SetDevice(GpuDevice* device) { g_Display.device = device; }
void GR_Display_SetSleepTiming(bool on) { g_Display.sleepTimingMethod = on; }
bool GR_Display_FullScreenAchieved() { return g_Display.fullScreenAchieved; }
bool GR_Display_Resizing() { return g_Display.resizing; }
void GR_Display_SetResizing(bool on) { g_Display.resizing = on; }
void GR_Display_SetClientSize(int32_t w, int32_t h) {
    g_Display.clientWidth = w;
    g_Display.clientHeight = h;
}
void GR_Display_SetTargetSize(int32_t w, int32_t h) {
    g_Display.targetWidth = w;
    g_Display.targetHeight = h;
}
// Besides the size this sets keepPlacement, which makes the next GR_D3D_ApplyWindowMode skip its
// own sizing and centring; that call then clears the flag.
void GR_Display_RequestUserSize(int32_t w, int32_t h) {
    g_Display.requestedWidth = w;
    g_Display.requestedHeight = h;
    g_Display.keepPlacement = true;
}
void GR_Display_SetSampleCounts(uint32_t counts) { g_Display.sampleCounts = counts; }
// The source pointer alone tells whether a copy is waiting, so whatever makes or drops the copy
// has to null it.
bool GR_D3D_CopyDeferred() { return g_Display.deferredCopySrc != nullptr; }
void GR_D3D_MakeDeferredCopy() {
    if (g_Display.deferredCopySrc) GR_D3D_MakeDeferredCopyNow();
}
void GR_D3D_MakeDeferredCopyFor(const GpuTexture* t) {
    if (t && g_Display.deferredCopySrc && (t == g_Display.deferredCopySrc || t == g_Display.deferredCopyDst))
        GR_D3D_MakeDeferredCopyNow();
}
void GR_D3D_ClearingTexture(const GpuTexture* t) {
    if (!t || !g_Display.deferredCopySrc) return;
    // deferredCopyFrom and deferredCopyTo keep their old values here; they mean something only
    // while a source is set.
    if (t == g_Display.deferredCopyDst) g_Display.deferredCopySrc = g_Display.deferredCopyDst = nullptr;
    else if (t == g_Display.deferredCopySrc) GR_D3D_ClearingDeferredSource();
}

int32_t GR_Display_ResetCountdown() { return g_Display.resetCountdown; }
void GR_Display_SetResetCountdown(int32_t count) { g_Display.resetCountdown = count; }

// Reads the window and target size from g_Display, so both must be set beforehand: a window gives
// the OpenGL device, no window the null device. Callers test the result with < 0.
int32_t GR_D3D_CreateDevice() {
    const bool gl = g_Display.window != nullptr;
    // The target size is raised to at least 1 before the unsigned cast: a width of -1 becomes 1,
    // not 4294967295.
    g_Display.device = Gpu_CreateDevice(gl ? GpuDeviceKind::OpenGL : GpuDeviceKind::Null, g_Display.window,
                                        uint32_t(std::max(1, g_Display.targetWidth)), uint32_t(std::max(1, g_Display.targetHeight)));
    if (!GR_D3D_Device()) {
        GR_D3D_CheckHResult(GPU_E_FAIL, "", __FILE__, __LINE__);
        return GPU_E_FAIL;
    }
    g_Display.kind = GR_D3D_Device()->Kind();
    MainConsole()->Output(gl ? "DirectX11: Using hardware device\n" : "DirectX11: Using reference device\n");
    return GPU_OK;
}

namespace {
// The window's full-screen state; with no window (the null device) nothing can refuse it.
bool WindowSetFullScreen(bool on) {
    if (!g_Display.window) return true;
    return PlatformWindow_SetFullScreen(on);
}
}  // namespace

// Serves both the first creation of the back buffer and later resizes. Window, flags and sizes are
// recorded even when there is no device yet.
void GR_D3D_CreateSwapChain(void* window, int32_t width, int32_t height, uint32_t flags) {
    g_Display.window = window;
    g_Display.startupFlags = flags;
    g_Display.targetWidth = g_Display.backBufferWidth = width;
    g_Display.targetHeight = g_Display.backBufferHeight = height;
    GpuDevice* dev = GR_D3D_Device();
    if (!dev) return;
    // The same device as last time means a resize. GR_D3D_ForgetDevice nulls swapChainDevice, so a
    // rebuilt device counts as new even if it got the old one's address.
    const bool resize = dev == g_Display.swapChainDevice;
    if (resize) {
        MainConsole()->Output("Resizing swap chain...");
        g_Display.resizing = true;
        // An earlier call left the back buffer bound as the render target (see the end of this
        // function), so it is unbound before being resized.
        dev->OMSetRenderTargets(0, nullptr, nullptr);
    } else {
        GpuDisplay_DesktopRect(&g_Display.desktopWidth, &g_Display.desktopHeight);
    }
    // The back buffer is the window itself: full screen is the window covering its display.
    g_Display.fullScreenAchieved = false;
    if (g_Display.fullScreenWanted) {
        if (WindowSetFullScreen(true)) g_Display.fullScreenAchieved = true;
        else MainConsole()->Output("Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
    }
    const int32_t r = dev->ResizeBackBuffer(uint32_t(std::max(1, width)), uint32_t(std::max(1, height)));
    g_Display.resizing = false;
    // The rebuild destroys dev and calls this function again with the sizes recorded above, so
    // nothing below may run with the old pointer.
    if (r == GPU_E_DEVICE_REMOVED) {
        GR_D3D_RecreateDevice();
        return;
    }
    GR_D3D_CheckHResult(r, resize ? "g_SwapChain->ResizeBuffers" : "pDXGIFactory->CreateSwapChain", __FILE__, __LINE__);
    g_Display.swapChainDevice = dev;
    GpuTexture* back = dev->BackBuffer();
    // The viewport follows the size the back buffer really has, which can differ from the size
    // asked for; the latter serves when there is no back buffer.
    const float bw = back ? float(back->desc.width) : float(width), bh = back ? float(back->desc.height) : float(height);
    dev->RSSetViewport(GpuViewport{0, 0, bw, bh, 0, 1});
    dev->OMSetRenderTargets(1, &back, nullptr);
    const float black[4] = {0, 0, 0, 1};
    if (back) dev->ClearRenderTarget(back, black);
    // The size request is used up once the back buffer has been made.
    g_Display.requestedWidth = g_Display.requestedHeight = -1;
}

// Bits of flags read here: 1 starts full screen, 2 turns vertical sync on, 8 texture
// interpolation, 16 keeping the aspect. Returns false when no device could be created.
bool GR_D3D_InitDisplay(void* window, int32_t width, int32_t height, uint32_t flags) {
    g_Display.window = window;
    if (flags & 1) {
        // The windowed size has to be saved first, since PlatformWindow_GetScreenSize overwrites
        // width and height just below.
        g_Display.savedWindowedWidth = width;
        g_Display.savedWindowedHeight = height;
        g_Display.fullScreenWanted = g_Display.fullScreenAchieved = g_Display.fullScreenActive = true;
        PlatformWindow_GetScreenSize(&width, &height);
        g_Display.clientWidth = width;
        g_Display.clientHeight = height;
    } else {
        g_Display.fullScreenWanted = g_Display.fullScreenAchieved = g_Display.fullScreenActive = false;
    }
    // A reset with no size asked for keeps the start-up window size, not an arbitrary default.
    if (g_Display.savedWindowedWidth > 0 || !(flags & 1)) {
        // Starting full screen with 1024 x 768 on a 1920 x 1080 screen leaves 1024 x 768 as the
        // last windowed size, while the target size below becomes 1920 x 1080.
        g_Display.lastWindowedWidth = (flags & 1) ? g_Display.savedWindowedWidth : width;
        g_Display.lastWindowedHeight = (flags & 1) ? g_Display.savedWindowedHeight : height;
    }
    g_Display.antiAliasLevel = 0;
    g_Display.verticalSync = (flags & 2) != 0;
    // A client size set before the device started is kept; a missing one is filled in from the
    // start-up size.
    if (g_Display.clientWidth <= 0) g_Display.clientWidth = width;
    if (g_Display.clientHeight <= 0) g_Display.clientHeight = height;
    g_Display.targetWidth = width;
    g_Display.targetHeight = height;
    if (GR_D3D_CreateDevice() < 0) return false;
    GR_D3D_CreateSwapChain(window, width, height, flags);
    GR_D3D_SetMaxTextureSize();
    GR_D3D_CreateScreenTextures();
    GR_D3D_CreateBuiltInShaders();
    ShaderProgram_RestoreAll();
    // The new device has been given none of the tracked states yet, so all of them are marked for
    // sending.
    StateManager_MarkDirty(0xFFFFFFFFu);
    g_Display.deviceReady = true;
    g_Display.textureInterpolation = (flags & 8) != 0;
    g_Display.keepAspect = (flags & 16) != 0;
    // The first loop sets bit 1 << n for each count the colour format supports, the second removes
    // counts the depth format lacks, since both are needed together. With colour at 2, 4 and 8 the
    // mask is 4 + 16 + 256 = 276; if depth lacks 8, it ends as 20.
    g_Display.sampleCounts = 0;
    for (uint32_t n : {2u, 4u, 8u, 16u})
        if (GR_D3D_Device()->MultisampleQualityLevels(GpuFormat::R8G8B8A8_UNorm, n) > 0) g_Display.sampleCounts |= 1u << n;
    for (uint32_t n : {2u, 4u, 8u, 16u})
        if (GR_D3D_Device()->MultisampleQualityLevels(GpuFormat::D24_UNorm_S8_UInt, n) == 0) g_Display.sampleCounts &= ~(1u << n);
    return true;
}

namespace {
// The present pass draws the screen texture over the whole back buffer with blending, alpha test, depth
// test and culling off and every colour channel written, the vertices white. When the two are the same
// size and the back buffer is shown unscaled, every pixel lands on its texel's centre, so whatever the
// sampler, the draw is a plain copy unless a state it leaves alone changes texels on the way (fog,
// wireframe fill, stencil). The device then copies instead: a software rasteriser copies rows instead of
// shading the whole screen.
bool PresentIsPlainCopy(const GpuTexture* source) {
    GpuDevice* dev = GR_D3D_Device();
    GpuTexture* back = dev->BackBuffer();
    if (!g_Display.presentCopy || !source || !back) return false;
    const GpuTextureDesc& s = source->desc;
    // A whole-texture copy neither scales, converts nor resolves samples, so size, format and
    // sample count must all agree.
    if (s.width != back->desc.width || s.height != back->desc.height || s.format != back->desc.format ||
        s.sampleCount != back->desc.sampleCount)
        return false;
    uint32_t shownW = 0, shownH = 0;
    dev->ShownSize(&shownW, &shownH);
    if (shownW != back->desc.width || shownH != back->desc.height) return false;
    // The state block is read as it stands, so the caller must have flushed the batch for it to
    // hold the states asked for last.
    const D3DStateBlock& b = GR_StateManager().block;
    return !b.fogenable && !b.stencilenable && StateManager_Fill(b.fillmode) == GpuFill::Solid;
}
}  // namespace

void GR_D3D_SetPresentCopy(bool allowed) { g_Display.presentCopy = allowed; }

// Both textures must already have their device objects, as these are read without a check.
void GR_D3D_DeferScreenCopy(CTexture* dst, CTexture* src) {
    // A copy still waiting onto the same texture is overwritten whole by this one.
    if (g_Display.deferredCopyDst != dst->device->texture) GR_D3D_MakeDeferredCopy();
    // With A to S waiting, a new copy B to S simply replaces the record. Had the new target been
    // another texture, A to S would have been made above first.
    g_Display.deferredCopySrc = src->device->texture;
    g_Display.deferredCopyDst = dst->device->texture;
    g_Display.deferredCopyFrom = src;
    g_Display.deferredCopyTo = dst;
}

// Tries to hand the source's storage over instead of copying it, and falls back to the real copy
// when the exchange is refused.
void GR_D3D_ClearingDeferredSource() {
    CTexture* from = g_Display.deferredCopyFrom;
    CTexture* to = g_Display.deferredCopyTo;
    // A CTexture may have got another device texture since the copy was recorded. Exchanging would
    // then move the wrong pixels, so both are compared with the recorded pointers first.
    if (from && to && from->device && to->device && from->device->texture == g_Display.deferredCopySrc &&
        to->device->texture == g_Display.deferredCopyDst && GR_D3D_ExchangeColour(from, to)) {
        g_Display.deferredCopySrc = g_Display.deferredCopyDst = nullptr;
        return;
    }
    GR_D3D_MakeDeferredCopyNow();
}

void GR_D3D_MakeDeferredCopyNow() {
    GpuTexture* src = g_Display.deferredCopySrc;
    GpuTexture* dst = g_Display.deferredCopyDst;
    // The record is cleared before the copy and also when no device is left, so one request is
    // never copied twice.
    g_Display.deferredCopySrc = g_Display.deferredCopyDst = nullptr;
    if (src && dst && GR_D3D_Device()) GR_D3D_Device()->CopySubresourceRegion(dst, 0, 0, src, nullptr);
}

// Tries the cheapest way first: copy a waiting copy's source straight to the back buffer, then
// copy the screen texture, and last draw it as a textured strip.
void GR_D3D_BlitScreenTexture() {
    if (!GR_D3D_ScreenTexture() || !GR_D3D_Device()) return;
    GR_Batch_Flush();  // also brings the render states asked for into the state block
    const CTextureDevice* screen = GR_D3D_ScreenTexture()->device;
    // A copy still waiting onto the screen texture: its source is what the screen texture would hold. The
    // copy keeps waiting, for whatever reads the screen texture before it is next cleared.
    GpuTexture* shown = g_Display.deferredCopyDst && screen && g_Display.deferredCopyDst == screen->texture
                            ? g_Display.deferredCopySrc
                            : nullptr;
    // With a surface waiting to go onto the screen texture, this makes one copy to the back buffer
    // instead of two.
    if (shown && PresentIsPlainCopy(shown)) {
        GR_D3D_Device()->CopyResource(GR_D3D_Device()->BackBuffer(), shown);
        return;
    }
    // From here on the screen texture itself is read, so its pending contents have to be in place.
    GR_D3D_MakeDeferredCopy();
    // A screen texture with msaa set is left to the draw below.
    if (screen && !screen->msaa && PresentIsPlainCopy(screen->texture)) {
        GR_D3D_Device()->CopyResource(GR_D3D_Device()->BackBuffer(), screen->texture);
        return;
    }
    // The current targets are pushed and the four slots emptied for this draw; the pop at the end
    // brings them back.
    GR_D3D_PushRenderTargets();
    for (int i = 0; i < 4; ++i) GR_D3D_SetRenderTarget(i, nullptr);
    SMatrix saved[3];
    GR_D3D_SetIdentityMatrices(saved);
    // Set before the block is saved, so restoring the block does not undo it; that is why the
    // state is set to 1 by hand after the restore.
    GR_D3D_SetRenderState(12, 0);
    StateManager_SaveBlock();
    GR_D3D_SetRenderState(24, 15);
    GR_D3D_SetRenderState(5, 0);
    GR_D3D_SetRenderState(8, 0);
    GR_D3D_SetRenderState(1, 0);
    const int32_t bw = g_Display.backBufferWidth, bh = g_Display.backBufferHeight;
    GR_D3D_Device()->RSSetViewport(GpuViewport{0, 0, float(bw), float(bh), 0, 1});
    GR_D3D_Device()->RSSetScissorRect(GpuRect{0, 0, bw, bh});
    if (auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLESTRIP, GR_D3D_ScreenTexture(), 24, 4))) {
        // Each vertex is u, v, colour, x, y, z: six 4-byte values, the 24 given to the allocation.
        // With identity matrices the corners run from -1 to 1, and v runs against y, so texture
        // row 0 lands at the top.
        v[0] = SVertexTCP{0, 1, 0xFFFFFFFFu, -1, -1, 0};
        v[1] = SVertexTCP{0, 0, 0xFFFFFFFFu, -1, 1, 0};
        v[2] = SVertexTCP{1, 1, 0xFFFFFFFFu, 1, -1, 0};
        v[3] = SVertexTCP{1, 0, 0xFFFFFFFFu, 1, 1, 0};
        // Flushed while the identity matrices and the states above still hold; left in the batch,
        // the strip would be drawn with the restored ones.
        GR_Batch_Flush();
    }
    GR_D3D_RestoreMatrices(saved);
    StateManager_RestoreBlock();
    GR_D3D_SetRenderState(12, 1);
    const int32_t tw = g_Display.targetWidth, th = g_Display.targetHeight;
    GR_D3D_Device()->RSSetViewport(GpuViewport{0, 0, float(tw), float(th), 0, 1});
    GR_D3D_Device()->RSSetScissorRect(GpuRect{0, 0, tw, th});
    GR_D3D_PopRenderTargets();
}

void GR_D3D_SetPresentPacing(int32_t swapInterval, int64_t targetFps) {
    g_Display.swapInterval = swapInterval;
    g_Display.targetFps = targetFps;
}

// Sleeps away the part of the frame time that the present's own wait will not cover. Returns false
// when the call came before the frame's time was up, even if no sleep was needed.
bool GR_D3D_WaitForVBlank() {
    int64_t now = Timing_Time();
    // The first call has nothing to measure from, so it counts as zero time elapsed.
    if (g_Display.previousPresent < 0) g_Display.previousPresent = now;
    const int swaps = g_Display.swapInterval;
    bool result = true;
    if (swaps > 0) {
        const int64_t fps = std::max<int64_t>(1, g_Display.targetFps);
        // Microseconds per frame: 60 frames per second give 16666, 30 give 33333. The rate is held
        // at 1 or more, which avoids dividing by zero.
        const int64_t target = 1000000 / fps;
        const int64_t elapsed = now - g_Display.previousPresent;
        if (elapsed < target) {
            // The swap interval of the present stands in for the wait on the vertical blank itself.
            const float period = 1000000.0f / g_Display.refreshRate;
            // Nine tenths of a refresh period are left to the present. At 60 Hz that is 15000, so
            // a 30 fps frame with 5000 elapsed sleeps 33333 - 15000 - 5000 = 13333. A 60 fps frame
            // with 2000 elapsed gives -334, clamped to no sleep.
            const int64_t sleep = std::clamp<int64_t>(int64_t(float(target) - 0.9f * period - float(elapsed)), 0, 1000000);
            if (sleep > 0) Timing_SleepFor(sleep);
            result = false;
        }
    }
    // The clock is read again so that the next interval starts after the sleep, not before it.
    g_Display.previousPresent = Timing_Time();
    return result;
}

void GR_D3D_HandlePresentResult(int32_t result) {
    // Both codes are answered with a rebuild, which destroys the device: a device pointer fetched
    // before this call must not be used after it.
    if (result == GPU_E_DEVICE_REMOVED || result == int32_t(0x887A0007u)) {
        GR_D3D_RecreateDevice();
        return;
    }
    GR_D3D_CheckHResult(result, "g_SwapChain->Present", __FILE__, __LINE__);
}

void GR_D3D_Present() {
    // Zeroed first because End_Frame subtracts this wait from the present time, also in frames
    // that return early or do not pace.
    g_Display.pacingWait = 0;
    if (g_Display.resetCountdown == 1) return;
    uint32_t interval;
    if (!g_Display.sleepTimingMethod) {
        const int64_t t0 = Timing_Time();
        GR_D3D_WaitForVBlank();
        g_Display.pacingWait = Timing_Time() - t0;
        // Swap intervals above 1 are presented as 1 too; longer frame spacing comes from the
        // sleep, which follows targetFps.
        interval = g_Display.swapInterval != 0 ? 1 : 0;
    } else {
        interval = g_Display.verticalSync ? 1 : 0;
    }
    GR_D3D_HandlePresentResult(GR_D3D_Device()->Present(interval));
}

void GR_D3D_PresentFrame() {
    // The frame counts as ended even when there is no device to show it.
    GR_D3D_MarkFrameEnded();
    if (!GR_D3D_Device()) return;
    GR_D3D_BlitScreenTexture();
    GR_D3D_Present();
}

// Drops what refers to the device without releasing it, for when the device is about to be
// destroyed. The device pointer goes first, so the calls below find no device if they ask for one.
void GR_D3D_ForgetDevice() {
    GR_D3D_SetDevice(nullptr);
    g_Display.deferredCopySrc = g_Display.deferredCopyDst = nullptr;
    GR_D3D_ForgetAllDeviceTextures();
    GR_D3D_FreeScreenTextures();
    GR_D3D_ForgetBatchObjects();
    VertexBuffer_ForgetAllFrozen();
    ShaderProgram_ForgetAll();
    StateManager_ForgetDeviceObjects();
    g_Display.deviceReady = false;
    g_Display.swapChainDevice = nullptr;
}

void GR_D3D_RecreateDevice() {
    GpuDevice* old = GR_D3D_Device();
    // Surfaces and the batch are emptied while the old device is still the current one.
    GR_Surface_FreeAll();
    GR_Batch_Reset();
    // The old device's objects die with it: forget them first, then destroy it.
    GR_D3D_ForgetDevice();
    Gpu_DestroyDevice(old);
    // On failure the device stays null and deviceReady false, as GR_D3D_ForgetDevice left them.
    if (GR_D3D_CreateDevice() < 0) return;
    // Window, size and flags come from the record of the last creation, so the new back buffer
    // matches the old one.
    GR_D3D_CreateSwapChain(g_Display.window, g_Display.backBufferWidth, g_Display.backBufferHeight, g_Display.startupFlags);
    GR_D3D_CreateScreenTextures();
    GR_D3D_CreateBuiltInShaders();
    ShaderProgram_RestoreAll();
    StateManager_MarkDirty(0xFFFFFFFFu);
    g_Display.deviceReady = true;
}

void GR_D3D_Shutdown() {
    // Unlike the rebuild, an orderly close releases the objects, which has to happen while their
    // device still exists. GR_D3D_ForgetDevice then clears what is left before the device is
    // destroyed.
    GR_D3D_FreeScreenTextures();
    GR_D3D_ReleaseBatchObjects();
    VertexBuffer_ReleaseAllFrozen();
    ShaderProgram_ReleaseAll();
    StateManager_ReleaseAll();
    GpuDevice* old = GR_D3D_Device();
    if (old) {
        GR_D3D_FlushAllTextures(true);
        GR_D3D_ForgetDevice();
        Gpu_DestroyDevice(old);
    }
}

// Settles the size in order: full screen takes the screen's size; a window takes the requested
// size, else the size saved on entering full screen, else the last windowed size. Back buffer,
// placement, screen texture and view then follow from it.
void GR_D3D_ApplyWindowMode() {
    DisplayState& d = g_Display;
    const bool full = d.fullScreenWanted;
    int32_t sw = 0, sh = 0;
    PlatformWindow_GetScreenSize(&sw, &sh);
    if (full) {
        d.fullScreenActive = true;
        WindowSetFullScreen(true);
        d.targetWidth = d.clientWidth = sw;
        d.targetHeight = d.clientHeight = sh;
    } else {
        // Coming back from full screen, the saved size becomes the request unless a newer one was
        // made. It is then set to -1, so later resets do not return to it again.
        if (d.savedWindowedWidth >= 0) {
            if (d.requestedWidth < 0) {
                d.requestedWidth = d.savedWindowedWidth;
                d.requestedHeight = d.savedWindowedHeight;
            }
            d.savedWindowedWidth = d.savedWindowedHeight = -1;
        }
        // Back to the windowed style: the window leaves its full-screen state.
        if (d.window && PlatformWindow_IsFullScreen()) WindowSetFullScreen(false);
        d.fullScreenActive = false;
        if (d.requestedWidth < 0) {
            d.clientWidth = d.lastWindowedWidth;
            d.clientHeight = d.lastWindowedHeight;
        }
        // No icon resource on this platform: the window keeps the window manager's icon.
    }
    // A request made in full screen is recorded here as well, though the target stays the screen's
    // size.
    if (d.requestedWidth >= 0) {
        d.lastWindowedWidth = d.requestedWidth;
        d.lastWindowedHeight = d.requestedHeight;
    }
    if (!full) {
        const bool req = d.requestedWidth >= 0;
        d.clientWidth = d.targetWidth = req ? d.requestedWidth : d.lastWindowedWidth;
        d.clientHeight = d.targetHeight = req ? d.requestedHeight : d.lastWindowedHeight;
    }
    // On a 1920 x 1080 screen a 1024 x 768 window is placed at (1920 - 1024) / 2 = 448 and (1080 -
    // 768) / 2 = 156.
    const int32_t w = d.targetWidth, h = d.targetHeight;
    // Centred on the screen, truncating towards zero; positions are of the client area here.
    const int32_t left = (sw - w) / 2, top = (sh - h) / 2;
    if (full) {
        if (!d.keepPlacement) {
            MainConsole()->Output("Resizing fullscreen window...");
            PlatformWindow_SetPosition(left, top);
        }
        GR_D3D_CreateSwapChain(d.window, w, h, d.startupFlags);
    } else {
        GR_D3D_CreateSwapChain(d.window, w, h, d.startupFlags);
        if (!d.keepPlacement) {
            MainConsole()->Output("Resizing window...");
            PlatformWindow_SetClientSize(w, h);
            PlatformWindow_SetPosition(left, top);
        }
    }
    // The flag holds for one mode change; the next one centres the window again unless the user
    // resizes it first.
    d.keepPlacement = false;
    GR_D3D_RecreateScreenTexture();
    // GR_D3D_SetViewSize limits the view to the client size, which was made equal to the target
    // above, so the view gets the whole target.
    GR_D3D_SetViewSize(d.targetWidth, d.targetHeight);
    GR_D3D_Clear(0, 1.0f, 0, 7);
    // GR_D3D_CreateSwapChain returns before clearing the request when there is no device, so it is
    // cleared here as well.
    d.requestedWidth = d.requestedHeight = -1;
}

bool GR_D3D_Resize() {
    GR_D3D_ApplyWindowMode();
    return true;
}

void GR_Window_ApplyRequestedSize() {
    const DisplayState& d = g_Display;
    if (d.fullScreenActive || d.requestedWidth < 0 || d.requestedHeight < 0) return;
    int x = 0, y = 0;
    if (!d.window || !PlatformWindow_GetPosition(&x, &y)) return;
    // The client area keeps its top-left corner; the frame grows around it.
    PlatformWindow_SetClientSize(d.requestedWidth, d.requestedHeight);
    PlatformWindow_SetPosition(x, y);
    // The request stays recorded for the coming reset. The view size is limited to the client size
    // known so far, so a growing window may get its full view only at that reset.
    GR_D3D_SetViewSize(d.requestedWidth, d.requestedHeight);
}

bool GR_Window_GetFullscreen() { return g_Display.fullScreenWanted; }

void GR_Window_SetFullscreen(bool on) {
    DisplayState& d = g_Display;
    if (on == d.fullScreenWanted) return;
    // The current client size is what GR_D3D_ApplyWindowMode returns to when full screen ends.
    if (on) {
        d.savedWindowedWidth = d.clientWidth;
        d.savedWindowedHeight = d.clientHeight;
    }
    d.fullScreenWanted = on;
    // Starting at 1 skips the ten-frame wait: the next present is left out and the reset is due.
    g_Display.resetCountdown = 1;
}

void GR_Window_SetSize(int32_t w, int32_t h) {
    DisplayState& d = g_Display;
    if (w <= 0 || h <= 0) return;
    d.requestedWidth = w;
    d.requestedHeight = h;
    // The request has been recorded by now; an unchanged size or full screen just starts no
    // countdown.
    if ((w == d.clientWidth && h == d.clientHeight) || d.fullScreenWanted) return;
    const int c = g_Display.resetCountdown;
    // A countdown at 0 or 4 goes to 10, so repeated calls end in one reset. One at 1 is left
    // alone, as its reset is due, and one at 30 keeps its longer wait.
    if (c != 1 && c <= 10) g_Display.resetCountdown = 10;
}

// Returns the client size, not the backBufferWidth field.
int32_t GR_D3D_GetBackBufferWidth() { return g_Display.clientWidth; }
int32_t GR_D3D_GetBackBufferHeight() { return g_Display.clientHeight; }

void GR_Display_SetAntialias(int32_t level) {
    g_Display.antiAliasLevel = level != 0 && (uint32_t(level) & g_Display.sampleCounts) ? level : 0;
}
void GR_Display_SetVSync(bool on) { g_Display.verticalSync = on; }

// The desktop size is read when a device first gets its back buffer, so it is 0 before that and
// does not follow later mode changes.
int32_t GR_Display_GetWidth() { return g_Display.desktopWidth; }
int32_t GR_Display_GetHeight() { return g_Display.desktopHeight; }
namespace {
// A field of the display's current mode; -1 when the mode cannot be read.
int32_t CurrentMode(int32_t GpuDisplayMode::*field) {
    GpuDisplayMode m;
    return GpuDisplay_CurrentMode(&m) ? m.*field : -1;
}
// The cursor on the desktop, x or y.
int32_t CursorPos(bool y) {
    // Both start at 0, which is the answer if the position is not filled in.
    int32_t p[2] = {0, 0};
    GpuDisplay_CursorPos(&p[0], &p[1]);
    return p[y ? 1 : 0];
}
}  // namespace
int32_t GR_Display_GetColourDepth() { return CurrentMode(&GpuDisplayMode::bitsPerPixel); }
int32_t GR_Display_GetFrequency() { return CurrentMode(&GpuDisplayMode::frequency); }
int32_t GR_Display_GetMouseX() { return CursorPos(false); }
int32_t GR_Display_GetMouseY() { return CursorPos(true); }
void GR_Display_SetMousePos(int32_t x, int32_t y) { GpuDisplay_SetCursorPos(g_Display.window, x, y); }
bool GR_Display_TestAll(int32_t w, int32_t h, int32_t frequency, int32_t bits) {
    // The mode record takes bits before frequency, the reverse of the parameter order here.
    return GpuDisplay_FindMode(GpuDisplayMode{w, h, bits, frequency}, nullptr);
}
bool GR_Display_SetAll(int32_t w, int32_t h, int32_t frequency, int32_t bits) {
    // With no field above 0 nothing changes; the answer is still the system's.
    if (w <= 0 && h <= 0 && frequency <= 0 && bits <= 0) return GR_Display_TestAll(w, h, frequency, bits);
    return GpuDisplay_SetWindowMode(g_Display.window, GpuDisplayMode{w, h, bits, frequency});
}
// The single-field setters pass 0 for whatever they leave alone. If their own value is 0 or less
// too, GR_Display_SetAll only tests.
bool GR_Display_SetSize(int32_t w, int32_t h) { return GR_Display_SetAll(w, h, 0, 0); }
bool GR_Display_SetColourDepth(int32_t bits) { return GR_Display_SetAll(0, 0, 0, bits); }
bool GR_Display_SetFrequency(int32_t hz) { return GR_Display_SetAll(0, 0, hz, 0); }
bool GR_Shader_IsSupported() { return true; }
