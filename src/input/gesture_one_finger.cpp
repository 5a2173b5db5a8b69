// One-finger gestures. Every new touch starts undecided (CGestureUnknown); it becomes a drag when the
// finger moves fast or stays down long enough, or a tap when it lifts first. A tap watches for more taps
// and hands a second one to a double tap.
#include <cmath>
#include <memory>

#include "input/gesture_classes.h"

namespace {
// Hands the device over to a new recogniser. Begin sets both its times to now, so its limits count
// from the handover. ProcessGestures walks the active list by index, so the appended gesture gets
// its first Process in the same pass.
template <typename T>
void StartFrom(const CSingleFingerGesture& from, int64_t now, int32_t cx, int32_t cy, int32_t sx, int32_t sy) {
    auto g = std::make_unique<T>();
    g->Begin(from.firstRef, now, cx, cy, sx, sy);
    Gesture_Append(std::move(g));
}
}  // namespace

void CSingleFingerGesture::Begin(int32_t device, int64_t now, int32_t cx, int32_t cy, int32_t sx, int32_t sy) {
    firstRef = device;
    state = 0;
    startTime = lastTime = now;
    currentX = cx;
    currentY = cy;
    startX = sx;
    startY = sy;
}

// A lifted finger leaves the positions and deltas as they were, so a drag's release events still
// report the last movement made while the finger was down.
void CSingleFingerGesture::Update(int64_t now) {
    if (!Down()) return;
    previousX = currentX;
    previousY = currentY;
    Gesture_DeviceRaw(firstRef, &currentX, &currentY);
    deltaX = currentX - previousX;
    deltaY = currentY - previousY;
    // A gesture begun earlier in this pass has lastTime equal to now, and the check keeps that
    // from dividing by zero.
    if (now - lastTime > 0)
        speed = DistanceInInches(float(deltaX), float(deltaY)) / (float(now - lastTime) / 1000000.0f);
    // Here secondRef holds a view slot, not a touch. It is looked up while it is -1 and then kept,
    // even if the finger moves into another view.
    if (secondRef == -1) secondRef = Gesture_ViewAt(currentX, currentY);
}

bool CSingleFingerGesture::DragWanted(int64_t now) const {
    // The distance is one frame's movement, not the way from the start, so a slowly moving finger
    // becomes a drag only through the time limit.
    return now - startTime > Gesture_Settings().dragTime ||
           DistanceInInches(float(deltaX), float(deltaY)) > Gesture_Settings().dragDistance;
}

// Point a is where the event happens and b is what the diff keys are measured from; the same point
// twice gives zero differences. The map goes to Gesture_Queue and is destroyed when the next
// frame's processing empties the queue.
int32_t CSingleFingerGesture::MakeEventMap(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
    const int view = secondRef;
    float rax, ray, gax, gay, rbx, rby, gbx, gby, rsx, rsy, gsx, gsy;
    PointToRoomAndGui(ax, ay, view, &rax, &ray, &gax, &gay);
    PointToRoomAndGui(bx, by, view, &rbx, &rby, &gbx, &gby);
    PointToRoomAndGui(startX, startY, view, &rsx, &rsy, &gsx, &gsy);
    const GestureMapEntry e[] = {
        {"gesture", double(id)},
        {"touch", double(firstRef)},
        {"posX", rax},
        {"posY", ray},
        {"rawposX", double(ax)},
        {"rawposY", double(ay)},
        {"guiposX", gax},
        {"guiposY", gay},
        {"diffX", double(rax - rbx)},
        {"diffY", double(ray - rby)},
        {"rawdiffX", double(ax - bx)},
        {"rawdiffY", double(ay - by)},
        {"guidiffX", double(gax - gbx)},
        {"guidiffY", double(gay - gby)},
        {"rawstartposX", double(startX)},
        {"rawstartposY", double(startY)},
        {"guistartposX", gsx},
        {"guistartposY", gsy},
        {"viewstartposX", rsx},
        {"viewstartposY", rsy},
    };
    return Gesture_MakeMap(e, int(sizeof e / sizeof e[0]));
}

void CSingleFingerGesture::QueueAt(int32_t type, int32_t x, int32_t y, int32_t map) {
    // The old list is replaced. Gesture_Queue copies it into the event record, so refilling it
    // later does not change events already queued.
    CollectInstancesAtPoint(type, x, y, instanceIds, false);
    Gesture_Queue(type, map, instanceIds);
}

void CGestureUnknown::Process(int64_t now) {
    Update(now);
    if (Down()) {
        if (DragWanted(now)) {
            // The drag begins at the touch's start, not at the present position, so its first
            // Update sees the whole distance covered so far as one movement.
            StartFrom<CGestureDrag>(*this, now, startX, startY, startX, startY);
            state = -1;
        }
        return;
    }
    StartFrom<CGestureTap>(*this, now, currentX, currentY, startX, startY);
    state = -1;
}

void CGestureDrag::Process(int64_t now) {
    Update(now);
    if (state == 0) {
        const int32_t map = MakeEventMap(startX, startY, startX, startY);
        // One list for the whole drag: the instances under the start with any of the four drag events.
        CollectInstancesAtPoint(GESTURE_DRAG_START, startX, startY, instanceIds, false);
        // Appending skips ids already in the list, so an instance listening to several drag events
        // is held once. The dispatch checks for each event whether the instance's object handles
        // it.
        CollectInstancesAtPoint(GESTURE_DRAGGING, startX, startY, instanceIds, true);
        CollectInstancesAtPoint(GESTURE_DRAG_END, startX, startY, instanceIds, true);
        CollectInstancesAtPoint(GESTURE_FLICK, startX, startY, instanceIds, true);
        Gesture_Queue(GESTURE_DRAG_START, map, instanceIds);
        state = 1;
        return;
    }
    if (state != 1) return;
    if (Down()) {
        if (currentX == previousX && currentY == previousY) return;
        Gesture_Queue(GESTURE_DRAGGING, MakeEventMap(currentX, currentY, previousX, previousY), instanceIds);
        return;
    }
    const int32_t endMap = MakeEventMap(currentX, currentY, previousX, previousY);
    // The release speed: the last frame's pixel velocity, each component truncated to a whole number.
    const double dt = double(now - lastTime) / 1000000.0;
    // For example, 10 pixels over 17000 microseconds is 588.2 pixels a second, truncated to 588.
    // DistanceInInches then turns the pair into inches a second for the comparison with
    // flickSpeed.
    double vx = 0, vy = 0;
    if (dt != 0.0) {
        vx = std::trunc(double(currentX - previousX) / dt);
        vy = std::trunc(double(currentY - previousY) / dt);
    }
    const bool flick = DistanceInInches(float(vx), float(vy)) > Gesture_Settings().flickSpeed;
    Gesture_AddToMap(endMap, "isflick", flick ? 1.0 : 0.0);
    Gesture_Queue(GESTURE_DRAG_END, endMap, instanceIds);
    if (flick) {
        // The flick needs a map of its own, because each queued record has its map destroyed
        // separately and endMap already belongs to the drag end.
        const int32_t flickMap = MakeEventMap(currentX, currentY, previousX, previousY);
        // The instances under the release point join those found at the start, so a flick can
        // reach both. The drag end was queued with its own copy of the list and is not affected.
        CollectInstancesAtPoint(GESTURE_FLICK, currentX, currentY, instanceIds, true);
        Gesture_Queue(GESTURE_FLICK, flickMap, instanceIds);
    }
    state = -1;
}

void CGestureTap::QueueTap(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, double count) {
    const int32_t map = MakeEventMap(ax, ay, bx, by);
    Gesture_AddToMap(map, "tapcount", count);
    QueueAt(GESTURE_TAP, x, y, map);
}

void CGestureTap::Process(int64_t now) {
    // Counting reports every tap at once with a running number. The single mode holds a tap back
    // until it is clear that no second one follows.
    if (Gesture_Settings().tapCount) ProcessCounting(now);
    else ProcessSingle(now);
}

void CGestureTap::ProcessCounting(int64_t now) {
    Update(now);
    switch (state) {
        case 0:
            tapCount = 1;
            QueueTap(currentX, currentY, currentX, currentY, previousX, previousY, tapCount);
            startTime = now;
            state = 1;
            break;
        case 1:
            if (now - startTime > Gesture_Settings().doubleTapTime) {
                state = -1;
            } else if (Down()) {
                // startX and startY stay those of the first touch, so every later tap of the
                // series is measured against it and the series cannot wander.
                if (DistanceInInches(float(currentX - startX), float(currentY - startY)) < Gesture_Settings().doubleTapDistance) {
                    startTime = now;
                    state = 2;
                    // Only the second touch starts a double tap, which then follows the finger
                    // alongside this gesture. Both end on the same lift, and the tap numbered 2 is
                    // queued first.
                    if (tapCount == 1) StartFrom<CGestureDoubleTap>(*this, now, currentX, currentY, currentX, currentY);
                } else {
                    state = -1;
                }
            }
            break;
        case 2:
            if (Down()) {
                if (DragWanted(now)) {
                    StartFrom<CGestureDrag>(*this, now, startX, startY, startX, startY);
                    state = -1;
                }
            } else {
                ++tapCount;
                QueueTap(currentX, currentY, currentX, currentY, previousX, previousY, tapCount);
                startTime = now;
                state = 1;
            }
            break;
        default: break;
    }
}

void CGestureTap::ProcessSingle(int64_t now) {
    Update(now);
    // The time runs from the frame in which the lift was seen. It is tested before Down, so a
    // touch arriving too late no longer makes a double tap.
    if (now - startTime > Gesture_Settings().doubleTapTime) {
        QueueTap(currentX, currentY, currentX, currentY, previousX, previousY, 1.0);
        state = -1;
        return;
    }
    if (!Down()) return;
    if (DistanceInInches(float(currentX - startX), float(currentY - startY)) < Gesture_Settings().doubleTapDistance) {
        // The first tap is not queued here: the double tap either replaces it or, if the finger
        // starts to drag, reports it.
        StartFrom<CGestureDoubleTap>(*this, now, currentX, currentY, currentX, currentY);
    } else {
        QueueTap(currentX, currentY, currentX, currentY, previousX, previousY, 1.0);
    }
    state = -1;
}

void CGestureDoubleTap::Process(int64_t now) {
    Update(now);
    if (Down()) {
        if (!DragWanted(now)) return;
        // When taps are counted, CGestureTap has already queued the first tap and starts the drag
        // itself, so doing either here would double it. Otherwise the tap held back by
        // ProcessSingle is queued now, ahead of the drag's start event, since the new drag is
        // processed later in the pass.
        if (!Gesture_Settings().tapCount) {
            StartFrom<CGestureDrag>(*this, now, startX, startY, startX, startY);
            QueueTap(startX, startY, startX, startY, previousX, previousY, 1.0);
        }
        state = -1;
        return;
    }
    QueueAt(GESTURE_DOUBLE_TAP, currentX, currentY, MakeEventMap(currentX, currentY, previousX, previousY));
    state = -1;
}
