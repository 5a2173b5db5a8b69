// Small pixel helpers shared by the device implementations.
#pragma once
#include "platform/gpu/gpu_device.h"

// Mip levels of a full chain: 1 + how often the larger side can be halved before reaching 1.
uint32_t Gpu_FullMipCount(uint32_t width, uint32_t height);
// Encodes an RGBA colour (0..1 for normalised formats) as one pixel of the format.
void Gpu_EncodePixel(GpuFormat format, const float rgba[4], uint8_t* out);
uint16_t Gpu_FloatToHalf(float f);
float Gpu_HalfToFloat(uint16_t h);
