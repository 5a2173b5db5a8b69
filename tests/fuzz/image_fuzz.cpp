// Image files as the sprite loader reads them (sprite_add: PNG, GIF and JPEG told apart by their first
// bytes), and the GIF and JPEG decoders of the graphics layer.
#include "core/memory_manager.h"
#include "fuzz/fuzz_support.h"
#include "gfx/image_decode.h"

// The sprite loader's side (draw/image_data.h, whose kind names clash with the graphics layer's).
bool Image_IsJPEG(const uint8_t* data, uint32_t length);
bool Image_IsGIF(const uint8_t* data, uint32_t length);
bool Image_IsPNG(const uint8_t* data, uint32_t length);
uint8_t* Image_DecodePNG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* Image_DecodeJPEG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
uint8_t* Image_DecodeGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    const uint32_t n = uint32_t(size);
    uint8_t* px = nullptr;
    if (Image_IsPNG(data, n)) px = Image_DecodePNG(data, n, &w, &h);
    else if (Image_IsJPEG(data, n)) px = Image_DecodeJPEG(data, n, &w, &h);
    else if (Image_IsGIF(data, n)) px = Image_DecodeGIF(data, n, &w, &h);
    if (px) QD_FREE(px);
    px = Image_DecodeGIF(static_cast<const void*>(data), size, &w, &h);
    if (px) QD_FREE(px);
    px = Image_DecodeJPEG(static_cast<const void*>(data), size, &w, &h);
    if (px) QD_FREE(px);
    return 0;
}
