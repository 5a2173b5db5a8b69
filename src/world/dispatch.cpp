#include "world/dispatch.h"

#include <cmath>

#include "core/runner_flags.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/event_pass.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/timeline.h"
#include "assets/sprite_table.h"
#include "world/view_cameras.h"


namespace {
bool SkipInstance(const CInstance* inst, uint64_t v) { return inst->marked || inst->deactivated || inst->passStamp > v; }

// The k-th object a walk of (type, subtype) visits, or null past the list's end. The code a walk runs
// may rebuild the lists (a parent set, an object deleted, an event cleared), which can move a list to a
// larger block: the walk reads it as it stands now and keeps the count it began with.
CObjectType* WalkedObject(int type, int subtype, int32_t k) {
    if (k >= ObjectLists_Count(type, subtype)) return nullptr;
    return Object_Get(ObjectLists_Items(type, subtype)[k]);
}

// The common walk over the objects of (type, subtype) with one pass value; `run` decides per instance.
template <typename Run>
void Walk(int type, int subtype, uint64_t v, Run run) {
    const int32_t count = ObjectLists_Count(type, subtype);
    for (int32_t k = 0; k < count; ++k) {
        CObjectType* t = WalkedObject(type, subtype, k);
        if (!t) continue;
        for (auto* n = t->ownInstances.first; n;) {
            auto* next = n->next;
            CInstance* inst = n->item;
            if (!inst) break;
            if (!SkipInstance(inst, v)) run(inst);
            n = next;
        }
    }
}

// The instances of one object share its event: the walk finds it once for a run of instances of one
// object, and again when the code it runs rebuilt the object lists (a parent set, an object deleted, an
// event cleared) or an instance is by now of another object.
void CommonWalk(int type, int subtype) {
    const uint64_t v = EventPass_Take();
    const ObjectListsState& lists = ObjectLists_State();
    FoundEvent found;
    int32_t foundFor = -1;
    uint32_t foundIn = 0;
    EventPass pass(type, subtype);
    Walk(type, subtype, v, [&](CInstance* inst) {
        if (inst->object_index != foundFor || foundIn != lists.generation) {
            found = Event_Find(inst, type, subtype);
            foundFor = inst->object_index;
            foundIn = lists.generation;
        }
        pass.Perform(inst, found);
    });
}

bool HasShape(const CInstance* inst) {
    return Sprite_Exists(inst->sprite_index) || Sprite_Exists(inst->mask_index);
}

const InstanceBox& Box(CInstance* inst) {
    if (inst->bboxDirty) Compute_BoundingBox(inst);
    return inst->bbox;
}

// A view's room rectangle, its corners and an angle mark (0: the rectangle alone decides).
struct ViewArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    float corners[8] = {};
    float angleMark = 0;
};

ViewArea ViewAreaOf(const RoomView& view) {
    ViewArea a;
    auto bounds = [&] {
        float minX = a.corners[0], maxX = a.corners[0], minY = a.corners[1], maxY = a.corners[1];
        for (int i = 1; i < 4; ++i) {
            minX = std::fmin(minX, a.corners[2 * i]);
            maxX = std::fmax(maxX, a.corners[2 * i]);
            minY = std::fmin(minY, a.corners[2 * i + 1]);
            maxY = std::fmax(maxY, a.corners[2 * i + 1]);
        }
        a.left = int32_t(minX);
        a.right = int32_t(maxX);
        a.top = int32_t(minY);
        a.bottom = int32_t(maxY);
    };
    if (Runner_NewerMode()) {
        if (ViewCamera_Corners(view.cameraId, a.corners)) {
            bounds();
            a.angleMark = -1;
        }
        return a;
    }
    if (view.angle <= 0.0001f) {
        a.left = int32_t(std::nearbyint(view.xview));
        a.top = int32_t(std::nearbyint(view.yview));
        a.right = int32_t(std::nearbyint(view.xview + view.wview));
        a.bottom = int32_t(std::nearbyint(view.yview + view.hview));
        const float c[8] = {float(a.left), float(a.top), float(a.right), float(a.top),
                            float(a.right), float(a.bottom), float(a.left), float(a.bottom)};
        for (int i = 0; i < 8; ++i) a.corners[i] = c[i];
        return a;
    }
    const float rad = view.angle * 3.1415927f / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    const float cx = view.xview + view.wview / 2, cy = view.yview + view.hview / 2;
    const float dx[4] = {-view.wview / 2, view.wview / 2, view.wview / 2, -view.wview / 2};
    const float dy[4] = {view.hview / 2, view.hview / 2, -view.hview / 2, -view.hview / 2};
    for (int i = 0; i < 4; ++i) {
        a.corners[2 * i] = cx + dx[i] * cs - dy[i] * sn;
        a.corners[2 * i + 1] = cy + dx[i] * sn + dy[i] * cs;
    }
    bounds();
    a.angleMark = view.angle;
    return a;
}

// Side of point (qx, qy) against edge i of the quad, signed so that the quad's own centre is on the
// positive side: the older mode's corners and a camera's run in opposite turns, and one rule serves the
// point and the box tests alike.
float EdgeSide(const ViewArea& a, int i, float qx, float qy) {
    const int j = (i + 1) % 4;
    const float px = a.corners[2 * i], py = a.corners[2 * i + 1];
    const float ex = a.corners[2 * j] - px, ey = a.corners[2 * j + 1] - py;
    const float c = ex * (qy - py) - ey * (qx - px);
    const float cx = (a.corners[0] + a.corners[2] + a.corners[4] + a.corners[6]) / 4;
    const float cy = (a.corners[1] + a.corners[3] + a.corners[5] + a.corners[7]) / 4;
    const float centre = ex * (cy - py) - ey * (cx - px);
    return centre < 0 ? -c : c;
}
// Some edge has all four corners of the box on its outer side.
bool BoxOutsideQuad(const ViewArea& a, const InstanceBox& b) {
    const float xs[4] = {float(b.left), float(b.right), float(b.right), float(b.left)};
    const float ys[4] = {float(b.top), float(b.top), float(b.bottom), float(b.bottom)};
    for (int e = 0; e < 4; ++e) {
        bool allOut = true;
        for (int k = 0; k < 4 && allOut; ++k) allOut = EdgeSide(a, e, xs[k], ys[k]) < 0;
        if (allOut) return true;
    }
    return false;
}
// Some corner of the box lies outside some edge: the box crosses the quad's boundary.
bool BoxCrossesQuad(const ViewArea& a, const InstanceBox& b) {
    const float xs[4] = {float(b.left), float(b.right), float(b.right), float(b.left)};
    const float ys[4] = {float(b.top), float(b.top), float(b.bottom), float(b.bottom)};
    for (int e = 0; e < 4; ++e)
        for (int k = 0; k < 4; ++k)
            if (EdgeSide(a, e, xs[k], ys[k]) < 0) return true;
    return false;
}
bool PointOutsideQuad(const ViewArea& a, float x, float y) {
    for (int e = 0; e < 4; ++e)
        if (EdgeSide(a, e, x, y) < 0) return true;
    return false;
}
}  // namespace

void Dispatch_ForEachListener(int type, int subtype, uint64_t pass, void (*visit)(CInstance* inst, void* ctx),
                              void* ctx) {
    Walk(type, subtype, pass, [&](CInstance* inst) { visit(inst, ctx); });
}

bool Dispatch_Reaches(const CInstance* inst, uint64_t pass) { return inst && !SkipInstance(inst, pass); }

// ---------------------------------------------------------------- the simple walks

void PerformKeyboardEvent(int32_t key) { CommonWalk(5, key); }
void PerformKeyPressEvent(int32_t key) { CommonWalk(9, key); }
void PerformKeyReleaseEvent(int32_t key) { CommonWalk(10, key); }
void PerformMouseEvent(int32_t subtype) { CommonWalk(6, subtype); }

void PerformMouseEventUnderCursor(int32_t subtype) {
    const uint64_t v = EventPass_Take();
    const float mx = float(Event_MouseRoomPosition().x), my = float(Event_MouseRoomPosition().y);
    Walk(6, subtype, v, [&](CInstance* inst) {
        if (Collision_Point(inst, mx, my, true)) Event_Perform(inst, inst, 6, subtype);
    });
}

void HandleStep(int32_t subtype) { CommonWalk(3, subtype); }

void PerformAsyncEvent(int32_t subtype, int32_t map) {
    // 68, the networking event, reaches here too: the socket layer posts its events through the queue.
    const bool known = (subtype >= 60 && subtype <= 64) || (subtype >= 67 && subtype <= 75);
    if (!known) return;
    // An event run from inside another one's code (a dialog answered at once) keeps the outer map.
    const int32_t outer = Event_SetAsyncLoad(map);
    CommonWalk(7, subtype);
    Event_SetAsyncLoad(outer);
}

int32_t Dispatch_AsyncLoad() { return Event_AsyncLoad(); }

// ---------------------------------------------------------------- alarms and time lines

void HandleAlarm() {
    const uint64_t v = EventPass_Take();
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a)
        Walk(2, a, v, [&](CInstance* inst) {
            const int32_t value = inst->GetAlarm(a);
            if (value < 0) return;
            inst->SetAlarm(a, value - 1);
            if (value - 1 == 0) Event_Perform(inst, inst, 2, a);
        });
}

void AdvanceTimelines() {
    const uint64_t v = EventPass_Take();
    CRoom* room = Room_Running();
    if (!room) return;
    for (CInstance* inst = room->activeInstances.first; inst;) {
        CInstance* next = inst->listNext;
        const int32_t tl = inst->timeline_index;
        const CTimeLine* line = tl >= 0 ? TimeLine_Get(tl) : nullptr;
        const int32_t count = line ? line->GetCount() : -1;
        if (SkipInstance(inst, v) || !inst->timeline_running || count <= 0) {
            inst = next;
            continue;
        }
        const float p = inst->timeline_position, sp = inst->timeline_speed;
        auto firstAtOrAfter = [&](float t) { return line->FindMoment(t); };
        float target = p + sp;
        if (sp == 0.0f) {
            target = p;
            for (int32_t m = firstAtOrAfter(inst->timelinePrevPosition), end = firstAtOrAfter(p); m < end; ++m)
                TimeLine_PerformMoment(inst, inst, tl, m);
        } else if (sp > 0.0f) {
            for (int32_t m = firstAtOrAfter(p), end = firstAtOrAfter(p + sp); m < end; ++m)
                TimeLine_PerformMoment(inst, inst, tl, m);
        } else {
            // Backwards: every moment with a time in (p + sp, p], from the latest down.
            const int32_t last = line->FindLastMoment(p);
            for (int32_t m = last; m >= 0; --m) {
                const float t = float(line->GetMomentTime(m));
                if (t <= p + sp) break;
                TimeLine_PerformMoment(inst, inst, tl, m);
            }
        }
        if (inst->timeline_position == p) inst->timeline_position = target;
        inst->timelinePrevPosition = p;
        if (inst->timeline_loop) {
            const float lastTime = float(line->GetMomentTime(count - 1));
            if (sp >= 0.0f && inst->timeline_position > lastTime) inst->timeline_position = 0.0f;
            else if (sp < 0.0f && inst->timeline_position < 0.0f) inst->timeline_position = lastTime;
        }
        inst = next;
    }
}

// ---------------------------------------------------------------- mouse

void HandleMouseEnterLeave() {
    const uint64_t v = EventPass_Take();
    const float mx = float(Event_MouseRoomPosition().x), my = float(Event_MouseRoomPosition().y);
    for (int subtype : {10, 11}) {
        const int32_t count = ObjectLists_Count(6, subtype);
        for (int32_t k = 0; k < count; ++k) {
            CObjectType* t = WalkedObject(6, subtype, k);
            if (!t) continue;
            for (auto* n = t->ownInstances.first; n && n->item; n = n->next) {
                CInstance* inst = n->item;
                // "Less than": an instance whose object has both events is tested once.
                if (inst->marked || inst->deactivated || !(inst->passStamp < v)) continue;
                inst->passStamp = v;
                const int32_t r = Collision_Point(inst, mx, my, true) ? 1 : 2;
                inst->mouseOverState = ((r ^ (inst->mouseOverState & 3)) << 2) | r;
            }
        }
    }
    uint64_t pass = EventPass_Take();
    Walk(6, 10, pass, [](CInstance* inst) {
        if ((inst->mouseOverState & 0x5) == 0x5) Event_Perform(inst, inst, 6, 10);
    });
    pass = EventPass_Take();
    Walk(6, 11, pass, [](CInstance* inst) {
        if ((inst->mouseOverState & 0xA) == 0xA) Event_Perform(inst, inst, 6, 11);
    });
}

void Dispatch_MoveMouse(int32_t roomX, int32_t roomY) {
    Event_MoveMouse(roomX, roomY);
}

// ---------------------------------------------------------------- room and view boundaries

namespace {
// Whether an instance is past the edges of a room W by H: wholly outside it (`whole`), or only reaching
// beyond an edge. An instance without a shape is its position.
bool PastRoomEdges(CInstance* inst, float W, float H, bool whole) {
    if (!HasShape(inst)) return inst->x < 0 || inst->x > W || inst->y < 0 || inst->y > H;
    const InstanceBox& b = Box(inst);
    if (whole) return b.right < 0 || float(b.left) > W || b.bottom < 0 || float(b.top) > H;
    return b.left < 0 || float(b.right) > W || b.top < 0 || float(b.bottom) > H;
}
}  // namespace

void HandleOther() {
    CRoom* room = Room_Running();
    if (!room) return;
    const float W = float(room->width), H = float(room->height);
    {
        const uint64_t v = EventPass_Take();
        Walk(7, 0, v, [&](CInstance* inst) {
            if (PastRoomEdges(inst, W, H, true)) {
                if (!inst->outsideRoom) {
                    inst->outsideRoom = 1;
                    Event_Perform(inst, inst, 7, 0);
                }
                inst->outsideRoom = 1;
            } else {
                inst->outsideRoom = 0;
            }
        });
    }
    {
        const uint64_t v = EventPass_Take();
        Walk(7, 1, v, [&](CInstance* inst) {
            if (PastRoomEdges(inst, W, H, false)) Event_Perform(inst, inst, 7, 1);
        });
    }
    if (!room->enableViews) return;
    ViewArea areas[8];
    for (int k = 0; k < 8; ++k)
        if (room->views[k].visible) areas[k] = ViewAreaOf(room->views[k]);
    const uint64_t outsidePass = EventPass_Take();
    for (int k = 0; k < 8; ++k) {
        if (!room->views[k].visible) continue;
        const ViewArea& a = areas[k];
        Walk(7, 40 + k, outsidePass, [&](CInstance* inst) {
            bool outside;
            if (HasShape(inst)) {
                const InstanceBox& b = Box(inst);
                outside = b.right < a.left || b.left > a.right || b.bottom < a.top || b.top > a.bottom;
                if (!outside && a.angleMark != 0) outside = BoxOutsideQuad(a, b);
            } else {
                outside = inst->x < a.left || inst->x > a.right || inst->y < a.top || inst->y > a.bottom;
                if (!outside && a.angleMark != 0) outside = PointOutsideQuad(a, inst->x, inst->y);
            }
            if (outside) Event_Perform(inst, inst, 7, 40 + k);
        });
    }
    const uint64_t boundaryPass = EventPass_Take();
    for (int k = 0; k < 8; ++k) {
        if (!room->views[k].visible) continue;
        const ViewArea& a = areas[k];
        Walk(7, 50 + k, boundaryPass, [&](CInstance* inst) {
            if (!HasShape(inst)) return;
            const InstanceBox& b = Box(inst);
            if (b.right < a.left || b.left > a.right || b.bottom < a.top || b.top > a.bottom) return;
            bool crosses;
            if (a.angleMark == 0)
                crosses = b.right >= a.right || b.left <= a.left || b.bottom >= a.bottom || b.top <= a.top;
            else
                crosses = !BoxOutsideQuad(a, b) && BoxCrossesQuad(a, b);
            if (crosses) Event_Perform(inst, inst, 7, 50 + k);
        });
    }
}

// ---------------------------------------------------------------- asynchronous events

