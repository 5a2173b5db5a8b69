// The gesture driver, the touch histories, the event queue with its dispatch, and the lookups of
// positions and instances that every recogniser uses.
#include <algorithm>
#include <cmath>

#include "gfx/view_mapping.h"
#include "input/gesture_classes.h"
#include "input/io_state.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "runner/gen8_header.h"
#include "core/timing.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "core/fresh_state.h"

namespace {
// The settings and the lists of the gestures under way.
struct GestureState {
    GestureSettings settings;
    GestureLists lists;
};
GestureState g_GestureState;
}  // namespace

const GestureSettings& Gesture_Settings() { return g_GestureState.settings; }
void Gesture_SetSettings(const GestureSettings& settings) { g_GestureState.settings = settings; }
const GestureLists& Gesture_Lists() { return g_GestureState.lists; }

CGesture::CGesture(GestureKind k) : id(g_GestureState.lists.nextGestureId++), kind(k) {}

// ---- touch histories ----

const TouchSample* TouchRecord::Latest() const {
    if (writeIndex == oldestIndex) return nullptr;
    return &history[(writeIndex + kTouchHistory - 1) % kTouchHistory];
}

const TouchSample* TouchRecord::Before(const TouchSample* s) const {
    const int index = int(s - history);
    if (index == oldestIndex) return nullptr;
    return &history[(index + kTouchHistory - 1) % kTouchHistory];
}

void AddSample(TouchRecord* r, int64_t time, int32_t x, int32_t y) {
    TouchSample& s = r->history[r->writeIndex];
    s.time = time;
    s.x = x;
    s.y = y;
    s.nx = float(x) / kGestureDpi;
    s.ny = float(y) / kGestureDpi;
    s.vx = s.vy = 0.0f;
    r->writeIndex = (r->writeIndex + 1) % kTouchHistory;
    if (r->writeIndex == r->oldestIndex) r->oldestIndex = (r->oldestIndex + 1) % kTouchHistory;
    if (const TouchSample* prev = r->Before(&s)) {
        const float dt = float(time - prev->time) / 1000000.0f;
        if (dt != 0.0f) {
            s.vx = (s.nx - prev->nx) / dt;
            s.vy = (s.ny - prev->ny) / dt;
        }
    }
}

// ---- services of the recognisers ----

bool Gesture_DeviceDown(int32_t device) { return IO_MouseButtonDown(1, device); }

void Gesture_DeviceRaw(int32_t device, int32_t* x, int32_t* y) {
    *x = IO_GetDeviceWindowX(device);
    *y = IO_GetDeviceWindowY(device);
}

float DistanceInInches(float dx, float dy) {
    const float ix = dx / kGestureDpi, iy = dy / kGestureDpi;
    return std::sqrt(ix * ix + iy * iy);
}

// The running room's size for the view mapping; false when no room runs.
static bool RunningRoomSize(ViewRoomSize* size) {
    const CRoom* room = Room_Running();
    if (!room) return false;
    *size = ViewRoomSize{room->width, room->height};
    return true;
}

int Gesture_ViewAt(int32_t x, int32_t y) {
    ViewRoomSize size;
    return GR_View_FindAtPoint(x, y, RunningRoomSize(&size) ? &size : nullptr);
}

// A window point in the room: through the view slot, or (-1) the way mouse_x and mouse_y are found.
void WindowToRoom(int view, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
    *rx = x;
    *ry = y;
    if (view >= 0) GR_View_WindowToRoom(view, x, y, rx, ry);
    else {
        ViewRoomSize size;
        GR_Window_MouseToRoom(x, y, RunningRoomSize(&size) ? &size : nullptr, rx, ry);
    }
}

void PointToRoomAndGui(int32_t x, int32_t y, int view, float* roomX, float* roomY, float* guiX, float* guiY) {
    int32_t rx, ry;
    WindowToRoom(view, x, y, &rx, &ry);
    *roomX = float(rx);
    *roomY = float(ry);
    const SMatrix& m = GR_View_WindowToGui();
    *guiX = m.m[0][0] * float(x) + m.m[1][0] * float(y) + m.m[3][0];
    *guiY = m.m[0][1] * float(x) + m.m[1][1] * float(y) + m.m[3][1];
}

namespace {
struct CollectContext {
    std::vector<int32_t>* ids;
    bool append;
    size_t existing;  // ids present before this call: the repeats checked against
    float roomX, roomY;
};

void CollectVisit(CInstance* inst, void* p) {
    auto* c = static_cast<CollectContext*>(p);
    if (!Geometry_CollisionPoint(inst, c->roomX, c->roomY, true)) return;
    const int32_t id = inst->id;
    if (c->append) {
        auto end = c->ids->begin() + ptrdiff_t(c->existing);
        if (std::find(c->ids->begin(), end, id) != end) return;
    }
    c->ids->push_back(id);
}

void PerformVisit(CInstance* inst, void* p) { static_cast<std::vector<int32_t>*>(p)->push_back(inst->id); }

// The instance with that id when it exists, is neither being destroyed nor deactivated and was not
// created after the stamp; else null.
CInstance* FindLive(int32_t id, uint64_t stamp) {
    CInstance* inst = InstanceMap_Find(id);
    return Dispatch_Reaches(inst, stamp) ? inst : nullptr;
}
}  // namespace

void CollectInstancesAtPoint(int subtype, int32_t x, int32_t y, std::vector<int32_t>& ids, bool append) {
    if (!append) ids.clear();
    int32_t rx, ry;
    WindowToRoom(-1, x, y, &rx, &ry);
    const uint64_t stamp = EventPass_Take();
    CollectContext c{&ids, append, ids.size(), float(rx), float(ry)};
    Dispatch_ForEachListener(kGestureEventType, subtype, stamp, CollectVisit, &c);
}

int32_t Gesture_MakeMap(const GestureMapEntry* entries, int n) {
    DsMapPair pairs[32];  // the largest event map has 23 keys
    if (n > 32) n = 32;
    for (int i = 0; i < n; ++i) pairs[i] = DsMapPair{entries[i].key, entries[i].value, nullptr};
    return DsMap_CreateFromPairs(n, pairs);
}

void Gesture_AddToMap(int32_t map, const char* key, double value) { DsMap_AddRealDirect(map, key, value); }

void Gesture_Queue(int32_t type, int32_t map, const std::vector<int32_t>& ids) {
    GestureEventRecord r;
    r.type = type;
    r.map = map;
    r.mapObject = DsMap_Lookup(map);
    r.instanceIds = ids;
    g_GestureState.lists.queue.push_back(std::move(r));
}

void Gesture_Append(std::unique_ptr<CGesture> gesture) { g_GestureState.lists.active.push_back(std::move(gesture)); }

TouchRecord* Gesture_FindTouch(int32_t touchId) {
    for (auto& t : g_GestureState.lists.touches)
        if (t->id == touchId) return t.get();
    return nullptr;
}

// ---- the driver ----

namespace {
// Each event's map lives until the next frame's gesture processing begins. A map that the script
// destroyed itself (its slot emptied, or reused by a later map) is left alone.
void EmptyQueue() {
    if (!g_GestureState.lists.queue.empty()) {
        DsMutexHold hold;
        for (const GestureEventRecord& r : g_GestureState.lists.queue) {
            DS_DestroyMapIfStill(r.map, r.mapObject);
        }
    }
    g_GestureState.lists.queue.clear();
}

void UpdateTouches(int64_t now) {
    auto& touches = g_GestureState.lists.touches;
    // Records released in an earlier frame go; a release stays visible for exactly one frame.
    std::vector<std::unique_ptr<TouchRecord>> kept;
    kept.reserve(touches.size());
    for (auto& t : touches) {
        if (t->released) continue;
        if (Gesture_DeviceDown(t->device)) {
            int32_t x, y;
            Gesture_DeviceRaw(t->device, &x, &y);
            AddSample(t.get(), now, x, y);
        } else {
            t->releaseTime = now;
            t->released = true;
        }
        kept.push_back(std::move(t));
    }
    touches.swap(kept);
    for (int32_t d = 0; d < kIODeviceCount; ++d) {
        if (!Gesture_DeviceDown(d)) continue;
        bool known = false;
        for (auto& t : touches) known = known || t->device == d;
        if (known) continue;
        auto r = std::make_unique<TouchRecord>();
        r->device = d;
        r->id = g_GestureState.lists.nextTouchId++;
        int32_t x, y;
        Gesture_DeviceRaw(d, &x, &y);
        AddSample(r.get(), now, x, y);
        r->start = *r->Latest();
        touches.push_back(std::move(r));
    }
}

void StartNewGestures(int64_t now) {
    for (int32_t d = 0; d < kIODeviceCount; ++d) {
        if (!Gesture_DeviceDown(d)) continue;
        bool used = false;
        for (auto& g : g_GestureState.lists.active) used = used || g->UsesDevice(d);
        if (used) continue;
        auto g = std::make_unique<CGestureUnknown>();
        int32_t x, y;
        Gesture_DeviceRaw(d, &x, &y);
        g->Begin(d, now, x, y, x, y);
        Gesture_Append(std::move(g));
    }
}
}  // namespace

void ProcessGestures() {
    if (!Runner_NewerMode()) return;
    EmptyQueue();
    const int64_t now = Timing_Time();
    UpdateTouches(now);
    std::vector<CGesture*> finished;
    // Gestures that a Process call appends are processed in the same pass.
    for (size_t i = 0; i < g_GestureState.lists.active.size(); ++i) {
        CGesture* g = g_GestureState.lists.active[i].get();
        g->Process(now);
        g->lastTime = now;
        if (g->state == -1) finished.push_back(g);
    }
    DispatchGestureEvents();
    if (!finished.empty()) {
        auto& active = g_GestureState.lists.active;
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](const std::unique_ptr<CGesture>& g) {
                                        return std::find(finished.begin(), finished.end(), g.get()) != finished.end();
                                    }),
                     active.end());
    }
    StartNewGestures(now);
    DetectPinches(now);
    DetectRotations(now);
}

void DispatchGestureEvents() {
    std::vector<int32_t> globals;
    for (size_t i = 0; i < g_GestureState.lists.queue.size(); ++i) {
        // The record is copied out: nothing a handler does can move what is being walked.
        const GestureEventRecord r = g_GestureState.lists.queue[i];
        const uint64_t stamp = EventPass_Take();
        g_GestureState.lists.eventData = r.map;
        for (int32_t id : r.instanceIds) {
            CInstance* inst = FindLive(id, stamp);
            if (inst && inst->object && Object_HasEvent(inst->object, kGestureEventType, r.type))
                Event_Perform(inst, inst, kGestureEventType, r.type);
        }
        // The global variant: collected first, then each recipient checked again as it comes, so
        // that one destroyed by an earlier handler is passed over.
        const int subtype = kGestureGlobalBase + r.type;
        globals.clear();
        Dispatch_ForEachListener(kGestureEventType, subtype, stamp, PerformVisit, &globals);
        for (int32_t id : globals)
            if (CInstance* inst = FindLive(id, stamp)) Event_Perform(inst, inst, kGestureEventType, subtype);
        g_GestureState.lists.eventData = -1;
    }
}

void Gestures_ResetState() {
    Gestures_Reset();
    // Made anew, not assigned: a settings copy a game made leaves its bytes between the members.
    State_MakeFresh(&g_GestureState);
}

int32_t Gestures_EventData() { return g_GestureState.lists.eventData; }

void Gestures_Shutdown() {
    g_GestureState.lists.active.clear();
    EmptyQueue();
}

int Gestures_ActiveCount() { return int(g_GestureState.lists.active.size()); }
int Gestures_TouchCount() { return int(g_GestureState.lists.touches.size()); }
int Gestures_QueuedCount() { return int(g_GestureState.lists.queue.size()); }

void Gestures_Reset() {
    Gestures_Shutdown();
    g_GestureState.lists.touches.clear();
    g_GestureState.lists.nextTouchId = 0;
    g_GestureState.lists.nextGestureId = 0;
    g_GestureState.lists.eventData = -1;
}
