// CPU-side images. `CBitmap32`: a 32-bit bitmap that sprites and backgrounds keep for collision masks,
// generated images and texture creation; each pixel is 0xAARRGGBB (bytes B, G, R, A in memory).
// `TBitmap`: a platform bitmap with a pixel format that is locked for pixel access. `BitmapLoader`: one
// block of decoded pixels handed out as `TBitmap` frames.
//
// Byte order at the edges: textures, the PNG reader and writer and the GPU read-back work in R, G, B, A
// bytes; GR_Texture_CreateFromBitmap and Bitmap32_FromRGBA / Bitmap32_ToRGBA swap red and blue there, so
// a colour keeps its channels from file to screen.
//
// Every size that reaches an allocation is checked: a bitmap larger than kBitmapMaxPixels (or with a side
// below 1 where one is required) is not made.
#pragma once
#include <cstddef>
#include <cstdint>

struct CTexture;

// 64 Mi pixels (256 MiB): the largest image that decoders, grabs and read-backs will allocate.
constexpr int64_t kBitmapMaxPixels = int64_t(1) << 26;
inline bool Bitmap_SizeFits(int64_t w, int64_t h) { return w > 0 && h > 0 && w * h <= kBitmapMaxPixels; }

enum : int32_t { TBITMAP_FORMAT_24 = 6, TBITMAP_FORMAT_32 = 7 };

class TBitmap {
public:
    TBitmap() = default;
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t w);
    void SetHeight(int32_t h);
    void SetPixelFormat(int32_t format);
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetPixelFormat() const { return format_; }
    int32_t Stride() const;
    // The pixel base (allocating a zero-filled block on first use); null when the size does not fit.
    uint8_t* Lock();
    void Unlock() {}
    void Clear();
    // A 32-bit bitmap of w x h holding a copy of `pixels` (4 bytes each, B, G, R, A), or null.
    static TBitmap* FromPixels32(const uint8_t* pixels, int32_t w, int32_t h);

private:
    uint8_t* pixels_ = nullptr;
    int32_t format_ = TBITMAP_FORMAT_32;
    int32_t width_ = 0, height_ = 0;
};

struct BitmapBounds {
    int32_t left, top, right, bottom;
};

class CBitmap32 {
public:
    // Every pixel the colour (0xBBGGRR), opaque; sizes below 1 become 1.
    CBitmap32(int32_t w, int32_t h, uint32_t colour);
    ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    static CBitmap32* CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);
    static CBitmap32* CreateOpaqueFromTBitmap(TBitmap* bitmap, bool removeBackground, bool smooth);
    static CBitmap32* CopyFromTBitmap(TBitmap* bitmap, bool removeBackground, bool smooth);
    static CBitmap32* ConvertFromTBitmap(TBitmap* bitmap, bool removeBackground, bool smooth);
    static CBitmap32* CreateFromTBitmap(TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    static CBitmap32* Clone(const CBitmap32& other);
    // A copy of the rectangle; parts outside `other` are transparent.
    static CBitmap32* CopyRect(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h);
    // An all-zero (transparent black) bitmap; invalid when the size does not fit.
    static CBitmap32* Blank(int32_t w, int32_t h);

    void Assign(const CBitmap32& other);
    bool IsValid() const { return valid_ != 0; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    const uint32_t* GetBits(int32_t* byteSize) const {
        if (byteSize) *byteSize = byteSize_;
        return pixels_;
    }
    uint32_t* Pixels() { return pixels_; }
    const uint32_t* Pixels() const { return pixels_; }
    TBitmap* ToTBitmap() const;
    // {width - 1, height - 1, 0, 0} widened over every opaque pixel; {0, 0, 0, 0} for an invalid bitmap.
    BitmapBounds GetOpaqueBounds() const;
    void SetAlphaFromBitmap(const CBitmap32& other);
    void Resize(int32_t w, int32_t h);  // nearest neighbour
    void RemoveBackground();
    void SmoothEdges();

private:
    CBitmap32() = default;
    // The two readers of a TBitmap: opaque takes 24- and 32-bit pixels and sets every alpha to 255, else
    // a 32-bit bitmap is copied as it is.
    static CBitmap32* FromTBitmap(TBitmap* src, bool removeBackground, bool smooth, bool opaque);
    bool Allocate(int32_t w, int32_t h);
    void Free();
    uint8_t valid_ = 0;
    int32_t width_ = 0, height_ = 0, byteSize_ = 0;
    uint32_t* pixels_ = nullptr;
};

// One frame of decoded pixels.
class BitmapLoader {
public:
    // A loader whose frame holds a byte-for-byte copy of w x h x 4 bytes; null when the size does not fit.
    static BitmapLoader* Create(const uint8_t* pixels, int32_t w, int32_t h);
    ~BitmapLoader();
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    bool IsMultiFrame() const { return false; }
    int32_t GetFrameCount() const { return 1; }
    // A new 32-bit bitmap copy of frame i; null past the last frame.
    TBitmap* GetFrame(int32_t i) const;

private:
    BitmapLoader() = default;
    uint8_t* pixels_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};

// R, G, B, A bytes into a new bitmap (red and blue swapped into place); null when the size does not fit.
CBitmap32* Bitmap32_FromRGBA(const uint8_t* rgba, int32_t w, int32_t h);
// The bitmap's pixels as R, G, B, A bytes into `out` (width x height x 4 bytes).
void Bitmap32_ToRGBA(const CBitmap32& bitmap, uint8_t* out);
// Swaps bytes 0 and 2 of each of n 4-byte pixels in place.
void Pixels_SwapRedBlue(uint8_t* pixels, size_t n);

// A texture (index) from the bitmap's pixels; -1 for none.
int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// A new block of w x h R, G, B, A pixels read back from the texture (QD_FREE), parts outside the texture
// zero; null when nothing lies inside or the texture cannot be read.
uint8_t* GR_Texture_ReadPixels(CTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The screen texture's rectangle clipped to the visible room rectangle's size, as a new 32-bit bitmap;
// null when nothing is left.
TBitmap* GR_Screen_GrabBitmap(int32_t x, int32_t y, int32_t w, int32_t h);
