#include "gfx/batcher.h"

#include "core/console.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/shaders.h"
#include "gfx/state_manager.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

VertexFormatLookup g_VertexFormatLookup = nullptr;
int g_BatchTextureStage = 0;

namespace {
alignas(16) uint8_t g_Memory[kBatchMaxBytes];
int g_Kind = -1;
CTexture* g_Texture = nullptr;
uint32_t g_Layout = 0;
uint32_t g_Stride = 0;
int g_Count = 0;
bool g_NoExtend = true;

constexpr uint32_t kRingCapacity[4] = {0xC000 * 36, 1024 * 36, 1024 * 36, 1024 * 36};
GpuBuffer* g_Ring[4] = {};
int g_RingIndex = 0;
uint32_t g_RingOffset = 0;
// The first ring starts small and grows up to its capacity above when a frame streams more than it holds.
constexpr uint32_t kRingStart = 64 * 1024;
uint32_t g_RingFrameBytes = 0;  // vertex bytes streamed since the frame began

GpuVertexShader* g_VS[SHADER_PAIRS] = {};
GpuPixelShader* g_PS[SHADER_PAIRS][PS_VARIANTS] = {};
GpuInputLayout* g_Layouts[SHADER_PAIRS] = {};
// Built-in shaders tried once on this device: a failed compile is reported once, not at every draw.
bool g_PairTried[SHADER_PAIRS] = {};
bool g_PSTried[SHADER_PAIRS][PS_VARIANTS] = {};

BatchDrawObserver g_Observer = nullptr;
uint64_t g_Draws = 0;
bool g_WhiteShaders = true;

// Whether every vertex of a built-in textured batch has opaque white colour, so that its pixel shader may
// leave out the multiply by the vertex colour (a software rasteriser pays for it at every pixel).
bool AllWhite(const uint8_t* vertices, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t c;
        memcpy(&c, vertices + size_t(i) * sizeof(SVertexTCP) + offsetof(SVertexTCP, colour), sizeof c);
        if (c != 0xFFFFFFFFu) return false;
    }
    return true;
}

void DrawBatch(int kind, uint32_t count, uint32_t offset, uint32_t layout, GpuBuffer* buffer, bool white);

uint32_t StrideOf(uint32_t layout, uint32_t* usage) {
    *usage = 0;
    if (!(layout & kVertexFormatIdBit)) return layout;
    uint32_t stride = 0;
    if (g_VertexFormatLookup && g_VertexFormatLookup(layout, &stride, usage) && stride) return stride;
    MainConsole->Output("Invalid vertex format: 0x%x\n", layout);
    return 1;
}

uint32_t RingSize(int i) { return g_Ring[i] ? g_Ring[i]->desc.byteWidth : 0; }

// Remakes ring i with room for at least `need` bytes (doubling, up to its capacity); false when it
// cannot be made.
bool GrowRing(GpuDevice* dev, int i, uint32_t need) {
    uint32_t size = RingSize(i);
    while (size < need && size < kRingCapacity[i]) size *= 2;
    size = std::min(std::max(size, need), kRingCapacity[i]);
    if (size <= RingSize(i)) return true;
    GpuBufferDesc d = g_Ring[i]->desc;
    d.byteWidth = size;
    GpuBuffer* grown = nullptr;
    GR_D3D_CheckHResult(dev->CreateBuffer(d, nullptr, &grown), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    if (!grown) return false;
    dev->Release(g_Ring[i]);
    g_Ring[i] = grown;
    return true;
}

const char* FileName(const char* path) {
    const char* s = path ? path : "";
    for (const char* p = s; *p; ++p)
        if (*p == '/' || *p == '\\') s = p + 1;
    return s;
}
}  // namespace

void GR_D3D_CheckHResult(int32_t result, const char* call, const char* file, int line) {
    if (result >= 0) return;
    MainConsole->Output("Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s\n", uint32_t(result),
                        call ? call : "", line, FileName(file));
}

void* GR_Batch_Alloc(int kind, CTexture* texture, uint32_t layout, int n) {
    if (n < 0) return nullptr;
    if (g_Kind == kind && g_Texture == texture && g_Layout == layout && !g_NoExtend && !g_RenderStateCache.AnyDirty() &&
        g_Count + n <= kBatchMaxVerts && uint64_t(g_Count + n) * g_Stride <= kBatchMaxBytes) {
        uint8_t* p = g_Memory + size_t(g_Count) * g_Stride;
        g_Count += n;
        return p;
    }
    GR_Batch_Flush();
    uint32_t usage;
    const uint32_t stride = StrideOf(layout, &usage);
    // Wider vertex formats hold fewer vertices: a request the memory cannot hold is refused, never
    // written past the end.
    if (n > kBatchMaxVerts || uint64_t(n) * stride > kBatchMaxBytes) {
        MainConsole->Output("Vertex batch request too large: %d vertices of %u bytes\n", n, stride);
        return nullptr;
    }
    g_Kind = kind;
    g_Texture = texture;
    g_Layout = layout;
    g_Stride = stride;
    g_NoExtend = kind == PRIM_LINESTRIP || kind == PRIM_TRIANGLESTRIP || kind == PRIM_TRIANGLEFAN;
    g_Count = n;
    return g_Memory;
}

void GR_Batch_Unalloc(int n) {
    g_Count -= n;
    if (g_Count < 0) g_Count = 0;
}

void GR_Batch_Reset() {
    g_RingFrameBytes = 0;
    g_Kind = -1;
    g_Count = 0;
    g_NoExtend = true;
}

void GR_Batch_ForgetTexture(CTexture* texture) {
    if (g_Texture == texture) g_Texture = nullptr;
}

const uint8_t* GR_Batch_Memory() { return g_Memory; }
int GR_Batch_Count() { return g_Count; }
int GR_Batch_Kind() { return g_Kind; }
void GR_Batch_SetDrawObserver(BatchDrawObserver observer) { g_Observer = observer; }
uint64_t GR_Batch_DrawCount() { return g_Draws; }

void GR_Batch_Flush() {
    if (g_Kind == -1) {
        g_RenderStateCache.Flush();
        return;
    }
    int kind = g_Kind;
    uint32_t v = uint32_t(g_Count);
    const bool fan = kind == PRIM_TRIANGLEFAN;
    if (fan) {
        kind = PRIM_TRIANGLELIST;
        // A fan of fewer than 3 vertices has no triangle.
        v = g_Count >= 3 ? 3 * uint32_t(g_Count - 2) : 0;
    }
    GpuDevice* dev = GR_D3D_Device;
    const uint32_t stride = g_Stride ? g_Stride : 1;
    const uint32_t bytes = v * stride;
    if (dev && v > 0 && g_Ring[g_RingIndex]) {
        g_RingOffset = (g_RingOffset + stride - 1) / stride * stride;
        g_RingFrameBytes += bytes;
        if (g_RingOffset + bytes > RingSize(g_RingIndex)) {
            // A ring that one frame overruns grows (restarting at its beginning), so that steady frames
            // never wait for the device to let go of a region they used themselves.
            if (RingSize(g_RingIndex) < kRingCapacity[g_RingIndex] &&
                (g_RingFrameBytes > RingSize(g_RingIndex) || bytes > RingSize(g_RingIndex)) &&
                GrowRing(dev, g_RingIndex, std::max(bytes, g_RingFrameBytes))) {
                g_RingOffset = 0;
            }
        }
        if (g_RingOffset + bytes > RingSize(g_RingIndex)) {
            const int start = g_RingIndex;
            g_RingOffset = 0;
            do {
                g_RingIndex = (g_RingIndex + 1) & 3;
                if (bytes > RingSize(g_RingIndex) && RingSize(g_RingIndex) < kRingCapacity[g_RingIndex])
                    GrowRing(dev, g_RingIndex, bytes);
            } while (bytes > RingSize(g_RingIndex) && g_RingIndex != start);
            if (bytes > RingSize(g_RingIndex)) return;
        }
        GpuBuffer* buf = g_Ring[g_RingIndex];
        GpuMapped m;
        GR_D3D_CheckHResult(dev->Map(buf, g_RingOffset == 0 ? GpuMap::WriteDiscard : GpuMap::WriteNoOverwrite, &m),
                            "Map", __FILE__, __LINE__);
        if (m.data) {
            uint8_t* dst = static_cast<uint8_t*>(m.data) + g_RingOffset;
            if (fan) {
                for (int i = 1; i + 1 < g_Count; ++i) {
                    memcpy(dst, g_Memory, stride);
                    memcpy(dst + stride, g_Memory + size_t(i) * stride, size_t(stride) * 2);
                    dst += size_t(stride) * 3;
                }
            } else {
                memcpy(dst, g_Memory, bytes);
            }
            if (g_Observer)
                g_Observer(BatchDraw{kind, v, stride, g_Texture, static_cast<uint8_t*>(m.data) + g_RingOffset});
            dev->Unmap(buf);
            GR_D3D_SetTexture(g_BatchTextureStage, g_Texture);
            const bool white = g_WhiteShaders && g_Layout == sizeof(SVertexTCP) && AllWhite(g_Memory, g_Count);
            DrawBatch(kind, v, g_RingOffset, g_Layout, buf, white);
        }
    } else if (!dev && g_Observer && v > 0 && !fan) {
        g_Observer(BatchDraw{kind, v, stride, g_Texture, g_Memory});
    }
    g_Kind = -1;
    g_NoExtend = true;
    g_RingOffset += bytes;
    g_Count = 0;
    ++g_Draws;
    g_RenderStateCache.Flush();
}

void GR_Batch_AllowWhiteShaders(bool allowed) { g_WhiteShaders = allowed; }

void GR_Batch_Draw(int kind, uint32_t count, uint32_t offset, uint32_t layout, GpuBuffer* buffer) {
    DrawBatch(kind, count, offset, layout, buffer, false);
}

namespace {
// The vertex shader and input layout of a built-in pair, made at their first use; false when they
// cannot be made.
bool EnsurePair(GpuDevice* dev, int p) {
    if (g_Layouts[p] || g_PairTried[p]) return g_Layouts[p] != nullptr;
    g_PairTried[p] = true;
    if (!g_VS[p]) {
        const char* vs = BuiltInShader_VertexSource(p);
        GR_D3D_CheckHResult(dev->CreateVertexShader(vs, strlen(vs), &g_VS[p]), "", __FILE__, __LINE__);
        if (!g_VS[p]) return false;
    }
    uint32_t n;
    const GpuInputElement* e = BuiltInShader_InputElements(p, &n);
    GR_D3D_CheckHResult(dev->CreateInputLayout(e, n, g_VS[p], &g_Layouts[p]), "GR_D3D_Device->CreateInputLayout",
                        __FILE__, __LINE__);
    return g_Layouts[p] != nullptr;
}

GpuPixelShader* EnsurePixelShader(GpuDevice* dev, int p, int k) {
    if (!g_PS[p][k] && !g_PSTried[p][k]) {
        g_PSTried[p][k] = true;
        const char* ps = BuiltInShader_PixelSource(p, k);
        GR_D3D_CheckHResult(dev->CreatePixelShader(ps, strlen(ps), &g_PS[p][k]), "", __FILE__, __LINE__);
    }
    return g_PS[p][k];
}

void DrawBatch(int kind, uint32_t count, uint32_t offset, uint32_t layout, GpuBuffer* buffer, bool white) {
    GpuDevice* dev = GR_D3D_Device;
    if (!dev) return;
    uint32_t usage;
    const uint32_t stride = StrideOf(layout, &usage);
    int pair = -1;
    if (layout & kVertexFormatIdBit) {
        if (usage == 6) pair = SHADER_UNTEXTURED;
        else if (usage == 22) pair = SHADER_TEXTURED;
        else if (usage == 30) pair = g_StateManager.lightingMirror ? SHADER_LIT_3D : SHADER_UNLIT_3D;
    } else if (stride == 16) pair = SHADER_UNTEXTURED;
    else if (stride == 24) pair = SHADER_TEXTURED;
    else if (stride == 36) pair = g_StateManager.lightingMirror ? SHADER_LIT_3D : SHADER_UNLIT_3D;
    // Vertex formats made by scripts get their layouts with user shaders; the built-in ones only match
    // their own strides.
    GpuInputLayout* il =
        pair >= 0 && !(layout & kVertexFormatIdBit) && EnsurePair(dev, pair) ? g_Layouts[pair] : nullptr;
    if (!il) {
        MainConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    dev->IASetVertexBuffer(buffer, stride, offset);
    GpuTopology topo = kind == 2 ? GpuTopology::LineList : kind == 3 ? GpuTopology::LineStrip
                     : kind == 4 ? GpuTopology::TriangleList : kind == 5 ? GpuTopology::TriangleStrip
                                 : GpuTopology::PointList;
    dev->IASetPrimitiveTopology(topo);
    dev->IASetInputLayout(il);
    dev->VSSetShader(g_VS[pair]);
    const D3DStateBlock& b = g_StateManager.block;
    const int variant = (b.alphatestenable ? PS_ALPHATEST : 0) | (b.fogenable ? PS_FOG : 0) |
                        (white && pair == SHADER_TEXTURED ? PS_WHITE : 0);
    dev->PSSetShader(EnsurePixelShader(dev, pair, variant));
    if (b.ztestenable || b.stencilenable) GR_D3D_EnsureTargetDepth();
    g_StateManager.Apply(true);
    dev->Draw(count, 0);
}
}  // namespace

void GR_D3D_GetMatrix(int kind, SMatrix* out) {
    if (kind >= 0 && kind < 5) *out = GR_D3D_Matrices[kind];
}

namespace {
// A matrix given equal to the one in force changes nothing: setting it flushes no batch and uploads no
// constants (the debug overlay and the present set the same view every frame).
bool Unchanged(const SMatrix* m, int kind) { return !m || memcmp(m, &GR_D3D_Matrices[kind], sizeof(SMatrix)) == 0; }
}  // namespace

void GR_D3D_SetMatrices(const SMatrix* world, const SMatrix* view, const SMatrix* projection) {
    if (!GR_D3D_Device) return;
    if (Unchanged(world, MATRIX_WORLD) && Unchanged(view, MATRIX_VIEW) && Unchanged(projection, MATRIX_PROJECTION)) return;
    GR_Batch_Flush();
    if (world) GR_D3D_Matrices[MATRIX_WORLD] = *world;
    if (view) GR_D3D_Matrices[MATRIX_VIEW] = *view;
    if (projection) GR_D3D_Matrices[MATRIX_PROJECTION] = *projection;
    if (view || world)
        Matrix_Multiply(&GR_D3D_Matrices[MATRIX_WORLD_VIEW], &GR_D3D_Matrices[MATRIX_WORLD], &GR_D3D_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(&GR_D3D_Matrices[MATRIX_WORLD_VIEW_PROJECTION], &GR_D3D_Matrices[MATRIX_WORLD_VIEW],
                    &GR_D3D_Matrices[MATRIX_PROJECTION]);
    g_StateManager.dirty |= SM_DIRTY_MVP;
}

void GR_D3D_SetMatrix(int kind, const SMatrix& m) {
    if (!GR_D3D_Device || kind < 0 || kind > 2 || Unchanged(&m, kind)) return;
    GR_Batch_Flush();
    GR_D3D_Matrices[kind] = m;
    Matrix_Multiply(&GR_D3D_Matrices[MATRIX_WORLD_VIEW], &GR_D3D_Matrices[MATRIX_WORLD], &GR_D3D_Matrices[MATRIX_VIEW]);
    Matrix_Multiply(&GR_D3D_Matrices[MATRIX_WORLD_VIEW_PROJECTION], &GR_D3D_Matrices[MATRIX_WORLD_VIEW],
                    &GR_D3D_Matrices[MATRIX_PROJECTION]);
    g_StateManager.dirty |= SM_DIRTY_MVP;
}

namespace {
void DrawClearQuad(uint32_t colour, float depth) {
    auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(PRIM_TRIANGLESTRIP, nullptr, 16, 4));
    if (!v) return;
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) v[i] = SVertexPC{xy[i][0], xy[i][1], depth, colour};
    GR_Batch_Flush();
}
}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    GpuDevice* dev = GR_D3D_Device;
    if (!dev || flags == 0) return;
    (void)stencil;
    GR_Batch_Flush();
    CTexture* targets[4];
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (CTexture* t = GR_D3D_RenderTarget(i)) {
            GR_D3D_EnsureDeviceTexture(t, false, -1);
            targets[n++] = t;
        }
    int32_t tw = n ? targets[0]->width : g_Display.targetWidth, th = n ? targets[0]->height : g_Display.targetHeight;
    const int32_t* vp = GR_Viewport;
    if (vp[0] == 0 && vp[1] == 0 && vp[2] == tw && vp[3] == th) {
        StateManager_SaveBlock();
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        if (flags & 1) {
            if (n == 0) dev->ClearRenderTarget(dev->BackBuffer(), rgba);
            for (int i = 0; i < n; ++i)
                if (CTextureDevice* r = targets[i]->device)
                    dev->ClearRenderTarget(r->msaa ? r->msaa : r->texture, rgba);
        }
        CTexture* owner = n ? targets[0] : nullptr;
        if ((flags & 2) && owner && owner->device && owner->device->depth)
            dev->ClearDepthStencil(owner->device->depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, depth, 0);
        StateManager_RestoreBlock();
        return;
    }
    SMatrix saved[3], id;
    Matrix_BuildIdentity(&id);
    for (int k = 0; k < 3; ++k) {
        GR_D3D_GetMatrix(k, &saved[k]);
        GR_D3D_SetMatrix(k, id);
    }
    StateManager_SaveBlock();
    GR_D3D_SetRenderState(RS_CULLMODE, 0);
    GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 0);
    GR_D3D_SetRenderState(RS_BLENDENABLE, 0);
    GR_D3D_SetRenderState(RS_COLORWRITEENABLE, (flags & 1) ? 15 : 0);
    if (flags & 2) {
        GR_D3D_SetRenderState(RS_ZTESTENABLE, 1);
        GR_D3D_SetRenderState(RS_ZFUNC, 8);
        GR_D3D_SetRenderState(RS_ZWRITEENABLE, 1);
    } else {
        GR_D3D_SetRenderState(RS_ZTESTENABLE, 0);
    }
    if (n > 1) {
        GR_D3D_PushRenderTargets();
        for (int i = 0; i < n; ++i) {
            GR_D3D_SetRenderTarget(0, targets[i]);
            DrawClearQuad(colour, depth);
        }
        GR_D3D_PopRenderTargets();
    } else {
        DrawClearQuad(colour, depth);
    }
    for (int k = 0; k < 3; ++k) GR_D3D_SetMatrix(k, saved[k]);
    StateManager_RestoreBlock();
}

bool GR_D3D_CreateBuiltInShaders() {
    GR_D3D_ReleaseBatchObjects();
    GpuDevice* dev = GR_D3D_Device;
    if (!dev) return false;
    g_RingIndex = 0;
    g_RingOffset = 0;
    for (int i = 0; i < 4; ++i) {
        GpuBufferDesc d;
        d.byteWidth = std::min(kRingCapacity[i], kRingStart);
        d.usage = GpuUsage::Dynamic;
        d.bindFlags = GPU_BIND_VERTEX_BUFFER;
        d.cpuAccess = GPU_CPU_WRITE;
        GR_D3D_CheckHResult(dev->CreateBuffer(d, nullptr, &g_Ring[i]), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    }
    // The shaders are compiled when a draw first needs them (EnsurePair, EnsurePixelShader): most games
    // use two of the four pairs and few of the variants, and a software rasteriser's compiler is a large
    // part of start-up.
    return true;
}

void GR_D3D_ReleaseBatchObjects() {
    if (GpuDevice* dev = GR_D3D_Device) {
        for (auto& b : g_Ring) dev->Release(b);
        for (int p = 0; p < SHADER_PAIRS; ++p) {
            dev->Release(g_Layouts[p]);
            dev->Release(g_VS[p]);
            for (auto& ps : g_PS[p]) dev->Release(ps);
        }
    }
    GR_D3D_ForgetBatchObjects();
}

void GR_D3D_ForgetBatchObjects() {
    for (auto& b : g_Ring) b = nullptr;
    for (int p = 0; p < SHADER_PAIRS; ++p) {
        g_Layouts[p] = nullptr;
        g_VS[p] = nullptr;
        g_PairTried[p] = false;
        for (auto& ps : g_PS[p]) ps = nullptr;
        for (bool& tried : g_PSTried[p]) tried = false;
    }
}
