#include "skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>

#include "skeleton/skeleton_atlas.h"

const SkAttachment* SkSkin::Find(int32_t slot, const std::string& name) const {
    const auto it = attachments.find({slot, name});
    return it == attachments.end() ? nullptr : it->second.get();
}

SkAttachment* SkSkin::Add(int32_t slot, std::unique_ptr<SkAttachment> attachment) {
    auto& entry = attachments[{slot, attachment->name}];
    entry = std::move(attachment);
    return entry.get();
}

int32_t SkSkeletonData::FindBone(const std::string& name) const {
    for (const SkBoneData& b : bones)
        if (b.name == name) return b.index;
    return -1;
}

int32_t SkSkeletonData::FindSlot(const std::string& name) const {
    for (const SkSlotData& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

const SkSkin* SkSkeletonData::FindSkin(const std::string& name) const {
    for (const auto& s : skins)
        if (s->name == name) return s.get();
    return nullptr;
}

const SkEventData* SkSkeletonData::FindEvent(const std::string& name) const {
    for (const auto& e : events)
        if (e->name == name) return e.get();
    return nullptr;
}

const SkAnimation* SkSkeletonData::FindAnimation(const std::string& name) const {
    for (const auto& a : animations)
        if (a->name == name) return a.get();
    return nullptr;
}

namespace {

// A Bezier curve's time fraction x(s) = ((ax s + bx) s + cx) s at curve parameter s, and its slope.
struct CurveX {
    double ax, bx, cx;
    CurveX(double a, double b, double c) : ax(a), bx(b), cx(c) {}
    double At(double s) const { return ((ax * s + bx) * s + cx) * s; }
    double Slope(double s) const { return (3 * ax * s + 2 * bx) * s + cx; }
};

using CurveD2 = double __attribute__((vector_size(16)));

// The time and value fractions side by side, x(s) in the low lane and y(s) in the high: ((a s + b) s + c) s
// from the control points; the low lane makes the curve's CurveX.
struct CurveXY {
    CurveD2 a, b, c;
    explicit CurveXY(const SkCurve& curve) {
        const CurveD2 p1 = {curve.cx1, curve.cy1}, p2 = {curve.cx2, curve.cy2};
        c = 3.0 * p1, b = 3.0 * (p2 - p1) - c, a = 1.0 - c - b;
    }
    CurveX X() const { return CurveX(a[0], b[0], c[0]); }
    // In two halves side by side, (c s + b s^2) + a s^3: fewer steps one after another than CurveX::At.
    CurveD2 At(double s) const {
        const double s2 = s * s;
        return (c * s + b * s2) + a * (s2 * s);
    }
};

// How near x(s) must come to the time fraction asked for.
constexpr double kCurveTolerance = 1e-9;

// The curve parameter s whose time fraction x(s) is t, starting at `s`: Newton's method, halving the
// interval instead where a step would leave it. x(s) is monotone for control x in 0..1 (the reader keeps
// them there).
double CurveSolve(const CurveX& x, double t, double s) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double f = x.At(s) - t;
        if (std::fabs(f) < kCurveTolerance) break;
        if (f < 0) lo = s;
        else hi = s;
        const double slope = x.Slope(s);
        const double next = slope > 0 ? s - f / slope : -1;
        s = next > lo && next < hi ? next : (lo + hi) * 0.5;
    }
    return s;
}

}  // namespace

float SkCurve_Value(const SkCurve& curve, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (curve.kind) {
    case SkCurveKind::Stepped: return 0;
    case SkCurveKind::Linear: return t;
    case SkCurveKind::Bezier: break;
    }
    const CurveXY xy(curve);
    const CurveX x = xy.X();
    if (curve.prepared) {
        // t is in (0, 1): the step below it and the next are in the table. A cubic through their values
        // and changes, in powers of the step's fraction u, worked out in floats: close enough for one
        // Newton step to end within the tolerance nearly always. The check of the new x(s) comes with the
        // value y(s); when it fails, the solve goes on from the start as usual.
        const float at = t * float(kSkCurveSteps);
        const int32_t k = std::min(int32_t(at), kSkCurveSteps - 1);
        const float u = at - float(k);
        const float p0 = curve.start[k], p1 = curve.start[k + 1], r0 = curve.rate[k], r1 = curve.rate[k + 1];
        const float c2 = 3 * (p1 - p0) - (2 * r0 + r1), c3 = 2 * (p0 - p1) + (r0 + r1);
        const double s0 = double((p0 + r0 * u) + (u * u) * (c2 + c3 * u));
        // The slope's inverse is worked out beside x(s0): the step waits for no division.
        const double inverse = 1 / x.Slope(s0);
        const double s1 = s0 - (xy.At(s0)[0] - t) * inverse;
        const CurveD2 at1 = xy.At(s1);
        if (s1 >= 0 && s1 <= 1 && std::fabs(at1[0] - t) < kCurveTolerance) return float(at1[1]);
        return float(xy.At(CurveSolve(x, t, std::fmin(std::fmax(s0, 0.0), 1.0)))[1]);
    }
    return float(xy.At(CurveSolve(x, t, t))[1]);
}

void SkCurve_Prepare(SkCurve& curve) {
    curve.prepared = false;
    if (curve.kind != SkCurveKind::Bezier) return;
    const double x1 = curve.cx1, x2 = curve.cx2;
    const CurveX x = CurveXY(curve).X();
    for (int32_t k = 0; k <= kSkCurveSteps; ++k) {
        const double t = double(k) / kSkCurveSteps;
        const double s = k == 0 ? 0.0 : k == kSkCurveSteps ? 1.0 : CurveSolve(x, t, t);
        curve.start[k] = float(s);
        // dx/ds; where the curve stands nearly still in x, a bounded rate still starts close enough.
        const double u = 1 - s;
        const double slope = 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
        curve.rate[k] = float((slope > 1.0 / 64 ? 1 / slope : 64.0) / kSkCurveSteps);
    }
    curve.prepared = true;
}

std::unique_ptr<SkAttachment> SkAttachment_NewRegion(const std::string& name, const SkAtlasRegion* region) {
    auto a = std::make_unique<SkAttachment>();
    a->type = SkAttachmentType::Region;
    a->name = name;
    a->path = region ? region->name : name;
    a->region = region;
    if (region) {
        a->width = float(region->originalWidth);
        a->height = float(region->originalHeight);
    }
    SkAttachment_UpdateRegion(*a);
    return a;
}

void SkAttachment_UpdateRegion(SkAttachment& a) {
    const SkAtlasRegion* r = a.region;
    // The image may be trimmed inside its original rectangle: place the trimmed part where it lay.
    float rw = a.width, rh = a.height, ox = 0, oy = 0, sx = a.scaleX, sy = a.scaleY;
    if (r && r->originalWidth > 0 && r->originalHeight > 0) {
        sx = a.width / float(r->originalWidth) * a.scaleX;
        sy = a.height / float(r->originalHeight) * a.scaleY;
        rw = float(r->width);
        rh = float(r->height);
        ox = float(r->offsetX);
        oy = float(r->offsetY);
    } else if (r) {
        sx = sy = 0;  // an empty original: nothing to show
    }
    const float x1 = -a.width * 0.5f * a.scaleX + ox * sx;
    const float y1 = -a.height * 0.5f * a.scaleY + oy * sy;
    const float x2 = x1 + rw * sx, y2 = y1 + rh * sy;
    const double rad = double(a.rotation) * M_PI / 180.0;
    const float c = float(std::cos(rad)), s = float(std::sin(rad));
    const float corners[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
    for (int i = 0; i < 8; i += 2) {
        a.offset[i] = corners[i] * c - corners[i + 1] * s + a.x;
        a.offset[i + 1] = corners[i] * s + corners[i + 1] * c + a.y;
    }
    if (!r) return;
    // Corners bottom left, top left, top right, bottom right of the image; page v runs down.
    if (r->rotate) {
        const float uv[8] = {r->u, r->v, r->u2, r->v, r->u2, r->v2, r->u, r->v2};
        for (int i = 0; i < 8; ++i) a.uvs[i] = uv[i];
    } else {
        const float uv[8] = {r->u, r->v2, r->u, r->v, r->u2, r->v, r->u2, r->v2};
        for (int i = 0; i < 8; ++i) a.uvs[i] = uv[i];
    }
}

void SkAttachment_UpdateMeshUVs(SkAttachment& a) {
    a.meshUVs.assign(a.regionUVs.size(), 0.0f);
    const SkAtlasRegion* r = a.region;
    if (!r) return;
    const float du = r->u2 - r->u, dv = r->v2 - r->v;
    for (size_t i = 0; i + 1 < a.regionUVs.size(); i += 2) {
        const float ru = a.regionUVs[i], rv = a.regionUVs[i + 1];
        if (r->rotate) {
            // Turned clockwise: the image's x runs down the page and its y runs right to left.
            a.meshUVs[i] = r->u2 - rv * du;
            a.meshUVs[i + 1] = r->v + ru * dv;
        } else {
            a.meshUVs[i] = r->u + ru * du;
            a.meshUVs[i + 1] = r->v + rv * dv;
        }
    }
}
