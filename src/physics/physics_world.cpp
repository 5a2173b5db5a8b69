/*
 * Runs a room's Box2D world and carries data between it and the room's instances. An update steps
 * the simulation, copies the bodies' places back to their instances, and only then turns the
 * contacts gathered while stepping into events, because handlers may destroy bodies and Box2D
 * forbids that during a step. A body finds its instance through its user data and the instance
 * finds its body through physicsObject, so the two links have to be kept in agreement. Fixtures
 * carry category and mask bits in their user data, handed out from 32 slots and read by the
 * contact filter.
 */
#include "physics/physics_world.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/path_follow.h"
#include "world/room.h"
#include "core/fresh_state.h"

namespace {

struct AssertState {
    // While this is false, failed conditions pass without a report.
    bool installed = false;
    std::string text;  // emptied by the installer; nothing fills it
};
AssertState g_Assert;

// BindFixture stores the instance pointer in the body's user data. A body created without one
// yields null, so callers test the result. The const_cast only serves the accessor; nothing is
// written.
CInstance* InstanceOf(const b2Body* body) {
    return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

uint32_t ColourByte(float c) { return uint32_t(int32_t(c * 256.0f)) & 0xFFu; }

// Box2D's world drawing turned into the sink's primitives, in pixels.
class DebugRenderer : public b2Draw {
public:
    // k is pixels per physics unit, the reciprocal of the scale: a scale of 0.1 gives 10.
    DebugRenderer(PhysicsDebugSink& s, float scale) : sink(s), k(1.0f / scale) {}
    // Red goes in the lowest byte, green in the next and blue in the third.
    void Colour(const b2Color& c) { sink.SetColour(ColourByte(c.r) | ColourByte(c.g) << 8 | ColourByte(c.b) << 16); }
    void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
        Colour(c);
        for (int32 i = 0; i < n; ++i) {
            const b2Vec2& a = v[i];
            // The modulo closes the outline: with four vertices, the last edge runs from vertex 3
            // back to vertex 0.
            const b2Vec2& b = v[(i + 1) % n];
            sink.Line(a.x * k, a.y * k, b.x * k, b.y * k);
        }
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
        Colour(c);
        // A fan around vertex 0, which fills the shape because Box2D polygons are convex. Four
        // vertices give triangles 0-1-2 and 0-2-3; fewer than three give none.
        for (int32 i = 1; i + 1 < n; ++i)
            sink.Triangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k);
    }
    void DrawCircle(const b2Vec2& p, float r, const b2Color& c) override {
        Colour(c);
        // The sink takes the ellipse's bounding box; the last argument is true for an outline and
        // false for a filled shape.
        sink.Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
    }
    void DrawSolidCircle(const b2Vec2& p, float r, const b2Vec2&, const b2Color& c) override {
        Colour(c);
        sink.Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, false);
    }
    void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& c) override {
        Colour(c);
        sink.Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
    void DrawTransform(const b2Transform& xf) override {
        const b2Vec2 p = xf.p;
        // The axes are 0.4 physics units long, so they grow with the zoom given by k. X is drawn
        // in red and Y in blue.
        const b2Vec2 ax = p + 0.4f * xf.q.GetXAxis();
        const b2Vec2 ay = p + 0.4f * xf.q.GetYAxis();
        sink.SetColour(255);
        sink.Line(p.x * k, p.y * k, ax.x * k, ax.y * k);
        sink.SetColour(0xFF0000);
        sink.Line(p.x * k, p.y * k, ay.x * k, ay.y * k);
    }
    // Box2D 2.4 draws points too; a point of `size` pixels is a filled circle.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& c) override {
        Colour(c);
        // The size is already in pixels, so the half-width is applied after the centre has been
        // scaled.
        const float h = size * 0.5f;
        sink.Ellipse(p.x * k - h, p.y * k - h, p.x * k + h, p.y * k + h, false);
    }

private:
    PhysicsDebugSink& sink;
    float k;
};

// The caller's bits don't line up with Box2D's beyond shapes and joints: 4 means centre of mass
// here but bounding boxes in Box2D, so they can't be passed straight through. A value of 5 gives
// shapes and centres of mass; bits not listed are dropped.
uint32_t LibraryDrawFlags(uint32_t flags) {
    uint32_t out = 0;
    if (flags & 1) out |= b2Draw::e_shapeBit;
    if (flags & 2) out |= b2Draw::e_jointBit;
    if (flags & 4) out |= b2Draw::e_centerOfMassBit;
    if (flags & 8) out |= b2Draw::e_aabbBit;
    if (flags & 64) out |= b2Draw::e_pairBit;
    return out;
}
}  // namespace

// ---------------------------------------------------------------- assertion reports

void Physics_SetAssertHandler() {
    g_Assert.installed = true;
    g_Assert.text.clear();
}

// Reporting doesn't stop the caller, which goes on with the same value. Callers therefore also
// have to guard the value themselves, as BindFixture does with damping.
void Physics_AssertHandler(bool condition, const wchar_t* expression) {
    if (condition || !g_Assert.installed) return;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%ls %s", expression, g_Assert.text.c_str());
    Error_Report(buffer, false);
}

void Physics_ResetAssertHandler() { State_MakeFresh(&g_Assert); }

// ---------------------------------------------------------------- the world

CPhysicsWorld::CPhysicsWorld(float s, int32_t speed)
    : scale(s), updateSpeed(speed), world(std::make_unique<b2World>(b2Vec2(0.0f, 10.0f))) {
    // Box2D keeps bare pointers to these two members, so the Box2D world must be gone before they
    // are.
    world->SetContactListener(&listener);
    world->SetContactFilter(&filter);
}

// Instances let go first, then the remaining registered joints, and the Box2D world last, since
// the first two steps still work on its lists.
CPhysicsWorld::~CPhysicsWorld() {
    // Destroying a touching body makes Box2D call the listener, so it is detached before anything
    // is torn down.
    world->SetContactListener(nullptr);
    // Every body that is an instance's lets go of its instance (its joints through the registry).
    for (b2Body* b = world->GetBodyList(); b;) {
        // Taken before the release, which may destroy b and with it the link to the next body.
        b2Body* next = b->GetNext();
        if (CInstance* inst = InstanceOf(b); inst && inst->physicsObject) PhysicsObject_Release(inst);
        b = next;
    }
    // The joint list is searched from its head after each deletion, because a deleted joint can't
    // be used to go on. The loop ends only because deleting drops the joint's registry entry;
    // joints without an entry are left to the Box2D world.
    for (;;) {
        CPhysicsJoint* entry = nullptr;
        for (b2Joint* j = world->GetJointList(); j && !entry; j = j->GetNext()) entry = PhysicsJoint_FindByJoint(j);
        if (!entry) break;
        PhysicsJoint_Delete(this, entry->id);
    }
    // Done by hand so that the world goes while the filter it points to still exists.
    world.reset();
}

void CPhysicsWorld::SetGravity(float x, float y) {
    world->SetGravity(b2Vec2(x, y));
    // A sleeping body ignores gravity until it is woken, so a new pull has to wake the dynamic
    // ones. Zero gravity pulls on nothing, and sleepers are left alone.
    if (x == 0 && y == 0) return;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

// Simulates one room step, where `steps` is the room's steps a second and updateSpeed the physics
// steps a second. With 90 and 60, `remaining` starts at 1.5: one step of 1/90 s and one of half
// that make 1/60 s in all. With 60 and 30 there are two full steps.
void CPhysicsWorld::Update(int32_t steps, bool onPath) {
    if (steps <= 0) return;
    // Paths move on even while physics is paused, and before the previous positions are stored, so
    // those already include the path's movement.
    if (onPath) AdvancePaths();
    if (paused) return;
    StorePreviousPositions();
    float remaining = float(updateSpeed) / float(steps);
    const float dt = 1.0f / float(updateSpeed);
    while (remaining > 0) {
        // The last pass takes whatever fraction is left, which keeps the simulated time equal to
        // the length of the room step.
        const float stepDt = remaining > 1 ? dt : remaining * dt;
        world->Step(stepDt, iterations, iterations);
        particles.Step(stepDt);
        remaining -= 1;
    }
    // Groups the steps removed (their particles all gone) leave their slots.
    particleGroups.Forget(particles.TakeDestroyedGroups());
    world->ClearForces();
    // Instances are brought up to date before the contact events, so handlers see where the bodies
    // ended up.
    CopyBodiesToInstances();
    DispatchContacts();
}

void CPhysicsWorld::AdvancePaths() {
    CRoom* room = Room_Running();
    if (!room) return;
    for (CInstance* inst = room->activeInstances.first; inst;) {
        // Read ahead, because the event performed below may take the instance out of the list.
        CInstance* next = inst->listNext;
        if (inst->path_index >= 0) {
            auto* obj = inst->physicsObject;
            if (Instance_AdvancePath(inst)) Event_Perform(inst, inst, 7, 8);
            // Read again after the event, whose handler may have removed or replaced the physics
            // object.
            obj = inst->physicsObject;
            // A static or kinematic body is carried along the path. A dynamic one is left to the
            // simulation, which will overwrite the instance's position afterwards.
            if (obj && obj->body->GetType() != b2_dynamicBody) obj->SetPosition(inst->x * scale, inst->y * scale);
        }
        inst = next;
    }
}

void CPhysicsWorld::StorePreviousPositions() {
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        if (!inst || !inst->physicsObject) continue;
        auto* obj = inst->physicsObject;
        // Kept in physics units; the phy_position_xprevious and phy_position_yprevious getters
        // divide by the scale.
        obj->previousX = b->GetPosition().x;
        obj->previousY = b->GetPosition().y;
    }
}

void CPhysicsWorld::CopyBodiesToInstances() {
    const float k = 1.0f / scale;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        if (!inst || !inst->physicsObject) continue;
        const auto* obj = inst->physicsObject;
        const float a = b->GetAngle();
        float rx = obj->offsetX, ry = obj->offsetY;
        // The offset is held in pixels in the body's own frame, so it turns with the body: (10, 0)
        // at an angle of half pi becomes (0, 10). Without an offset the sine and cosine are
        // skipped.
        if (rx != 0 || ry != 0) {
            const float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
            rx = obj->offsetX * c - obj->offsetY * s;
            ry = obj->offsetX * s + obj->offsetY * c;
        }
        inst->x = b->GetPosition().x * k + rx;
        inst->y = b->GetPosition().y * k + ry;
        // image_angle is in degrees and turns the opposite way to the body, so half pi becomes
        // -90. BindFixture applies the reverse.
        inst->SetImageAngle(a * -180.0f / kPhysicsPi);
        // x and y are assigned directly, so the instance's box has to be marked out of date by
        // hand.
        inst->MarkBoxDirty();
    }
}

void CPhysicsWorld::DrawDebug(uint32_t flags, PhysicsDebugSink& sink) {
    DebugRenderer renderer(sink, scale);
    renderer.SetFlags(LibraryDrawFlags(flags));
    world->SetDebugDraw(&renderer);
    world->DebugDraw();
    // The renderer lives on the stack, so the world must not keep its address past this call.
    world->SetDebugDraw(nullptr);
    // The particles go with the shapes, each outlined in its own colour.
    if (flags & 1) {
        // The radius is in physics units like the positions, so k is applied to both.
        const float k = 1.0f / scale, r = particles.Radius();
        for (int32_t i = 0; i < particles.Count(); ++i) {
            const PhysicsParticleColour c = particles.Colour(i);
            const b2Vec2 p = particles.Position(i);
            sink.SetColour(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
            sink.Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
        }
    }
}

// ---------------------------------------------------------------- bodies and categories

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* def, CInstance* inst, float ox, float oy) {
    // The first fixture bound to an instance creates its body; later ones join that body. Returns
    // the fixture's id within the physics object, or -1 when the definition has no shape, in which
    // case nothing is created.
    if (!def->FinishShape(inst)) {
        const char* name = Object_GetName(inst->object_index);
        char text[512];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", name ? name : "<undefined>");
        Error_Show(text, true);
        return -1;
    }
    const int32_t slot = AssignCollisionCategory(inst->object_index);
    // Without a slot both sets of bits are zero, so the filter refuses every pair for this fixture
    // unless a shared positive group index overrides it.
    def->categoryBits = slot >= 0 ? categories[slot].categoryBits : 0;
    def->maskBits = slot >= 0 ? categories[slot].maskBits : 0;
    // A copy, so the stored definition never holds the shape pointer. Box2D clones the shape in
    // CreateFixture, and def goes on owning the original.
    b2FixtureDef fd = def->def;
    fd.shape = def->shape.get();
    fd.userData.pointer = PhysicsFilter_Pack(def->categoryBits, def->maskBits);
    // Density is tested first, so a positive density makes the body dynamic even when the
    // kinematic flag is set.
    const b2BodyType type = def->def.density > 0 ? b2_dynamicBody : def->kinematic ? b2_kinematicBody : b2_staticBody;

    if (auto* obj = inst->physicsObject) {
        // The type follows the new fixture only while the body has none, so later fixtures can't
        // change the type the first one chose.
        if (!obj->body->GetFixtureList()) obj->body->SetType(type);
        return obj->AddFixture(obj->body->CreateFixture(&fd));
    }
    const float a = inst->image_angle * -kPhysicsPi / 180.0f;
    float rx = 0, ry = 0;
    // The body's origin lies away from the instance by the rotated offset, and
    // CopyBodiesToInstances adds it back. At x 100 with offset 10, angle 0 and scale 0.1, the body
    // goes to 9, which copies back as 90 + 10 = 100.
    if (ox != 0 || oy != 0) {
        rx = ox * std::cos(a) - oy * std::sin(a);
        ry = ox * std::sin(a) + oy * std::cos(a);
    }
    b2BodyDef bd;
    bd.type = type;
    bd.position.Set((inst->x - rx) * scale, (inst->y - ry) * scale);
    bd.angle = a;
    Physics_AssertHandler(std::isfinite(def->linearDamping) && def->linearDamping >= 0.0f,
                          L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f");
    Physics_AssertHandler(std::isfinite(def->angularDamping) && def->angularDamping >= 0.0f,
                          L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f");
    // A negative, infinite or NaN damping becomes zero, since Box2D asserts on such values when it
    // creates the body.
    bd.linearDamping = std::isfinite(def->linearDamping) && def->linearDamping > 0 ? def->linearDamping : 0.0f;
    bd.angularDamping = std::isfinite(def->angularDamping) && def->angularDamping > 0 ? def->angularDamping : 0.0f;
    bd.awake = def->awake != 0;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(inst);
    b2Body* body = world->CreateBody(&bd);
    b2Fixture* fixture = body->CreateFixture(&fd);
    auto* obj = new CPhysicsObject(this, body, slot, ox, oy);
    // Has to be set before RefreshFilters, which reaches the category slot through the instance.
    inst->physicsObject = obj;
    const int32_t id = obj->AddFixture(fixture);
    // Assigning the category may have widened the masks of other slots, while fixtures already in
    // the world still hold the old bits.
    RefreshFilters();
    return id;
}

// Slot i owns bit i, so slot 3 stands for category 8, and an owner of -1 marks it free. The whole
// table is searched for the object before a free slot is taken, so that one object can't claim
// two. Returns -1 when all 32 are taken.
int32_t CPhysicsWorld::GetCollisionCategory(int32_t object) {
    for (int32_t i = 0; i < 32; ++i)
        if (categories[i].owner == object) return i;
    for (int32_t i = 0; i < 32; ++i) {
        if (categories[i].owner != -1) continue;
        categories[i] = CollisionCategorySlot{object, 1u << i, 0};
        return i;
    }
    const char* name = Object_GetName(object);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                  "overheads where possible.",
                  name ? name : "<undefined>");
    Error_Report(text, false);
    return -1;
}

// Finds or claims the slot for an object and links it with the slots of its collision partners. An
// object with no partners returns -1 and uses up no slot.
int32_t CPhysicsWorld::AssignCollisionCategory(int32_t object) {
    const ObjectListsState& lists = ObjectLists_State();
    std::vector<int32_t> partners;
    for (int32_t i = 0; i < lists.pairCount; ++i) {
        const CollisionPair& p = lists.pairs[i];
        int32_t partner;
        if (p.a == object) partner = p.b;
        else if (p.b == object) partner = p.a;
        else continue;
        if (partner != -1) partners.push_back(partner);
    }
    if (partners.empty()) return -1;
    // The slot may belong to an ancestor, so that related objects share one of the 32.
    const int32_t owner = FindCategoryOwner(object, int32_t(partners.size()));
    const int32_t slot = GetCollisionCategory(owner);
    if (slot < 0) return -1;
    // Only partners that already own a slot can be linked now; one that claims its slot later
    // makes the link from its side. Both masks are widened because the filter wants both to agree:
    // slots 0 and 1 gain mask bits 2 and 1.
    for (int32_t p : partners)
        for (int32_t s = 0; s < 32; ++s) {
            if (categories[s].owner != p) continue;
            categories[slot].maskBits |= categories[s].categoryBits;
            categories[s].maskBits |= categories[slot].categoryBits;
        }
    return slot;
}

// Climbs the parent chain while each parent has the same number of collision pairs. An object with
// 3 pairs, whose parent has 3 and grandparent 2, uses the parent's slot.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t object, int32_t pairCount) {
    const ObjectListsState& lists = ObjectLists_State();
    int32_t current = object;
    for (;;) {
        const CObjectType* type = Object_Get(current);
        const int32_t parent = type ? type->parentIndex : -1;
        if (parent < 0 || !Object_Exists(parent)) break;
        int32_t count = 0;
        for (int32_t i = 0; i < lists.pairCount; ++i) {
            const CollisionPair& p = lists.pairs[i];
            // Pairs with -1 on the other side are left out, as AssignCollisionCategory does, so
            // that the two counts are comparable.
            if ((p.a == parent && p.b != -1) || (p.b == parent && p.a != -1)) ++count;
        }
        if (count != pairCount) break;
        current = parent;
    }
    return current;
}

void CPhysicsWorld::RefreshFilters() {
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        const auto* obj = inst ? inst->physicsObject : nullptr;
        if (!obj || obj->categorySlot < 0) continue;
        const CollisionCategorySlot& s = categories[obj->categorySlot];
        const uintptr_t packed = PhysicsFilter_Pack(s.categoryBits, s.maskBits);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            if (f->GetUserData().pointer == packed) continue;  // nothing to re-test
            // The filter reads the fixture's copy of the bits, so it has to be updated before
            // Refilter makes Box2D test the pairs again.
            f->GetUserData().pointer = packed;
            f->Refilter();
        }
    }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* obj) {
    if (!obj->body) return;
    // Contact records hold bare fixture pointers, so they are cleared before Box2D frees the
    // fixtures.
    for (b2Fixture* f = obj->body->GetFixtureList(); f; f = f->GetNext()) contacts.ForgetFixture(f);
    world->DestroyBody(obj->body);
    // Clearing the pointer turns a second call into a no-op.
    obj->body = nullptr;
}

// Tests whether inst's fixtures would touch the other's if inst stood at the given place, without
// moving either. Position is in physics units and angle in radians, since they go straight into a
// Box2D transform.
bool CPhysicsWorld::TestOverlap(CInstance* inst, CInstance* other, float x, float y, float angle) {
    const auto* a = inst->physicsObject;
    const auto* b = other->physicsObject;
    if (!a || !b || !a->body || !b->body) return false;
    b2Transform xf;
    xf.p.Set(x, y);
    xf.q.s = float(std::sin(double(angle)));
    xf.q.c = float(std::cos(double(angle)));
    for (b2Fixture* f = a->body->GetFixtureList(); f; f = f->GetNext())
        for (b2Fixture* g = b->body->GetFixtureList(); g; g = g->GetNext())
            if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, xf, b->body->GetTransform())) return true;
    return false;
}

// ---------------------------------------------------------------- contacts

bool CPhysicsWorld::ContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const int16 ga = a->GetFilterData().groupIndex, gb = b->GetFilterData().groupIndex;
    // A shared non-zero group overrides the bits: 2 and 2 collide, -1 and -1 don't. Groups 1 and 2
    // differ, so the masks decide.
    if (ga == gb && ga != 0) return ga > 0;
    return (PhysicsFilter_Mask(a) & PhysicsFilter_Category(b)) != 0 &&
           (PhysicsFilter_Mask(b) & PhysicsFilter_Category(a)) != 0;
}

void CPhysicsWorld::ContactListener::BeginContact(b2Contact* contact) {
    // Sensors are never solved and so get no PostSolve; their contact is recorded once, when it
    // begins. Solid contacts are recorded each time they are solved.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) owner->PushContact(contact);
}

void CPhysicsWorld::ContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    owner->PushContact(contact);
}

namespace {
uint64_t PairHash(const b2Fixture* a, const b2Fixture* b) {
    // (A, B) and (B, A) are one pair.
    const uint64_t lo = uint64_t(uintptr_t(a < b ? a : b)), hi = uint64_t(uintptr_t(a < b ? b : a));
    const uint64_t h = (lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full);
    // Find takes the slot from the low bits and the tag from the high ones, so the high bits are
    // folded down to spread the slots better.
    return h ^ (h >> 29);
}
}  // namespace

// Probes slot by slot and returns either the pair's slot or the unused one where it belongs; the
// caller tells them apart by the stamp. The index must not be empty, its size must be a power of
// two for the mask to work, and a free slot must exist or the search wouldn't end.
size_t PhysicsContactStack::Find(const b2Fixture* a, const b2Fixture* b, uint64_t hash) const {
    const size_t mask = index.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const IndexSlot& slot = index[i];
        if (slot.stamp != stamp) return i;
        // The tag rules out most mismatches without a look at the record.
        if (slot.tag != uint32_t(hash >> 32)) continue;
        const SPhysicsContact& r = records[size_t(slot.record)];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) return i;
    }
}

// Raising the stamp makes all slots stale at once, with no sweep. When it wraps to 0, the slots
// are reset and counting restarts at 1, so that an old stamp can't pass for a current one.
void PhysicsContactStack::ClearIndex() {
    if (++stamp != 0) return;
    for (IndexSlot& slot : index) slot.stamp = 0;
    stamp = 1;
}

void PhysicsContactStack::Reindex(size_t slots) {
    if (slots != index.size()) index.assign(slots, IndexSlot{});
    ClearIndex();
    for (int32_t i = 0; i < count; ++i) {
        const SPhysicsContact& r = records[size_t(i)];
        // A record that has lost a fixture stays on the stack but can't be found by pair any more.
        if (!r.fixtureA || !r.fixtureB) continue;
        const uint64_t hash = PairHash(r.fixtureA, r.fixtureB);
        IndexSlot& slot = index[Find(r.fixtureA, r.fixtureB, hash)];
        if (slot.stamp == stamp) continue;  // a pair already indexed keeps its first record
        slot = IndexSlot{stamp, uint32_t(hash >> 32), i};
    }
}

// Gathers the contacts of one fixture pair into one record of up to 8 manifolds, so several
// physics steps in one update lead to one dispatch for the pair. With 64 slots, the 33rd record
// makes the index grow to 128.
void PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // At most half the slots in use, so that a miss ends soon.
    if (size_t(count + 1) * 2 > index.size()) Reindex(index.empty() ? 64 : index.size() * 2);
    const uint64_t hash = PairHash(a, b);
    IndexSlot& slot = index[Find(a, b, hash)];
    SPhysicsContact* r;
    if (slot.stamp == stamp) {
        r = &records[size_t(slot.record)];
        if (r->manifoldCount >= 8) {
            DebugConsole()->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
    } else {
        // Doubling relies on the array never being empty. Growing may move the records, so r is
        // taken only afterwards.
        if (count == int32_t(records.size())) records.resize(records.size() * 2);
        slot = IndexSlot{stamp, uint32_t(hash >> 32), count};
        // Only the first manifoldCount reports of a record are read: the rest keep what a former record left.
        r = &records[size_t(count++)];
        r->manifoldCount = 0;
        r->fixtureA = a;
        r->fixtureB = b;
    }
    SPhysicsContact::Report& report = r->reports[r->manifoldCount++];
    // Copied at once, because the contact belongs to Box2D, which changes it in later steps and
    // may free it.
    report.manifold = *contact->GetManifold();
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    report.normal = wm.normal;
    report.points[0] = wm.points[0];
    report.points[1] = wm.points[1];
}

// Hands out the newest record first. The record isn't erased, so the pointer stays usable until a
// later Push reuses or moves it.
SPhysicsContact* PhysicsContactStack::Pop() {
    if (count == 0) return nullptr;
    // Once the stack is empty the index is cleared, or the next pair pushed could match a record
    // already handed out.
    if (--count == 0) ClearIndex();
    return &records[size_t(count)];
}

void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture) {
    // Goes through the whole array and not just the first `count` records: the one being
    // dispatched has already been popped and lies beyond that range.
    for (SPhysicsContact& r : records) {
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
    // Records naming it no longer match any pair; the ones left are indexed again.
    if (!index.empty()) Reindex(index.size());
}

void CPhysicsWorld::DispatchContacts() {
    // A record's fixtures are read again before each event: the first event may destroy a body, which
    // clears its fixtures from the records.
    auto instanceOf = [](const b2Fixture* f) { return f ? InstanceOf(f->GetBody()) : nullptr; };
    // Each record gives up to two events, one for either instance with the other as partner. The
    // second is dropped if the first one's handler destroyed a body.
    while (SPhysicsContact* r = contacts.Pop()) {
        CInstance* a = instanceOf(r->fixtureA);
        CInstance* b = instanceOf(r->fixtureB);
        if (!r->fixtureA || !r->fixtureB || !a || !b) continue;
        // Set around the events so that the contact variables can answer, and cleared afterwards
        // so that they find nothing outside them.
        currentContact = r;
        Event_Perform(a, b, 4, b->object_index);
        a = instanceOf(r->fixtureA);
        b = instanceOf(r->fixtureB);
        if (a && b) Event_Perform(b, a, 4, a->object_index);
        currentContact = nullptr;
    }
}

// True only for the two instances of the current contact, and false for both once a handler has
// destroyed either body.
bool CPhysicsWorld::Dispatching(const CInstance* inst) const {
    if (!currentContact || !currentContact->fixtureA || !currentContact->fixtureB) return false;
    return InstanceOf(currentContact->fixtureA->GetBody()) == inst ||
           InstanceOf(currentContact->fixtureB->GetBody()) == inst;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* inst) const {
    if (!Dispatching(inst)) return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < currentContact->manifoldCount; ++m) total += currentContact->reports[m].manifold.pointCount;
    return total;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* inst, int32_t index, float* x, float* y) const {
    if (!Dispatching(inst) || index < 0) return false;
    // The index runs on from one manifold to the next: with manifolds of 2 and 1 points, index 2
    // leaves 0 after the first and picks the second's only point.
    int32_t n = index;
    for (int32_t m = 0; m < currentContact->manifoldCount; ++m) {
        const int32_t count = currentContact->reports[m].manifold.pointCount;
        if (n < count) {
            *x = currentContact->reports[m].points[n].x * (1.0f / scale);
            *y = currentContact->reports[m].points[n].y * (1.0f / scale);
            return true;
        }
        n -= count;
    }
    return false;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* inst, int32_t index, float* x, float* y) const {
    if (!Dispatching(inst)) return false;
    int32_t before = 0;
    for (int32_t m = 0; m < currentContact->manifoldCount; ++m) {
        // Points of one manifold share its normal, so the search is for the manifold in which the
        // running total passes the index. With 2 and 1 points, indices 0 and 1 give the first
        // normal and 2 the second.
        before += currentContact->reports[m].manifold.pointCount;
        if (before > index) {
            *x = currentContact->reports[m].normal.x;
            *y = currentContact->reports[m].normal.y;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the running room's world

CPhysicsWorld* PhysicsWorld_Running() {
    // Null when no room is running or the room has no physics, so callers have to test it.
    CRoom* room = Room_Running();
    return room ? room->physicsWorld : nullptr;
}

void PhysicsWorldUpdate(int32_t steps, bool onPath) {
    if (CPhysicsWorld* w = PhysicsWorld_Running()) w->Update(steps, onPath);
}

// The caller owns the result and gives it back through PhysicsWorld_Free. The gravity set here
// replaces the constructor's default.
CPhysicsWorld* PhysicsWorld_CreateForRoom(float scale, int32_t updateSpeed, float gravityX, float gravityY) {
    auto* w = new CPhysicsWorld(scale, updateSpeed);
    w->SetGravity(gravityX, gravityY);
    return w;
}

void PhysicsWorld_Free(CPhysicsWorld* world) { delete world; }

// Draws one object's fixtures and joints straight to the sink, where k is pixels per physics unit.
// An object whose body is gone draws nothing.
void PhysicsObject_DrawDebug(const CPhysicsObject* obj, float k, PhysicsDebugSink& sink) {
    const b2Body* body = obj->body;
    if (!body) return;
    const b2Vec2 p = body->GetPosition();
    const float c = std::cos(body->GetAngle()), s = std::sin(body->GetAngle());
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            sink.Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            const int32 n = poly->m_count;
            for (int32 i = 0; i < n; ++i) {
                // Vertices are in the body's frame, so each is rotated, moved by the body's
                // position and then scaled. Vertex (1, 0) at an angle of half pi on a body at (2,
                // 3) lands at (2, 4) before scaling.
                const b2Vec2& a = poly->m_vertices[i];
                const b2Vec2& b = poly->m_vertices[(i + 1) % n];
                sink.Line((a.x * c - a.y * s + p.x) * k, (a.x * s + a.y * c + p.y) * k, (b.x * c - b.y * s + p.x) * k,
                          (b.x * s + b.y * c + p.y) * k);
            }
        }
    }
    for (const b2JointEdge* e = body->GetJointList(); e; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA();
        const float ax = a.x * k, ay = a.y * k;
        switch (j->GetType()) {
        case e_revoluteJoint:
            // The pivot is a cross of fixed pixel size, whatever the scale.
            sink.Line(ax - 2, ay - 2, ax + 2, ay + 2);
            sink.Line(ax - 2, ay + 2, ax + 2, ay - 2);
            break;
        case e_prismaticJoint: sink.Line(ax, ay, p.x * k, p.y * k); break;
        case e_distanceJoint: sink.Line(ax, ay, j->GetAnchorB().x * k, j->GetAnchorB().y * k); break;
        case e_pulleyJoint: {
            const auto* pj = static_cast<const b2PulleyJoint*>(j);
            // Only this body's rope is drawn, up to its own ground anchor, together with the line
            // between the two anchors. The other rope appears when the other body is drawn.
            const bool isA = j->GetBodyA() == body;
            const b2Vec2 own = isA ? j->GetAnchorA() : j->GetAnchorB();
            const b2Vec2 ground = isA ? pj->GetGroundAnchorA() : pj->GetGroundAnchorB();
            sink.Line(own.x * k, own.y * k, ground.x * k, ground.y * k);
            sink.Line(pj->GetGroundAnchorA().x * k, pj->GetGroundAnchorA().y * k, pj->GetGroundAnchorB().x * k,
                      pj->GetGroundAnchorB().y * k);
            break;
        }
        default: break;
        }
    }
}
