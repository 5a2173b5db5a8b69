// Collision, position and distance built-ins, and the point and rectangle containment tests: they read
// the script's arguments, call the placement queries and turn the instances found into ids (the list
// forms append them to the script's ds_list, nearest first when asked).
#include <algorithm>
#include <cmath>

#include "core/value.h"
#include "core/value_convert.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/place_queries.h"


namespace {
constexpr double kNoone = -4;

// A null instance becomes -4, so a script always receives a number.
void SetInstance(RValue& result, const CInstance* inst) { RValue_SetReal(&result, inst ? double(inst->id) : kNoone); }
void SetFlag(RValue& result, bool b) { RValue_SetReal(&result, b ? 1.0 : 0.0); }

// -1 and -2 name the calling and the other instance by id where a built-in accepts them.
int32_t ResolveSelfOther(int32_t target, CInstance* self, CInstance* other) {
    // If there is no such instance, the target is passed on unchanged as -1 or -2.
    if (target == -1 && (self = Instance_Of(self))) return self->id;
    if (target == -2 && (other = Instance_Of(other))) return other->id;
    return target;
}

// The list forms: the hits of run, appended by id to the script's list (sorted by squared distance
// from (rx, ry) when ordered); the result is the number of hits. A missing list is reported by the
// data-structure layer and the built-in gives no result.
template <typename Run>
void ListForm(RValue& result, int listIndex, int argc, RValue* args, float rx, float ry, Run run) {
    // The list argument sits at listIndex and the ordering flag right after it. The list is looked
    // up before the query, so without a list the query does not run at all.
    const int32_t list = BuiltinArgs{args, argc}.At(listIndex).Int();
    CDS_List* out = DsList_Lookup(list);
    if (!out) return;
    InstanceHits hits;
    run(&hits);
    if (BuiltinArgs{args, argc}.At(listIndex + 1).Bool(false)) {
        // Squared distance gives the same order as distance and saves the root. It is measured to
        // the instance's x and y, not to its box. std::sort promises no order among equally
        // distant instances.
        auto d2 = [rx, ry](const CInstance* i) {
            const float dx = i->x - rx, dy = i->y - ry;
            return dx * dx + dy * dy;
        };
        std::sort(hits.items.begin(), hits.items.end(),
                  [&](const CInstance* a, const CInstance* b) { return d2(a) < d2(b); });
    }
    // Only the new hits were sorted; entries already in the list keep their places in front of
    // them.
    for (const CInstance* inst : hits.items) out->Add(RValue(double(inst->id)));
    RValue_SetReal(&result, double(hits.items.size()));
}


// The barycentric rule: edges A-B and A-C count as inside, B-C does not; a degenerate triangle holds
// nothing.
bool InTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
    // Solves P - A = u * (B - A) + v * (C - A) using dot products. For A (0,0), B (10,0), C (0,10)
    // and P (2,3), det is 10000, u is 0.2 and v is 0.3; their sum 0.5 is below 1, so P is inside.
    const float ex = bx - ax, ey = by - ay, fx = cx - ax, fy = cy - ay, gx = px - ax, gy = py - ay;
    const float ee = ex * ex + ey * ey, ef = ex * fx + ey * fy, ff = fx * fx + fy * fy;
    const float eg = ex * gx + ey * gy, fg = fx * gx + fy * gy;
    const float det = ee * ff - ef * ef;
    // Corners on one line make det 0, and the division below would have no meaning.
    if (det == 0.0f) return false;
    const float inv = 1.0f / det;
    const float v = (ee * fg - ef * eg) * inv;
    const float u = (ff * eg - ef * fg) * inv;
    return v >= 0 && u >= 0 && u + v < 1;
}
}  // namespace

// The test with plain arguments, shared with F_PositionMeeting; self and other serve only to
// resolve the targets -1 and -2.
bool Direct_PositionMeeting(CInstance* self, CInstance* other, float x, float y, int32_t target) {
    return Command_PositionMeeting(x, y, ResolveSelfOther(target, self, other));
}

// ---- placement ----
QD_BUILTIN(F_PlaceFree) {
    CInstance* inst = Instance_Of(self);
    // Without a calling instance the query is skipped and the answer is 0.
    SetFlag(result, inst && Command_PlaceFree(inst, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float()));
}
QD_BUILTIN(F_PlaceEmpty) {
    CInstance* inst = Instance_Of(self);
    SetFlag(result, inst && Command_PlaceEmpty(inst, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float()));
}
QD_BUILTIN(F_PlaceMeeting) {
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float();
    const int32_t target = ResolveSelfOther(BuiltinArgs{args, argc}.At(2).Int(), self, other);
    CInstance* inst = Instance_Of(self);
    // The target -4 names no instance, so it is answered with 0 without a query.
    SetFlag(result, target != -4 && inst && Command_PlaceMeeting(inst, target, x, y));
}
QD_BUILTIN(F_PlaceSnapped) {
    CInstance* inst = Instance_Of(self);
    const double hs = BuiltinArgs{args, argc}.Real(), vs = BuiltinArgs{args, argc}.At(1).Real();
    // True when v lies within 0.001 of a multiple of snap: 47.9995 with snap 16 is 0.0005 from 48
    // and passes, while 40 is 8 from 32 and fails. A snap of 0 or less leaves that axis unchecked
    // and also avoids dividing by 0.
    auto on = [](double v, double snap) {
        return snap <= 0 || std::fabs(v - snap * std::nearbyint(v / snap)) < 0.001;
    };
    SetFlag(result, inst && on(inst->x, hs) && on(inst->y, vs));
}
QD_BUILTIN(F_InstancePlace) {
    CInstance* inst = Instance_Of(self);
    // The null last argument marks the single form, which uses the returned instance. The list
    // forms pass a hit collection there instead and ignore the return value.
    SetInstance(result, inst ? Command_InstancePlace(inst, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Int(), nullptr)
                             : nullptr);
}
QD_BUILTIN(F_InstancePlaceList) {
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float();
    const int32_t target = BuiltinArgs{args, argc}.At(2).Int();
    CInstance* inst = Instance_Of(self);
    ListForm(result, 3, argc, args, x, y, [&](InstanceHits* hits) {
        // Without a calling instance nothing is collected, yet ListForm still sets a result of 0
        // when the list exists.
        if (inst) Command_InstancePlace(inst, x, y, target, hits);
    });
}

// ---- positions ----
QD_BUILTIN(F_InstancePosition) {
    SetInstance(result, Command_InstancePosition(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Int(), nullptr));
}
QD_BUILTIN(F_InstancePositionList) {
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float();
    const int32_t target = BuiltinArgs{args, argc}.At(2).Int();
    // The tested position doubles as the reference point for the ordering.
    ListForm(result, 3, argc, args, x, y, [&](InstanceHits* hits) { Command_InstancePosition(x, y, target, hits); });
}
QD_BUILTIN(F_PositionEmpty) {
    SetFlag(result, !Command_PositionOccupied(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), -3));
}
QD_BUILTIN(F_PositionMeeting) {
    // Sets a boolean value, whereas the neighbouring tests that use SetFlag give the real numbers
    // 1 and 0.
    RValue_SetBool(&result, Direct_PositionMeeting(self, other, BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Int()));
}
QD_BUILTIN(F_PositionDestroy) {
    // Acts on the instances only; no result is set.
    Command_PositionDestroy(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float());
}
QD_BUILTIN(F_PositionChange) {
    Command_PositionChange(BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Bool());
}

// ---- shapes ----
QD_BUILTIN(F_CollisionPoint) {
    SetInstance(result, Command_CollisionPoint(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Int(),
                                               BuiltinArgs{args, argc}.At(3).Bool(), BuiltinArgs{args, argc}.At(4).Bool(), nullptr));
}
QD_BUILTIN(F_CollisionPointList) {
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float();
    const int32_t target = BuiltinArgs{args, argc}.At(2).Int();
    const bool prec = BuiltinArgs{args, argc}.At(3).Bool(), notme = BuiltinArgs{args, argc}.At(4).Bool();
    // The values are read before the query and captured by reference, which works because ListForm
    // calls the lambda before it returns.
    ListForm(result, 5, argc, args, x, y, [&](InstanceHits* hits) {
        Command_CollisionPoint(Instance_Of(self), x, y, target, prec, notme, hits);
    });
}

namespace {
using BoxQuery = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool, InstanceHits*);

// The single form for the shapes given by two corners. They share one argument layout: four
// coordinates, the target and two flags, so only the query differs.
void BoxShape(RValue& result, CInstance* self, int argc, RValue* args, BoxQuery query) {
    SetInstance(result, query(Instance_Of(self), BuiltinArgs{args, argc}.Float(), BuiltinArgs{args, argc}.At(1).Float(), BuiltinArgs{args, argc}.At(2).Float(), BuiltinArgs{args, argc}.At(3).Float(),
                              BuiltinArgs{args, argc}.At(4).Int(), BuiltinArgs{args, argc}.At(5).Bool(), BuiltinArgs{args, argc}.At(6).Bool(), nullptr));
}
// The list form of a two-corner shape; the reference point is the box centre, or the first corner.
void BoxShapeList(RValue& result, CInstance* self, int argc, RValue* args, BoxQuery query, bool fromFirstCorner) {
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float(), x2 = BuiltinArgs{args, argc}.At(2).Float(), y2 = BuiltinArgs{args, argc}.At(3).Float();
    const int32_t target = BuiltinArgs{args, argc}.At(4).Int();
    const bool prec = BuiltinArgs{args, argc}.At(5).Bool(), notme = BuiltinArgs{args, argc}.At(6).Bool();
    // A line measures from its first point, so hits come in order from its start: on a line from x
    // 0 to 100, instances at 10 and 90 are sorted 10, 90, whereas from the centre they would tie.
    const float rx = fromFirstCorner ? x1 : (x1 + x2) * 0.5f, ry = fromFirstCorner ? y1 : (y1 + y2) * 0.5f;
    ListForm(result, 7, argc, args, rx, ry, [&](InstanceHits* hits) {
        query(Instance_Of(self), x1, y1, x2, y2, target, prec, notme, hits);
    });
}
// This adapter and the two after it only forward their arguments; they give the three commands one
// signature that a BoxQuery can point to.
CInstance* RectangleQuery(CInstance* s, float x1, float y1, float x2, float y2, int32_t t, bool p, bool n,
                          InstanceHits* h) {
    return Command_CollisionRectangle(s, x1, y1, x2, y2, t, p, n, h);
}
CInstance* EllipseQuery(CInstance* s, float x1, float y1, float x2, float y2, int32_t t, bool p, bool n,
                        InstanceHits* h) {
    return Command_CollisionEllipse(s, x1, y1, x2, y2, t, p, n, h);
}
CInstance* LineQuery(CInstance* s, float x1, float y1, float x2, float y2, int32_t t, bool p, bool n, InstanceHits* h) {
    return Command_CollisionLine(s, x1, y1, x2, y2, t, p, n, h);
}
}  // namespace

QD_BUILTIN(F_CollisionRectangle) {
    BoxShape(result, self, argc, args, RectangleQuery);
}
QD_BUILTIN(F_CollisionRectangleList) {
    BoxShapeList(result, self, argc, args, RectangleQuery, false);
}
QD_BUILTIN(F_CollisionEllipse) {
    BoxShape(result, self, argc, args, EllipseQuery);
}
QD_BUILTIN(F_CollisionEllipseList) {
    BoxShapeList(result, self, argc, args, EllipseQuery, false);
}
QD_BUILTIN(F_CollisionLine) {
    BoxShape(result, self, argc, args, LineQuery);
}
QD_BUILTIN(F_CollisionLineList) {
    // The true selects the first point as the ordering reference, unlike the rectangle and ellipse
    // forms.
    BoxShapeList(result, self, argc, args, LineQuery, true);
}
QD_BUILTIN(F_CollisionCircle) {
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float(), r = BuiltinArgs{args, argc}.At(2).Float();
    // A circle is queried as the ellipse filling its bounding square: centre (50, 50) with radius
    // 10 becomes the box from 40 to 60 on both axes.
    SetInstance(result, Command_CollisionEllipse(Instance_Of(self), x - r, y - r, x + r, y + r, BuiltinArgs{args, argc}.At(3).Int(),
                                                 BuiltinArgs{args, argc}.At(4).Bool(), BuiltinArgs{args, argc}.At(5).Bool(), nullptr));
}
QD_BUILTIN(F_CollisionCircleList) {
    const float x = BuiltinArgs{args, argc}.Float(), y = BuiltinArgs{args, argc}.At(1).Float(), r = BuiltinArgs{args, argc}.At(2).Float();
    const int32_t target = BuiltinArgs{args, argc}.At(3).Int();
    const bool prec = BuiltinArgs{args, argc}.At(4).Bool(), notme = BuiltinArgs{args, argc}.At(5).Bool();
    // The list index is 6 here, not 7, because a circle takes three numbers where a box takes
    // four. Ordering is by distance from the circle's centre.
    ListForm(result, 6, argc, args, x, y, [&](InstanceHits* hits) {
        Command_CollisionEllipse(Instance_Of(self), x - r, y - r, x + r, y + r, target, prec, notme, hits);
    });
}

// ---- distances ----
QD_BUILTIN(F_DistanceToPoint) {
    CInstance* inst = Instance_Of(self);
    const double x = BuiltinArgs{args, argc}.Real(), y = BuiltinArgs{args, argc}.At(1).Real();
    // Without a calling instance there is no box to measure from, and the result is 0.
    if (!inst) {
        RValue_SetReal(&result, 0);
        return;
    }
    const InstanceBox& b = Instance_Box(inst);
    // The gap on an axis is 0 while the point lies between the box's edges. For a box with right
    // 20 and bottom 30, the point (25, 42) has gaps 5 and 12 and so the distance 13.
    const double dx = x < b.left ? x - b.left : x > b.right ? x - b.right : 0.0;
    const double dy = y < b.top ? y - b.top : y > b.bottom ? y - b.bottom : 0.0;
    RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

QD_BUILTIN(F_DistanceToObject) {
    CInstance* me = Instance_Of(self);
    // This start value is also the result when there is no calling instance or no other live
    // instance matches, so 1000000 then means nothing was found.
    float best = 1000000.0f;
    if (me) {
        InstanceIterator it(BuiltinArgs{args, argc}.Int(), me, Instance_Of(other));
        while (CInstance* j = it.Get()) {
            // The iterator moves on before j is examined, so the continue below cannot repeat the
            // same instance forever.
            it.Next();
            // The caller may match the target itself, and its distance of 0 would hide the others.
            if (j == me || !j->Live()) continue;
            // The caller's box is copied, so fetching the second box cannot change it.
            const InstanceBox a = Instance_Box(me);
            const InstanceBox& b = Instance_Box(j);
            // Overlap on an axis leaves its gap at 0. If b starts 6 to the right of a and 8 below
            // it, the distance is 10. Widening to 64 bits before subtracting keeps the gap from
            // overflowing 32 bits.
            int64_t gx = 0, gy = 0;
            if (b.left > a.right) gx = int64_t(b.left) - a.right;
            if (b.right < a.left) gx = int64_t(b.right) - a.left;
            if (b.top > a.bottom) gy = int64_t(b.top) - a.bottom;
            if (b.bottom < a.top) gy = int64_t(b.bottom) - a.top;
            best = std::min(best, std::sqrt(float(gx * gx + gy * gy)));
        }
    }
    RValue_SetReal(&result, best);
}

// ---- containment ----
QD_BUILTIN(F_PointInRectangle) {
    const float px = BuiltinArgs{args, argc}.Float(), py = BuiltinArgs{args, argc}.At(1).Float();
    // Edges count as inside. The corners are used as given, so a rectangle whose first corner is
    // not the smaller one contains no point along that axis.
    SetFlag(result, px >= BuiltinArgs{args, argc}.At(2).Float() && px <= BuiltinArgs{args, argc}.At(4).Float() && py >= BuiltinArgs{args, argc}.At(3).Float() &&
                        py <= BuiltinArgs{args, argc}.At(5).Float());
}
QD_BUILTIN(F_PointInCircle) {
    const float dx = BuiltinArgs{args, argc}.Float() - BuiltinArgs{args, argc}.At(2).Float(), dy = BuiltinArgs{args, argc}.At(1).Float() - BuiltinArgs{args, argc}.At(3).Float();
    // A point exactly on the circle counts as inside.
    SetFlag(result, std::sqrt(dx * dx + dy * dy) <= BuiltinArgs{args, argc}.At(4).Float());
}
QD_BUILTIN(F_PointInTriangle) {
    float v[8];
    // The point comes first, then the three corners, matching the parameter order of InTriangle.
    for (int i = 0; i < 8; ++i) v[i] = BuiltinArgs{args, argc}.At(i).Float();
    SetFlag(result, InTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}
QD_BUILTIN(F_RectangleInRectangle) {
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = BuiltinArgs{args, argc}.At(i).Float();
    // Both rectangles are put in order first, so their corners may be given either way round.
    const float sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]), st = std::min(v[1], v[3]), sb = std::max(v[1], v[3]);
    const float dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]), dt = std::min(v[5], v[7]), db = std::max(v[5], v[7]);
    // The result is 0 for no contact, 1 when the first rectangle lies wholly in the second, and 2
    // for other contact. Spans 0 to 10 and 5 to 20 give 2; so does a first rectangle that
    // surrounds the second. Shared edges count as contact.
    double r = 2;
    if (sr < dl || sl > dr || sb < dt || st > db) r = 0;
    else if (sl >= dl && sr <= dr && st >= dt && sb <= db) r = 1;
    RValue_SetReal(&result, r);
}
QD_BUILTIN(F_RectangleInCircle) {
    const float x1 = BuiltinArgs{args, argc}.Float(), y1 = BuiltinArgs{args, argc}.At(1).Float(), x2 = BuiltinArgs{args, argc}.At(2).Float(), y2 = BuiltinArgs{args, argc}.At(3).Float();
    const float cx = BuiltinArgs{args, argc}.At(4).Float(), cy = BuiltinArgs{args, argc}.At(5).Float(), r = BuiltinArgs{args, argc}.At(6).Float();
    auto within = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return std::sqrt(dx * dx + dy * dy) <= r;
    };
    // The rectangle is taken as given: the clamp keeps the first corner's bound when the corners are
    // swapped.
    const float nx = std::max(x1, std::min(cx, x2)), ny = std::max(y1, std::min(cy, y2));
    double res = 2;
    // If the nearest point is outside the circle, the rest of the rectangle is too. A circle is
    // convex, so four corners inside mean the whole rectangle is inside.
    if (!within(nx, ny)) res = 0;
    else if (within(x1, y1) && within(x2, y1) && within(x2, y2) && within(x1, y2)) res = 1;
    RValue_SetReal(&result, res);
}
QD_BUILTIN(F_RectangleInTriangle) {
    float v[10];
    for (int i = 0; i < 10; ++i) v[i] = BuiltinArgs{args, argc}.At(i).Float();
    // The two given points are expanded into the rectangle's four corners, going round it.
    const float cx[4] = {v[0], v[2], v[2], v[0]}, cy[4] = {v[1], v[1], v[3], v[3]};
    int inside = 0;
    // InTriangle's bool adds 1 for each corner inside, and its edge rule applies: a corner on the
    // side between the triangle's second and third points is not counted.
    for (int i = 0; i < 4; ++i) inside += InTriangle(cx[i], cy[i], v[4], v[5], v[6], v[7], v[8], v[9]);
    // The corner count alone decides: four give 1, one to three give 2 and none gives 0.
    RValue_SetReal(&result, inside == 4 ? 1 : inside > 0 ? 2 : 0);
}
