// The null device keeps resource bytes so uploads, copies, clears and read-back work without a GPU.
#include "platform/gpu/gpu_null.h"
#include "platform/gpu/gpu_pixels.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

// Two tests drive a GpuNullDevice through create, upload, clear, copy, map and release, then
// compare the bytes it hands back with values worked out by hand or by a plain array. The first
// walks one texture, one render target and one buffer through their lives and ends by checking
// that the device's counters return to zero. The second runs a table of step sequences, each on
// new textures, and adds separate blocks for multisampled, staging and depth targets. Textures are
// mostly read with Gpu_ReadTexture; depth goes through a mapped staging copy instead. Objects are
// released by hand, so each block must free what it made.
TEST(GpuNullDevice, ResourceBytesRoundTrip) {
    GpuNullDevice dev(16, 16);
    const uint16_t px[6] = {1, 2, 3, 4, 5, 6};
    GpuTextureDesc d;
    d.width = 3; d.height = 2; d.format = GpuFormat::B5G6R5_UNorm;
    // The 6 is the size of one row in bytes: 3 pixels of 2 bytes each.
    GpuSubresourceData init{px, 6};
    GpuTexture* t = nullptr;
    ASSERT_GE(dev.CreateTexture2D(d, &init, &t), 0);
    uint16_t back[6];
    ASSERT_TRUE(Gpu_ReadTexture(&dev, t, back));
    EXPECT_EQ(memcmp(back, px, sizeof px), 0);
    // Right and bottom are exclusive, so this box covers x 1 to 2 in row 1, which are elements 1 *
    // 3 + 1 = 4 and 5 of the packed array.
    GpuBox box{1, 1, 3, 2};
    const uint16_t patch[2] = {9, 9};
    dev.UpdateSubresource(t, 0, &box, patch, 0);
    ASSERT_TRUE(Gpu_ReadTexture(&dev, t, back));
    EXPECT_EQ(back[4], 9);
    // Element 3 is the pixel just left of the box, so it must keep its uploaded value.
    EXPECT_EQ(back[3], 4);
    GpuBox bad{2, 0, 9, 1};  // outside: ignored
    dev.UpdateSubresource(t, 0, &bad, patch, 0);

    d.width = 2; d.height = 2; d.format = GpuFormat::R16_Float; d.bindFlags = GPU_BIND_RENDER_TARGET;
    GpuTexture* rt = nullptr;
    ASSERT_GE(dev.CreateTexture2D(d, nullptr, &rt), 0);
    const float c[4] = {0.5f, 0, 0, 1};
    dev.ClearRenderTarget(rt, c);
    uint16_t h[4];
    ASSERT_TRUE(Gpu_ReadTexture(&dev, rt, h));
    // Only the first colour component reaches a one-channel format. In half precision 0x3800 has
    // exponent field 14, less the bias of 15, and a zero mantissa, which gives 2^-1 = 0.5.
    EXPECT_EQ(h[3], 0x3800);
    // 3.25 is 1.101 in binary times 2, which fits the 10 mantissa bits, so the round trip is exact
    // and can be compared with ==.
    EXPECT_EQ(Gpu_HalfToFloat(Gpu_FloatToHalf(-3.25f)), -3.25f);

    GpuBufferDesc bd;
    bd.byteWidth = 8;
    bd.usage = GpuUsage::Dynamic;
    GpuBuffer* b = nullptr;
    ASSERT_GE(dev.CreateBuffer(bd, nullptr, &b), 0);
    GpuMapped m;
    ASSERT_GE(dev.Map(b, GpuMap::WriteDiscard, &m), 0);
    // A discarding map gives no promise about the old contents, so all 8 bytes are written before
    // the unmap.
    memset(m.data, 0xAB, 8);
    dev.Unmap(b);
    // The downcast is valid only because this device creates its own buffer type. Checking the
    // last byte shows that the full width was kept.
    EXPECT_EQ(static_cast<GpuNullBuffer*>(b)->bytes[7], 0xAB);
    dev.IASetVertexBuffer(b, 8, 0);
    dev.Draw(3, 0);
    dev.Draw(6, 0);
    EXPECT_EQ(dev.draws, 2u);
    // The first Draw argument is the vertex count, so the total is 3 + 6 = 9.
    EXPECT_EQ(dev.verticesDrawn, 9u);
    dev.Release(b);  // releasing a bound buffer unbinds it
    EXPECT_EQ(dev.bound.vertexBuffer, nullptr);
    dev.Release(t);
    dev.Release(rt);
    EXPECT_EQ(dev.liveObjects, 0u);
    GpuTexture* none = nullptr;
    d.width = 0;
    // Results follow the HRESULT style: negative is failure, zero or more is success. A zero width
    // must be refused.
    EXPECT_LT(dev.CreateTexture2D(d, nullptr, &none), 0);
    // Halving the larger side with rounding down gives 300, 150, 75, 37, 18, 9, 4, 2, 1, which is
    // 9 levels.
    EXPECT_EQ(Gpu_FullMipCount(300, 200), 9u);
}

// Clears and whole copies keep a level as one repeated pixel until single pixels are read or written;
// every read-back must still see exactly the pixels an eager device would hold. Each case runs its steps
// on a 4x3 RGBA target (and a second one, `other`) and checks every pixel against a plain model.
TEST(GpuNullDevice, ReadBackAfterLazyClearsAndCopies) {
    // These must stay constexpr: the captureless lambdas in the case table use them, and a
    // captured variable would stop those lambdas converting to function pointers.
    constexpr uint32_t W = 4, H = 3;
    using Image = std::vector<uint32_t>;
    GpuNullDevice dev(8, 8);
    auto make = [&](uint32_t samples = 1) {
        GpuTextureDesc d;
        d.width = W; d.height = H; d.format = GpuFormat::R8G8B8A8_UNorm;
        d.bindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
        d.sampleCount = samples;
        d.mipLevels = 1;
        GpuTexture* t = nullptr;
        // EXPECT is used instead of ASSERT because a fatal assertion returns void, which a lambda
        // returning a value cannot do.
        EXPECT_GE(dev.CreateTexture2D(d, nullptr, &t), 0);
        return t;
    };
    auto read = [&](GpuTexture* t) {
        // The filler makes any pixel the read-back fails to write stand out, even where zeros are
        // expected.
        Image px(W * H, 0xDEADBEEF);
        EXPECT_TRUE(Gpu_ReadTexture(&dev, t, px.data()));
        return px;
    };
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0.5f};
    // The encoder is the eager device's own; what is checked here is that laziness never changes the pixels.
    uint32_t kRed = 0, kBlue = 0;
    Gpu_EncodePixel(GpuFormat::R8G8B8A8_UNorm, red, reinterpret_cast<uint8_t*>(&kRed));
    Gpu_EncodePixel(GpuFormat::R8G8B8A8_UNorm, blue, reinterpret_cast<uint8_t*>(&kBlue));
    // With equal encodings, a copy that wrongly followed its source's second clear would go
    // unnoticed.
    ASSERT_NE(kRed, kBlue);
    Image ramp(W * H);
    // Each pixel gets a different value, from 0x01020304 up to 0x0C182430, so a shifted or
    // misplaced copy cannot match by chance.
    for (uint32_t i = 0; i < W * H; ++i) ramp[i] = 0x01020304u * (i + 1);
    auto fill = [](uint32_t v) { return Image(W * H, v); };

    // One row of the table: run drives the device, and expect builds the same result in a plain
    // array. In run, a and b are the clear colours as floats; in expect they are the same colours
    // already encoded as pixels.
    struct Case {
        const char* what;
        void (*run)(GpuNullDevice&, GpuTexture* t, GpuTexture* other, const Image& ramp, const float* a,
                    const float* b);
        Image (*expect)(const Image& ramp, uint32_t a, uint32_t b);
    };
    const Case cases[] = {
        {"made without data reads zero", [](GpuNullDevice&, GpuTexture*, GpuTexture*, const Image&, const float*,
                                            const float*) {},
         [](const Image&, uint32_t, uint32_t) { return Image(W * H, 0); }},
        {"cleared", [](GpuNullDevice& d, GpuTexture* t, GpuTexture*, const Image&, const float* a, const float*) {
             d.ClearRenderTarget(t, a);
         },
         [](const Image&, uint32_t a, uint32_t) { return Image(W * H, a); }},
        {"cleared, then one pixel written",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture*, const Image&, const float* a, const float*) {
             d.ClearRenderTarget(t, a);
             const uint32_t v = 0x11223344u;
             // The box holds the single pixel (2, 1), index 1 * 4 + 2 = 6. The other 11 must still
             // read as the clear colour once the level stops being one repeated pixel.
             GpuBox box{2, 1, 3, 2};
             d.UpdateSubresource(t, 0, &box, &v, 0);
         },
         [](const Image&, uint32_t a, uint32_t) {
             Image e(W * H, a);
             e[1 * W + 2] = 0x11223344u;
             return e;
         }},
        {"written in full, then cleared",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture*, const Image& r, const float* a, const float*) {
             // A null box means the whole level, and the pitch of 0 goes with rows packed tightly,
             // as ramp is.
             d.UpdateSubresource(t, 0, nullptr, r.data(), 0);
             d.ClearRenderTarget(t, a);
         },
         [](const Image&, uint32_t a, uint32_t) { return Image(W * H, a); }},
        {"cleared, then written in full",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture*, const Image& r, const float* a, const float*) {
             d.ClearRenderTarget(t, a);
             d.UpdateSubresource(t, 0, nullptr, r.data(), 0);
         },
         [](const Image& r, uint32_t, uint32_t) { return r; }},
        {"a cleared target copied over a written one",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture* o, const Image& r, const float* a, const float*) {
             d.UpdateSubresource(t, 0, nullptr, r.data(), 0);
             d.ClearRenderTarget(o, a);
             // The destination comes first. It must drop its own written pixels and take over the
             // source's repeated one.
             d.CopyResource(t, o);
         },
         [](const Image&, uint32_t a, uint32_t) { return Image(W * H, a); }},
        {"a written target copied over a cleared one",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture* o, const Image& r, const float* a, const float*) {
             d.ClearRenderTarget(t, a);
             d.UpdateSubresource(o, 0, nullptr, r.data(), 0);
             d.CopyResource(t, o);
         },
         [](const Image& r, uint32_t, uint32_t) { return r; }},
        {"part of a cleared target copied into a written one",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture* o, const Image& r, const float*, const float* b) {
             d.UpdateSubresource(t, 0, nullptr, r.data(), 0);
             d.ClearRenderTarget(o, b);
             GpuBox box{0, 0, 2, 2};
             // The 2x2 source block lands at (1, 1), covering indices 5, 6, 9 and 10; the rest of
             // the ramp must survive.
             d.CopySubresourceRegion(t, 1, 1, o, &box);
         },
         [](const Image& r, uint32_t, uint32_t b) {
             Image e = r;
             for (uint32_t y = 1; y < 3; ++y)
                 for (uint32_t x = 1; x < 3; ++x) e[y * W + x] = b;
             return e;
         }},
        {"part of a written target copied into a cleared one",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture* o, const Image& r, const float* a, const float*) {
             d.ClearRenderTarget(t, a);
             d.UpdateSubresource(o, 0, nullptr, r.data(), 0);
             GpuBox box{1, 0, 4, 1};
             // Source pixels 1 to 3 of row 0 land at the start of row 2, so indices 8 to 10 change
             // and 11 keeps the clear colour.
             d.CopySubresourceRegion(t, 0, 2, o, &box);
         },
         [](const Image& r, uint32_t a, uint32_t) {
             Image e(W * H, a);
             for (uint32_t x = 0; x < 3; ++x) e[2 * W + x] = r[x + 1];
             return e;
         }},
        {"a whole cleared target copied by region, then cleared again to another colour",
         [](GpuNullDevice& d, GpuTexture* t, GpuTexture* o, const Image& r, const float* a, const float* b) {
             d.UpdateSubresource(t, 0, nullptr, r.data(), 0);
             d.ClearRenderTarget(o, a);
             d.CopySubresourceRegion(t, 0, 0, o, nullptr);
             d.ClearRenderTarget(o, b);  // the copy must not follow its source
         },
         [](const Image&, uint32_t a, uint32_t) { return Image(W * H, a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New textures for each case keep one sequence's state from leaking into the next.
        GpuTexture* t = make();
        GpuTexture* other = make();
        c.run(dev, t, other, ramp, red, blue);
        EXPECT_EQ(read(t), c.expect(ramp, kRed, kBlue));
        dev.Release(t);
        dev.Release(other);
    }

    {
        SCOPED_TRACE("a cleared multisampled target read back through its resolve");
        GpuTexture* ms = make(4);
        dev.ClearRenderTarget(ms, blue);
        // All samples of a pixel hold the same colour after a clear, so resolving them must give
        // exactly that colour.
        EXPECT_EQ(read(ms), fill(kBlue));
        dev.Release(ms);
    }
    {
        SCOPED_TRACE("a cleared staging copy mapped, one pixel changed, read back");
        GpuTextureDesc sd;
        sd.width = W; sd.height = H; sd.format = GpuFormat::R8G8B8A8_UNorm;
        sd.usage = GpuUsage::Staging; sd.cpuAccess = GPU_CPU_READ; sd.mipLevels = 1;
        GpuTexture* staging = nullptr;
        ASSERT_GE(dev.CreateTexture2D(sd, nullptr, &staging), 0);
        GpuTexture* t = make();
        dev.ClearRenderTarget(t, red);
        dev.CopyResource(staging, t);
        GpuMapped m;
        ASSERT_GE(dev.Map(staging, GpuMap::ReadWrite, &m), 0);
        // The range reads W * H words in one run, so it relies on mapped rows lying 16 bytes apart
        // with no padding. It copies them out while the mapping is still open.
        Image seen(static_cast<const uint32_t*>(m.data), static_cast<const uint32_t*>(m.data) + W * H);
        EXPECT_EQ(seen, fill(kRed));
        // This write goes through the raw pointer, with no device call to announce it. The copy
        // back must still carry the changed pixel, so a mapped level can no longer be treated as
        // one repeated pixel.
        static_cast<uint32_t*>(m.data)[5] = 0x01020304u;
        dev.Unmap(staging);
        dev.CopyResource(t, staging);
        Image e = fill(kRed);
        e[5] = 0x01020304u;
        EXPECT_EQ(read(t), e);
        dev.Release(t);
        dev.Release(staging);
    }
    {
        SCOPED_TRACE("depth and stencil cleared apart keep each other's bits");
        GpuTextureDesc dd;
        dd.width = W; dd.height = H; dd.format = GpuFormat::D24_UNorm_S8_UInt; dd.mipLevels = 1;
        dd.bindFlags = GPU_BIND_DEPTH_STENCIL;
        GpuTexture* depth = nullptr;
        ASSERT_GE(dev.CreateTexture2D(dd, nullptr, &depth), 0);
        // The staging texture keeps the size and format of the depth target, as a whole-resource
        // copy requires, and drops the bind flag.
        dd.bindFlags = 0; dd.usage = GpuUsage::Staging; dd.cpuAccess = GPU_CPU_READ;
        GpuTexture* staging = nullptr;
        ASSERT_GE(dev.CreateTexture2D(dd, nullptr, &staging), 0);
        // Each call copies the depth target again, so it sees the state after the latest clear.
        auto words = [&] {
            dev.CopyResource(staging, depth);
            GpuMapped m;
            EXPECT_GE(dev.Map(staging, GpuMap::Read, &m), 0);
            Image w(static_cast<const uint32_t*>(m.data), static_cast<const uint32_t*>(m.data) + W * H);
            dev.Unmap(staging);
            return w;
        };
        dev.ClearDepthStencil(depth, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 7);
        // Stencil sits in the top byte and depth in the low 24 bits, so 7 and 1.0 give 0x07 and
        // 0xFFFFFF.
        EXPECT_EQ(words(), fill(0x07FFFFFFu));
        // Only the stencil flag is set, so the 0.0 depth argument must be ignored and the low 24
        // bits stay at 0xFFFFFF.
        dev.ClearDepthStencil(depth, GPU_CLEAR_STENCIL, 0.0f, 2);
        EXPECT_EQ(words(), fill(0x02FFFFFFu));
        // Here the 9 must be ignored; a clear that replaced the whole word would give 0x09000000.
        dev.ClearDepthStencil(depth, GPU_CLEAR_DEPTH, 0.0f, 9);
        EXPECT_EQ(words(), fill(0x02000000u));
        dev.Release(depth);
        dev.Release(staging);
    }
}
