// Vector-shape data: the parse of a ".qds" file or of a SPRT record's vector part, the textures of its
// bitmap and gradient fills, and the numeric helpers the vector drawing uses.
//
// The parse is bounded by the length it is given: every count is checked against the bytes left before
// anything is reserved for it, every index against what it names, and any misfit rejects the data.
#include "assets/vector_shape.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/image_data.h"
#include "assets/sprite.h"
#include "core/memory_manager.h"
#include "gfx/bitmap32.h"
#include "gfx/matrix.h"
#include "gfx/texture_pages.h"

namespace {
// Failure sticks: after the first read that does not fit, ok stays false, pos stops moving and
// number reads give 0. Callers can therefore read a run of words and test ok once at the end.
struct Cursor {
    const uint8_t* data;
    uint64_t length;
    uint64_t pos = 0;
    bool ok = true;

    uint64_t Left() const { return pos <= length ? length - pos : 0; }
    uint32_t U32() {
        if (!ok || Left() < 4) {
            ok = false;
            return 0;
        }
        uint32_t v;
        // Copied rather than read through a cast pointer, because the position need not be aligned
        // for a 32-bit word.
        std::memcpy(&v, data + pos, 4);
        pos += 4;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        const uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // The result points into the caller's data and is not a copy, so it lasts no longer than that
    // data. Null means the read did not fit.
    const uint8_t* Bytes(uint64_t n) {
        if (!ok || Left() < n) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    // A count of elements of at least `minBytes` each must fit in what is left.
    bool Fits(uint64_t count, uint64_t minBytes) {
        // The counts come from 32-bit words and the element sizes are small, so the 64-bit product
        // cannot wrap and slip past the test.
        if (ok && count * minBytes <= Left()) return true;
        ok = false;
        return false;
    }
};

// Shape coordinates are twentieths of a pixel; the bounds are kept in pixels, so that the size, box and
// cull radius taken from them are the drawn shape's.
constexpr float kPixelsPerTwip = 0.05f;

// Float to int by truncation; NaN and values out of range give 0.
int32_t TruncToInt(double v) {
    // The test is negated on purpose: every comparison with NaN is false, so NaN takes this return
    // as well.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return int32_t(v);
}

// Only gradient fills own a texture; a bitmap fill just names an item. Setting the handle back to
// -1 makes a second call do nothing.
void FreeFillTextures(VectorFill& f) {
    if (f.gradient.texture >= 0) GR_Texture_Free(f.gradient.texture);
    f.gradient.texture = -1;
    f.gradient.textureObject = nullptr;
}

// Releases the textures first, since deleting the item frees its vectors but not the textures they
// refer to. A page item is only an index into the sprite's list and is left alone.
void FreeItem(VectorItem* item) {
    if (!item) return;
    for (VectorSubShape& s : item->subShapes)
        for (VectorFill& f : s.fills) FreeFillTextures(f);
    if (item->bitmap.texture >= 0) GR_Texture_Free(item->bitmap.texture);
    delete item;
}

// Returns the new texture's index and sets the object pointer beside it, null when the index names
// no existing texture.
int32_t TextureOf(const uint8_t* rgba, int32_t w, int32_t h, CTexture** object) {
    const int32_t t = GR_Texture_CreateFromPixels(w, h, rgba, uint32_t(w) * uint32_t(h) * 4);
    *object = GR_Texture_Exists(t) ? GR_Texture_GetD3DTexture(t) : nullptr;
    return t;
}
}  // namespace

// Blends the two stops around the position, channel by channel, with a weight in 256ths. With
// stops at 0 and 255 and position 128, the weight is 128 * 256 / 255 = 128, so a channel going
// from 0 to 255 gives 128 * 255 / 256 = 127.
uint32_t VectorGradient_ColourAt(const GradientFill* fill, int32_t position) {
    if (!fill || fill->stopCount <= 0 || fill->stops.empty()) return 0;
    const int32_t n = std::min<int32_t>(fill->stopCount, int32_t(fill->stops.size()));
    const int32_t p = std::clamp(position, 0, 255);
    const GradientStop* s = fill->stops.data();
    if (p < s[0].position) return s[0].colour;
    if (p > s[n - 1].position) return s[n - 1].colour;
    for (int32_t i = 1; i < n; ++i) {
        // The first stop at or past the position is the upper end. The one before it is then never
        // past the position, which keeps the weight within 0..256.
        if (s[i].position < p) continue;
        const int64_t span = int64_t(s[i].position) - s[i - 1].position;
        // The span is 0 when the first two stops share the position asked for; the weight 0 then
        // picks the earlier stop and avoids a division by zero.
        const int64_t t = span == 0 ? 0 : (int64_t(p) - s[i - 1].position) * 256 / span;
        uint32_t out = 0;
        for (int b = 0; b < 4; ++b) {
            const int64_t hi = (s[i].colour >> (8 * b)) & 0xFF, lo = (s[i - 1].colour >> (8 * b)) & 0xFF;
            // The weights add up to 256, so the sum cannot pass 255 and spill into the next
            // channel. Each half is rounded down by itself: two channels of 255 at weight 128 give
            // 127 + 127 = 254.
            const int64_t v = (t * hi) / 256 + (lo * (256 - t)) / 256;
            out |= uint32_t(v & 0xFF) << (8 * b);
        }
        return out;
    }
    // Reached with a single stop whose position is exactly the one asked for.
    return s[n - 1].colour;
}

// The floor, unlike a truncation, brings negative values into 0..b as well: for a = -1 and b = 4
// the quotient is -0.25, its floor -1, and the result 0.75 * 4 = 3.
float Float_WrapModulo(float a, float b) {
    if (b <= 0.0f) return a;
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

// Bakes the stops into a texture once, at load: a 256 x 1 strip for kind 0, a 64 x 64 disc for
// kind 1. Another kind makes no texture, and the fill keeps the index -1.
void CSprite::MakeGradientTexture(GradientFill* fill) {
    if (!fill) return;
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (fill->kind == 0) {
        w = 256;
        h = 1;
        px.resize(256);
        for (int32_t i = 0; i < 256; ++i) px[size_t(i)] = VectorGradient_ColourAt(fill, i);
    } else if (fill->kind == 1) {
        w = h = 64;
        px.resize(64 * 64);
        for (int32_t r = 0; r < 64; ++r)
            for (int32_t c = 0; c < 64; ++c) {
                // The centre is pixel (31, 31) and a distance of 31 reaches position 255. The far
                // corner lies about 45.25 away, which gives 372; the colour lookup clamps that to
                // the last position.
                const double d = std::sqrt(double((c - 31) * (c - 31) + (r - 31) * (r - 31)));
                px[size_t(r) * 64 + size_t(c)] = VectorGradient_ColourAt(fill, int32_t(d / 31.0 * 255.0));
            }
    } else {
        return;
    }
    // Stop colours are stored as R, G, B, A bytes: the ramp goes to the texture as it is.
    fill->texture = TextureOf(reinterpret_cast<const uint8_t*>(px.data()), w, h, &fill->textureObject);
}

// Turns the image into R, G, B, A bytes by its kind and makes the item's texture from them.
// Nothing is reported back: an image that cannot be decoded leaves the item without a texture, and
// the load goes on. The first block holds the image or its pixels, the second the alpha plane of
// kind 2, the third the palette of kinds 5 and 8.
void CSprite::LoadBitmapFill(BitmapItem* item, int32_t imageKind, int32_t w, int32_t h, uint32_t size1,
                             uint32_t size2, uint32_t size3, const uint8_t* block1, const uint8_t* block2,
                             const uint8_t* block3, const uint8_t* tables, uint32_t tablesSize) {
    if (!item || imageKind < 0 || imageKind > 9) return;
    uint8_t* rgba = nullptr;
    int32_t dw = 0, dh = 0;
    switch (imageKind) {
        case 0:
        case 1:
        case 2:
            // JPEG: the first kind's image may lean on tables kept apart; the third has an alpha plane.
            if (imageKind == 0 && tables && tablesSize > 0) {
                // The tables must come before the image, because the decoder is given both as one
                // run of bytes.
                std::vector<uint8_t> joined(tables, tables + tablesSize);
                joined.insert(joined.end(), block1, block1 + size1);
                rgba = Image_DecodeJPEG(joined.data(), uint32_t(joined.size()), &dw, &dh);
            } else {
                rgba = Image_DecodeJPEG(block1, size1, &dw, &dh);
            }
            if (imageKind == 2 && rgba) {
                // The alpha plane inflates to exactly one byte per pixel.
                const uLongf want = uLongf(dw) * uLongf(dh);
                std::vector<uint8_t> alpha(want);
                uLongf got = want;
                // The buffer holds exactly the wanted size, so a longer plane makes uncompress
                // fail; the second test catches a shorter one.
                if (uncompress(alpha.data(), &got, block2, size2) != Z_OK || got != want) {
                    QD_FREE(rgba);
                    return;
                }
                for (uLongf i = 0; i < want; ++i) rgba[i * 4 + 3] = alpha[i];
            }
            break;
        case 3:
            rgba = Image_DecodePNG(block1, size1, &dw, &dh);
            break;
        case 4:
            rgba = Image_DecodeGIF(block1, size1, &dw, &dh);
            break;
        case 5:
        case 8: {
            if (!Bitmap_SizeFits(w, h)) return;
            // Index rows are padded to a multiple of 4 bytes: a width of 5 has a stride of 8. The
            // size test below counts the padding of the last row too.
            const uint64_t stride = (uint64_t(w) + 3) & ~uint64_t(3);
            // A palette entry takes 4 bytes, and an incomplete one at the end does not count: 10
            // bytes hold 2 entries.
            const uint32_t entries = size3 / 4;
            if (stride * uint64_t(h) > size1) return;
            rgba = static_cast<uint8_t*>(QD_ALLOC(size_t(w) * size_t(h) * 4, false));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t index = block1[uint64_t(y) * stride + uint64_t(x)];
                    if (index >= entries) {  // a palette too short for its pixels: nothing is made
                        QD_FREE(rgba);
                        return;
                    }
                    const uint8_t* e = block3 + 4 * size_t(index);
                    uint8_t* o = rgba + (size_t(y) * w + x) * 4;
                    // The first and third bytes of a palette entry change places on the way to R,
                    // G, B, A; the fourth is taken over as alpha.
                    o[0] = e[2];
                    o[1] = e[1];
                    o[2] = e[0];
                    o[3] = e[3];
                }
            dw = w;
            dh = h;
            break;
        }
        default: {  // 6, 7, 9: 32-bit pixels, blue and red swapped
            if (!Bitmap_SizeFits(w, h) || uint64_t(w) * uint64_t(h) * 4 > size1) return;
            const size_t bytes = size_t(w) * size_t(h) * 4;
            rgba = static_cast<uint8_t*>(QD_ALLOC(bytes, false));
            std::memcpy(rgba, block1, bytes);
            Pixels_SwapRedBlue(rgba, size_t(w) * size_t(h));
            dw = w;
            dh = h;
            break;
        }
    }
    if (!rgba) return;
    item->texture = TextureOf(rgba, dw, dh, &item->textureObject);
    // The decoded size replaces the one from the record, so for kinds 0 to 4 the image itself
    // decides.
    item->width = dw;
    item->height = dh;
    QD_FREE(rgba);
}

// A plain search in file order: when ids repeat, the first item wins, as it does when a bitmap
// fill looks up its item.
VectorItem* CSprite::FindVectorItem(int32_t id) const {
    for (int32_t i = 0; i < vectorItemCount; ++i)
        if (vectorItems[i] && vectorItems[i]->id == id) return vectorItems[i];
    return nullptr;
}

// The frame list does not own its array through a destructor, so the array goes first. The
// pointers and the count are cleared because LoadVectorData starts with this call and may fail
// afterwards, leaving the sprite in this empty state.
void CSprite::FreeVectorData() {
    for (int32_t i = 0; i < vectorItemCount; ++i) FreeItem(vectorItems[i]);
    QD_FREE(vectorItems);
    vectorItems = nullptr;
    vectorItemCount = 0;
    if (vectorFrames) delete[] vectorFrames->frames;
    delete vectorFrames;
    vectorFrames = nullptr;
}

namespace {
// The list holds the items read before the current one, so a bitmap fill can only refer backwards.
// An id that is not found leaves -1 and does not reject the data.
bool ReadFill(Cursor& c, int32_t version, VectorFill* f, CSprite* sprite, const std::vector<VectorItem*>& items) {
    f->type = c.I32();
    switch (f->type) {
        case VECTOR_FILL_SOLID:
            f->colour = c.U32();
            break;
        case VECTOR_FILL_GRADIENT: {
            GradientFill& g = f->gradient;
            g.kind = c.I32();
            if (version >= 8) c.U32();
            for (float& t : g.transform) t = c.F32();
            // These words are not kept, but they must be consumed or everything after them would
            // be read out of place.
            for (int i = 0; i < 3; ++i) c.U32();
            const uint32_t stops = c.U32();
            // A stop is two words, 8 bytes. Testing this before the resize keeps a huge count from
            // reserving memory the data could never fill.
            if (!c.Fits(stops, 8)) return false;
            g.stopCount = int32_t(stops);
            g.stops.resize(stops);
            for (GradientStop& s : g.stops) {
                s.position = c.I32();
                s.colour = c.U32();
            }
            if (!c.ok) return false;
            // Made only after all stops have been read. From here the fill owns a texture, which
            // FreeItem releases if a later part of the data is refused.
            sprite->MakeGradientTexture(&g);
            break;
        }
        case VECTOR_FILL_BITMAP: {
            f->mode = c.U32();
            const int32_t id = c.I32();
            f->bitmapItem = -1;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i]->id == id) {
                    f->bitmapItem = int32_t(i);
                    break;
                }
            for (float& t : f->transform) t = c.F32();
            for (int i = 0; i < 3; ++i) c.U32();
            break;
        }
        default:
            // Only the type word of an unknown fill is consumed. The fill keeps its slot, so the
            // fill indices in the meshes still match.
            f->type = VECTOR_FILL_NONE;
            break;
    }
    return c.ok;
}

// Every index word (its low 16 bits) names one of `count` vertices.
bool IndicesBelow(const std::vector<uint32_t>& words, uint32_t count) {
    for (uint32_t w : words)
        if ((w & 0xFFFF) >= count) return false;
    return true;
}

// Reads the header, the counts that this version adds, then the arrays one after another in the
// order of the enum. Counts an older version lacks stay 0, and their arrays stay empty.
bool ReadMesh(Cursor& c, int32_t version, size_t fillCount, VectorMesh* m) {
    for (uint32_t& h : m->header) h = c.U32();
    m->fill = int32_t(m->header[1]);
    // A fill of -1 is allowed and means the mesh has none; VectorCollidePoint passes over such
    // meshes. Other values must name a fill that has already been read for this sub-shape.
    if (m->fill < -1 || (m->fill >= 0 && size_t(m->fill) >= fillCount)) return false;
    const int kinds = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int k = 0; k < 5; ++k) m->counts[k] = m->header[3 + k];
    if (kinds >= 7) {
        m->counts[MESH_G] = c.U32();
        m->counts[MESH_H] = c.U32();
    }
    if (kinds >= 9) {
        m->counts[MESH_I] = c.U32();
        m->counts[MESH_J] = c.U32();
    }
    for (int k = 0; k < MESH_ARRAYS; ++k) {
        // Worked out in 64 bits so that a large count cannot wrap: 10 triangles are 30 words, 120
        // bytes.
        const uint64_t words = uint64_t(m->counts[k]) * kMeshArrayWords[k];
        if (!c.Fits(words, 4)) return false;
        const uint8_t* p = c.Bytes(words * 4);
        m->arrays[k].resize(size_t(words));
        if (words) std::memcpy(m->arrays[k].data(), p, size_t(words) * 4);
    }
    // Every triangle corner names a vertex of this mesh.
    if (!IndicesBelow(m->arrays[MESH_TRIANGLES], m->counts[MESH_POSITIONS])) return false;
    // The other parts are kept whatever they name; drawing skips a part whose indices do not fit.
    m->fillEdgesFit = IndicesBelow(m->arrays[MESH_G], m->counts[MESH_POSITIONS]);
    m->lineTrianglesFit = IndicesBelow(m->arrays[MESH_E], m->counts[MESH_D]);
    m->lineEdgesFit = IndicesBelow(m->arrays[MESH_I], m->counts[MESH_D]);
    return c.ok;
}

// On false the item may be half filled and already own textures, so the caller has to release it
// with FreeItem.
bool ReadItem(Cursor& c, int32_t version, const uint8_t* tables, uint32_t tablesSize, CSprite* sprite,
              const std::vector<VectorItem*>& items, VectorItem* item) {
    item->type = c.I32();
    item->id = c.I32();
    if (item->type == VECTOR_ITEM_SHAPE) {
        for (uint32_t& w : item->shapeWords) w = c.U32();
        const uint32_t subShapes = c.U32();
        // Each sub-shape starts with three count words, hence at least 12 bytes. In the same way a
        // fill takes at least its type word, 4 bytes, and a mesh its eight header words, 32 bytes.
        if (!c.Fits(subShapes, 12)) return false;
        item->subShapes.resize(subShapes);
        for (VectorSubShape& s : item->subShapes) {
            const uint32_t fills = c.U32(), lines = c.U32(), meshes = c.U32();
            if (!c.Fits(fills, 4)) return false;
            s.fills.resize(fills);
            for (VectorFill& f : s.fills)
                if (!ReadFill(c, version, &f, sprite, items)) return false;
            if (!c.Fits(lines, 4)) return false;
            s.lineColours.resize(lines);
            for (uint32_t& l : s.lineColours) l = c.U32();
            if (!c.Fits(meshes, 32)) return false;
            s.meshes.resize(meshes);
            for (VectorMesh& m : s.meshes)
                if (!ReadMesh(c, version, s.fills.size(), &m)) return false;
        }
        return c.ok;
    }
    if (item->type == VECTOR_ITEM_BITMAP) {
        BitmapItem& b = item->bitmap;
        b.id = item->id;
        const int32_t kind = c.I32();
        const uint32_t w = c.U32(), h = c.U32();
        // Larger sizes would turn negative in the signed fields below.
        if (!c.ok || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
        b.width = int32_t(w);
        b.height = int32_t(h);
        // From version 8 on the picture is a page item of the sprite and no pixel data follow. The
        // sprite's page-item count must therefore be set before the parse.
        if (version >= 8) {
            const int32_t page = c.I32();
            if (!c.ok || page < 0 || page >= sprite->pageItemCount) return false;
            b.pageItem = page;
            return true;
        }
        const uint32_t s1 = c.U32(), s2 = c.U32(), s3 = c.U32();
        // Added in 64 bits, since three 32-bit sizes can pass the 32-bit range.
        const uint64_t total = uint64_t(s1) + s2 + s3;
        const uint8_t* blocks = c.Bytes(total);
        if (!blocks) return false;
        // The three blocks lie end to end and are padded together: a total of 10 bytes is followed
        // by 2 bytes of padding.
        c.Bytes(((total + 3) & ~uint64_t(3)) - total);
        if (!c.ok) return false;
        sprite->LoadBitmapFill(&b, kind, b.width, b.height, s1, s2, s3, blocks, blocks + s1, blocks + s1 + s2, tables,
                               tablesSize);
        return true;
    }
    // The item stays in the list as an empty one, so the indices stored in bitmap fills keep their
    // meaning.
    item->type = VECTOR_ITEM_NONE;
    return c.ok;
}
}  // namespace

// Reads everything into local objects and hands them to the sprite only once the last mask fits.
// The former vector data are released at the start, so after a false result the sprite has none.
bool CSprite::LoadVectorData(const uint8_t* data, uint32_t length, int32_t xo, int32_t yo) {
    FreeVectorData();
    if (!data) return false;
    Cursor c{data, length};
    const uint32_t head = c.U32();
    uint32_t tablesSize = head;
    int32_t version = 4;
    // A head of 0x80000010 means 16 bytes of tables with a version word before them; 0x00000010
    // means the same 16 bytes and version 4.
    if (head & 0x80000000u) {
        tablesSize = head & 0x7FFFFFFFu;
        version = c.I32();
    }
    const uint8_t* tables = tablesSize ? c.Bytes(tablesSize) : nullptr;
    c.Bytes(((uint64_t(tablesSize) + 3) & ~uint64_t(3)) - tablesSize);

    std::vector<VectorItem*> items;
    auto fail = [&]() {
        for (VectorItem* i : items) FreeItem(i);
        return false;
    };
    const uint32_t itemCount = c.U32();
    if (!c.Fits(itemCount, 8)) return fail();
    items.reserve(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        VectorItem* item = new VectorItem();
        const bool ok = ReadItem(c, version, tables, tablesSize, this, items, item);
        // Added after the read, so that the item cannot find itself by id, and before the test, so
        // that fail() releases it too.
        items.push_back(item);
        if (!ok) return fail();
    }

    auto* frames = new VectorFrameList();
    frames->version = version;
    auto failFrames = [&]() {
        delete[] frames->frames;
        delete frames;
        return fail();
    };
    frames->kept = c.U32();
    const uint32_t frameTotal = c.U32();
    for (float& b : frames->bounds) b = c.F32() * kPixelsPerTwip;
    const uint32_t maskTotal = c.U32(), maskW = c.U32(), maskH = c.U32();
    // A frame takes at least its object count and four bounds, 20 bytes.
    if (!c.ok || frameTotal > 0x7FFFFFFFu || !c.Fits(frameTotal, 20)) return failFrames();
    frames->count = int32_t(frameTotal);
    frames->frames = new VectorFrame[frameTotal ? frameTotal : 1];
    for (uint32_t f = 0; f < frameTotal; ++f) {
        VectorFrame& fr = frames->frames[f];
        const uint32_t objects = c.U32();
        for (float& b : fr.bounds) b = c.F32() * kPixelsPerTwip;
        if (!c.Fits(objects, 100)) return failFrames();
        fr.objects.resize(objects);
        for (VectorObject& o : fr.objects) {
            // The test above covered 100 bytes for every object, 88 kept and 12 passed over, so
            // Bytes cannot return null here.
            std::memcpy(&o, c.Bytes(sizeof(VectorObject)), sizeof(VectorObject));
            for (float& b : o.bounds) b *= kPixelsPerTwip;
            c.Bytes(12);  // three words the loader does not read
        }
    }
    // Masks: one of mask width x height bytes per run-length block.
    if (maskTotal > 0 && (maskW == 0 || maskH == 0 || maskW > 0x7FFFFFFFu || maskH > 0x7FFFFFFFu ||
                          uint64_t(maskW) * maskH * maskTotal > uint64_t(kVectorMaxMaskBytes)))
        return failFrames();
    if (!c.Fits(maskTotal, 4)) return failFrames();
    // These point into the input, which must stay in place until SetVectorMasks has been called.
    std::vector<const uint8_t*> blocks(maskTotal);
    std::vector<uint32_t> lengths(maskTotal);
    for (uint32_t m = 0; m < maskTotal; ++m) {
        lengths[m] = c.U32();
        blocks[m] = c.Bytes(lengths[m]);
        c.Bytes(((uint64_t(lengths[m]) + 3) & ~uint64_t(3)) - lengths[m]);
        if (!c.ok) return failFrames();
    }

    // The data hold: the sprite takes them.
    vectorItemCount = int32_t(items.size());
    vectorItems = static_cast<VectorItem**>(QD_ALLOC(sizeof(VectorItem*) * (items.size() + 1), true));
    std::copy(items.begin(), items.end(), vectorItems);
    vectorFrames = frames;

    const float* b = frames->bounds;  // left, right, top, bottom
    // Without asset settings the sprite takes its own from the data: the collision is precise
    // exactly when there are masks.
    if (!vectorFromAsset) {
        precise = maskTotal > 0;
        bboxMode = SPRITE_BOX_AUTOMATIC;
        preload = 1;
    }
    if (maskTotal > 0) {
        width = int32_t(maskW);
        height = int32_t(maskH);
        SetVectorMasks(blocks.data(), lengths.data(), int32_t(maskTotal));
    } else {
        // The size is the right and bottom bound, measured from 0 and not from the left and top
        // bound.
        width = TruncToInt(b[1]);
        height = TruncToInt(b[3]);
    }
    // An asset sprite that is not precise keeps the box and origin it already has, and the origin
    // passed in is ignored.
    if (!vectorFromAsset || precise) {
        bboxLeft = TruncToInt(b[0]);
        bboxRight = TruncToInt(b[1]);
        bboxTop = TruncToInt(b[2]);
        bboxBottom = TruncToInt(b[3]);
        xOrigin = xo;
        yOrigin = yo;
    }
    frameCount = int32_t(frameTotal);
    transparent = 1;
    const double corners[4][2] = {{double(bboxLeft), double(bboxTop)},
                                  {double(bboxRight), double(bboxTop)},
                                  {double(bboxLeft), double(bboxBottom)},
                                  {double(bboxRight), double(bboxBottom)}};
    // The radius reaches from the origin to the farthest corner of the box, so box and origin must
    // be final by now. A box of 0..30 by 0..40 with its origin at (0, 0) gives 50.
    double r = 0;
    for (const auto& p : corners) {
        const double dx = p[0] - xOrigin, dy = p[1] - yOrigin;
        r = std::max(r, std::sqrt(dx * dx + dy * dy));
    }
    cullRadius = TruncToInt(r);
    return true;
}

// Moves each filled triangle to where the shape is drawn and tests the point against it, stopping
// at the first hit. Lines do not count.
bool CSprite::VectorCollidePoint(int32_t shapeId, float x, float y, float angle, float xscale, float yscale, float px,
                                 float py) const {
    const VectorItem* item = FindVectorItem(shapeId);
    if (!item || item->type != VECTOR_ITEM_SHAPE) return false;
    SMatrix s, r, t, sr, m;
    Matrix_BuildIdentity(&s);
    // The vertices are still in twentieths of a pixel: an x of 200 at scale 2 becomes 200 * 0.1 =
    // 20 pixels.
    s.m[0][0] = 0.05f * xscale;
    s.m[1][1] = 0.05f * yscale;
    Matrix_BuildRotationZ(&r, angle);
    Matrix_BuildTranslation(&t, x, y, 0.0f);
    // The order matters: scale, then rotation, then translation. Translating earlier would scale
    // and turn the position too.
    Matrix_Multiply(&sr, &s, &r);
    Matrix_Multiply(&m, &sr, &t);
    const auto place = [&](const float* p, uint32_t i, float out[2]) {
        const float vx = p[2 * i], vy = p[2 * i + 1];
        out[0] = vx * m.m[0][0] + vy * m.m[1][0] + m.m[3][0];
        out[1] = vx * m.m[0][1] + vy * m.m[1][1] + m.m[3][1];
    };
    for (const VectorSubShape& sub : item->subShapes)
        for (const VectorMesh& piece : sub.meshes) {
            if (piece.fill < 0 || piece.counts[MESH_TRIANGLES] == 0) continue;
            const uint32_t verts = std::min<uint32_t>(piece.counts[MESH_POSITIONS], 65536);
            const float* pos = piece.Positions();
            const std::vector<uint32_t>& tris = piece.arrays[MESH_TRIANGLES];
            for (size_t k = 0; k + 2 < tris.size(); k += 3) {
                const uint32_t ia = tris[k] & 0xFFFF, ib = tris[k + 1] & 0xFFFF, ic = tris[k + 2] & 0xFFFF;
                if (ia >= verts || ib >= verts || ic >= verts) continue;
                float a[2], b[2], c[2];
                place(pos, ia, a);
                place(pos, ib, b);
                place(pos, ic, c);
                const float e1x = b[0] - a[0], e1y = b[1] - a[1], e2x = c[0] - a[0], e2y = c[1] - a[1];
                const float qx = px - a[0], qy = py - a[1];
                const float d00 = e1x * e1x + e1y * e1y, d01 = e1x * e2x + e1y * e2y, d11 = e2x * e2x + e2y * e2y;
                const float d20 = qx * e1x + qy * e1y, d21 = qx * e2x + qy * e2y;
                const float den = d00 * d11 - d01 * d01;
                if (!(den != 0.0f)) continue;  // a degenerate triangle holds no point
                // The weights of the second and third corner. For corners (0,0), (10,0), (0,10)
                // and the point (2,3), den is 10000, u is 0.2 and v is 0.3, so the point is
                // inside. A point on the edge opposite the first corner, such as (5,5), has a sum
                // of 1 and is outside.
                const float u = (d11 * d20 - d01 * d21) / den, v = (d00 * d21 - d01 * d20) / den;
                if (u >= 0.0f && v >= 0.0f && u + v < 1.0f) return true;
            }
        }
    return false;
}
