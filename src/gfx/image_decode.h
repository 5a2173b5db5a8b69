// GIF (giflib) and JPEG (libjpeg-turbo) images held in memory, decoded into new blocks of w x h x 4
// bytes R, G, B, A, as every image path gives them (MemoryManager blocks the caller frees with QD_FREE).
// Damaged or truncated data gives null: the readers never read past the data they are given, and a
// decoder error never ends the process. The size is checked before anything is allocated.
#pragma once
#include <cstddef>
#include <cstdint>

// The first image of the file placed on its logical screen; pixels the image does not cover, and those
// of the transparent index of the first image's graphic control extension, are transparent (alpha 0).
// The image's own colour map is used when it has one, else the global one.
uint8_t* Image_DecodeGIF(const void* data, size_t size, int32_t* width, int32_t* height);
// Grey images become opaque grey, three components R, G, B with alpha 255, four (CMYK) become R, G, B
// with alpha 255.
uint8_t* Image_DecodeJPEG(const void* data, size_t size, int32_t* width, int32_t* height);

enum class ImageKind { Unknown, PNG, JPEG, GIF };
// By the first bytes: FF D8 FF JPEG, 47 49 46 38 GIF, 89 50 4E 47 PNG.
ImageKind Image_Detect(const void* data, size_t size);
