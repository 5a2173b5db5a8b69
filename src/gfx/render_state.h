// The render-state cache: the render and sampler settings scripts and drawing code ask for, numbered as the
// script API numbers them, with the values last handed to the state manager and dirty bits for the entries
// that differ. Only real changes reach the state manager, at the next batch flush. Also the 32-level GPU
// state stack, the defaults and the back ends of the state built-ins.
#pragma once
#include <cstdint>

// The settings kept beside the cache and reset by SetDefaults.
struct RenderSettings {
    uint8_t textureInterpolation[8] = {};
    uint8_t textureRepeat[8] = {};
    bool perspective = true;
    bool hiddenSurface = true;
    bool fogEnable = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
};

class CRenderStateCache {
public:
    static constexpr int kRenderStates = 36;
    static constexpr int kStages = 8;
    static constexpr int kSamplerKinds = 10;
    static constexpr int kSamplerStates = kStages * kSamplerKinds;
    static constexpr int kStackDepth = 32;

    CRenderStateCache();

    // Callers pass valid indices (index 0..35, stage 0..7, kind 0..9).
    void SetRenderState(int index, int32_t value) {
        if (m_wantedRender[index] != value) SetRenderStateChanged(index, value);
    }
    void SetSamplerState(int stage, int kind, int32_t value) {
        int e = stage * kSamplerKinds + kind;
        if (m_wantedSampler[e] != value) SetSamplerStateChanged(e, value);
    }
    int32_t GetRenderState(int index) const;
    int32_t GetSamplerState(int stage, int kind) const;

    void Flush();
    void FlushAll();
    void SetDefaults();
    int PushState();
    void PopState();
    // The wanted values of render states 1..35 in index order; returns 35.
    int WriteToBuffer(uint32_t out[35]) const;

    bool AnyDirty() const { return m_anyDirty; }
    uint64_t RenderDirtyMask() const { return m_renderDirty; }
    bool SamplerDirty(int stage, int kind) const;
    int Depth() const { return m_depth; }
    int32_t AppliedRenderState(int index) const { return m_appliedRender[index]; }

    RenderSettings settings;

private:
    void SetRenderStateChanged(int index, int32_t value);
    void SetSamplerStateChanged(int entry, int32_t value);
    void UpdateAnyDirty() { m_anyDirty = m_renderDirty != 0 || m_samplerDirty[0] != 0 || m_samplerDirty[1] != 0; }

    uint64_t m_renderDirty = 0;
    uint64_t m_samplerDirty[2] = {0, 0};  // 80 bits: entry e is bit e % 64 of word e / 64
    bool m_anyDirty = false;
    int32_t m_appliedRender[kRenderStates];
    int32_t m_appliedSampler[kSamplerStates];
    int32_t m_wantedRender[kRenderStates];
    int32_t m_wantedSampler[kSamplerStates];
    struct Level {
        int32_t render[kRenderStates];
        int32_t sampler[kSamplerStates];
    } m_stack[kStackDepth];
    int m_depth = 0;
};

// The program's render-state cache is file-local to render_state.cpp: read it through GR_RenderStates,
// change it through the operations below (each one the cache's method of the same name).
const CRenderStateCache& GR_RenderStates();
void GR_RS_SetRenderState(int index, int32_t value);
void GR_RS_SetSamplerState(int stage, int kind, int32_t value);
void GR_RS_Flush();
void GR_RS_FlushAll();
void GR_RS_SetDefaults();
int GR_RS_PushState();
void GR_RS_PopState();
// Whether any wanted state differs from the one handed on (the batcher ends its batch then).
bool GR_RS_AnyDirty();
// Back to a fresh program's cache and settings.
void GR_RS_ResetState();

// Render-state indices.
enum {
    RS_ZTESTENABLE = 1, RS_FILLMODE = 2, RS_SHADEMODE = 3, RS_ZWRITEENABLE = 4, RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6, RS_DESTBLEND = 7, RS_CULLMODE = 8, RS_ZFUNC = 9, RS_ALPHATESTREF = 10,
    RS_ALPHATESTFUNC = 11, RS_BLENDENABLE = 12, RS_FOGENABLE = 13, RS_FOGCOLOR = 15, RS_FOGVERTEXMODE = 16,
    RS_FOGSTART = 17, RS_FOGEND = 18, RS_LIGHTING = 21, RS_COLORWRITEENABLE = 24, RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26, RS_STENCILZFAIL = 27, RS_STENCILPASS = 28, RS_STENCILFUNC = 29, RS_STENCILREF = 30,
    RS_STENCILREADMASK = 31, RS_STENCILWRITEMASK = 32, RS_SEPALPHAENABLE = 33, RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};
// Sampler kinds.
enum {
    SS_MAGFILTER = 0, SS_MINFILTER = 1, SS_ADDRESSU = 2, SS_ADDRESSV = 3, SS_MIPFILTER = 4, SS_MINMIP = 5,
    SS_MAXMIP = 6, SS_MIPBIAS = 7, SS_MAXANISO = 8, SS_MIPENABLE = 9,
};


void GR_D3D_RestoreRenderStates();

// Back ends of the drawing and legacy 3-D state built-ins.
bool GR_D3D_GetAlphaTestEnable();
int32_t GR_D3D_GetAlphaTestRef();
void GR_D3D_SetAlphaTestEnable(bool on);
void GR_D3D_SetAlphaTestRef(int32_t value);
void GR_D3D_SetBlendMode(int mode);
void GR_D3D_SetBlendModeExt(int src, int dest);
void GR_D3D_SetColourWriteEnable(bool r, bool g, bool b, bool a);
void GR_D3D_SetCulling(bool on);
void GR_D3D_SetShading(bool smooth);
void GR_D3D_SetLighting(bool on);
void GR_D3D_SetZWriteEnable(bool on);
void GR_D3D_SetHidden(bool on);
void GR_D3D_SetFog(bool on, uint32_t colour, int start, int end);
void GR_D3D_SetTextureBlending(bool on);
void GR_D3D_SetTextureInterpolation(bool on);
void GR_D3D_SetTextureInterpolationExt(int stage, bool on);
void GR_D3D_SetTextureRepeat(bool on);
void GR_D3D_SetTextureRepeatExt(int stage, bool on);
bool GR_D3D_GetTextureInterpolation();
bool GR_D3D_GetTextureRepeat();
