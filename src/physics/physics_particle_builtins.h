// The particle built-ins of the physics family (the family's table is in families/physics_register.cpp),
// and the two things they share with tests and benches: the particle data written into a buffer and the
// particles drawn with a sprite frame through the vertex batch.
//
// Every built-in works on the running room's world; without one it reports its message and does nothing
// else. Pixel quantities become metres by the world's scale; group slots and particle indices outside the
// tables do nothing and read as 0.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

class CPhysicsWorld;
class IBuffer;

// The selected parts of particles first .. end - 1 written through the buffer's typed writes (flags 1 u32,
// 2 position f32 x 2 in pixels, 4 velocity f32 x 2 in pixels per second, 8 colour u32 as ARGB, 16 category
// s32), then the buffer's position put back: nothing unless 0 <= first < count and first <= end <= count.
void PhysicsParticles_WriteData(CPhysicsWorld& world, IBuffer& buffer, uint32_t flags, int32_t first, int32_t end);

// The extended drawing's scale, angle (degrees) and colour for every particle.
struct PhysicsParticleDrawExt {
    float xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};
// Draws every particle whose flags are 0 or share a bit with the mask, and whose category is the one
// given (0: any), as one textured quad of the sprite's frame; batches of whole particles.
void PhysicsParticles_Draw(const CPhysicsWorld& world, uint32_t typeMask, int32_t category, int32_t sprite,
                           int32_t frame, const PhysicsParticleDrawExt* ext);

QD_BUILTIN(F_PhysicsParticleCreate); QD_BUILTIN(F_PhysicsParticleDelete);
QD_BUILTIN(F_PhysicsParticleDeleteRegionCircle); QD_BUILTIN(F_PhysicsParticleDeleteRegionBox);
QD_BUILTIN(F_PhysicsParticleDeleteRegionPoly); QD_BUILTIN(F_PhysicsParticleSetFlags);
QD_BUILTIN(F_PhysicsParticleSetCategoryFlags); QD_BUILTIN(F_PhysicsParticleDraw); QD_BUILTIN(F_PhysicsParticleDrawExt);
QD_BUILTIN(F_PhysicsParticleCount); QD_BUILTIN(F_PhysicsParticleGetData); QD_BUILTIN(F_PhysicsParticleGetDataParticle);
QD_BUILTIN(F_PhysicsParticleGroupBegin); QD_BUILTIN(F_PhysicsParticleGroupCircle); QD_BUILTIN(F_PhysicsParticleGroupBox);
QD_BUILTIN(F_PhysicsParticleGroupPolygon); QD_BUILTIN(F_PhysicsParticleGroupAddPoint);
QD_BUILTIN(F_PhysicsParticleGroupEnd); QD_BUILTIN(F_PhysicsParticleGroupJoin); QD_BUILTIN(F_PhysicsParticleGroupDelete);
QD_BUILTIN(F_PhysicsParticleGroupCount); QD_BUILTIN(F_PhysicsParticleGroupGetData);
QD_BUILTIN(F_PhysicsParticleGroupGetMass); QD_BUILTIN(F_PhysicsParticleGroupGetInertia);
QD_BUILTIN(F_PhysicsParticleGroupGetCentreX); QD_BUILTIN(F_PhysicsParticleGroupGetCentreY);
QD_BUILTIN(F_PhysicsParticleGroupGetVelX); QD_BUILTIN(F_PhysicsParticleGroupGetVelY);
QD_BUILTIN(F_PhysicsParticleGroupGetAngVel); QD_BUILTIN(F_PhysicsParticleGroupGetX);
QD_BUILTIN(F_PhysicsParticleGroupGetY); QD_BUILTIN(F_PhysicsParticleGroupGetAngle);
QD_BUILTIN(F_PhysicsParticleSetGroupFlags); QD_BUILTIN(F_PhysicsParticleGetGroupFlags);
QD_BUILTIN(F_PhysicsParticleGetMaxCount); QD_BUILTIN(F_PhysicsParticleGetRadius);
QD_BUILTIN(F_PhysicsParticleGetDensity); QD_BUILTIN(F_PhysicsParticleGetDamping);
QD_BUILTIN(F_PhysicsParticleGetGravityScale); QD_BUILTIN(F_PhysicsParticleSetMaxCount);
QD_BUILTIN(F_PhysicsParticleSetRadius); QD_BUILTIN(F_PhysicsParticleSetDensity);
QD_BUILTIN(F_PhysicsParticleSetDamping); QD_BUILTIN(F_PhysicsParticleSetGravityScale);
