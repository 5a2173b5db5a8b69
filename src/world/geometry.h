// Instance geometry: the lazily computed bounding box of an instance (from its collision sprite, scales,
// angle and origin), the box-first tests of an instance against a point, rectangle, ellipse, segment and
// another instance, and the rotated-rectangle separation tests. Per-pixel answers come from the sprites
// through the world hooks.
#pragma once
#include <cstdint>

// Pi as the single-precision angle arithmetic of the world rounds it.
inline constexpr float kPiSingle = 3.1415927f;

class CInstance;
struct InstanceBox;

// Box edges are truncated toward zero when the collision tree is on and box rounding is off (older
// projects only); otherwise rounded to nearest, ties to even.
bool Geometry_TruncateEdges();
int32_t Geometry_Edge(float v);

// The collision sprite: mask_index when not negative, else sprite_index.
int32_t Instance_CollisionSprite(const CInstance* inst);

void Geometry_ComputeBoundingBox(CInstance* inst, bool updateTree);
// The box, recomputed first when dirty (with tree update).
const InstanceBox& Instance_Box(CInstance* inst);

bool Geometry_CollisionPoint(CInstance* inst, float x, float y, bool precise);
bool Collision_Rectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Collision_Ellipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Collision_Line(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Collision_Instance(CInstance* a, CInstance* b, bool precise);

bool EllipseContains(const InstanceBox& rect, double px, double py);

// Corners (x1, y1), (x2, y1), (x2, y2), (x1, y2) of the scaled, rotated, rounded sprite box.
struct RotatedBox {
    double x[4], y[4];
};
bool Instance_GetRotatedBox(CInstance* inst, RotatedBox* out);  // false without a collision sprite
void RotatedBox_EdgeNormals(const RotatedBox& box, double normals[4]);  // (nx0, ny0, nx1, ny1)
bool RotatedBox_Overlap(const RotatedBox& a, const RotatedBox& b);     // touching is apart
bool RotatedBox_OverlapSegment(const RotatedBox& a, double x1, double y1, double x2, double y2);
bool Instance_CollideRotatedBoxes(CInstance* a, CInstance* b);
bool Instance_CollideRotatedBoxSegment(CInstance* inst, double x1, double y1, double x2, double y2);
