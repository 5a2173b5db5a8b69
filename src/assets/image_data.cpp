/*
 * Tells JPEG, GIF and PNG data apart by their first bytes and decodes PNG data into a pixel block
 * that the caller owns.
 */
#include "assets/image_data.h"

#include <cstring>

#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/png_io.h"

bool Image_IsJPEG(const uint8_t* d, uint32_t n) { return d && n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }
bool Image_IsGIF(const uint8_t* d, uint32_t n) { return d && n >= 4 && std::memcmp(d, "GIF8", 4) == 0; }
bool Image_IsPNG(const uint8_t* d, uint32_t n) { return d && n >= 4 && std::memcmp(d, "\x89PNG", 4) == 0; }

uint8_t* Image_DecodePNG(const void* data, size_t length, int32_t* width, int32_t* height) {
    *width = *height = 0;
    int w = 0, h = 0;
    // The size from the header first: nothing is allocated for an image we would refuse.
    if (!data || !PNG_GetSize(data, length, &w, &h, false) || !Bitmap_SizeFits(w, h)) return nullptr;
    uint8_t* rows = PNG_DecodeFromMemory(data, length, &w, &h, false);
    uint8_t* out = nullptr;
    // The decoder writes w and h again, so the size is checked a second time before it is used for
    // the allocation.
    if (rows && Bitmap_SizeFits(w, h)) {
        const size_t bytes = size_t(w) * size_t(h) * 4;
        out = static_cast<uint8_t*>(QD_ALLOC(bytes, false));
        // The rows must be copied before PNG_FreeDecoded releases them.
        std::memcpy(out, rows, bytes);
        *width = w;
        *height = h;
    }
    PNG_FreeDecoded();
    return out;
}
