/*
 * Gives an instance a Box2D body built from its object type's shape settings, then moves it,
 * pushes it and changes its mass. Creation fills a temporary fixture definition, has the world
 * bind it to the instance and deletes the definition again. Shape sizes are multiplied by the
 * world's scale on the way, while the bind offset stays in pixels. Release clears the instance's
 * pointer before deleting the object, whose destructor removes registered joints before the body.
 */
#include "physics/physics_object.h"

#include <cmath>
#include <cstdio>

#include "assets/sprite_table.h"
#include "core/error_report.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
// A non-fatal report naming the instance's object.
void ReportShape(const char* format, const CInstance* inst) {
    const char* name = Object_GetName(inst->object_index);
    char text[512];
    std::snprintf(text, sizeof text, format, name ? name : "<undefined>");
    Error_Report(text, false);
}

// The object type's shape in the definition, in metres, with the bind offset in pixels; false when the
// settings hold no shape Box2D can take (reported), so no body is made.
bool ShapeFromSettings(const CObjectType* type, const CInstance* inst, float scale, CPhysicsFixture* f, float* ox,
                       float* oy) {
    const int32_t count = type->shapePoints ? type->shapePointCount : 0;
    const ObjectShapePoint* pts = type->shapePoints;
    *ox = *oy = 0;
    if (type->shape == 1 || type->shape == 2) {
        // A polygon holds at most 8 points; mirroring on one axis reverses them to keep the winding.
        if (count > 8) {
            ReportShape("Corrupt shape data for %s\n", inst);
            return false;
        }
        f->SetPolygonShape();
        const float sx = scale * inst->image_xscale, sy = scale * inst->image_yscale;
        // Two negative scales amount to a half turn and keep the winding, so only a negative
        // product reverses the order: with scales -1 and 1, points 0,1,2,3 are read as 3,2,1,0.
        const bool mirrored = inst->image_xscale * inst->image_yscale < 0;
        for (int32_t i = 0; i < count; ++i) {
            const ObjectShapePoint& p = pts[mirrored ? count - 1 - i : i];
            f->points.emplace_back(p.x * sx, p.y * sy);
        }
        if (!f->UsablePolygonPoints()) {
            ReportShape("Corrupt shape data for %s\n", inst);
            return false;
        }
        return true;
    }
    if (type->shape == 0) {
        if (count < 2) {
            ReportShape("Corrupt shape data for %s\n", inst);
            return false;
        }
        float k = inst->image_xscale;
        // Unequal scales are reported but not refused: the circle carries on with factor 1 for
        // both radius and offset. The negated test sends a NaN difference this way too.
        if (!(std::fabs(inst->image_xscale - inst->image_yscale) < 0.0001f)) {
            ReportShape("Image scale for physics object using circle collision should not vary across axes: %s\n", inst);
            k = 1;
        }
        // The first point is the centre and the second point's x the radius, in pixels. With
        // centre (16,16), radius 16, world scale 0.1 and image scale 2, the radius is 3.2 metres
        // and the offset (-32,-32) pixels.
        const float radius = pts[1].x * scale * k;
        if (!std::isfinite(radius) || radius <= 0) {
            ReportShape("Corrupt shape data for %s\n", inst);
            return false;
        }
        f->SetCircleShape(radius);
        *ox = -pts[0].x * k;
        *oy = -pts[0].y * k;
        return true;
    }
    return true;  // another kind: no shape, which the bind refuses
}
}  // namespace

void PhysicsObject_CreateBody(CRoom* room, CInstance* inst) {
    const CObjectType* type = inst ? inst->object : nullptr;
    auto* world = room ? room->physicsWorld : nullptr;
    if (!type || !type->usesPhysics || !world || !Sprite_Exists(inst->sprite_index)) return;
    CPhysicsFixture* f = PhysicsFixture_Create();
    float ox = 0, oy = 0;
    if (ShapeFromSettings(type, inst, world->scale, f, &ox, &oy)) {
        f->linearDamping = type->linearDamping;
        f->angularDamping = type->angularDamping;
        f->def.isSensor = type->sensor != 0;
        // Keeps the low 16 bits, as Box2D's group index is a signed 16-bit number: 65535 becomes
        // -1.
        f->def.filter.groupIndex = int16_t(uint16_t(uint32_t(type->collisionGroup)));
        f->def.density = type->density;
        f->def.restitution = type->restitution;
        f->def.friction = type->friction;
        f->awake = type->awake;
        f->kinematic = type->kinematic;
        world->BindFixture(f, inst, ox, oy);
    }
    // The definition only carries settings to the bind, so it goes after a refused shape as well.
    PhysicsFixture_Delete(f->id);
}

void PhysicsObject_RecreateBody(CRoom* room, CInstance* inst) {
    PhysicsObject_Release(inst);
    PhysicsObject_CreateBody(room, inst);
}

CPhysicsObject* PhysicsObject_Of(const CInstance* inst) {
    return inst ? inst->physicsObject : nullptr;
}

void PhysicsObject_Release(CInstance* inst) {
    auto* obj = inst->physicsObject;
    // Cleared before the delete, so a lookup through the instance during the destructor finds
    // null. inst must not be null, but it may have no physics object.
    inst->physicsObject = nullptr;
    delete obj;
}

CPhysicsObject::CPhysicsObject(CPhysicsWorld* w, b2Body* b, int32_t slot, float ox, float oy)
    : world(w), body(b), offsetX(ox), offsetY(oy), previousX(b->GetPosition().x), previousY(b->GetPosition().y),
      categorySlot(slot) {}

CPhysicsObject::~CPhysicsObject() {
    if (!body) return;
    // A deletion may take a gear over the joint with it, so the list is walked afresh after each one.
    for (;;) {
        CPhysicsJoint* entry = nullptr;
        // Box2D destroys a body's joints along with it, which would leave registered entries
        // holding dead pointers, so those are deleted first. Joints without an entry are passed
        // over.
        for (b2JointEdge* e = body->GetJointList(); e && !entry; e = e->next) entry = PhysicsJoint_FindByJoint(e->joint);
        if (!entry) break;
        PhysicsJoint_Delete(world, entry->id);
    }
    world->DestroyBody(this);
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    // The id is used up even when the fixture is not on this body and stays out of the map.
    // fixtureCount is thus the next id, not a live count: two adds, a removal and another add make
    // it 3.
    const int32_t id = fixtureCount++;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (f == fixture) fixtures[id] = fixture;
    return id;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    auto it = fixtures.find(id);
    if (it == fixtures.end()) return false;
    // The world is told while the pointer is still valid, since DestroyFixture frees the fixture.
    world->ForgetFixture(it->second);
    body->DestroyFixture(it->second);
    fixtures.erase(it);
    return true;
}

b2Fixture* CPhysicsObject::Fixture(int32_t id) const {
    auto it = fixtures.find(id);
    return it == fixtures.end() ? nullptr : it->second;
}

float CPhysicsObject::GetFixtureDensity(int32_t id) const {
    const b2Fixture* f = Fixture(id);
    return f ? f->GetDensity() : 0.0f;
}
float CPhysicsObject::GetFixtureFriction(int32_t id) const {
    const b2Fixture* f = Fixture(id);
    return f ? f->GetFriction() : 0.0f;
}
float CPhysicsObject::GetFixtureRestitution(int32_t id) const {
    const b2Fixture* f = Fixture(id);
    return f ? f->GetRestitution() : 0.0f;
}
void CPhysicsObject::SetFixtureDensity(int32_t id, float v) {
    if (b2Fixture* f = Fixture(id)) {
        // Box2D refuses a negative density; the body keeps its mass then.
        Physics_AssertHandler(v >= 0.0f, L"b2IsValid(density) && density >= 0.0f");
        if (!(v >= 0.0f)) return;
        f->SetDensity(v);
        // SetDensity alone leaves the mass unchanged. This recalculation from the fixtures also
        // replaces values set through SetMassProperties.
        body->ResetMassData();
    }
}
void CPhysicsObject::SetFixtureFriction(int32_t id, float v) {
    if (b2Fixture* f = Fixture(id)) f->SetFriction(v);
}
void CPhysicsObject::SetFixtureRestitution(int32_t id, float v) {
    if (b2Fixture* f = Fixture(id)) f->SetRestitution(v);
}

void CPhysicsObject::Wake() { body->SetAwake(true); }

void CPhysicsObject::SetPosition(float x, float y) {
    // SetTransform does not wake a sleeping body, hence the Wake after it.
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    Wake();
}

void CPhysicsObject::SetAngle(float d) {
    body->SetTransform(body->GetPosition(), d * kPhysicsPi / 180.0f);
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    // A static body cannot move, so a non-zero velocity makes it kinematic first. It stays
    // kinematic when a later call sets zero.
    if (vx * vx + vy * vy > 0 && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float d) {
    const float w = d * kPhysicsPi / 180.0f;
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(w);
    Wake();
}

void CPhysicsObject::SetMassProperties(float mass, float cx, float cy, float inertia) {
    b2MassData md;
    md.mass = mass;
    md.center.Set(cx, cy);
    md.I = inertia;
    // Box2D asserts that the inertia about the centre of mass stays positive; such an inertia is refused.
    const float m = mass > 0 ? mass : 1.0f;
    // The inertia is about the body's origin, and Box2D subtracts mass times the squared distance
    // to the centre. With mass 2 and centre (1,0), an inertia of 3 leaves 1 and is taken, while
    // 1.5 leaves -0.5 and is replaced by 0.
    const bool valid = !(inertia > 0) || inertia - m * b2Dot(md.center, md.center) > 0;
    Physics_AssertHandler(valid, L"m_I > 0.0f");
    if (!valid) md.I = 0;
    body->SetMassData(&md);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (body->GetType() == b2_dynamicBody) body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
    if (body->GetType() != b2_dynamicBody) return;
    // The force is only rotated, the point rotated and moved: for a body at (10,0) turned 90
    // degrees, force (1,0) becomes (0,1) and point (1,0) becomes (10,1).
    body->ApplyForce(body->GetWorldVector(b2Vec2(fx, fy)), body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
    if (body->GetType() != b2_dynamicBody) return;
    body->ApplyLinearImpulse(body->GetWorldVector(b2Vec2(ix, iy)), body->GetWorldPoint(b2Vec2(px, py)), true);
}
void CPhysicsObject::ApplyTorque(float torque) {
    if (body->GetType() == b2_dynamicBody) body->ApplyTorque(torque, true);
}
void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (body->GetType() == b2_dynamicBody) body->ApplyAngularImpulse(impulse, true);
}
