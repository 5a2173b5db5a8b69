// Animations applied to a posed skeleton, and the animation state that plays them on tracks.
//
// Applying an animation at a time sets each keyed value from its keys (before a timeline's first key the
// timeline changes nothing; after its last key the last value holds), blended into the current value by
// alpha: 1 replaces it, 0.25 moves it a quarter of the way (rotations the short way round). Rotations,
// translations and shears key offsets from the set-up value, scales key factors of it; colours and deforms
// key the values themselves. Attachment and drawing-order keys are steps and apply whatever the alpha.
//
// Track time runs unwrapped: a looping animation shows it modulo its duration (floored, so a time below 0
// shows the end of the animation); one that does not loop holds its first and last poses outside 0..duration.
//
// The state holds tracks, each with at most one entry playing and, while mixing, the entry it replaced. A
// mix lasts the duration the state data gives for that pair (else its default, 0: no mix); while it lasts
// the old entry is applied fully and the new one on top with alpha = mix time / mix duration. Mix time
// grows by the size of each update's step, forward or back. Tracks are applied lowest first.
//
// Keyed events and loop completions are reported to the listener after Apply has posed the skeleton, so a
// listener may change the state. An event fires when the track time passes its key moving forward: each
// time in (time at the last Apply, time now], once per pass of a looping animation (at most
// kSkMaxEventPasses passes per Apply); a new entry starts just before 0 so keys at 0 fire. Moving back fires
// nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop, float alpha);
// The same, with `keys` (one per timeline of the animation, any values to begin with) keeping the key each
// timeline found last: the next search starts there, and the values are those of a fresh search.
void SkAnimation_ApplyFrom(const SkAnimation& animation, SkSkeleton& skeleton, float time, bool loop, float alpha,
                           int32_t* keys);
// The time within the animation that a track time shows.
float SkAnimation_LocalTime(const SkAnimation& animation, float time, bool loop);

constexpr int32_t kSkMaxTracks = 1000;
constexpr int32_t kSkMaxEventPasses = 64;

// What the listener is told. Kind numbers are fixed: callers compare with them.
enum SkStateEventKind : int32_t { SK_EVENT_COMPLETE = 2, SK_EVENT_KEYED = 3 };
// `event` is the keyed event (SK_EVENT_KEYED) or nullptr; `loops` counts completed passes (SK_EVENT_COMPLETE).
using SkStateListener = void (*)(void* context, int32_t track, SkStateEventKind kind, const SkEvent* event,
                                 int32_t loops);

struct SkTrackEntry {
    const SkAnimation* animation = nullptr;
    bool loop = false;
    float time = 0;        // track time, read and written freely
    float lastTime = -1;   // track time at the last Apply
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<SkTrackEntry> previous;  // the entry mixed out, while the mix lasts
    // Worked out for `keysFor` (again whenever `animation` is another): the key each timeline found at the
    // last Apply, where the next search starts, and the animation's event timeline.
    const SkAnimation* keysFor = nullptr;
    std::vector<int32_t> keys;
    const SkTimeline* events = nullptr;
    float inverseOf = 0;  // the duration whose inverse (1 / duration) is kept
    double inverse = 0;
};

struct SkMix {
    const SkAnimation* from;
    const SkAnimation* to;
    float duration;
};

class SkAnimationStateData {
public:
    explicit SkAnimationStateData(const SkSkeletonData* data) : m_data(data) {}
    const SkSkeletonData* Data() const { return m_data; }
    void SetMix(const SkAnimation* from, const SkAnimation* to, float duration);
    bool SetMix(const std::string& from, const std::string& to, float duration);  // false for unknown names
    float GetMix(const SkAnimation* from, const SkAnimation* to) const;
    // Every pair set, in the order first set (a clone copies them in this order).
    const std::vector<SkMix>& Mixes() const { return m_mixes; }
    float defaultMix = 0;

private:
    const SkSkeletonData* m_data;
    std::vector<SkMix> m_mixes;
};

class SkAnimationState {
public:
    explicit SkAnimationState(const SkAnimationStateData* data) : m_data(data) {}
    const SkAnimationStateData* Data() const { return m_data; }

    // Plays `animation` on a track (0 .. kSkMaxTracks - 1), mixing from the entry playing there when the
    // data has a mix for the pair. Gives the new entry, nullptr for a bad track or no animation.
    SkTrackEntry* SetAnimation(int32_t track, const SkAnimation* animation, bool loop);
    SkTrackEntry* SetAnimationByName(int32_t track, const std::string& name, bool loop);
    void ClearTrack(int32_t track);
    void ClearTracks();
    SkTrackEntry* Current(int32_t track);  // nullptr for an empty or bad track
    int32_t TrackCount() const { return int32_t(m_tracks.size()); }

    void Update(float delta);
    void Apply(SkSkeleton& skeleton);
    void SetListener(SkStateListener listener, void* context) {
        m_listener = listener;
        m_context = context;
    }

private:
    struct Pending {
        int32_t track;
        SkStateEventKind kind;
        const SkEvent* event;
        int32_t loops;
    };
    void Collect(int32_t track, SkTrackEntry& entry);
    static void ApplyEntry(SkTrackEntry& entry, SkSkeleton& skeleton, float alpha);
    static void PrepareEntry(SkTrackEntry& entry);
    void ApplyTracksIn(SkSkeleton& skeleton);
    void ApplyTracks(SkSkeleton& skeleton);
    void ApplyTracksAvx2(SkSkeleton& skeleton);

    const SkAnimationStateData* m_data;
    std::vector<std::unique_ptr<SkTrackEntry>> m_tracks;
    SkStateListener m_listener = nullptr;
    void* m_context = nullptr;
    std::vector<Pending> m_pending;
};
