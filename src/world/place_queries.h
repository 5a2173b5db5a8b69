// Collision and placement queries: which instances touch a point, rectangle, ellipse or segment, and
// whether an instance would collide at a trial position. Each query either walks the instance lists
// (the running room's active list, one instance, or an object's all-instances list) or searches the
// collision tree; both give the same instances, in a different order. A query given a hit list appends
// every instance it finds and answers none; without one it answers the first instance found.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;

struct InstanceHits {
    std::vector<CInstance*> items;
};

// 1 search the tree, 2 walk the lists, -1 the target names no object (nothing can be found): the tree
// is used when it is on, the target is not an instance id, and the target is all or an object with at
// least as many instances as the tree is deep.
int32_t Command_CollisionMode(int32_t target);

// Integer truncation toward zero of a coordinate for the tree's integer rectangles (NaN gives 0, huge
// values are clamped).
int32_t Coord_Trunc(float v);
int32_t Coord_Floor(float v);

// position_meeting: the tree with the point truncated to whole pixels, or the lists with the exact
// point.
bool Command_PositionMeeting(float x, float y, int32_t target);

