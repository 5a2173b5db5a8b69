/*
 * Clears the fixture definitions first, then the joint registry, then the assertion handler.
 */
#include "physics/physics_state.h"

#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_world.h"


void Physics_ResetState() {
    PhysicsFixture_ResetAll();
    PhysicsJoint_ResetAll();
    Physics_ResetAssertHandler();
}
