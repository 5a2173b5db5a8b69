// Sprite frames built at run time: creation from a grabbed bitmap, adding and merging frames, copies,
// the automatic bounding box and the collision masks built from frame bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/sprite.h"
#include "assets/vector_shape.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/texture_pages.h"

namespace {
CBitmap32* FrameFrom(TBitmap* bitmap, bool removeBackground, bool smooth, bool direct) {
    // Direct: the pixels as they are (alpha kept); otherwise converted to opaque with the treatments.
    return direct ? CBitmap32::CopyFromTBitmap(bitmap, removeBackground, smooth)
                  : CBitmap32::ConvertFromTBitmap(bitmap, removeBackground, smooth);
}

// The count is raised to at least 1, so the reallocation is never asked for zero bytes. Neither
// bitmapCount nor frameCount changes here, and the added slots hold no usable pointer until the
// caller fills them, which is why callers raise bitmapCount only after writing the slots.
void GrowBitmaps(CSprite* s, int32_t count) {
    s->bitmaps = static_cast<CBitmap32**>(QD_REALLOC(s->bitmaps, sizeof(CBitmap32*) * size_t(std::max(count, 1))));
}

// The shift leaves a value from 0 to 255, returned signed so that it compares correctly with a
// signed tolerance: 0x80FFFFFF gives 128.
inline int32_t AlphaOf(uint32_t pixel) { return int32_t(pixel >> 24); }
}  // namespace

void CSprite::CreateFromBitmap(TBitmap* bitmap, bool precise_, bool removeBackground, bool smooth_, bool preload_,
                               int32_t xo, int32_t yo, bool direct) {
    // The name and index tie the sprite to its slot in the sprite table, so they are carried
    // across Clear.
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    CBitmap32* frame = FrameFrom(bitmap, removeBackground, smooth_, direct);
    frameCount = 1;
    width = frame->GetWidth();
    height = frame->GetHeight();
    precise = precise_;
    transparent = removeBackground;
    smooth = smooth_;
    preload = preload_;
    xOrigin = xo;
    yOrigin = yo;
    // Has to be set before ComputeBoundingBox runs, because in manual mode that method returns
    // early and would not fit the box to the new image.
    bboxMode = SPRITE_BOX_AUTOMATIC;
    GrowBitmaps(this, 1);
    bitmaps[0] = frame;
    bitmapCount = 1;
    MakeTextures();
    MakePageItems();
    ComputeBoundingBox();
    // Comes last because the masks depend on the size, the bitmaps and the precise and transparent
    // flags set above.
    BuildPreciseMasks();
}

bool CSprite::AddFrame(TBitmap* bitmap, bool removeBackground, bool smooth_, bool direct) {
    // Frames that live in texture pages of the game file have no bitmaps to add to.
    if (UsesFilePageItems() || kind != SPRITE_KIND_BITMAP || bitmapCount != frameCount) return false;
    CBitmap32* frame = FrameFrom(bitmap, removeBackground, smooth_, direct);
    // An empty sprite takes its size from its first frame. Later frames are brought to the
    // existing size by Resize below, so a 64x64 image added to a 32x32 sprite becomes 32x32.
    if (frameCount == 0) {
        width = frame->GetWidth();
        height = frame->GetHeight();
    }
    FreeOwnedPageItems();
    GrowBitmaps(this, frameCount + 1);
    frame->Resize(width, height);
    // The opening test guarantees that bitmapCount equals frameCount, so this slot is the one just
    // past the last bitmap.
    bitmaps[frameCount] = frame;
    ++frameCount;
    bitmapCount = frameCount;
    MakeTextures();
    MakePageItems();
    ComputeBoundingBox();
    BuildPreciseMasks();
    return true;
}

// Makes this sprite a copy of a bitmap sprite; a source of another kind changes nothing. Assigning
// a sprite to itself must be refused, since Clear would destroy the source before it is read. The
// name and index are not carried over, so Sprite_Assign and Sprite_Duplicate call Bind afterwards.
void CSprite::Assign(const CSprite* src) {
    if (!src || src == this || src->kind != SPRITE_KIND_BITMAP) return;
    Clear();
    width = src->width;
    height = src->height;
    // The box and cull radius are copied and ComputeBoundingBox is not called, so a box set by
    // hand arrives unchanged.
    bboxLeft = src->bboxLeft;
    bboxTop = src->bboxTop;
    bboxRight = src->bboxRight;
    bboxBottom = src->bboxBottom;
    transparent = src->transparent;
    smooth = src->smooth;
    preload = src->preload;
    bboxMode = src->bboxMode;
    precise = src->precise;
    rotatedRect = src->rotatedRect;
    xOrigin = src->xOrigin;
    yOrigin = src->yOrigin;
    frameCount = src->frameCount;
    cullRadius = src->cullRadius;
    const bool fileItems = src->UsesFilePageItems();
    if (fileItems) {
        // The file's items are shared; the table of pointers to them is the copy's own.
        pageItems = static_cast<STexturePageItem**>(QD_ALLOC(sizeof(STexturePageItem*) * size_t(src->pageItemCount), false));
        std::memcpy(pageItems, src->pageItems, sizeof(STexturePageItem*) * size_t(src->pageItemCount));
        pageItemCount = src->pageItemCount;
        // So are the packed masks: the copy collides as the original does.
        packedMaskCount = src->packedMaskCount;
        packedMasks = src->packedMasks;
        masksPerFrame = src->masksPerFrame;
    }
    if (src->bitmapCount > 0) {
        GrowBitmaps(this, src->bitmapCount);
        // Each frame is cloned, so later edits to the copy's pixels do not reach the source.
        for (int32_t i = 0; i < src->bitmapCount; ++i) bitmaps[i] = CBitmap32::Clone(*src->bitmaps[i]);
        bitmapCount = src->bitmapCount;
    }
    MakeTextures();
    // A sprite with file items already has its item table from the branch above; only the others
    // need items made for their new textures.
    if (!fileItems) MakePageItems();
    BuildPreciseMasks();
}

void CSprite::Merge(const CSprite* src) {
    if (!src) return;
    if (frameCount == 0) {
        width = src->width;
        height = src->height;
    }
    // Both sprites need frames held as bitmaps, because the merge works by cloning them. A sprite
    // drawn straight from the file's pages has none until Sprite_Duplicate reads them back.
    if (bitmapCount == 0) {
        Error_Report("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (src->bitmapCount == 0) {
        Error_Report("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // Both counts are fixed before the table grows, and bitmapCount rises only after the loop.
    // Merging a sprite into itself therefore works: with 3 frames, slots 0 to 2 are read while 3
    // to 5 are written, giving 6.
    const int32_t added = src->bitmapCount, total = bitmapCount + added;
    FreeOwnedPageItems();
    GrowBitmaps(this, total);
    for (int32_t i = 0; i < added; ++i) {
        CBitmap32* copy = CBitmap32::Clone(*src->bitmaps[i]);
        copy->Resize(width, height);
        bitmaps[bitmapCount + i] = copy;
    }
    bitmapCount = total;
    frameCount = total;
    MakeTextures();
    MakePageItems();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

void CSprite::ComputeBoundingBox() {
    // The cull radius is refreshed before the manual-mode return, so it is recomputed for a bitmap
    // sprite even when its box is left alone.
    if (kind == SPRITE_KIND_BITMAP) ComputeCullRadius();
    if (bboxMode == SPRITE_BOX_MANUAL) return;
    if (kind == SPRITE_KIND_VECTOR) {
        if (!transparent || bboxMode == SPRITE_BOX_FULL) {
            bboxLeft = bboxTop = 0;
            bboxRight = width - 1;
            bboxBottom = height - 1;
        }
        // These steps run in order and the last that applies wins: the full image, then zeros when
        // there are no frames, then the bounds stored with the vector frames.
        if (frameCount <= 0) bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        if (vectorFrames && vectorFrames->count > 0) {
            const float* b = vectorFrames->bounds;  // left, right, top, bottom
            // Converting a float outside the int32 range is undefined in C++, so such values
            // become 0. NaN fails both comparisons and also gives 0. Other values are cut toward
            // zero: 12.9 gives 12 and -3.7 gives -3.
            auto trunc = [](float v) { return (v > -2147483648.0f && v < 2147483648.0f) ? int32_t(v) : 0; };
            bboxLeft = trunc(b[0]);
            bboxTop = trunc(b[2]);
            bboxRight = trunc(b[1]);
            bboxBottom = trunc(b[3]);
        }
        return;
    }
    if (kind != SPRITE_KIND_BITMAP) return;
    if (bboxMode == SPRITE_BOX_FULL || !transparent) {
        if (frameCount <= 0) bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        else {
            // Box edges are inclusive, so a 32 pixel wide sprite has its right edge at 31.
            bboxLeft = bboxTop = 0;
            bboxRight = width - 1;
            bboxBottom = height - 1;
        }
        return;
    }
    // Automatic: a sprite whose frames live in the game file's pages keeps the box of its record.
    if (bitmapCount == 0 && UsesFilePageItems()) return;
    BitmapBounds box{width - 1, height - 1, 0, 0};
    // The box starts inside out, so the first frame with visible pixels sets all four edges and
    // later ones can only widen it. If no frame of a 32x32 sprite shows anything, left stays 31
    // and right 0, a box that contains no pixel.
    for (int32_t i = 0; i < bitmapCount; ++i) {
        if (!bitmaps[i]) continue;
        const BitmapBounds b = bitmaps[i]->GetOpaqueBounds();
        if (b.left > b.right || b.top > b.bottom) continue;  // no visible pixels
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    bboxLeft = box.left;
    bboxTop = box.top;
    bboxRight = box.right;
    bboxBottom = box.bottom;
}

// Rebuilds the masks from the bitmaps, one byte per pixel in rows of the sprite's width. The old
// masks are freed before the tests, so a sprite that no longer qualifies, for instance after
// SetPrecise(false), ends up without them.
void CSprite::BuildPreciseMasks() {
    FreeMasks();
    if (!precise || !transparent || frameCount <= 0 || kind != SPRITE_KIND_BITMAP || bitmapCount <= 0) return;
    if (width <= 0 || height <= 0) return;
    const size_t size = size_t(width) * size_t(height);
    masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask) * size_t(bitmapCount), true));
    for (int32_t m = 0; m < bitmapCount; ++m) {
        // Pixels beyond a smaller bitmap, and the whole mask of a frame with no valid bitmap, are
        // not written below; they count as empty only because this memory is expected to come back
        // zeroed.
        uint8_t* out = static_cast<uint8_t*>(QD_ALLOC(size, true));
        const CBitmap32* b = bitmaps[m];
        if (b && b->IsValid()) {
            const int32_t w = std::min(width, b->GetWidth()), h = std::min(height, b->GetHeight());
            // The comparison is true for any alpha of 1 or more: 0x01000000 passes and 0x00FFFFFF
            // does not. The mask is indexed by the sprite's width and the pixels by the bitmap's
            // own, since the two may differ.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    out[size_t(y) * width + x] = b->Pixels()[size_t(y) * b->GetWidth() + x] > 0x00FFFFFFu;
        }
        masks[m] = CollisionMask{int32_t(size), out};
    }
    maskCount = bitmapCount;
    // Marks the byte-per-pixel layout. Packed masks use (width + 7) / 8 bytes per row instead, so
    // a 20 pixel wide row takes 3 bytes there and 20 here.
    masksUnpacked = 1;
}

// Draws one frame's mask into dest, allocating its bytes when it has none. Every shape except the
// precise one is drawn inside the current bounding box, so the box must be settled first, as
// BuildCollisionMasks does.
void CSprite::BuildFrameMask(const CollisionMask* merge, CollisionMask* dest, const CBitmap32* frame, int32_t,
                             int32_t shape, int32_t tolerance) {
    if (!dest || width <= 0 || height <= 0) return;
    const size_t size = size_t(width) * size_t(height);
    if (!dest->bytes) {
        dest->bytes = static_cast<uint8_t*>(QD_ALLOC(size, true));
        dest->size = int32_t(size);
    }
    std::memset(dest->bytes, 0, size_t(dest->size));
    // The alpha must exceed the tolerance, not just equal it: 0 accepts every pixel with alpha 1
    // or more, and 255 accepts none.
    if (shape == SPRITE_MASK_PRECISE) {
        if (frame && frame->IsValid()) {
            const int32_t w = std::min(width, frame->GetWidth()), h = std::min(height, frame->GetHeight());
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    dest->bytes[size_t(y) * width + x] = AlphaOf(frame->Pixels()[size_t(y) * frame->GetWidth() + x]) > tolerance;
        }
    } else {
        // The box may have been set by hand outside the image: only its part inside is marked.
        const int32_t l = bboxLeft, t = bboxTop, r = bboxRight, b = bboxBottom;
        // The sums are made in 64 bits because edges set by hand can be large enough to overflow
        // an int32.
        const int32_t cx = int32_t((int64_t(l) + r) / 2), cy = int32_t((int64_t(t) + b) / 2);
        // The extra half pixel keeps the radius of a one pixel box at 0.5, so the divisions below
        // never meet zero there and its single pixel is marked.
        const float rx = float(int64_t(cx) - l) + 0.5f, ry = float(int64_t(cy) - t) + 0.5f;
        for (int32_t j = std::max(t, 0); j <= std::min(b, height - 1); ++j)
            for (int32_t i = std::max(l, 0); i <= std::min(r, width - 1); ++i) {
                // Stays false for a shape value that matches none of the tests, which leaves the
                // mask empty apart from merged pixels.
                bool on = false;
                if (shape == SPRITE_MASK_RECTANGLE) {
                    on = true;
                } else if (shape == SPRITE_MASK_ELLIPSE || shape == SPRITE_MASK_DIAMOND) {
                    if (rx > 0.0f && ry > 0.0f) {
                        const float dx = float(i - cx) / rx, dy = float(j - cy) / ry;
                        // For a box from 0 to 4 on both axes the centre is 2 and each radius 2.5.
                        // Pixel (0, 2) has dx -0.8 and is inside both shapes. Pixel (1, 0) has dx
                        // -0.4 and dy -0.8: the ellipse sum 0.8 keeps it, the diamond sum 1.2
                        // drops it.
                        on = shape == SPRITE_MASK_ELLIPSE ? dx * dx + dy * dy < 1.0f
                                                          : std::fabs(dx) + std::fabs(dy) < 1.0f;
                    }
                }
                if (on) dest->bytes[size_t(j) * width + i] = 1;
            }
    }
    if (merge && merge->bytes) {
        // The shorter length limits the loop, so masks of different sizes cannot be read or
        // written past their ends.
        const int32_t n = std::min(merge->size, dest->size);
        for (int32_t k = 0; k < n; ++k)
            if (merge->bytes[k]) dest->bytes[k] = 1;
    }
}

// Settles the bounding box first and then draws a mask for every bitmap, because the rectangle,
// ellipse and diamond shapes are drawn from that box. The precise flag is not consulted; shape
// decides the kind of mask.
void CSprite::BuildCollisionMasks(bool separate, int32_t boxMode, const SpriteRect& rect, int32_t shape,
                                  int32_t tolerance) {
    FreeMasks();
    if (kind != SPRITE_KIND_BITMAP || bitmapCount <= 0 || width <= 0 || height <= 0) return;
    const int32_t frames = bitmapCount;
    if (boxMode == SPRITE_BOX_FULL) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else if (boxMode == SPRITE_BOX_MANUAL) {
        // Unlike SetBoundingBox, this keeps the edges inside the image: on a 32 pixel wide sprite,
        // -5 to 40 becomes 0 to 31.
        bboxLeft = std::clamp(rect.left, 0, width - 1);
        bboxTop = std::clamp(rect.top, 0, height - 1);
        bboxRight = std::clamp(rect.right, 0, width - 1);
        bboxBottom = std::clamp(rect.bottom, 0, height - 1);
    } else {
        // Automatic: around every pixel of every frame whose alpha passes the tolerance.
        BitmapBounds box{width, height, -1, -1};
        for (int32_t f = 0; f < frames; ++f) {
            const CBitmap32* b = bitmaps[f];
            if (!b || !b->IsValid()) continue;
            const int32_t w = std::min(width, b->GetWidth()), h = std::min(height, b->GetHeight());
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (AlphaOf(b->Pixels()[size_t(y) * b->GetWidth() + x]) > tolerance) {
                        box.left = std::min(box.left, x);
                        box.top = std::min(box.top, y);
                        box.right = std::max(box.right, x);
                        box.bottom = std::max(box.bottom, y);
                    }
        }
        // The right edge is still -1 only when no pixel passed the tolerance; the box then falls
        // back to the single pixel at 0, 0.
        if (box.right < 0) box = {0, 0, 0, 0};
        bboxLeft = box.left;
        bboxTop = box.top;
        bboxRight = box.right;
        bboxBottom = box.bottom;
        // Own page items are trimmed to each frame's visible pixels.
        if (ownsPageItems && pageItems) {
            // Only items the sprite owns are changed, since items from the file are shared with
            // other sprites.
            for (int32_t f = 0; f < std::min(frames, ownedPageItemCount); ++f) {
                STexturePageItem* item = pageItems[f];
                if (!item || !bitmaps[f]) continue;
                // The trim follows the frame's own visible bounds and not the tolerance, so a
                // higher tolerance shrinks the collision box without changing the trim.
                const BitmapBounds v = bitmaps[f]->GetOpaqueBounds();
                if (v.left > v.right || v.top > v.bottom || !bitmaps[f]->IsValid()) {
                    item->xoffset = item->yoffset = 0;
                    item->cropW = item->cropH = 1;
                    continue;
                }
                item->x = int16_t(item->x + v.left);
                item->y = int16_t(item->y + v.top);
                item->xoffset = int16_t(v.left);
                item->yoffset = int16_t(v.top);
                // Both bounds are inclusive, hence the added 1: visible columns 4 to 11 give a
                // width of 8.
                item->w = item->cropW = int16_t(v.right - v.left + 1);
                item->h = item->cropH = int16_t(v.bottom - v.top + 1);
            }
        }
    }
    if (boxMode >= SPRITE_BOX_AUTOMATIC && boxMode <= SPRITE_BOX_MANUAL) bboxMode = boxMode;
    masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask) * size_t(frames), true));
    maskCount = frames;
    // The masks are built in ascending order because later frames may merge mask 0, which must be
    // finished by then. Frame 0 itself has nothing to merge.
    for (int32_t f = 0; f < frames; ++f)
        BuildFrameMask(separate || f == 0 ? nullptr : &masks[0], &masks[f], bitmaps[f], boxMode, shape, tolerance);
    masksPerFrame = 1;
    masksUnpacked = 1;
}

// Switching to manual keeps the current box as the starting point, because ComputeBoundingBox then
// returns before touching the edges.
void CSprite::SetBoundingBoxMode(int32_t mode) {
    if (mode < SPRITE_BOX_AUTOMATIC || mode > SPRITE_BOX_MANUAL || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

// Accepted only in manual mode, since in the other modes the box is derived from the image. The
// edges are stored unclamped; BuildFrameMask clips them when it draws.
void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (bboxMode != SPRITE_BOX_MANUAL) return;
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::SetPrecise(bool on) {
    if (uint8_t(on) == precise) return;
    precise = on;
    // Serves both directions: turning precise on builds the masks, and turning it off frees them.
    if (kind == SPRITE_KIND_BITMAP) BuildPreciseMasks();
}
