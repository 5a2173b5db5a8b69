// The OpenGL device under a virtual display: pixels are read back from the GL implementation.
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_pixels.h"
#include "gfx/shaders.h"
#include "gfx/state_manager.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// System libraries (SDL's display connection, D-Bus, the GL driver) keep allocations for the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libGL.so\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n";
}

namespace {
constexpr uint32_t kSize = 32;

struct VertexPC { float x, y, z; uint32_t colour; };
struct VertexTCP { float u, v; uint32_t colour; float x, y, z; };

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Video stays up for the whole program: closing the display unloads the GL driver, whose own
        // allocations would then show up as leaks without names.
        static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) GTEST_SKIP() << "no display: " << SDL_GetError();
        window = SDL_CreateWindow("gpu test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        dev = Gpu_CreateDevice(GpuDeviceKind::OpenGL, window, 64, 64);
        ASSERT_NE(dev, nullptr);
        for (int p : {SHADER_UNTEXTURED, SHADER_TEXTURED}) {
            const char* vs = BuiltInShader_VertexSource(p);
            const char* ps = BuiltInShader_PixelSource(p);
            ASSERT_GE(dev->CreateVertexShader(vs, strlen(vs), &this->vs[p]), 0);
            ASSERT_GE(dev->CreatePixelShader(ps, strlen(ps), &this->ps[p]), 0);
            uint32_t n;
            const GpuInputElement* e = BuiltInShader_InputElements(p, &n);
            ASSERT_GE(dev->CreateInputLayout(e, n, this->vs[p], &layout[p]), 0);
        }
        SMatrix id[3];
        for (auto& m : id) Matrix_BuildIdentity(&m);
        uint8_t zero[32] = {};
        uint8_t vsmat[16] = {};
        float one = 1.0f;
        memcpy(vsmat + 12, &one, 4);
        MakeCB(192, id, mvp);
        MakeCB(16, vsmat, vsMat);
        MakeCB(32, zero, psMat);
        dev->VSSetConstantBuffers(0, 1, &mvp);
        dev->VSSetConstantBuffers(1, 1, &vsMat);
        dev->PSSetConstantBuffers(0, 1, &psMat);
        GpuBufferDesc vb;
        vb.byteWidth = 64 * 1024;
        vb.usage = GpuUsage::Dynamic;
        vb.bindFlags = GPU_BIND_VERTEX_BUFFER;
        vb.cpuAccess = GPU_CPU_WRITE;
        ASSERT_GE(dev->CreateBuffer(vb, nullptr, &vbuf), 0);
        target = MakeTarget(kSize, kSize, 1);
        Bind(target, nullptr);
        SetBlend(false, GpuBlend::One, GpuBlend::Zero);
        GpuDepthStencilDesc ds;
        ds.depthEnable = false;
        SetDepth(ds, 0);
        GpuRasterizerDesc rs;
        rs.cull = GpuCull::None;
        SetRaster(rs);
    }
    void TearDown() override {
        if (dev) Gpu_DestroyDevice(dev);
        if (window) SDL_DestroyWindow(window);
    }
    void MakeCB(uint32_t size, const void* data, GpuBuffer*& out) {
        GpuBufferDesc d;
        d.byteWidth = size;
        d.bindFlags = GPU_BIND_CONSTANT_BUFFER;
        ASSERT_GE(dev->CreateBuffer(d, data, &out), 0);
    }
    GpuTexture* MakeTarget(uint32_t w, uint32_t h, uint32_t samples, GpuFormat f = GpuFormat::R8G8B8A8_UNorm) {
        GpuTextureDesc d;
        d.width = w; d.height = h; d.format = f; d.sampleCount = samples;
        d.bindFlags = GPU_BIND_RENDER_TARGET | (samples == 1 ? uint32_t(GPU_BIND_SHADER_RESOURCE) : 0u);
        GpuTexture* t = nullptr;
        EXPECT_GE(dev->CreateTexture2D(d, nullptr, &t), 0);
        return t;
    }
    GpuTexture* MakeDepth(uint32_t w, uint32_t h) {
        GpuTextureDesc d;
        d.width = w; d.height = h; d.format = GpuFormat::D24_UNorm_S8_UInt;
        d.bindFlags = GPU_BIND_DEPTH_STENCIL;
        GpuTexture* t = nullptr;
        EXPECT_GE(dev->CreateTexture2D(d, nullptr, &t), 0);
        return t;
    }
    void Bind(GpuTexture* colour, GpuTexture* depth) {
        dev->OMSetRenderTargets(1, &colour, depth);
        dev->RSSetViewport({0, 0, float(colour->desc.width), float(colour->desc.height), 0, 1});
        const float black[4] = {0, 0, 0, 0};
        dev->ClearRenderTarget(colour, black);
    }
    void SetBlend(bool on, GpuBlend src, GpuBlend dst, GpuBlend srcA = GpuBlend::One, GpuBlend dstA = GpuBlend::Zero,
                  uint8_t mask = 0xF) {
        GpuBlendDesc d;
        d.target[0] = {on, src, dst, GpuBlendOp::Add, srcA, dstA, GpuBlendOp::Add, mask};
        dev->Release(blend);
        ASSERT_GE(dev->CreateBlendState(d, &blend), 0);
        const float f[4] = {0, 0, 0, 0};
        dev->OMSetBlendState(blend, f, 0xFFFFFFFF);
    }
    void SetDepth(const GpuDepthStencilDesc& d, uint32_t ref) {
        dev->Release(depthState);
        ASSERT_GE(dev->CreateDepthStencilState(d, &depthState), 0);
        dev->OMSetDepthStencilState(depthState, ref);
    }
    void SetRaster(const GpuRasterizerDesc& d) {
        dev->Release(raster);
        ASSERT_GE(dev->CreateRasterizerState(d, &raster), 0);
        dev->RSSetState(raster);
    }
    void SetSampler(GpuFilter minMag, GpuFilter mip, GpuAddress addr) {
        GpuSamplerDesc d;
        d.minFilter = d.magFilter = minMag;
        d.mipFilter = mip;
        d.addressU = d.addressV = addr;
        dev->Release(sampler);
        ASSERT_GE(dev->CreateSamplerState(d, &sampler), 0);
        dev->PSSetSamplers(0, 1, &sampler);
    }
    template <typename V>
    void DrawVerts(const std::vector<V>& v, GpuTopology topo, int pair) {
        GpuMapped m;
        ASSERT_GE(dev->Map(vbuf, GpuMap::WriteDiscard, &m), 0);
        memcpy(m.data, v.data(), v.size() * sizeof(V));
        dev->Unmap(vbuf);
        dev->IASetVertexBuffer(vbuf, sizeof(V), 0);
        dev->IASetInputLayout(layout[pair]);
        dev->IASetPrimitiveTopology(topo);
        dev->VSSetShader(vs[pair]);
        dev->PSSetShader(ps[pair]);
        dev->Draw(uint32_t(v.size()), 0);
    }
    // A strip over the clip rectangle [x0, x1] x [y0, y1] (y up, as in clip space).
    void Quad(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f) {
        DrawVerts<VertexPC>({{x0, y1, z, colour}, {x1, y1, z, colour}, {x0, y0, z, colour}, {x1, y0, z, colour}},
                            GpuTopology::TriangleStrip, SHADER_UNTEXTURED);
    }
    void TexQuad(GpuTexture* tex, float umax, float vmax) {
        dev->PSSetShaderResources(0, 1, &tex);
        DrawVerts<VertexTCP>({{0, 0, 0xFFFFFFFF, -1, 1, 0.5f}, {umax, 0, 0xFFFFFFFF, 1, 1, 0.5f},
                              {0, vmax, 0xFFFFFFFF, -1, -1, 0.5f}, {umax, vmax, 0xFFFFFFFF, 1, -1, 0.5f}},
                             GpuTopology::TriangleStrip, SHADER_TEXTURED);
    }
    std::vector<uint32_t> Read(GpuTexture* t) {
        std::vector<uint32_t> px(size_t(t->desc.width) * t->desc.height);
        EXPECT_TRUE(Gpu_ReadTexture(dev, t, px.data()));
        return px;
    }
    GpuTexture* Upload(uint32_t w, uint32_t h, GpuFormat f, const void* data, uint32_t mips = 1) {
        GpuTextureDesc d;
        d.width = w; d.height = h; d.format = f; d.mipLevels = mips;
        GpuSubresourceData init{data, 0};
        GpuTexture* t = nullptr;
        EXPECT_GE(dev->CreateTexture2D(d, &init, &t), 0);
        return t;
    }

    SDL_Window* window = nullptr;
    GpuDevice* dev = nullptr;
    GpuVertexShader* vs[4] = {};
    GpuPixelShader* ps[4] = {};
    GpuInputLayout* layout[4] = {};
    GpuBuffer *mvp = nullptr, *vsMat = nullptr, *psMat = nullptr, *vbuf = nullptr;
    GpuTexture* target = nullptr;
    GpuBlendState* blend = nullptr;
    GpuDepthStencilState* depthState = nullptr;
    GpuRasterizerState* raster = nullptr;
    GpuSamplerState* sampler = nullptr;
};

TEST_F(GLDeviceTest, ExactUploadAndReadBack) {
    struct { GpuFormat f; uint32_t bpp; } formats[] = {
        {GpuFormat::R8G8B8A8_UNorm, 4}, {GpuFormat::B5G6R5_UNorm, 2}, {GpuFormat::R16_Float, 2}, {GpuFormat::R32_Float, 4}};
    for (auto f : formats) {
        const uint32_t w = 13, h = 7;  // odd sizes catch row-alignment faults
        std::vector<uint8_t> src(w * h * f.bpp);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
        if (f.f == GpuFormat::R16_Float)  // finite halves only
            for (size_t i = 1; i < src.size(); i += 2) src[i] &= 0x3B;
        if (f.f == GpuFormat::R32_Float)
            for (size_t i = 0; i < w * h; ++i) { float v = float(i) * 0.37f - 9.5f; memcpy(&src[i * 4], &v, 4); }
        GpuTexture* t = Upload(w, h, f.f, src.data());
        std::vector<uint8_t> back(src.size());
        ASSERT_TRUE(Gpu_ReadTexture(dev, t, back.data()));
        EXPECT_EQ(back, src) << int(f.f);
        // A partial update lands where the box says.
        uint8_t patch[4 * 4] = {};
        GpuBox box{2, 3, 4, 5};
        dev->UpdateSubresource(t, 0, &box, patch, 2 * f.bpp);
        ASSERT_TRUE(Gpu_ReadTexture(dev, t, back.data()));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                bool in = x >= 2 && x < 4 && y >= 3 && y < 5;
                size_t o = (y * w + x) * f.bpp;
                EXPECT_EQ(memcmp(&back[o], in ? patch : &src[o], f.bpp), 0) << x << "," << y;
            }
        dev->Release(t);
    }
}

TEST_F(GLDeviceTest, RenderToTextureKeepsTopLeftAtTopLeft) {
    Quad(-1, 0, 0, 1, 0xFF0000FF);  // the top-left quarter, red
    auto px = Read(target);
    EXPECT_EQ(px[0], 0xFF0000FFu);                        // row 0 is the top
    EXPECT_EQ(px[kSize * kSize - 1], 0u);
    EXPECT_EQ(px[(kSize / 2 - 1) * kSize + kSize / 2 - 1], 0xFF0000FFu);
    EXPECT_EQ(px[(kSize / 2) * kSize + kSize / 2 - 1], 0u);
    // Sampling the target into another keeps it in the top-left.
    GpuTexture* second = MakeTarget(kSize, kSize, 1);
    Bind(second, nullptr);
    SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Clamp);
    TexQuad(target, 1, 1);
    auto px2 = Read(second);
    EXPECT_EQ(px2, px);
    // A viewport counts from the top too.
    Bind(target, nullptr);
    dev->RSSetViewport({0, 0, 4, 4, 0, 1});
    Quad(-1, -1, 1, 1, 0xFF00FF00);
    px = Read(target);
    EXPECT_EQ(px[0], 0xFF00FF00u);
    EXPECT_EQ(px[3 * kSize + 3], 0xFF00FF00u);
    EXPECT_EQ(px[4 * kSize + 4], 0u);
}

TEST_F(GLDeviceTest, ClipDepthRangeIsZeroToW) {
    GpuTexture* depth = MakeDepth(kSize, kSize);
    Bind(target, depth);
    dev->ClearDepthStencil(depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    GpuDepthStencilDesc ds;
    ds.depthEnable = true;
    ds.depthFunc = GpuComparison::Less;
    SetDepth(ds, 0);
    Quad(-1, -1, 1, 1, 0xFF0000FF, -0.05f);  // behind the near plane: clipped away
    EXPECT_EQ(Read(target)[0], 0u);
    Quad(-1, -1, 1, 1, 0xFF0000FF, 0.25f);
    Quad(-1, -1, 1, 1, 0xFF00FF00, 0.30f);  // farther: fails
    EXPECT_EQ(Read(target)[5], 0xFF0000FFu);
    Quad(-1, -1, 1, 1, 0xFFFF0000, 0.02f);  // nearer: passes (would be clipped if [-w, w] were mapped to [0, 1])
    EXPECT_EQ(Read(target)[5], 0xFFFF0000u);
    Quad(-1, -1, 1, 1, 0xFFFFFFFF, 1.05f);  // beyond the far plane
    EXPECT_EQ(Read(target)[5], 0xFFFF0000u);
    // Viewport depth range maps z in [0, 1] into [0.5, 1]: z 0.5 lands at 0.75, behind 0.6.
    dev->ClearDepthStencil(depth, GPU_CLEAR_DEPTH, 0.6f, 0);
    dev->RSSetViewport({0, 0, float(kSize), float(kSize), 0.5f, 1.0f});
    Quad(-1, -1, 1, 1, 0xFF00FF00, 0.5f);
    EXPECT_EQ(Read(target)[5], 0xFFFF0000u);
    Quad(-1, -1, 1, 1, 0xFF00FF00, 0.1f);  // lands at 0.55
    EXPECT_EQ(Read(target)[5], 0xFF00FF00u);
}

// The depth-stencil texture joins the framebuffer only once a draw tests depth or stencil (a software
// rasteriser keeps its 2-D fast paths otherwise): draws with the tests off neither read nor write it, and
// what earlier draws wrote is there for later tests, also after the targets are set again.
TEST_F(GLDeviceTest, DepthBufferIsKeptWhileItsTestsAreOff) {
    GpuTexture* depth = MakeDepth(kSize, kSize);
    Bind(target, depth);
    dev->ClearDepthStencil(depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    GpuDepthStencilDesc on;
    on.depthEnable = true;
    on.depthFunc = GpuComparison::Less;
    GpuDepthStencilDesc off;
    off.depthEnable = false;
    SetDepth(off, 0);
    Quad(-1, -1, 0, 1, 0xFF0000FF, 0.1f);  // left half, depth untouched
    SetDepth(on, 0);
    Quad(-1, -1, 1, 1, 0xFF00FF00, 0.5f);  // passes everywhere against the cleared 1.0
    auto px = Read(target);
    EXPECT_EQ(px[5 * kSize + 2], 0xFF00FF00u);
    EXPECT_EQ(px[5 * kSize + kSize - 3], 0xFF00FF00u);
    Bind(target, depth);
    SetDepth(off, 0);
    Quad(-1, -1, 1, 1, 0xFFFF0000, 0.9f);
    SetDepth(on, 0);
    Quad(-1, -1, 1, 1, 0xFFFFFFFF, 0.7f);  // behind the 0.5 written before the targets were set again
    EXPECT_EQ(Read(target)[5 * kSize + 5], 0xFFFF0000u);
    Quad(-1, -1, 1, 1, 0xFFFFFFFF, 0.3f);
    EXPECT_EQ(Read(target)[5 * kSize + 5], 0xFFFFFFFFu);
    SetDepth(off, 0);
}

// A vertex buffer bound at a byte offset (a batch further into the ring, or not on a whole vertex) and a
// draw's first vertex or base vertex all count: each draw shows the column its vertices hold, through
// plain and indexed draws alike.
TEST_F(GLDeviceTest, VertexBufferOffsetsAndFirstVerticesReachTheirVertices) {
    constexpr uint32_t kStride = sizeof(VertexPC);
    auto column = [](int i, uint32_t colour) {
        const float x0 = -1 + 0.5f * float(i), x1 = x0 + 0.5f;
        return std::vector<VertexPC>{{x0, 1, 0.5f, colour}, {x1, 1, 0.5f, colour}, {x0, -1, 0.5f, colour},
                                     {x1, 1, 0.5f, colour}, {x1, -1, 0.5f, colour}, {x0, -1, 0.5f, colour}};
    };
    const uint32_t colours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
    struct Case {
        uint32_t bindOffset;  // bytes, given to IASetVertexBuffer
        uint32_t first;       // the draw's first vertex (plain) or base vertex (indexed)
        uint32_t dataAt;      // bytes: where the column's six vertices are written
        bool indexed;
    };
    const Case cases[4] = {
        {0, 0, 0, false},
        {kStride * 700, 5, kStride * 705, false},  // far into the buffer, past a whole page of vertices
        {kStride * 300 + 4, 2, kStride * 302 + 4, true},  // not on a whole vertex, with a base vertex
        {kStride * 1000, 0, kStride * 1000, true},
    };
    GpuMapped m;
    ASSERT_GE(dev->Map(vbuf, GpuMap::WriteDiscard, &m), 0);
    for (int i = 0; i < 4; ++i)
        memcpy(static_cast<uint8_t*>(m.data) + cases[i].dataAt, column(i, colours[i]).data(), 6 * kStride);
    dev->Unmap(vbuf);
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    GpuBufferDesc d;
    d.byteWidth = sizeof indices;
    d.bindFlags = GPU_BIND_INDEX_BUFFER;
    GpuBuffer* ib = nullptr;
    ASSERT_GE(dev->CreateBuffer(d, indices, &ib), 0);
    dev->IASetIndexBuffer(ib, GpuFormat::R16_UInt, 0);
    dev->IASetInputLayout(layout[SHADER_UNTEXTURED]);
    dev->IASetPrimitiveTopology(GpuTopology::TriangleList);
    dev->VSSetShader(vs[SHADER_UNTEXTURED]);
    dev->PSSetShader(ps[SHADER_UNTEXTURED]);
    for (const Case& c : cases) {
        dev->IASetVertexBuffer(vbuf, kStride, c.bindOffset);
        if (c.indexed) dev->DrawIndexed(6, 0, int32_t(c.first));
        else dev->Draw(6, c.first);
    }
    const auto px = Read(target);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(px[10 * kSize + uint32_t(i) * kSize / 4 + 3], colours[i]) << "column " << i;
    dev->Release(ib);
}

// A dynamic vertex buffer keeps the map rules whatever the device does underneath (persistent mapping with
// copies where the driver has it): a discarding map never changes what draws already made read, a map
// that promises not to overwrite keeps what was written since the discard, and updates and copies reach
// the copy the next draw reads. Each column of the target is drawn from a different map.
TEST_F(GLDeviceTest, DynamicBufferMapsKeepTheirRules) {
    auto column = [](int i, uint32_t colour) {
        const float x0 = -1 + 0.25f * float(i), x1 = x0 + 0.25f;
        return std::vector<VertexPC>{{x0, 1, 0.5f, colour}, {x1, 1, 0.5f, colour}, {x0, -1, 0.5f, colour},
                                     {x1, 1, 0.5f, colour}, {x1, -1, 0.5f, colour}, {x0, -1, 0.5f, colour}};
    };
    auto colourOf = [](int i) { return 0xFF000000u | uint32_t(40 * i + 20) | (uint32_t(255 - 30 * i) << 8); };
    auto draw = [&](uint32_t firstVertex, uint32_t count) {
        dev->IASetVertexBuffer(vbuf, sizeof(VertexPC), 0);
        dev->IASetInputLayout(layout[SHADER_UNTEXTURED]);
        dev->IASetPrimitiveTopology(GpuTopology::TriangleList);
        dev->VSSetShader(vs[SHADER_UNTEXTURED]);
        dev->PSSetShader(ps[SHADER_UNTEXTURED]);
        dev->Draw(count, firstVertex);
    };
    GpuMapped m;
    // Columns 0 and 1: one discard, then an append that must not disturb the first.
    ASSERT_GE(dev->Map(vbuf, GpuMap::WriteDiscard, &m), 0);
    memcpy(m.data, column(0, colourOf(0)).data(), 6 * sizeof(VertexPC));
    dev->Unmap(vbuf);
    draw(0, 6);
    ASSERT_GE(dev->Map(vbuf, GpuMap::WriteNoOverwrite, &m), 0);
    memcpy(static_cast<uint8_t*>(m.data) + 6 * sizeof(VertexPC), column(1, colourOf(1)).data(), 6 * sizeof(VertexPC));
    dev->Unmap(vbuf);
    draw(0, 12);
    // Columns 2 to 5: a discard each, more of them than the device keeps copies.
    for (int i = 2; i < 6; ++i) {
        ASSERT_GE(dev->Map(vbuf, GpuMap::WriteDiscard, &m), 0);
        memcpy(m.data, column(i, colourOf(i)).data(), 6 * sizeof(VertexPC));
        dev->Unmap(vbuf);
        draw(0, 6);
    }
    // Column 6 through an update, column 7 through a copy from a static buffer.
    const auto c6 = column(6, colourOf(6));
    GpuBox box{0, 0, uint32_t(6 * sizeof(VertexPC)), 1};
    dev->UpdateSubresource(vbuf, 0, &box, c6.data(), 0);
    draw(0, 6);
    std::vector<VertexPC> whole(64 * 1024 / sizeof(VertexPC));
    const auto c7 = column(7, colourOf(7));
    std::copy(c7.begin(), c7.end(), whole.begin());
    GpuBufferDesc d;
    d.byteWidth = 64 * 1024;
    d.bindFlags = GPU_BIND_VERTEX_BUFFER;
    GpuBuffer* fixed = nullptr;
    ASSERT_GE(dev->CreateBuffer(d, whole.data(), &fixed), 0);
    dev->CopyResource(vbuf, fixed);
    draw(0, 6);
    const auto px = Read(target);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(px[10 * kSize + uint32_t(i) * kSize / 8 + 2], colourOf(i)) << "column " << i;
    dev->Release(fixed);
}

TEST_F(GLDeviceTest, EveryBlendModeMatchesTheFormula) {
    const float dst[4] = {0.2f, 0.6f, 0.8f, 0.4f};
    const uint8_t srcBytes[4] = {200, 50, 120, 160};
    float src[4];
    for (int i = 0; i < 4; ++i) src[i] = srcBytes[i] / 255.0f;
    uint32_t srcColour = srcBytes[0] | (srcBytes[1] << 8) | (srcBytes[2] << 16) | (uint32_t(srcBytes[3]) << 24);
    auto factor = [&](int v, bool alpha, int ch) -> float {
        float sa = src[3], da = dst[3];
        switch (v) {
        case 2: return 1;
        case 3: return alpha ? sa : src[ch];
        case 4: return alpha ? 1 - sa : 1 - src[ch];
        case 5: return sa;
        case 6: return 1 - sa;
        case 7: return da;
        case 8: return 1 - da;
        case 9: return alpha ? da : dst[ch];
        case 10: return alpha ? 1 - da : 1 - dst[ch];
        case 11: return alpha ? 1 : std::min(sa, 1 - da);
        default: return 0;  // 1, 12, 13; 14 and 15 with a zero blend factor are handled below
        }
    };
    const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    for (int s : values)
        for (int d : values) {
            Bind(target, nullptr);
            dev->ClearRenderTarget(target, dst);
            SetBlend(true, StateManager_BlendFactor(s, false), StateManager_BlendFactor(d, false),
                     StateManager_BlendFactor(s, true), StateManager_BlendFactor(d, true));
            Quad(-1, -1, 1, 1, srcColour);
            uint32_t got = Read(target)[0];
            for (int ch = 0; ch < 4; ++ch) {
                bool a = ch == 3;
                float fs = s == 14 ? 0 : s == 15 ? 1 : factor(s, a, ch);
                float fd = d == 14 ? 0 : d == 15 ? 1 : factor(d, a, ch);
                float want = std::min(1.0f, src[ch] * fs + dst[ch] * fd) * 255.0f;
                int g = int((got >> (8 * ch)) & 0xFF);
                EXPECT_NEAR(g, want, 1.0) << "src " << s << " dest " << d << " channel " << ch;
            }
        }
}

TEST_F(GLDeviceTest, StencilScissorAndWireframe) {
    GpuTexture* depth = MakeDepth(kSize, kSize);
    Bind(target, depth);
    dev->ClearDepthStencil(depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    GpuDepthStencilDesc ds;
    ds.depthEnable = false;
    ds.stencilEnable = true;
    ds.front.passOp = ds.back.passOp = GpuStencilOp::Replace;
    ds.front.func = ds.back.func = GpuComparison::Always;
    SetDepth(ds, 1);
    SetBlend(false, GpuBlend::One, GpuBlend::Zero, GpuBlend::One, GpuBlend::Zero, 0);  // stencil only
    Quad(-1, -1, 0, 1, 0xFFFFFFFF);  // left half
    SetBlend(false, GpuBlend::One, GpuBlend::Zero);
    ds.front.passOp = ds.back.passOp = GpuStencilOp::Keep;
    ds.front.func = ds.back.func = GpuComparison::Equal;
    SetDepth(ds, 1);
    Quad(-1, -1, 1, 1, 0xFF0000FF);
    auto px = Read(target);
    EXPECT_EQ(px[5 * kSize + 2], 0xFF0000FFu);
    EXPECT_EQ(px[5 * kSize + kSize - 3], 0u);
    GpuDepthStencilDesc off;
    off.depthEnable = false;
    SetDepth(off, 0);

    // Scissor: only the rectangle is drawn; a clear ignores it.
    Bind(target, nullptr);
    GpuRasterizerDesc rs;
    rs.cull = GpuCull::None;
    rs.scissor = true;
    SetRaster(rs);
    dev->RSSetScissorRect({4, 2, 10, 6});
    Quad(-1, -1, 1, 1, 0xFF00FF00);
    px = Read(target);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            ASSERT_EQ(px[y * kSize + x], (x >= 4 && x < 10 && y >= 2 && y < 6) ? 0xFF00FF00u : 0u) << x << "," << y;
    const float white[4] = {1, 1, 1, 1};
    SetBlend(false, GpuBlend::One, GpuBlend::Zero, GpuBlend::One, GpuBlend::Zero, 0);
    dev->ClearRenderTarget(target, white);
    px = Read(target);
    EXPECT_EQ(px[0], 0xFFFFFFFFu);
    EXPECT_EQ(px[kSize * kSize - 1], 0xFFFFFFFFu);
    SetBlend(false, GpuBlend::One, GpuBlend::Zero);

    // Wireframe: the centre of a big triangle stays empty, its edge is drawn.
    rs.scissor = false;
    rs.fill = GpuFill::Wireframe;
    SetRaster(rs);
    Bind(target, nullptr);
    DrawVerts<VertexPC>({{-0.9f, 0.9f, 0.5f, 0xFFFFFFFF}, {0.9f, 0.9f, 0.5f, 0xFFFFFFFF}, {-0.9f, -0.9f, 0.5f, 0xFFFFFFFF}},
                        GpuTopology::TriangleList, SHADER_UNTEXTURED);
    px = Read(target);
    EXPECT_EQ(px[10 * kSize + 10], 0u);
    int edge = 0;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < kSize; ++x) edge += px[y * kSize + x] == 0xFFFFFFFFu;  // about the top edge
    EXPECT_GT(edge, 20);
    rs.fill = GpuFill::Solid;
    SetRaster(rs);
    Bind(target, nullptr);
    DrawVerts<VertexPC>({{-0.9f, 0.9f, 0.5f, 0xFFFFFFFF}, {0.9f, 0.9f, 0.5f, 0xFFFFFFFF}, {-0.9f, -0.9f, 0.5f, 0xFFFFFFFF}},
                        GpuTopology::TriangleList, SHADER_UNTEXTURED);
    EXPECT_EQ(Read(target)[10 * kSize + 10], 0xFFFFFFFFu);
}

TEST_F(GLDeviceTest, ClockwiseTrianglesAreFrontFaces) {
    // Top-left, top-right, bottom-left: clockwise on screen.
    std::vector<VertexPC> cw = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    GpuRasterizerDesc rs;
    rs.cull = GpuCull::Back;
    SetRaster(rs);
    DrawVerts(cw, GpuTopology::TriangleList, SHADER_UNTEXTURED);
    EXPECT_EQ(Read(target)[0], 0xFFFFFFFFu);
    Bind(target, nullptr);
    rs.cull = GpuCull::Front;
    SetRaster(rs);
    DrawVerts(cw, GpuTopology::TriangleList, SHADER_UNTEXTURED);
    EXPECT_EQ(Read(target)[0], 0u);
}

TEST_F(GLDeviceTest, SamplingFiltersAddressingAndMips) {
    // Two texels, black and white: point sampling picks one, linear mixes them.
    const uint32_t two[2] = {0xFF000000, 0xFFFFFFFF};
    GpuTexture* tex = Upload(2, 1, GpuFormat::R8G8B8A8_UNorm, two);
    SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Clamp);
    TexQuad(tex, 1, 1);
    auto px = Read(target);
    EXPECT_EQ(px[kSize / 2 - 2] & 0xFF, 0u);
    EXPECT_EQ(px[kSize / 2 + 1] & 0xFF, 255u);
    SetSampler(GpuFilter::Linear, GpuFilter::Point, GpuAddress::Clamp);
    Bind(target, nullptr);
    TexQuad(tex, 1, 1);
    px = Read(target);
    int mid = int(px[kSize / 2] & 0xFF);
    EXPECT_GT(mid, 100);
    EXPECT_LT(mid, 156);
    EXPECT_EQ(px[0] & 0xFF, 0u);  // clamped at the edge

    // Wrap repeats the texture over u 0..2; clamp stretches its last column.
    SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Wrap);
    Bind(target, nullptr);
    TexQuad(tex, 2, 1);
    px = Read(target);
    EXPECT_EQ(px[kSize / 2 + 2] & 0xFF, 0u);
    SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Clamp);
    Bind(target, nullptr);
    TexQuad(tex, 2, 1);
    px = Read(target);
    EXPECT_EQ(px[kSize / 2 + 2] & 0xFF, 255u);

    // Mip selection: an 8 x 8 texture with one colour per level drawn onto 2 x 2 picks level 2.
    const uint32_t levelColour[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    GpuTextureDesc d;
    d.width = d.height = 8;
    d.mipLevels = 4;
    GpuTexture* mips = nullptr;
    ASSERT_GE(dev->CreateTexture2D(d, nullptr, &mips), 0);
    for (uint32_t m = 0; m < 4; ++m) {
        std::vector<uint32_t> level((8 >> m) * (8 >> m), levelColour[m]);
        dev->UpdateSubresource(mips, m, nullptr, level.data(), 0);
    }
    GpuTexture* small = MakeTarget(2, 2, 1);
    Bind(small, nullptr);
    SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Clamp);
    TexQuad(mips, 1, 1);
    EXPECT_EQ(Read(small)[0], levelColour[2]);
    Bind(target, nullptr);  // magnified: level 0
    TexQuad(mips, 1, 1);
    EXPECT_EQ(Read(target)[0], levelColour[0]);
}

TEST_F(GLDeviceTest, MultisampledRenderAndResolve) {
    ASSERT_GT(dev->MultisampleQualityLevels(GpuFormat::R8G8B8A8_UNorm, 4), 0u);
    GpuTexture* ms = MakeTarget(kSize, kSize, 4);
    ASSERT_NE(ms, nullptr);
    Bind(ms, nullptr);
    // A diagonal edge through the target: pixels on it get partial coverage after the resolve.
    DrawVerts<VertexPC>({{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}},
                        GpuTopology::TriangleList, SHADER_UNTEXTURED);
    GpuTexture* resolved = MakeTarget(kSize, kSize, 1);
    dev->ResolveSubresource(resolved, ms);
    auto px = Read(resolved);
    EXPECT_EQ(px[0], 0xFFFFFFFFu);
    EXPECT_EQ(px[kSize * kSize - 1], 0u);
    int partial = 0;
    for (uint32_t i = 0; i < kSize; ++i) {
        uint32_t r = px[i * kSize + (kSize - 1 - i)] & 0xFF;
        partial += r > 0 && r < 255;
    }
    EXPECT_GT(partial, int(kSize / 2));
    // Reading the multisampled target directly resolves it on the way.
    EXPECT_EQ(Read(ms), px);
}

// The back buffer is the window's framebuffer, whose rows run bottom-up: drawn with a viewport, a scissor
// rectangle and back-face culling, it reads back and copies exactly like a texture target.
TEST_F(GLDeviceTest, BackBufferMatchesATextureTarget) {
    GpuTexture* bb = dev->BackBuffer();
    ASSERT_NE(bb, nullptr);
    GpuTexture* tex = MakeTarget(64, 64, 1);
    std::vector<uint8_t> checker(16 * 4);
    for (int i = 0; i < 16; ++i) {
        const uint32_t c = 0xFF000000u | uint32_t(i * 15) | (uint32_t(255 - i * 15) << 8) | (uint32_t(i * 7) << 16);
        memcpy(&checker[size_t(i) * 4], &c, 4);
    }
    GpuTexture* image = Upload(4, 4, GpuFormat::R8G8B8A8_UNorm, checker.data());
    SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Clamp);
    auto scene = [&](GpuTexture* t) {
        GpuRasterizerDesc rs;
        rs.cull = GpuCull::None;
        SetRaster(rs);
        Bind(t, nullptr);
        dev->RSSetViewport({8, 4, 32, 16, 0, 1});
        TexQuad(image, 1, 1);                           // each texel 8 x 4 pixels at (8, 4)
        dev->RSSetViewport({0, 0, 64, 64, 0, 1});
        rs.cull = GpuCull::Back;
        rs.scissor = true;
        SetRaster(rs);
        dev->RSSetScissorRect({20, 20, 60, 50});
        DrawVerts<VertexPC>({{-1, 1, 0.5f, 0xFF0000FF}, {1, 1, 0.5f, 0xFF0000FF}, {-1, -1, 0.5f, 0xFF0000FF}},
                            GpuTopology::TriangleList, SHADER_UNTEXTURED);  // clockwise: drawn
        DrawVerts<VertexPC>({{-1, -1, 0.5f, 0xFF00FF00}, {1, -1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00}},
                            GpuTopology::TriangleList, SHADER_UNTEXTURED);  // counter-clockwise: culled
    };
    scene(tex);
    auto want = Read(tex);
    EXPECT_EQ(want[4 * 64 + 8], 0xFF000000u | uint32_t(0) | (255u << 8));   // texel 0 at the viewport's corner
    EXPECT_EQ(want[(4 + 15) * 64 + 8 + 31], *reinterpret_cast<const uint32_t*>(&checker[15 * 4]));
    EXPECT_EQ(want[20 * 64 + 20], 0xFF0000FFu);                              // scissor corner, above the diagonal
    EXPECT_EQ(want[49 * 64 + 59], 0u);                                       // below it: the culled triangle
    EXPECT_EQ(want[40 * 64 + 10], 0u);                                       // outside the scissor
    scene(bb);
    auto got = Read(bb);
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if ((got[i] & 0xFFFFFFu) != (want[i] & 0xFFFFFFu) && bad++ < 5)
            ADD_FAILURE() << "pixel " << i % 64 << "," << i / 64 << std::hex << " got " << got[i] << " want " << want[i];
    EXPECT_EQ(bad, 0);
    // Copies out of and into the back buffer keep the picture upright.
    GpuTexture* region = MakeTarget(8, 8, 1);
    GpuBox box{8, 4, 16, 12};
    dev->CopySubresourceRegion(region, 0, 0, bb, &box);
    auto px = Read(region);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(px[y * 8 + x] & 0xFFFFFFu, want[(4 + y) * 64 + 8 + x] & 0xFFFFFFu);
    const float black[4] = {0, 0, 0, 1};
    dev->ClearRenderTarget(bb, black);
    dev->CopySubresourceRegion(bb, 20, 10, region, nullptr);
    got = Read(bb);
    EXPECT_EQ(got[10 * 64 + 20] & 0xFFFFFFu, want[4 * 64 + 8] & 0xFFFFFFu);
    EXPECT_EQ(got[17 * 64 + 27] & 0xFFFFFFu, want[11 * 64 + 15] & 0xFFFFFFu);
    EXPECT_EQ(got[9 * 64 + 20] & 0xFFFFFFu, 0u);
}

TEST_F(GLDeviceTest, CopiesPresentAndRefusedCode) {
    Quad(-1, 0, 0, 1, 0xFF0000FF);
    GpuTexture* copy = MakeTarget(kSize, kSize, 1);
    dev->CopyResource(copy, target);
    EXPECT_EQ(Read(copy), Read(target));
    GpuTexture* region = MakeTarget(8, 8, 1);
    GpuBox box{12, 12, 20, 20};
    dev->CopySubresourceRegion(region, 0, 0, target, &box);
    auto px = Read(region);
    EXPECT_EQ(px[0], 0xFF0000FFu);     // (12, 12) is inside the red quarter
    EXPECT_EQ(px[7 * 8 + 7], 0u);      // (19, 19) is outside
    GpuTexture* bb = dev->BackBuffer();
    Bind(bb, nullptr);
    Quad(-1, -1, 1, 1, 0xFF00FF00);
    EXPECT_EQ(dev->Present(0), GPU_OK);
    const uint8_t dxbc[] = {'D', 'X', 'B', 'C', 0, 1, 2, 3};
    GpuVertexShader* v = nullptr;
    EXPECT_LT(dev->CreateVertexShader(dxbc, sizeof dxbc, &v), 0);
    EXPECT_EQ(v, nullptr);
    // A layout missing an input the shader reads is refused.
    GpuInputElement onlyPos[] = {{"POSITION", 0, GpuFormat::R32G32B32_Float, 0}};
    GpuInputLayout* l = nullptr;
    EXPECT_LT(dev->CreateInputLayout(onlyPos, 1, vs[SHADER_TEXTURED], &l), 0);
}

// Linked programs are kept in the user's cache folder between runs (here a folder of the test's own).
// Every run draws the same picture whatever the folder holds, and the files that cannot serve are
// written again, whole.
class GLProgramStoreTest : public GLDeviceTest {
protected:
    void SetUp() override {
        const char* old = getenv("XDG_CACHE_HOME");
        hadCache = old != nullptr;
        if (old) oldCache = old;
        root = ::testing::TempDir() + "qd_program_store_" + std::to_string(getpid());
        mkdir(root.c_str(), 0700);
        Clear();
        setenv("XDG_CACHE_HOME", root.c_str(), 1);
        // (the test environment switches the store off for every other test)
        if (const char* off = getenv("QD_NO_PROGRAM_CACHE")) hadOff = true, oldOff = off;
        unsetenv("QD_NO_PROGRAM_CACHE");
        GLDeviceTest::SetUp();
    }
    void TearDown() override {
        GLDeviceTest::TearDown();
        Clear();
        rmdir((root + "/quendar_runner").c_str());
        rmdir(root.c_str());
        if (hadCache) setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        if (hadOff) setenv("QD_NO_PROGRAM_CACHE", oldOff.c_str(), 1);
        else unsetenv("QD_NO_PROGRAM_CACHE");
    }
    std::string Folder() const { return root + "/quendar_runner/gl_programs"; }
    void Clear() {
        for (const auto& f : Files()) unlink((Folder() + "/" + f.first).c_str());
        rmdir(Folder().c_str());
    }
    // The store's files by name, with their contents.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> out;
        DIR* d = opendir(Folder().c_str());
        if (!d) return out;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(Folder() + "/" + e->d_name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            out[e->d_name] = text.str();
        }
        closedir(d);
        return out;
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Folder() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Ends the device (the store is written as it ends) and starts a new one with its shaders.
    void Restart() {
        End();
        GLDeviceTest::SetUp();
    }
    void End() {
        GLDeviceTest::TearDown();
        dev = nullptr;
        window = nullptr;
        for (auto* p : {&mvp, &vsMat, &psMat, &vbuf}) *p = nullptr;
        for (int i = 0; i < 4; ++i) { vs[i] = nullptr; ps[i] = nullptr; layout[i] = nullptr; }
        target = nullptr; blend = nullptr; depthState = nullptr; raster = nullptr; sampler = nullptr;
    }
    // A whole run: a new device draws a textured and an untextured quad, and ends.
    std::vector<uint32_t> Run() {
        Restart();
        if (!dev) return {};
        const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
        GpuTexture* image = Upload(2, 2, GpuFormat::R8G8B8A8_UNorm, texels);
        SetSampler(GpuFilter::Point, GpuFilter::Point, GpuAddress::Clamp);
        TexQuad(image, 1, 1);
        Quad(-0.5f, -0.5f, 0.25f, 0.75f, 0x80FFFF00u);
        std::vector<uint32_t> px = Read(target);
        End();
        return px;
    }

    std::string root, oldCache, oldOff;
    bool hadCache = false, hadOff = false;
};

TEST_F(GLProgramStoreTest, EveryRunDrawsTheSamePictureWhateverTheFolderHolds) {
    unsetenv("QD_NO_PROGRAM_CACHE");
    const std::vector<uint32_t> want = Run();
    ASSERT_EQ(want.size(), size_t(kSize * kSize));
    EXPECT_EQ(want[0], 0xFF0000FFu);                          // a texel of the textured quad
    EXPECT_EQ(want[(kSize / 2) * kSize + kSize / 2], 0x80FFFF00u);  // the untextured quad over it
    const auto saved = Files();
    if (saved.empty()) GTEST_SKIP() << "the driver offers no binary form of its programs";
    EXPECT_EQ(saved.size(), 2u);  // one per pair of shaders drawn with
    for (const auto& f : saved) EXPECT_GT(f.second.size(), 24u) << f.first;

    // A run that finds them draws the same and leaves them as they are.
    EXPECT_EQ(Run(), want);
    EXPECT_EQ(Files(), saved);

    // Files that cannot serve: each run draws the same and puts a whole file back in their place.
    struct Case { const char* what; std::string (*spoil)(std::string); };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"short", [](std::string b) { return b.substr(0, 10); }},
        {"cut in the binary", [](std::string b) { return b.substr(0, b.size() - 7); }},
        {"binary changed", [](std::string b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5A); return b; }},
        {"longer", [](std::string b) { return b + "tail"; }},
        {"format the driver refuses", [](std::string b) { b[8] = char(b[8] ^ 0x77); return b; }},
        {"not ours", [](std::string b) { b[0] = 'X'; return b; }},
    };
    for (const Case& c : cases) {
        for (const auto& f : saved) Write(f.first, c.spoil(f.second));
        EXPECT_EQ(Run(), want) << c.what;
        const auto now = Files();
        EXPECT_EQ(now.size(), saved.size()) << c.what;
        for (const auto& f : saved) EXPECT_EQ(now.count(f.first) ? now.at(f.first).size() : 0u, f.second.size()) << c.what;
        EXPECT_EQ(Run(), want) << c.what << ", again";
    }

    // A shader that does not compile is refused when it is made, as without the store.
    Restart();
    ASSERT_NE(dev, nullptr);
    const char broken[] = "#version 330 core\nvoid main() { gl_Position = undeclared; }\n";
    GpuVertexShader* v = nullptr;
    EXPECT_LT(dev->CreateVertexShader(broken, sizeof broken - 1, &v), 0);
    EXPECT_EQ(v, nullptr);
}

TEST_F(GLProgramStoreTest, NoFolderOrSwitchedOffDrawsTheSameAndSavesNothing) {
    unsetenv("QD_NO_PROGRAM_CACHE");
    const std::vector<uint32_t> want = Run();
    ASSERT_EQ(want.size(), size_t(kSize * kSize));
    Clear();
    setenv("QD_NO_PROGRAM_CACHE", "1", 1);
    EXPECT_EQ(Run(), want);
    EXPECT_TRUE(Files().empty());
    unsetenv("QD_NO_PROGRAM_CACHE");
    // The cache folder's parent is a file: no folder can be made there.
    const std::string file = root + "/a_file";
    std::ofstream(file) << "x";
    setenv("XDG_CACHE_HOME", file.c_str(), 1);
    EXPECT_EQ(Run(), want);
    struct stat st;
    EXPECT_NE(stat((file + "/quendar_runner").c_str(), &st), 0);
    unlink(file.c_str());
}
}  // namespace
