#include "gfx/png_io.h"

#include "core/console.h"
#include "core/memory_manager.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

struct PngDecodeState {
    uint8_t error;
    uint8_t quiet;  // a failure is not reported (a decode ahead of need: the real one reports it)
    const uint8_t* data;
    size_t size;
    size_t cursor;
    int width, height;
    png_structp png;
    png_infop info;
    png_infop endInfo;
    uint8_t* rows;
    png_bytep* rowPointers;
};

// The texture global scale and the one decoded image held.
struct PngState {
    int32_t textureGlobalScale = 1;
    PngDecodeState* decoded = nullptr;
};
PngState g_Png;

// One image decoded on a worker ahead of its first use (start-up: the first texture page, while the
// window and its device are made). The worker's result is read only after the join.
struct PngPrefetch {
    std::thread worker;
    const void* data = nullptr;
    PngDecodeState* result = nullptr;
    ~PngPrefetch() {
        if (worker.joinable()) worker.join();
    }
};
PngPrefetch g_Prefetch;

// Reads from the held data and never past its end: a short file fails through libpng's error path.
void ReadCallback(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<PngDecodeState*>(png_get_io_ptr(png));
    if (n > s->size - s->cursor) png_error(png, "read past the end of the data");
    memcpy(out, s->data + s->cursor, n);
    s->cursor += n;
}

void DestroyPng(PngDecodeState* s) {
    if (s->png) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, s->endInfo ? &s->endInfo : nullptr);
    s->png = nullptr;
    s->info = s->endInfo = nullptr;
}

// The pixels are the C library's own block, not the memory manager's: the manager keeps a freed block
// of this size for a later one of the same size, and an image is seldom followed by one of its exact
// size, so its pixels would stay resident after their free for nothing. Null when there is no memory.
uint8_t* NewRows(size_t bytes) { return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)); }

void FreeState(PngDecodeState* s) {
    if (!s) return;
    DestroyPng(s);
    std::free(s->rows);
    QD_FREE(s->rowPointers);
    QD_FREE(s);
}

bool Fail(PngDecodeState* s) {
    DestroyPng(s);
    s->error = 1;
    if (!s->quiet) MainConsole()->Output("ReadPNG :: a PNG error occured\n");
    return false;
}

// Steps shared by the full decode and the header-only read. Returns false on failure (state cleaned).
bool ReadPNG(PngDecodeState* s, bool headerOnly) {
    if (s->size < 8 || png_sig_cmp(s->data, 0, 8) != 0) {
        s->error = 1;
        if (s->quiet) return false;
        MainConsole()->Output("Not a PNG\n");
        MainConsole()->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!s->png) return Fail(s);
    s->info = png_create_info_struct(s->png);
    s->endInfo = png_create_info_struct(s->png);
    if (!s->info || !s->endInfo) return Fail(s);
    if (setjmp(png_jmpbuf(s->png))) return Fail(s);
    s->cursor = 8;
    png_set_read_fn(s->png, s, ReadCallback);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);

    const int colourType = png_get_color_type(s->png, s->info);
    const int depth = png_get_bit_depth(s->png, s->info);
    // Callers take 4 bytes per pixel: 16-bit channels would break that, so they are refused.
    if (depth > 8) png_error(s->png, "16-bit channels are not supported");
    bool paletteAlpha = false;
    if (colourType == PNG_COLOR_TYPE_PALETTE && png_get_valid(s->png, s->info, PNG_INFO_tRNS)) {
        png_bytep trans = nullptr;
        int n = 0;
        png_get_tRNS(s->png, s->info, &trans, &n, nullptr);
        paletteAlpha = n > 0;
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // Grey of fewer than 8 bits is widened first, so that every row is 4 bytes per pixel.
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
        png_set_gray_to_rgb(s->png);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(s->png);
        if (paletteAlpha) png_set_tRNS_to_alpha(s->png);
    }
    const bool keyed = (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB) &&
                       png_get_valid(s->png, s->info, PNG_INFO_tRNS);
    if (keyed) {
        // A transparent colour key becomes alpha, so that every row is still 4 bytes per pixel.
        png_set_tRNS_to_alpha(s->png);
    } else if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
               (colourType == PNG_COLOR_TYPE_PALETTE && !paletteAlpha)) {
        png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    }
    s->width = int(png_get_image_width(s->png, s->info));
    s->height = int(png_get_image_height(s->png, s->info));
    if (headerOnly) return true;
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);

    const size_t rowBytes = png_get_rowbytes(s->png, s->info);
    if (rowBytes != size_t(s->width) * 4) png_error(s->png, "unexpected row size");
    const size_t total = rowBytes * size_t(s->height);
    if (!s->rows) s->rows = NewRows(total);
    if (!s->rows) png_error(s->png, "out of memory for the pixels");
    s->rowPointers = static_cast<png_bytep*>(QD_ALLOC(sizeof(png_bytep) * (s->height ? s->height : 1), false));
    for (int i = 0; i < s->height; ++i) s->rowPointers[i] = s->rows + size_t(i) * rowBytes;
    png_read_image(s->png, s->rowPointers);
    return true;
}

PngDecodeState* NewState(const void* data, size_t size) {
    auto* s = static_cast<PngDecodeState*>(QD_ALLOC(sizeof(PngDecodeState), true));
    s->data = static_cast<const uint8_t*>(data);
    s->size = data ? size : 0;
    return s;
}

void BoxHalve(uint8_t* px, int w, int h) {
    const int nw = w / 2, nh = h / 2;
    const uint32_t sx = uint32_t(uint64_t(w) * 65536 / nw), sy = uint32_t(uint64_t(h) * 65536 / nh);
    for (int y = 0; y < nh; ++y) {
        const int Y = int((uint64_t(y) * sy) >> 16);
        for (int x = 0; x < nw; ++x) {
            const int X = int((uint64_t(x) * sx) >> 16);
            const uint8_t* a = px + (size_t(Y) * w + X) * 4;
            const uint8_t* b = a + 4;
            const uint8_t* c = a + size_t(w) * 4;
            const uint8_t* d = c + 4;
            uint8_t* o = px + (size_t(y) * nw + x) * 4;
            for (int k = 0; k < 4; ++k) o[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) >> 2);
        }
    }
}

// The image decoded ahead when it is the one at `data`; any other is dropped. Waits for the worker.
PngDecodeState* TakePrefetch(const void* data) {
    if (!g_Prefetch.worker.joinable()) return nullptr;
    g_Prefetch.worker.join();
    PngDecodeState* s = g_Prefetch.result;
    const bool same = g_Prefetch.data == data;
    g_Prefetch.result = nullptr;
    g_Prefetch.data = nullptr;
    if (same && s && !s->error) return s;
    FreeState(s);
    return nullptr;
}

}  // namespace

void PNG_Prefetch(const void* data, size_t size) {
    PNG_DropPrefetch();
    if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) return;
    // The pixels' block is taken here, from the main thread's heap, and the worker decodes into it: a
    // block the worker took would come from the worker's own heap, which keeps it resident after its
    // free to the end of the run, where the main thread's heap gives it back or reuses it.
    PngDecodeState* s = NewState(data, size);
    s->quiet = 1;
    if (!ReadPNG(s, true)) {
        FreeState(s);  // the decode that needs the image reports the failure
        return;
    }
    DestroyPng(s);
    s->rows = NewRows(size_t(s->width) * 4 * size_t(s->height));
    if (!s->rows) {
        FreeState(s);
        return;
    }
    try {
        g_Prefetch.worker = std::thread([s] {
            ReadPNG(s, false);
            g_Prefetch.result = s;
        });
        g_Prefetch.data = data;
    } catch (const std::system_error&) {
        // No thread to spare: the image is decoded when it is needed, as without the prefetch.
        FreeState(s);
    }
}

bool PNG_PrefetchHeld() { return g_Prefetch.worker.joinable(); }

void PNG_DropPrefetch() { FreeState(TakePrefetch(nullptr)); }

uint8_t* PNG_DecodeFromMemory(const void* data, size_t size, int* width, int* height, bool downscale) {
    if (!g_Png.decoded) {
        PngDecodeState* s = TakePrefetch(data);
        if (!s) {
            s = NewState(data, size);
            if (!ReadPNG(s, false)) {
                FreeState(s);
                *width = *height = -1;
                return nullptr;
            }
        }
        g_Png.decoded = s;
        for (int f = downscale ? g_Png.textureGlobalScale : 1; f >= 2 && s->width >= 2 && s->height >= 2; f >>= 1) {
            BoxHalve(s->rows, s->width, s->height);
            s->width /= 2;
            s->height /= 2;
        }
    }
    *width = g_Png.decoded->width;
    *height = g_Png.decoded->height;
    return g_Png.decoded->rows;
}

bool PNG_GetSize(const void* data, size_t size, int* width, int* height, bool downscale) {
    PNG_FreeDecoded();
    PngDecodeState* s = NewState(data, size);
    const bool ok = ReadPNG(s, true);
    const int f = downscale && g_Png.textureGlobalScale > 1 ? g_Png.textureGlobalScale : 1;
    *width = ok ? s->width / f : -1;
    *height = ok ? s->height / f : -1;
    FreeState(s);
    return ok;
}

void PNG_FreeDecoded() {
    FreeState(g_Png.decoded);
    g_Png.decoded = nullptr;
}

namespace {
void WriteCallback(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void FlushCallback(png_structp) {}

// Each libpng stage under its own jump buffer, with its own message.
bool WriteStages(png_structp png, png_infop info, std::vector<uint8_t>* out, const uint8_t* pixels, int width,
                 int height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole()->Output("[write_png_file] Error during init_io\n");
        return false;
    }
    png_set_write_fn(png, out, WriteCallback, FlushCallback);
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole()->Output("[write_png_file] Error during writing header\n");
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole()->Output("[write_png_file] Error during writing bytes");
        return false;
    }
    for (int i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(pixels + size_t(i) * size_t(width) * 4);
    png_write_image(png, rows);
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole()->Output("[write_png_file] Error during end of write");
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

bool PNG_Encode(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
    out->clear();
    if (!pixels || width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        DebugConsole()->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        DebugConsole()->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    auto* rows = static_cast<png_bytep*>(QD_ALLOC(sizeof(png_bytep) * size_t(height), false));
    const bool ok = WriteStages(png, info, out, pixels, width, height, rows);
    QD_FREE(rows);
    png_destroy_write_struct(&png, &info);
    if (!ok) out->clear();
    return ok;
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height) {
    std::vector<uint8_t> bytes;
    if (!fileName || !PNG_Encode(pixels, width, height, &bytes)) return false;
    FILE* f = fopen(fileName, "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0) ok = false;
    return ok;
}

void GR_SetTextureGlobalScale(int32_t scale) { g_Png.textureGlobalScale = scale; }
int32_t GR_TextureGlobalScale() { return g_Png.textureGlobalScale; }
