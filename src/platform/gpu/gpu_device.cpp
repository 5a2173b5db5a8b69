/*
 * Holds the device-independent helpers of the graphics layer: format sizes, half-float conversion,
 * encoding one colour into a pixel, device creation and texture read-back. The read-back works
 * purely through the device interface, so it serves either kind of device. It takes its row size
 * from the format table, where a size of 0 marks a format it cannot handle.
 */
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_null.h"
#include "platform/gpu/gpu_pixels.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

GpuDevice* Gpu_CreateOpenGLDevice(void* window, uint32_t width, uint32_t height);  // gpu_gl.cpp

uint32_t Gpu_FormatSize(GpuFormat f) {
    switch (f) {
    case GpuFormat::R32G32B32A32_Float: return 16;
    case GpuFormat::R32G32B32_Float: return 12;
    case GpuFormat::R32G32_Float: return 8;
    case GpuFormat::R8G8B8A8_UNorm:
    case GpuFormat::R8G8B8A8_UInt:
    case GpuFormat::R32_Float:
    case GpuFormat::R32_UInt:
    case GpuFormat::D24_UNorm_S8_UInt:
    case GpuFormat::B8G8R8A8_UNorm: return 4;
    case GpuFormat::R16_Float:
    case GpuFormat::R16_UInt:
    case GpuFormat::B5G6R5_UNorm: return 2;
    default: return 0;
    }
}

// Halves the larger side, rounding down, until it reaches 1: 640 x 480 goes 640, 320, ... 5, 2, 1
// and gives 10 levels. A zero size gives 1.
uint32_t Gpu_FullMipCount(uint32_t width, uint32_t height) {
    uint32_t n = 1, s = std::max(width, height);
    while (s > 1) { s /= 2; ++n; }
    return n;
}

// Rounds to nearest, ties to even. For 1.0f the exponent 127 is rebased to 15, giving 0x3C00.
uint16_t Gpu_FloatToHalf(float f) {
    uint32_t x;
    memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000, mant = x & 0x7FFFFF;
    int32_t exp = int32_t((x >> 23) & 0xFF);
    // Infinity stays infinity; a NaN keeps a nonzero mantissa so that it does not turn into
    // infinity.
    if (exp == 255) return uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));
    exp = exp - 127 + 15;
    if (exp >= 31) return uint16_t(sign | 0x7C00);
    if (exp <= 0) {
        // Below 2^-25, less than half the smallest half-float, the result is a signed zero.
        if (exp < -10) return uint16_t(sign);
        // Subnormal halves have no implied leading 1, so it is made explicit before shifting.
        // 2^-24 has exp -9 here, is shifted by 23 and becomes 1.
        mant |= 0x800000;
        uint32_t shift = uint32_t(14 - exp);
        uint32_t h = mant >> shift, rem = mant & ((1u << shift) - 1), half = 1u << (shift - 1);
        if (rem > half || (rem == half && (h & 1))) ++h;
        return uint16_t(sign | h);
    }
    uint32_t h = (uint32_t(exp) << 10) | (mant >> 13), rem = mant & 0x1FFF;
    // For example 65520 rounds up from 0x7BFF to 0x7C00, which is infinity.
    if (rem > 0x1000 || (rem == 0x1000 && (h & 1))) ++h;  // carries into the exponent correctly
    return uint16_t(sign | h);
}

float Gpu_HalfToFloat(uint16_t h) {
    uint32_t sign = uint32_t(h & 0x8000) << 16, exp = (h >> 10) & 0x1F, mant = h & 0x3FF, x;
    if (exp == 0) {
        if (!mant) x = sign;
        else {
            exp = 127 - 15 + 1;
            // Shifts a subnormal up until its leading 1 reaches bit 10, lowering the exponent each
            // time: h = 1 takes ten shifts and ends at exponent 103, that is 2^-24.
            while (!(mant & 0x400)) { mant <<= 1; --exp; }
            x = sign | (exp << 23) | ((mant & 0x3FF) << 13);
        }
    } else if (exp == 31) x = sign | 0x7F800000 | (mant << 13);
    else x = sign | ((exp + 127 - 15) << 23) | (mant << 13);
    float f;
    memcpy(&f, &x, 4);
    return f;
}

// Clamping first keeps out-of-range colours from wrapping; 0.5 at scale 255 is 127.5 and rounds to
// 128.
static uint32_t Unorm(float v, float scale) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * scale)); }

void Gpu_EncodePixel(GpuFormat format, const float c[4], uint8_t* out) {
    switch (format) {
    case GpuFormat::R8G8B8A8_UNorm:
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(Unorm(c[i], 255));
        break;
    case GpuFormat::B8G8R8A8_UNorm:
        out[0] = uint8_t(Unorm(c[2], 255)); out[1] = uint8_t(Unorm(c[1], 255));
        out[2] = uint8_t(Unorm(c[0], 255)); out[3] = uint8_t(Unorm(c[3], 255));
        break;
    case GpuFormat::B5G6R5_UNorm: {
        // Input is in red, green, blue, alpha order and red lands in the top bits: pure red is 31
        // << 11 = 0xF800.
        uint16_t v = uint16_t(Unorm(c[2], 31) | (Unorm(c[1], 63) << 5) | (Unorm(c[0], 31) << 11));
        memcpy(out, &v, 2);
        break;
    }
    case GpuFormat::R16_Float: {
        uint16_t v = Gpu_FloatToHalf(c[0]);
        memcpy(out, &v, 2);
        break;
    }
    case GpuFormat::R32_Float: memcpy(out, &c[0], 4); break;
    // Formats without an encoder are zero-filled to their full size, so the output is defined for
    // them too.
    default: memset(out, 0, Gpu_FormatSize(format)); break;
    }
}

GpuDevice* Gpu_CreateDevice(GpuDeviceKind kind, void* window, uint32_t width, uint32_t height) {
    if (kind == GpuDeviceKind::OpenGL) return Gpu_CreateOpenGLDevice(window, width, height);
    return new GpuNullDevice(width, height);
}

void Gpu_DestroyDevice(GpuDevice* device) { delete device; }

// The caller's buffer must hold width * height * bytes per pixel. Both temporary textures are
// released before the final return, whether or not the mapping worked.
bool Gpu_ReadTexture(GpuDevice* dev, GpuTexture* tex, void* out) {
    if (!dev || !tex || !out) return false;
    GpuTextureDesc d = tex->desc;
    uint32_t bpp = Gpu_FormatSize(d.format);
    if (!bpp || d.format == GpuFormat::D24_UNorm_S8_UInt) return false;
    GpuTexture* source = tex;
    GpuTexture* resolved = nullptr;
    // Resolving comes first because the staging copy is single-sampled and a plain copy needs
    // matching textures.
    if (d.sampleCount > 1) {
        GpuTextureDesc rd = d;
        rd.sampleCount = 1;
        rd.mipLevels = 1;
        rd.bindFlags = GPU_BIND_SHADER_RESOURCE;
        if (dev->CreateTexture2D(rd, nullptr, &resolved) < 0) return false;
        dev->ResolveSubresource(resolved, tex);
        source = resolved;
    }
    GpuTextureDesc sd = d;
    sd.sampleCount = 1;
    sd.mipLevels = 1;
    sd.usage = GpuUsage::Staging;
    sd.bindFlags = 0;
    sd.cpuAccess = GPU_CPU_READ;
    GpuTexture* staging = nullptr;
    bool ok = false;
    if (dev->CreateTexture2D(sd, nullptr, &staging) >= 0) {
        dev->CopyResource(staging, source);
        GpuMapped m;
        if (dev->Map(staging, GpuMap::Read, &m) >= 0) {
            size_t row = size_t(d.width) * bpp;
            for (uint32_t y = 0; y < d.height; ++y)
                memcpy(static_cast<uint8_t*>(out) + y * row, static_cast<const uint8_t*>(m.data) + size_t(y) * m.rowPitch, row);
            dev->Unmap(staging);
            ok = true;
        }
        dev->Release(staging);
    }
    // Still null when no resolve was needed, which Release accepts.
    dev->Release(resolved);
    return ok;
}
