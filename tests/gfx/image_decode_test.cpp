// GIF and JPEG decoding from memory. The inputs are written by giflib's and libjpeg's own encoders in
// memory: transparent indices, frames smaller than the screen with local colour maps, grey, colour and
// CMYK JPEGs, and data cut short at every length.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

#include "core/memory_manager.h"
#include "gfx/image_decode.h"

namespace {
using Bytes = std::vector<uint8_t>;

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

struct GifFrame {
    int left, top, width, height;
    std::vector<uint8_t> indices;
    int transparent;       // -1: no graphic control extension
    bool localMap;
};

// A GIF of an sw x sh screen with an 8-colour global map (colour i = (i * 30, i * 20, i * 10)) and one
// frame; a local map has colour i = (200, i, 7).
Bytes MakeGif(int sw, int sh, const GifFrame& f) {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    EXPECT_NE(gif, nullptr);
    GifColorType global[8], local[8];
    for (int i = 0; i < 8; ++i) {
        global[i] = GifColorType{GifByteType(i * 30), GifByteType(i * 20), GifByteType(i * 10)};
        local[i] = GifColorType{200, GifByteType(i), 7};
    }
    ColorMapObject* gmap = GifMakeMapObject(8, global);
    EGifPutScreenDesc(gif, sw, sh, 3, 0, gmap);
    if (f.transparent >= 0) {
        GraphicsControlBlock gcb{0, false, 0, f.transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    ColorMapObject* lmap = f.localMap ? GifMakeMapObject(8, local) : nullptr;
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, lmap);
    std::vector<GifPixelType> row(size_t(f.width));
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) row[size_t(x)] = f.indices[size_t(y * f.width + x)];
        EGifPutLine(gif, row.data(), f.width);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(gmap);
    if (lmap) GifFreeMapObject(lmap);
    return out;
}

// A w x h JPEG with `components` channels (1 grey, 3 RGB, 4 CMYK), every sample `value`.
Bytes MakeJpeg(int w, int h, int components, uint8_t value) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w * components), value);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

struct Decoded {
    std::vector<uint32_t> px;  // bytes as decoded, read as little-endian words
    int32_t w = -1, h = -1;
    bool ok = false;
};
Decoded Decode(const Bytes& b, bool gif) {
    Decoded d;
    uint8_t* p = gif ? Image_DecodeGIF(b.data(), b.size(), &d.w, &d.h) : Image_DecodeJPEG(b.data(), b.size(), &d.w, &d.h);
    if (!p) return d;
    d.ok = true;
    d.px.resize(size_t(d.w) * size_t(d.h));
    std::memcpy(d.px.data(), p, d.px.size() * 4);
    QD_FREE(p);
    return d;
}
// The word an R, G, B, A pixel reads as (little-endian).
uint32_t Rgba(int r, int g, int b, int a) { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r); }
}  // namespace

TEST(ImageDecode, GifTransparentIndexFromTheControlExtension) {
    GifFrame f{0, 0, 4, 2, {0, 5, 2, 5, 7, 1, 5, 3}, 5, false};
    const Decoded d = Decode(MakeGif(4, 2, f), true);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.w, 4);
    ASSERT_EQ(d.h, 2);
    for (int i = 0; i < 8; ++i) {
        const int idx = f.indices[size_t(i)];
        EXPECT_EQ(d.px[size_t(i)], Rgba(idx * 30, idx * 20, idx * 10, idx == 5 ? 0 : 255)) << i;
    }
    // Without the extension every pixel is opaque.
    f.transparent = -1;
    const Decoded o = Decode(MakeGif(4, 2, f), true);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.px[1], Rgba(150, 100, 50, 255));
}

TEST(ImageDecode, GifFrameSmallerThanTheScreenWithALocalMap) {
    // A 2 x 2 frame at (1, 1) of a 4 x 3 screen.
    const Decoded d = Decode(MakeGif(4, 3, GifFrame{1, 1, 2, 2, {1, 2, 3, 4}, -1, true}), true);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.w, 4);
    ASSERT_EQ(d.h, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            const int idx = inside ? 1 + (y - 1) * 2 + (x - 1) : -1;
            EXPECT_EQ(d.px[size_t(y * 4 + x)], inside ? Rgba(200, idx, 7, 255) : 0u) << x << "," << y;
        }
}

TEST(ImageDecode, JpegChannelsBecomeRgbaOpaque) {
    struct Case {
        int components;
        uint8_t value;
        uint32_t want;  // R, G, B, A bytes as a little-endian word
    };
    const Case cases[] = {
        {1, 128, 0xFF808080u},  // grey: opaque grey
        {3, 200, 0xFFC8C8C8u},
        {4, 255, 0xFFFFFFFFu},  // CMYK written as is: no ink
        {4, 0, 0xFF000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        const Decoded d = Decode(MakeJpeg(16, 8, c.components, c.value), false);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.w, 16);
        EXPECT_EQ(d.h, 8);
        for (uint32_t p : d.px) {
            // A flat image at quality 100 comes back within one step per channel.
            for (int s = 0; s < 32; s += 8) EXPECT_NEAR(int((p >> s) & 0xFF), int((c.want >> s) & 0xFF), 1);
        }
    }
}

TEST(ImageDecode, DataCutShortOrDamagedGivesNothing) {
    const Bytes gif = MakeGif(4, 2, GifFrame{0, 0, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, -1, false});
    const Bytes jpeg = MakeJpeg(16, 16, 3, 90);
    for (size_t n = 0; n < gif.size() - 1; ++n) {
        const Bytes cut(gif.begin(), gif.begin() + long(n));
        int32_t w, h;
        uint8_t* p = Image_DecodeGIF(cut.data(), cut.size(), &w, &h);
        EXPECT_EQ(p, nullptr) << n;
        if (p) QD_FREE(p);
    }
    for (size_t n = 0; n < jpeg.size() - 2; n += 7) {
        const Bytes cut(jpeg.begin(), jpeg.begin() + long(n));
        int32_t w, h;
        uint8_t* p = Image_DecodeJPEG(cut.data(), cut.size(), &w, &h);
        EXPECT_EQ(p, nullptr) << n;
        if (p) QD_FREE(p);
    }
    Bytes garbage(300, 0xFF);
    garbage[1] = 0xD8;
    int32_t w, h;
    EXPECT_EQ(Image_DecodeJPEG(garbage.data(), garbage.size(), &w, &h), nullptr);
    EXPECT_EQ(Image_Detect(jpeg.data(), jpeg.size()), ImageKind::JPEG);
    EXPECT_EQ(Image_Detect(gif.data(), gif.size()), ImageKind::GIF);
    EXPECT_EQ(Image_Detect(garbage.data(), 2), ImageKind::Unknown);
}
