// The one vertex batch every draw goes through: drawing code reserves room for n vertices of a primitive
// kind, texture and layout with GR_Batch_Alloc and writes them in place; the batch reaches the device when
// a request cannot extend it, on an explicit flush or at the end of the frame. Also the built-in shaders and
// their input layouts, the transform matrices, the clear of the bound targets and the result check.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"

struct CTexture;
struct GpuBuffer;

enum { PRIM_POINTLIST = 1, PRIM_LINELIST = 2, PRIM_LINESTRIP = 3, PRIM_TRIANGLELIST = 4, PRIM_TRIANGLESTRIP = 5,
       PRIM_TRIANGLEFAN = 6 };

struct SVertexPC { float x, y, z; uint32_t colour; };
struct SVertexTCP { float u, v; uint32_t colour; float x, y, z; };
struct SVertexPNCT { float x, y, z, nx, ny, nz; uint32_t colour; float u, v; };
static_assert(sizeof(SVertexPC) == 16 && sizeof(SVertexTCP) == 24 && sizeof(SVertexPNCT) == 36);

constexpr uint32_t kVertexFormatIdBit = 0x1000000;
constexpr int kBatchMaxVerts = 0x4000;
constexpr uint32_t kBatchMaxBytes = 0x90000;

// Null when n vertices of this layout cannot fit the batch memory at all (reported on the console).
// `white`: the caller writes every one of the n vertices with opaque white colour (0xFFFFFFFF), so the
// flush need not read them back to choose the textured pixel shader without the colour multiply.
void* GR_Batch_Alloc(int kind, CTexture* texture, uint32_t layout, int n, bool white = false);
void GR_Batch_Unalloc(int n);
void GR_Batch_Flush();
void GR_Batch_Reset();
inline int GR_Batch_MaxVerts() { return kBatchMaxVerts; }
inline uint32_t GR_Batch_MaxBytes() { return kBatchMaxBytes; }
void GR_Batch_Draw(int kind, uint32_t count, uint32_t offset, uint32_t layout, GpuBuffer* buffer);
// Whether a batch whose every vertex is opaque white may use the textured pixel shader without the
// multiply by the vertex colour (on unless a test compares the two shaders).
void GR_Batch_AllowWhiteShaders(bool allowed);
// The batch forgets a texture that is being freed or flushed.
void GR_Batch_ForgetTexture(CTexture* texture);
int GR_Batch_TextureStage();
void GR_Batch_SetTextureStage(int stage);
// Every batch variable back to its start value (the objects of the device forgotten, not released).
void GR_Batch_ResetState();

// Read-outs of the open batch (its vertices are in the vertex ring while the ring has room for them).
const uint8_t* GR_Batch_Memory();
int GR_Batch_Count();
int GR_Batch_Kind();

// Called at every draw with the vertices as sent to the device (fans expanded to lists).
struct BatchDraw {
    int kind;
    uint32_t count, stride;
    CTexture* texture;
    const uint8_t* vertices;
};
using BatchDrawObserver = void (*)(const BatchDraw& draw);
void GR_Batch_SetDrawObserver(BatchDrawObserver observer);
uint64_t GR_Batch_DrawCount();

void GR_D3D_GetMatrix(int kind, SMatrix* out);
void GR_D3D_SetMatrix(int kind, const SMatrix& m);
void GR_D3D_SetMatrices(const SMatrix* world, const SMatrix* view, const SMatrix* projection);
// For drawing in device coordinates: the world, view and projection matrices saved into saved[] and set to
// identity, then put back from it. Both mark the cull bounds stale.
void GR_D3D_SetIdentityMatrices(SMatrix saved[3]);
void GR_D3D_RestoreMatrices(const SMatrix saved[3]);

// colour 0xAABBGGRR; flags 1 colour, 2 depth and stencil.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);

// The batch's vertex rings; the built-in shaders themselves are made at the first draw that needs them.
bool GR_D3D_CreateBuiltInShaders();
void GR_D3D_ReleaseBatchObjects();
// Forget the device objects without releasing them (their device is gone).
void GR_D3D_ForgetBatchObjects();
void GR_D3D_CheckHResult(int32_t result, const char* call, const char* file, int line);
