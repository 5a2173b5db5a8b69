// Two-finger gestures: pinch and rotate, recognised on pairs of touch records at the end of every frame's
// gesture processing; each reports its start, its progress and its end from the next frame on.
#include <cmath>
#include <memory>

#include "input/gesture_classes.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegreesPerRadian = 57.2957763671875f;  // 180 / pi in single precision

// Angle of the pair in 0..2pi: 0 when b is straight below a (window y grows downwards), pi/2 to its right.
bool PairAngle(float ax, float ay, float bx, float by, float* angle) {
    const float dx = bx - ax, dy = by - ay;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two touches at the same point have no direction between them, and dividing by their distance
    // would fail.
    if (!(len > 0.0f)) return false;
    // The arc cosine covers only 0..pi, so the sign of dx picks the half. With b straight to the
    // left, dy / len is 0 and gives pi/2, which becomes 3pi/2.
    float a = std::acos(dy / len);
    if (dx / len < 0.0f) a = kTwoPi - a;
    *angle = a;
    return true;
}

// The change from angle a to angle b, brought into -pi..pi.
float AngleChange(float a, float b) {
    // Both angles lie in 0..2pi, so one correction is enough. From 350 to 10 degrees the plain
    // difference is -340, which becomes a turn of +20.
    float d = b - a;
    if (d > kPi) d -= kTwoPi;
    if (d < -kPi) d += kTwoPi;
    return d;
}

// A pair is left alone when a gesture of the detector's own kind already follows both touches, or a
// two-finger gesture of any kind follows exactly one of them.
bool PairBlocked(int32_t a, int32_t b, GestureKind kind) {
    for (auto& g : Gesture_Lists().active) {
        if (g->GetFingerCount() != 2) continue;
        const bool ua = g->UsesTouch(a), ub = g->UsesTouch(b);
        // The kind matters only when both touches are shared, so a pinch and a rotation may follow
        // the same pair together.
        if (g->kind == kind && ua && ub) return true;
        if (ua != ub) return true;
    }
    return false;
}

// Stores touch ids, not device numbers. Detection runs after the frame's Process loop and
// dispatch, so the new gesture's first Process, which queues its start event, comes in the next
// frame.
template <typename T>
void StartPair(const TouchRecord& r, const TouchRecord& s, int64_t now) {
    auto g = std::make_unique<T>();
    g->firstRef = r.id;
    g->secondRef = s.id;
    g->state = 0;
    g->startTime = g->lastTime = now;
    Gesture_Append(std::move(g));
}

template <typename F>
void ForEachPair(GestureKind kind, F&& f) {
    auto& touches = Gesture_Lists().touches;
    for (size_t i = 0; i < touches.size(); ++i) {
        const TouchRecord& r = *touches[i];
        if (r.released) continue;
        for (size_t j = i + 1; j < touches.size(); ++j) {
            const TouchRecord& s = *touches[j];
            // The check is made afresh for each pair, so a gesture just started counts too: with
            // touches A, B and C, starting on A and B blocks A with C and B with C.
            if (s.released || PairBlocked(r.id, s.id, kind)) continue;
            f(r, s);
        }
    }
}

// Whether a touch moved between its last two samples.
bool MovedLastFrame(const TouchRecord* t) {
    if (!t) return false;
    const TouchSample* latest = t->Latest();
    if (!latest) return false;
    const TouchSample* before = t->Before(latest);
    return before && (before->x != latest->x || before->y != latest->y);
}
}  // namespace

// The references are touch ids, so the device is found through the touch records. StartNewGestures
// relies on this to give no new one-finger gesture to a device that a pair is using.
bool CTwoFingerGesture::UsesDevice(int32_t device) const {
    for (auto& t : Gesture_Lists().touches)
        if ((t->id == firstRef || t->id == secondRef) && t->device == device) return true;
    return false;
}

CTwoFingerGesture::Pair CTwoFingerGesture::Touches() const {
    Pair p;
    p.r1 = Gesture_FindTouch(firstRef);
    p.r2 = Gesture_FindTouch(secondRef);
    if (p.r1) {
        p.device1 = p.r1->device;
        if (const TouchSample* s = p.r1->Latest()) { p.x1 = s->x; p.y1 = s->y; }
    }
    if (p.r2) {
        p.device2 = p.r2->device;
        if (const TouchSample* s = p.r2->Latest()) { p.x2 = s->x; p.y2 = s->y; }
    }
    // A released record stays in the list for one more frame with its samples, so the end event
    // can still report the last positions. A record that is gone also ends the pair.
    p.ended = !p.r1 || !p.r2 || p.r1->released || p.r2->released;
    return p;
}

// The centre keys must come in the order room x and y, window x and y, GUI x and y. The touch keys
// report device numbers, not the touch ids kept in the gesture.
void CTwoFingerGesture::QueueEvent(int32_t type, const Pair& p, float cx, float cy, int view, const char* const centreKeys[6],
                                   const char* lastKey1, double last1, const char* lastKey2, double last2) {
    float r1x, r1y, g1x, g1y, r2x, r2y, g2x, g2y, rcx, rcy, gcx, gcy;
    PointToRoomAndGui(p.x1, p.y1, view, &r1x, &r1y, &g1x, &g1y);
    PointToRoomAndGui(p.x2, p.y2, view, &r2x, &r2y, &g2x, &g2y);
    // The centre is cut to whole pixels for the mapping, while the raw keys keep the fraction:
    // 152.5 is mapped as 152 but reported as 152.5.
    PointToRoomAndGui(int32_t(cx), int32_t(cy), view, &rcx, &rcy, &gcx, &gcy);
    const GestureMapEntry e[] = {
        {"gesture", double(id)},
        {"touch1", double(p.device1)},
        {"touch2", double(p.device2)},
        {"posX1", r1x},
        {"posY1", r1y},
        {"rawposX1", double(p.x1)},
        {"rawposY1", double(p.y1)},
        {"guiposX1", g1x},
        {"guiposY1", g1y},
        {"posX2", r2x},
        {"posY2", r2y},
        {"rawposX2", double(p.x2)},
        {"rawposY2", double(p.y2)},
        {"guiposX2", g2x},
        {"guiposY2", g2y},
        {centreKeys[0], rcx},
        {centreKeys[1], rcy},
        {centreKeys[2], cx},
        {centreKeys[3], cy},
        {centreKeys[4], gcx},
        {centreKeys[5], gcy},
        {lastKey1, last1},
        {lastKey2, last2},
    };
    Gesture_Queue(type, Gesture_MakeMap(e, int(sizeof e / sizeof e[0])), instanceIds);
}

// Runs once, in a gesture's first Process. The centre, the view and the instances found here serve
// all its later events, however far the fingers move from there.
void CTwoFingerGesture::StartAtCentre(const Pair& p, std::initializer_list<int32_t> events, float* cx, float* cy,
                                      int32_t* view) {
    *cx = float(p.x1 + p.x2) / 2.0f;
    *cy = float(p.y1 + p.y2) / 2.0f;
    const int32_t x = int32_t(*cx), y = int32_t(*cy);
    bool append = false;  // the first event's instances replace the list
    for (const int32_t event : events) {
        CollectInstancesAtPoint(event, x, y, instanceIds, append);
        append = true;
    }
    *view = Gesture_ViewAt(x, y);
}

// ---- pinch ----

void CGesturePinch::Queue(int32_t type, const Pair& p, double relative, double absolute) {
    static const char* const kCentre[6] = {"midpointX", "midpointY", "rawmidpointX", "rawmidpointY", "guimidpointX", "guimidpointY"};
    QueueEvent(type, p, midX, midY, view, kCentre, "relativescale", relative, "absolutescale", absolute);
}

void CGesturePinch::Process(int64_t) {
    const Pair p = Touches();
    if (state == 0) {
        // The list covers all four pinch events, because the later ones are sent without
        // collecting again.
        StartAtCentre(p, {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END}, &midX, &midY, &view);
        initialDistance = previousDistance = DistanceInInches(float(p.x2 - p.x1), float(p.y2 - p.y1));
        Queue(GESTURE_PINCH_START, p, 1.0, 1.0);
        state = 1;
        return;
    }
    if (state != 1) return;
    if (p.ended) {
        Queue(GESTURE_PINCH_END, p, 1.0, 1.0);
        state = -1;
        return;
    }
    // Every held touch gets a sample each frame, moved or not, so the last two samples tell
    // whether anything changed.
    if (!MovedLastFrame(p.r1) && !MovedLastFrame(p.r2)) return;
    const float distance = DistanceInInches(float(p.x2 - p.x1), float(p.y2 - p.y1));
    const float absolute = initialDistance > 0.0f ? distance / initialDistance : 1.0f;
    if (!(previousDistance > 0.0f)) return;
    // Relative compares with the last measured distance, absolute with the first. Starting at 200
    // pixels, then 250, then 300, the last step gives 1.2 and 1.5. The relative value picks the
    // event, so fingers closing again send a pinch in even while absolute is above 1.
    const float relative = distance / previousDistance;
    previousDistance = distance;
    if (relative > 1.0f) Queue(GESTURE_PINCH_OUT, p, relative, absolute);
    else if (relative < 1.0f) Queue(GESTURE_PINCH_IN, p, relative, absolute);
}

void DetectPinches(int64_t now) {
    const GestureSettings& gs = Gesture_Settings();
    // Directions are compared by cosine, which saves computing angles: a movement lies within the
    // towards angle when its cosine to the other touch exceeds cT, and within the away angle when
    // it is below cA.
    const float cT = std::cos(gs.pinchAngleTowards * (kPi / 180.0f));
    const float cA = -std::cos(gs.pinchAngleAway * (kPi / 180.0f));
    const float cO = -std::cos(gs.pinchOppositionAngle * (kPi / 180.0f));
    const float limit2 = gs.pinchDistance * gs.pinchDistance;
    ForEachPair(GESTURE_KIND_PINCH, [&](const TouchRecord& r, const TouchRecord& s) {
        const TouchSample* lr = r.Latest();
        const TouchSample* ls = s.Latest();
        // The movement runs from where the touch began to its latest sample, in inches, so slow
        // pinches add up over many frames.
        const float drx = lr ? lr->nx - r.start.nx : 0.0f, dry = lr ? lr->ny - r.start.ny : 0.0f;
        const float dsx = ls ? ls->nx - s.start.nx : 0.0f, dsy = ls ? ls->ny - s.start.ny : 0.0f;
        const float dr2 = drx * drx + dry * dry, ds2 = dsx * dsx + dsy * dsy;
        // One touch beyond the limit is enough, so a pinch with one finger resting is recognised.
        // Squares are compared to spare the roots for pairs that have not moved.
        if (!(dr2 > limit2 || ds2 > limit2)) return;
        float ux = 0.0f, uy = 0.0f;
        if (lr && ls) {
            const float vx = ls->nx - lr->nx, vy = ls->ny - lr->ny;
            const float len = std::sqrt(vx * vx + vy * vy);
            if (len > 0.0f) {
                ux = vx / len;
                uy = vy / len;
            }
        }
        const float dr = std::sqrt(dr2), ds = std::sqrt(ds2);
        const float towardsR = dr > 0.0f ? (drx * ux + dry * uy) / dr : 0.0f;
        // The unit vector points from r to s, so the sign is turned for s. With s to the right of
        // r, r moving right and s moving left both give 1, straight towards each other.
        const float towardsS = ds > 0.0f ? -(dsx * ux + dsy * uy) / ds : 0.0f;
        bool start = false;
        // A touch that has moved less than a thousandth of an inch has no usable direction, so the
        // other one decides alone.
        if (dr < 0.001f && ds >= 0.001f) {
            start = towardsS > cT || towardsS < cA;
        } else if (ds < 0.001f) {
            start = towardsR > cT || towardsR < cA;
        } else if ((drx * dsx + dry * dsy) / (dr * ds) < cO) {
            start = towardsR > cT || towardsR < cA || towardsS > cT || towardsS < cA;
        }
        if (start) StartPair<CGesturePinch>(r, s, now);
    });
}

// ---- rotate ----

void CGestureRotate::Queue(int32_t type, const Pair& p, double relative, double absolute) {
    static const char* const kCentre[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};
    QueueEvent(type, p, pivotX, pivotY, view, kCentre, "relativeangle", relative, "absoluteangle", absolute);
}

void CGestureRotate::Process(int64_t) {
    const Pair p = Touches();
    const TouchSample* a = p.r1 ? p.r1->Latest() : nullptr;
    const TouchSample* b = p.r2 ? p.r2->Latest() : nullptr;
    float angle = 0.0f;
    const bool apart = a && b && PairAngle(a->nx, a->ny, b->nx, b->ny, &angle);
    if (state == 0) {
        StartAtCentre(p, {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END}, &pivotX, &pivotY, &view);
        if (apart) initialAngle = previousAngle = angle;
        Queue(GESTURE_ROTATE_START, p, 0.0, 0.0);
        state = 1;
        return;
    }
    if (state != 1) return;
    if (p.ended) {
        Queue(GESTURE_ROTATE_END, p, 0.0, double(totalAngle * kDegreesPerRadian));
        state = -1;
        return;
    }
    // A frame with both touches at one point is passed over. previousAngle stays as it was, so the
    // next usable frame takes in the turn made meanwhile.
    if (!apart || angle == previousAngle) return;
    const float relative = AngleChange(previousAngle, angle);
    // Summing the small changes lets the total pass a full turn, which the difference from the
    // initial angle could not show. Positive is anticlockwise on the screen.
    totalAngle += relative;
    previousAngle = angle;
    Queue(GESTURE_ROTATING, p, double(relative * kDegreesPerRadian), double(totalAngle * kDegreesPerRadian));
}

void DetectRotations(int64_t now) {
    const GestureSettings& gs = Gesture_Settings();
    const float limit = gs.rotateAngle * (kPi / 180.0f);
    const int64_t cutoff = now - gs.rotateTime;
    ForEachPair(GESTURE_KIND_ROTATE, [&](const TouchRecord& r, const TouchRecord& s) {
        const TouchSample* a = r.Latest();
        const TouchSample* b = s.Latest();
        float total = 0.0f, previous = 0.0f;
        bool havePrevious = false;
        int64_t examined = now;
        // Back in time over both histories while they cover the rotate time, summing the turn of the
        // line between the touches as long as it keeps one direction.
        while (a && b) {
            // Holds the time of the older sample of the two, and so shows how far back the
            // comparison has reached.
            examined = a->time < b->time ? a->time : b->time;
            if (a->time < cutoff && b->time < cutoff) break;
            float angle;
            if (PairAngle(a->nx, a->ny, b->nx, b->ny, &angle)) {
                if (havePrevious) {
                    const float d = AngleChange(previous, angle);
                    // Only a step that would turn the sum's sign stops the walk: after 0.2, a step
                    // of -0.05 goes on with 0.15, but -0.3 ends it.
                    if (total != 0.0f && (total + d) * total < 0.0f) break;
                    total += d;
                }
                // The walk goes from new to old, so the sum has the opposite sign to the real
                // turn. Only its size is used below.
                previous = angle;
                havePrevious = true;
            }
            // The touch with the newer sample steps back, or both when the times agree, which
            // keeps the compared positions close in time. Before returns null at the oldest sample
            // and ends the loop.
            if (a->time == b->time) {
                a = r.Before(a);
                b = s.Before(b);
            } else if (a->time > b->time) {
                a = r.Before(a);
            } else {
                b = s.Before(b);
            }
        }
        // The walk must have reached the cutoff, so touches held too briefly, or a turn that
        // reversed within the rotate time, start nothing even when the sum is large enough.
        if (examined <= cutoff && std::fabs(total) > limit) StartPair<CGestureRotate>(r, s, now);
    });
}
