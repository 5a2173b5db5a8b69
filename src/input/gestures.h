// Touch gestures from the pointer devices 0-9 of the input state: tap, double tap, drag with its flick,
// pinch and rotate. A device takes part while its left button is down (here only device 0, the mouse,
// is fed). Each recognised step of a gesture becomes a Gesture event (event type 13) for the instances
// under the touch and, as its global variant (subtype 64 + type), for every instance whose object has
// that event; the event's data travel in a map that scripts read through event_data.
//
// The driver ProcessGestures runs first in the mouse phase of every step, only in new-version mode.
// Distances are in inches (pixels over the screen's logical pixels per inch), times in microseconds of
// the runner's clock (Timing_Time, which tests replace).
#pragma once
#include <cstdint>

// Gesture event types (the instance subtype; the global subtype is 64 + type).
enum GestureEventType : int32_t {
    GESTURE_TAP = 0, GESTURE_DOUBLE_TAP = 1, GESTURE_DRAG_START = 2, GESTURE_DRAGGING = 3, GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5, GESTURE_PINCH_START = 6, GESTURE_PINCH_IN = 7, GESTURE_PINCH_OUT = 8, GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10, GESTURE_ROTATING = 11, GESTURE_ROTATE_END = 12,
};
constexpr int32_t kGestureEventType = 13;
constexpr int32_t kGestureGlobalBase = 64;

// The recognition thresholds: one set for the process, kept across rooms and restarts.
struct GestureSettings {
    int64_t dragTime = 160000;       // microseconds
    float dragDistance = 0.1f;       // inches
    float flickSpeed = 2.0f;         // inches per second
    int64_t doubleTapTime = 100000;  // microseconds
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;  // degrees
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};

// The logical pixels per inch of the screen the distances are measured on.
constexpr float kGestureDpi = 96.0f;

// The per-step driver.
void ProcessGestures();
// End of a run: deletes every gesture and every queued event with its map. The touch list stays.
void Gestures_Shutdown();
// Performs the queued gesture events in queue order.
void DispatchGestureEvents();
// The built-in variable event_data: the map of the gesture event being performed, -1 otherwise.
int32_t Gestures_EventData();
// Length of a pixel offset in inches.
float DistanceInInches(float dx, float dy);

// Sizes of the three lists.
int Gestures_ActiveCount();
int Gestures_TouchCount();
int Gestures_QueuedCount();
// The end of a run: the lists emptied, the id counters at 0; the settings stay.
void Gestures_Reset();
// Everything back to its state at process start, the settings included.
void Gestures_ResetState();
