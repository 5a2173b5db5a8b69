// The step's collision pass: finds the overlapping pairs whose object types have a Collision event for
// each other, performs the events on both sides, and puts solid instances back where they were before
// the step's movement. With the collision tree on it tests only the queued instances against the tree;
// with it off, every pair of every object pair in the collision pair table.
#pragma once
#include <cstdint>

void HandleCollision();

struct CollisionPassStats {
    int32_t pass;        // grows by one per tree-mode pass
    int32_t treeHits;    // leaf hits of the last pass's searches
    int32_t collisions;  // pairs found colliding in the last pass
};
const CollisionPassStats& CollisionPass_Stats();
// The pass's scratch list given back and its counts zeroed.
void CollisionPass_ResetState();
