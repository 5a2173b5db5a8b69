// Joints between the bodies of two instances, registered under ids (first 1, rising across rooms, never
// reused). Box2D 2.4 has no rope joint: a rope is a distance joint with minimum 0 and maximum L, kept here
// as kind 10. Springs are given as frequency and damping ratio and kept in the record; Box2D takes stiffness
// and damping, computed from them for the joint's two bodies. The friction joint's maximum force and torque
// are kept here too: a negative one is refused by Box2D (reported in debug mode), so the record holds what
// the script set and Box2D gets 0.
#pragma once
#include <cstdint>

#include <box2d/box2d.h>

class CPhysicsObject;
class CPhysicsWorld;

enum PhysicsJointKind : int32_t {
    JOINT_REVOLUTE = 1, JOINT_PRISMATIC = 2, JOINT_DISTANCE = 3, JOINT_PULLEY = 4, JOINT_GEAR = 6, JOINT_WHEEL = 7,
    JOINT_WELD = 8, JOINT_FRICTION = 9, JOINT_ROPE = 10
};

struct CPhysicsJoint {
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    int32_t kind = 0;
    float frequency = 0, dampingRatio = 0;
    float maxForce = 0, maxTorque = 0;  // friction joints

    double GetValue(int32_t code) const;
    void SetValue(int32_t code, float value);
    void EnableMotor(bool on);
    // Box2D's spring stiffness and damping from the frequency and damping ratio kept here.
    void ApplySpring();
};

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, int32_t kind);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
// Every entry forgotten (their Box2D joints go with their worlds) and the id counter back to 0.
void PhysicsJoint_ResetAll();

// The builders: both bodies woken first; the new joint's id (the gear: -1 when refused). Positions in
// metres, angles in radians.
int32_t PhysicsJoint_CreateDistance(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB, bool collide);
int32_t PhysicsJoint_CreateRope(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB, float maxLength,
                                bool collide);
int32_t PhysicsJoint_CreateRevolute(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower, float upper,
                                    bool limit, float maxTorque, float speed, bool motor, bool collide);
int32_t PhysicsJoint_CreatePrismatic(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, float lower,
                                     float upper, bool limit, float maxForce, float speed, bool motor, bool collide);
int32_t PhysicsJoint_CreatePulley(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                                  b2Vec2 localA, b2Vec2 localB, float ratio, bool collide);
int32_t PhysicsJoint_CreateWheel(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, bool motor,
                                 float maxTorque, float speed, float frequency, float dampingRatio, bool collide);
int32_t PhysicsJoint_CreateWeld(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceAngle,
                                float frequency, float dampingRatio, bool collide);
int32_t PhysicsJoint_CreateFriction(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce,
                                    float maxTorque, bool collide);
int32_t PhysicsJoint_CreateGear(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* j1, CPhysicsJoint* j2,
                                float ratio);
