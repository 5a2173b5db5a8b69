// Image data handed to sprites and backgrounds (files, downloads, vector bitmap fills): the kind by the
// first bytes, and decoding into R, G, B, A pixels. Every decoder reads the size first and refuses an
// image larger than kBitmapMaxPixels before allocating (downloaded data are outside input).
#pragma once
#include <cstdint>

enum ImageKind : int32_t { IMAGE_UNKNOWN = 0, IMAGE_JPEG = 1, IMAGE_GIF = 2, IMAGE_PNG = 3 };

// FF D8 FF is JPEG, "GIF8" GIF, 89 "PNG" PNG.
ImageKind Image_Sniff(const uint8_t* data, uint32_t length);
bool Image_IsJPEG(const uint8_t* data, uint32_t length);
bool Image_IsGIF(const uint8_t* data, uint32_t length);
bool Image_IsPNG(const uint8_t* data, uint32_t length);

// New R, G, B, A pixel blocks (QD_FREE) with their size, or null when the data do not decode or the
// image is too large. JPEG and GIF give null until a decoder for them is built in.
uint8_t* Image_DecodePNG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* Image_DecodeJPEG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* Image_DecodeGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
