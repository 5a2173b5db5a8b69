// Drawing of skeleton sprites: posing an instance's own skeleton state (with its pre-pose event and its
// keyed animation events), temporary states for the draw_skeleton built-ins, and the triangles of a posed
// skeleton's slots written into the vertex batch. Main thread only.
#pragma once
#include <cstdint>

class CInstance;
class CSprite;
class CSkeletonAnimation;
class SkSkeleton;
class SkBounds;
struct SkeletonPose;

// Ordinary drawing of a skeleton sprite (draw_sprite and the default draw): the instance being drawn poses
// and draws its own state whatever skeleton sprite is asked for; without one a fresh state from the first
// animation is drawn.
void SkeletonDraw_Sprite(const CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha);
// draw_skeleton: `instance`'s own state when it has one, else a temporary one; null names take the first
// animation and the default skin.
void SkeletonDraw_Skeleton(const CSprite* sprite, const char* animation, const char* skin, int32_t frame, float x,
                           float y, float xscale, float yscale, float angle, uint32_t colour, float alpha,
                           CInstance* instance);
// draw_skeleton_time: a temporary state at `time` seconds into the animation.
void SkeletonDraw_Time(const CSprite* sprite, const char* animation, const char* skin, float time, float x, float y,
                       float xscale, float yscale, float angle, uint32_t colour, float alpha);
// draw_skeleton_instance: a copy of `state` with the animation and skin given, its slots showing the
// state's sprite attachments.
void SkeletonDraw_Instance(CSkeletonAnimation& state, const char* animation, const char* skin, int32_t frame, float x,
                           float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
// draw_skeleton_collision: the bounding box and polygons of a temporary state's pose, in the draw colour.
void SkeletonDraw_Collision(const CSprite* sprite, const char* animation, int32_t frame, float x, float y,
                            float xscale, float yscale, float angle);

// Poses a state for drawing: with `instance` its Other event 58 runs between the animation step and the
// world transforms. Keyed events met reach the instance being drawn as Other event 59.
void SkeletonDraw_Pose(CSkeletonAnimation& state, const SkeletonPose& pose, CInstance* instance);
// The slots' attachments as textured triangles (regions and meshes; other kinds are not drawn).
void SkeletonDraw_Slots(const SkSkeleton& skeleton, uint32_t colour, float alpha);
void SkeletonDraw_Bounds(const SkBounds& bounds);

// event_data while a keyed animation event is performed: its map, else -1.
int32_t SkeletonDraw_EventData();
