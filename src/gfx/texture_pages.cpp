/*
 * Keeps a growing table that turns integer indices into textures, with the image size beside the
 * texel size of the texture behind it. The create functions take a slot, fill it and then set its
 * valid flag; lookups that go through GR_Texture_Exists fall back to null or 1.0 when range or
 * flag fails. Freeing a texture clears the flag and leaves the slot for a later creation. The same
 * state holds the embedded images, whose names and items point straight into the loaded file, so
 * that memory must outlive them.
 */
#include "gfx/texture_pages.h"

#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "gfx/textures.h"

#include <cstring>

namespace {
// The texture pages of the asset file and its embedded images.
struct TexturePageTable {
    // An array of pointers, not of entries: growing it moves the pointers alone, so an
    // STextureEntry* handed out earlier keeps its address until the table is freed or reset.
    STextureEntry** entries = nullptr;
    int count = 0;
    SEmbeddedImage* embedded = nullptr;
    uint32_t embeddedCount = 0;
};
TexturePageTable g_TexturePages;

uint32_t U32(const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; }

// The texel size comes from the texture, not the image, because the texture may be padded: a
// 100-pixel image in a 128-wide texture gets texelW 1/128. A missing texture or zero side gives
// 1.0 instead of a division by zero.
void SetTexels(STextureEntry* e, CTexture* t) {
    e->texelW = t && t->width > 0 ? 1.0f / float(t->width) : 1.0f;
    e->texelH = t && t->height > 0 ? 1.0f / float(t->height) : 1.0f;
}
}  // namespace

int GR_Texture_Count() { return g_TexturePages.count; }

// Returns the first slot whose valid flag is clear, or appends one. The slot stays unclaimed until
// the caller sets valid, so a creation that gives up before that leaves it to be taken again.
int GR_Texture_AllocEntry() {
    for (int i = 0; i < g_TexturePages.count; ++i)
        if (!g_TexturePages.entries[i]->valid) return i;
    g_TexturePages.entries = static_cast<STextureEntry**>(QD_REALLOC(g_TexturePages.entries, sizeof(STextureEntry*) * size_t(g_TexturePages.count + 1)));
    g_TexturePages.entries[g_TexturePages.count] = static_cast<STextureEntry*>(QD_ALLOC(sizeof(STextureEntry), true));
    return g_TexturePages.count++;
}

int GR_Texture_CreateFromBlob(const uint8_t* blob, uint32_t size) {
    const int i = GR_Texture_AllocEntry();
    STextureEntry* e = g_TexturePages.entries[i];
    TextureInfo info{};
    e->texture = GR_D3D_CreateTextureFromBlob(blob, size, &info);
    e->width = int16_t(e->texture ? info.width : 0);
    e->height = int16_t(e->texture ? info.height : 0);
    e->texelW = e->width ? 1.0f / float(e->width) : 1.0f;
    e->texelH = e->height ? 1.0f / float(e->height) : 1.0f;
    e->valid = 1;
    return i;
}

int GR_Texture_CreateFromPage(const uint8_t* blob, uint32_t size) { return GR_Texture_CreateFromBlob(blob, size); }

int GR_Texture_CreateFromPixels(int32_t width, int32_t height, const uint8_t* data, uint32_t size) {
    if (width < 0 || height < 0) return -1;
    // Raw pixels must be exactly width x height x 4 bytes, so 2 x 2 needs 16; data of another
    // length goes to the blob loader. The 64-bit product cannot wrap round to a matching size.
    if (uint64_t(width) * uint64_t(height) * 4 != size) {
        const int i = GR_Texture_CreateFromBlob(data, size);
        g_TexturePages.entries[i]->width = int16_t(width);
        g_TexturePages.entries[i]->height = int16_t(height);
        SetTexels(g_TexturePages.entries[i], g_TexturePages.entries[i]->texture);
        return i;
    }
    const int i = GR_Texture_AllocEntry();
    STextureEntry* e = g_TexturePages.entries[i];
    e->texture = GR_D3D_CreateTextureFromPixels(data, width, height, nullptr);
    e->width = int16_t(width);
    e->height = int16_t(height);
    SetTexels(e, e->texture);
    e->valid = 1;
    return i;
}

int GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha) {
    if (width <= 0 || height <= 0 || !alpha) return -1;
    const int i = GR_Texture_AllocEntry();
    STextureEntry* e = g_TexturePages.entries[i];
    CTexture* t = GR_D3D_CreateTexture(width, height, 0, 0, TEXFMT_RGBA8);
    // Exactly the image's size: no padding.
    t->width = width;
    t->height = height;
    // The buffer made with the texture was sized for sides rounded up to powers of two, so one
    // that fits the exact size replaces it before the upload.
    QD_FREE(t->pixels);
    t->pixels = static_cast<uint8_t*>(QD_ALLOC(size_t(width) * height * 4 + 16, false));
    for (size_t p = 0; p < size_t(width) * height; ++p) {
        const uint32_t v = 0x00FFFFFFu | (uint32_t(alpha[p]) << 24);
        memcpy(t->pixels + p * 4, &v, 4);
    }
    GR_D3D_EnsureDeviceTexture(t, false, -1);
    if (!t->device) {
        GR_D3D_FreeTexture(t);
        return -1;
    }
    e->texture = t;
    e->width = int16_t(width);
    e->height = int16_t(height);
    SetTexels(e, t);
    e->valid = 1;
    return i;
}

int GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool renderTarget, bool, int kind) {
    const int i = GR_Texture_AllocEntry();
    STextureEntry* e = g_TexturePages.entries[i];
    const int32_t format = kind == 1 ? 12 : kind == 2 ? 13 : TEXFMT_RGBA8;
    e->texture = GR_D3D_CreateTexture(width, height, 1, renderTarget ? uint32_t(TEXCREATE_RENDER_TARGET) : 0u, format);
    e->width = int16_t(width);
    e->height = int16_t(height);
    SetTexels(e, e->texture);
    e->valid = 1;
    return i;
}

// The table takes the texture over: freeing the index later frees it too. The texel size follows
// the size passed in, not the texture's own sides.
int GR_Texture_Wrap(CTexture* texture, int32_t width, int32_t height) {
    const int i = GR_Texture_AllocEntry();
    STextureEntry* e = g_TexturePages.entries[i];
    e->texture = texture;
    e->width = int16_t(width);
    e->height = int16_t(height);
    e->texelW = width ? 1.0f / float(width) : 1.0f;
    e->texelH = height ? 1.0f / float(height) : 1.0f;
    e->valid = 1;
    return i;
}

bool GR_Texture_Exists(int i) { return i >= 0 && i < g_TexturePages.count && g_TexturePages.entries[i]->valid; }

void GR_Texture_Free(int i) {
    if (!GR_Texture_Exists(i)) return;
    GR_D3D_FreeTexture(g_TexturePages.entries[i]->texture);
    g_TexturePages.entries[i]->texture = nullptr;
    g_TexturePages.entries[i]->valid = 0;
}

// The result is the share of the texture that the image covers, not a pixel count: 100 pixels in a
// 128-wide texture give 100/128 = 0.78125.
double GR_Texture_GetWidth(int i) {
    return GR_Texture_Exists(i) ? double(g_TexturePages.entries[i]->width) * double(g_TexturePages.entries[i]->texelW) : 1.0;
}
double GR_Texture_GetHeight(int i) {
    return GR_Texture_Exists(i) ? double(g_TexturePages.entries[i]->height) * double(g_TexturePages.entries[i]->texelH) : 1.0;
}
CTexture* GR_Texture_GetD3DTexture(int i) { return GR_Texture_Exists(i) ? g_TexturePages.entries[i]->texture : nullptr; }
STextureEntry* GR_Texture_Entry(int i) { return GR_Texture_Exists(i) ? g_TexturePages.entries[i] : nullptr; }
// Checks the range alone: unlike GR_Texture_Entry it also returns a slot whose texture was freed,
// so the caller has to look at valid.
STextureEntry* GR_Texture_Preload(int i) { return i >= 0 && i < g_TexturePages.count ? g_TexturePages.entries[i] : nullptr; }
void GR_Texture_FlushAll(bool all) { GR_D3D_FlushAllTextures(all); }

void GR_Texture_FreeAll() {
    for (int i = 0; i < g_TexturePages.count; ++i) {
        if (g_TexturePages.entries[i]->valid) GR_D3D_FreeTexture(g_TexturePages.entries[i]->texture);
        QD_FREE(g_TexturePages.entries[i]);
    }
    QD_FREE(g_TexturePages.entries);
    QD_FREE(g_TexturePages.embedded);
    State_MakeFresh(&g_TexturePages);
}

// Frees the entries but not the textures they point to, and leaves the embedded images loaded;
// GR_Texture_FreeAll releases those as well.
void GR_Texture_ResetTable() {
    for (int i = 0; i < g_TexturePages.count; ++i) QD_FREE(g_TexturePages.entries[i]);
    QD_FREE(g_TexturePages.entries);
    g_TexturePages.entries = nullptr;
    g_TexturePages.count = 0;
}

bool EmbeddedImage_Load(const uint8_t* body, uint32_t length, uint8_t* file, uint32_t fileSize) {
    if (length < 8 || U32(body) != 1) return false;
    const uint32_t n = U32(body + 4);
    // Records take 8 bytes each after an 8-byte head, so a length of 24 allows at most 2. Dividing
    // the length, not multiplying n, keeps a huge count from wrapping. A chunk refused here leaves
    // the images loaded before it in place.
    if (n > (length - 8) / 8) return false;
    EmbeddedImage_Free();
    g_TexturePages.embedded = static_cast<SEmbeddedImage*>(QD_ALLOC(sizeof(SEmbeddedImage) * (n ? n : 1), true));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t name = U32(body + 8 + 8 * i), item = U32(body + 12 + 8 * i);
        // A name must end inside the file; an item must lie inside it.
        if (name && name < fileSize && memchr(file + name, 0, fileSize - name))
            g_TexturePages.embedded[i].name = reinterpret_cast<const char*>(file + name);
        // The sum is widened so that an offset near 2^32 cannot wrap, and an even offset suits the
        // 16-bit fields. A bad item skips this field alone; the record keeps its index.
        if (item && uint64_t(item) + sizeof(STexturePageItem) <= fileSize && item % 2 == 0)
            g_TexturePages.embedded[i].item = reinterpret_cast<STexturePageItem*>(file + item);
    }
    g_TexturePages.embeddedCount = n;
    return true;
}

const SEmbeddedImage* EmbeddedImage_Find(const char* name, bool substring) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < g_TexturePages.embeddedCount; ++i) {
        const char* n = g_TexturePages.embedded[i].name;
        if (n && (substring ? strstr(n, name) != nullptr : strcmp(n, name) == 0)) return &g_TexturePages.embedded[i];
    }
    return nullptr;
}

void EmbeddedImage_Free() {
    QD_FREE(g_TexturePages.embedded);
    g_TexturePages.embedded = nullptr;
    g_TexturePages.embeddedCount = 0;
}
