// Per-pixel collision masks of sprites and the five precise tests: sprite against sprite, ellipse,
// segment, point and rectangle.
//
// A room pixel lands in a frame by the inverse of the instance's transform: with phi = angle x (-pi) / 180
// (single precision; sine and cosine taken in double and stored as single), du = u - x, dv = v - y,
// column = floor((du cos + dv sin) / xscale + xorigin), row = floor((dv cos - du sin) / yscale + yorigin).
// A position is tested against 0 and the image size before it becomes an integer, so nothing outside the
// image is ever read. Sprite against sprite samples pixel corners; the shape tests sample pixel centres.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/sprite.h"
#include "core/memory_manager.h"
#include "core/profiler.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;

// One sprite frame as the tests see it.
struct FrameMap {
    float c, s;            // cosine and sine of phi
    float isx, isy;        // reciprocal scales (sprite against sprite)
    float sx, sy;          // scales (shape tests)
    float xo, yo;
    int32_t w, h;
    const uint8_t* mask;   // null: the whole image counts as set
    int32_t maskSize;

    void Angle(float angle) {
        const float phi = angle * -kPi / 180.0f;
        c = float(std::cos(double(phi)));
        s = float(std::sin(double(phi)));
    }
    // Whether the position (in frame pixels, not yet floored) is inside the image and set.
    bool Hit(float fx, float fy) const {
        if (!(fx >= 0.0f && fx < float(w) && fy >= 0.0f && fy < float(h))) return false;
        return Set(int32_t(fx), int32_t(fy));
    }
    bool Set(int32_t col, int32_t row) const {
        if (col < 0 || row < 0 || col >= w || row >= h) return false;
        if (!mask) return true;
        const int64_t at = int64_t(row) * w + col;
        return at < maskSize && mask[at] != 0;
    }
};

FrameMap MapOf(CSprite* sp, int32_t frame, float xscale, float yscale, float angle) {
    FrameMap m{};
    m.Angle(angle);
    m.sx = xscale;
    m.sy = yscale;
    m.isx = 1.0f / xscale;
    m.isy = 1.0f / yscale;
    m.xo = float(sp->xOrigin);
    m.yo = float(sp->yOrigin);
    m.w = sp->width;
    m.h = sp->height;
    if (sp->masksUnpacked && sp->maskCount > 0) {
        const CollisionMask& cm = sp->masks[Sprite_WrapFrame(frame, sp->maskCount)];
        m.mask = cm.bytes;
        m.maskSize = cm.bytes ? cm.size : 0;
    }
    return m;
}

// The general mapping of a pixel-centre sample (shape tests): divisions by the scales.
bool SampleGeneral(const FrameMap& m, float du, float dv) {
    const float fx = (du * m.c + dv * m.s) / m.sx + m.xo;
    const float fy = (dv * m.c - du * m.s) / m.sy + m.yo;
    return m.Hit(std::floor(fx), std::floor(fy));
}

bool Empty(const SpriteRect& r) { return r.left > r.right || r.top > r.bottom; }
SpriteRect Overlap(const SpriteRect& a, const SpriteRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
}  // namespace

// ---- masks ------------------------------------------------------------------------------------------
void CSprite::FreeMasks() {
    if (masks) {
        for (int32_t i = 0; i < maskCount; ++i) QD_FREE(masks[i].bytes);
        QD_FREE(masks);
    }
    masks = nullptr;
    maskCount = 0;
    masksUnpacked = 0;
}

void CSprite::UnpackMasks(int32_t) {
    if (masksUnpacked || packedMaskCount <= 0 || !packedMasks || width <= 0 || height <= 0) return;
    const size_t rowBytes = (size_t(width) + 7) / 8;
    const size_t size = size_t(width) * size_t(height);
    masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask) * size_t(packedMaskCount), true));
    const uint8_t* src = packedMasks;
    for (int32_t m = 0; m < packedMaskCount; ++m) {
        uint8_t* out = static_cast<uint8_t*>(QD_ALLOC(size, false));
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* row = src + size_t(r) * rowBytes;
            for (int32_t c = 0; c < width; ++c) out[size_t(r) * width + c] = (row[c >> 3] >> (7 - (c & 7))) & 1;
        }
        masks[m] = CollisionMask{int32_t(size), out};
        src += rowBytes * size_t(height);
    }
    maskCount = packedMaskCount;
    masksPerFrame = packedMaskCount == frameCount;
    masksUnpacked = 1;
}

void CSprite::SetVectorMasks(const uint8_t* const* blocks, const uint32_t* lengths, int32_t count) {
    if (!blocks || !lengths) return;
    FreeMasks();
    if (!precise || count <= 0 || width <= 0 || height <= 0) return;
    const size_t size = size_t(width) * size_t(height);
    masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask) * size_t(count), true));
    for (int32_t m = 0; m < count; ++m) {
        uint8_t* out = static_cast<uint8_t*>(QD_ALLOC(size, true));
        size_t at = 0;
        for (uint32_t k = 0; k < lengths[m] && at < size; ++k) {
            const uint8_t b = blocks[m][k];
            const size_t run = std::min<size_t>((b & 0x7F) + 1u, size - at);
            std::memset(out + at, b >> 7, run);
            at += run;
        }
        masks[m] = CollisionMask{int32_t(size), out};
    }
    maskCount = count;
    masksUnpacked = 1;
}

// ---- sprite against sprite ------------------------------------------------------------------------------
bool CSprite::PreciseCollision(int32_t frameA, const SpriteRect& boxA, int32_t xA, int32_t yA, float xscaleA,
                               float yscaleA, float angleA, CSprite* b, int32_t frameB, const SpriteRect& boxB,
                               int32_t xB, int32_t yB, float xscaleB, float yscaleB, float angleB) {
    ProfilerScope marker(PM_PreciseCollision);
    if (!b || frameCount <= 0 || b->frameCount <= 0) return false;
    UnpackMasks(frameA);
    b->UnpackMasks(frameB);
    const SpriteRect o = Overlap(boxA, boxB);
    if (Empty(o)) return false;
    const FrameMap ma = MapOf(this, frameA, xscaleA, yscaleA, angleA);
    const FrameMap mb = MapOf(b, frameB, xscaleB, yscaleB, angleB);

    const bool unrotated = angleA == 0.0f && angleB == 0.0f;
    if (unrotated && ma.isx == 1.0f && ma.isy == 1.0f && mb.isx == 1.0f && mb.isy == 1.0f) {
        // Unscaled and unrotated: integer positions only.
        for (int64_t i = o.left; i <= o.right; ++i) {
            const int64_t ca = xOrigin + i - xA, cb = b->xOrigin + i - xB;
            if (ca < 0 || ca >= ma.w || cb < 0 || cb >= mb.w) continue;
            for (int64_t j = o.top; j <= o.bottom; ++j) {
                const int64_t ra = yOrigin + j - yA, rb = b->yOrigin + j - yB;
                if (ra < 0 || ra >= ma.h || rb < 0 || rb >= mb.h) continue;
                if (ma.Set(int32_t(ca), int32_t(ra)) && mb.Set(int32_t(cb), int32_t(rb))) return true;
            }
        }
        return false;
    }
    // A mirrored axis maps its pixels from one further along (x - 1), so that the mirrored image covers
    // the same pixels as the unmirrored one.
    const int64_t ax = int64_t(xA) - (xscaleA < 0.0f), ay = int64_t(yA) - (yscaleA < 0.0f);
    const int64_t bx = int64_t(xB) - (xscaleB < 0.0f), by = int64_t(yB) - (yscaleB < 0.0f);
    if (unrotated) {
        for (int64_t i = o.left; i <= o.right; ++i) {
            const float fxa = float(i - ax) * ma.isx + ma.xo, fxb = float(i - bx) * mb.isx + mb.xo;
            if (!(fxa >= 0.0f && fxa < float(ma.w) && fxb >= 0.0f && fxb < float(mb.w))) continue;
            for (int64_t j = o.top; j <= o.bottom; ++j) {
                const float fya = float(j - ay) * ma.isy + ma.yo, fyb = float(j - by) * mb.isy + mb.yo;
                if (ma.Hit(fxa, fya) && mb.Hit(fxb, fyb)) return true;
            }
        }
        return false;
    }
    for (int64_t i = o.left; i <= o.right; ++i) {
        const float dua = float(i - ax), dub = float(i - bx);
        const float ac = dua * ma.c, as = dua * ma.s, bc = dub * mb.c, bs = dub * mb.s;
        for (int64_t j = o.top; j <= o.bottom; ++j) {
            const float dva = float(j - ay), dvb = float(j - by);
            const float fxa = (ac + dva * ma.s) * ma.isx + ma.xo, fya = (dva * ma.c - as) * ma.isy + ma.yo;
            if (!ma.Hit(fxa, fya)) continue;
            const float fxb = (bc + dvb * mb.s) * mb.isx + mb.xo, fyb = (dvb * mb.c - bs) * mb.isy + mb.yo;
            if (mb.Hit(fxb, fyb)) return true;
        }
    }
    return false;
}

// ---- shape tests ------------------------------------------------------------------------------------------
namespace {
// Common start of the shape tests: false without frames, true (the box test stands) without masks.
enum class Start { No, Yes, Test };
Start Begin(CSprite* sp, int32_t frame) {
    if (sp->frameCount <= 0) return Start::No;
    sp->UnpackMasks(frame);
    if (!sp->masksUnpacked || sp->maskCount <= 0) return Start::Yes;
    return Start::Test;
}
bool Unscaled(float xscale, float yscale, float angle) {
    return xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
}
// Pixel centre of room pixel i relative to the instance at x: i - (x - 0.5).
inline float Centre(int64_t i, int32_t x) { return float(i) - (float(x) - 0.5f); }

// A test against a shape within the rectangle `shape`: whether a set mask pixel lies under a room pixel of
// its overlap with the instance's box that `inside` takes (told whether the map is plain: no scale and no
// rotation, read pixel for pixel).
template <typename Inside>
bool CollideWithin(CSprite* sp, int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale,
                   float yscale, float angle, const SpriteRect& shape, Inside inside) {
    const Start st = Begin(sp, frame);
    if (st != Start::Test) return st == Start::Yes;
    const SpriteRect o = Overlap(box, shape);
    if (Empty(o)) return false;
    const FrameMap m = MapOf(sp, frame, xscale, yscale, angle);
    const bool plain = Unscaled(xscale, yscale, angle);
    for (int64_t i = o.left; i <= o.right; ++i)
        for (int64_t j = o.top; j <= o.bottom; ++j) {
            if (!inside(i, j, plain)) continue;
            if (plain) {
                const int64_t c = sp->xOrigin + i - x, r = sp->yOrigin + j - y;
                if (c >= 0 && r >= 0 && c < m.w && r < m.h && m.Set(int32_t(c), int32_t(r))) return true;
            } else if (SampleGeneral(m, Centre(i, x), Centre(j, y))) {
                return true;
            }
        }
    return false;
}
}  // namespace

bool CSprite::CollideRectangle(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                               float angle, const SpriteRect& rect) {
    return CollideWithin(this, frame, box, x, y, xscale, yscale, angle, rect,
                         [](int64_t, int64_t, bool) { return true; });
}

bool CSprite::CollideEllipse(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, const SpriteRect& el) {
    const int64_t cxi = (int64_t(el.left) + el.right) / 2, cyi = (int64_t(el.top) + el.bottom) / 2;
    const float cx = float(cxi), cy = float(cyi);
    const float rx = float((int64_t(el.right) - el.left) / 2), ry = float((int64_t(el.bottom) - el.top) / 2);
    return CollideWithin(this, frame, box, x, y, xscale, yscale, angle, el, [&](int64_t i, int64_t j, bool plain) {
        const float ex = (float(i) - cx) / rx, ey = (float(j) - cy) / ry;
        const float e = ex * ex + ey * ey;
        // A zero radius gives 0/0 on the centre line: a value that is not a number belongs. An unscaled
        // sprite takes the pixels whose value rounds to 1 or less.
        return std::isnan(e) || (plain ? std::nearbyint(e) : e) <= 1.0f;
    });
}

bool CSprite::CollideLine(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 == x2 || y1 == y2)
        return CollideRectangle(frame, box, x, y, xscale, yscale, angle,
                                {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    const Start st = Begin(this, frame);
    if (st != Start::Test) return st == Start::Yes;
    const FrameMap m = MapOf(this, frame, xscale, yscale, angle);
    // One sample a room pixel along the longer axis (a), the other (b) following the line.
    const bool alongX = std::llabs(int64_t(x2) - x1) >= std::llabs(int64_t(y2) - y1);
    int32_t a1 = alongX ? x1 : y1, b1 = alongX ? y1 : x1, a2 = alongX ? x2 : y2, b2 = alongX ? y2 : x2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const float db = float(int64_t(b2) - b1), da = float(int64_t(a2) - a1);
    const int64_t from = std::max(alongX ? box.left : box.top, a1), to = std::min(alongX ? box.right : box.bottom, a2);
    for (int64_t k = from; k <= to; ++k) {
        const float b = float(b1) + float(k - a1) * db / da;
        if (alongX ? SampleGeneral(m, Centre(k, x), b + 0.5f - float(y)) : SampleGeneral(m, b + 0.5f - float(x), Centre(k, y)))
            return true;
    }
    return false;
}

bool CSprite::CollidePoint(int32_t frame, const SpriteRect&, int32_t x, int32_t y, float xscale, float yscale,
                           float angle, int32_t px, int32_t py) {
    const Start st = Begin(this, frame);
    if (st != Start::Test) return st == Start::Yes;
    const FrameMap m = MapOf(this, frame, xscale, yscale, angle);
    const float du = float(px) + 0.5f - float(x), dv = float(py) + 0.5f - float(y);
    if (std::fabs(angle) < 0.0001f) return m.Hit(std::floor(du / xscale + m.xo), std::floor(dv / yscale + m.yo));
    return SampleGeneral(m, du, dv);
}
