// Image data handed to sprites and backgrounds (files, downloads, vector bitmap fills): the kind by the
// first bytes, and decoding into R, G, B, A pixels. Every decoder reads the size first and refuses an
// image larger than kBitmapMaxPixels before allocating (downloaded data are outside input).
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/image_decode.h"

// FF D8 FF is JPEG, "GIF8" GIF, 89 "PNG" PNG.
bool Image_IsJPEG(const uint8_t* data, uint32_t length);
bool Image_IsGIF(const uint8_t* data, uint32_t length);
bool Image_IsPNG(const uint8_t* data, uint32_t length);

// New R, G, B, A pixel blocks (QD_FREE) with their size, or null when the data do not decode or the
// image is too large; the JPEG and GIF decoders (gfx/image_decode.h) have the same form.
using ImageDecoder = uint8_t* (*)(const void* data, size_t length, int32_t* width, int32_t* height);
uint8_t* Image_DecodePNG(const void* data, size_t length, int32_t* width, int32_t* height);
