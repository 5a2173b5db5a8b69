/*
 * Holds images in main memory, edits them and moves them between two pixel orders. TBitmap is a
 * plain 24 or 32 bit buffer allocated on the first Lock, while CBitmap32 holds 0xAARRGGBB pixels
 * that can be filled, cut, resized and masked. Conversions between the two copy the pixels, so
 * neither side shares memory with the other. Textures use red-first bytes, so whatever crosses to
 * or from them passes through Pixels_SwapRedBlue. A CBitmap32 that could not be built comes back
 * as an object with valid_ at 0, whereas the functions returning a TBitmap or raw pixels return
 * null.
 */
#include "gfx/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"

namespace {
inline uint32_t Alpha(uint32_t p) { return p >> 24; }
inline uint32_t Rgb(uint32_t p) { return p & 0x00FFFFFFu; }
// True for an alpha of 1 or more, not just 255: the comparison asks whether any bit above the
// colour is set. Half-transparent pixels therefore count as part of the image in the bounds and
// edge passes.
inline bool Opaque(uint32_t p) { return p > 0x00FFFFFFu; }

// Script colour 0xBBGGRR as an opaque pixel 0xFFRRGGBB.
inline uint32_t PixelOfColour(uint32_t c) {
    // Red and blue change places and green stays: 0x332211 becomes 0xFF112233.
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}
}  // namespace

// ---- TBitmap ----------------------------------------------------------------------------------------
TBitmap::~TBitmap() { Clear(); }

void TBitmap::Clear() {
    QD_FREE(pixels_);
    // Lock takes a non-null pointer as a buffer of the right size, so the pointer must not outlive
    // the memory.
    pixels_ = nullptr;
}
void TBitmap::SetWidth(int32_t w) {
    // A new size drops the pixels, because the old buffer was sized for the old width; the next
    // Lock allocates again. Setting the same value keeps the image.
    if (w != width_) Clear();
    width_ = w;
}
void TBitmap::SetHeight(int32_t h) {
    if (h != height_) Clear();
    height_ = h;
}
void TBitmap::SetPixelFormat(int32_t format) {
    if (format != format_) Clear();
    format_ = format;
}
// Rows are packed with no padding, so a 24 bit row of 5 pixels takes 15 bytes. FromTBitmap relies
// on this when it walks the whole image with one index.
int32_t TBitmap::Stride() const { return width_ * (format_ == TBITMAP_FORMAT_24 ? 3 : 4); }

uint8_t* TBitmap::Lock() {
    // Repeated calls return the same buffer until the size or format changes; null means the size
    // did not fit.
    if (pixels_) return pixels_;
    if (!Bitmap_SizeFits(width_, height_)) return nullptr;
    pixels_ = static_cast<uint8_t*>(QD_ALLOC(size_t(Stride()) * size_t(height_), true));
    return pixels_;
}

TBitmap* TBitmap::FromPixels32(const uint8_t* pixels, int32_t w, int32_t h) {
    if (!pixels || !Bitmap_SizeFits(w, h)) return nullptr;
    TBitmap* b = new TBitmap();
    // Format and size come before Lock, which allocates by them; changing one afterwards would
    // free the buffer just filled.
    b->SetPixelFormat(TBITMAP_FORMAT_32);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* dst = b->Lock();
    memcpy(dst, pixels, size_t(w) * size_t(h) * 4);
    b->Unlock();
    return b;
}

// ---- CBitmap32 ----------------------------------------------------------------------------------------
bool CBitmap32::Allocate(int32_t w, int32_t h) {
    // The old pixels go first, so a refused size leaves an empty invalid bitmap rather than the
    // former image. Callers that still need the old pixels, such as Resize, cannot use this.
    Free();
    if (!Bitmap_SizeFits(w, h)) return false;
    pixels_ = static_cast<uint32_t*>(QD_ALLOC(size_t(w) * size_t(h) * 4, true));
    width_ = w;
    height_ = h;
    byteSize_ = w * h * 4;
    valid_ = 1;
    return true;
}

void CBitmap32::Free() {
    QD_FREE(pixels_);
    pixels_ = nullptr;
    valid_ = 0;
    width_ = height_ = byteSize_ = 0;
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour) {
    // Sizes below 1 are raised to 1, so a zero or negative size still gives a one-pixel-wide or
    // one-pixel-high image.
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill(pixels_, pixels_ + size_t(width_) * height_, PixelOfColour(colour));
}

CBitmap32::~CBitmap32() { Free(); }

CBitmap32* CBitmap32::Blank(int32_t w, int32_t h) {
    CBitmap32* b = new CBitmap32();
    // A size that does not fit still returns an object, only an invalid one, so test IsValid
    // rather than the pointer.
    b->Allocate(w, h);
    return b;
}

CBitmap32* CBitmap32::CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind) {
    CBitmap32* b = new CBitmap32(w, h, 0);
    if (!b->valid_) return b;
    const double W = w, H = h;
    auto mix = [&](double t) {
        uint32_t out = 0xFF000000u;
        for (int ch = 0; ch < 3; ++ch) {
            const double a = (colour1 >> (8 * ch)) & 0xFF, c = (colour2 >> (8 * ch)) & 0xFF;
            // t = 0 gives colour1 and t = 1 gives colour2, each channel rounded on its own: from 0
            // to 255 at t = 0.25 is 63.75, stored as 64.
            const double v = std::nearbyint(a * (1.0 - t) + c * t);
            const uint32_t byte = uint32_t(std::clamp(v, 0.0, 255.0));
            // channel 0 is red (0xBBGGRR): it goes to bits 16-23 of the pixel
            out |= byte << (ch == 0 ? 16 : ch == 1 ? 8 : 0);
        }
        return out;
    };
    // A size below 1 leaves the black 1 x 1 image: the formulas use the sizes as given.
    if (w < 1 || h < 1) return b;
    uint32_t* px = b->pixels_;
    const double half = std::min(W, H) / 2.0;
    switch (kind) {
        case 0:
            for (int32_t x = 0; x < w; ++x) {
                // The division is by the width, not width - 1, so the last column stops short of
                // colour2: a width of 4 gives t = 0, 0.25, 0.5 and 0.75.
                const uint32_t c = mix(x / W);
                for (int32_t y = 0; y < h; ++y) px[size_t(y) * w + x] = c;
            }
            break;
        case 1:
            for (int32_t y = 0; y < h; ++y) std::fill(px + size_t(y) * w, px + size_t(y + 1) * w, mix(y / H));
            break;
        case 2:
            // t grows with the distance to the nearest edge, giving nested rectangles. In a 5 x 5
            // image half is 2.5, so the border has t = 0 and the centre pixel 2 / 2.5 = 0.8.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    px[size_t(y) * w + x] = mix(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)) / half);
            break;
        case 3: {
            // Rings j = 0, 1, ... paint smaller ellipses over larger ones; a pixel ends with the colour of the
            // largest ring that holds it, and rings shrink as j grows, so a binary search finds it.
            int32_t jmax = -1;
            while (double(jmax + 1) < half) ++jmax;
            // Ring j is the ellipse inscribed in the image shrunk by j pixels on each side. jmax
            // stays below half, which keeps both radii above zero for the divisions.
            auto inside = [&](int32_t j, int32_t x, int32_t y) {
                if (x < j || x >= w - j || y < j || y >= h - j) return false;
                const double rx = (W - 2.0 * j) / 2.0, ry = (H - 2.0 * j) / 2.0;
                const double dx = x - W / 2.0, dy = y - H / 2.0;
                return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0;
            };
            const uint32_t c1 = PixelOfColour(colour1);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    uint32_t c = c1;
                    // Pixels outside ring 0, such as the corners, keep plain colour1.
                    if (jmax >= 0 && inside(0, x, y)) {
                        int32_t lo = 0, hi = jmax;
                        while (lo < hi) {
                            // lo is a ring known to hold the pixel. Rounding mid up makes lo = mid
                            // advance when hi is lo + 1; rounding down would loop forever.
                            const int32_t mid = lo + (hi - lo + 1) / 2;
                            if (inside(mid, x, y)) lo = mid;
                            else hi = mid - 1;
                        }
                        // lo is now the highest j whose ellipse holds the pixel. In a 4 x 4 image
                        // half is 2 and jmax 1: pixel (2,2) lies in ring 1 and gets t = 0.5, while
                        // (1,1) is only in ring 0 and gets t = 0.
                        c = mix(lo / half);
                    }
                    px[size_t(y) * w + x] = c;
                }
            break;
        }
        case 4:
            for (int32_t x = 0; x < w; ++x) {
                // Mirrored about the middle: a width of 4 gives t = 0, 0.5, 0.5, 0.
                const uint32_t c = mix(std::min(x, w - 1 - x) / (W / 2.0));
                for (int32_t y = 0; y < h; ++y) px[size_t(y) * w + x] = c;
            }
            break;
        case 5:
            for (int32_t y = 0; y < h; ++y)
                std::fill(px + size_t(y) * w, px + size_t(y + 1) * w, mix(std::min(y, h - 1 - y) / (H / 2.0)));
            break;
        // An unknown kind leaves the opaque black the constructor filled in.
        default:
            break;
    }
    return b;
}

CBitmap32* CBitmap32::FromTBitmap(TBitmap* src, bool removeBackground, bool smooth, bool opaque) {
    CBitmap32* b = new CBitmap32();
    if (!src) return b;
    const int32_t fmt = src->GetPixelFormat();
    // 24 bit sources have no alpha to keep, so they are accepted only when the result is made
    // opaque. A refused format gives an invalid bitmap, not null.
    if (fmt != TBITMAP_FORMAT_32 && !(opaque && fmt == TBITMAP_FORMAT_24)) return b;
    const uint8_t* in = src->Lock();
    if (!in || !b->Allocate(src->GetWidth(), src->GetHeight())) return b;
    if (opaque) {
        const int32_t bpp = fmt == TBITMAP_FORMAT_24 ? 3 : 4;
        const size_t n = size_t(b->width_) * b->height_;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = in + i * bpp;
            // Source bytes run blue, green, red; a fourth byte, if there is one, is ignored and
            // alpha becomes 255.
            b->pixels_[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    } else {
        memcpy(b->pixels_, in, size_t(b->byteSize_));
    }
    src->Unlock();
    if (removeBackground) {
        b->RemoveBackground();
        // Smoothing works from the transparent pixels that RemoveBackground makes, so it must
        // follow it; without background removal the smooth flag has no effect.
        if (smooth) b->SmoothEdges();
    }
    return b;
}

CBitmap32* CBitmap32::CreateOpaqueFromTBitmap(TBitmap* src, bool removeBackground, bool smooth) {
    return FromTBitmap(src, removeBackground, smooth, true);
}

CBitmap32* CBitmap32::CopyFromTBitmap(TBitmap* src, bool removeBackground, bool smooth) {
    return FromTBitmap(src, removeBackground, smooth, false);
}

CBitmap32* CBitmap32::ConvertFromTBitmap(TBitmap* src, bool removeBackground, bool smooth) {
    // Every bitmap this program makes is 24 or 32 bits; other formats give an invalid bitmap.
    return CreateOpaqueFromTBitmap(src, removeBackground, smooth);
}

CBitmap32* CBitmap32::CreateFromTBitmap(TBitmap* src, bool removeBackground, bool smooth, bool keepAlpha) {
    return keepAlpha ? CopyFromTBitmap(src, removeBackground, smooth)
                     : ConvertFromTBitmap(src, removeBackground, smooth);
}

CBitmap32* CBitmap32::Clone(const CBitmap32& other) {
    CBitmap32* b = new CBitmap32();
    b->Assign(other);
    return b;
}

CBitmap32* CBitmap32::CopyRect(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h) {
    CBitmap32* b = new CBitmap32();
    if (!other.valid_ || !b->Allocate(w, h)) return b;
    for (int32_t row = 0; row < h; ++row) {
        // The result keeps the requested size even where the rectangle leaves the source; those
        // pixels stay as Allocate left them. The 64 bit sums keep y + row and x + w from
        // overflowing.
        const int64_t sy = int64_t(y) + row;
        if (sy < 0 || sy >= other.height_) continue;
        const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t(x) + w, other.width_);
        if (x0 >= x1) continue;
        // The part cut off on the left shifts the target: x = -2 and w = 5 on a source 10 wide
        // give x0 = 0 and x1 = 3, so three pixels land in columns 2 to 4.
        memcpy(b->pixels_ + size_t(row) * w + size_t(x0 - x), other.pixels_ + size_t(sy) * other.width_ + x0,
               size_t(x1 - x0) * 4);
    }
    return b;
}

void CBitmap32::Assign(const CBitmap32& other) {
    // Allocate frees this bitmap's pixels first, so assigning to itself would destroy the source
    // before the copy.
    if (&other == this) return;
    if (!other.valid_ || !Allocate(other.width_, other.height_)) {
        Free();
        return;
    }
    memcpy(pixels_, other.pixels_, size_t(byteSize_));
}

TBitmap* CBitmap32::ToTBitmap() const {
    if (!valid_) return nullptr;
    return TBitmap::FromPixels32(reinterpret_cast<const uint8_t*>(pixels_), width_, height_);
}

BitmapBounds CBitmap32::GetOpaqueBounds() const {
    if (!valid_ || width_ <= 0 || height_ <= 0) return {0, 0, 0, 0};
    // Starts inside out so that the first opaque pixel sets all four sides. Right and bottom are
    // inclusive; an 8 x 4 image with no opaque pixel returns left 7 and right 0, so left > right.
    BitmapBounds r{width_ - 1, height_ - 1, 0, 0};
    for (int32_t y = 0; y < height_; ++y) {
        const uint32_t* row = pixels_ + size_t(y) * width_;
        for (int32_t x = 0; x < width_; ++x) {
            if (!Opaque(row[x])) continue;
            r.left = std::min(r.left, x);
            r.right = std::max(r.right, x);
            r.top = std::min(r.top, y);
            r.bottom = std::max(r.bottom, y);
        }
    }
    return r;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32& other) {
    if (!valid_ || !other.valid_) return;
    const int32_t w = std::min(width_, other.width_), h = std::min(height_, other.height_);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = pixels_[size_t(y) * width_ + x];
            const uint32_t o = other.pixels_[size_t(y) * other.width_ + x];
            // The mask is the mean of the other bitmap's colour channels; its own alpha is
            // ignored. It can only lower alpha: grey 0x80 turns 0xFF into 0x80 but leaves 0x40
            // alone. Pixels beyond the shared top left area are untouched.
            const uint32_t mean = ((o & 0xFF) + (o >> 8 & 0xFF) + (o >> 16 & 0xFF)) / 3;
            p = Rgb(p) | std::min(Alpha(p), mean) << 24;
        }
}

void CBitmap32::Resize(int32_t w, int32_t h) {
    if (!valid_ || (w == width_ && h == height_)) return;
    // A size that does not fit leaves the bitmap as it was, still valid.
    if (!Bitmap_SizeFits(w, h)) return;
    uint32_t* out = static_cast<uint32_t*>(QD_ALLOC(size_t(w) * size_t(h) * 4, false));
    for (int32_t y = 0; y < h; ++y) {
        // Nearest pixel, rounded down, with no blending: going from 4 columns to 2 takes columns 0
        // and 2, and from 2 to 4 takes 0, 0, 1, 1. The 64 bit product avoids overflow.
        const size_t sy = size_t((int64_t(height_) * y) / h);
        for (int32_t x = 0; x < w; ++x) out[size_t(y) * w + x] = pixels_[sy * width_ + size_t((int64_t(width_) * x) / w)];
    }
    QD_FREE(pixels_);
    pixels_ = out;
    width_ = w;
    height_ = h;
    byteSize_ = w * h * 4;
}

void CBitmap32::RemoveBackground() {
    if (!valid_) return;
    // The bottom left pixel names the background colour. Alpha is left out of the match, and every
    // pixel of that colour is cleared, including those enclosed by the image.
    const uint32_t key = Rgb(pixels_[size_t(height_ - 1) * width_]);
    const size_t n = size_t(width_) * height_;
    for (size_t i = 0; i < n; ++i)
        if (Rgb(pixels_[i]) == key) pixels_[i] = key;
    // Transparent pixels take the colour of an opaque neighbour so that filtering near an edge does not
    // pick up the key colour.
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            uint32_t& p = pixels_[size_t(y) * width_ + x];
            if (Opaque(p)) continue;
            const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            for (int k = 0; k < 4; ++k) {
                const int32_t nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                const uint32_t q = pixels_[size_t(ny) * width_ + nx];
                if (Opaque(q)) {
                    // Alpha stays 0, so a recoloured pixel is not taken for an opaque neighbour
                    // later in the scan and the colour spreads by one pixel only. The first opaque
                    // neighbour wins, in the order left, right, up, down.
                    p = Rgb(q);
                    break;
                }
            }
        }
}

void CBitmap32::SmoothEdges() {
    if (!valid_) return;
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            if (Opaque(pixels_[size_t(y) * width_ + x])) continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
                    uint32_t& q = pixels_[size_t(ny) * width_ + nx];
                    // Each transparent pixel takes 0x20 of alpha from its neighbours, so a pixel
                    // loses more the more transparent ones touch it: 255 with three becomes 159.
                    // The test prevents a borrow below zero; seven steps bring 255 to 31, where it
                    // stays.
                    if (Alpha(q) >= 0x20) q -= 0x20000000u;
                }
        }
}

// ---- BitmapLoader --------------------------------------------------------------------------------
BitmapLoader* BitmapLoader::Create(const uint8_t* pixels, int32_t w, int32_t h) {
    if (!pixels || !Bitmap_SizeFits(w, h)) return nullptr;
    BitmapLoader* l = new BitmapLoader();
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // The loader keeps its own copy, so the caller's buffer may go away after Create.
    l->pixels_ = static_cast<uint8_t*>(QD_ALLOC(bytes, false));
    memcpy(l->pixels_, pixels, bytes);
    l->width_ = w;
    l->height_ = h;
    return l;
}

BitmapLoader::~BitmapLoader() { QD_FREE(pixels_); }

TBitmap* BitmapLoader::GetFrame(int32_t i) const {
    // There is a single frame, index 0; each call for it builds a new TBitmap.
    if (i != 0) return nullptr;
    return TBitmap::FromPixels32(pixels_, width_, height_);
}

// ---- conversions at the edges ---------------------------------------------------------------------
void Pixels_SwapRedBlue(uint8_t* p, size_t n) {
    // n counts pixels, not bytes. Swapping twice restores the input, so the same routine serves
    // both directions.
    for (size_t i = 0; i < n; ++i) std::swap(p[i * 4], p[i * 4 + 2]);
}

CBitmap32* Bitmap32_FromRGBA(const uint8_t* rgba, int32_t w, int32_t h) {
    // The size is tested here because Blank would return an invalid bitmap, whose pixels cannot be
    // written.
    if (!rgba || !Bitmap_SizeFits(w, h)) return nullptr;
    CBitmap32* b = CBitmap32::Blank(w, h);
    uint8_t* out = reinterpret_cast<uint8_t*>(b->Pixels());
    memcpy(out, rgba, size_t(w) * size_t(h) * 4);
    Pixels_SwapRedBlue(out, size_t(w) * size_t(h));
    return b;
}

void Bitmap32_ToRGBA(const CBitmap32& bitmap, uint8_t* out) {
    const size_t n = size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight());
    // out must have room for width x height x 4 bytes; nothing here checks it.
    memcpy(out, bitmap.Pixels(), n * 4);
    Pixels_SwapRedBlue(out, n);
}

int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    Bitmap32_ToRGBA(*bitmap, rgba.data());
    return GR_Texture_CreateFromPixels(w, h, rgba.data(), uint32_t(rgba.size()));
}

uint8_t* GR_Texture_ReadPixels(CTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!t || !Bitmap_SizeFits(w, h) || t->format != TEXFMT_RGBA8) return nullptr;
    // Vertices still waiting in the batch may draw into this texture, so they are sent before the
    // pixels are read.
    GR_Batch_Flush();
    const int32_t tw = t->width, th = t->height;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, tw), y1 = std::min<int64_t>(int64_t(y) + h, th);
    // A rectangle wholly outside the texture gives null; one partly outside still gives a full w x
    // h block with only the overlap copied in.
    if (x0 >= x1 || y0 >= y1) return nullptr;
    std::vector<uint8_t> whole;
    const uint8_t* src = nullptr;
    if (GR_D3D_Device()) {
        GR_D3D_EnsureDeviceTexture(t, true, -1);
        if (t->device && t->device->texture) {
            // The whole texture is read back, however small the rectangle, and the overlap is cut
            // out below.
            whole.resize(size_t(tw) * size_t(th) * 4);
            GR_D3D_MakeDeferredCopyFor(t->device->texture);
            if (Gpu_ReadTexture(GR_D3D_Device(), t->device->texture, whole.data())) src = whole.data();
        }
    } else if (t->pixels) {
        // Without a device the pixels held in memory serve as the source.
        src = t->pixels;
    }
    if (!src) return nullptr;
    // The block passes to the caller, who releases it with QD_FREE as GR_Screen_GrabBitmap does.
    uint8_t* out = static_cast<uint8_t*>(QD_ALLOC(size_t(w) * size_t(h) * 4, true));
    for (int64_t row = y0; row < y1; ++row)
        memcpy(out + (size_t(row - y) * w + size_t(x0 - x)) * 4, src + (size_t(row) * tw + size_t(x0)) * 4,
               size_t(x1 - x0) * 4);
    return out;
}

TBitmap* GR_Screen_GrabBitmap(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t W = int64_t(GR_D3D_VisibleRect()[2]) - GR_D3D_VisibleRect()[0];
    const int64_t H = int64_t(GR_D3D_VisibleRect()[3]) - GR_D3D_VisibleRect()[1];
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Negative origins have moved to 0 with the size kept; here the far sides are cut: with W =
    // 100, x = 80 and w = 50, w becomes 20. An x at or past W makes w zero or negative, which the
    // next test turns into null.
    if (int64_t(x) + w > W) w = int32_t(W - x);
    if (int64_t(y) + h > H) h = int32_t(H - y);
    if (w < 1 || h < 1 || !Bitmap_SizeFits(w, h)) return nullptr;
    TBitmap* b = new TBitmap();
    b->SetPixelFormat(TBITMAP_FORMAT_32);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* dst = b->Lock();
    // If the read fails, the bitmap is still returned at the cut size, with its pixels as Lock
    // gave them.
    if (uint8_t* px = GR_Texture_ReadPixels(GR_D3D_ScreenTexture(), x, y, w, h)) {
        memcpy(dst, px, size_t(w) * size_t(h) * 4);
        Pixels_SwapRedBlue(dst, size_t(w) * size_t(h));
        QD_FREE(px);
    }
    b->Unlock();
    return b;
}
