#include "gfx/batcher.h"

#include "core/console.h"
#include "core/profiler.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/render_state.h"
#include "gfx/shader_assets.h"
#include "gfx/shader_programs.h"
#include "gfx/shaders.h"
#include "gfx/state_manager.h"
#include "gfx/textures.h"
#include "gfx/vertex_formats.h"
#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kRingCapacity[4] = {0xC000 * 36, 1024 * 36, 1024 * 36, 1024 * 36};
// The first ring starts small and grows up to its capacity above when a frame streams more than it holds.
constexpr uint32_t kRingStart = 64 * 1024;
// Once the draws since the last hand-over reach this many vertices, the device's queue is handed over
// (flushed): a software rasteriser then draws them while the rest of the frame is made, instead of
// starting on the whole frame at its end. Fewer wait for more, as each hand-over wakes its threads.
constexpr uint32_t kHandOverVertices = kBatchMaxVerts / 2;

// The batch being filled, the vertex rings it is written into, the built-in shaders of this device and
// the draw observer.
struct BatchState {
    alignas(16) uint8_t memory[kBatchMaxBytes];
    // Where the open batch's vertices are written: the memory above, or straight into the mapped vertex
    // ring at ringOffset (so the flush draws them where they lie instead of copying them there), with
    // `room` bytes before the ring's end. A batch that outgrows that room moves into the memory above.
    uint8_t* base = memory;
    bool direct = false;
    uint32_t room = kBatchMaxBytes;
    // How many of the open batch's vertices their writer gave as opaque white.
    int whiteCount = 0;
    int kind = -1;
    CTexture* texture = nullptr;
    uint32_t layout = 0;
    uint32_t stride = 0;
    int count = 0;
    bool noExtend = true;

    GpuBuffer* ring[4] = {};
    int ringIndex = 0;
    uint32_t ringOffset = 0;
    uint32_t ringFrameBytes = 0;  // vertex bytes streamed since the frame began
    // The ring's current region holds nothing the device still reads (just made, or just moved on to
    // between frames): its first map needs no discard.
    bool ringFresh = false;
    uint32_t sinceHandOver = 0;  // vertices drawn since the device's queue was last handed over

    GpuVertexShader* vs[SHADER_PAIRS] = {};
    GpuPixelShader* ps[SHADER_PAIRS][PS_VARIANTS] = {};
    GpuInputLayout* layouts[SHADER_PAIRS] = {};
    // Built-in shaders tried once on this device: a failed compile is reported once, not at every draw.
    bool pairTried[SHADER_PAIRS] = {};
    bool psTried[SHADER_PAIRS][PS_VARIANTS] = {};

    BatchDrawObserver observer = nullptr;
    uint64_t draws = 0;
    bool whiteShaders = true;
    int textureStage = 0;
    // Input layouts of script-made vertex formats for the built-in vertex shaders, made at their first
    // draw (a failed one is kept as null, so it is tried once).
    struct FormatLayout {
        int pair;
        uint32_t format;
        GpuInputLayout* layout;
    };
    std::vector<FormatLayout> formatLayouts;

    // Every member but the batch memory back to its start value (the device's objects are forgotten,
    // not released).
    void Reset() {
        base = memory;
        direct = false;
        room = kBatchMaxBytes;
        whiteCount = 0;
        kind = -1;
        texture = nullptr;
        layout = stride = 0;
        count = 0;
        noExtend = true;
        for (GpuBuffer*& b : ring) b = nullptr;
        ringIndex = 0;
        ringOffset = 0;
        ringFrameBytes = 0;
        ringFresh = false;
        sinceHandOver = 0;
        for (int p = 0; p < SHADER_PAIRS; ++p) {
            vs[p] = nullptr;
            layouts[p] = nullptr;
            pairTried[p] = false;
            for (int v = 0; v < PS_VARIANTS; ++v) {
                ps[p][v] = nullptr;
                psTried[p][v] = false;
            }
        }
        observer = nullptr;
        draws = 0;
        whiteShaders = true;
        textureStage = 0;
        formatLayouts.clear();
    }
};
BatchState g_Batch;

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
    if (const CVertexFormat* f = VertexFormat_Find(int32_t(layout)); f && f->stride > 0) {
        *usage = f->usageMask;
        return uint32_t(f->stride);
    }
    MainConsole()->Output("Invalid vertex format: 0x%x\n", layout);
    return 1;
}

uint32_t RingSize(int i) { return g_Batch.ring[i] ? g_Batch.ring[i]->desc.byteWidth : 0; }

// Remakes ring i with room for at least `need` bytes (doubling, up to its capacity); false when it
// cannot be made.
bool GrowRing(GpuDevice* dev, int i, uint32_t need) {
    uint32_t size = RingSize(i);
    while (size < need && size < kRingCapacity[i]) size *= 2;
    size = std::min(std::max(size, need), kRingCapacity[i]);
    if (size <= RingSize(i)) return true;
    GpuBufferDesc d = g_Batch.ring[i]->desc;
    d.byteWidth = size;
    GpuBuffer* grown = nullptr;
    GR_D3D_CheckHResult(dev->CreateBuffer(d, nullptr, &grown), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    if (!grown) return false;
    dev->Release(g_Batch.ring[i]);
    g_Batch.ring[i] = grown;
    if (i == g_Batch.ringIndex) g_Batch.ringFresh = true;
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
    MainConsole()->Output("Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s\n", uint32_t(result),
                        call ? call : "", line, FileName(file));
}

namespace {
// Moves the open batch out of the vertex ring into the batch memory and unmaps the ring (not when the
// device is already gone). Nothing was drawn from that region, so the ring's offset stays.
void LeaveRing() {
    BatchState& b = g_Batch;
    if (!b.direct) return;
    memcpy(b.memory, b.base, size_t(b.count) * b.stride);
    if (GpuDevice* dev = GR_D3D_Device()) dev->Unmap(b.ring[b.ringIndex]);
    b.base = b.memory;
    b.direct = false;
    b.room = kBatchMaxBytes;
}

// Opens the new batch in the vertex ring when the ring's current region has room for its first `need`
// bytes; otherwise it stays in the batch memory and its flush moves the ring on or grows it as before.
void EnterRing(GpuDevice* dev, uint32_t need) {
    BatchState& b = g_Batch;
    GpuBuffer* buf = b.ring[b.ringIndex];
    if (!dev || !buf) return;
    const uint32_t stride = b.stride;
    const uint32_t offset = (b.ringOffset + stride - 1) / stride * stride;
    const uint32_t size = RingSize(b.ringIndex);
    if (offset > size || size - offset < need) return;
    GpuMapped m;
    const GpuMap mode = offset == 0 && !b.ringFresh ? GpuMap::WriteDiscard : GpuMap::WriteNoOverwrite;
    GR_D3D_CheckHResult(dev->Map(buf, mode, &m), "Map", __FILE__, __LINE__);
    if (!m.data) return;
    // A region just discarded holds nothing the device reads until this batch is drawn.
    if (offset == 0) b.ringFresh = true;
    b.ringOffset = offset;
    b.base = static_cast<uint8_t*>(m.data) + offset;
    b.direct = true;
    b.room = std::min(kBatchMaxBytes, size - offset);
}

// Whether n more vertices of this kind, texture and layout extend the open batch within `room` bytes.
inline bool Extends(const BatchState& b, int kind, CTexture* texture, uint32_t layout, int n, uint32_t room) {
    return b.kind == kind && b.texture == texture && b.layout == layout && !b.noExtend &&
           !GR_RS_AnyDirty() && n >= 0 && b.count + n <= kBatchMaxVerts &&
           uint64_t(b.count + n) * b.stride <= room;
}

// GR_Batch_Alloc past its common case: a batch that leaves the ring, or a new batch.
[[gnu::noinline]] void* AllocSlow(int kind, CTexture* texture, uint32_t layout, int n, bool white) {
    if (n < 0) return nullptr;
    BatchState& b = g_Batch;
    if (Extends(b, kind, texture, layout, n, kBatchMaxBytes)) {
        // A batch in the ring that reaches the ring's end continues in the batch memory.
        LeaveRing();
        uint8_t* p = b.base + size_t(b.count) * b.stride;
        b.count += n;
        if (white) b.whiteCount += n;
        return p;
    }
    GR_Batch_Flush();
    uint32_t usage;
    const uint32_t stride = StrideOf(layout, &usage);
    // Wider vertex formats hold fewer vertices: a request the memory cannot hold is refused, never
    // written past the end.
    if (n > kBatchMaxVerts || uint64_t(n) * stride > kBatchMaxBytes) {
        MainConsole()->Output("Vertex batch request too large: %d vertices of %u bytes\n", n, stride);
        return nullptr;
    }
    b.kind = kind;
    b.texture = texture;
    b.layout = layout;
    b.stride = stride;
    b.noExtend = kind == PRIM_LINESTRIP || kind == PRIM_TRIANGLESTRIP || kind == PRIM_TRIANGLEFAN;
    b.count = n;
    b.whiteCount = white ? n : 0;
    // Fans are expanded into lists on their way to the ring: they are written to the batch memory.
    if (kind != PRIM_TRIANGLEFAN) EnterRing(GR_D3D_Device(), uint32_t(n) * stride);
    return b.base;
}
}  // namespace

void* GR_Batch_Alloc(int kind, CTexture* texture, uint32_t layout, int n, bool white) {
    BatchState& b = g_Batch;
    if (Extends(b, kind, texture, layout, n, b.room)) {
        uint8_t* p = b.base + size_t(b.count) * b.stride;
        b.count += n;
        if (white) b.whiteCount += n;
        return p;
    }
    return AllocSlow(kind, texture, layout, n, white);
}

void GR_Batch_Unalloc(int n) {
    const bool allWhite = g_Batch.whiteCount >= g_Batch.count;
    g_Batch.count -= n;
    if (g_Batch.count < 0) g_Batch.count = 0;
    g_Batch.whiteCount = allWhite ? g_Batch.count : 0;
}

int GR_Batch_TextureStage() { return g_Batch.textureStage; }
void GR_Batch_SetTextureStage(int stage) { g_Batch.textureStage = stage; }
void GR_Batch_ResetState() { g_Batch.Reset(); }

void GR_Batch_Reset() {
    // A frame like this one that would not fit in what is left of the ring moves it on now, between
    // frames: a discard in the middle of a frame fences, and so hands the device, the frame's drawing
    // half-way, and the rest of the frame is drawn as a second pass over the same target.
    BatchState& b = g_Batch;
    GpuDevice* dev = GR_D3D_Device();
    if (b.direct) {
        b.count = 0;
        LeaveRing();
    }
    if (dev && b.ring[b.ringIndex] && b.ringFrameBytes > 0 && !b.ringFresh &&
        b.ringOffset + b.ringFrameBytes > RingSize(b.ringIndex) && b.ringFrameBytes <= RingSize(b.ringIndex)) {
        GpuMapped m;
        GR_D3D_CheckHResult(dev->Map(b.ring[b.ringIndex], GpuMap::WriteDiscard, &m), "Map", __FILE__, __LINE__);
        if (m.data) {
            dev->Unmap(b.ring[b.ringIndex]);
            b.ringOffset = 0;
            b.ringFresh = true;
        }
    }
    g_Batch.ringFrameBytes = 0;
    g_Batch.sinceHandOver = 0;  // the frame's end hands everything over
    g_Batch.kind = -1;
    g_Batch.count = 0;
    g_Batch.whiteCount = 0;
    g_Batch.noExtend = true;
}

void GR_Batch_ForgetTexture(CTexture* texture) {
    if (g_Batch.texture == texture) g_Batch.texture = nullptr;
}

const uint8_t* GR_Batch_Memory() { return g_Batch.base; }
int GR_Batch_Count() { return g_Batch.count; }
int GR_Batch_Kind() { return g_Batch.kind; }
void GR_Batch_SetDrawObserver(BatchDrawObserver observer) { g_Batch.observer = observer; }
uint64_t GR_Batch_DrawCount() { return g_Batch.draws; }

void GR_Batch_Flush() {
    ProfilerScope marker(PM_GraphicsFlush);
    if (g_Batch.kind == -1) {
        GR_RS_Flush();
        return;
    }
    int kind = g_Batch.kind;
    uint32_t v = uint32_t(g_Batch.count);
    const bool fan = kind == PRIM_TRIANGLEFAN;
    if (fan) {
        kind = PRIM_TRIANGLELIST;
        // A fan of fewer than 3 vertices has no triangle.
        v = g_Batch.count >= 3 ? 3 * uint32_t(g_Batch.count - 2) : 0;
    }
    GpuDevice* dev = GR_D3D_Device();
    const uint32_t stride = g_Batch.stride ? g_Batch.stride : 1;
    const uint32_t bytes = v * stride;
    if (g_Batch.direct) {
        // The vertices already lie in the ring where the device reads them.
        BatchState& b = g_Batch;
        GpuBuffer* buf = b.ring[b.ringIndex];
        b.ringFrameBytes += bytes;
        if (b.observer && v > 0) b.observer(BatchDraw{kind, v, stride, b.texture, b.base});
        const bool white = b.whiteShaders && b.layout == sizeof(SVertexTCP) && b.whiteCount >= b.count;
        if (dev) dev->Unmap(buf);
        b.base = b.memory;
        b.direct = false;
        b.room = kBatchMaxBytes;
        if (dev && v > 0) {
            GR_D3D_SetTexture(b.textureStage, b.texture);
            DrawBatch(kind, v, b.ringOffset, b.layout, buf, white);
            b.ringFresh = false;
        }
    } else if (dev && v > 0 && g_Batch.ring[g_Batch.ringIndex]) {
        g_Batch.ringOffset = (g_Batch.ringOffset + stride - 1) / stride * stride;
        g_Batch.ringFrameBytes += bytes;
        if (g_Batch.ringOffset + bytes > RingSize(g_Batch.ringIndex)) {
            // A ring that one frame overruns grows (restarting at its beginning), so that steady frames
            // never wait for the device to let go of a region they used themselves.
            if (RingSize(g_Batch.ringIndex) < kRingCapacity[g_Batch.ringIndex] &&
                (g_Batch.ringFrameBytes > RingSize(g_Batch.ringIndex) || bytes > RingSize(g_Batch.ringIndex)) &&
                GrowRing(dev, g_Batch.ringIndex, std::max(bytes, g_Batch.ringFrameBytes))) {
                g_Batch.ringOffset = 0;
            }
        }
        if (g_Batch.ringOffset + bytes > RingSize(g_Batch.ringIndex)) {
            const int start = g_Batch.ringIndex;
            g_Batch.ringOffset = 0;
            g_Batch.ringFresh = false;
            do {
                g_Batch.ringIndex = (g_Batch.ringIndex + 1) & 3;
                if (bytes > RingSize(g_Batch.ringIndex) && RingSize(g_Batch.ringIndex) < kRingCapacity[g_Batch.ringIndex])
                    GrowRing(dev, g_Batch.ringIndex, bytes);
            } while (bytes > RingSize(g_Batch.ringIndex) && g_Batch.ringIndex != start);
            if (bytes > RingSize(g_Batch.ringIndex)) return;
        }
        GpuBuffer* buf = g_Batch.ring[g_Batch.ringIndex];
        GpuMapped m;
        const GpuMap mode =
            g_Batch.ringOffset == 0 && !g_Batch.ringFresh ? GpuMap::WriteDiscard : GpuMap::WriteNoOverwrite;
        GR_D3D_CheckHResult(dev->Map(buf, mode, &m), "Map", __FILE__, __LINE__);
        g_Batch.ringFresh = false;
        if (m.data) {
            uint8_t* dst = static_cast<uint8_t*>(m.data) + g_Batch.ringOffset;
            if (fan) {
                for (int i = 1; i + 1 < g_Batch.count; ++i) {
                    memcpy(dst, g_Batch.memory, stride);
                    memcpy(dst + stride, g_Batch.memory + size_t(i) * stride, size_t(stride) * 2);
                    dst += size_t(stride) * 3;
                }
            } else {
                memcpy(dst, g_Batch.memory, bytes);
            }
            if (g_Batch.observer)
                g_Batch.observer(
                    BatchDraw{kind, v, stride, g_Batch.texture, static_cast<uint8_t*>(m.data) + g_Batch.ringOffset});
            dev->Unmap(buf);
            GR_D3D_SetTexture(g_Batch.textureStage, g_Batch.texture);
            const bool white = g_Batch.whiteShaders && g_Batch.layout == sizeof(SVertexTCP) &&
                               (g_Batch.whiteCount >= g_Batch.count || AllWhite(g_Batch.memory, g_Batch.count));
            DrawBatch(kind, v, g_Batch.ringOffset, g_Batch.layout, buf, white);
        }
    } else if (!dev && g_Batch.observer && v > 0 && !fan) {
        g_Batch.observer(BatchDraw{kind, v, stride, g_Batch.texture, g_Batch.memory});
    }
    g_Batch.kind = -1;
    g_Batch.noExtend = true;
    g_Batch.ringOffset += bytes;
    g_Batch.count = 0;
    g_Batch.whiteCount = 0;
    ++g_Batch.draws;
    GR_RS_Flush();
}

void GR_Batch_AllowWhiteShaders(bool allowed) { g_Batch.whiteShaders = allowed; }

void GR_Batch_Draw(int kind, uint32_t count, uint32_t offset, uint32_t layout, GpuBuffer* buffer) {
    DrawBatch(kind, count, offset, layout, buffer, false);
}

namespace {
// The vertex shader and input layout of a built-in pair, made at their first use; false when they
// cannot be made.
bool EnsurePair(GpuDevice* dev, int p) {
    if (g_Batch.layouts[p] || g_Batch.pairTried[p]) return g_Batch.layouts[p] != nullptr;
    g_Batch.pairTried[p] = true;
    if (!g_Batch.vs[p]) {
        const char* vs = BuiltInShader_VertexSource(p);
        GR_D3D_CheckHResult(dev->CreateVertexShader(vs, strlen(vs), &g_Batch.vs[p]), "", __FILE__, __LINE__);
        if (!g_Batch.vs[p]) return false;
    }
    uint32_t n;
    const GpuInputElement* e = BuiltInShader_InputElements(p, &n);
    GR_D3D_CheckHResult(dev->CreateInputLayout(e, n, g_Batch.vs[p], &g_Batch.layouts[p]),
                        "GR_D3D_Device->CreateInputLayout", __FILE__, __LINE__);
    return g_Batch.layouts[p] != nullptr;
}

// The input layout of a script-made vertex format for a built-in pair's vertex shader.
GpuInputLayout* FormatLayout(GpuDevice* dev, int pair, uint32_t format) {
    for (const BatchState::FormatLayout& f : g_Batch.formatLayouts)
        if (f.pair == pair && f.format == format) return f.layout;
    GpuInputLayout* il = nullptr;
    if (const CVertexFormat* f = VertexFormat_Find(int32_t(format)); f && !f->inputElements.empty())
        dev->CreateInputLayout(f->inputElements.data(), uint32_t(f->inputElements.size()), g_Batch.vs[pair], &il);
    g_Batch.formatLayouts.push_back({pair, format, il});
    return il;
}

GpuPixelShader* EnsurePixelShader(GpuDevice* dev, int p, int k) {
    if (!g_Batch.ps[p][k] && !g_Batch.psTried[p][k]) {
        g_Batch.psTried[p][k] = true;
        const char* ps = BuiltInShader_PixelSource(p, k);
        GR_D3D_CheckHResult(dev->CreatePixelShader(ps, strlen(ps), &g_Batch.ps[p][k]), "", __FILE__, __LINE__);
    }
    return g_Batch.ps[p][k];
}

void HandOver(GpuDevice* dev, uint32_t count) {
    g_Batch.sinceHandOver += count;
    if (g_Batch.sinceHandOver < kHandOverVertices) return;
    g_Batch.sinceHandOver = 0;
    dev->Flush();
}

void DrawBatch(int kind, uint32_t count, uint32_t offset, uint32_t layout, GpuBuffer* buffer, bool white) {
    GpuDevice* dev = GR_D3D_Device();
    if (!dev) return;
    GR_D3D_MakeDeferredCopy();
    uint32_t usage;
    const uint32_t stride = StrideOf(layout, &usage);
    const GpuTopology topo = kind == 2 ? GpuTopology::LineList : kind == 3 ? GpuTopology::LineStrip
                           : kind == 4 ? GpuTopology::TriangleList : kind == 5 ? GpuTopology::TriangleStrip
                                       : GpuTopology::PointList;
    if (SShaderProgram* program = Shader_CurrentProgram()) {
        // A user shader draws with its own program and the input layout it has for these vertices.
        GpuInputLayout* il = ShaderProgram_GetInputLayout(program, layout);
        if (!il) return;
        dev->IASetVertexBuffer(buffer, stride, offset);
        dev->IASetPrimitiveTopology(topo);
        dev->IASetInputLayout(il);
        dev->VSSetShader(program->vs);
        dev->PSSetShader(program->ps);
        if (GR_StateManager().block.ztestenable || GR_StateManager().block.stencilenable) GR_D3D_EnsureTargetDepth();
        StateManager_Apply(false);
        ShaderProgram_Bind(program);
        dev->Draw(count, 0);
        HandOver(dev, count);
        return;
    }
    int pair = -1;
    if (layout & kVertexFormatIdBit) {
        if (usage == 6) pair = SHADER_UNTEXTURED;
        else if (usage == 22) pair = SHADER_TEXTURED;
        else if (usage == 30) pair = GR_StateManager().lightingMirror ? SHADER_LIT_3D : SHADER_UNLIT_3D;
    } else if (stride == 16) pair = SHADER_UNTEXTURED;
    else if (stride == 24) pair = SHADER_TEXTURED;
    else if (stride == 36) pair = GR_StateManager().lightingMirror ? SHADER_LIT_3D : SHADER_UNLIT_3D;
    GpuInputLayout* il = nullptr;
    if (pair >= 0 && EnsurePair(dev, pair))
        il = (layout & kVertexFormatIdBit) ? FormatLayout(dev, pair, layout) : g_Batch.layouts[pair];
    if (!il) {
        MainConsole()->Output("Draw failed due to invalid input layout\n");
        return;
    }
    dev->IASetVertexBuffer(buffer, stride, offset);
    dev->IASetPrimitiveTopology(topo);
    dev->IASetInputLayout(il);
    dev->VSSetShader(g_Batch.vs[pair]);
    const D3DStateBlock& b = GR_StateManager().block;
    // With no texture on the stage the textured shaders sample, they would multiply by the white one
    // bound in its place: the untextured pixel shader gives the same colours without the sampling, which a
    // software rasteriser pays for at every pixel.
    const bool untextured = pair == SHADER_UNTEXTURED || GR_D3D_StageSamplesWhite(0);
    const int variant = (b.alphatestenable ? PS_ALPHATEST : 0) | (b.fogenable ? PS_FOG : 0) |
                        (white && pair == SHADER_TEXTURED && !untextured ? PS_WHITE : 0);
    dev->PSSetShader(EnsurePixelShader(dev, untextured ? int(SHADER_UNTEXTURED) : pair, variant));
    if (b.ztestenable || b.stencilenable) GR_D3D_EnsureTargetDepth();
    StateManager_Apply(true);
    dev->Draw(count, 0);
    HandOver(dev, count);
}
}  // namespace

void GR_D3D_GetMatrix(int kind, SMatrix* out) {
    if (kind >= 0 && kind < 5) *out = GR_StateManager().matrices[kind];
}

namespace {
// A matrix given equal to the one in force changes nothing: setting it flushes no batch and uploads no
// constants (the debug overlay and the present set the same view every frame).
bool Unchanged(const SMatrix* m, int kind) { return !m || memcmp(m, &GR_StateManager().matrices[kind], sizeof(SMatrix)) == 0; }
}  // namespace

void GR_D3D_SetMatrices(const SMatrix* world, const SMatrix* view, const SMatrix* projection) {
    if (!GR_D3D_Device()) return;
    if (Unchanged(world, MATRIX_WORLD) && Unchanged(view, MATRIX_VIEW) && Unchanged(projection, MATRIX_PROJECTION)) return;
    GR_Batch_Flush();
    StateManager_SetTransforms(world, view, projection);
    Shader_WriteMatrices();
}

void GR_D3D_SetMatrix(int kind, const SMatrix& m) {
    if (!GR_D3D_Device() || kind < 0 || kind > 2 || Unchanged(&m, kind)) return;
    GR_Batch_Flush();
    // Both products are brought up to date whichever matrix changed.
    StateManager_SetTransforms(kind == MATRIX_WORLD ? &m : nullptr, kind == MATRIX_VIEW ? &m : nullptr,
                               kind == MATRIX_PROJECTION ? &m : nullptr);
    Shader_WriteMatrices();
}

void GR_D3D_SetIdentityMatrices(SMatrix saved[3]) {
    SMatrix id;
    Matrix_BuildIdentity(&id);
    for (int k = 0; k < 3; ++k) {
        GR_D3D_GetMatrix(k, &saved[k]);
        GR_D3D_SetMatrix(k, id);
    }
    GR_D3D_InvalidateCullBounds();
}

void GR_D3D_RestoreMatrices(const SMatrix saved[3]) {
    for (int k = 0; k < 3; ++k) GR_D3D_SetMatrix(k, saved[k]);
    GR_D3D_InvalidateCullBounds();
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
    GpuDevice* dev = GR_D3D_Device();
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
    int32_t tw = n ? targets[0]->width : GR_Display().targetWidth, th = n ? targets[0]->height : GR_Display().targetHeight;
    const int32_t* vp = GR_D3D_Viewport();
    if (vp[0] == 0 && vp[1] == 0 && vp[2] == tw && vp[3] == th) {
        StateManager_SaveBlock();
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        if (flags & 1) {
            if (n == 0) dev->ClearRenderTarget(dev->BackBuffer(), rgba);
            for (int i = 0; i < n; ++i)
                if (CTextureDevice* r = targets[i]->device) {
                    // This may give the target other storage: the texture cleared is read after it.
                    GR_D3D_ClearingTexture(r->msaa ? r->msaa : r->texture);
                    dev->ClearRenderTarget(r->msaa ? r->msaa : r->texture, rgba);
                }
        }
        CTexture* owner = n ? targets[0] : nullptr;
        if ((flags & 2) && owner && owner->device && owner->device->depth)
            dev->ClearDepthStencil(owner->device->depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, depth, 0);
        StateManager_RestoreBlock();
        return;
    }
    SMatrix saved[3];
    GR_D3D_SetIdentityMatrices(saved);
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
    GR_D3D_RestoreMatrices(saved);
    StateManager_RestoreBlock();
}

bool GR_D3D_CreateBuiltInShaders() {
    GR_D3D_ReleaseBatchObjects();
    GpuDevice* dev = GR_D3D_Device();
    if (!dev) return false;
    g_Batch.ringIndex = 0;
    g_Batch.ringOffset = 0;
    g_Batch.ringFresh = true;
    for (int i = 0; i < 4; ++i) {
        GpuBufferDesc d;
        d.byteWidth = std::min(kRingCapacity[i], kRingStart);
        d.usage = GpuUsage::Dynamic;
        d.bindFlags = GPU_BIND_VERTEX_BUFFER;
        d.cpuAccess = GPU_CPU_WRITE;
        GR_D3D_CheckHResult(dev->CreateBuffer(d, nullptr, &g_Batch.ring[i]), "GR_D3D_Device->CreateBuffer", __FILE__,
                            __LINE__);
    }
    // The shaders are compiled when a draw first needs them (EnsurePair, EnsurePixelShader): most games
    // use two of the four pairs and few of the variants, and a software rasteriser's compiler is a large
    // part of start-up.
    return true;
}

void GR_D3D_ReleaseBatchObjects() {
    LeaveRing();
    if (GpuDevice* dev = GR_D3D_Device()) {
        for (auto& b : g_Batch.ring) dev->Release(b);
        for (const BatchState::FormatLayout& f : g_Batch.formatLayouts) dev->Release(f.layout);
        for (int p = 0; p < SHADER_PAIRS; ++p) {
            dev->Release(g_Batch.layouts[p]);
            dev->Release(g_Batch.vs[p]);
            for (auto& ps : g_Batch.ps[p]) dev->Release(ps);
        }
    }
    GR_D3D_ForgetBatchObjects();
}

void GR_D3D_ForgetBatchObjects() {
    LeaveRing();
    for (auto& b : g_Batch.ring) b = nullptr;
    g_Batch.formatLayouts.clear();
    for (int p = 0; p < SHADER_PAIRS; ++p) {
        g_Batch.layouts[p] = nullptr;
        g_Batch.vs[p] = nullptr;
        g_Batch.pairTried[p] = false;
        for (auto& ps : g_Batch.ps[p]) ps = nullptr;
        for (bool& tried : g_Batch.psTried[p]) tried = false;
    }
}
