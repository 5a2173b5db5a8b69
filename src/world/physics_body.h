// An instance's physics body, made from its object type's physics settings (shape, density, damping
// ...) through the physics layer's fixture definitions and the room's physics world. The world side is
// reached through PhysicsBodyHooks, which start-up fills when a physics layer exists; without them no
// instance gets a body.
//
// Shapes: a box or polygon becomes a polygon whose points are scaled by the world's pixels-to-metres
// scale and the instance's image scales (in reverse order when exactly one scale is negative, so that
// mirroring keeps the winding); a circle takes its radius from point 1 and its centre from point 0.
#pragma once
#include <cstdint>

class CInstance;
class CRoom;

// The per-fixture settings taken from the object type.
struct PhysicsFixtureSettings {
    float density = 0, restitution = 0, linearDamping = 0, angularDamping = 0, friction = 0;
    int32_t collisionGroup = 0;
    bool sensor = false, awake = false, kinematic = false;
};

struct PhysicsBodyHooks {
    float (*worldScale)(void* world) = nullptr;  // pixels to metres
    // A new fixture definition; its id.
    int32_t (*fixtureCreate)() = nullptr;
    void (*fixtureSetPolygon)(int32_t fixture) = nullptr;  // an empty polygon
    void (*fixtureAddPoint)(int32_t fixture, float x, float y) = nullptr;
    void (*fixtureSetCircle)(int32_t fixture, float radius) = nullptr;
    void (*fixtureSetSettings)(int32_t fixture, const PhysicsFixtureSettings& settings) = nullptr;
    // Adds the fixture to the instance's body (made first, with the instance's physicsObject), the offset
    // turned by the instance's angle; the fixture id on the body, or -1.
    int32_t (*bindFixture)(void* world, int32_t fixture, CInstance* inst, float offsetX, float offsetY) = nullptr;
    bool (*fixtureDelete)(int32_t fixture) = nullptr;
    // Destroys the instance's body in the world and clears its physicsObject.
    void (*destroyBody)(void* world, CInstance* inst) = nullptr;
};
extern PhysicsBodyHooks g_PhysicsBodyHooks;

// Makes the instance's body in the room's world: nothing when the object does not use physics, the
// instance's sprite does not exist, the room has no world or no physics layer is there. A circle with
// fewer than two points reports "Corrupt shape data for <object>" and one whose image scales differ
// reports that they should not vary and uses scale 1; the body is made in both cases.
void Instance_CreatePhysicsBody(CInstance* inst, CRoom* room);
// Destroys the instance's body in the running room's world.
void Instance_DestroyPhysicsBody(CInstance* inst);
