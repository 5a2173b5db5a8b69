/*
 * Keeps textures as CPU-side records on one linked list and makes, binds and releases their device
 * copies on demand. A record has pixels of its own or refers to a RAW or PNG blob;
 * GR_D3D_EnsureDeviceTexture builds the device copy from that source, so a flush can drop the copy
 * and a later use rebuilds it. Eight texture stages and a stack of render targets share the same
 * state, and applying targets takes them off the stages so that a texture is not read while drawn
 * to. A stage left without a texture falls back to a white one.
 */
#include "gfx/textures.h"
#include "core/fresh_state.h"

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "gfx/batcher.h"
#include "gfx/builtin_images.h"
#include "gfx/device.h"
#include "gfx/png_io.h"
#include "gfx/render_state.h"
#include "gfx/state_manager.h"
#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cstring>

namespace {
// One level of the render-target stack. depthOwner is the texture last given to slot 0; the
// depth-stencil buffer used with the colours hangs on its device record.
struct TargetLevel {
    CTexture* colour[4];
    CTexture* depthOwner;
};
// The textures made on the device (a list), the screen texture and the white one, what each stage has
// bound and the render-target stack.
struct TextureState {
    CTexture* screen = nullptr;
    CTexture* whiteDummy = nullptr;
    CTexture* list = nullptr;
    int32_t maxSize = 2048;
    CTexture* stages[8] = {};
    // The stages where the white texture stands for a missing one (they sample plain white).
    uint8_t whiteStages = 0;
    // Level 0 is the base and up to 8 more can be pushed, hence 9.
    TargetLevel targets[9] = {};
    int level = 0;
};
TextureState g_TextureState;

constexpr uint32_t kRawHeader = 16;

GpuFormat DxgiFormat(int32_t f) {
    switch (f) {
        case 6: return GpuFormat::R8G8B8A8_UNorm;
        case 9: return GpuFormat::R16_Float;
        case 10: return GpuFormat::R32_Float;
        case 11: return GpuFormat::B5G6R5_UNorm;
        default: return GpuFormat::Unknown;
    }
}
uint32_t BytesPerPixel(int32_t f) { return f == 6 || f == 10 ? 4 : f == 9 || f == 11 ? 2 : 0; }

uint32_t U32(const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; }
bool IsRaw(const uint8_t* b, uint32_t n) { return b && n >= 4 && memcmp(b, "RAW ", 4) == 0; }
bool IsPng(const uint8_t* b, uint32_t n) { return b && n >= 4 && b[0] == 0x89 && memcmp(b + 1, "PNG", 3) == 0; }

// The pixel bytes a "RAW " header promises, or 0 when the header or its pixels do not fit the blob.
bool RawFits(const uint8_t* b, uint32_t n, uint32_t* w, uint32_t* h, uint32_t* kind) {
    if (!IsRaw(b, n) || n < kRawHeader) return false;
    *w = U32(b + 4);
    *h = U32(b + 8);
    *kind = U32(b + 12);
    // Subtracting the header is sound because n was tested against it above. With both sides at
    // most 0x8000 the 64-bit product reaches 2^32 at the most, so a header that passes cannot have
    // wrapped. A 2 x 2 image of kind 1 needs 8 bytes, of another kind 16.
    const uint64_t need = uint64_t(*w) * *h * (*kind == 1 ? 2 : 4);
    return need <= n - kRawHeader && *w <= 0x8000 && *h <= 0x8000;
}

CTexture* NewTexture() {
    auto* t = static_cast<CTexture*>(QD_ALLOC(sizeof(CTexture), true));
    t->next = g_TextureState.list;
    g_TextureState.list = t;
    return t;
}

void Unlink(CTexture* t) {
    for (CTexture** p = &g_TextureState.list; *p; p = &(*p)->next)
        if (*p == t) { *p = t->next; return; }
}

// Each level's pixel is the truncated average of the 2 x 2 block of the previous one.
void HalveLevel(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* dst, uint32_t nw, uint32_t nh) {
    for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x) {
            // The clamp matters when a side is 1: both coordinates then name the same row or
            // column. With an odd side such as 5, the new side is 2 and reads columns 0 to 3, so
            // the last column is dropped.
            const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            const uint8_t* p[4] = {src + (y0 * w + x0) * 4, src + (y0 * w + x1) * 4, src + (y1 * w + x0) * 4,
                                   src + (y1 * w + x1) * 4};
            // With a side of 1 the block has two distinct pixels at most, and p[0] and p[3] are
            // those two, so averaging them is enough.
            const bool pair = w == 1 || h == 1;
            for (int k = 0; k < 4; ++k)
                dst[(y * nw + x) * 4 + k] = pair ? uint8_t((p[0][k] + p[3][k]) / 2)
                                                 : uint8_t((p[0][k] + p[1][k] + p[2][k] + p[3][k]) / 4);
        }
}

// Puts the white texture on a stage and sets its bit in whiteStages, or binds null and clears the
// bit when there is no white texture on the device. It leaves stages[] alone, so callers set that
// entry to null themselves.
void BindWhite(int stage) {
    GpuTexture* view = nullptr;
    if (g_TextureState.whiteDummy) {
        GR_D3D_EnsureDeviceTexture(g_TextureState.whiteDummy, true, -1);
        if (g_TextureState.whiteDummy->device) view = g_TextureState.whiteDummy->device->texture;
    }
    GR_D3D_Device()->PSSetShaderResources(uint32_t(stage), 1, &view);
    if (view) g_TextureState.whiteStages |= uint8_t(1u << stage);
    else g_TextureState.whiteStages &= uint8_t(~(1u << stage));
}
}  // namespace

CTexture* GR_D3D_TextureList() { return g_TextureState.list; }

// Rounds up to a power of two, stopping at the first one that reaches maxSize: 100 gives 128,
// while 5000 with the default maximum of 2048 gives 2048. Zero and negative values give 1.
int32_t GR_D3D_RoundTextureSize(int32_t v) {
    int32_t p = 1;
    while (p < v && p < g_TextureState.maxSize) p <<= 1;
    return p;
}

CTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mipCap, uint32_t createFlags, int32_t format) {
    CTexture* t = NewTexture();
    t->format = format;
    t->mipCap = mipCap;
    if (createFlags & TEXCREATE_MIPS) t->flags |= TEXFLAG_MIPS_ON_MIPENABLE2;
    if (createFlags & TEXCREATE_KEEP) t->flags |= TEXFLAG_KEEP;
    if (width <= 0 || height <= 0) return t;
    // A target keeps its exact size and gets no CPU pixels, so what was drawn into it cannot be
    // rebuilt once its device copy is released.
    if (createFlags & TEXCREATE_RENDER_TARGET) {
        t->renderTarget = true;
        t->width = width;
        t->height = height;
        t->mipCap = 0;
        return t;
    }
    t->width = GR_D3D_RoundTextureSize(width);
    t->height = GR_D3D_RoundTextureSize(height);
    t->pixels = static_cast<uint8_t*>(QD_ALLOC(size_t(t->width) * t->height * 4 + 16, false));
    return t;
}

CTexture* GR_D3D_CreateTextureFromPixels(const uint8_t* pixels, int32_t width, int32_t height, TextureInfo* info) {
    CTexture* t = GR_D3D_CreateTexture(width, height, 0, 0, TEXFMT_RGBA8);
    GR_D3D_SetTexturePixels(t, width, height, pixels);
    if (info) *info = TextureInfo{t->width, t->height, 32, TEXFMT_RGBA8};
    return t;
}

CTexture* GR_D3D_CreateTextureFromBlob(const uint8_t* blob, uint32_t size, TextureInfo* info) {
    uint32_t w, h, kind;
    if (IsRaw(blob, size)) {
        if (!RawFits(blob, size, &w, &h, &kind)) {
            MainConsole()->Output("Texture data is shorter than its header says\n");
            return nullptr;
        }
        CTexture* t = NewTexture();
        t->format = kind == 1 ? TEXFMT_B5G6R5 : TEXFMT_RGBA8;
        t->width = int32_t(w);
        t->height = int32_t(h);
        // The blob is referred to, not copied, and it is decoded again whenever the device copy is
        // rebuilt. It must therefore stay in memory as long as the texture, and GR_D3D_FreeTexture
        // does not free it.
        t->blob = blob;
        t->blobSize = size;
        if (info) *info = TextureInfo{t->width, t->height, kind == 1 ? 16 : 32, t->format};
        return t;
    }
    if (IsPng(blob, size)) {
        CTexture* t = NewTexture();
        t->format = TEXFMT_RGBA8;
        int pw, ph;
        if (PNG_GetSize(blob, size, &pw, &ph, true)) {
            t->width = pw;
            t->height = ph;
        } else {
            MainConsole()->Output("an error occured\n");
            t->width = t->height = 1;
        }
        t->blob = blob;
        t->blobSize = size;
        if (info) *info = TextureInfo{t->width, t->height, 32, TEXFMT_RGBA8};
        return t;
    }
    return nullptr;
}

CTexture* GR_D3D_CreateTextureFromEmbedded(int n, TextureInfo* info) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    RunnerImages_Get(n, &data, &size);
    return data ? GR_D3D_CreateTextureFromBlob(data, size, info) : nullptr;
}

void GR_D3D_SetTexturePixels(CTexture* t, int32_t w, int32_t h, const uint8_t* pixels) {
    if (!t || !pixels) return;
    const int32_t W = t->width, H = t->height;
    if (W == 0 || H == 0 || w <= 0 || h <= 0 || !t->pixels) return;
    if (t->format != TEXFMT_B5G6R5) {
        // The texture may be larger than the image after rounding, or smaller when capped at
        // maxSize, so the copy takes the smaller side. A 100-wide image in a 128-wide texture also
        // fills column 100 with a copy of column 99.
        const int32_t cw = std::min(w, W), ch = std::min(h, H);
        for (int32_t y = 0; y < ch; ++y) {
            uint8_t* row = t->pixels + size_t(y) * W * 4;
            memcpy(row, pixels + size_t(y) * w * 4, size_t(cw) * 4);
            // The edge is repeated into the padding so that filtering at the border samples the image.
            if (w < W) memcpy(row + size_t(w) * 4, row + size_t(w - 1) * 4, 4);
        }
        // The row below the image repeats its last row, and the corner next to both edges repeats
        // the last pixel.
        if (h < H) memcpy(t->pixels + size_t(h) * W * 4, pixels + size_t(h - 1) * w * 4, size_t(cw) * 4);
        if (w < W && h < H)
            memcpy(t->pixels + (size_t(h) * W + w) * 4, pixels + (size_t(h - 1) * w + (w - 1)) * 4, 4);
    }
    if (!GR_D3D_Device()) return;
    GR_D3D_EnsureDeviceTexture(t, false, -1);
    if (t->device && t->device->texture) {
        GR_D3D_MakeDeferredCopyFor(t->device->texture);
        GR_D3D_Device()->UpdateSubresource(t->device->texture, 0, nullptr, t->pixels, uint32_t(W) * 4);
    }
}

// Uploads a changed rectangle of the CPU pixels. False means that the texture has none; with no
// device copy yet the answer is true, because making the copy later uploads the whole buffer. The
// rectangle is clipped first: x = -4 with w = 10 uploads columns 0 to 5.
bool GR_D3D_UpdateTextureRegion(CTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!t || !t->pixels) return false;
    if (!t->device || !t->device->texture || !GR_D3D_Device()) return true;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(t->width, x + w), y1 = std::min(t->height, y + h);
    if (x0 >= t->width || y0 >= t->height || x1 - x0 <= 0 || y1 - y0 <= 0) return true;
    const GpuBox box{uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1)};
    GR_D3D_MakeDeferredCopyFor(t->device->texture);
    GR_D3D_Device()->UpdateSubresource(t->device->texture, 0, &box, t->pixels + (size_t(y0) * t->width + x0) * 4,
                                     uint32_t(t->width) * 4);
    return true;
}

void GR_D3D_CreateDeviceTexture(CTexture* t, int mipMode) {
    GpuDevice* dev = GR_D3D_Device();
    if (!dev || !t) return;
    GR_D3D_ReleaseDeviceTexture(t);
    const uint8_t* src = nullptr;
    uint32_t w = uint32_t(t->width), h = uint32_t(t->height);
    bool decoded = false;
    uint32_t rw, rh, kind;
    // The source is chosen in the order RAW blob, PNG blob, own pixels. A blob's own dimensions
    // replace those of the record, so that the rows uploaded below match the data.
    if (RawFits(t->blob, t->blobSize, &rw, &rh, &kind)) {
        src = t->blob + kRawHeader;
        w = rw;
        h = rh;
    } else if (IsPng(t->blob, t->blobSize)) {
        int pw, ph;
        PNG_FreeDecoded();
        src = PNG_DecodeFromMemory(t->blob, t->blobSize, &pw, &ph, true);
        if (src) { w = uint32_t(pw); h = uint32_t(ph); decoded = true; }
    } else {
        src = t->pixels;
    }
    // An empty texture ends here with device still null, which is why callers test device after
    // asking for it.
    if (w == 0 || h == 0) {
        if (decoded) PNG_FreeDecoded();
        return;
    }
    auto* rec = static_cast<CTextureDevice*>(QD_ALLOC(sizeof(CTextureDevice), true));
    GpuTextureDesc d;
    d.width = w;
    d.height = h;
    d.format = DxgiFormat(t->format);
    d.bindFlags = GPU_BIND_SHADER_RESOURCE;
    const uint32_t bpp = BytesPerPixel(t->format);
    if (bpp == 4 && !t->renderTarget) rec->flags |= TEXDEV_MAY_MIP;
    uint32_t levels = 1;
    // Mode 1 gives mips to a 4-byte texture that is no target, mode 2 to one flagged for it. The
    // count runs down to 1 x 1: a longer side of 256 gives 9 levels, and a mipCap of 2 cuts that
    // to 3. A cap of 0 sets no limit.
    if (((rec->flags & TEXDEV_MAY_MIP) && mipMode == 1) || (mipMode == 2 && (t->flags & TEXFLAG_MIPS_ON_MIPENABLE2))) {
        for (uint32_t m = std::max(w, h); m > 1; m /= 2) ++levels;
        if (t->mipCap > 0) levels = std::min(levels, uint32_t(t->mipCap) + 1);
    }
    d.mipLevels = levels;
    rec->mipLevels = levels;
    if (t->renderTarget) {
        const int32_t aa = GR_Display().antiAliasLevel;
        // With antialiasing the target gets two textures: drawing goes to the multisampled one,
        // and the plain one receives the resolved image for sampling. If the device does not
        // support the level, the plain texture serves both uses.
        if (aa > 0 && dev->MultisampleQualityLevels(d.format, uint32_t(aa)) > 0) {
            GpuTextureDesc m = d;
            m.sampleCount = uint32_t(aa);
            m.bindFlags = GPU_BIND_RENDER_TARGET;
            GR_D3D_CheckHResult(dev->CreateTexture2D(m, nullptr, &rec->msaa), "GR_D3D_Device->CreateTexture2D",
                                __FILE__, __LINE__);
            rec->flags |= TEXDEV_MULTISAMPLED;
        } else {
            d.bindFlags |= GPU_BIND_RENDER_TARGET;
        }
    }
    GR_D3D_CheckHResult(dev->CreateTexture2D(d, nullptr, &rec->texture), "GR_D3D_Device->CreateTexture2D", __FILE__,
                        __LINE__);
    if (rec->texture && src && !t->renderTarget) {
        dev->UpdateSubresource(rec->texture, 0, nullptr, src, w * bpp);
        if (levels > 1) {
            // The chain starts from a copy because each level frees the one before it, and src
            // belongs to the blob, the decoder or the record.
            uint8_t* prev = static_cast<uint8_t*>(QD_ALLOC(size_t(w) * h * 4, false));
            memcpy(prev, src, size_t(w) * h * 4);
            uint32_t pw = w, ph = h;
            for (uint32_t l = 1; l < levels; ++l) {
                const uint32_t nw = std::max(1u, pw / 2), nh = std::max(1u, ph / 2);
                uint8_t* next = static_cast<uint8_t*>(QD_ALLOC(size_t(nw) * nh * 4, false));
                HalveLevel(prev, pw, ph, next, nw, nh);
                dev->UpdateSubresource(rec->texture, l, nullptr, next, nw * 4);
                QD_FREE(prev);
                prev = next;
                pw = nw;
                ph = nh;
            }
            QD_FREE(prev);
            rec->flags |= TEXDEV_HAS_MIPS;
        }
    }
    // A render target's depth-stencil buffer is made by its first draw that tests depth or stencil
    // (GR_D3D_EnsureTargetDepth): most targets never need one, and each costs as much memory as its colour.
    if (decoded) PNG_FreeDecoded();
    t->device = rec;
}

// Makes the device copy if it is missing or if its mips do not suit mipMode: 1 and 2 ask for mips
// where the texture allows them, 0 asks for none, and -1 accepts the copy as it is. With resolve
// set, a multisampled target that was drawn to is brought up to date for sampling.
void GR_D3D_EnsureDeviceTexture(CTexture* t, bool resolve, int mipMode) {
    if (!t) return;
    CTextureDevice* r = t->device;
    bool remake = !r;
    if (r && mipMode != -1) {
        if (mipMode == 1 && (r->flags & TEXDEV_MAY_MIP) && !(r->flags & TEXDEV_HAS_MIPS)) remake = true;
        if (mipMode == 2 && (t->flags & TEXFLAG_MIPS_ON_MIPENABLE2) && !(r->flags & TEXDEV_HAS_MIPS)) remake = true;
        if (mipMode == 0 && (r->flags & TEXDEV_HAS_MIPS)) remake = true;
    }
    if (remake) GR_D3D_CreateDeviceTexture(t, mipMode);
    r = t->device;
    if (resolve && r && (r->flags & (TEXDEV_DRAWN | TEXDEV_MULTISAMPLED)) == (TEXDEV_DRAWN | TEXDEV_MULTISAMPLED)) {
        GR_D3D_MakeDeferredCopyFor(r->texture);
        GR_D3D_Device()->ResolveSubresource(r->texture, r->msaa);
        // Cleared so that the next use does not resolve again; GR_D3D_ApplyRenderTargets sets it
        // once more when the texture becomes a target.
        r->flags &= ~TEXDEV_DRAWN;
    }
}

void GR_D3D_ReleaseDeviceTexture(CTexture* t) {
    if (!t || !t->device) return;
    if (GR_D3D_Device()) {
        // As in the paths that overwrite an existing device texture, the deferred-copy call comes
        // first, while the old contents are still there.
        GR_D3D_MakeDeferredCopyFor(t->device->texture);
        GR_D3D_Device()->Release(t->device->texture);
        GR_D3D_Device()->Release(t->device->msaa);
        GR_D3D_Device()->Release(t->device->depth);
    }
    QD_FREE(t->device);
    t->device = nullptr;
    // The stages that showed the white texture lose its view with it, so none may be reported as
    // sampling white.
    if (t == g_TextureState.whiteDummy) g_TextureState.whiteStages = 0;
}

void GR_D3D_FlushTexture(CTexture* t) {
    if (!t) return;
    // The batcher and the target stack let go of the texture before its device copy is released.
    // The record stays on the list, so the texture can be built again.
    GR_Batch_ForgetTexture(t);
    GR_D3D_RemoveFromTargets(t);
    GR_D3D_ReleaseDeviceTexture(t);
}

void GR_D3D_PrefetchTexture(CTexture* t) { if (GR_D3D_Device()) GR_D3D_EnsureDeviceTexture(t, true, -1); }

void GR_D3D_FlushAllTextures(bool all) {
    for (CTexture* t = g_TextureState.list; t; t = t->next)
        if (all || !(t->flags & TEXFLAG_KEEP)) GR_D3D_FlushTexture(t);
}

// Drops the device records without releasing the GPU objects, so it fits only when those are gone
// along with their device. The CPU-side records remain, and textures are rebuilt from them on the
// next use.
void GR_D3D_ForgetAllDeviceTextures() {
    for (CTexture* t = g_TextureState.list; t; t = t->next) {
        QD_FREE(t->device);
        t->device = nullptr;
    }
    for (auto& s : g_TextureState.stages) s = nullptr;
}

void GR_D3D_FreeTexture(CTexture* t) {
    if (!t) return;
    GR_Batch_ForgetTexture(t);
    // The screen texture may be freed while it is a target. Another texture that is a colour
    // target on any level up to the current one is refused with a report and stays allocated.
    if (t != g_TextureState.screen) {
        for (int l = 0; l <= g_TextureState.level; ++l)
            for (CTexture* c : g_TextureState.targets[l].colour)
                if (c == t) {
                    Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n", false);
                    return;
                }
    }
    GR_D3D_RemoveFromTargets(t);
    // Stages that show the texture switch to white before its device copy goes, so that none is
    // left with a released view.
    for (int s = 0; s < 8; ++s)
        if (g_TextureState.stages[s] == t) {
            g_TextureState.stages[s] = nullptr;
            if (GR_D3D_Device()) BindWhite(s);
        }
    GR_D3D_ReleaseDeviceTexture(t);
    QD_FREE(t->pixels);
    // Unlinking reads the record's next pointer, so it has to come before the record is freed.
    Unlink(t);
    if (t == g_TextureState.screen) g_TextureState.screen = nullptr;
    if (t == g_TextureState.whiteDummy) {
        g_TextureState.whiteDummy = nullptr;
        g_TextureState.whiteStages = 0;
    }
    QD_FREE(t);
}

void GR_D3D_SetTexture(int stage, CTexture* t) { GR_D3D_BindTextureStage(stage, t, false); }

// Binds a texture, or white for null, to stages 0 to 7. force skips both the shortcut for an
// unchanged texture and the checks against the current targets. Without a device it returns before
// recording anything.
void GR_D3D_BindTextureStage(int stage, CTexture* t, bool force) {
    if (stage < 0 || stage > 7) return;
    if (!force) {
        if (g_TextureState.stages[stage] == t) return;
        if (g_TextureState.level > 0 && t) {
            if (g_TextureState.targets[g_TextureState.level].depthOwner == t) {
                MainConsole()->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (CTexture* c : g_TextureState.targets[g_TextureState.level].colour)
                if (c == t) {
                    MainConsole()->Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
        }
    }
    if (!GR_D3D_Device()) return;
    if (!g_TextureState.stages[stage] && t) StateManager_NoteStageTexture(stage, true);
    g_TextureState.stages[stage] = t;
    if (t) {
        // The stage's mip setting is passed on, so a bind can rebuild the device copy with or
        // without mips.
        GR_D3D_EnsureDeviceTexture(t, true, GR_RenderStates().GetSamplerState(stage, SS_MIPENABLE));
        if (t->device && t->device->texture) {
            GR_D3D_Device()->PSSetShaderResources(uint32_t(stage), 1, &t->device->texture);
            g_TextureState.whiteStages &= uint8_t(~(1u << stage));
            return;
        }
        // No device copy could be made: the stage counts as empty and falls through to white, the
        // same as for null.
        g_TextureState.stages[stage] = nullptr;
        StateManager_NoteStageTexture(stage, false);
    } else {
        StateManager_NoteStageTexture(stage, false);
    }
    BindWhite(stage);
}

void GR_D3D_UnbindAllTextures() {
    for (int s = 0; s < 8; ++s) {
        g_TextureState.stages[s] = nullptr;
        if (GR_D3D_Device()) {
            StateManager_NoteStageTexture(s, false);
            BindWhite(s);
        }
    }
}

CTexture* GR_D3D_StageTexture(int stage) { return stage >= 0 && stage < 8 ? g_TextureState.stages[stage] : nullptr; }

bool GR_D3D_StageSamplesWhite(int stage) {
    return stage >= 0 && stage < 8 && !g_TextureState.stages[stage] && (g_TextureState.whiteStages >> stage & 1u);
}

// Sends the current level of the stack to the device. It has to run after a change to that level,
// since editing the table alone does not reach the device.
void GR_D3D_ApplyRenderTargets() {
    GpuDevice* dev = GR_D3D_Device();
    if (!dev) return;
    GpuTexture* views[4] = {};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        CTexture* t = g_TextureState.targets[g_TextureState.level].colour[i];
        if (!t) continue;
        GR_D3D_EnsureDeviceTexture(t, false, -1);
        if (!t->device) continue;
        // Being bound as a target counts as drawn to, so the next sampling use resolves the
        // multisampled image.
        if (t->device->flags & TEXDEV_MULTISAMPLED) t->device->flags |= TEXDEV_DRAWN;
        views[i] = t->device->msaa ? t->device->msaa : t->device->texture;
        any = any || views[i];
        // A texture cannot be read and drawn to at once, so stages that hold this target are
        // forced to white before it is bound.
        for (int s = 0; s < 8; ++s)
            if (g_TextureState.stages[s] == t) GR_D3D_BindTextureStage(s, nullptr, true);
    }
    CTexture* owner = g_TextureState.targets[g_TextureState.level].depthOwner;
    GpuTexture* depth = owner && owner->device ? owner->device->depth : nullptr;
    // A level with nothing to draw to means the back buffer, without a depth buffer.
    if (!any && !depth) {
        GpuTexture* back = dev->BackBuffer();
        dev->OMSetRenderTargets(1, &back, nullptr);
        return;
    }
    // Four slots are passed even when some are null, so a texture keeps its slot number.
    dev->OMSetRenderTargets(4, views, depth);
}

// Adds the depth-stencil buffer to the current slot 0 target if it has none yet; later calls
// return at once. The buffer belongs to the device record and goes when that is released, after
// which the next call makes a new one.
void GR_D3D_EnsureTargetDepth() {
    GpuDevice* dev = GR_D3D_Device();
    CTexture* owner = g_TextureState.targets[g_TextureState.level].depthOwner;
    if (!dev || !owner || !owner->renderTarget || !owner->device || owner->device->depth) return;
    CTextureDevice* rec = owner->device;
    GpuTexture* colour = rec->msaa ? rec->msaa : rec->texture;
    if (!colour) return;
    // Starting from the colour texture's description gives the depth buffer the same size and
    // sample count, which the device requires of targets bound together.
    GpuTextureDesc z = colour->desc;
    z.format = GpuFormat::D24_UNorm_S8_UInt;
    z.bindFlags = GPU_BIND_DEPTH_STENCIL;
    z.mipLevels = 1;
    GR_D3D_CheckHResult(dev->CreateTexture2D(z, nullptr, &rec->depth), "GR_D3D_Device->CreateDepthStencilView",
                        __FILE__, __LINE__);
    if (!rec->depth) return;
    // A new buffer starts as a cleared one: far depth, stencil zero.
    dev->ClearDepthStencil(rec->depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    // The targets were bound without this buffer, so they are bound again to include it.
    GR_D3D_ApplyRenderTargets();
}

// The new level begins as a copy of the current one, so the device needs no change yet. The ninth
// push in a row from level 0 returns false and changes nothing.
bool GR_D3D_PushRenderTargets() {
    if (g_TextureState.level >= 8) return false;
    g_TextureState.targets[g_TextureState.level + 1] = g_TextureState.targets[g_TextureState.level];
    ++g_TextureState.level;
    return true;
}

bool GR_D3D_PopRenderTargets() {
    // Queued drawing goes out first, while the targets it was meant for are still bound. At level
    // 0 the level stays and its targets are applied again.
    GR_Batch_Flush();
    if (g_TextureState.level > 0) --g_TextureState.level;
    GR_D3D_ApplyRenderTargets();
    return true;
}

bool GR_D3D_SetRenderTarget(int slot, CTexture* t) {
    if (slot < 0 || slot > 3) return false;
    GR_Batch_Flush();
    g_TextureState.targets[g_TextureState.level].colour[slot] = t;
    // Slot 0 alone decides the depth buffer; changing slots 1 to 3 leaves it.
    if (slot == 0) g_TextureState.targets[g_TextureState.level].depthOwner = t;
    GR_D3D_ApplyRenderTargets();
    return true;
}

// Swaps the images of two textures by exchanging device pointers instead of copying pixels. The
// records, and any depth buffers on them, stay where they are. False means that nothing changed
// and the caller has to copy in some other way.
bool GR_D3D_ExchangeColour(CTexture* a, CTexture* b) {
    GpuDevice* dev = GR_D3D_Device();
    if (!dev || !a || !b || a == b || !a->device || !b->device) return false;
    CTextureDevice& ra = *a->device;
    CTextureDevice& rb = *b->device;
    // A multisampled target is refused because its newest image may be in msaa and not in texture.
    // Flags and descriptions must agree because they stay with the record while the texture moves.
    if (!ra.texture || !rb.texture || ra.msaa || rb.msaa || ra.flags != rb.flags || ra.mipLevels != rb.mipLevels)
        return false;
    const GpuTextureDesc& da = ra.texture->desc;
    const GpuTextureDesc& db = rb.texture->desc;
    if (da.width != db.width || da.height != db.height || da.format != db.format || da.mipLevels != 1 ||
        db.mipLevels != 1 || da.sampleCount != db.sampleCount || da.usage != db.usage || da.bindFlags != db.bindFlags)
        return false;
    std::swap(ra.texture, rb.texture);
    // The device still has the old pointers bound, so stages that show either texture are given
    // the swapped ones, and the targets follow below.
    for (int s = 0; s < 8; ++s)
        if (CTexture* t = g_TextureState.stages[s]; t == a || t == b)
            dev->PSSetShaderResources(uint32_t(s), 1, &t->device->texture);
    GR_D3D_ApplyRenderTargets();
    return true;
}

// Clears the texture from the table alone; the device sees it at the next
// GR_D3D_ApplyRenderTargets. Levels above the current one can be left, because a push overwrites
// them.
void GR_D3D_RemoveFromTargets(CTexture* t) {
    if (!t) return;
    for (int l = 0; l <= g_TextureState.level; ++l) {
        for (CTexture*& c : g_TextureState.targets[l].colour)
            if (c == t) c = nullptr;
        if (g_TextureState.targets[l].depthOwner == t) g_TextureState.targets[l].depthOwner = nullptr;
    }
}

int GR_D3D_RenderTargetLevel() { return g_TextureState.level; }
CTexture* GR_D3D_RenderTarget(int slot) { return slot >= 0 && slot < 4 ? g_TextureState.targets[g_TextureState.level].colour[slot] : nullptr; }

// Sets the limit that rounding uses; without a device or for a level not named here it is 2048.
// Render targets and blob textures keep their own size.
void GR_D3D_SetMaxTextureSize() {
    const uint32_t f = GR_D3D_Device() ? GR_D3D_Device()->FeatureLevel() : 0;
    g_TextureState.maxSize = f == 0x9300 ? 4096 : (f == 0xA000 || f == 0xA100) ? 8192 : (f == 0xB000 || f == 0xB100) ? 16384 : 2048;
}
int32_t GR_D3D_GetMaxTextureSize() { return g_TextureState.maxSize; }

void GR_D3D_FreeScreenTextures() {
    if (g_TextureState.screen) GR_D3D_FreeTexture(g_TextureState.screen);
    if (g_TextureState.whiteDummy) GR_D3D_FreeTexture(g_TextureState.whiteDummy);
}

void GR_D3D_RecreateScreenTexture() {
    if (g_TextureState.screen) GR_D3D_FreeTexture(g_TextureState.screen);
    // A side of 0 would return a record that is no render target, so the size is kept at 1 or
    // more. The keep flag spares the screen from a flush that does not ask for all textures.
    g_TextureState.screen = GR_D3D_CreateTexture(std::max(1, GR_Display().clientWidth), std::max(1, GR_Display().clientHeight), 0,
                                           TEXCREATE_RENDER_TARGET | TEXCREATE_KEEP, TEXFMT_RGBA8);
    GR_D3D_EnsureDeviceTexture(g_TextureState.screen, true, -1);
}

void GR_D3D_CreateScreenTextures() {
    GR_D3D_FreeScreenTextures();
    g_TextureState.whiteDummy = GR_D3D_CreateTexture(16, 16, 0, 0, TEXFMT_RGBA8);
    // 16 is a power of two, so the texture is not padded and 16 x 16 x 4 bytes fill it completely.
    // The fill comes before the device copy is made, because making it uploads these pixels.
    memset(g_TextureState.whiteDummy->pixels, 0xFF, 16 * 16 * 4);
    GR_D3D_EnsureDeviceTexture(g_TextureState.whiteDummy, false, -1);
    GR_D3D_RecreateScreenTexture();
}

CTexture* GR_D3D_ScreenTexture() { return g_TextureState.screen; }

void GR_Texture_ResetState() { State_MakeFresh(&g_TextureState); }
