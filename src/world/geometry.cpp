/*
 * Works out an instance's pixel box from its collision sprite or skeleton pose, and answers
 * whether an instance touches a point, rectangle, ellipse, segment or other instance. The five
 * tests first refresh a dirty box, then drop misses on that box, and only then go on to skeleton
 * polygons, a rotated-rectangle separation test or the sprite's per-pixel test. The box, the dirty
 * flag and the precise flag live on the instance, so nothing here may read the box before it has
 * been refreshed. Recomputing the box is also what keeps the collision tree in step, because the
 * tree is handed the old box together with the instance.
 */
#include "world/geometry.h"

#include <algorithm>
#include <cmath>

#include "assets/skeleton_sprite.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/profiler.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "world/collision_tree.h"
#include "world/instance.h"

namespace {
// What instance geometry reads of a collision sprite: its box (inclusive frame pixels), origin, frame
// count and collision kind.
struct SpriteCollisionInfo {
    int32_t left, top, right, bottom;
    int32_t xOrigin, yOrigin;
    int32_t frameCount;
    bool precise;
    // Either this or precise turns on the separation test in Collision_Line and
    // Collision_Instance, even when the caller did not ask for a precise answer.
    bool rotatedRect;
};
// A sprite frame placed in the room for a per-pixel test: the instance's box and rounded position.
struct SpritePose {
    CSprite* sprite;
    int32_t frame;
    SpriteRect box;
    int32_t x, y;
    float xscale, yscale, angle;
};

// False when no sprite has that index.
bool SpriteInfo(int32_t sprite, SpriteCollisionInfo* out) {
    const CSprite* sp = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
    if (!sp) return false;
    *out = SpriteCollisionInfo{sp->bboxLeft, sp->bboxTop, sp->bboxRight, sp->bboxBottom, sp->xOrigin,
                               sp->yOrigin, sp->frameCount, sp->precise != 0, sp->rotatedRect != 0};
    return true;
}
// A sprite without frames can still give an instance a box, but there is no frame to test, so
// callers treat it as a miss.
bool HasFrames(int32_t sprite, SpriteCollisionInfo* info) { return SpriteInfo(sprite, info) && info->frameCount > 0; }

// Integer coordinates saturate one short of the 32-bit ends, so an edge plus or minus one never overflows.
constexpr double kEdgeLimit = double(INT32_MAX - 1);
// Positions beyond this clamp: the sprite box still fits inside the edge range beside them.
constexpr double kPositionLimit = 2130706432.0;  // 2^31 - 2^24
// Below this a float holds every integer, so the box is worked out in float as it always was.
constexpr float kFloatExact = 16777216.0f;

int32_t SaturateToInt(double v) {
    // The clamp below cannot order a NaN, and converting one to an integer is undefined, so it
    // becomes 0 first.
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(v, -kEdgeLimit, kEdgeLimit));
}

// Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// TruncToInt drops the fraction instead, so -2.7 gives -2.
int32_t RoundToInt(float v) { return SaturateToInt(std::nearbyint(double(v))); }
int32_t TruncToInt(float v) { return SaturateToInt(std::trunc(double(v))); }

// Copies the box as it stands and does not check the sprite, so callers refresh the instance and
// pass HasFrames first.
SpritePose PoseOf(const CInstance* inst, int32_t sprite, bool truncatePosition) {
    SpritePose p{};
    p.sprite = Sprite_Get(sprite);
    // Truncation goes toward zero while SkeletonPoseOf takes the floor: an image_index of -0.5 is
    // frame 0 here and frame -1 there.
    p.frame = int32_t(std::trunc(inst->image_index));
    p.box = SpriteRect{inst->bbox.left, inst->bbox.top, inst->bbox.right, inst->bbox.bottom};
    p.x = truncatePosition ? TruncToInt(inst->x) : RoundToInt(inst->x);
    p.y = truncatePosition ? TruncToInt(inst->y) : RoundToInt(inst->y);
    p.xscale = inst->image_xscale;
    p.yscale = inst->image_yscale;
    p.angle = inst->image_angle;
    return p;
}

// The instance's skeleton state when its collision sprite is a skeleton sprite: its bounding polygons are its
// collision shape. Null otherwise.
CSkeletonAnimation* SkeletonOf(CInstance* inst, int32_t sprite) {
    const CSprite* sp = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
    if (!sp || sp->kind != SPRITE_KIND_SKELETON) return nullptr;
    // The state is made on demand from sprite_index, not from the sprite passed in, so this can
    // still be null after the kind check. Callers then carry on with the plain sprite path.
    CSkeletonAnimation* a = inst->GetSkeletonAnimation();
    return a && a->HasSkeleton() ? a : nullptr;
}
SkeletonPose SkeletonPoseOf(const CInstance* inst) {
    SkeletonPose p;
    p.frame = int32_t(std::floor(inst->image_index));
    p.x = inst->x;
    p.y = inst->y;
    p.xscale = inst->image_xscale;
    p.yscale = inst->image_yscale;
    p.angle = inst->image_angle;
    return p;
}

// Passes true so that the tree learns of the new box in the same step that clears the dirty flag.
void Refresh(CInstance* inst) {
    if (inst->bboxDirty) Geometry_ComputeBoundingBox(inst, true);
}

// Shared by the point, rectangle, ellipse and segment tests.
bool BoxRejects(const CInstance* inst, float x1, float y1, float x2, float y2) {
    // The corners may come in any order, so they are sorted first. Box edges are inclusive pixels,
    // which makes the covered range run from left up to but not including right + 1: with a box of
    // 10 to 19, x = 10 and x = 19.9 pass while x = 20 is rejected. Marked instances are rejected
    // whatever their box.
    const float mnx = std::min(x1, x2), mxx = std::max(x1, x2);
    const float mny = std::min(y1, y2), mxy = std::max(y1, y2);
    const InstanceBox& b = inst->bbox;
    return b.Empty() || mnx >= float(b.right + 1) || float(b.left) > mxx || mny >= float(b.bottom + 1) || float(b.top) > mxy ||
           inst->marked;
}

// Scaled sprite-box extents about the origin (step 4 of the box computation).
void ScaledExtents(const CInstance* inst, const SpriteCollisionInfo& s, float* x1, float* x2, float* y1, float* y2) {
    *x1 = float(std::min(s.left, s.right) - s.xOrigin) * inst->image_xscale;
    *x2 = float(std::max(s.left, s.right) - s.xOrigin + 1) * inst->image_xscale;
    *y1 = float(std::min(s.top, s.bottom) - s.yOrigin) * inst->image_yscale;
    *y2 = float(std::max(s.top, s.bottom) - s.yOrigin + 1) * inst->image_yscale;
}
}  // namespace

bool Geometry_TruncateEdges() { return !Runner_NewerMode() && Runner_GameOptions().Bit(26) && !Runner_GameOptions().Bit(27); }

int32_t Geometry_Edge(float v) { return Geometry_TruncateEdges() ? TruncToInt(v) : RoundToInt(v); }

namespace {
// Follows the same rule as Geometry_Edge but takes a double, since passing through float would
// lose the precision FarBox works for.
int32_t EdgeOf(double v) { return Geometry_TruncateEdges() ? SaturateToInt(std::trunc(v)) : SaturateToInt(std::nearbyint(v)); }

// The unrotated box far from the origin, where float steps are wider than a pixel: worked out in double
// from the clamped position so the box keeps its size.
void FarBox(const CInstance* inst, const SpriteCollisionInfo& s, double x, double y, InstanceBox* b) {
    const double w = double(s.right - s.left + 1), h = double(s.bottom - s.top + 1);
    // The right edge is measured from the left edge after rounding, so the width depends on the
    // scale alone and not on the position's fraction. A negative scale puts right before left,
    // hence the swap: a 10-pixel box from origin 0 at x = 100 with scale -1 gives 100 and 90,
    // swapped to 90 and 100, and the caller's decrement leaves 90 to 99.
    b->left = EdgeOf(double(s.left - s.xOrigin) * inst->image_xscale + x);
    b->right = EdgeOf(w * inst->image_xscale + double(b->left));
    if (b->left > b->right) std::swap(b->left, b->right);
    b->top = EdgeOf(double(s.top - s.yOrigin) * inst->image_yscale + y);
    b->bottom = EdgeOf(h * inst->image_yscale + double(b->top));
    if (b->top > b->bottom) std::swap(b->top, b->bottom);
}
}  // namespace

int32_t Instance_CollisionSprite(const CInstance* inst) {
    return inst->mask_index >= 0 ? inst->mask_index : inst->sprite_index;
}

// Tries the cases in order: a position that is not finite, a skeleton with a box, no sprite, then
// a plain sprite. Each case sets both the box and preciseCollision, so neither keeps a value from
// an earlier sprite.
void Geometry_ComputeBoundingBox(CInstance* inst, bool updateTree) {
    ProfilerScope marker(PM_Compute_BoundingBox);
    // Must be a copy taken before anything is written, because b below refers to the same box and
    // the tree update needs the former one.
    const InstanceBox old = inst->bbox;
    SpriteCollisionInfo s{};
    InstanceBox& b = inst->bbox;
    const bool placed = std::isfinite(inst->x) && std::isfinite(inst->y);
    const double x = std::clamp(double(inst->x), -kPositionLimit, kPositionLimit);
    const double y = std::clamp(double(inst->y), -kPositionLimit, kPositionLimit);
    // Floats reach a spacing of 2 from 2^24 on, so adding a small offset to such a position could
    // shift an edge or change the box's size.
    const bool far = std::fabs(inst->x) >= kFloatExact || std::fabs(inst->y) >= kFloatExact;
    int32_t skeletonBox[4];
    if (!placed) {
        // An empty box makes BoxRejects turn the instance away, so a NaN or infinite position
        // never reaches the edge arithmetic.
        inst->preciseCollision = 0;
        b = kEmptyInstanceBox;
    } else if (CSkeletonAnimation* sk = SkeletonOf(inst, Instance_CollisionSprite(inst));
               sk && sk->GetBoundingBox(SkeletonPoseOf(inst), Skeleton_FramesPerSecond(), skeletonBox)) {
        // A skeleton's box is that of its bounding polygons in the current pose.
        b.left = skeletonBox[0];
        b.top = skeletonBox[1];
        b.right = skeletonBox[2];
        b.bottom = skeletonBox[3];
        inst->preciseCollision = 1;
    } else if (!SpriteInfo(Instance_CollisionSprite(inst), &s)) {
        inst->preciseCollision = 0;
        // With no sprite the box is the single pixel under the position. It is truncated toward
        // zero in both edge modes, and as its edges are already inclusive it skips the decrement
        // further down.
        b.left = b.right = SaturateToInt(std::trunc(x));
        b.top = b.bottom = SaturateToInt(std::trunc(y));
    } else {
        if (far && inst->image_angle == 0.0f) {
            FarBox(inst, s, x, y, &b);
        } else if (inst->image_angle == 0.0f) {
            const int32_t w = s.right - s.left + 1, h = s.bottom - s.top + 1;
            // Right is again derived from the rounded left. For a sprite box of 0 to 14 at x =
            // 10.5, left rounds to 10 and right is 10 + 15 = 25, stored as 24, which keeps 15
            // pixels; rounding 25.5 by itself would give 26 and a box one pixel wider.
            b.left = Geometry_Edge(float(s.left - s.xOrigin) * inst->image_xscale + inst->x);
            b.right = Geometry_Edge(float(w) * inst->image_xscale + float(b.left));
            if (b.left > b.right) std::swap(b.left, b.right);
            b.top = Geometry_Edge(float(s.top - s.yOrigin) * inst->image_yscale + inst->y);
            b.bottom = Geometry_Edge(float(h) * inst->image_yscale + float(b.top));
            if (b.top > b.bottom) std::swap(b.top, b.bottom);
        } else {
            float x1, x2, y1, y2;
            ScaledExtents(inst, s, &x1, &x2, &y1, &y2);
            // Angles are in degrees and turn counterclockwise on a y-down screen, so a corner
            // lands at c*x + sn*y and c*y - sn*x. Taking the smaller and larger of each term gives
            // the extremes without building four corners. With extents 0 to 10 by 0 to 4 at 90
            // degrees and position (100, 100), the edges are 100 to 104 and 90 to 100 before the
            // decrement.
            const float a = inst->image_angle * kPiSingle / 180.0f;
            const float c = std::cos(a), sn = std::sin(a);
            const float px = float(x), py = float(y);
            b.left = Geometry_Edge(px + std::min(c * x1, c * x2) + std::min(sn * y1, sn * y2));
            b.right = Geometry_Edge(px + std::max(c * x1, c * x2) + std::max(sn * y1, sn * y2));
            b.top = Geometry_Edge(py + std::min(c * y1, c * y2) - std::max(sn * x1, sn * x2));
            b.bottom = Geometry_Edge(py + std::max(c * y1, c * y2) - std::min(sn * x1, sn * x2));
        }
        // Up to here right and bottom lie one past the last pixel; this makes them inclusive, as
        // the tests expect. A zero scale therefore ends with right one below left.
        b.right -= 1;
        b.bottom -= 1;
        inst->preciseCollision = s.precise ? 1 : 0;
    }
    inst->bboxDirty = 0;
    if (updateTree) RTree_UpdateInstance(inst, old);
}

// Returns a reference to the instance's own box, so a later recomputation changes what the caller
// sees; copy it to keep the old values.
const InstanceBox& Instance_Box(CInstance* inst) {
    Refresh(inst);
    return inst->bbox;
}

bool Geometry_CollisionPoint(CInstance* inst, float x, float y, bool precise) {
    Refresh(inst);
    if (BoxRejects(inst, x, y, x, y)) return false;
    SpriteCollisionInfo s{};
    const int32_t sprite = Instance_CollisionSprite(inst);
    if (!HasFrames(sprite, &s)) return false;
    // A skeleton answers with its polygons even when precise is false, so this comes before the
    // precise check.
    if (CSkeletonAnimation* sk = SkeletonOf(inst, sprite))
        return sk->CollidePoint(SkeletonPoseOf(inst), Skeleton_FramesPerSecond(), x, y);
    if (!precise || !s.precise) return true;
    const SpritePose p = PoseOf(inst, sprite, false);
    return p.sprite->CollidePoint(p.frame, p.box, p.x, p.y, p.xscale, p.yscale, p.angle, RoundToInt(x), RoundToInt(y));
}

bool Collision_Rectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise) {
    Refresh(inst);
    if (BoxRejects(inst, x1, y1, x2, y2)) return false;
    if (CSkeletonAnimation* sk = SkeletonOf(inst, Instance_CollisionSprite(inst)))
        return sk->CollideRectangle(SkeletonPoseOf(inst), Skeleton_FramesPerSecond(), std::min(x1, x2),
                                    std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (!precise || inst->preciseCollision != 1) return true;
    SpriteCollisionInfo s{};
    const int32_t sprite = Instance_CollisionSprite(inst);
    if (!HasFrames(sprite, &s)) return false;
    // Sorting the corners before rounding gives the sprite test a rectangle whose left and top are
    // never past its right and bottom.
    const SpriteRect rect{RoundToInt(std::min(x1, x2)), RoundToInt(std::min(y1, y2)), RoundToInt(std::max(x1, x2)),
                          RoundToInt(std::max(y1, y2))};
    const SpritePose p = PoseOf(inst, sprite, false);
    return p.sprite->CollideRectangle(p.frame, p.box, p.x, p.y, p.xscale, p.yscale, p.angle, rect);
}

// Centre and radii use integer halves, and the outline itself counts as inside. For a rectangle of
// 0 to 10 by 0 to 6 the centre is (5, 3) and the radii 5 and 3: the point (5, 0) gives 1 and is
// in, while the corner (0, 0) gives 2 and is out.
bool EllipseContains(const InstanceBox& r, double px, double py) {
    const int32_t cx = (r.left + r.right) / 2, rx = (r.right - r.left) / 2;
    const int32_t cy = (r.top + r.bottom) / 2, ry = (r.bottom - r.top) / 2;
    const double dx = (px - cx) / double(rx), dy = (py - cy) / double(ry);
    return dx * dx + dy * dy <= 1.0;
}

bool Collision_Ellipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise) {
    Refresh(inst);
    if (BoxRejects(inst, x1, y1, x2, y2)) return false;
    // An ellipse whose rounded width or height is zero has no usable radius on that axis, so it is
    // tested as a rectangle.
    if (RoundToInt(x1) == RoundToInt(x2) || RoundToInt(y1) == RoundToInt(y2))
        return Collision_Rectangle(inst, x1, y1, x2, y2, precise);
    const InstanceBox e{RoundToInt(std::min(x1, x2)), RoundToInt(std::min(y1, y2)), RoundToInt(std::max(x1, x2)),
                        RoundToInt(std::max(y1, y2))};
    const InstanceBox& b = inst->bbox;
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // The bounding rectangles already overlap, so a centre within the box's columns or rows means
    // that one of the ellipse's axes reaches the box. Otherwise the box lies off toward a corner
    // and must have a corner of its own inside. For an ellipse of 0 to 20 both ways and a box
    // starting at (18, 18), that corner gives 0.64 + 0.64 = 1.28, a miss.
    const bool centreInside = (cx >= float(b.left) && cx <= float(b.right)) || (cy >= float(b.top) && cy <= float(b.bottom));
    if (!centreInside && !EllipseContains(e, b.left, b.top) && !EllipseContains(e, b.left, b.bottom) &&
        !EllipseContains(e, b.right, b.top) && !EllipseContains(e, b.right, b.bottom))
        return false;
    if (CSkeletonAnimation* sk = SkeletonOf(inst, Instance_CollisionSprite(inst)))
        return sk->CollideEllipse(SkeletonPoseOf(inst), Skeleton_FramesPerSecond(), e.left, e.top, e.right, e.bottom);
    if (!precise || inst->preciseCollision != 1) return true;
    SpriteCollisionInfo s{};
    const int32_t sprite = Instance_CollisionSprite(inst);
    if (!HasFrames(sprite, &s)) return false;
    const SpritePose p = PoseOf(inst, sprite, false);
    return p.sprite->CollideEllipse(p.frame, p.box, p.x, p.y, p.xscale, p.yscale, p.angle,
                                    SpriteRect{e.left, e.top, e.right, e.bottom});
}

bool Collision_Line(CInstance* inst, float x1, float y1, float x2, float y2, bool precise) {
    Refresh(inst);
    if (BoxRejects(inst, x1, y1, x2, y2)) return false;
    // Ordering the ends left to right means that only the first can need clipping at the left edge
    // and only the second at the right. Both coordinates swap together to keep the same segment.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const InstanceBox& b = inst->bbox;
    // Adding one to both differences keeps the divisor at least 1 once the ends are sorted, so a
    // vertical segment needs no case of its own.
    float k = (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f);
    if (x1 < float(b.left)) {
        y1 += k * (float(b.left) - x1);
        x1 = float(b.left);
    }
    // The first end may have moved, so the slope is taken again from the clipped segment before
    // the right end is cut.
    k = (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f);
    if (x2 > float(b.right + 1)) {
        y2 += k * (float(b.right + 1) - x2);
        x2 = float(b.right + 1);
    }
    // The segment now spans only the box's columns, so it misses when both ends are above the box
    // or both below it.
    if ((y1 < float(b.top) && y2 < float(b.top)) || (y1 >= float(b.bottom + 1) && y2 >= float(b.bottom + 1)))
        return false;
    SpriteCollisionInfo s{};
    const int32_t sprite = Instance_CollisionSprite(inst);
    if (!HasFrames(sprite, &s)) return false;
    if (CSkeletonAnimation* sk = SkeletonOf(inst, sprite))
        return sk->CollideLine(SkeletonPoseOf(inst), Skeleton_FramesPerSecond(), x1, y1, x2, y2);
    // Runs without regard to the precise argument: a segment can cross the upright box of a turned
    // sprite and still miss the turned rectangle.
    if ((s.rotatedRect || s.precise) && !Instance_CollideRotatedBoxSegment(inst, x1, y1, x2, y2)) return false;
    if (!precise || inst->preciseCollision != 1) return true;
    const SpritePose p = PoseOf(inst, sprite, false);
    return p.sprite->CollideLine(p.frame, p.box, p.x, p.y, p.xscale, p.yscale, p.angle, RoundToInt(x1), RoundToInt(y1),
                                 RoundToInt(x2), RoundToInt(y2));
}

bool Collision_Instance(CInstance* a, CInstance* b, bool precise) {
    ProfilerScope marker(PM_Collision_Instance);
    // This path does not go through BoxRejects, so marked instances are turned away here, along
    // with nulls and an instance paired with itself.
    if (a == b || !a || !b || a->marked || b->marked) return false;
    Refresh(b);
    Refresh(a);
    const InstanceBox &ba = a->bbox, &bb = b->bbox;
    // Inclusive edges must share a pixel: boxes of 0 to 9 and 10 to 19 are apart, since 10 < 9 + 1
    // fails, while 0 to 9 and 9 to 18 overlap.
    if (!(bb.left < ba.right + 1 && bb.right >= ba.left && bb.top < ba.bottom + 1 && bb.bottom >= ba.top)) return false;
    SpriteCollisionInfo sa{}, sb{};
    const int32_t spa = Instance_CollisionSprite(a), spb = Instance_CollisionSprite(b);
    if (!HasFrames(spa, &sa) || !HasFrames(spb, &sb)) return false;
    // Two skeletons touch where their polygons' edges cross; a skeleton and a sprite where the polygons
    // cover a pixel of the sprite's mask.
    CSkeletonAnimation* ka = SkeletonOf(a, spa);
    CSkeletonAnimation* kb = SkeletonOf(b, spb);
    if (ka && kb) return ka->CollideSkeleton(SkeletonPoseOf(a), Skeleton_FramesPerSecond(), *kb, SkeletonPoseOf(b));
    if (ka || kb) {
        // For a skeleton against a sprite, the box overlap is the answer unless the caller wants
        // precision and at least one sprite is precise.
        if (!precise || (!sa.precise && !sb.precise)) return true;
        CInstance* other = ka ? b : a;
        // Positions are truncated while the collision tree is on and rounded otherwise, unlike the
        // point, rectangle, ellipse and segment tests, which round them in both cases.
        const SpritePose p = PoseOf(other, ka ? spb : spa, Collision_TreeIsOn());
        // The intersection of the two inclusive boxes limits the pixels to look at; it holds at
        // least one pixel because the boxes passed the overlap test.
        const SpriteRect area{std::max(ba.left, bb.left), std::max(ba.top, bb.top), std::min(ba.right, bb.right),
                              std::min(ba.bottom, bb.bottom)};
        return (ka ? ka : kb)->CollideSprite(SkeletonPoseOf(ka ? a : b), Skeleton_FramesPerSecond(), p.sprite, p.frame,
                                             p.box, p.x, p.y, p.xscale, p.yscale, p.angle, area);
    }
    if ((sa.rotatedRect || sa.precise || sb.rotatedRect || sb.precise) && !Instance_CollideRotatedBoxes(a, b))
        return false;
    if (!precise || (!sa.precise && !sb.precise)) return true;
    const bool truncate = Collision_TreeIsOn();
    const SpritePose pa = PoseOf(a, spa, truncate), pb = PoseOf(b, spb, truncate);
    return pa.sprite->PreciseCollision(pa.frame, pa.box, pa.x, pa.y, pa.xscale, pa.yscale, pa.angle, pb.sprite, pb.frame,
                                       pb.box, pb.x, pb.y, pb.xscale, pb.yscale, pb.angle);
}

// ---- rotated boxes ----
bool Instance_GetRotatedBox(CInstance* inst, RotatedBox* out) {
    // Reads the position, scales and angle directly and not the stored box, so the result is
    // current even while the box is dirty.
    SpriteCollisionInfo s{};
    if (!SpriteInfo(Instance_CollisionSprite(inst), &s)) return false;
    float x1, x2, y1, y2;
    ScaledExtents(inst, s, &x1, &x2, &y1, &y2);
    // The negated angle lets the usual rotation formula turn counterclockwise with y pointing
    // down, matching the box computation.
    const double a = -double(inst->image_angle) * double(kPiSingle) / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    // The corners go round the rectangle, so neighbours in the array share a side. The normals
    // rely on this: sides 0 and 1 are adjacent, and the other two are parallel to them.
    const double dx[4] = {x1, x2, x2, x1}, dy[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        out->x[i] = std::nearbyint(inst->x + dx[i] * c - dy[i] * sn);
        out->y[i] = std::nearbyint(inst->y + dx[i] * sn + dy[i] * c);
    }
    return true;
}

void RotatedBox_EdgeNormals(const RotatedBox& b, double n[4]) {
    for (int e = 0; e < 2; ++e) {
        const double dx = b.x[e + 1] - b.x[e], dy = b.y[e + 1] - b.y[e];
        const double len = std::sqrt(dx * dx + dy * dy);
        // A side of zero length, as a zero scale gives, yields a zero normal instead of a division
        // by zero.
        n[2 * e] = len > 0 ? -dy / len : 0.0;
        n[2 * e + 1] = len > 0 ? dx / len : 0.0;
    }
}

namespace {
void Project(const double* xs, const double* ys, int count, double nx, double ny, double* mn, double* mx) {
    *mn = *mx = xs[0] * nx + ys[0] * ny;
    for (int i = 1; i < count; ++i) {
        const double p = xs[i] * nx + ys[i] * ny;
        *mn = std::min(*mn, p);
        *mx = std::max(*mx, p);
    }
}
bool ApartOn(const double* ax, const double* ay, int an, const double* bx, const double* by, int bn, double nx,
             double ny) {
    double amin, amax, bmin, bmax;
    Project(ax, ay, an, nx, ny, &amin, &amax);
    Project(bx, by, bn, nx, ny, &bmin, &bmax);
    // Equality counts as apart. Two upright 10 by 10 boxes at x = 0 and x = 10 project on the raw
    // normal (-10, 0) to -100..0 and -200..-100, which meet only at -100 and so do not overlap.
    return amax <= bmin || amin >= bmax;
}
}  // namespace

// The separation tests project on the edge normals before they are made unit length: the corners are
// whole numbers, so the projections are exact and boxes that only touch stay apart (unit normals leave
// rounding errors that can make a touching pair overlap).
namespace {
void RawNormals(const RotatedBox& b, double n[4]) {
    for (int e = 0; e < 2; ++e) {
        n[2 * e] = -(b.y[e + 1] - b.y[e]);
        n[2 * e + 1] = b.x[e + 1] - b.x[e];
    }
}
}  // namespace

bool RotatedBox_Overlap(const RotatedBox& a, const RotatedBox& b) {
    double na[4], nb[4];
    RawNormals(a, na);
    RawNormals(b, nb);
    // Two convex shapes are apart exactly when some side's normal separates them, so one gap
    // settles the answer and two normals from each rectangle are enough.
    for (const double* n : {na, na + 2, nb, nb + 2}) {
        // On a zero normal every projection is 0, and ApartOn would take the two equal ranges for
        // a gap.
        if (n[0] == 0.0 && n[1] == 0.0) continue;
        if (ApartOn(a.x, a.y, 4, b.x, b.y, 4, n[0], n[1])) return false;
    }
    return true;
}

bool RotatedBox_OverlapSegment(const RotatedBox& a, double x1, double y1, double x2, double y2) {
    double na[4];
    RawNormals(a, na);
    const double sx[2] = {x1, x2}, sy[2] = {y1, y2};
    // The segment adds one axis, its own normal, which catches a slanted segment passing a corner
    // where the rectangle's two axes both show overlap.
    double sn[2] = {-(y2 - y1), x2 - x1};
    for (const double* n : {na, na + 2, sn}) {
        if (n[0] == 0.0 && n[1] == 0.0) continue;  // a one-point segment or a flat box has no axis there
        if (ApartOn(a.x, a.y, 4, sx, sy, 2, n[0], n[1])) return false;
    }
    return true;
}

bool Instance_CollideRotatedBoxes(CInstance* a, CInstance* b) {
    RotatedBox ra, rb;
    // Without a collision sprite there is no rectangle, and that counts as no collision.
    if (!Instance_GetRotatedBox(a, &ra) || !Instance_GetRotatedBox(b, &rb)) return false;
    return RotatedBox_Overlap(ra, rb);
}

bool Instance_CollideRotatedBoxSegment(CInstance* inst, double x1, double y1, double x2, double y2) {
    RotatedBox r;
    if (!Instance_GetRotatedBox(inst, &r)) return false;
    return RotatedBox_OverlapSegment(r, x1, y1, x2, y2);
}
