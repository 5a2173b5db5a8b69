// An instance's part in the simulation: its Box2D body (user data: the instance) in the world it was made
// in, the bind offset, the position before the last update, its collision category slot and its fixtures
// by id (ids count up from 0 and are never reused). Lengths are metres, angles as each operation says.
#pragma once
#include <cstdint>
#include <map>

#include <box2d/box2d.h>

class CInstance;
class CPhysicsWorld;
class CRoom;

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t slot, float ox, float oy);
    // Deletes the registered joints on the body, then the body.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t id);
    b2Fixture* Fixture(int32_t id) const;
    float GetFixtureDensity(int32_t id) const;
    float GetFixtureFriction(int32_t id) const;
    float GetFixtureRestitution(int32_t id) const;
    void SetFixtureDensity(int32_t id, float v);
    void SetFixtureFriction(int32_t id, float v);
    void SetFixtureRestitution(int32_t id, float v);

    void SetPosition(float x, float y);
    void SetAngle(float physicsDegrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float physicsDegrees);
    void SetMassProperties(float mass, float cx, float cy, float inertia);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void Wake();

    CPhysicsWorld* world;
    b2Body* body;
    float offsetX, offsetY;  // pixels
    float previousX, previousY;  // metres
    int32_t categorySlot;
    int32_t fixtureCount = 0;
    std::map<int32_t, b2Fixture*> fixtures;
};

CPhysicsObject* PhysicsObject_Of(const CInstance* inst);
// The body an instance gets from its object type's own physics settings, made in the room's world: only
// when the type uses physics, the instance's sprite exists and the room has a world. A shape the settings
// describe badly is reported (not fatal) and the body is still made; a shape of an unknown kind is the
// bind's fatal "No fixture shape data present". (The world hook for a new instance.)
void PhysicsObject_CreateBody(CRoom* room, CInstance* inst);
// The instance's body, if any, destroyed and made afresh from its type's settings.
void PhysicsObject_RecreateBody(CRoom* room, CInstance* inst);
// The instance's physics object deleted and its pointer cleared (the world hook for a freed instance).
void PhysicsObject_Release(CInstance* inst);
