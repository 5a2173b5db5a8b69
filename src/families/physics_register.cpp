/*
 * Registers the physics built-ins table by table and implements the two that draw debug shapes.
 * Both handlers ask PhysicsWorld_Running for the world, report an error and stop when there is
 * none, and otherwise pass a PrimitiveSink to the physics code. The physics code decides what to
 * draw and calls the sink back with colours and shapes, which the sink turns into calls of the
 * drawing functions. The sink holds no data of its own; the colour lives in the shared draw state.
 */
#include "families/physics_register.h"

#include "core/error_report.h"
#include "core/function_registry.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "physics/physics_builtins.h"
#include "physics/physics_object.h"
#include "physics/physics_particle_builtins.h"
#include "physics/physics_world.h"

namespace {
// The physics debug drawing through the draw colour and the primitive shapes.
class PrimitiveSink : public PhysicsDebugSink {
public:
    // The colour is kept in the draw state and not in the sink, so it has to be set before the
    // shapes that are to use it.
    void SetColour(uint32_t colour) override { GR_Draw_SetColour(colour); }
    // The coordinates go through as they come, with no scale or offset. A conversion from world
    // units therefore has to happen before the sink is called.
    void Line(float x1, float y1, float x2, float y2) override { GR_Draw_Line(x1, y1, x2, y2); }
    // The sink's interface gives a triangle no outline choice, unlike an ellipse, so the last
    // argument of the drawing call is the same for each triangle.
    void Triangle(float x1, float y1, float x2, float y2, float x3, float y3) override {
        GR_Draw_Triangle(x1, y1, x2, y2, x3, y3, false);
    }
    // Here the caller picks outline or not for each call, and the choice is handed on unchanged.
    void Ellipse(float x1, float y1, float x2, float y2, bool outline) override {
        GR_Draw_Ellipse(x1, y1, x2, y2, outline);
    }
};

// Shared by the two debug-drawing handlers, so that both report the same text when
// PhysicsWorld_Running gives no world.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";

// The fourth value of a row is the registration flag. It is 1 throughout this table and the next
// two, but the joint and particle tables mix 1 and 0, so a new row needs its own choice.
const BuiltinRow kWorld[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2, 1},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1, 1},
};
const BuiltinRow kFixtures[] = {
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0, 1},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, 1},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, 1},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, 1},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, 1},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, 1},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, 1},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2, 1},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2, 1},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, 1},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, 1},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, 1},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, 1},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3, 1},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2, 1},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 1},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1, 1},
};
// physics_draw_debug declares no arguments because its handler, defined below, works on the
// calling instance through self.
const BuiltinRow kBodies[] = {
    {"physics_apply_force", F_PhysicsApplyForce, 4, 1},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4, 1},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, 1},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4, 1},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, 1},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4, 1},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0, 1},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4, 1},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2, 1},
    {"physics_get_friction", F_PhysicsGetFriction, 1, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2, 1},
    {"physics_set_density", F_PhysicsSetDensity, 2, 1},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2, 1},
};
// physics_joint_friction_create is the one row of this table with flag 0.
const BuiltinRow kJoints[] = {
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 1},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 1},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 1},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 1},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 1},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 1},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 1},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 1},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 1},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2, 1},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3, 1},
    {"physics_joint_delete", F_PhysicsJointDelete, 1, 1},
};
// The flag can't be told from the name: physics_particle_delete has 1, while the three
// physics_particle_delete_region_ rows have 0. A row moved or copied has to keep its own value.
const BuiltinRow kParticles[] = {
    {"physics_particle_create", F_PhysicsParticleCreate, 8, 1},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1, 1},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3, 0},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4, 0},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1, 0},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2, 0},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2, 0},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4, 1},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9, 1},
    {"physics_particle_count", F_PhysicsParticleCount, 0, 1},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2, 1},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 2, 1},
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12, 1},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2, 1},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3, 1},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, 1},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, 1},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2, 1},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3, 1},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1, 0},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1, 0},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1, 0},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1, 0},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1, 0},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1, 0},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1, 0},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1, 0},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1, 0},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1, 0},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2, 0},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1, 0},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, 0},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, 0},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, 0},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1, 0},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, 0},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, 0},
};
}  // namespace

QD_BUILTIN(F_PhysicsWorldDrawDebug) {
    // The argument is read before the world is looked up, so it is read even when the call ends in
    // the error below.
    const uint32_t flags = BuiltinArgs{args, argc}.Uint();
    CPhysicsWorld* w = PhysicsWorld_Running();
    // A room without physics gives a null world. The report does not end the handler by itself, so
    // the return is needed to keep the null pointer from being used below.
    if (!w) {
        Error_Report(kNoWorld, false);
        return;
    }
    // The sink lives on this stack frame and is passed by reference, so the world may use it
    // during DrawDebug but must not keep it afterwards.
    PrimitiveSink sink;
    w->DrawDebug(flags, sink);
}

QD_BUILTIN(F_PhysicsDrawDebug) {
    // The world is needed here too, although a single object is drawn, because its scale goes into
    // the call below.
    CPhysicsWorld* w = PhysicsWorld_Running();
    if (!w) {
        Error_Report(kNoWorld, false);
        return;
    }
    // An instance without a physics object is no error: the handler draws nothing and reports
    // nothing, unlike the case of no world.
    if (const CPhysicsObject* obj = PhysicsObject_Of(self)) {
        PrimitiveSink sink;
        // The object's drawing takes the reciprocal of the world's scale: a scale of 0.1 gives a
        // factor of 10. The division relies on a scale other than 0. The world's own DrawDebug
        // needs no such argument, as the world holds the scale itself.
        PhysicsObject_DrawDebug(obj, 1.0f / w->scale, sink);
    }
}

// Adds the five tables one after another; the order of the calls and of the rows in each table
// together make the registration order.
void PhysicsFunctions_Register() {
    Function_AddRows(kWorld);
    Function_AddRows(kFixtures);
    Function_AddRows(kBodies);
    Function_AddRows(kJoints);
    Function_AddRows(kParticles);
}
