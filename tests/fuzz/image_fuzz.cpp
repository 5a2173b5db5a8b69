// Image files as the sprite loader reads them (sprite_add: PNG, GIF and JPEG told apart by their first
// bytes, each decoded into R, G, B, A pixels).
#include "assets/image_data.h"
#include "core/memory_manager.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    const uint32_t n = uint32_t(size);
    ImageDecoder decode = Image_IsPNG(data, n)    ? Image_DecodePNG
                          : Image_IsJPEG(data, n) ? Image_DecodeJPEG
                          : Image_IsGIF(data, n)  ? Image_DecodeGIF
                                                  : nullptr;
    if (decode)
        if (uint8_t* px = decode(data, size, &w, &h)) QD_FREE(px);
    // Every decoder also meets the other kinds' bytes (a file named .png that holds a GIF, say).
    for (ImageDecoder d : {Image_DecodePNG, Image_DecodeJPEG, Image_DecodeGIF})
        if (d != decode)
            if (uint8_t* px = d(data, size, &w, &h)) QD_FREE(px);
    return 0;
}
