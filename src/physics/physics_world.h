// The physics world of a room: one Box2D world plus what the runner needs around it. Lengths cross into
// Box2D in metres (metres = pixels x scale), instance angles as radians = image_angle x -3.1415927 / 180.
// The world is stepped in fixed sub-steps inside the game step (PhysicsWorldUpdate), copies body positions
// back into their instances, records contacts during the sub-steps and turns them into Collision events
// once the last sub-step is done.
//
// Collision filtering: Box2D's own filter has 16 category bits; ours has 32. Each fixture's 32-bit category
// and mask ride in its user data word (category high, mask low) and our contact filter applies the rule:
// the same non-zero group collides exactly when the group is positive, otherwise both masks must take the
// other's category. The 32 categories are handed out per object from the game's collision events.
//
// Box2D 2.4 asserts (and aborts) where the library this runner was designed around only checked in debug
// builds; every such check is made here first, reported through Physics_AssertHandler in debug mode, and the
// library is never handed the refused value.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "physics/physics_particles.h"

// The single-precision pi of every angle conversion.
inline constexpr float kPhysicsPi = 3.1415927f;

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;

struct CollisionCategorySlot {
    int32_t owner = -1;  // object index, -1 free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

// One pair of fixtures that touched during an update, with every manifold reported for it (at most 8).
struct SPhysicsContact {
    // A report's manifold beside its world points and normal, so that a report is written in one place.
    struct Report {
        b2Manifold manifold;
        b2Vec2 normal;
        b2Vec2 points[2];
    };
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;  // cleared when the fixture is destroyed before the dispatch
    b2Fixture* fixtureB = nullptr;
    Report reports[8];
};

class PhysicsContactStack {
public:
    PhysicsContactStack() : records(10) {}
    void Push(b2Contact* contact);
    SPhysicsContact* Pop();
    int32_t Count() const { return count; }
    int32_t Capacity() const { return int32_t(records.size()); }
    // Clears the fixture from every record, the one being dispatched included.
    void ForgetFixture(const b2Fixture* fixture);

private:
    // The record of each pair of fixtures pushed in this update, found without walking the records (a
    // resting pile reports every contact in every sub-step): open addressing over record numbers, a slot
    // in use when it carries the current stamp, so that emptying the index (with the stack, and whenever a
    // fixture is forgotten, since a fixture made later may take its address) is one increment.
    struct IndexSlot {
        uint32_t stamp = 0;
        uint32_t tag = 0;  // the pair's hash, so that most other pairs are told apart without their record
        int32_t record = 0;
    };
    // The slot holding the pair's record, or the empty slot where it would go.
    size_t Find(const b2Fixture* a, const b2Fixture* b, uint64_t hash) const;
    void ClearIndex();
    // Every record from 0 up to count naming two fixtures, indexed afresh in an index of `slots` slots.
    void Reindex(size_t slots);

    std::vector<IndexSlot> index;
    uint32_t stamp = 1;
    std::vector<SPhysicsContact> records;
    int32_t count = 0;
};

// What the debug drawing draws with, in room pixels; the drawing layer supplies it.
class PhysicsDebugSink {
public:
    virtual ~PhysicsDebugSink() = default;
    virtual void SetColour(uint32_t colour) = 0;  // 0xBBGGRR, the draw alpha kept
    virtual void Line(float x1, float y1, float x2, float y2) = 0;
    virtual void Triangle(float x1, float y1, float x2, float y2, float x3, float y3) = 0;  // filled
    virtual void Ellipse(float x1, float y1, float x2, float y2, bool outline) = 0;
};

class CPhysicsWorld {
public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void SetGravity(float x, float y);
    // One game step's update (the steps given are the game's steps per second).
    void Update(int32_t steps, bool onPath);
    void DispatchContacts();
    void DrawDebug(uint32_t flags, PhysicsDebugSink& sink);

    // Binds a fixture definition to an instance (its body made first when it has none): the fixture id on
    // the body, or -1.
    int32_t BindFixture(CPhysicsFixture* def, CInstance* inst, float ox, float oy);
    int32_t GetCollisionCategory(int32_t object);
    int32_t AssignCollisionCategory(int32_t object);
    int32_t FindCategoryOwner(int32_t object, int32_t pairCount);
    void RefreshFilters();
    void DestroyBody(CPhysicsObject* obj);
    bool TestOverlap(CInstance* inst, CInstance* other, float x, float y, float angle);

    // Contacts of the update being dispatched, asked by the phy_collision_* variables.
    int32_t GetCollisionPointCount(const CInstance* inst) const;
    bool GetCollisionPoint(const CInstance* inst, int32_t index, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* inst, int32_t index, float* x, float* y) const;
    void ForgetFixture(const b2Fixture* fixture) { contacts.ForgetFixture(fixture); }

    b2World* Library() { return world.get(); }
    PhysicsParticleSystem& Particles() { return particles; }
    const PhysicsParticleSystem& Particles() const { return particles; }
    PhysicsParticleGroupSlots& ParticleGroups() { return particleGroups; }
    const CollisionCategorySlot& Category(int32_t slot) const { return categories[slot]; }
    const SPhysicsContact* CurrentContact() const { return currentContact; }
    const PhysicsContactStack& Contacts() const { return contacts; }
    void PushContact(b2Contact* contact) { contacts.Push(contact); }

    float scale;
    int32_t updateSpeed;
    int32_t iterations = 10;
    bool paused = false;

private:
    void AdvancePaths();
    void StorePreviousPositions();
    void CopyBodiesToInstances();
    bool Dispatching(const CInstance* inst) const;

    class ContactListener : public b2ContactListener {
    public:
        explicit ContactListener(CPhysicsWorld* w) : owner(w) {}
        void BeginContact(b2Contact* contact) override;
        void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
        CPhysicsWorld* owner;
    };
    class ContactFilter : public b2ContactFilter {
    public:
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    };

    PhysicsContactStack contacts;
    SPhysicsContact* currentContact = nullptr;
    std::unique_ptr<b2World> world;
    PhysicsParticleSystem particles{world.get()};
    PhysicsParticleGroupSlots particleGroups;
    ContactListener listener{this};
    ContactFilter filter;
    CollisionCategorySlot categories[32];
};

// The 32-bit filter of a fixture, kept in its user data word.
inline uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask) {
    return (uintptr_t(category) << 32) | mask;
}
// (Box2D 2.4's user-data getters are not const.)
inline uint32_t PhysicsFilter_Category(const b2Fixture* f) {
    return uint32_t(const_cast<b2Fixture*>(f)->GetUserData().pointer >> 32);
}
inline uint32_t PhysicsFilter_Mask(const b2Fixture* f) {
    return uint32_t(const_cast<b2Fixture*>(f)->GetUserData().pointer & 0xFFFFFFFFu);
}

// The running room's world, or null.
CPhysicsWorld* PhysicsWorld_Running();
// The step's update of the running room's world; steps per second at or below 0 do nothing.
void PhysicsWorldUpdate(int32_t steps, bool onPath);
// A room's world from its settings (scale, update speed, gravity), made when the room starts.
CPhysicsWorld* PhysicsWorld_CreateForRoom(float scale, int32_t updateSpeed, float gravityX, float gravityY);
// The room's world freed with its room (the world hook).
void PhysicsWorld_Free(CPhysicsWorld* world);

// Debug mode routes our checks of Box2D's preconditions to the error report; otherwise they pass silently.
void Physics_SetAssertHandler();
void Physics_AssertHandler(bool condition, const wchar_t* expression);
// Back to silent checks with an empty text.
void Physics_ResetAssertHandler();

// One body's fixtures, then its joints, in the sink's current colour (k = 1 / scale): circles around the
// body origin, polygons through their vertices, revolute anchors as crosses, prismatic, distance and pulley
// joints as lines.
void PhysicsObject_DrawDebug(const CPhysicsObject* obj, float k, PhysicsDebugSink& sink);
