/*
 * Keeps a wanted and an applied copy of the render and sampler states and hands the differing
 * entries to the state manager when flushed. The setters compare a new value with both copies and
 * mark or clear a dirty bit; Flush walks those bits, while PushState and PopState save and replay
 * the wanted copy. The GR_D3D_ functions turn switches, blend modes and fog values into states of
 * the one file-local cache, and keep in its settings what must be read back or applied again
 * later.
 */
#include "gfx/render_state.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/state_manager.h"
#include "gfx/textures.h"
#include "core/console.h"
#include <bit>
#include <cstring>

#include "core/fresh_state.h"

namespace {
CRenderStateCache g_RenderStateCache;
}  // namespace

const CRenderStateCache& GR_RenderStates() { return g_RenderStateCache; }
void GR_RS_SetRenderState(int index, int32_t value) { g_RenderStateCache.SetRenderState(index, value); }
void GR_RS_SetSamplerState(int stage, int kind, int32_t value) { g_RenderStateCache.SetSamplerState(stage, kind, value); }
void GR_RS_Flush() { g_RenderStateCache.Flush(); }
void GR_RS_FlushAll() { g_RenderStateCache.FlushAll(); }
void GR_RS_SetDefaults() { g_RenderStateCache.SetDefaults(); }
int GR_RS_PushState() { return g_RenderStateCache.PushState(); }
void GR_RS_PopState() { g_RenderStateCache.PopState(); }
bool GR_RS_AnyDirty() { return g_RenderStateCache.AnyDirty(); }
void GR_RS_ResetState() { State_MakeFresh(&g_RenderStateCache); }
// Records the switch only: no render or sampler state changes, so nothing becomes dirty.
void GR_D3D_SetPerspective(bool on) { g_RenderStateCache.settings.perspective = on; }

namespace {
// States are stored as 32-bit integers, so float-valued ones carry their IEEE 754 bits. This is
// 1.0f, the default of RS_FOGEND (index 18).
constexpr int32_t kFloatOne = 0x3F800000;
constexpr int32_t kFloatSixteen = 0x41800000;

// Index 0 has no default of its own: SetDefaults leaves it as it is.
constexpr int32_t kRenderDefaults[CRenderStateCache::kRenderStates] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0,
    kFloatOne, 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6,
};
// One stage's row in SS_ order, reused for all eight stages through e % kSamplerKinds: entry 26 is
// stage 2, kind 6, and so gets the bits of 16.0f.
constexpr int32_t kSamplerDefaults[CRenderStateCache::kSamplerKinds] = {1, 1, 0, 0, 1, 0, kFloatSixteen, 0, 16, 2};
}  // namespace

CRenderStateCache::CRenderStateCache() {
    // SetDefaults starts at index 1, so without this fill entry 0 would be indeterminate when it
    // is later compared, pushed or flushed.
    memset(m_appliedRender, 0, sizeof m_appliedRender);
    memset(m_wantedRender, 0, sizeof m_wantedRender);
    SetDefaults();
    // The stack starts out holding the defaults, so a pop from an empty stack restores usable states.
    for (Level& l : m_stack) {
        memcpy(l.render, m_wantedRender, sizeof l.render);
        memcpy(l.sampler, m_wantedSampler, sizeof l.sampler);
    }
}

// Compares with the applied value, not the wanted one, so a change that is taken back before the
// flush costs nothing: with 0 applied, setting 1 raises the bit and setting 0 again clears it.
void CRenderStateCache::SetRenderStateChanged(int i, int32_t v) {
    // The shift needs 64 bits because indices 32 to 35 do not fit a 32-bit mask.
    if (m_appliedRender[i] != v) m_renderDirty |= uint64_t(1) << i;
    else m_renderDirty &= ~(uint64_t(1) << i);
    m_wantedRender[i] = v;
    UpdateAnyDirty();
}

void CRenderStateCache::SetSamplerStateChanged(int e, int32_t v) {
    // Entries run up to 79 and need two words: entry 70 (stage 7, kind 0) is bit 6 of word 1.
    uint64_t bit = uint64_t(1) << (e & 63);
    if (m_appliedSampler[e] != v) m_samplerDirty[e >> 6] |= bit;
    else m_samplerDirty[e >> 6] &= ~bit;
    m_wantedSampler[e] = v;
    UpdateAnyDirty();
}

// Answers with the wanted value, so a set that has not been flushed yet is already visible. An
// index out of range reads as 0, whereas the setters do not check theirs.
int32_t CRenderStateCache::GetRenderState(int index) const {
    return (index < 0 || index >= kRenderStates) ? 0 : m_wantedRender[index];
}

int32_t CRenderStateCache::GetSamplerState(int stage, int kind) const {
    if (stage < 0 || stage >= kStages || kind < 0 || kind >= kSamplerKinds) return 0;
    return m_wantedSampler[stage * kSamplerKinds + kind];
}

bool CRenderStateCache::SamplerDirty(int stage, int kind) const {
    int e = stage * kSamplerKinds + kind;
    return (m_samplerDirty[e >> 6] >> (e & 63)) & 1;
}

void CRenderStateCache::Flush() {
    // Entries go out in ascending index order, and each is copied to the applied array because
    // later sets are compared with it.
    if (m_renderDirty) {
        for (int i = 0; i < kRenderStates; ++i)
            if (m_renderDirty & (uint64_t(1) << i)) {
                GR_D3D_SetRenderState(i, m_wantedRender[i]);
                m_appliedRender[i] = m_wantedRender[i];
            }
        m_renderDirty = 0;
    }
    if (m_samplerDirty[0] | m_samplerDirty[1]) {
        for (int e = 0; e < kSamplerStates; ++e)
            if ((m_samplerDirty[e >> 6] >> (e & 63)) & 1) {
                // Undoes stage * kSamplerKinds + kind: entry 37 goes out as stage 3, kind 7.
                GR_D3D_SetSamplerState(e / kSamplerKinds, e % kSamplerKinds, m_wantedSampler[e]);
                m_appliedSampler[e] = m_wantedSampler[e];
            }
        m_samplerDirty[0] = m_samplerDirty[1] = 0;
    }
    m_anyDirty = false;
}

void CRenderStateCache::FlushAll() {
    // Sets bits 0 to 35, so index 0 is sent as well.
    m_renderDirty = (uint64_t(1) << kRenderStates) - 1;
    // Every sampler entry of every stage, so the state manager holds the cache's values afterwards.
    m_samplerDirty[0] = ~uint64_t(0);
    // Entries 64 to 79 take the low 16 bits of the second word, which makes this 0xFFFF.
    m_samplerDirty[1] = (uint64_t(1) << (kSamplerStates - 64)) - 1;
    Flush();
}

// Overwrites both copies without calling the state manager, so they agree while the device may
// hold something else. That is why every dirty bit is raised: the next Flush then sends all
// entries.
void CRenderStateCache::SetDefaults() {
    g_RenderStateCache.settings = RenderSettings{};
    // RenderSettings starts these switches at 0, but the default filters set below are 1.
    for (uint8_t& on : g_RenderStateCache.settings.textureInterpolation) on = 1;
    for (int i = 1; i < kRenderStates; ++i) m_wantedRender[i] = m_appliedRender[i] = kRenderDefaults[i];
    for (int e = 0; e < kSamplerStates; ++e)
        m_wantedSampler[e] = m_appliedSampler[e] = kSamplerDefaults[e % kSamplerKinds];
    m_renderDirty = (uint64_t(1) << kRenderStates) - 1;
    m_samplerDirty[0] = ~uint64_t(0);
    m_samplerDirty[1] = (uint64_t(1) << (kSamplerStates - 64)) - 1;
    m_anyDirty = true;
    m_depth = 0;
}

int CRenderStateCache::PushState() {
    // A full stack saves nothing and returns 32, the same number a successful 32nd push returns.
    if (m_depth >= kStackDepth) {
        MainConsole()->Output("GPU state stack has run out of space\n");
        return m_depth;
    }
    // The wanted values are saved, including those not flushed yet. The settings beside the cache
    // are not part of a level.
    memcpy(m_stack[m_depth].render, m_wantedRender, sizeof m_wantedRender);
    memcpy(m_stack[m_depth].sampler, m_wantedSampler, sizeof m_wantedSampler);
    return ++m_depth;
}

void CRenderStateCache::PopState() {
    // With nothing pushed the depth stays 0 and level 0 is replayed, which holds the defaults
    // until a push overwrites it.
    if (m_depth > 0) --m_depth;
    else MainConsole()->Output("Attempting to drop below bottom of GPU state stack\n");
    const Level& l = m_stack[m_depth];
    // Replayed through the setters so that the dirty bits follow; a plain copy into the wanted
    // array would never reach the state manager.
    for (int i = 0; i < kRenderStates; ++i) SetRenderState(i, l.render[i]);
    for (int e = 0; e < kSamplerStates; ++e) SetSamplerState(e / kSamplerKinds, e % kSamplerKinds, l.sampler[e]);
}

int CRenderStateCache::WriteToBuffer(uint32_t out[35]) const {
    // Index 0 is left out, so state i lands at out[i - 1]: RS_BLENDENABLE (12) is out[11].
    for (int i = 1; i < kRenderStates; ++i) out[i - 1] = uint32_t(m_wantedRender[i]);
    return 35;
}

// ---- restore and state built-ins --------------------------------------------------------------------

void GR_D3D_RestoreRenderStates() {
    if (!GR_D3D_Device()) return;
    GR_Batch_SetTextureStage(0);
    StateManager_ResetDefaults();
    CRenderStateCache& c = g_RenderStateCache;
    c.SetRenderState(RS_BLENDENABLE, 1);
    // Depth testing needs both the 3-D mode and the kept hiddenSurface switch, as in
    // GR_D3D_SetHidden.
    c.SetRenderState(RS_ZTESTENABLE, (GR_D3D_Is3D() && g_RenderStateCache.settings.hiddenSurface) ? 1 : 0);
    // Feeds the kept fog settings back through the setter, which turns them into render states
    // again.
    GR_D3D_SetFog(g_RenderStateCache.settings.fogEnable, g_RenderStateCache.settings.fogColour, int(g_RenderStateCache.settings.fogStart), int(g_RenderStateCache.settings.fogEnd));
    GR_D3D_SetTexture(GR_Batch_TextureStage(), nullptr);
    GR_D3D_SetTextureInterpolation(GR_Display().textureInterpolation);
    GR_Batch_Flush();
    // The switch of stage 0 is given to all eight stages, replacing any choice made per stage.
    GR_D3D_SetTextureRepeat(g_RenderStateCache.settings.textureRepeat[0] != 0);
    // Must come last: the state manager was reset behind the cache's back, so dirty bits alone
    // would miss entries the cache believes are applied.
    c.FlushAll();
}

bool GR_D3D_GetAlphaTestEnable() { return g_RenderStateCache.GetRenderState(RS_ALPHATESTENABLE) != 0; }
int32_t GR_D3D_GetAlphaTestRef() { return g_RenderStateCache.GetRenderState(RS_ALPHATESTREF); }

void GR_D3D_SetAlphaTestEnable(bool on) {
    if (!GR_D3D_Device()) return;
    g_RenderStateCache.SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
}

// Stored even without a device, unlike the enable switch above.
void GR_D3D_SetAlphaTestRef(int32_t value) { g_RenderStateCache.SetRenderState(RS_ALPHATESTREF, value); }

void GR_D3D_SetBlendModeExt(int src, int dest) {
    CRenderStateCache& c = g_RenderStateCache;
    c.SetRenderState(RS_SRCBLEND, src);
    c.SetRenderState(RS_DESTBLEND, dest);
    c.SetRenderState(RS_SRCBLENDALPHA, src);
    c.SetRenderState(RS_DESTBLENDALPHA, dest);
}

void GR_D3D_SetBlendMode(int mode) {
    switch (mode) {
    case 1: GR_D3D_SetBlendModeExt(5, 2); break;   // additive
    case 2: GR_D3D_SetBlendModeExt(5, 4); break;   // max
    case 3: GR_D3D_SetBlendModeExt(1, 4); break;   // subtract
    // Any other mode, 0 and negative ones included, gives the pair that kRenderDefaults also
    // holds.
    default: GR_D3D_SetBlendModeExt(5, 6); break;  // normal
    }
}

void GR_D3D_SetColourWriteEnable(bool r, bool g, bool b, bool a) {
    // One bit per channel: red, green and blue without alpha give 1 + 2 + 4 = 7, and all four give
    // the default 15.
    g_RenderStateCache.SetRenderState(RS_COLORWRITEENABLE, (r ? 1 : 0) + (g ? 2 : 0) + (b ? 4 : 0) + (a ? 8 : 0));
}

void GR_D3D_SetCulling(bool on) { g_RenderStateCache.SetRenderState(RS_CULLMODE, on ? 2 : 0); }
void GR_D3D_SetShading(bool smooth) { g_RenderStateCache.SetRenderState(RS_SHADEMODE, smooth ? 2 : 1); }
void GR_D3D_SetLighting(bool on) { g_RenderStateCache.SetRenderState(RS_LIGHTING, on ? 1 : 0); }
void GR_D3D_SetZWriteEnable(bool on) { g_RenderStateCache.SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0); }

void GR_D3D_SetHidden(bool on) {
    // Kept outside 3-D mode too, so that GR_D3D_RestoreRenderStates can apply it once 3-D is on.
    g_RenderStateCache.settings.hiddenSurface = on;
    g_RenderStateCache.SetRenderState(RS_ZTESTENABLE, (GR_D3D_Is3D() && on) ? 1 : 0);
}

void GR_D3D_SetFog(bool on, uint32_t colour, int start, int end) {
    // Start and end arrive as 16-bit integers.
    g_RenderStateCache.settings.fogEnable = on;
    // The top byte is forced to FF whatever the caller passes: 0x00123456 becomes 0xFF123456.
    g_RenderStateCache.settings.fogColour = 0xFF000000u | (colour & 0xFFFFFFu);
    // Values beyond 16 bits wrap: 40000 becomes 40000 - 65536 = -25536.
    g_RenderStateCache.settings.fogStart = float(int16_t(uint16_t(start)));
    g_RenderStateCache.settings.fogEnd = float(int16_t(uint16_t(end)));
    CRenderStateCache& c = g_RenderStateCache;
    if (on) {
        c.SetRenderState(RS_FOGENABLE, 1);
        c.SetRenderState(RS_FOGVERTEXMODE, 3);
        c.SetRenderState(RS_FOGCOLOR, int32_t(g_RenderStateCache.settings.fogColour));
        c.SetRenderState(RS_FOGSTART, std::bit_cast<int32_t>(g_RenderStateCache.settings.fogStart));
        c.SetRenderState(RS_FOGEND, std::bit_cast<int32_t>(g_RenderStateCache.settings.fogEnd));
    } else {
        // Only the switch is written; the other fog states keep their old values, while the
        // settings already hold the new ones.
        c.SetRenderState(RS_FOGENABLE, 0);
    }
}

void GR_D3D_SetTextureBlending(bool) {
    GR_Batch_Flush();
}

namespace {
// A stage's switch kept in the settings (one byte per stage) and given to its two sampler states as value.
void SetStageSwitch(uint8_t (&kept)[8], int stage, bool on, int firstKind, int secondKind, int32_t value) {
    // Neither the kept array nor SetSamplerState checks the stage, so a bad one has to be dropped
    // here.
    if (stage < 0 || stage > 7) return;
    kept[stage] = on ? 1 : 0;
    g_RenderStateCache.SetSamplerState(stage, firstKind, value);
    g_RenderStateCache.SetSamplerState(stage, secondKind, value);
}
}  // namespace

void GR_D3D_SetTextureInterpolationExt(int stage, bool on) {
    SetStageSwitch(g_RenderStateCache.settings.textureInterpolation, stage, on, SS_MAGFILTER, SS_MINFILTER,
                   on ? 1 : 0);
}

void GR_D3D_SetTextureRepeatExt(int stage, bool on) {
    // The address states count the other way round from the switch: repeat on writes 0, off writes
    // 1.
    SetStageSwitch(g_RenderStateCache.settings.textureRepeat, stage, on, SS_ADDRESSU, SS_ADDRESSV, on ? 0 : 1);
}

void GR_D3D_SetTextureInterpolation(bool on) {
    for (int s = 0; s < 8; ++s) GR_D3D_SetTextureInterpolationExt(s, on);
}

void GR_D3D_SetTextureRepeat(bool on) {
    for (int s = 0; s < 8; ++s) GR_D3D_SetTextureRepeatExt(s, on);
}

// Stage 0 answers for all stages, so a change made to another stage alone does not show here.
bool GR_D3D_GetTextureInterpolation() { return g_RenderStateCache.settings.textureInterpolation[0] != 0; }
bool GR_D3D_GetTextureRepeat() { return g_RenderStateCache.settings.textureRepeat[0] != 0; }
