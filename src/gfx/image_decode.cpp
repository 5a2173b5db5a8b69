#include "gfx/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>

#include "core/memory_manager.h"
#include "gfx/bitmap32.h"

namespace {
struct GifSource {
    const uint8_t* data;
    size_t size, pos;
};

// giflib's read callback: never past the end of the data.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
    GifSource* s = static_cast<GifSource*>(gif->UserData);
    if (count <= 0) return 0;
    size_t n = s->size - s->pos;
    if (size_t(count) < n) n = size_t(count);
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
    return int(n);
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Never exits: control goes back to the decoder's caller, which returns null.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegSilent(j_common_ptr) {}
// Data that ends early is a failure, not an image padded out by the library.
void JpegEmit(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
}
}  // namespace

namespace {
// Reads records up to the first image and places it on the w x h screen in `out`. Sizes are checked
// before anything is allocated: a few bytes may claim an image of 65535 x 65535.
bool GifReadFirstImage(GifFileType* gif, uint8_t* out, int32_t sw, int32_t sh) {
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
            // The graphic control extension: 4 data bytes; bit 0 of the first marks the fourth as the
            // transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4) transparent = (ext[1] & 1) ? ext[4] : -1;
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        const GifImageDesc& d = gif->Image;
        if (!Bitmap_SizeFits(d.Width, d.Height)) return false;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        std::vector<GifPixelType> row(size_t(d.Width));
        // Interlaced images arrive in four passes of rows.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            for (int32_t y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
                if (DGifGetLine(gif, row.data(), d.Width) == GIF_ERROR) return false;
                const int64_t sy = int64_t(d.Top) + y;
                if (sy < 0 || sy >= sh) continue;
                for (int32_t x = 0; x < d.Width; ++x) {
                    const int64_t sx = int64_t(d.Left) + x;
                    const int index = row[size_t(x)];
                    // Pixels off the screen, or with no colour in the map, stay transparent.
                    if (sx < 0 || sx >= sw || !map || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    uint8_t* p = out + (size_t(sy) * size_t(sw) + size_t(sx)) * 4;
                    p[0] = c.Red;
                    p[1] = c.Green;
                    p[2] = c.Blue;
                    p[3] = index == transparent ? 0 : 0xFF;
                }
            }
        }
        return true;
    }
}
}  // namespace

uint8_t* Image_DecodeGIF(const void* data, size_t size, int32_t* width, int32_t* height) {
    if (!data || size == 0) return nullptr;
    GifSource src{static_cast<const uint8_t*>(data), size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &error);
    if (!gif) return nullptr;
    const int32_t sw = gif->SWidth, sh = gif->SHeight;
    uint8_t* out = nullptr;
    if (Bitmap_SizeFits(sw, sh)) {
        out = static_cast<uint8_t*>(QD_ALLOC(size_t(sw) * size_t(sh) * 4, true));
        if (GifReadFirstImage(gif, out, sw, sh)) {
            *width = sw;
            *height = sh;
        } else {
            QD_FREE(out);
            out = nullptr;
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

uint8_t* Image_DecodeJPEG(const void* data, size_t size, int32_t* width, int32_t* height) {
    if (!data || size == 0) return nullptr;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.output_message = JpegSilent;
    err.mgr.emit_message = JpegEmit;
    uint8_t* volatile out = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (out) QD_FREE(out);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    // The memory source never waits for more data: at its end it reports the end, which fails here.
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    int r;
    while ((r = jpeg_read_header(&info, TRUE)) == JPEG_HEADER_TABLES_ONLY) {}
    if (r != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Grey and colour images decode straight into R, G, B, A rows (the library sets alpha 255); CMYK
    // comes out as stored and is converted below.
    const int comps = info.num_components;
    const bool cmyk = comps == 4;
    if (comps != 1 && comps != 3 && comps != 4) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const int32_t w = int32_t(info.output_width), h = int32_t(info.output_height);
    if (!Bitmap_SizeFits(w, h) || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Not zeroed: every row is written, and data that ends early fails in jpeg_finish_decompress.
    out = static_cast<uint8_t*>(QD_ALLOC(size_t(w) * size_t(h) * 4, false));
    const bool inverted = info.saw_Adobe_marker;
    // The CMYK row lives in the decoder's own pool: an error's jump out of this function leaks nothing.
    JSAMPARRAY row = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                      JDIMENSION(w) * 4, 1)
                          : nullptr;
    while (info.output_scanline < info.output_height) {
        uint8_t* dst = out + size_t(info.output_scanline) * size_t(w) * 4;
        if (!cmyk) {
            JSAMPROW r = dst;
            if (jpeg_read_scanlines(&info, &r, 1) != 1) break;
            continue;
        }
        if (jpeg_read_scanlines(&info, row, 1) != 1) break;
        // CMYK (stored inverted by Adobe writers) to RGB.
        const uint8_t* s = row[0];
        for (int32_t x = 0; x < w; ++x, dst += 4, s += 4) {
            const unsigned c = inverted ? s[0] : 255u - s[0], m = inverted ? s[1] : 255u - s[1];
            const unsigned yy = inverted ? s[2] : 255u - s[2], k = inverted ? s[3] : 255u - s[3];
            dst[0] = uint8_t(c * k / 255);
            dst[1] = uint8_t(m * k / 255);
            dst[2] = uint8_t(yy * k / 255);
            dst[3] = 0xFF;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *width = w;
    *height = h;
    return out;
}

ImageKind Image_Detect(const void* data, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (!b || size < 3) return ImageKind::Unknown;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageKind::JPEG;
    if (size >= 4 && b[0] == 0x47 && b[1] == 0x49 && b[2] == 0x46 && b[3] == 0x38) return ImageKind::GIF;
    if (size >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return ImageKind::PNG;
    return ImageKind::Unknown;
}
