// CSprite: life, the SPRT record, textures and page items.
#include "assets/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/skeleton_sprite.h"
#include "assets/sprite_table.h"
#include "assets/vector_shape.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/texture_pages.h"
#include "runner/asset_format.h"

// Builds, loads and releases a sprite, and finds the texture and box of a frame. Memory starts
// zeroed, so the destructor can run Clear on a sprite that was never filled. LoadFromChunk clears
// the old contents, reads the fixed words of a record and then branches on its kind; page items,
// masks and the embedded skeleton page are used in place, so the file data must outlive the
// sprite. Sprites built from bitmaps go through MakeTextures and then MakePageItems, because the
// items copy the texture numbers. GetFrameTexture and GetFrameBounds then read whichever source
// the sprite has.
CSprite::CSprite() {
    std::memset(static_cast<void*>(this), 0, sizeof(CSprite));
    playbackSpeed = 30.0f;
    speedType = 0;
    Reset();
}

CSprite::~CSprite() { Clear(); }

// Items and table are owned separately: ownsPageItems covers the items, pageItemTableBorrowed the
// array that points to them. A record loaded without pointerRoom has its own table over items
// inside the file, so just the table is freed; MakePageItems allocates both, so both go.
void CSprite::FreeOwnedPageItems() {
    if (ownsPageItems && pageItems) {
        for (int32_t i = 0; i < ownedPageItemCount; ++i) QD_FREE(pageItems[i]);
    }
    // A table that points into the game file is only dropped; one in the table's arena is not freed.
    if (!pageItemTableBorrowed) QD_FREE(pageItems);
    pageItemTableBorrowed = 0;
    pageItems = nullptr;
    pageItemCount = 0;
    ownsPageItems = 0;
    ownedPageItemCount = 0;
}

// The order matters: array contents are released before the array, while the counts still hold,
// and Reset comes last because it overwrites fields without freeing anything. Each pointer is set
// to null and its count to 0, so a second Clear finds nothing to release.
void CSprite::Clear() {
    FreeVectorData();
    delete skeleton;
    skeleton = nullptr;
    FreeOwnedPageItems();
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    QD_FREE(bitmaps);
    bitmaps = nullptr;
    bitmapCount = 0;
    FreeTextures();
    QD_FREE(textures);
    textures = nullptr;
    textureCount = 0;
    FreeMasks();
    Reset();
}

// Frees nothing, so owned data must be released first; packedMasks can simply be dropped because
// LoadFromChunk points it into the file. playbackSpeed and speedType are left alone, so they
// survive a Clear.
void CSprite::Reset() {
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    xOrigin = yOrigin = 0;
    cullRadius = 0;
    transparent = 1;
    smooth = 0;
    preload = 1;
    bboxMode = SPRITE_BOX_AUTOMATIC;
    precise = 1;
    rotatedRect = 0;
    masksPerFrame = 1;
    packedMaskCount = 0;
    packedMasks = nullptr;
    name = nullptr;
    index = 0;
    kind = SPRITE_KIND_BITMAP;
    vectorFromAsset = 0;
}

// The radius is the distance from the origin to the farthest corner, rounded up, so a circle
// around the origin covers the frame at any angle. A 64 by 32 sprite with its origin at 0,0 gives
// sqrt(4096 + 1024) = 71.6, so 72; with the origin at 32,16 it gives 36.
void CSprite::ComputeCullRadius() {
    const int64_t ox = xOrigin, oy = yOrigin, w = width, h = height;
    const int64_t corners[4][2] = {{ox, oy}, {w - ox, oy}, {ox, h - oy}, {w - ox, h - oy}};
    int32_t r = 0;
    for (const auto& c : corners) {
        const double d = std::ceil(std::sqrt(double(c[0] * c[0] + c[1] * c[1])));
        // The limit is applied while the value is still a double, because converting one too large
        // for int32_t is undefined.
        r = std::max(r, int32_t(std::min(d, 2147483647.0)));
    }
    cullRadius = r;
}

// ---- the SPRT record ----------------------------------------------------------------------------------
namespace {
// Reads little-endian words of a record, each checked against the end it must not pass.
struct RecordReader {
    const uint8_t* file;
    uint32_t end;
    bool U32(uint64_t at, uint32_t* out) const {
        // The position is 64-bit, so adding 4 cannot wrap past the end check for an offset near
        // the 32-bit limit.
        if (at + 4 > end) return false;
        *out = asset::LoadU32(file + at);
        return true;
    }
    bool I32(uint64_t at, int32_t* out) const {
        uint32_t v;
        if (!U32(at, &v)) return false;
        *out = int32_t(v);
        return true;
    }
};

// A page-item offset: 0 gives null; otherwise the whole item must lie in the file.
// A table for n page-item pointers: from the caller's room when it gives one.
STexturePageItem** PointerTable(const SpriteRecordSource& rec, uint32_t n, uint8_t* borrowed) {
    *borrowed = rec.pointerRoom != nullptr;
    // The caller's room keeps ownership of this table; the borrowed flag set above makes
    // FreeOwnedPageItems leave it alone.
    if (rec.pointerRoom) return rec.pointerRoom(n);
    return static_cast<STexturePageItem**>(QD_ALLOC(sizeof(STexturePageItem*) * size_t(n), true));
}

bool PageItemAt(const uint8_t* file, uint32_t fileSize, uint32_t offset, STexturePageItem** out) {
    *out = nullptr;
    if (offset == 0) return true;
    // Items are read in place as 16-bit fields: they must lie in the file, on an even offset.
    if (uint64_t(offset) + sizeof(STexturePageItem) > fileSize || (offset & 1)) return false;
    *out = reinterpret_cast<STexturePageItem*>(const_cast<uint8_t*>(file) + offset);
    return true;
}
}  // namespace

// False may come after some fields and the page-item table are already set; the next Clear
// releases them.
bool CSprite::LoadFromChunk(const SpriteRecordSource& rec) {
    Clear();
    // Record data must end inside both the chunk and the file. Page items are checked against the
    // file size instead, since an offset may lead outside this chunk.
    const uint32_t end = std::min(rec.chunkEnd, rec.fileSize);
    const RecordReader r{rec.file, end};
    const uint64_t o = rec.offset;
    using namespace asset::sprt;
    int32_t f[15];  // the words of the fixed part, by offset / 4
    for (uint32_t at = kWidth; at <= kFrameCount; at += 4)
        if (!r.I32(o + at, &f[at / 4])) return false;
    width = f[kWidth / 4];
    height = f[kHeight / 4];
    bboxLeft = f[kBBoxLeft / 4];
    bboxRight = f[kBBoxRight / 4];
    bboxBottom = f[kBBoxBottom / 4];
    bboxTop = f[kBBoxTop / 4];
    transparent = f[kTransparent / 4] != 0;
    smooth = f[kSmooth / 4] != 0;
    preload = f[kPreload / 4] != 0;
    bboxMode = f[kBBoxMode / 4];
    // One word selects the collision form: 1 sets precise, 2 sets rotatedRect, and any other value
    // leaves both 0.
    precise = uint32_t(f[kCollision / 4]) == 1;
    rotatedRect = uint32_t(f[kCollision / 4]) == 2;
    xOrigin = f[kXOrigin / 4];
    yOrigin = f[kYOrigin / 4];
    int32_t frames = f[kFrameCount / 4];
    // kExtended itself passes, because it is the marker for the longer layout and not a real
    // count. Negative sizes are refused before the mask size is computed from them.
    if (width < 0 || height < 0 || frames < kExtended) return false;

    uint64_t data = o + kPlainKindData;
    kind = SPRITE_KIND_BITMAP;
    if (frames == kExtended) {
        uint32_t k;
        if (!r.U32(o + kKind, &k)) return false;
        kind = int32_t(k);
        frames = 0;
        data = o + kExtendedKindData;
        // These two words exist just in new-version records and push the kind data further on; in
        // other records the sprite keeps the speed it already had.
        if (rec.newVersionMode) {
            uint32_t speed, type;
            if (!r.U32(o + kSpeed, &speed) || !r.U32(o + kSpeedType, &type)) return false;
            // Copies the bits unchanged, since the word holds a float and a numeric conversion
            // would alter it.
            std::memcpy(&playbackSpeed, &speed, 4);
            speedType = int32_t(type);
            data = o + kExtendedNewKindData;
        }
    }
    frameCount = frames;

    switch (kind) {
        case SPRITE_KIND_BITMAP: {
            // Here a count of zero means that the real count is stored ahead of the offset table.
            // It must fit the signed frameCount.
            if (rec.newVersionMode && frameCount == 0) {
                uint32_t n;
                if (!r.U32(data, &n) || n > 0x7FFFFFFFu) return false;
                frameCount = int32_t(n);
                data += 4;
            }
            // Checked before the table is allocated, so a count larger than the record can hold
            // never leads to an allocation.
            if (data + 4 * uint64_t(frameCount) > end) return false;
            if (frameCount > 0) {
                pageItems = PointerTable(rec, uint32_t(frameCount), &pageItemTableBorrowed);
                pageItemCount = frameCount;
                for (int32_t i = 0; i < frameCount; ++i)
                    if (!PageItemAt(rec.file, rec.fileSize, asset::LoadU32(rec.file + data + 4 * uint64_t(i)), &pageItems[i]))
                        return false;
            }
            data += 4 * uint64_t(frameCount);
            uint32_t masks;
            if (!r.U32(data, &masks)) return false;
            data += 4;
            // Mask rows hold one bit per pixel, padded to whole bytes: a width of 17 takes (17 +
            // 7) / 8 = 3 bytes, so 10 rows take 30 bytes per mask.
            const uint64_t maskBytes = uint64_t(height) * ((uint64_t(width) + 7) / 8);
            if (masks > 0 && (maskBytes == 0 || data + maskBytes * masks > end)) return false;
            if (masks > 0) {
                packedMaskCount = int32_t(masks);
                packedMasks = rec.file + data;
            }
            // Set when there are as many masks as frames: 8 masks for 8 frames give 1, a single
            // mask for 8 frames gives 0.
            masksPerFrame = int32_t(masks) == frameCount;
            ComputeCullRadius();
            return true;
        }
        case SPRITE_KIND_VECTOR: {
            uint32_t version;
            if (!r.U32(data, &version)) return false;
            data += 4;
            if (version >= kVectorPageItemsFrom) {
                uint32_t n;
                if (!r.U32(data, &n) || data + 4 + 4 * uint64_t(n) > end) return false;
                data += 4;
                if (n > 0) {
                    pageItems = PointerTable(rec, n, &pageItemTableBorrowed);
                    pageItemCount = int32_t(n);
                    for (uint32_t i = 0; i < n; ++i)
                        if (!PageItemAt(rec.file, rec.fileSize, asset::LoadU32(rec.file + data + 4 * uint64_t(i)), &pageItems[i]))
                            return false;
                }
                data += 4 * uint64_t(n);
            }
            vectorFromAsset = 1;
            // The checks above keep data at or below end, so the remaining length cannot wrap.
            const bool ok = LoadVectorData(rec.file + data, uint32_t(end - data), xOrigin, yOrigin);
            // Set again so that the kind is vector whatever the call left there, even when it
            // failed.
            kind = SPRITE_KIND_VECTOR;
            return ok;
        }
        case SPRITE_KIND_SKELETON: {
            uint32_t w[6];
            for (int i = 0; i < 6; ++i)
                if (!r.U32(data + 4 * uint64_t(i), &w[i])) return false;
            const uint64_t texts = data + kSkeletonHeader;
            // The two texts and the page PNG lie back to back after the header. With lengths 100,
            // 40 and 900 the atlas starts at 100 and the page at 140. The 64-bit sum cannot wrap.
            if (texts + uint64_t(w[1]) + w[2] + w[3] > end) return false;
            // Texts that do not read leave a skeleton sprite without skeleton data: it draws nothing.
            const uint8_t* json = rec.file + texts;
            delete skeleton;
            skeleton = CSkeletonSprite::FromRecord(json, w[1], json + w[1], w[2], json + uint64_t(w[1]) + w[2], w[3],
                                                   w[4], w[5], nullptr)
                           .release();
            // Replaces the 0 set for extended records; without it GetFrameTexture and
            // GetFrameBounds would turn down every frame.
            frameCount = kSkeletonFrameCount;
            return true;
        }
        default:
            return false;
    }
}

// ---- textures and page items -------------------------------------------------------------------------
void CSprite::FreeTextures() {
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textures[i] >= 0) GR_Texture_Free(textures[i]);
        // Marks the slot empty, so a repeated call does not free the same texture twice. The array
        // itself stays for the caller to free.
        textures[i] = -1;
    }
}

void CSprite::MakeTextures() {
    FreeTextures();
    if (UsesFilePageItems()) return;
    // One texture per frame bitmap (run-time sprites hold one bitmap per frame).
    QD_FREE(textures);
    textures = nullptr;
    textureCount = bitmapCount;
    if (bitmapCount <= 0) return;
    textures = static_cast<int32_t*>(QD_ALLOC(sizeof(int32_t) * size_t(bitmapCount), false));
    for (int32_t i = 0; i < bitmapCount; ++i) {
        textures[i] = GR_Texture_CreateFromBitmap(bitmaps[i]);
        if (preload && textures[i] >= 0) GR_Texture_Preload(textures[i]);
    }
}

// Call after MakeTextures: each item stores its frame's texture number, or -1 where there is none.
void CSprite::MakePageItems() {
    if (UsesFilePageItems()) return;
    FreeOwnedPageItems();
    ownsPageItems = 1;
    if (bitmapCount <= 0) return;
    pageItems = static_cast<STexturePageItem**>(QD_ALLOC(sizeof(STexturePageItem*) * size_t(bitmapCount), true));
    pageItemCount = bitmapCount;
    ownedPageItemCount = bitmapCount;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        auto* item = static_cast<STexturePageItem*>(QD_ALLOC(sizeof(STexturePageItem), true));
        const int32_t bw = bitmaps[i] ? bitmaps[i]->GetWidth() : 0, bh = bitmaps[i] ? bitmaps[i]->GetHeight() : 0;
        // Item sizes are 16-bit, so a bitmap 40000 pixels wide is recorded as 32767 instead of
        // turning negative.
        const int16_t w = int16_t(std::min(bw, 32767)), h = int16_t(std::min(bh, 32767));
        *item = STexturePageItem{0, 0, w, h, 0, 0, w, h, w, h,
                                 int16_t(i < textureCount ? textures[i] : -1)};
        pageItems[i] = item;
    }
}

// Gives either a page item or a texture number, with null and -1 standing for neither. Frame
// numbers are wrapped here, whereas GetFrameBounds answers an out-of-range frame with an empty
// box.
SpriteFrameTexture CSprite::GetFrameTexture(int32_t frame) const {
    if (kind == SPRITE_KIND_VECTOR || frameCount <= 0) return {nullptr, -1};
    const int32_t f = Sprite_WrapFrame(frame, frameCount);
    if (UsesFilePageItems()) return {f < pageItemCount ? pageItems[f] : nullptr, -1};
    return {nullptr, f < textureCount ? textures[f] : -1};
}

SpriteRect CSprite::GetFrameBounds(int32_t frame) const {
    if (frame < 0 || frame >= frameCount) return {0, 0, 0, 0};
    if (kind == SPRITE_KIND_VECTOR) {
        if (!vectorFrames || frame >= vectorFrames->count) return {0, 0, 0, 0};
        const float* b = vectorFrames->frames[frame].bounds;  // left, right, top, bottom
        // Reorders to left, top, right, bottom and drops fractions toward zero: stored bounds
        // 10.9, 50, 5, 25 become 10, 5, 50, 25.
        return {int32_t(b[0]), int32_t(b[2]), int32_t(b[1]), int32_t(b[3])};
    }
    // An item comes before the bitmap. Those from MakePageItems have offset 0 and the full bitmap
    // size, so their box is the whole frame; the opaque area is used just when there is no item.
    // An xoffset of 4 with w 20 gives left 4 and right 24.
    if (pageItems && frame < pageItemCount && pageItems[frame]) {
        const STexturePageItem* p = pageItems[frame];
        return {p->xoffset, p->yoffset, p->xoffset + p->w, p->yoffset + p->h};
    }
    if (bitmaps && frame < bitmapCount && bitmaps[frame]) {
        const BitmapBounds b = bitmaps[frame]->GetOpaqueBounds();
        return {b.left, b.top, b.right, b.bottom};
    }
    return {0, 0, 0, 0};
}
