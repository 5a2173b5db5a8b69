// The physics built-ins (world, fixture definitions, bodies, joints). The two debug-drawing built-ins draw
// and live with the drawing; the family's table is in families/physics_register.cpp.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

// Declares the handlers through which scripts reach the physics system, one QD_BUILTIN for each,
// along with two functions that give the step rate. The handlers are grouped by what they act on,
// in the order world, fixture definitions, bodies, joints. The declarations do not show a
// handler's script arguments, so those have to be read where it is defined.
class CRoom;

// The steps per second a world steps against: the game speed in the newer timing mode, else the room's.
int32_t Physics_StepsPerSecond();
int32_t Physics_StepsPerSecondOf(const CRoom* room);

QD_BUILTIN(F_PhysicsWorldCreate); QD_BUILTIN(F_PhysicsWorldGravity); QD_BUILTIN(F_PhysicsWorldUpdateSpeed);
QD_BUILTIN(F_PhysicsWorldUpdateIterations); QD_BUILTIN(F_PhysicsPauseEnable);

// Choosing a shape for a CPhysicsFixture drops the former shape with its points, so points go in
// after the shape is chosen and before the bind.
QD_BUILTIN(F_PhysicsFixtureCreate); QD_BUILTIN(F_PhysicsFixtureSetKinematic); QD_BUILTIN(F_PhysicsFixtureSetAwake);
QD_BUILTIN(F_PhysicsFixtureSetDensity); QD_BUILTIN(F_PhysicsFixtureSetRestitution);
QD_BUILTIN(F_PhysicsFixtureSetFriction); QD_BUILTIN(F_PhysicsFixtureSetCollisionGroup);
QD_BUILTIN(F_PhysicsFixtureSetSensor); QD_BUILTIN(F_PhysicsFixtureSetLinearDamping);
QD_BUILTIN(F_PhysicsFixtureSetAngularDamping); QD_BUILTIN(F_PhysicsFixtureSetCircleShape);
QD_BUILTIN(F_PhysicsFixtureSetBoxShape); QD_BUILTIN(F_PhysicsFixtureSetEdgeShape);
QD_BUILTIN(F_PhysicsFixtureSetPolygonShape); QD_BUILTIN(F_PhysicsFixtureSetChainShape);
QD_BUILTIN(F_PhysicsFixtureAddPoint); QD_BUILTIN(F_PhysicsFixtureBind); QD_BUILTIN(F_PhysicsFixtureBindExt);
QD_BUILTIN(F_PhysicsFixtureDelete);

QD_BUILTIN(F_PhysicsApplyForce); QD_BUILTIN(F_PhysicsApplyImpulse); QD_BUILTIN(F_PhysicsApplyAngularImpulse);
QD_BUILTIN(F_PhysicsApplyLocalForce); QD_BUILTIN(F_PhysicsApplyLocalImpulse); QD_BUILTIN(F_PhysicsApplyTorque);
QD_BUILTIN(F_PhysicsMassProperties); QD_BUILTIN(F_PhysicsTestOverlap); QD_BUILTIN(F_PhysicsRemoveFixture);
QD_BUILTIN(F_PhysicsGetFriction); QD_BUILTIN(F_PhysicsGetDensity); QD_BUILTIN(F_PhysicsGetRestitution);
QD_BUILTIN(F_PhysicsSetFriction); QD_BUILTIN(F_PhysicsSetDensity); QD_BUILTIN(F_PhysicsSetRestitution);

// Where physics_joint.cpp refuses a joint it gives -1 in place of an id: a pulley whose ratio is
// not above FLT_EPSILON, or a gear over a joint that is neither revolute nor prismatic.
QD_BUILTIN(F_PhysicsJointDistanceCreate); QD_BUILTIN(F_PhysicsJointRopeCreate);
QD_BUILTIN(F_PhysicsJointRevoluteCreate); QD_BUILTIN(F_PhysicsJointPrismaticCreate);
QD_BUILTIN(F_PhysicsJointPulleyCreate); QD_BUILTIN(F_PhysicsJointWheelCreate); QD_BUILTIN(F_PhysicsJointGearCreate);
QD_BUILTIN(F_PhysicsJointWeldCreate); QD_BUILTIN(F_PhysicsJointFrictionCreate);
QD_BUILTIN(F_PhysicsJointEnableMotor); QD_BUILTIN(F_PhysicsJointGetValue); QD_BUILTIN(F_PhysicsJointSetValue);
QD_BUILTIN(F_PhysicsJointDelete);
