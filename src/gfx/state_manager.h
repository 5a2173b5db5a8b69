// The render-state manager: stores the render and sampler states forwarded by the render-state cache in
// one state block, marks the device object that depends on each one dirty, and rebuilds and binds the
// dirty objects and constant buffers lazily in StateManager::Apply, once per draw.
#pragma once
#include "gfx/device.h"
#include "gfx/matrix.h"
#include <cstdint>

class GpuDevice;
struct GpuBlendState;
struct GpuDepthStencilState;
struct GpuRasterizerState;
struct GpuSamplerState;
struct GpuBuffer;
enum class GpuBlend : uint8_t;
enum class GpuComparison : uint8_t;
enum class GpuStencilOp : uint8_t;
enum class GpuFill : uint8_t;
enum class GpuCull : uint8_t;


struct D3DStateBlock {
    int32_t srcblend, destblend, srcblendalpha, destblendalpha;
    int32_t colorwriteenable;
    uint8_t blendenable, ztestenable;
    int32_t zfunc;
    uint8_t zwriteenable, lightingenable;
    int32_t cullmode, fillmode;
    int32_t magfilter[8], minfilter[8], mipfilter[8], addressu[8], addressv[8];
    float minmip[8], maxmip[8], mipbias[8];
    int32_t maxaniso[8];
    uint8_t alphatestenable;
    int32_t alphatestref;
    uint8_t fogenable;
    uint32_t fogcolor;
    float fogstart, fogend;
    uint8_t stencilenable;
    int32_t stencilref, stencilreadmask, stencilwritemask, stencilfunc, stencilfail, stencilzfail, stencilpass;
};

// One light of the fixed-function light table, as the lighting buffer needs it.
struct SStateLight {
    bool enabled;
    int kind;        // 0 directional (vec = direction), 1 point (vec = position)
    float vec[3];
    float range;
    float colour[4];
};

enum : uint32_t {
    SM_DIRTY_MVP = 0x1, SM_DIRTY_BLEND = 0x2, SM_DIRTY_DEPTHSTENCIL = 0x4, SM_DIRTY_RASTERIZER = 0x8,
    SM_DIRTY_SAMPLER0 = 0x10, SM_DIRTY_SAMPLERS = 0xFF0, SM_DIRTY_PS_MATERIAL = 0x1000,
    SM_DIRTY_VS_MATERIAL = 0x2000, SM_DIRTY_LIGHTING = 0x4000,
    SM_DIRTY_STATE_OBJECTS = 0x3FFE, SM_DIRTY_CONSTANT_BUFFERS = 0x7001,
};

class StateManager {
public:
    StateManager();
    // Rebuilds and binds what is dirty. builtInShaders: one of the runner's own shaders is in use.
    void Apply(bool builtInShaders);
    void ReleaseStates();
    void ReleaseAll();

    uint32_t dirty = 0;
    D3DStateBlock block;
    D3DStateBlock saved;
    bool lightingMirror = true;      // lightingenable as last set or restored
    bool newVersionMode = false;     // set at start-up from the game file's major version
    uint8_t stageTextures = 0;       // bit s: a texture is bound to stage s
    float ambient[4] = {0, 0, 0, 0};
    SStateLight lights[8] = {};
    // The transform matrices kept by the batcher's matrix setters: view, projection, world, world x view,
    // world x view x projection.
    SMatrix matrices[5];

    GpuBlendState* blendState = nullptr;
    GpuRasterizerState* rasterizerState = nullptr;
    GpuDepthStencilState* depthStencilState = nullptr;
    GpuSamplerState* samplers[8] = {};
    GpuBuffer* mvpBuffer = nullptr;
    GpuBuffer* vsMaterialBuffer = nullptr;
    GpuBuffer* psMaterialBuffer = nullptr;
    GpuBuffer* lightingBuffer = nullptr;
    // The states each object above was made from, and the constant buffers' contents as last uploaded: a
    // state marked dirty that comes out the same (a block restored after the frame's clear or present, a
    // texture bound to its stage again) keeps its object and its upload, and the device re-derives nothing.
    int32_t blendKey[6] = {};
    int32_t depthStencilKey[11] = {};
    int32_t rasterizerKey[2] = {};
    int32_t samplerKey[8][10] = {};
    uint8_t mvpBytes[192] = {};
    uint8_t vsMaterialBytes[16] = {};
    uint8_t psMaterialBytes[32] = {};
    uint8_t lightingBytes[528] = {};
};

// The program's state manager is file-local to state_manager.cpp: read it through GR_StateManager, change it
// through the operations below.
const StateManager& GR_StateManager();
// Rebuilds and binds what is dirty (StateManager::Apply).
void StateManager_Apply(bool builtInShaders);
void StateManager_MarkDirty(uint32_t bits);
void StateManager_ClearDirty();
// Whether the game is a new-version one (depth writes then follow their own state, not the depth test).
void StateManager_SetNewVersionMode(bool on);
// The fixed-function light table and ambient colour the lighting buffer is built from; both mark it dirty.
void StateManager_SetLight(int index, const SStateLight& light);
void StateManager_SetAmbient(const float colour[4]);
// The transforms in force: a null matrix stays as it is; world x view and world x view x projection follow.
void StateManager_SetTransforms(const SMatrix* world, const SMatrix* view, const SMatrix* projection);
// The device objects forgotten without release (their device is gone), and all released.
void StateManager_ForgetDeviceObjects();
void StateManager_ReleaseAll();
// Back to a fresh program's state manager (the caller has released the device objects).
void StateManager_ResetState();

void GR_D3D_SetRenderState(int index, int32_t value);
void GR_D3D_SetSamplerState(int stage, int kind, int32_t value);
void StateManager_ResetDefaults();
void StateManager_SaveBlock();
void StateManager_RestoreBlock();
// Called by the texture code when a stage's bound texture changes: binding a texture to a stage that had
// none marks that stage's sampler dirty.
void StateManager_NoteStageTexture(int stage, bool hasTexture);

// Translations of the runner's numbering to the device's.
GpuBlend StateManager_BlendFactor(int32_t value, bool alpha);
GpuComparison StateManager_Comparison(int32_t value);
GpuStencilOp StateManager_StencilOp(int32_t value);
GpuFill StateManager_Fill(int32_t value);
GpuCull StateManager_Cull(int32_t value);

// Constant-buffer contents as uploaded (sizes 192, 16, 32 and 528 bytes).
void StateManager_BuildMVP(uint8_t out[192]);
void StateManager_BuildVSMaterial(uint8_t out[16]);
void StateManager_BuildPSMaterial(uint8_t out[32]);
void StateManager_BuildLighting(uint8_t out[528]);
