// The texture table: script-visible texture indices, each an entry owning one GPU texture with the image
// size in it and the size of one texel, and the embedded images of the game file (EMBI).
#pragma once
#include <cstdint>

struct CTexture;

struct STextureEntry {
    CTexture* texture;
    int16_t width, height;
    float texelW, texelH;
    uint8_t valid;
};

// One image on a texture page (the TPAG record).
struct STexturePageItem {
    int16_t x, y, w, h;
    int16_t xoffset, yoffset;
    int16_t cropW, cropH;
    int16_t origW, origH;
    int16_t page;
};
static_assert(sizeof(STexturePageItem) == 22);

struct SEmbeddedImage {
    const char* name;
    STexturePageItem* item;
};

int GR_Texture_AllocEntry();
int GR_Texture_CreateFromPage(const uint8_t* blob, uint32_t size);
int GR_Texture_CreateFromPixels(int32_t width, int32_t height, const uint8_t* data, uint32_t size);
int GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
int GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool renderTarget, bool depth, int kind);
int GR_Texture_CreateFromBlob(const uint8_t* blob, uint32_t size);
int GR_Texture_Wrap(CTexture* texture, int32_t width, int32_t height);
bool GR_Texture_Exists(int index);
void GR_Texture_Free(int index);
double GR_Texture_GetWidth(int index);
double GR_Texture_GetHeight(int index);
CTexture* GR_Texture_GetD3DTexture(int index);
STextureEntry* GR_Texture_Entry(int index);  // valid entries only
STextureEntry* GR_Texture_Preload(int index);
void GR_Texture_FlushAll(bool all);
void GR_Texture_FreeAll();
void GR_Texture_ResetTable();
int GR_Texture_Count();

// EMBI: body of the chunk inside the game file (offsets count from the file's start).
bool EmbeddedImage_Load(const uint8_t* body, uint32_t length, uint8_t* file, uint32_t fileSize);
const SEmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
void EmbeddedImage_Free();
