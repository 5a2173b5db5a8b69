// CBackground: the BGND record, texture and page item, the images made at run time and drawing.
#include "assets/background.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "runner/asset_format.h"

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

// The members need these values before Clear runs, because it deletes the bitmap and frees the
// page item and texture it finds.
CBackground::CBackground()
    : width(0), height(0), transparent(0), smooth(0), preload(0), texture(-1), bitmap(nullptr), pageItem(nullptr),
      ownsPageItem(0), tileWidth(0), tileHeight(0), tileBorderX(0), tileBorderY(0), tileColumns(0), framesPerTile(0),
      tileCount(0), frameLength(0), tiles(nullptr) {
    Clear();
}

CBackground::~CBackground() { Clear(); }

void CBackground::Clear() {
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = 0;
    // Only an item made by MakePageItem is freed; one taken from the loaded file is borrowed and
    // just forgotten.
    if (ownsPageItem) QD_FREE(pageItem);
    pageItem = nullptr;
    ownsPageItem = 0;
    FreeTexture();
    tileWidth = tileHeight = tileBorderX = tileBorderY = tileColumns = 0;
}

// Reads a record in stages: flags, page item, then the tile set if the format and version have
// one. False means a field or table lies outside its bounds; what was read before that point stays
// set.
bool CBackground::LoadFromChunk(const BackgroundRecordSource& rec) {
    Clear();
    // Clear leaves these four alone, so a reused object would otherwise keep the tile table of its
    // previous record.
    framesPerTile = tileCount = 0;
    frameLength = 0;
    tiles = nullptr;
    const uint64_t end = std::min(rec.chunkEnd, rec.fileSize);
    const uint64_t o = rec.offset;
    // Reads one word only if all four of its bytes lie before the end of both chunk and file.
    auto u32 = [&](uint64_t at, uint32_t* out) {
        if (at + 4 > end) return false;
        *out = asset::LoadU32(rec.file + at);
        return true;
    };
    using namespace asset::bgnd;
    uint32_t t, s, p, item;
    if (!u32(o + kTransparent, &t) || !u32(o + kSmooth, &s) || !u32(o + kPreload, &p) || !u32(o + kItem, &item))
        return false;
    transparent = t != 0;
    smooth = s != 0;
    preload = p != 0;
    if (item != 0) {
        // The item may lie outside this chunk, so it is checked against the file size. An odd
        // offset is refused because the item is accessed in place.
        if (uint64_t(item) + sizeof(STexturePageItem) > rec.fileSize || (item & 1)) return false;
        // The file's item is used in place (the loaded file is writable heap memory).
        pageItem = reinterpret_cast<STexturePageItem*>(const_cast<uint8_t*>(rec.file) + item);
        width = pageItem->origW;
        height = pageItem->origH;
    }
    if (!rec.newVersionMode) return true;
    uint32_t version;
    if (!u32(o + kTileVersion, &version)) return false;
    if (version < kTileSetVersion) return true;
    uint32_t w[kTileFieldCount];
    // Values above 0x7FFFFFFF are refused, so the int32_t casts below cannot turn negative and the
    // product of two fits in 64 bits.
    for (uint32_t i = 0; i < kTileFieldCount; ++i)
        if (!u32(o + kTileFields + 4 * uint64_t(i), &w[i]) || w[i] > 0x7FFFFFFFu) return false;
    // One word per frame of each tile: 100 tiles of 4 frames take 400 words, or 1600 bytes.
    const uint64_t entries = uint64_t(w[6]) * w[5];
    // The tile table is read in place as 32-bit words.
    if (o + kTiles + 4 * entries > end || ((o + kTiles) & 3)) return false;
    // The tile fields are assigned only after the whole table has passed its checks, so a refused
    // one leaves them zero.
    tileWidth = int32_t(w[0]);
    tileHeight = int32_t(w[1]);
    tileBorderX = int32_t(w[2]);
    tileBorderY = int32_t(w[3]);
    tileColumns = int32_t(w[4]);
    framesPerTile = int32_t(w[5]);
    tileCount = int32_t(w[6]);
    frameLength = int64_t(asset::LoadU64(rec.file + o + kFrameLength));
    tiles = reinterpret_cast<const uint32_t*>(rec.file + o + kTiles);
    return true;
}

// A handle of -1 means no texture, which makes a repeated call harmless.
void CBackground::FreeTexture() {
    if (texture >= 0) GR_Texture_Free(texture);
    texture = -1;
}

void CBackground::MakeTexture() {
    FreeTexture();
    texture = GR_Texture_CreateFromBitmap(bitmap);
    if (preload && texture >= 0) GR_Texture_Preload(texture);
}

// Describes the whole bitmap as a page item of its own. An item from the file is kept as it is; an
// owned one is rebuilt. Call it after MakeTexture, since the item stores the texture handle as its
// page.
void CBackground::MakePageItem() {
    if (pageItem && !ownsPageItem) return;
    if (ownsPageItem) QD_FREE(pageItem);
    pageItem = nullptr;
    ownsPageItem = 0;
    if (!bitmap) return;
    // The item's sizes are 16-bit, so larger bitmaps are capped at 32767.
    const int16_t w = int16_t(std::min(bitmap->GetWidth(), 32767)), h = int16_t(std::min(bitmap->GetHeight(), 32767));
    pageItem = static_cast<STexturePageItem*>(QD_ALLOC(sizeof(STexturePageItem), true));
    *pageItem = STexturePageItem{0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)};
    ownsPageItem = 1;
}

// Uploads the current bitmap and then describes it; the order matters because the page item
// records the new handle.
void CBackground::Finish() {
    MakeTexture();
    MakePageItem();
}

// The page item takes precedence; the bare handle is given only when there is none, and is -1 if
// there is no texture either.
BackgroundTexture CBackground::GetTexture() const {
    if (pageItem) return {pageItem, -1};
    return {nullptr, texture};
}

void CBackground::CreateColour(int32_t w, int32_t h, uint32_t colour, bool preload_) {
    Clear();
    transparent = smooth = 0;
    preload = preload_;
    width = w;
    height = h;
    bitmap = new CBitmap32(w, h, colour);
    Finish();
}

void CBackground::CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload_) {
    Clear();
    transparent = smooth = 0;
    preload = preload_;
    width = w;
    height = h;
    bitmap = CBitmap32::CreateGradient(w, h, colour1, colour2, kind);
    Finish();
}

// A null image leaves the background empty, with only its flags set. `direct` chooses copying the
// image over converting it.
void CBackground::CreateFromBitmap(TBitmap* image, bool removeBackground, bool smooth_, bool preload_, bool direct) {
    Clear();
    transparent = removeBackground;
    smooth = smooth_;
    preload = preload_;
    if (!image) return;
    width = image->GetWidth();
    height = image->GetHeight();
    const int32_t maxSize = GR_D3D_GetMaxTextureSize();
    if (maxSize > 0 && (width > maxSize || height > maxSize)) {
        MainConsole()->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                            maxSize);
        // An oversized image is replaced by a plain fill, not scaled: with a limit of 4096, a 5000
        // by 300 image becomes a 4096 by 300 block of one colour.
        width = std::min(width, maxSize);
        height = std::min(height, maxSize);
        bitmap = new CBitmap32(width, height, 0x0000FF);
    } else {
        bitmap = direct ? CBitmap32::CopyFromTBitmap(image, removeBackground, smooth_)
                        : CBitmap32::ConvertFromTBitmap(image, removeBackground, smooth_);
    }
    Finish();
}

// Turns an image on a texture page into a bitmap, texture and item of the background's own. False,
// with nothing changed, when a bitmap already exists, there is no item, or the pixels can't be
// read.
bool CBackground::BitmapFromPage() {
    if (bitmap || !pageItem) return false;
    const STexturePageItem item = *pageItem;
    // The page may hold the image smaller than its original size; the scale is at least 1.
    const int32_t s = std::max(item.w > 0 ? item.cropW / item.w : 1, 1);
    CTexture* page = GR_Texture_GetD3DTexture(item.page);
    uint8_t* rows = page && item.w > 0 && item.h > 0 ? GR_Texture_ReadPixels(page, item.x, item.y, item.w, item.h)
                                                     : nullptr;
    if (!rows) return false;
    // With cropW 512 and w 256, s is 2, so an origW of 600 gives a bitmap 300 wide, and the
    // offsets are halved too.
    const int32_t bw = std::max(item.origW / s, 1), bh = std::max(item.origH / s, 1);
    CBitmap32* b = CBitmap32::Blank(bw, bh);
    const int32_t ox = item.xoffset / s, oy = item.yoffset / s;
    for (int32_t r = 0; r < item.h; ++r) {
        const int32_t ty = oy + r;
        // Clips the row to the bitmap: offset 10 and width 256 in a 300-wide bitmap fill columns
        // 10 to 265. Pixels outside the copied area stay as Blank made them.
        const int32_t x0 = std::max(ox, 0), x1 = std::min(ox + int32_t(item.w), bw);
        if (ty < 0 || ty >= bh || x0 >= x1) continue;
        uint8_t* dst = reinterpret_cast<uint8_t*>(b->Pixels() + size_t(ty) * bw + x0);
        std::memcpy(dst, rows + (size_t(r) * item.w + size_t(x0 - ox)) * 4, size_t(x1 - x0) * 4);
        // The pixels read back and the bitmap hold red and blue in opposite order.
        Pixels_SwapRedBlue(dst, size_t(x1 - x0));
    }
    QD_FREE(rows);
    bitmap = b;
    // The old item must go before Finish, because MakePageItem returns early while a file item is
    // set and would leave the background on the shared page.
    if (ownsPageItem) QD_FREE(pageItem);
    pageItem = nullptr;
    ownsPageItem = 0;
    Finish();
    // The new item has the bitmap's reduced size, so its crop and original sizes are scaled back
    // up: 300 at s = 2 gives 600.
    if (pageItem) {
        pageItem->cropW = pageItem->origW = int16_t(pageItem->w * s);
        pageItem->cropH = pageItem->origH = int16_t(pageItem->h * s);
    }
    return true;
}

// Both backgrounds need bitmaps in memory; one still drawn from a file page gets its own through
// BitmapFromPage. The texture is then rebuilt, as it was made from the old alpha.
void CBackground::SetAlphaFromBackground(const CBackground* other) {
    if (!other || !bitmap || !other->bitmap) {
        MainConsole()->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    bitmap->SetAlphaFromBitmap(*other->bitmap);
    Finish();
}

void CBackground::Assign(const CBackground* other) {
    // Assigning to itself must stop here, or Clear would destroy the source before it is copied.
    if (!other || other == this) return;
    Clear();
    width = other->width;
    height = other->height;
    transparent = other->transparent;
    smooth = other->smooth;
    preload = other->preload;
    // A file item is shared by pointer, while an owned one would be freed by the other background,
    // so a new one is made from the cloned bitmap.
    const bool fileItem = other->pageItem && !other->ownsPageItem;
    if (fileItem) pageItem = other->pageItem;
    if (other->bitmap) bitmap = CBitmap32::Clone(*other->bitmap);
    MakeTexture();
    if (!fileItem) MakePageItem();
}

// ---- drawing ---------------------------------------------------------------------------------------------
void CBackground::DrawSimple(float x, float y) {
    if (pageItem) GR_Texture_DrawItemSimple(pageItem, x, y);
    else GR_Texture_DrawSimple(texture, x, y);
}

// Takes the angle in degrees and passes radians on to the texture calls.
void CBackground::Draw(float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
    const float a = angle * kDegToRad;
    if (pageItem) GR_Texture_DrawItem(pageItem, 0, 0, x, y, xs, ys, a, colour, alpha);
    else GR_Texture_Draw(texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, float alpha) {
    if (pageItem) GR_Texture_DrawItemPart(pageItem, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
    else GR_Texture_DrawPart(texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const float a = angle * kDegToRad;
    if (pageItem) GR_Texture_DrawItemGeneral(pageItem, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
    else GR_Texture_DrawGeneral(texture, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
    // Empty targets draw nothing, and an empty background would divide by zero below. A width of
    // 64 stretched to 160 gives a scale of 2.5.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    Draw(x, y, w / float(width), h / float(height), 0, colour, alpha);
}

// The rectangle rx, ry, rw, rh is passed on only when drawing from the bare texture; the page item
// call takes none.
void CBackground::DrawTiled(float x, float y, float xs, float ys, bool htile, bool vtile, float rx, float ry, float rw,
                            float rh, uint32_t colour, float alpha) {
    if (pageItem) GR_Texture_DrawItemTiled(pageItem, 0, 0, x, y, xs, ys, htile, vtile, colour, alpha);
    else GR_Texture_DrawTiled(texture, 0, 0, x, y, xs, ys, htile, vtile, rx, ry, rw, rh, colour, alpha);
}
