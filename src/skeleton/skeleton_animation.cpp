#include "skeleton/skeleton_animation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// The index of the last key at or before t among n sorted times; -1 before the first. `hint`, when given,
// is the answer of an earlier search: time mostly moves a little forward, so that key or the next is
// checked first. The answer is the fresh search's whatever the hint (times are sorted and finite; a NaN t
// fails every check).
[[gnu::always_inline]] inline int32_t AnimKeyAt(const float* times, int32_t n, float t, int32_t* hint) {
    if (hint) {
        const int32_t h = *hint;
        if (h >= -1 && h < n && (h < 0 || times[h] <= t)) {
            if (h + 1 >= n || t < times[h + 1]) return h;
            if (h + 2 >= n || t < times[h + 2]) return *hint = h + 1;
        }
    }
    const int32_t i = int32_t(std::upper_bound(times, times + n, t) - times) - 1;
    if (hint) *hint = i;
    return i;
}

[[gnu::always_inline]] inline int32_t AnimKeyAt(const SkTimeline& tl, float t, int32_t* hint) {
    return AnimKeyAt(tl.times.data(), int32_t(tl.times.size()), t, hint);
}

// The time fraction at t between key times t0 and t1.
[[gnu::always_inline]] inline float AnimTimeFraction(float t0, float t1, float t) {
    const float span = t1 - t0;
    return span > 0 ? (t - t0) / span : 1.0f;
}

// The value fraction of a curve at time fraction x: the common kinds without the call.
[[gnu::always_inline]] inline float AnimCurveAt(const SkCurve& curve, float x) {
    switch (curve.kind) {
    case SkCurveKind::Linear:
        if (x > 0 && x < 1) return x;
        break;
    case SkCurveKind::Stepped: return x >= 1 ? 1.0f : 0.0f;
    case SkCurveKind::Bezier: break;
    }
    return SkCurve_Value(curve, x);
}

// Between key i and the next: the value fraction at t.
[[gnu::always_inline]] inline float AnimFraction(const SkTimeline& tl, int32_t i, float t) {
    return AnimCurveAt(tl.curves[size_t(i)], AnimTimeFraction(tl.times[size_t(i)], tl.times[size_t(i) + 1], t));
}

// Into [-180, 180): most differences are there already and are kept as they are.
float AnimWrapDegrees(float d) {
    if (d >= -180.0f && d < 180.0f) return d;
    return d - 360.0f * float(std::floor(double(d) / 360.0 + 0.5));
}

// The keyed values at t into out[kStride]; false before the first key, and for a timeline whose keys are
// not kStride floats each (none the reader makes).
template <size_t kStride, bool kAngle>
[[gnu::always_inline]] inline bool AnimValues(const SkTimeline& tl, float t, float* out, int32_t* hint) {
    if (size_t(tl.stride) != kStride) return false;
    const int32_t i = AnimKeyAt(tl, t, hint);
    if (i < 0) return false;
    const float* v0 = tl.values.data() + size_t(i) * kStride;
    if (size_t(i) + 1 >= tl.times.size()) {
        for (size_t k = 0; k < kStride; ++k) out[k] = v0[k];
        return true;
    }
    const float* v1 = v0 + kStride;
    const float f = AnimFraction(tl, i, t);
    for (size_t k = 0; k < kStride; ++k) {
        const float d = kAngle ? AnimWrapDegrees(v1[k] - v0[k]) : v1[k] - v0[k];
        out[k] = v0[k] + d * f;
    }
    return true;
}

void AnimMix(float& value, float target, float alpha) { value = alpha >= 1 ? target : value + (target - value) * alpha; }

// Colour, attachment, deform, drawing-order and event timelines: fewer, and kept out of the bones' path.
[[gnu::noinline]] void AnimApplySlotTimeline(const SkTimeline& tl, SkSkeleton& sk, float t, float alpha,
                                             int32_t* hint) {
    float v[4];
    switch (tl.type) {
    case SkTimelineType::Rotate:
    case SkTimelineType::Translate:
    case SkTimelineType::Scale:
    case SkTimelineType::Shear: return;
    case SkTimelineType::Color: {
        if (!AnimValues<4, false>(tl, t, v, hint)) return;
        SkSlot& slot = sk.Slots()[size_t(tl.target)];
        AnimMix(slot.r, v[0], alpha);
        AnimMix(slot.g, v[1], alpha);
        AnimMix(slot.b, v[2], alpha);
        AnimMix(slot.a, v[3], alpha);
        return;
    }
    case SkTimelineType::Attachment: {
        const int32_t i = AnimKeyAt(tl, t, hint);
        if (i < 0) return;
        SkSlot& slot = sk.Slots()[size_t(tl.target)];
        const SkAttachment* a = tl.hasName[size_t(i)] ? sk.GetAttachment(tl.target, tl.names[size_t(i)]) : nullptr;
        if (a != slot.attachment) slot.deform.clear();
        slot.attachment = a;
        return;
    }
    case SkTimelineType::Deform: {
        SkSlot& slot = sk.Slots()[size_t(tl.target)];
        if (slot.attachment != tl.attachment) return;
        const int32_t i = AnimKeyAt(tl, t, hint);
        if (i < 0) return;
        const size_t s = size_t(tl.stride);
        if (slot.deform.size() != s) slot.deform.assign(s, 0.0f);
        const float* v0 = &tl.values[size_t(i) * s];
        const bool last = size_t(i) + 1 >= tl.times.size();
        const float f = last ? 0.0f : AnimFraction(tl, i, t);
        for (size_t k = 0; k < s; ++k) {
            const float target = last ? v0[k] : v0[k] + (v0[s + k] - v0[k]) * f;
            AnimMix(slot.deform[k], target, alpha);
        }
        return;
    }
    case SkTimelineType::DrawOrder: {
        const int32_t i = AnimKeyAt(tl, t, hint);
        if (i < 0) return;
        const std::vector<int32_t>& order = tl.drawOrders[size_t(i)];
        std::vector<int32_t>& out = sk.DrawOrder();
        if (order.empty())
            for (size_t k = 0; k < out.size(); ++k) out[k] = int32_t(k);
        else
            out = order;
        return;
    }
    case SkTimelineType::Event: return;
    }
}

// Rotate, translate, scale and shear timelines, most of any animation.
[[gnu::always_inline]] inline void AnimApplyTimeline(const SkTimeline& tl, SkSkeleton& sk, float t, float alpha,
                                                     int32_t* hint) {
    float v[4];
    switch (tl.type) {
    case SkTimelineType::Rotate: {
        if (!AnimValues<1, true>(tl, t, v, hint)) return;
        SkBone& bone = sk.Bones()[size_t(tl.target)];
        const float target = bone.data->rotation + v[0];
        if (alpha >= 1) bone.rotation = target;
        else bone.rotation += AnimWrapDegrees(target - bone.rotation) * alpha;
        return;
    }
    case SkTimelineType::Translate: {
        if (!AnimValues<2, false>(tl, t, v, hint)) return;
        SkBone& bone = sk.Bones()[size_t(tl.target)];
        AnimMix(bone.x, bone.data->x + v[0], alpha);
        AnimMix(bone.y, bone.data->y + v[1], alpha);
        return;
    }
    case SkTimelineType::Scale: {
        if (!AnimValues<2, false>(tl, t, v, hint)) return;
        SkBone& bone = sk.Bones()[size_t(tl.target)];
        AnimMix(bone.scaleX, bone.data->scaleX * v[0], alpha);
        AnimMix(bone.scaleY, bone.data->scaleY * v[1], alpha);
        return;
    }
    case SkTimelineType::Shear: {
        if (!AnimValues<2, false>(tl, t, v, hint)) return;
        SkBone& bone = sk.Bones()[size_t(tl.target)];
        AnimMix(bone.shearX, bone.data->shearX + v[0], alpha);
        AnimMix(bone.shearY, bone.data->shearY + v[1], alpha);
        return;
    }
    default: AnimApplySlotTimeline(tl, sk, t, alpha, hint); return;
    }
}

// The group's kind slot of a bone timeline (rotate, translate, scale, shear), -1 for the others.
int32_t AnimBoneKind(SkTimelineType type) {
    switch (type) {
    case SkTimelineType::Rotate: return 0;
    case SkTimelineType::Translate: return 1;
    case SkTimelineType::Scale: return 2;
    case SkTimelineType::Shear: return 3;
    default: return -1;
    }
}

// Curves that give the same value at every time fraction: a Bezier curve's table follows from its control
// points (SkCurve_Prepare makes it), and the other kinds have none.
bool AnimSameCurve(const SkCurve& a, const SkCurve& b) {
    if (a.kind != b.kind) return false;
    if (a.kind != SkCurveKind::Bezier) return true;
    auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    return a.prepared == b.prepared && same(a.cx1, b.cx1) && same(a.cy1, b.cy1) && same(a.cx2, b.cx2) &&
           same(a.cy2, b.cy2);
}

// Pairs of a bone's values are written as one.
static_assert(offsetof(SkBone, y) == offsetof(SkBone, x) + sizeof(float));
static_assert(offsetof(SkBone, scaleY) == offsetof(SkBone, scaleX) + sizeof(float));
static_assert(offsetof(SkBone, shearY) == offsetof(SkBone, shearX) + sizeof(float));

// How a group's values are worked out at a key: the key's own (the last key), along one curve for all, or
// along each member's curve.
enum class AnimGroupMode { Last, OneCurve, EachCurve };

// A group's members from the key's values `v` and changes `d`, fully (alpha 1) or mixed: each value is the
// one its timeline would give alone, the set-up value with the key's value plus the same change times the
// same fraction. The set-up values come from `setup`, the group's copies, when given, else from each
// bone's data.
template <AnimGroupMode kMode, bool kFull, bool kCopies>
[[gnu::always_inline]] inline void AnimApplyMembers(const SkAnimation& anim, const SkKeyGroup& g, SkSkeleton& sk,
                                                    const float* v, const float* d, size_t key, float x, float f,
                                                    float alpha, const float* setup) {
    // Members on their own curves: one value per run of the same curve.
    const SkCurve* seen = nullptr;
    float seenF = 0;
    auto fraction = [&](size_t m) -> float {
        if constexpr (kMode != AnimGroupMode::EachCurve) return f;
        const SkCurve& c = anim.timelines[size_t(g.timelines[m])].curves[key];
        if (!seen || !AnimSameCurve(*seen, c)) seen = &c, seenF = AnimCurveAt(c, x);
        return seenF;
    };
    auto value = [&](size_t at, float fm) {
        if constexpr (kMode == AnimGroupMode::Last) return v[at];
        return v[at] + d[at] * fm;
    };
    auto mix = [&](float& to, float target) {
        if constexpr (kFull) to = target;
        else to += (target - to) * alpha;
    };
    auto turn = [&](float& to, float goal) {
        if constexpr (kFull) to = goal;
        else to += AnimWrapDegrees(goal - to) * alpha;
    };
    SkBone* bones = sk.Bones().data();
    const int32_t* target = g.bones.data();
    const size_t ends[4] = {size_t(g.ends[0]), size_t(g.ends[1]), size_t(g.ends[2]), size_t(g.ends[3])};
    // The set-up values from the member's place in the group's copies, or from the bone's data.
    auto base = [&](const SkBone& bone, size_t at, float SkBoneData::*field) {
        if constexpr (kCopies) return setup[at];
        return bone.data->*field;
    };
    // Replaced outright from the group's copies along one curve: four values at a time, each lane the sum
    // or product the member by member loops work out, in the same order.
    constexpr bool kVector = kFull && kCopies && kMode != AnimGroupMode::EachCurve;
    using V4 = float __attribute__((vector_size(16)));
    auto load = [](const float* p) {
        V4 r;
        std::memcpy(&r, p, sizeof r);
        return r;
    };
    auto values = [&](size_t a) {
        if constexpr (kMode == AnimGroupMode::Last) return load(v + a);
        return load(v + a) + load(d + a) * f;
    };
    // A member's bone by its place in bytes, found with one add.
    const ptrdiff_t* places = g.places.data();
    auto boneAt = [&](size_t m) -> SkBone& {
        return *reinterpret_cast<SkBone*>(reinterpret_cast<char*>(bones) + places[m]);
    };
    // Members of two values side by side in the bone (x and y, or the like), two members at a time.
    auto pairs = [&]<bool kProduct>(size_t& m, size_t& at, size_t end, float SkBone::*field) {
#pragma GCC unroll 2
        for (; m + 2 <= end; m += 2, at += 4) {
            V4 r;
            if constexpr (kProduct) r = load(setup + at) * values(at);
            else r = load(setup + at) + values(at);
            const V4 high = __builtin_shufflevector(r, r, 2, 3, 2, 3);
            std::memcpy(&(boneAt(m).*field), &r, 2 * sizeof(float));
            std::memcpy(&(boneAt(m + 1).*field), &high, 2 * sizeof(float));
        }
    };
    size_t m = 0, at = 0;
    // A group of one member (bones keyed one by one) goes straight to the loops below.
    const bool vector = kVector && ends[3] > 1;
    if (vector)
        for (; m + 4 <= ends[0]; m += 4, at += 4) {
            const V4 r = load(setup + at) + values(at);
            boneAt(m).rotation = r[0];
            boneAt(m + 1).rotation = r[1];
            boneAt(m + 2).rotation = r[2];
            boneAt(m + 3).rotation = r[3];
        }
    for (; m < ends[0]; ++m, ++at) {
        SkBone& bone = bones[target[m]];
        turn(bone.rotation, base(bone, at, &SkBoneData::rotation) + value(at, fraction(m)));
    }
    if (vector) pairs.template operator()<false>(m, at, ends[1], &SkBone::x);
    for (; m < ends[1]; ++m, at += 2) {
        SkBone& bone = bones[target[m]];
        const float fm = fraction(m);
        mix(bone.x, base(bone, at, &SkBoneData::x) + value(at, fm));
        mix(bone.y, base(bone, at + 1, &SkBoneData::y) + value(at + 1, fm));
    }
    if (vector) pairs.template operator()<true>(m, at, ends[2], &SkBone::scaleX);
    for (; m < ends[2]; ++m, at += 2) {
        SkBone& bone = bones[target[m]];
        const float fm = fraction(m);
        mix(bone.scaleX, base(bone, at, &SkBoneData::scaleX) * value(at, fm));
        mix(bone.scaleY, base(bone, at + 1, &SkBoneData::scaleY) * value(at + 1, fm));
    }
    if (vector) pairs.template operator()<false>(m, at, ends[3], &SkBone::shearX);
    for (; m < ends[3]; ++m, at += 2) {
        SkBone& bone = bones[target[m]];
        const float fm = fraction(m);
        mix(bone.shearX, base(bone, at, &SkBoneData::shearX) + value(at, fm));
        mix(bone.shearY, base(bone, at + 1, &SkBoneData::shearY) + value(at + 1, fm));
    }
}

template <AnimGroupMode kMode>
[[gnu::always_inline]] inline void AnimApplyMembers(const SkAnimation& anim, const SkKeyGroup& g, SkSkeleton& sk,
                                                    const float* v, const float* d, size_t key, float x, float f,
                                                    float alpha) {
    if (anim.setupFor != sk.Data()) {
        // A skeleton of other data: the slower path.
        if (alpha >= 1) AnimApplyMembers<kMode, true, false>(anim, g, sk, v, d, key, x, f, alpha, nullptr);
        else AnimApplyMembers<kMode, false, false>(anim, g, sk, v, d, key, x, f, alpha, nullptr);
        return;
    }
    const float* setup = g.setup.data();
    if (alpha >= 1) AnimApplyMembers<kMode, true, true>(anim, g, sk, v, d, key, x, f, alpha, setup);
    else AnimApplyMembers<kMode, false, true>(anim, g, sk, v, d, key, x, f, alpha, setup);
}

// One group's bone timelines at t.
[[gnu::always_inline]] inline void AnimApplyGroup(const SkAnimation& anim, const SkKeyGroup& g, SkSkeleton& sk, float t,
                                                  float alpha, int32_t* hint) {
    const int32_t n = int32_t(g.times.size());
    const int32_t i = AnimKeyAt(g.times.data(), n, t, hint);
    if (i < 0) return;
    const size_t w = size_t(g.width), key = size_t(i);
    const float* v = g.values.data() + key * w;
    if (i + 1 >= n) return AnimApplyMembers<AnimGroupMode::Last>(anim, g, sk, v, v, key, 0, 0, alpha);
    const float* d = g.deltas.data() + key * w;
    const float x = AnimTimeFraction(g.times[key], g.times[key + 1], t);
    if (!g.oneCurve[key]) return AnimApplyMembers<AnimGroupMode::EachCurve>(anim, g, sk, v, d, key, x, 0, alpha);
    const float f = AnimCurveAt(anim.timelines[size_t(g.timelines[0])].curves[key], x);
    AnimApplyMembers<AnimGroupMode::OneCurve>(anim, g, sk, v, d, key, x, f, alpha);
}

// The animation's timelines at local time t; `keys`, when given, keeps each search's key.
[[gnu::always_inline]] inline void AnimApplyAtIn(const SkAnimation& anim, SkSkeleton& sk, float t, float alpha,
                                                 int32_t* keys) {
    if (anim.prepared) {
        // Bone and slot values are apart, and no two bone timelines set the same value: grouping them
        // changes no result.
        for (const SkKeyGroup& g : anim.groups)
            AnimApplyGroup(anim, g, sk, t, alpha, keys ? &keys[size_t(g.timelines[0])] : nullptr);
        for (const int32_t i : anim.others)
            AnimApplyTimeline(anim.timelines[size_t(i)], sk, t, alpha, keys ? &keys[size_t(i)] : nullptr);
        return;
    }
    const size_t n = anim.timelines.size();
    for (size_t i = 0; i < n; ++i) AnimApplyTimeline(anim.timelines[i], sk, t, alpha, keys ? &keys[i] : nullptr);
}

// Built for AVX2 as well, taken where world transforms take theirs: the same values bit for bit.
#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::noinline]] void AnimApplyAtAvx2(const SkAnimation& anim, SkSkeleton& sk, float t,
                                                            float alpha, int32_t* keys) {
    AnimApplyAtIn(anim, sk, t, alpha, keys);
}
#endif

void AnimApplyAt(const SkAnimation& anim, SkSkeleton& sk, float t, float alpha, int32_t* keys) {
#if defined(__x86_64__)
    if (Skeleton_Avx2InUse()) return AnimApplyAtAvx2(anim, sk, t, alpha, keys);
#endif
    AnimApplyAtIn(anim, sk, t, alpha, keys);
}

}  // namespace

void SkAnimation_Prepare(SkAnimation& anim, const SkSkeletonData* data) {
    anim.prepared = false;
    anim.setupFor = nullptr;
    anim.groups.clear();
    anim.others.clear();
    const size_t count = anim.timelines.size();
    // Two timelines of one kind for one bone: applied in their order, as they are.
    std::vector<std::pair<int32_t, int32_t>> keyed;
    for (const SkTimeline& tl : anim.timelines)
        if (AnimBoneKind(tl.type) >= 0) keyed.push_back({tl.target, AnimBoneKind(tl.type)});
    std::sort(keyed.begin(), keyed.end());
    if (std::adjacent_find(keyed.begin(), keyed.end()) != keyed.end()) return;
    auto sameTimes = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    for (size_t i = 0; i < count; ++i) {
        const SkTimeline& tl = anim.timelines[i];
        const int32_t kind = AnimBoneKind(tl.type);
        const size_t n = tl.times.size(), stride = kind == 0 ? 1 : 2;
        if (kind < 0 || size_t(tl.stride) != stride || n == 0 || tl.values.size() != n * stride ||
            tl.curves.size() != n) {
            anim.others.push_back(int32_t(i));
            continue;
        }
        auto g = std::find_if(anim.groups.begin(), anim.groups.end(),
                              [&](const SkKeyGroup& k) { return sameTimes(k.times, tl.times); });
        if (g == anim.groups.end()) {
            anim.groups.emplace_back();
            g = anim.groups.end() - 1;
            g->times = tl.times;
        }
        g->timelines.push_back(int32_t(i));
    }
    for (SkKeyGroup& g : anim.groups) {
        std::stable_sort(g.timelines.begin(), g.timelines.end(), [&](int32_t a, int32_t b) {
            return AnimBoneKind(anim.timelines[size_t(a)].type) < AnimBoneKind(anim.timelines[size_t(b)].type);
        });
        const size_t n = g.times.size();
        int32_t width = 0;
        for (size_t m = 0; m < g.timelines.size(); ++m) {
            const SkTimeline& tl = anim.timelines[size_t(g.timelines[m])];
            const int32_t kind = AnimBoneKind(tl.type);
            for (int32_t k = kind; k < 4; ++k) g.ends[k] = int32_t(m) + 1;
            g.bones.push_back(tl.target);
            g.places.push_back(ptrdiff_t(tl.target) * ptrdiff_t(sizeof(SkBone)));
            width += tl.stride;
        }
        g.width = width;
        g.values.assign(n * size_t(width), 0.0f);
        g.deltas.assign((n - 1) * size_t(width), 0.0f);
        g.oneCurve.assign(n, 1);
        size_t at = 0;
        const SkTimeline& first = anim.timelines[size_t(g.timelines[0])];
        for (const int32_t ti : g.timelines) {
            const SkTimeline& tl = anim.timelines[size_t(ti)];
            const size_t s = size_t(tl.stride);
            for (size_t key = 0; key < n; ++key) {
                if (!AnimSameCurve(tl.curves[key], first.curves[key])) g.oneCurve[key] = 0;
                for (size_t k = 0; k < s; ++k) {
                    const float v0 = tl.values[key * s + k];
                    g.values[key * size_t(width) + at + k] = v0;
                    if (key + 1 == n) continue;
                    const float change = tl.values[(key + 1) * s + k] - v0;
                    g.deltas[key * size_t(width) + at + k] =
                        tl.type == SkTimelineType::Rotate ? AnimWrapDegrees(change) : change;
                }
            }
            at += s;
        }
    }
    anim.prepared = true;
    if (!data) return;
    for (SkKeyGroup& g : anim.groups) {
        g.setup.clear();
        for (const int32_t ti : g.timelines) {
            const SkTimeline& tl = anim.timelines[size_t(ti)];
            if (tl.target < 0 || size_t(tl.target) >= data->bones.size()) return;
            const SkBoneData& b = data->bones[size_t(tl.target)];
            switch (tl.type) {
            case SkTimelineType::Rotate: g.setup.push_back(b.rotation); break;
            case SkTimelineType::Translate: g.setup.insert(g.setup.end(), {b.x, b.y}); break;
            case SkTimelineType::Scale: g.setup.insert(g.setup.end(), {b.scaleX, b.scaleY}); break;
            default: g.setup.insert(g.setup.end(), {b.shearX, b.shearY}); break;
            }
        }
    }
    anim.setupFor = data;
}

namespace {

// The local time of track time `time` in an animation of duration d, given `inverse`, 1 / d as a double.
float AnimLocalTime(float time, float d, double inverse, bool loop) {
    if (loop && d > 0) {
        // Forward time under 2^29 passes, the usual case, without the library's remainder or a division:
        // k = the whole part of time * inverse is within one of the whole passes (the product's relative
        // error, a few 2^-53, is far below 1 / 2^29), and time - k * d is exact in doubles (k * d fits 53
        // bits, and the difference is a multiple of the smaller of the two floats' last places below 2d).
        // One d added or taken away then gives the remainder, a float, so it is fmod's value bit for bit.
        const double td = time, dd = d;
        if (td >= 0 && td < dd * 536870912.0) {
            double r = td - double(int64_t(td * inverse)) * dd;
            if (r < 0) r += dd;
            else if (r >= dd) r -= dd;
            return float(r);
        }
        float t = std::fmod(time, d);
        if (t < 0) t += d;
        return t;
    }
    return time > 0 ? time : 0.0f;  // NaN gives 0, as fmax would
}

}  // namespace

float SkAnimation_LocalTime(const SkAnimation& animation, float time, bool loop) {
    const float d = animation.duration;
    return AnimLocalTime(time, d, d > 0 ? 1.0 / double(d) : 0.0, loop);
}

void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop, float alpha) {
    AnimApplyAt(animation, skeleton, SkAnimation_LocalTime(animation, time, loop), alpha, nullptr);
}

void SkAnimation_ApplyFrom(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop, float alpha,
                           int32_t* keys) {
    AnimApplyAt(animation, skeleton, SkAnimation_LocalTime(animation, time, loop), alpha, keys);
}

void SkAnimationStateData::SetMix(const SkAnimation* from, const SkAnimation* to, float duration) {
    for (SkMix& m : m_mixes)
        if (m.from == from && m.to == to) {
            m.duration = duration;
            return;
        }
    m_mixes.push_back({from, to, duration});
}

bool SkAnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const SkAnimation* a = m_data->FindAnimation(from);
    const SkAnimation* b = m_data->FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

float SkAnimationStateData::GetMix(const SkAnimation* from, const SkAnimation* to) const {
    for (const SkMix& m : m_mixes)
        if (m.from == from && m.to == to) return m.duration;
    return defaultMix;
}

SkTrackEntry* SkAnimationState::SetAnimation(int32_t track, const SkAnimation* animation, bool loop) {
    if (track < 0 || track >= kSkMaxTracks || !animation) return nullptr;
    if (size_t(track) >= m_tracks.size()) m_tracks.resize(size_t(track) + 1);
    auto entry = std::make_unique<SkTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<SkTrackEntry>& slot = m_tracks[size_t(track)];
    if (slot) {
        const float mix = m_data->GetMix(slot->animation, animation);
        if (mix > 0) {
            slot->previous.reset();  // one level of mixing: the older one ends now
            entry->mixDuration = mix;
            entry->previous = std::move(slot);
        }
    }
    slot = std::move(entry);
    return slot.get();
}

SkTrackEntry* SkAnimationState::SetAnimationByName(int32_t track, const std::string& name, bool loop) {
    const SkAnimation* a = m_data->Data()->FindAnimation(name);
    return a ? SetAnimation(track, a, loop) : nullptr;
}

void SkAnimationState::ClearTrack(int32_t track) {
    if (track >= 0 && size_t(track) < m_tracks.size()) m_tracks[size_t(track)].reset();
}

void SkAnimationState::ClearTracks() { m_tracks.clear(); }

SkTrackEntry* SkAnimationState::Current(int32_t track) {
    if (track < 0 || size_t(track) >= m_tracks.size()) return nullptr;
    return m_tracks[size_t(track)].get();
}

void SkAnimationState::Update(float delta) {
    for (auto& entry : m_tracks) {
        if (!entry) continue;
        entry->time += delta;
        if (SkTrackEntry* p = entry->previous.get()) {
            p->time += delta;
            entry->mixTime += std::fabs(delta);
            if (entry->mixTime >= entry->mixDuration) entry->previous.reset();
        }
    }
}

void SkAnimationState::Collect(int32_t track, SkTrackEntry& e) {
    const float last = e.lastTime, now = e.time;
    e.lastTime = now;
    if (!(now > last)) return;
    const SkAnimation& anim = *e.animation;
    const double d = anim.duration;
    const SkTimeline* events = e.keysFor == &anim ? e.events : nullptr;
    // Passes of the animation whose span meets (last, now]: only the first for a single play.
    int64_t first = 0, lastPass = 0;
    if (e.loop && d > 0) {
        // Pass numbers are kept far inside 64 bits whatever time a caller wrote.
        const double cap = 1e15;
        first = int64_t(std::fmin(std::floor(std::fmax(double(last), 0.0) / d), cap));
        lastPass = int64_t(std::fmin(std::floor(double(now) / d), cap));
        if (lastPass - first >= kSkMaxEventPasses) first = lastPass - kSkMaxEventPasses + 1;
    }
    for (int64_t pass = first; pass <= lastPass; ++pass) {
        const double base = double(pass) * d;
        if (events)
            for (const SkEvent& ev : events->events) {
                const double at = base + ev.time;
                if (at > last && at <= now) m_pending.push_back({track, SK_EVENT_KEYED, &ev, 0});
            }
        const double end = base + d;
        if (end > last && end <= now && (d > 0 || !e.loop))
            m_pending.push_back({track, SK_EVENT_COMPLETE, nullptr, int32_t(pass + 1)});
    }
}

// One entry at its track time. Inlined into both builds of the tracks' loop below, with the applying of
// its timelines.
[[gnu::always_inline]] inline void SkAnimationState::ApplyEntry(SkTrackEntry& e, SkSkeleton& skeleton, float alpha) {
    const SkAnimation& anim = *e.animation;
    if (e.keysFor != &anim) [[unlikely]]
        PrepareEntry(e);
    // The division for the local time is done once per duration: it would hold up every key search.
    const float d = anim.duration;
    if (!(e.inverseOf == d)) e.inverseOf = d, e.inverse = d > 0 ? 1.0 / double(d) : 0.0;
    AnimApplyAtIn(anim, skeleton, AnimLocalTime(e.time, d, e.inverse, e.loop), alpha, e.keys.data());
}

void SkAnimationState::PrepareEntry(SkTrackEntry& e) {
    const SkAnimation& anim = *e.animation;
    e.keysFor = &anim;
    e.keys.assign(anim.timelines.size(), -1);
    e.events = nullptr;
    for (const SkTimeline& tl : anim.timelines)
        if (tl.type == SkTimelineType::Event) e.events = &tl;
}

[[gnu::always_inline]] inline void SkAnimationState::ApplyTracksIn(SkSkeleton& skeleton) {
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        SkTrackEntry* e = m_tracks[i].get();
        if (!e) continue;
        float alpha = 1;
        if (SkTrackEntry* p = e->previous.get()) {
            ApplyEntry(*p, skeleton, 1);
            alpha = e->mixDuration > 0 ? std::fmin(1.0f, e->mixTime / e->mixDuration) : 1.0f;
        }
        ApplyEntry(*e, skeleton, alpha);
        // Without a listener nothing would hear them: only the time they are counted from moves on.
        if (m_listener) Collect(int32_t(i), *e);
        else e->lastTime = e->time;
    }
}

// Every track in one build, chosen once an Apply: the same values either way.
void SkAnimationState::ApplyTracks(SkSkeleton& skeleton) { ApplyTracksIn(skeleton); }
#if defined(__x86_64__)
[[gnu::target("avx2")]] void SkAnimationState::ApplyTracksAvx2(SkSkeleton& skeleton) { ApplyTracksIn(skeleton); }
#else
void SkAnimationState::ApplyTracksAvx2(SkSkeleton& skeleton) { ApplyTracksIn(skeleton); }
#endif

void SkAnimationState::Apply(SkSkeleton& skeleton) {
    m_pending.clear();
    if (Skeleton_Avx2InUse()) ApplyTracksAvx2(skeleton);
    else ApplyTracks(skeleton);
    if (!m_listener) return;
    // The listener may set or clear tracks: it is called on a copy, after the entries are done with.
    const std::vector<Pending> pending = std::move(m_pending);
    m_pending.clear();
    for (const Pending& p : pending) m_listener(m_context, p.track, p.kind, p.event, p.loops);
}
