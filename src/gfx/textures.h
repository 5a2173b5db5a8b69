// GPU textures of the back end: each CTexture keeps what it needs to (re)make its device objects at any
// time (format, size, a CPU copy of its pixels or the image blob it came from); the device objects live in
// a record made on first use and dropped on flush or device loss. Also the 8 texture stages, the
// render-target stack, the screen texture every frame is drawn into, and the white dummy texture.
#pragma once
#include <cstddef>
#include <cstdint>

struct GpuTexture;

enum : int32_t { TEXFMT_RGBA8 = 6, TEXFMT_R16F = 9, TEXFMT_R32F = 10, TEXFMT_B5G6R5 = 11 };
enum : uint32_t { TEXFLAG_MIPS_ON_MIPENABLE2 = 0x10, TEXFLAG_KEEP = 0x40 };
enum : uint32_t { TEXCREATE_RENDER_TARGET = 2, TEXCREATE_MIPS = 0x20, TEXCREATE_KEEP = 0x40 };
enum : uint32_t { TEXDEV_DRAWN = 1, TEXDEV_MULTISAMPLED = 2, TEXDEV_MAY_MIP = 4, TEXDEV_HAS_MIPS = 8 };

struct CTextureDevice {
    GpuTexture* texture;
    GpuTexture* msaa;    // multisampled colour companion of a render target
    GpuTexture* depth;   // depth-stencil companion of a render target
    uint32_t mipLevels;
    uint32_t flags;
};

struct CTexture {
    int32_t format;
    int32_t width, height;
    int32_t mipCap;
    uint32_t flags;
    bool renderTarget;
    CTextureDevice* device;
    uint8_t* pixels;      // CPU copy, RGBA8, width x height (+16 spare bytes)
    const uint8_t* blob;  // PNG or "RAW " image the texture was made from
    uint32_t blobSize;
    CTexture* next;
};

struct TextureInfo {
    int32_t width, height, bits, format;
};

// The texture the frame is drawn into before the present (null without a device).
CTexture* GR_D3D_ScreenTexture();
CTexture* GR_D3D_TextureList();

int32_t GR_D3D_RoundTextureSize(int32_t v);
CTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mipCap, uint32_t createFlags, int32_t format);
CTexture* GR_D3D_CreateTextureFromPixels(const uint8_t* pixels, int32_t width, int32_t height, TextureInfo* info);
// A "RAW " or PNG blob (kept, not copied; the owner keeps it alive). Null for anything else or a blob
// shorter than its header says.
CTexture* GR_D3D_CreateTextureFromBlob(const uint8_t* blob, uint32_t size, TextureInfo* info);
// The runner's built-in image n (a "RAW " blob); null outside the table.
CTexture* GR_D3D_CreateTextureFromEmbedded(int n, TextureInfo* info);
void GR_D3D_SetTexturePixels(CTexture* t, int32_t w, int32_t h, const uint8_t* pixels);
bool GR_D3D_UpdateTextureRegion(CTexture* t, int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_CreateDeviceTexture(CTexture* t, int mipMode);
void GR_D3D_EnsureDeviceTexture(CTexture* t, bool resolve, int mipMode);
void GR_D3D_ReleaseDeviceTexture(CTexture* t);
void GR_D3D_FlushTexture(CTexture* t);
void GR_D3D_PrefetchTexture(CTexture* t);
void GR_D3D_FreeTexture(CTexture* t);
// Drops the device record of every texture (all = false keeps those with the keep flag).
void GR_D3D_FlushAllTextures(bool all);

void GR_D3D_SetTexture(int stage, CTexture* t);
void GR_D3D_BindTextureStage(int stage, CTexture* t, bool force);
void GR_D3D_UnbindAllTextures();
CTexture* GR_D3D_StageTexture(int stage);
// True when the stage holds no texture and the white texture is bound in its place.
bool GR_D3D_StageSamplesWhite(int stage);

bool GR_D3D_PushRenderTargets();
bool GR_D3D_PopRenderTargets();
bool GR_D3D_SetRenderTarget(int slot, CTexture* t);
void GR_D3D_ApplyRenderTargets();
// Makes the depth-stencil buffer of the target in slot 0 if it has none yet (a draw tests depth or stencil).
void GR_D3D_EnsureTargetDepth();
void GR_D3D_RemoveFromTargets(CTexture* t);
// Exchanges the colour textures of two render targets of one size and format (neither multisampled nor
// with mip levels), the device's bindings following; false, with nothing changed, when they differ.
bool GR_D3D_ExchangeColour(CTexture* a, CTexture* b);
int GR_D3D_RenderTargetLevel();
CTexture* GR_D3D_RenderTarget(int slot);  // of the current level

void GR_D3D_SetMaxTextureSize();
int32_t GR_D3D_GetMaxTextureSize();
void GR_D3D_CreateScreenTextures();
void GR_D3D_RecreateScreenTexture();
void GR_D3D_FreeScreenTextures();
// Forget all device objects without releasing them (the device that owned them is gone).
void GR_D3D_ForgetAllDeviceTextures();

// The texture list, the bound stages and the target stack back to their start; the device is closed and
// every texture freed by then.
void GR_Texture_ResetState();
