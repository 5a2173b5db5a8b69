/*
 * Stores entry points in the caller's table and runs none of them, so filling it touches no tree
 * or instance.
 */
#include "world/collision_install.h"

#include "world/collision_pass.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/geometry.h"
#include "world/path_follow.h"
#include "world/physics_body.h"

void Collision_FillCommands(WorldCommands* c) {
    // True also re-files the box in the collision tree; RTree_Rebuild passes false because its new
    // tree has no entry yet.
    c->computeBoundingBox = [](CInstance* inst) { Geometry_ComputeBoundingBox(inst, true); };
    c->instanceContainsPoint = Geometry_CollisionPoint;
    c->advancePath = Instance_AdvancePath;
    c->createPhysicsBody = Instance_CreatePhysicsBody;
    c->destroyPhysicsBody = Instance_DestroyPhysicsBody;
    c->collisionTreeOn = Collision_TreeIsOn;
    c->treeMarkDirty = CollisionTree_MarkDirty;
    c->treeRemoveInstance = CollisionTree_RemoveInstance;
    // Reset leaves an empty tree and empties both lists; rebuild files the running room's
    // instances.
    c->treeReset = RTree_Reset;
    c->treeRebuild = RTree_Rebuild;
    c->handleCollision = HandleCollision;
}
