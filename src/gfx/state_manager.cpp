/*
 * Keeps the render states, sampler states, lights and matrices the caller sets, and turns them
 * into device objects and constant buffers when Apply runs before a draw. The setters only store
 * values in the single StateManager and mark their group dirty. Apply visits the dirty groups and
 * remakes a state object only when it is missing or the values it was made from have changed, so
 * setting a state and setting it back costs no new object. The Build functions lay out the bytes
 * the built-in shaders read, so their offsets must match the uniform blocks there.
 */
#include "gfx/state_manager.h"
#include "gfx/batcher.h"
#include "platform/gpu/gpu_device.h"
#include <bit>
#include <cstring>

#include "core/fresh_state.h"

namespace {
StateManager g_StateManager;
}  // namespace

const StateManager& GR_StateManager() { return g_StateManager; }
void StateManager_Apply(bool builtInShaders) { g_StateManager.Apply(builtInShaders); }
void StateManager_MarkDirty(uint32_t bits) { g_StateManager.dirty |= bits; }
void StateManager_ClearDirty() { g_StateManager.dirty = 0; }
void StateManager_SetNewVersionMode(bool on) { g_StateManager.newVersionMode = on; }
void StateManager_SetLight(int index, const SStateLight& light) {
    if (index < 0 || index >= 8) return;
    g_StateManager.lights[index] = light;
    g_StateManager.dirty |= SM_DIRTY_LIGHTING;
}
void StateManager_SetAmbient(const float colour[4]) {
    for (int i = 0; i < 4; ++i) g_StateManager.ambient[i] = colour[i];
    g_StateManager.dirty |= SM_DIRTY_LIGHTING;
}
// A null matrix keeps the one in force. The order of the steps matters: the new matrices are
// stored first, then world-view is rebuilt from them, then the full product from world-view. A
// change of projection alone leaves world-view as it is.
void StateManager_SetTransforms(const SMatrix* world, const SMatrix* view, const SMatrix* projection) {
    SMatrix* m = g_StateManager.matrices;
    if (world) m[MATRIX_WORLD] = *world;
    if (view) m[MATRIX_VIEW] = *view;
    if (projection) m[MATRIX_PROJECTION] = *projection;
    if (view || world) Matrix_Multiply(&m[MATRIX_WORLD_VIEW], &m[MATRIX_WORLD], &m[MATRIX_VIEW]);
    Matrix_Multiply(&m[MATRIX_WORLD_VIEW_PROJECTION], &m[MATRIX_WORLD_VIEW], &m[MATRIX_PROJECTION]);
    g_StateManager.dirty |= SM_DIRTY_MVP;
}
// Drops the pointers without releasing the objects. The keys stay, but a null object is made again
// whatever its key says. No dirty bits are set here, so each object comes back only once its group
// is marked.
void StateManager_ForgetDeviceObjects() {
    StateManager& sm = g_StateManager;
    sm.blendState = nullptr;
    sm.rasterizerState = nullptr;
    sm.depthStencilState = nullptr;
    for (auto& s : sm.samplers) s = nullptr;
    sm.mvpBuffer = sm.vsMaterialBuffer = sm.psMaterialBuffer = sm.lightingBuffer = nullptr;
}
void StateManager_ReleaseAll() { g_StateManager.ReleaseAll(); }
void StateManager_ResetState() { State_MakeFresh(&g_StateManager); }

namespace {
constexpr float kLargestFloat = 3.4028235e38f;

// Render states travel as 32-bit integers, so float states arrive as their bit pattern: 0x3F800000
// becomes 1.0, where a cast would convert the number.
float BitsToFloat(int32_t v) {
    float f;
    memcpy(&f, &v, 4);
    return f;
}
void Put(uint8_t* out, size_t offset, const void* src, size_t n) { memcpy(out + offset, src, n); }
void PutF(uint8_t* out, size_t offset, float v) { memcpy(out + offset, &v, 4); }
void PutI(uint8_t* out, size_t offset, int32_t v) { memcpy(out + offset, &v, 4); }

// Leaves the pointer null in every case; with no device to release through, the object is only
// forgotten.
template <typename T>
void ReleaseObject(T*& p) {
    if (p && GR_D3D_Device()) GR_D3D_Device()->Release(p);
    p = nullptr;
}

// Creates a constant buffer on first use, uploads the whole contents unless the buffer already holds them
// (`last`: what was last uploaded to it), and binds it to its slot.
template <size_t N>
void UploadConstants(GpuBuffer*& buffer, const uint8_t (&data)[N], uint8_t (&last)[N], bool pixelStage, uint32_t slot) {
    GpuDevice* dev = GR_D3D_Device();
    bool fresh = false;
    if (!buffer) {
        GpuBufferDesc d;
        d.byteWidth = uint32_t(N);
        d.usage = GpuUsage::Default;
        d.bindFlags = GPU_BIND_CONSTANT_BUFFER;
        GR_D3D_CheckHResult(dev->CreateBuffer(d, nullptr, &buffer), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
        fresh = true;
    }
    // A fresh buffer is filled even when the data equals `last`, because after a release or a
    // device reset `last` still describes the buffer that is gone. If the buffer is still null
    // here, `last` stays as it was.
    if (buffer && (fresh || memcmp(data, last, N) != 0)) {
        dev->UpdateSubresource(buffer, 0, nullptr, data, 0);
        memcpy(last, data, N);
    }
    // Bound even when nothing was uploaded, as a user shader program binds its own buffers to
    // their slots.
    if (pixelStage) dev->PSSetConstantBuffers(slot, 1, &buffer);
    else dev->VSSetConstantBuffers(slot, 1, &buffer);
}

// Whether an object made from `key` can stay: it exists and `now` is what it was made from. Otherwise
// `key` takes `now` and the caller makes the object again.
template <typename T, size_t N>
bool Keeps(const T* object, int32_t (&key)[N], const int32_t (&now)[N]) {
    if (object && memcmp(key, now, sizeof key) == 0) return true;
    // Stored before the new object exists. Should creation leave the object null, the null check
    // above still asks for a new one next time.
    memcpy(key, now, sizeof key);
    return false;
}
}  // namespace

// In terms of the translations below, the start values mean: blending on with SrcAlpha and
// InvSrcAlpha, all four colour channels written, back faces culled, solid fill, linear filters,
// clamped addresses, and a stencil comparison of Always with Keep for each outcome. Depth test and
// depth write start off.
StateManager::StateManager() {
    D3DStateBlock& b = block;
    memset(&b, 0, sizeof b);
    b.srcblend = 5; b.destblend = 6; b.srcblendalpha = 5; b.destblendalpha = 6;
    b.colorwriteenable = 15;
    b.blendenable = 1; b.ztestenable = 0; b.zfunc = 4; b.zwriteenable = 0; b.lightingenable = 1;
    b.cullmode = 2; b.fillmode = 3;
    for (int s = 0; s < 8; ++s) {
        b.magfilter[s] = b.minfilter[s] = b.mipfilter[s] = 1;
        b.addressu[s] = b.addressv[s] = 1;
        b.minmip[s] = 0.0f; b.maxmip[s] = kLargestFloat; b.mipbias[s] = 0.0f;
        b.maxaniso[s] = 1;
    }
    b.alphatestenable = 0; b.alphatestref = 0;
    b.fogenable = 0; b.fogcolor = 0xFFFFFFFFu; b.fogstart = 0.0f; b.fogend = 1.0f;
    b.stencilenable = 0; b.stencilref = 0;
    b.stencilreadmask = b.stencilwritemask = int32_t(0xFFFFFFFFu);
    b.stencilfunc = 8; b.stencilfail = b.stencilzfail = b.stencilpass = 1;
    // A RestoreBlock before the first save then gives these defaults.
    saved = block;
    for (SMatrix& m : matrices) Matrix_BuildIdentity(&m);
}

// ---- translations -------------------------------------------------------------------------------

GpuBlend StateManager_BlendFactor(int32_t v, bool alpha) {
    // Direct3D takes no colour factor in the alpha half of a blend, so for `alpha` the colour
    // codes become their alpha counterparts: 9 is DestColor for colour but DestAlpha for alpha.
    // Code 1 falls to the default, Zero.
    switch (v) {
    case 2: return GpuBlend::One;
    case 3: return alpha ? GpuBlend::SrcAlpha : GpuBlend::SrcColor;
    case 4: return alpha ? GpuBlend::InvSrcAlpha : GpuBlend::InvSrcColor;
    case 5: return GpuBlend::SrcAlpha;
    case 6: return GpuBlend::InvSrcAlpha;
    case 7: return GpuBlend::DestAlpha;
    case 8: return GpuBlend::InvDestAlpha;
    case 9: return alpha ? GpuBlend::DestAlpha : GpuBlend::DestColor;
    case 10: return alpha ? GpuBlend::InvDestAlpha : GpuBlend::InvDestColor;
    case 11: return GpuBlend::SrcAlphaSat;
    case 14: return GpuBlend::BlendFactor;
    case 15: return GpuBlend::InvBlendFactor;
    default: return GpuBlend::Zero;
    }
}

// Codes 1 to 7 are cast straight to the enum, so its values must keep this numbering; 8, 0 and
// anything else mean Always. StateManager_StencilOp works the same way for 2 to 8, with Keep for
// the rest.
GpuComparison StateManager_Comparison(int32_t v) {
    return (v >= 1 && v <= 7) ? GpuComparison(v) : GpuComparison::Always;
}

GpuStencilOp StateManager_StencilOp(int32_t v) {
    return (v >= 2 && v <= 8) ? GpuStencilOp(v) : GpuStencilOp::Keep;
}

GpuFill StateManager_Fill(int32_t v) { return (v == 1 || v == 2) ? GpuFill::Wireframe : GpuFill::Solid; }

GpuCull StateManager_Cull(int32_t v) {
    return v == 1 ? GpuCull::Front : v == 2 ? GpuCull::Back : GpuCull::None;
}

// ---- storing states -----------------------------------------------------------------------------

void GR_D3D_SetRenderState(int index, int32_t v) {
    // Values are stored raw and translated in Apply. `d` collects every group that depends on the
    // state; a group left out would keep its old value until something else marked it.
    StateManager& sm = g_StateManager;
    D3DStateBlock& b = sm.block;
    uint32_t d = 0;
    switch (index) {
    case 1:
        b.ztestenable = v != 0;
        if (!sm.newVersionMode) b.zwriteenable = b.ztestenable;  // legacy games write depth wherever they test it
        d = SM_DIRTY_DEPTHSTENCIL;
        break;
    case 2: b.fillmode = v; d = SM_DIRTY_RASTERIZER; break;
    // In legacy mode this holds only until the depth test is next set, which overwrites it.
    case 4: b.zwriteenable = v != 0; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 5: b.alphatestenable = v != 0; d = SM_DIRTY_PS_MATERIAL; break;
    case 6: b.srcblend = v; d = SM_DIRTY_BLEND; break;
    case 7: b.destblend = v; d = SM_DIRTY_BLEND; break;
    case 8: b.cullmode = v; d = SM_DIRTY_RASTERIZER; break;
    case 9: b.zfunc = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 10: b.alphatestref = v; d = SM_DIRTY_PS_MATERIAL; break;
    case 12: b.blendenable = v != 0; d = SM_DIRTY_BLEND; break;
    // Fog needs both buffers: the vertex shader computes the factor and the pixel shader mixes in
    // the colour.
    case 13: b.fogenable = v != 0; d = SM_DIRTY_PS_MATERIAL | SM_DIRTY_VS_MATERIAL; break;
    case 15: b.fogcolor = uint32_t(v); d = SM_DIRTY_PS_MATERIAL; break;
    case 17: b.fogstart = BitsToFloat(v); d = SM_DIRTY_VS_MATERIAL; break;
    case 18: b.fogend = BitsToFloat(v); d = SM_DIRTY_VS_MATERIAL; break;
    case 21:
        b.lightingenable = v != 0;
        // ResetDefaults and RestoreBlock update this copy too; a new writer of lightingenable must
        // do the same.
        sm.lightingMirror = b.lightingenable;
        d = SM_DIRTY_VS_MATERIAL;
        break;
    case 24: b.colorwriteenable = v; d = SM_DIRTY_BLEND; break;
    case 25: b.stencilenable = v != 0; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 26: b.stencilfail = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 27: b.stencilzfail = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 28: b.stencilpass = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 29: b.stencilfunc = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 30: b.stencilref = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 31: b.stencilreadmask = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 32: b.stencilwritemask = v; d = SM_DIRTY_DEPTHSTENCIL; break;
    case 34: b.srcblendalpha = v; d = SM_DIRTY_BLEND; break;
    case 35: b.destblendalpha = v; d = SM_DIRTY_BLEND; break;
    default: return;  // 0, 3, 11, 14, 16, 19, 20, 22, 23, 33 and unknown indices have no effect here
    }
    sm.dirty |= d;
}

void GR_D3D_SetSamplerState(int stage, int kind, int32_t v) {
    if (stage < 0 || stage > 7) return;
    D3DStateBlock& b = g_StateManager.block;
    switch (kind) {
    case 0: b.magfilter[stage] = v; break;
    case 1: b.minfilter[stage] = v; break;
    case 2: b.addressu[stage] = v; break;
    case 3: b.addressv[stage] = v; break;
    case 4: b.mipfilter[stage] = v; break;
    case 5: b.minmip[stage] = BitsToFloat(v); break;
    case 6: b.maxmip[stage] = BitsToFloat(v); break;
    case 7: b.mipbias[stage] = BitsToFloat(v); break;
    case 8: b.maxaniso[stage] = v; break;
    default: return;  // mipenable is the texture code's business
    }
    // With no texture on the stage the value is only stored; StateManager_NoteStageTexture marks
    // the sampler when a texture arrives.
    if (g_StateManager.stageTextures & (1u << stage)) g_StateManager.dirty |= SM_DIRTY_SAMPLER0 << stage;
}

void StateManager_NoteStageTexture(int stage, bool hasTexture) {
    if (stage < 0 || stage > 7) return;
    StateManager& sm = g_StateManager;
    uint8_t bit = uint8_t(1u << stage);
    // The change from no texture to a texture marks the sampler, to catch states set while the
    // stage was empty. The test must come before the bit is updated below.
    if (hasTexture && !(sm.stageTextures & bit)) sm.dirty |= SM_DIRTY_SAMPLER0 << stage;
    if (hasTexture) sm.stageTextures |= bit;
    else sm.stageTextures &= uint8_t(~bit);
}

// Resets only part of the block: blending off with factors One and Zero, depth test and lighting
// on, solid fill, no culling. Depth write, fog, alpha test, stencil and sampler states keep their
// values.
void StateManager_ResetDefaults() {
    D3DStateBlock& b = g_StateManager.block;
    b.srcblend = 2; b.destblend = 1; b.srcblendalpha = 2; b.destblendalpha = 1;
    b.blendenable = 0; b.ztestenable = 1; b.lightingenable = 1; b.fillmode = 3; b.cullmode = 0;
    g_StateManager.lightingMirror = true;
    g_StateManager.dirty |= SM_DIRTY_STATE_OBJECTS;
}

// There is one save slot, so a second save overwrites the first and saves do not nest. Matrices,
// lights and ambient are outside the block and are not saved.
void StateManager_SaveBlock() { g_StateManager.saved = g_StateManager.block; }

void StateManager_RestoreBlock() {
    g_StateManager.block = g_StateManager.saved;
    g_StateManager.lightingMirror = g_StateManager.block.lightingenable != 0;
    g_StateManager.dirty |= SM_DIRTY_STATE_OBJECTS;
}

// ---- constant buffers ---------------------------------------------------------------------------

void StateManager_BuildMVP(uint8_t out[192]) {
    // The full product is computed here from world-view and projection, not read from the stored
    // one. The matrices of 64 bytes land at 0, 64 and 128, the order of the shader's matrix block.
    SMatrix wvp;
    Matrix_Multiply(&wvp, &g_StateManager.matrices[MATRIX_WORLD_VIEW], &g_StateManager.matrices[MATRIX_PROJECTION]);
    Put(out, 0, &g_StateManager.matrices[MATRIX_WORLD], 64);
    Put(out, 64, &g_StateManager.matrices[MATRIX_WORLD_VIEW], 64);
    Put(out, 128, &wvp, 64);
}

void StateManager_BuildVSMaterial(uint8_t out[16]) {
    const D3DStateBlock& b = g_StateManager.block;
    PutI(out, 0, b.lightingenable ? 1 : 0);
    PutI(out, 4, b.fogenable ? 1 : 0);
    PutF(out, 8, b.fogstart);
    float range = b.fogend - b.fogstart;
    // The shader multiplies by this reciprocal. Fog from 100 to 300 gives 0.005; an end at or
    // before the start gives 1.0, which avoids a division by zero.
    PutF(out, 12, range > 0.0f ? 1.0f / range : 1.0f);
}

void StateManager_BuildPSMaterial(uint8_t out[32]) {
    const D3DStateBlock& b = g_StateManager.block;
    // Clears the padding at bytes 24 to 31 as well: the whole array is compared with the last
    // upload, and stray bytes there would force needless uploads.
    memset(out, 0, 32);
    PutI(out, 0, b.fogenable ? 1 : 0);
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128/255 (about 0.502) and blue 1.
    for (int i = 0; i < 3; ++i) PutF(out, 4 + 4 * i, float((b.fogcolor >> (8 * i)) & 0xFF) * (1.0f / 255.0f));
    PutI(out, 16, b.alphatestenable ? 1 : 0);
    // The shader discards when this is greater than or equal to the pixel's alpha, so an alpha
    // equal to the reference is dropped too.
    PutF(out, 20, float(b.alphatestref) / 255.0f);
}

void StateManager_BuildLighting(uint8_t out[528]) {
    const StateManager& sm = g_StateManager;
    Put(out, 0, sm.ambient, 16);
    // Fills a slot that holds no light of that kind. Its colour is black, so the shader can add
    // every slot without testing which are in use.
    const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const SStateLight& l = sm.lights[i];
        float entry[8] = {l.vec[0], l.vec[1], l.vec[2], l.range, l.colour[0], l.colour[1], l.colour[2], l.colour[3]};
        // Light i keeps its index in both arrays and is real in at most one. Point light 2 goes to
        // 272 + 64 = 336, while directional slot 2 at 16 + 64 = 80 gets the unused entry. A
        // disabled light, or one of another kind, is unused in both.
        bool dir = l.enabled && l.kind == 0, point = l.enabled && l.kind == 1;
        Put(out, 16 + 32 * i, dir ? entry : unused, 32);
        Put(out, 272 + 32 * i, point ? entry : unused, 32);
    }
}

// ---- apply --------------------------------------------------------------------------------------

void StateManager::Apply(bool builtInShaders) {
    if (!dirty) return;
    GpuDevice* dev = GR_D3D_Device();
    // The dirty bits stay set, so the changes are applied once there is a device.
    if (!dev) return;
    const D3DStateBlock& b = block;

    // User shader programs carry their own constant buffers, so these uploads are skipped for
    // them.
    if (builtInShaders) {
        if (dirty & SM_DIRTY_MVP) {
            uint8_t data[192];
            StateManager_BuildMVP(data);
            UploadConstants(mvpBuffer, data, mvpBytes, false, 0);
        }
        if (dirty & SM_DIRTY_VS_MATERIAL) {
            uint8_t data[16];
            StateManager_BuildVSMaterial(data);
            UploadConstants(vsMaterialBuffer, data, vsMaterialBytes, false, 1);
        }
        if (dirty & SM_DIRTY_LIGHTING) {
            uint8_t data[528];
            StateManager_BuildLighting(data);
            UploadConstants(lightingBuffer, data, lightingBytes, false, 2);
        }
        if (dirty & SM_DIRTY_PS_MATERIAL) {
            uint8_t data[32];
            StateManager_BuildPSMaterial(data);
            UploadConstants(psMaterialBuffer, data, psMaterialBytes, true, 0);
        }
    }

    // Must list every value the descriptor below depends on; one left out could change without the
    // object being remade.
    const int32_t blendNow[6] = {b.blendenable, b.srcblend, b.destblend, b.srcblendalpha, b.destblendalpha,
                                 b.colorwriteenable};
    if ((dirty & SM_DIRTY_BLEND) && !Keeps(blendState, blendKey, blendNow)) {
        ReleaseObject(blendState);
        GpuBlendDesc d;
        d.alphaToCoverage = false;
        d.independentBlend = false;
        GpuRenderTargetBlend& t = d.target[0];
        t.blendEnable = b.blendenable != 0;
        t.srcBlend = StateManager_BlendFactor(b.srcblend, false);
        t.destBlend = StateManager_BlendFactor(b.destblend, false);
        t.blendOp = GpuBlendOp::Add;
        t.srcBlendAlpha = StateManager_BlendFactor(b.srcblendalpha, true);
        t.destBlendAlpha = StateManager_BlendFactor(b.destblendalpha, true);
        t.blendOpAlpha = GpuBlendOp::Add;
        t.writeMask = uint8_t(b.colorwriteenable & 0xF);
        for (int i = 1; i < 4; ++i) d.target[i] = GpuRenderTargetBlend{false, GpuBlend(0), GpuBlend(0), GpuBlendOp(0),
                                                                         GpuBlend(0), GpuBlend(0), GpuBlendOp(0), 0};
        GR_D3D_CheckHResult(dev->CreateBlendState(d, &blendState), "GR_D3D_Device->CreateBlendState", __FILE__, __LINE__);
        // With a zero constant factor, blend code 14 multiplies by 0 and code 15 by 1.
        const float factor[4] = {0, 0, 0, 0};
        // Bound only when remade: a kept object is taken to be still bound.
        dev->OMSetBlendState(blendState, factor, 0xFFFFFFFFu);
    }

    // stencilref is not part of the descriptor but goes in with the bind call. It is in the key so
    // that a change of the reference alone still reaches the device.
    const int32_t depthStencilNow[11] = {b.ztestenable,      b.zwriteenable,     b.zfunc,       b.stencilenable,
                                         b.stencilreadmask,  b.stencilwritemask, b.stencilfail, b.stencilzfail,
                                         b.stencilpass,      b.stencilfunc,      b.stencilref};
    if ((dirty & SM_DIRTY_DEPTHSTENCIL) && !Keeps(depthStencilState, depthStencilKey, depthStencilNow)) {
        ReleaseObject(depthStencilState);
        GpuDepthStencilDesc d;
        d.depthEnable = b.ztestenable != 0;
        d.depthWrite = b.zwriteenable != 0;
        d.depthFunc = StateManager_Comparison(b.zfunc);
        d.stencilEnable = b.stencilenable != 0;
        d.stencilReadMask = uint8_t(b.stencilreadmask & 0xFF);
        d.stencilWriteMask = uint8_t(b.stencilwritemask & 0xFF);
        d.front.failOp = StateManager_StencilOp(b.stencilfail);
        d.front.depthFailOp = StateManager_StencilOp(b.stencilzfail);
        d.front.passOp = StateManager_StencilOp(b.stencilpass);
        d.front.func = StateManager_Comparison(b.stencilfunc);
        // One set of stencil states serves both faces, so this copy has to follow the last front
        // field.
        d.back = d.front;
        GR_D3D_CheckHResult(dev->CreateDepthStencilState(d, &depthStencilState),
                                 "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
        dev->OMSetDepthStencilState(depthStencilState, uint32_t(b.stencilref));
    }

    const int32_t rasterizerNow[2] = {b.fillmode, b.cullmode};
    if ((dirty & SM_DIRTY_RASTERIZER) && !Keeps(rasterizerState, rasterizerKey, rasterizerNow)) {
        ReleaseObject(rasterizerState);
        GpuRasterizerDesc d;
        d.fill = StateManager_Fill(b.fillmode);
        d.cull = StateManager_Cull(b.cullmode);
        d.frontCounterClockwise = false;
        d.depthBias = 0;
        d.depthBiasClamp = 0;
        d.slopeScaledDepthBias = 0;
        d.depthClip = true;
        // The scissor test is on for every rasterizer state made here, so drawing is cut to the
        // scissor rectangle the device holds.
        d.scissor = true;
        d.multisample = false;
        d.antialiasedLines = false;
        GR_D3D_CheckHResult(dev->CreateRasterizerState(d, &rasterizerState), "GR_D3D_Device->CreateRasterizerState",
                                 __FILE__, __LINE__);
        dev->RSSetState(rasterizerState);
    }

    if (dirty & SM_DIRTY_SAMPLERS) {
        int n = 0;
        for (int s = 0; s < 8; ++s) {
            uint32_t bit = SM_DIRTY_SAMPLER0 << s;
            if (!(dirty & bit)) continue;
            dirty &= ~bit;
            // Floats enter the key as their bits, so they compare exactly. The feature level is
            // included because maxLod depends on it.
            const int32_t samplerNow[10] = {b.mipfilter[s],
                                            b.minfilter[s],
                                            b.magfilter[s],
                                            b.addressu[s],
                                            b.addressv[s],
                                            std::bit_cast<int32_t>(b.mipbias[s]),
                                            b.maxaniso[s],
                                            std::bit_cast<int32_t>(b.minmip[s]),
                                            std::bit_cast<int32_t>(b.maxmip[s]),
                                            int32_t(dev->FeatureLevel())};
            if (Keeps(samplers[s], samplerKey[s], samplerNow)) continue;
            ReleaseObject(samplers[s]);
            GpuSamplerDesc d;
            // Mip filter 2 selects anisotropic filtering, and the stage's own min and mag filters
            // are then ignored.
            if (b.mipfilter[s] == 2) {
                d.minFilter = d.magFilter = GpuFilter::Linear;
                d.mipFilter = GpuFilter::Anisotropic;
            } else {
                d.minFilter = b.minfilter[s] == 1 ? GpuFilter::Linear : GpuFilter::Point;
                d.magFilter = b.magfilter[s] == 1 ? GpuFilter::Linear : GpuFilter::Point;
                d.mipFilter = b.mipfilter[s] == 1 ? GpuFilter::Linear : GpuFilter::Point;
            }
            d.addressU = b.addressu[s] ? GpuAddress::Clamp : GpuAddress::Wrap;
            d.addressV = b.addressv[s] ? GpuAddress::Clamp : GpuAddress::Wrap;
            d.addressW = GpuAddress::Clamp;
            d.mipLodBias = b.mipbias[s];
            d.maxAnisotropy = uint32_t(b.maxaniso[s]);
            d.comparison = GpuComparison::Never;
            d.minLod = b.minmip[s];
            // Feature levels up to 0x9300 get no upper mip limit, whatever maxmip says.
            d.maxLod = dev->FeatureLevel() <= 0x9300 ? kLargestFloat : b.maxmip[s];
            GR_D3D_CheckHResult(dev->CreateSamplerState(d, &samplers[s]), "", "", 0);
            n = s + 1;
        }
        // One call binds from slot 0 up to the highest remade stage: samplers remade at 0 and 3
        // give n = 4, and 1 and 2 are bound again as they are. When all were kept, nothing is
        // bound.
        if (n > 0) dev->PSSetSamplers(0, uint32_t(n), samplers);
    }

    // With the built-in shaders nothing is left, since the sampler bits were cleared one by one
    // above. With a user program the constant-buffer bits remain, so the next built-in draw makes
    // the uploads skipped here.
    dirty &= builtInShaders ? uint32_t(SM_DIRTY_SAMPLERS) : uint32_t(SM_DIRTY_CONSTANT_BUFFERS);
}

// The keys are left as they are: with the objects null, Keeps asks for new ones once their group
// is marked dirty.
void StateManager::ReleaseStates() {
    ReleaseObject(blendState);
    ReleaseObject(depthStencilState);
    ReleaseObject(rasterizerState);
    for (auto& s : samplers) ReleaseObject(s);
}

// The last-uploaded bytes stay; UploadConstants fills a new buffer regardless of them.
void StateManager::ReleaseAll() {
    ReleaseObject(mvpBuffer);
    ReleaseObject(vsMaterialBuffer);
    ReleaseObject(psMaterialBuffer);
    ReleaseObject(lightingBuffer);
    ReleaseStates();
}
