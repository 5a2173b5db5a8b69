// Sprite images from files, decoded pixels and texture pages, and the alpha of one sprite taken from
// another.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "assets/image_data.h"
#include "assets/skeleton_sprite.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/texture_pages.h"
#include "runner/save_area.h"

// Tries the formats in turn. JPEG and GIF are decoded only when the data is recognised as such;
// whatever is left, including data those decoders rejected, goes to the PNG decoder, whose answer
// is final. The unnamed parameter is ignored, and LoadFromPixels sets preload itself.
bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise_, bool removeBackground, bool smooth_,
                           bool, int32_t xo, int32_t yo, bool direct) {
    if (!path) return false;
    // A skeleton's description: a skeleton sprite when it and its atlas read, else the image formats.
    const size_t n = std::strlen(path);
    // The length test comes first so that path[n - 5] cannot point before the start of the string.
    // Case is ignored, so "HERO.JSON" matches too.
    bool json = n >= 5;
    for (size_t i = 0; json && i < 5; ++i) json = std::tolower(uint8_t(path[n - 5 + i])) == ".json"[i];
    if (json) {
        if (auto s = CSkeletonSprite::LoadFromFile(path)) {
            if (s->IsValid()) {
                // The old skeleton is deleted only once the new one has proved valid, so a failed
                // read leaves it in place and moves on to the image formats.
                delete skeleton;
                skeleton = s.release();
                kind = SPRITE_KIND_SKELETON;
                frameCount = kSkeletonFrameCount;
                return true;
            }
        }
    }
    uint32_t length = 0;
    uint8_t* data = LoadSave_ReadFile(path, &length);
    if (!data) return false;
    bool ok = Image_IsJPEG(data, length) &&
              LoadJPEGData(data, length, frames, precise_, removeBackground, smooth_, xo, yo, direct);
    if (!ok)
        ok = Image_IsGIF(data, length) &&
             LoadGIFData(data, length, frames, precise_, removeBackground, smooth_, xo, yo, direct);
    if (!ok) ok = LoadPNGData(data, length, frames, precise_, removeBackground, smooth_, xo, yo, direct);
    QD_FREE(data);
    return ok;
}

namespace {
// Shared by the three format loaders. When decoding fails the sprite has not been touched, so the
// caller can go on to the next format. The decoded pixels are freed here whatever LoadFromPixels
// returns.
bool LoadDecoded(CSprite* s, ImageDecoder decode, const uint8_t* data, uint32_t length, int32_t frames, bool precise,
                 bool removeBackground, bool smooth, int32_t xo, int32_t yo, bool direct) {
    int32_t w = 0, h = 0;
    uint8_t* rgba = decode(data, length, &w, &h);
    if (!rgba) return false;
    const bool ok = s->LoadFromPixels(rgba, w, h, frames, precise, removeBackground, smooth, xo, yo, direct);
    QD_FREE(rgba);
    return ok;
}
}  // namespace

bool CSprite::LoadJPEGData(const uint8_t* data, uint32_t length, int32_t frames, bool precise_, bool removeBackground,
                           bool smooth_, int32_t xo, int32_t yo, bool direct) {
    return LoadDecoded(this, Image_DecodeJPEG, data, length, frames, precise_, removeBackground, smooth_, xo, yo, direct);
}
bool CSprite::LoadGIFData(const uint8_t* data, uint32_t length, int32_t frames, bool precise_, bool removeBackground,
                          bool smooth_, int32_t xo, int32_t yo, bool direct) {
    return LoadDecoded(this, Image_DecodeGIF, data, length, frames, precise_, removeBackground, smooth_, xo, yo, direct);
}
bool CSprite::LoadPNGData(const uint8_t* data, uint32_t length, int32_t frames, bool precise_, bool removeBackground,
                          bool smooth_, int32_t xo, int32_t yo, bool direct) {
    return LoadDecoded(this, Image_DecodePNG, data, length, frames, precise_, removeBackground, smooth_, xo, yo, direct);
}

bool CSprite::LoadFromPixels(const uint8_t* rgba, int32_t w, int32_t h, int32_t frames, bool precise_,
                             bool removeBackground, bool smooth_, int32_t xo, int32_t yo, bool direct) {
    // The loader's frame is a 32-bit bitmap (B, G, R, A): red and blue change places on the way in.
    CBitmap32* staged = Bitmap32_FromRGBA(rgba, w, h);
    // If no staged bitmap could be made the loader stays null, and LoadStrip turns that into a
    // sprite with no frames.
    BitmapLoader* loader =
        staged ? BitmapLoader::Create(reinterpret_cast<const uint8_t*>(staged->Pixels()), w, h) : nullptr;
    delete staged;
    LoadStrip(loader, removeBackground, smooth_, frames, direct);
    delete loader;
    // These are set after LoadStrip because it calls Clear. The box mode in turn has to precede
    // ComputeBoundingBox, which does nothing to the edges in manual mode.
    precise = precise_;
    xOrigin = xo;
    yOrigin = yo;
    bboxMode = SPRITE_BOX_AUTOMATIC;
    preload = 1;
    MakeTextures();
    MakePageItems();
    ComputeBoundingBox();
    BuildPreciseMasks();
    return true;
}

// Cuts an image into equal frames lying side by side. The image obtained from the loader is
// deleted here, while the loader itself remains the caller's. Textures, page items, box and masks
// are left for the caller to rebuild.
void CSprite::LoadStrip(BitmapLoader* loader, bool removeBackground, bool smooth_, int32_t frames, bool direct) {
    TBitmap* image = loader ? loader->GetFrame(0) : nullptr;
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    transparent = removeBackground;
    smooth = smooth_;
    frameCount = frames;
    if (!image) {
        MainConsole()->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        frameCount = 0;
        return;
    }
    // Each frame is at least one column wide: a count above the image width would make empty frames.
    const int32_t count = std::clamp(frames, 1, std::max(image->GetWidth(), 1));
    // Integer division drops leftover columns: an image 100 wide cut into 3 gives frames 33 wide,
    // starting at 0, 33 and 66, and column 99 is unused. The clamp above turns a count of 0 or
    // less into 1.
    const int32_t fw = image->GetWidth() / count, fh = image->GetHeight();
    // Conversion is done once on the whole strip, before cutting. In direct mode the removal and
    // smoothing flags are passed as false, so the requested treatments are not applied.
    CBitmap32* whole = direct ? CBitmap32::CreateFromTBitmap(image, false, false, true)
                              : CBitmap32::ConvertFromTBitmap(image, removeBackground, smooth_);
    delete image;
    bitmaps = static_cast<CBitmap32**>(QD_ALLOC(sizeof(CBitmap32*) * size_t(count), true));
    for (int32_t i = 0; i < count; ++i) bitmaps[i] = CBitmap32::CopyRect(*whole, i * fw, 0, fw, fh);
    delete whole;
    bitmapCount = count;
    frameCount = count;
    width = fw;
    height = fh;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xo, int32_t yo) {
    uint32_t length = 0;
    uint8_t* data = LoadSave_ReadFile(path, &length);
    if (!data) return false;
    const bool ok = LoadVectorData(data, length, xo, yo);
    // The kind changes only on success, so a file that fails to load does not turn the sprite into
    // a vector one.
    if (ok) kind = SPRITE_KIND_VECTOR;
    QD_FREE(data);
    return ok;
}

// Reads the frames back from the texture pages into bitmaps the sprite owns. The new table is
// completed first and replaces the old one only if every frame was read, so a failure leaves the
// existing bitmaps as they were. Page items are not changed; Sprite_Duplicate rebuilds them
// afterwards.
bool CSprite::BitmapsFromPages() {
    if (kind != SPRITE_KIND_BITMAP || frameCount <= 0 || !pageItems) return false;
    const int32_t frames = std::min(frameCount, pageItemCount);
    // Has to start out zeroed, because the failure path deletes every entry, including those the
    // loop never reached, and deleting null does nothing.
    CBitmap32** out = static_cast<CBitmap32**>(QD_ALLOC(sizeof(CBitmap32*) * size_t(frames), true));
    bool ok = true;
    for (int32_t f = 0; f < frames && ok; ++f) {
        const STexturePageItem* item = pageItems[f];
        if (!item) {
            // No image in a page: a transparent frame of the sprite's size.
            out[f] = CBitmap32::Blank(std::max(width, 1), std::max(height, 1));
            continue;
        }
        // The page may hold the image smaller than its original size; a scale below 1 would divide by
        // zero or grow the copy, so it is at least 1.
        const int32_t s = std::max(item->w > 0 ? item->cropW / item->w : 1, 1);
        // With cropW 128 stored at w 64 the scale is 2, so an origW of 200 gives a bitmap 100 wide
        // and an xoffset of 20 becomes 10. The scale comes from the width and serves both axes.
        const int32_t bw = std::max(item->origW / s, 1), bh = std::max(item->origH / s, 1);
        CTexture* page = GR_Texture_GetD3DTexture(item->page);
        uint8_t* rows = page && item->w > 0 && item->h > 0 ? GR_Texture_ReadPixels(page, item->x, item->y, item->w, item->h)
                                                           : nullptr;
        if (!rows) {
            ok = false;
            break;
        }
        CBitmap32* b = CBitmap32::Blank(bw, bh);
        const int32_t ox = item->xoffset / s, oy = item->yoffset / s;
        for (int32_t r = 0; r < item->h; ++r) {
            const int32_t ty = oy + r;
            if (ty < 0 || ty >= bh) continue;
            // Clips the row to the bitmap. With ox 90, a width of 20 and bw 100, only columns 90
            // to 99 are written; with ox -3, copying starts at source column 3.
            const int32_t x0 = std::max(ox, 0), x1 = std::min(ox + int32_t(item->w), bw);
            if (x0 >= x1) continue;
            uint8_t* dst = reinterpret_cast<uint8_t*>(b->Pixels() + size_t(ty) * bw + x0);
            std::memcpy(dst, rows + (size_t(r) * item->w + size_t(x0 - ox)) * 4, size_t(x1 - x0) * 4);
            // Page pixels have red first and the bitmap has blue first. Only the copied span is
            // swapped; the pixels around it stay blank.
            Pixels_SwapRedBlue(dst, size_t(x1 - x0));
        }
        QD_FREE(rows);
        out[f] = b;
    }
    if (!ok) {
        for (int32_t f = 0; f < frames; ++f) delete out[f];
        QD_FREE(out);
        return false;
    }
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    QD_FREE(bitmaps);
    bitmaps = out;
    bitmapCount = frames;
    return true;
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
    // Both counts are checked because a sprite drawn from the file's pages has frames but no
    // bitmaps; it gives null here.
    if (kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= frameCount || frame >= bitmapCount || !bitmaps[frame])
        return nullptr;
    return bitmaps[frame]->ToTBitmap();
}

void CSprite::SetAlphaFromSprite(const CSprite* src) {
    if (!src || src->frameCount <= 0) return;
    if (UsesFilePageItems()) {
        Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (src->UsesFilePageItems()) {
        Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    // Also protects the remainder below from a division by zero.
    if (src->bitmapCount <= 0) return;
    // Source frames repeat when there are fewer of them: 5 frames taking alpha from 2 use source
    // frames 0, 1, 0, 1, 0.
    for (int32_t i = 0; i < bitmapCount; ++i)
        if (bitmaps[i] && src->bitmaps[i % src->bitmapCount])
            bitmaps[i]->SetAlphaFromBitmap(*src->bitmaps[i % src->bitmapCount]);
    // The textures were made from the earlier pixels, so they are rebuilt for the new alpha to be
    // drawn.
    MakeTextures();
    MakePageItems();
}
