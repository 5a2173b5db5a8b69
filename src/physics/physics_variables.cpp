/*
 * Backs the phy_* variables with getters and setters that share one signature, so a single
 * function can register them all by name. Most accessors first gather a context of instance, body
 * and running world: a getter that lacks what it needs reads as undefined, while a setter that
 * lacks the body or a needed world raises a fatal error. Positions and velocities are converted
 * here between room pixels and physics units through the world's scale. The contact variables skip
 * that context and ask the running world, which has answers only while it is dispatching a
 * contact.
 */
#include "physics/physics_variables.h"

#include <cmath>

#include "core/error_report.h"
#include "core/value.h"
#include "core/variable_registry.h"
#include "physics/physics_builtins.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/builtin_variables.h"
#include "world/instance.h"
#include "world/object_type.h"

namespace {
// A body is required in either case; Need::world also requires a running world, because the
// conversion to pixels reads its scale.
enum class Need { body, world, contact };

// What a read or write of a phy_* variable has to work with.
struct PhyContext {
    CInstance* self = nullptr;
    CPhysicsObject* obj = nullptr;
    CPhysicsWorld* world = nullptr;
};

bool SetReal(RValue* out, double v) {
    RValue_SetReal(out, v);
    return true;
}

// A getter's context: false (undefined read) when the body or, for `world` variables, the world is missing.
bool ReadContext(CInstance* self, Need need, PhyContext* c) {
    c->self = Instance_Of(self);
    if (!c->self) return false;
    c->obj = PhysicsObject_Of(c->self);
    c->world = PhysicsWorld_Running();
    // A missing world fails only the variables that need it, so phy_mass still reads without one.
    // Expressions declared with Need::body must therefore not touch c.world, which may be null.
    return c->obj && c->obj->body && (need != Need::world || c->world);
}

// A setter's context: the room's world first (for `world` variables), then the body, each fatal when missing.
bool WriteContext(CInstance* self, Need need, PhyContext* c) {
    c->self = Instance_Of(self);
    if (!c->self) return false;
    c->world = PhysicsWorld_Running();
    if (need == Need::world && !c->world) {
        Error_Fatal("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    c->obj = PhysicsObject_Of(c->self);
    if (!c->obj || !c->obj->body) {
        // The name can be null, and passing null to %s is undefined, hence the fallback text
        // below.
        const char* name = Object_GetName(c->self->object_index);
        Error_Fatal("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                    name ? name : "<undefined>");
        return false;
    }
    return true;
}

float Number(const RValue* v) { return float(Variable_Number(v)); }
// Turns a velocity per second into a speed per step: at 60 steps a second, 120 pixels a second is
// 2 pixels a step.
float StepRate() { return float(Physics_StepsPerSecond()); }

// Expr is evaluated after the context check with `c` and `body` in scope, so it may use the body
// freely, and c.world when NeedKind is world. A failed check still returns true, because the read
// itself succeeds with undefined. The void cast silences the unused warning for expressions that
// ignore `body`.
#define PHY_GETTER(Name, NeedKind, Expr)                        \
    bool Name(CInstance* self, int32_t, RValue* out) {          \
        PhyContext c;                                           \
        if (!ReadContext(self, Need::NeedKind, &c)) {           \
            RValue_SetUndefined(out);                           \
            return true;                                        \
        }                                                       \
        b2Body* body = c.obj->body;                             \
        (void)body;                                             \
        return SetReal(out, (Expr));                            \
    }
// Stmt sees `c`, `body` and the new value as the float `n`. A false return means that nothing was
// written.
#define PHY_SETTER(Name, NeedKind, Stmt)                        \
    bool Name(CInstance* self, int32_t, RValue* v) {            \
        PhyContext c;                                           \
        if (!WriteContext(self, Need::NeedKind, &c)) return false; \
        b2Body* body = c.obj->body;                             \
        const float n = Number(v);                              \
        (void)body;                                             \
        Stmt;                                                   \
        return true;                                            \
    }

// Box2D angles are radians, so half of pi reads as 90. The sign is kept, unlike image_angle, which
// runs the other way.
PHY_GETTER(GetRotation, body, body->GetAngle() * 180.0f / kPhysicsPi)
PHY_SETTER(SetRotation, body, c.obj->SetAngle(n))

// One axis (0 x, 1 y) of a body's position or linear velocity in room units: a velocity a second, a speed a
// step. A write keeps the other axis.
enum class BodyVector { position, velocity, speed };
// Velocity and speed come from the same Box2D vector; only the scaling done by the callers
// differs.
template <BodyVector V>
b2Vec2 VectorOf(const b2Body* body) {
    return V == BodyVector::position ? body->GetPosition() : body->GetLinearVelocity();
}
// With a scale of 0.1, a body velocity of 12 reads as 120 pixels a second, and as a speed of 2 at
// 60 steps a second.
template <BodyVector V, int Axis>
float ReadAxis(const PhyContext& c, const b2Body* body) {
    const b2Vec2 now = VectorOf<V>(body);
    const float v = (Axis ? now.y : now.x) / c.world->scale;
    return V == BodyVector::speed ? v / StepRate() : v;
}
// The inverse of ReadAxis: a speed of 2 at scale 0.1 and 60 steps a second becomes 2 * 0.1 * 60 =
// 12 in physics units.
template <BodyVector V, int Axis>
void WriteAxis(const PhyContext& c, const b2Body* body, float n) {
    // Starting from the body's present vector is what lets the untouched axis go back unchanged.
    b2Vec2 now = VectorOf<V>(body);
    (Axis ? now.y : now.x) = V == BodyVector::speed ? n * c.world->scale * StepRate() : n * c.world->scale;
    // Both values are already in physics units here, so they are passed on without further
    // scaling.
    if (V == BodyVector::position) c.obj->SetPosition(now.x, now.y);
    else c.obj->SetLinearVelocity(now.x, now.y);
}
// The macro body becomes a function template under this line. The extra parentheses around the
// expression keep the comma in <V, Axis> from splitting the macro's arguments.
template <BodyVector V, int Axis>
PHY_GETTER(GetAxis, world, (ReadAxis<V, Axis>(c, body)))
template <BodyVector V, int Axis>
PHY_SETTER(SetAxis, world, (WriteAxis<V, Axis>(c, body, n)))

PHY_GETTER(GetAngularVelocity, body, body->GetAngularVelocity() * 180.0f / kPhysicsPi)
PHY_SETTER(SetAngularVelocity, body, c.obj->SetAngularVelocity(n))
PHY_GETTER(GetAngularDamping, body, body->GetAngularDamping())
PHY_GETTER(GetLinearDamping, body, body->GetLinearDamping())
// Box2D asserts on a negative damping: it is reported in debug mode and the body keeps its damping.
PHY_SETTER(SetAngularDamping, body, {
    Physics_AssertHandler(std::isfinite(n) && n >= 0, L"b2IsValid(angularDamping) && angularDamping >= 0.0f");
    if (std::isfinite(n) && n >= 0) body->SetAngularDamping(n);
})
PHY_SETTER(SetLinearDamping, body, {
    Physics_AssertHandler(std::isfinite(n) && n >= 0, L"b2IsValid(linearDamping) && linearDamping >= 0.0f");
    if (std::isfinite(n) && n >= 0) body->SetLinearDamping(n);
})
PHY_GETTER(GetBullet, body, body->IsBullet() ? 1 : 0)
PHY_SETTER(SetBullet, body, body->SetBullet(n > 0.5f))
PHY_GETTER(GetFixedRotation, body, body->IsFixedRotation() ? 1 : 0)
PHY_SETTER(SetFixedRotation, body, body->SetFixedRotation(n > 0.5f))
PHY_GETTER(GetActive, body, body->IsEnabled() ? 1 : 0)
PHY_SETTER(SetActive, body, body->SetEnabled(n > 0.5f))
PHY_GETTER(GetMass, body, body->GetMass())
PHY_GETTER(GetInertia, body, body->GetInertia())
PHY_GETTER(GetComX, world, body->GetWorldCenter().x / c.world->scale)
PHY_GETTER(GetComY, world, body->GetWorldCenter().y / c.world->scale)
PHY_GETTER(GetSpeed, world, [&] {
    // Each component is brought to pixels a step before the length is taken, so axis speeds of 3
    // and 4 read as 5.
    const float vx = body->GetLinearVelocity().x / c.world->scale / StepRate();
    const float vy = body->GetLinearVelocity().y / c.world->scale / StepRate();
    return std::sqrt(vx * vx + vy * vy);
}())
PHY_GETTER(GetDynamic, body, body->GetType() == b2_dynamicBody ? 1 : 0)
PHY_GETTER(GetKinematic, body, body->GetType() == b2_kinematicBody ? 1 : 0)
PHY_GETTER(GetSleeping, body, body->IsAwake() ? 0 : 1)
PHY_GETTER(GetPreviousX, world, c.obj->previousX / c.world->scale)
PHY_GETTER(GetPreviousY, world, c.obj->previousY / c.world->scale)
#undef PHY_GETTER
#undef PHY_SETTER

// The contact variables ask the running room's world whatever the instance holds; nothing is written when
// there is no such point.
bool GetCollisionPoints(CInstance* self, int32_t, RValue* out) {
    self = Instance_Of(self);
    const CPhysicsWorld* w = PhysicsWorld_Running();
    if (self && w) SetReal(out, w->GetCollisionPointCount(self));
    // The result tells only whether the instance was found. Outside a contact the read still
    // succeeds, with a count of 0.
    return self != nullptr;
}
// The index counts points across all manifolds of the contact being dispatched. Both components
// are fetched and Axis picks one; points arrive in pixels, normals unscaled.
template <bool Normal, int Axis>
bool GetContactVector(CInstance* self, int32_t index, RValue* out) {
    self = Instance_Of(self);
    const CPhysicsWorld* w = PhysicsWorld_Running();
    float x = 0, y = 0;
    if (self && w && (Normal ? w->GetCollisionNormal(self, index, &x, &y) : w->GetCollisionPoint(self, index, &x, &y)))
        SetReal(out, Axis ? y : x);
    return self != nullptr;
}
}  // namespace

// Values that are only reported, such as mass, centre of mass, previous position and the contact
// data, are registered with a null setter. The speed and velocity names share one template and
// differ only in its arguments.
void Physics_SetVariableAccessors() {
    auto set = BuiltinVariable_SetAccessors;
    set("phy_rotation", GetRotation, SetRotation);
    set("phy_position_x", GetAxis<BodyVector::position, 0>, SetAxis<BodyVector::position, 0>);
    set("phy_position_y", GetAxis<BodyVector::position, 1>, SetAxis<BodyVector::position, 1>);
    set("phy_angular_velocity", GetAngularVelocity, SetAngularVelocity);
    set("phy_linear_velocity_x", GetAxis<BodyVector::velocity, 0>, SetAxis<BodyVector::velocity, 0>);
    set("phy_linear_velocity_y", GetAxis<BodyVector::velocity, 1>, SetAxis<BodyVector::velocity, 1>);
    set("phy_speed_x", GetAxis<BodyVector::speed, 0>, SetAxis<BodyVector::speed, 0>);
    set("phy_speed_y", GetAxis<BodyVector::speed, 1>, SetAxis<BodyVector::speed, 1>);
    set("phy_angular_damping", GetAngularDamping, SetAngularDamping);
    set("phy_linear_damping", GetLinearDamping, SetLinearDamping);
    set("phy_bullet", GetBullet, SetBullet);
    set("phy_fixed_rotation", GetFixedRotation, SetFixedRotation);
    set("phy_active", GetActive, SetActive);
    set("phy_mass", GetMass, nullptr);
    set("phy_inertia", GetInertia, nullptr);
    set("phy_com_x", GetComX, nullptr);
    set("phy_com_y", GetComY, nullptr);
    set("phy_speed", GetSpeed, nullptr);
    set("phy_dynamic", GetDynamic, nullptr);
    set("phy_kinematic", GetKinematic, nullptr);
    set("phy_sleeping", GetSleeping, nullptr);
    set("phy_position_xprevious", GetPreviousX, nullptr);
    set("phy_position_yprevious", GetPreviousY, nullptr);
    set("phy_collision_points", GetCollisionPoints, nullptr);
    set("phy_collision_x", GetContactVector<false, 0>, nullptr);
    set("phy_collision_y", GetContactVector<false, 1>, nullptr);
    set("phy_col_normal_x", GetContactVector<true, 0>, nullptr);
    set("phy_col_normal_y", GetContactVector<true, 1>, nullptr);
}
