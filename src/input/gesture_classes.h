// The machinery the gesture recognisers share: touch histories, the gesture classes, the event queue and
// the lookups of positions and instances. Internal to the gesture code.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "input/gestures.h"

class CDS_Map;

struct TouchSample {
    int64_t time;
    int32_t x, y;    // raw window position in pixels
    float nx, ny;    // position in inches
    float vx, vy;    // inches per second against the previous sample
};

constexpr int kTouchHistory = 64;  // ring slots; it holds at most 63 samples

struct TouchRecord {
    int32_t device = -1;
    int32_t id = 0;
    TouchSample start{-1, -1, -1, -1.0f, -1.0f, 0.0f, 0.0f};
    TouchSample history[kTouchHistory];
    int32_t writeIndex = 0, oldestIndex = 0;
    bool released = false;
    int64_t releaseTime = -1;

    const TouchSample* Latest() const;
    // The sample before s, or null when s is the oldest one held.
    const TouchSample* Before(const TouchSample* s) const;
};

void AddSample(TouchRecord* record, int64_t time, int32_t x, int32_t y);

// One gesture event waiting for dispatch. It keeps its own copy of its recipients, so an event queued
// before the gesture's list grows (a drag end before its flick) keeps the list it was queued with.
struct GestureEventRecord {
    int32_t type = -1;
    int32_t map = -1;
    CDS_Map* mapObject = nullptr;  // the map made for the event (its slot may have been reused since)
    std::vector<int32_t> instanceIds;
};

enum GestureKind : int32_t {
    GESTURE_KIND_BASE = -1, GESTURE_KIND_UNKNOWN = 0, GESTURE_KIND_TAP = 1, GESTURE_KIND_DOUBLE_TAP = 2,
    GESTURE_KIND_DRAG = 3, GESTURE_KIND_PINCH = 4, GESTURE_KIND_ROTATE = 5,
};

class CGesture {
public:
    explicit CGesture(GestureKind k);
    virtual ~CGesture() = default;
    virtual void Process(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTouch(int32_t touchId) const = 0;
    virtual int GetFingerCount() const = 0;

    int32_t id;
    GestureKind kind;
    std::vector<int32_t> instanceIds;
    int32_t state = -2;
    int64_t startTime = -1;
    int64_t lastTime = -1;
    int32_t firstRef = -1;   // device (one finger) or first touch id (two fingers)
    int32_t secondRef = -1;  // view (one finger) or second touch id (two fingers)
};

// ---- shared state and services (gestures.cpp) ----
struct GestureLists {
    std::vector<std::unique_ptr<TouchRecord>> touches;
    std::vector<std::unique_ptr<CGesture>> active;
    std::vector<GestureEventRecord> queue;
    int32_t nextTouchId = 0;
    int32_t nextGestureId = 0;
    int32_t eventData = -1;  // the map of the gesture event being performed, -1 between them
};
// The settings (kept across rooms and restarts; the gesture built-ins set them) and the lists of the
// gestures under way, as they stand.
const GestureSettings& Gesture_Settings();
void Gesture_SetSettings(const GestureSettings& settings);
const GestureLists& Gesture_Lists();

bool Gesture_DeviceDown(int32_t device);
void Gesture_DeviceRaw(int32_t device, int32_t* x, int32_t* y);
int Gesture_ViewAt(int32_t x, int32_t y);
// Room (whole pixels) and GUI position of a window point; view -1: the topmost visible view holding it.
void PointToRoomAndGui(int32_t x, int32_t y, int view, float* roomX, float* roomY, float* guiX, float* guiY);
// Fills or extends ids with the instances of objects with (13, subtype) whose mask holds the point.
void CollectInstancesAtPoint(int subtype, int32_t x, int32_t y, std::vector<int32_t>& ids, bool append);
// A map of the given keys and reals (in order), or -1 when the maps are not there.
struct GestureMapEntry {
    const char* key;
    double value;
};
int32_t Gesture_MakeMap(const GestureMapEntry* entries, int n);
void Gesture_AddToMap(int32_t map, const char* key, double value);
// Appends an event with a copy of the recipients.
void Gesture_Queue(int32_t type, int32_t map, const std::vector<int32_t>& ids);
void Gesture_Append(std::unique_ptr<CGesture> gesture);
TouchRecord* Gesture_FindTouch(int32_t touchId);

// ---- one-finger gestures (gesture_one_finger.cpp) ----
class CSingleFingerGesture : public CGesture {
public:
    explicit CSingleFingerGesture(GestureKind k) : CGesture(k) {}
    bool UsesDevice(int32_t device) const override { return firstRef == device; }
    bool UsesTouch(int32_t) const override { return false; }
    int GetFingerCount() const override { return 1; }
    void Update(int64_t now);
    int32_t MakeEventMap(int32_t ax, int32_t ay, int32_t bx, int32_t by) const;
    // Makes the instance list for the type at the point and queues the event with the map.
    void QueueAt(int32_t type, int32_t x, int32_t y, int32_t map);
    // Starts this gesture: device, state 0, both times, current and start positions.
    void Begin(int32_t device, int64_t now, int32_t cx, int32_t cy, int32_t sx, int32_t sy);
    bool Down() const { return Gesture_DeviceDown(firstRef); }
    // The last frame's movement or the time down says the finger is dragging.
    bool DragWanted(int64_t now) const;

    int32_t currentX = 0, currentY = 0;
    int32_t previousX = 0, previousY = 0;
    int32_t startX = 0, startY = 0;
    int32_t deltaX = 0, deltaY = 0;
    float speed = 0.0f;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() : CSingleFingerGesture(GESTURE_KIND_UNKNOWN) {}
    void Process(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() : CSingleFingerGesture(GESTURE_KIND_TAP) {}
    explicit CGestureTap(GestureKind k) : CSingleFingerGesture(k) {}
    void Process(int64_t now) override;
    int32_t tapCount = 0;

protected:
    void QueueTap(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, double count);

private:
    void ProcessCounting(int64_t now);
    void ProcessSingle(int64_t now);
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() : CGestureTap(GESTURE_KIND_DOUBLE_TAP) {}
    void Process(int64_t now) override;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() : CSingleFingerGesture(GESTURE_KIND_DRAG) {}
    void Process(int64_t now) override;
};

// ---- two-finger gestures (gesture_two_finger.cpp) ----
class CTwoFingerGesture : public CGesture {
public:
    explicit CTwoFingerGesture(GestureKind k) : CGesture(k) {}
    bool UsesDevice(int32_t device) const override;
    bool UsesTouch(int32_t touchId) const override { return touchId == firstRef || touchId == secondRef; }
    int GetFingerCount() const override { return 2; }

protected:
    // The two touches as the frame sees them.
    struct Pair {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int32_t device1 = -1, device2 = -1;
        const TouchRecord* r1 = nullptr;
        const TouchRecord* r2 = nullptr;
        bool ended = false;
    };
    Pair Touches() const;
    // At the gesture's start: the centre between the touches, the instances under it that handle any of
    // `events`, and the view that holds it.
    void StartAtCentre(const Pair& p, std::initializer_list<int32_t> events, float* cx, float* cy, int32_t* view);
    // Queues an event of the gesture with its 23-key map: gesture, touches, both positions, the stored
    // centre, the two last values.
    void QueueEvent(int32_t type, const Pair& p, float cx, float cy, int view, const char* const centreKeys[6],
                    const char* lastKey1, double last1, const char* lastKey2, double last2);
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch() : CTwoFingerGesture(GESTURE_KIND_PINCH) {}
    void Process(int64_t now) override;
    float midX = 0, midY = 0;
    float initialDistance = 0, previousDistance = 0;
    int32_t view = -1;

private:
    void Queue(int32_t type, const Pair& p, double relative, double absolute);
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate() : CTwoFingerGesture(GESTURE_KIND_ROTATE) {}
    void Process(int64_t now) override;
    float pivotX = 0, pivotY = 0;
    float initialAngle = 0, previousAngle = 0, totalAngle = 0;
    int32_t view = -1;

private:
    void Queue(int32_t type, const Pair& p, double relative, double absolute);
};

void DetectPinches(int64_t now);
void DetectRotations(int64_t now);
