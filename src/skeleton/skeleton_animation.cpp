#include "skeleton/skeleton_animation.h"

#include <algorithm>
#include <cmath>

namespace {

// The index of the last key at or before t; -1 before the first. `hint`, when given, is the answer of an
// earlier search: time mostly moves a little forward, so that key or the next is checked first. The answer
// is the fresh search's whatever the hint (times are sorted and finite; a NaN t fails every check).
[[gnu::always_inline]] inline int32_t AnimKeyAt(const SkTimeline& tl, float t, int32_t* hint) {
    const float* times = tl.times.data();
    const int32_t n = int32_t(tl.times.size());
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

// Between key i and the next: the value fraction at t.
[[gnu::always_inline]] inline float AnimFraction(const SkTimeline& tl, int32_t i, float t) {
    const float t0 = tl.times[size_t(i)], t1 = tl.times[size_t(i) + 1];
    const float span = t1 - t0;
    const float x = span > 0 ? (t - t0) / span : 1.0f;
    const SkCurve& curve = tl.curves[size_t(i)];
    // The common kinds without the call.
    if (curve.kind == SkCurveKind::Linear && x > 0 && x < 1) return x;
    return SkCurve_Value(curve, x);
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

}  // namespace

float SkAnimation_LocalTime(const SkAnimation& animation, float time, bool loop) {
    const float d = animation.duration;
    if (loop && d > 0) {
        float t = std::fmod(time, d);
        if (t < 0) t += d;
        return t;
    }
    return time > 0 ? time : 0.0f;  // NaN gives 0, as fmax would
}

void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop, float alpha) {
    const float t = SkAnimation_LocalTime(animation, time, loop);
    for (const SkTimeline& tl : animation.timelines) AnimApplyTimeline(tl, skeleton, t, alpha, nullptr);
}

void SkAnimation_ApplyFrom(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop, float alpha,
                           int32_t* keys) {
    const float t = SkAnimation_LocalTime(animation, time, loop);
    const size_t n = animation.timelines.size();
    for (size_t i = 0; i < n; ++i) AnimApplyTimeline(animation.timelines[i], skeleton, t, alpha, &keys[i]);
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

void SkAnimationState::ApplyEntry(SkTrackEntry& e, SkSkeleton& skeleton, float alpha) {
    const SkAnimation& anim = *e.animation;
    if (e.keysFor != &anim) {
        e.keysFor = &anim;
        e.keys.assign(anim.timelines.size(), -1);
        e.events = nullptr;
        for (const SkTimeline& tl : anim.timelines)
            if (tl.type == SkTimelineType::Event) e.events = &tl;
    }
    SkAnimation_ApplyFrom(anim, skeleton, e.time, e.loop, alpha, e.keys.data());
}

void SkAnimationState::Apply(SkSkeleton& skeleton) {
    m_pending.clear();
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
    if (!m_listener) return;
    // The listener may set or clear tracks: it is called on a copy, after the entries are done with.
    const std::vector<Pending> pending = std::move(m_pending);
    m_pending.clear();
    for (const Pending& p : pending) m_listener(m_context, p.track, p.kind, p.event, p.loops);
}
