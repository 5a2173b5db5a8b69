/*
 * Answers which instances a shape touches and whether an instance would collide at a trial
 * position. Shape queries meet in ShapeQuery, placement queries in DoInstancePlace and PlaceClear,
 * and each picks a list walk or a tree search. Both routes report a hit through Take, whose result
 * tells the walk to go on or stop. Placement moves the asking instance for as long as a Trial
 * object lives, so the tree must be brought up to date by TreeRoot before the Trial is made.
 */
#include "world/place_queries.h"

#include <algorithm>
#include <cmath>

#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
// Being negative, this value also lies below kFirstInstanceId, so a test for an object target has
// to rule it out separately.
constexpr int32_t kAll = -3;
// Targets from this value up are looked up as instance ids; lower ones, apart from kAll, are
// object indexes.
constexpr int32_t kFirstInstanceId = 100000;

// The shape a query tests against each candidate.
struct Shape {
    enum Kind { Point, Rectangle, Ellipse, Line } kind;
    // A point is tested with x1, y1 alone, but its callers repeat it in x2, y2 so that both
    // corners are defined.
    float x1, y1, x2, y2;
    bool precise;
    bool Holds(CInstance* inst) const {
        switch (kind) {
        case Point: return Collision_Point(inst, x1, y1, precise);
        case Rectangle: return Collision_Rectangle(inst, x1, y1, x2, y2, precise);
        case Ellipse: return Collision_Ellipse(inst, x1, y1, x2, y2, precise);
        case Line: return Collision_Line(inst, x1, y1, x2, y2, precise);
        }
        return false;
    }
};

// An object target matches its own instances and its descendants'; all matches every instance.
bool TargetMatches(const CInstance* inst, int32_t target) {
    if (target == kAll) return true;
    if (inst->object_index == target) return true;
    // The object pointer may be null, in which case only the direct index comparison above can
    // match.
    return inst->object && inst->object->IsDescendantOf(target);
}

// A found instance: appended when a list is given (the walk goes on), else the answer (the walk stops).
bool Take(CInstance* inst, InstanceHits* hits, CInstance** found) {
    if (hits) {
        hits->items.push_back(inst);
        return true;
    }
    *found = inst;
    return false;
}

// The list walk over a target; test decides per live candidate.
template <typename Test>
CInstance* WalkTarget(int32_t target, CInstance* self, bool notme, InstanceHits* hits, Test test) {
    CInstance* found = nullptr;
    // Returns true to go on and false to stop. A skipped or missed candidate gives true, so only a
    // hit without a list ends the walk.
    auto consider = [&](CInstance* inst) {
        if (notme && inst == self) return true;
        if (!inst->Live() || !test(inst)) return true;
        return Take(inst, hits, &found);
    };
    if (target == kAll) {
        CRoom* room = Room_Running();
        if (!room) return nullptr;
        for (CInstance* inst = room->activeInstances.first; inst;) {
            CInstance* next = inst->listNext;
            if (!consider(inst)) break;
            inst = next;
        }
    } else if (target >= kFirstInstanceId) {
        // Self is the only instance this id could name, so excluding it leaves nothing to look up.
        if (notme && self && self->id == target) return nullptr;
        if (CInstance* inst = InstanceMap_Find(target)) consider(inst);
    } else {
        CObjectType* type = Object_Get(target);
        if (!type) return nullptr;
        for (auto* n = type->allInstances.first; n;) {
            auto* next = n->next;
            if (n->item && !consider(n->item)) break;
            n = next;
        }
    }
    // With a list the answer is null even when instances were found, so such a caller must look at
    // the list.
    return hits ? nullptr : found;
}

// ---- the tree ----
RTreeNode* TreeRoot() {
    // Builds the tree on first use, then lets the refresh file boxes that changed since. Call it
    // before a Trial exists: a refresh during the trial could file self at a position it holds
    // only briefly.
    if (!RTree_Current()) RTree_Rebuild();
    RTree_Refresh();
    return RTree_Current() ? RTree_Current()->Root() : nullptr;
}

struct TreeQuery {
    int32_t target;
    CInstance* self;  // skipped when skipSelf is set
    bool skipSelf;
    bool solidOnly;
    InstanceHits* hits;
    CInstance* found;
    // When this is null, TreeVisit tests candidates against self instead, so self must then be
    // set.
    const Shape* shape;    // the test, or
    bool precise;          // the instance test against self (placement)
};

// Called for each entry the search reaches; true continues the search and false ends it. The cheap
// filters come first so that the exact collision test runs only on candidates that could count.
bool TreeVisit(CInstance* inst, void* context) {
    TreeQuery& q = *static_cast<TreeQuery*>(context);
    if (!inst || inst->kind != OBJECT_KIND_INSTANCE || !inst->Live()) return true;
    if (q.skipSelf && inst == q.self) return true;
    // The search selects by area only, so the target has to be checked on each entry.
    if (!TargetMatches(inst, q.target)) return true;
    if (q.solidOnly && !inst->solid) return true;
    const bool hit = q.shape ? q.shape->Holds(inst) : Collision_Instance(inst, q.self, q.precise);
    if (!hit) return true;
    return Take(inst, q.hits, &q.found);
}

// ---- the shape queries ----
CInstance* ShapeQuery(CInstance* self, const Shape& s, int32_t target, bool notme, InstanceHits* hits,
                      bool treeAllowed) {
    self = Instance_Of(self);
    // Points and ellipses always walk the lists (a missing object finds nothing there too).
    const int32_t mode = treeAllowed ? Command_CollisionMode(target) : 2;
    if (mode == -1) return nullptr;
    if (mode == 2) return WalkTarget(target, self, notme, hits, [&](CInstance* inst) { return s.Holds(inst); });
    const RTreeNode* root = TreeRoot();
    if (!root) return nullptr;
    TreeQuery q{target, self, notme && self, false, hits, nullptr, &s, s.precise};
    // Rectangles and segments search the box they span (a segment's box holds every pixel the exact
    // test can accept). Bounds are floored, so a fractional or negative coordinate never narrows it.
    const RTreeRect r{Coord_Floor(std::min(s.x1, s.x2)), Coord_Floor(std::min(s.y1, s.y2)),
                      Coord_Floor(std::max(s.x1, s.x2)), Coord_Floor(std::max(s.y1, s.y2))};
    // For a segment from (10.5, -2.25) to (3, 7) the rectangle is 3, -3, 10, 7. It only preselects
    // candidates; Shape::Holds makes the decision with the unrounded coordinates.
    RTree_Search(root, r, nullptr, TreeVisit, &q);
    return hits ? nullptr : q.found;
}

CInstance* DoCollisionPoint(CInstance* self, float x, float y, int32_t target, bool prec, bool notme,
                            InstanceHits* hits) {
    return ShapeQuery(self, Shape{Shape::Point, x, y, x, y, prec}, target, notme, hits, false);
}
CInstance* DoCollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                                bool notme, InstanceHits* hits) {
    return ShapeQuery(self, Shape{Shape::Rectangle, x1, y1, x2, y2, prec}, target, notme, hits, true);
}
CInstance* DoCollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                              bool notme, InstanceHits* hits) {
    return ShapeQuery(self, Shape{Shape::Ellipse, x1, y1, x2, y2, prec}, target, notme, hits, false);
}
CInstance* DoCollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                           bool notme, InstanceHits* hits) {
    return ShapeQuery(self, Shape{Shape::Line, x1, y1, x2, y2, prec}, target, notme, hits, true);
}
// There is no asking instance here, so nothing is excluded, and the test is precise.
CInstance* DoInstancePosition(float x, float y, int32_t target, InstanceHits* hits) {
    return ShapeQuery(nullptr, Shape{Shape::Point, x, y, x, y, true}, target, false, hits, false);
}

// ---- placement: self moved to the trial position for the test and back ----
// The trial box is computed without re-filing self in the tree, and self's filed box is restored with
// the position, so a trial costs no tree update.
class Trial {
public:
    Trial(CInstance* self, float x, float y) : self_(self), x_(self->x), y_(self->y) {
        Instance_Box(self);  // the filed box is up to date before it is kept
        box_ = self->bbox;
        // Must be read before the move, which may itself put self on the dirty list.
        listed_ = self->boxDirtyNode.list != nullptr;
        self->SetPosition(x, y);
        // If the move left the box valid, the box just saved still applies and nothing is
        // computed.
        if (self->bboxDirty) Geometry_ComputeBoundingBox(self, false);
    }
    ~Trial() {
        // The position goes back first because setting it can mark the box dirty; the saved box
        // and the cleared flag then overwrite that. In the reverse order the instance could be
        // left flagged with a box that was already right.
        self_->SetPosition(x_, y_);
        self_->bbox = box_;
        self_->bboxDirty = 0;
        // Back where it was with its filed box: nothing for the next refresh to re-file.
        if (!listed_) RTree_ForgetDirty(self_);
    }
    // A copy would restore the instance a second time, perhaps after it had moved on.
    Trial(const Trial&) = delete;
    Trial& operator=(const Trial&) = delete;

private:
    CInstance* self_;
    float x_, y_;
    InstanceBox box_;
    bool listed_;
};

// Reads the box as it stands, so it gives the trial area only when called after the Trial is made.
RTreeRect SelfRect(const CInstance* self) { return RTree_RectOf(self->bbox); }

CInstance* DoInstancePlace(CInstance* self, float x, float y, int32_t target, InstanceHits* hits) {
    self = Instance_Of(self);
    if (!self) return nullptr;
    const int32_t mode = Command_CollisionMode(target);
    if (mode == -1) return nullptr;
    if (mode == 1) {
        const RTreeNode* root = TreeRoot();
        if (!root) return nullptr;
        // The Trial lasts to the end of this block, so self is put back after the result is worked
        // out, whichever way the block is left.
        Trial trial(self, x, y);
        // A null shape selects the instance test, and self is skipped because its own filed box
        // may overlap the trial area.
        TreeQuery q{target, self, true, false, hits, nullptr, nullptr, true};
        RTree_Search(root, SelfRect(self), nullptr, TreeVisit, &q);
        return hits ? nullptr : q.found;
    }
    Trial trial(self, x, y);
    return WalkTarget(target, self, false, hits,
                      [&](CInstance* inst) { return Collision_Instance(inst, self, true); });
}

// True means nothing was hit. Without an instance, a running room or a tree root there is nothing
// to collide with, so the place counts as clear.
bool PlaceClear(CInstance* self, float x, float y, bool solidOnly) {
    self = Instance_Of(self);
    if (!self) return true;
    if (Collision_TreeIsOn()) {
        const RTreeNode* root = TreeRoot();
        if (!root) return true;
        Trial trial(self, x, y);
        // No hit list is given, so the first collision ends the search; one is enough to decide.
        TreeQuery q{kAll, self, true, solidOnly, nullptr, nullptr, nullptr, true};
        RTree_Search(root, SelfRect(self), nullptr, TreeVisit, &q);
        return q.found == nullptr;
    }
    CRoom* room = Room_Running();
    if (!room) return true;
    Trial trial(self, x, y);
    // The list here is walked as it stands: an instance deactivated this step but still listed counts.
    for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
        if (solidOnly && !inst->solid) continue;
        if (Collision_Instance(inst, self, true)) return false;
    }
    return true;
}

bool DoPlaceEmpty(CInstance* self, float x, float y) { return PlaceClear(self, x, y, false); }
bool DoPlaceFree(CInstance* self, float x, float y) { return PlaceClear(self, x, y, true); }
}  // namespace

int32_t Coord_Trunc(float v) {
    // NaN is the only value that differs from itself.
    if (!(v == v)) return 0;
    // This is the largest float below 2^31, so it and everything above give 2147483647. The limits
    // are tested first because casting a float outside the int32_t range is undefined.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// Differs from truncation below zero: -2.7 gives -3 here and -2 from Coord_Trunc. NaN passes
// through floor and still ends as 0.
int32_t Coord_Floor(float v) { return Coord_Trunc(std::floor(v)); }

int32_t Command_CollisionMode(int32_t target) {
    const bool objectTarget = target != kAll && target < kFirstInstanceId;
    // Tested before the tree setting, so a missing object gives -1 with the tree on or off, and
    // Object_Get below is reached only for an object that exists.
    if (objectTarget && !Object_Exists(target)) return -1;
    if (!Collision_TreeIsOn() || target >= kFirstInstanceId) return 2;
    if (target == kAll) return 1;
    // With no tree yet the level is 0, so any count passes and TreeRoot builds the tree later.
    // With a root at level 3, an object with 2 instances is walked and one with 3 is searched.
    const int32_t level = RTree_Current() && RTree_Current()->Root() ? RTree_Current()->Root()->level : 0;
    return Object_Get(target)->allInstances.Count() >= level ? 1 : 2;
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
    const int32_t mode = Command_CollisionMode(target);
    if (mode == -1) return false;
    if (mode == 2) return Command_PositionOccupied(x, y, target);
    const RTreeNode* root = TreeRoot();
    if (!root) return false;
    // The search rectangle and the exact test use the same whole pixel: (3.9, -0.5) becomes (3,
    // 0).
    const int32_t px = Coord_Trunc(x), py = Coord_Trunc(y);
    const Shape s{Shape::Point, float(px), float(py), float(px), float(py), true};
    TreeQuery q{target, nullptr, false, false, nullptr, nullptr, &s, true};
    RTree_Search(root, RTreeRect{px, py, px, py}, nullptr, TreeVisit, &q);
    return q.found != nullptr;
}

CInstance* Command_CollisionPoint(CInstance* inst, float x, float y, int32_t target, bool prec, bool notme,
                                  InstanceHits* hits) {
    return DoCollisionPoint(inst, x, y, target, prec, notme, hits);
}
CInstance* Command_CollisionRectangle(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                      bool prec, bool notme, InstanceHits* hits) {
    return DoCollisionRectangle(inst, x1, y1, x2, y2, target, prec, notme, hits);
}
CInstance* Command_CollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target,
                                    bool prec, bool notme, InstanceHits* hits) {
    return DoCollisionEllipse(inst, x1, y1, x2, y2, target, prec, notme, hits);
}
CInstance* Command_CollisionLine(CInstance* inst, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                                 bool notme, InstanceHits* hits) {
    return DoCollisionLine(inst, x1, y1, x2, y2, target, prec, notme, hits);
}
CInstance* Command_InstancePosition(float x, float y, int32_t target, InstanceHits* hits) {
    return DoInstancePosition(x, y, target, hits);
}
CInstance* Command_InstancePlace(CInstance* inst, float x, float y, int32_t target, InstanceHits* hits) {
    return DoInstancePlace(inst, x, y, target, hits);
}
bool Command_PlaceEmpty(CInstance* inst, float x, float y) { return DoPlaceEmpty(inst, x, y); }
bool Command_PlaceFree(CInstance* inst, float x, float y) { return DoPlaceFree(inst, x, y); }
