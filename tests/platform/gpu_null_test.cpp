// The null device keeps resource bytes so uploads, copies, clears and read-back work without a GPU.
#include "platform/gpu/gpu_null.h"
#include "platform/gpu/gpu_pixels.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(GpuNullDevice, ResourceBytesRoundTrip) {
    GpuNullDevice dev(16, 16);
    const uint16_t px[6] = {1, 2, 3, 4, 5, 6};
    GpuTextureDesc d;
    d.width = 3; d.height = 2; d.format = GpuFormat::B5G6R5_UNorm;
    GpuSubresourceData init{px, 6};
    GpuTexture* t = nullptr;
    ASSERT_GE(dev.CreateTexture2D(d, &init, &t), 0);
    uint16_t back[6];
    ASSERT_TRUE(Gpu_ReadTexture(&dev, t, back));
    EXPECT_EQ(memcmp(back, px, sizeof px), 0);
    GpuBox box{1, 1, 3, 2};
    const uint16_t patch[2] = {9, 9};
    dev.UpdateSubresource(t, 0, &box, patch, 0);
    ASSERT_TRUE(Gpu_ReadTexture(&dev, t, back));
    EXPECT_EQ(back[4], 9);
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
    EXPECT_EQ(h[3], 0x3800);
    EXPECT_EQ(Gpu_HalfToFloat(Gpu_FloatToHalf(-3.25f)), -3.25f);

    GpuBufferDesc bd;
    bd.byteWidth = 8;
    bd.usage = GpuUsage::Dynamic;
    GpuBuffer* b = nullptr;
    ASSERT_GE(dev.CreateBuffer(bd, nullptr, &b), 0);
    GpuMapped m;
    ASSERT_GE(dev.Map(b, GpuMap::WriteDiscard, &m), 0);
    memset(m.data, 0xAB, 8);
    dev.Unmap(b);
    EXPECT_EQ(static_cast<GpuNullBuffer*>(b)->bytes[7], 0xAB);
    dev.IASetVertexBuffer(b, 8, 0);
    dev.Draw(3, 0);
    dev.Draw(6, 0);
    EXPECT_EQ(dev.draws, 2u);
    EXPECT_EQ(dev.verticesDrawn, 9u);
    dev.Release(b);  // releasing a bound buffer unbinds it
    EXPECT_EQ(dev.bound.vertexBuffer, nullptr);
    dev.Release(t);
    dev.Release(rt);
    EXPECT_EQ(dev.liveObjects, 0u);
    GpuTexture* none = nullptr;
    d.width = 0;
    EXPECT_LT(dev.CreateTexture2D(d, nullptr, &none), 0);
    EXPECT_EQ(Gpu_FullMipCount(300, 200), 9u);
}
