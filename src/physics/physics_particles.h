// The liquid and soft-body particles of a room's physics world. Box2D 2.4 has none, so the system is ours,
// stepped beside the Box2D world inside the same sub-steps and colliding with its fixtures.
//
// Particles are addressed by index 0 .. count - 1 in parallel buffers: flags, position (metres), velocity
// (metres per second), colour bytes and a user-data word. Destroying a particle only marks it a zombie; the
// next step removes the zombies and compacts the buffers keeping the order of the rest, so indices read
// between two steps stay valid. Groups are contiguous index ranges (a group's particles are made
// together, and a join moves one group's particles beside the other's) named by ids that are never
// reused: a group that is gone is simply not found. A group made to destroy itself automatically is
// removed in the step that finds it empty, and the step reports its id (TakeDestroyedGroups).
//
// Flag values are LiquidFun's: water 0, zombie 2, wall 4, spring 8, elastic 16, viscous 32, powder 64,
// tensile 128; group flags solid 1, rigid 2. The solver gives water pressure and contact damping, viscous
// particles their neighbours' velocity, powder a short-range push instead of pressure, walls no motion at
// all, rigid groups one linear and angular velocity, solid groups a push out of other groups. Every other
// flag is stored and read back without effect.
//
// Each step, in this order: zombies removed; contacts between particles over a uniform grid of cells one
// diameter wide, and with the world's fixtures (an AABB query, then the distance to each shape); gravity;
// pressure, damping, viscosity, powder and solid pushes from the contacts' weights; rigid groups given
// one velocity; wall particles stopped; positions moved, a move that would cross a fixture's surface cut
// at it; rigid groups set back to the shape they began the step with, moved and turned as one.
// Everything runs in index order on one thread: the same inputs give the same bits.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

enum ParticleFlag : uint32_t {
    kParticleWater = 0,
    kParticleZombie = 2,
    kParticleWall = 4,
    kParticleSpring = 8,
    kParticleElastic = 16,
    kParticleViscous = 32,
    kParticlePowder = 64,
    kParticleTensile = 128,
};
enum ParticleGroupFlag : uint32_t { kParticleGroupSolid = 1, kParticleGroupRigid = 2 };

// The most particles one system holds, whatever its maximum count says: a script cannot make the
// buffers grow without bound.
constexpr int32_t kParticleHardLimit = 1 << 18;
// The most lattice points a group's filling tests (a huge sliver of a shape is cut off there).
constexpr int64_t kParticleFillLimit = int64_t(1) << 22;
// The most points a particle polygon holds.
constexpr int32_t kParticlePolygonMax = 8;

struct PhysicsParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A shape that groups are filled from and regions deleted with: nothing, a circle around the origin, or a
// convex polygon of up to 8 points (fewer than 3 points hold nothing).
struct PhysicsParticleShape {
    enum Kind : int32_t { kNone, kCircle, kPolygon } kind = kNone;
    float radius = 0;
    int32_t count = 0;
    b2Vec2 points[kParticlePolygonMax];

    static PhysicsParticleShape Circle(float radius);
    static PhysicsParticleShape Box(float halfWidth, float halfHeight);
    // The convex hull of the points (at most the first 8), counter-clockwise; points closer than the
    // library's weld distance are one. Fewer than 3 hull points leave an empty polygon.
    static PhysicsParticleShape Polygon(const b2Vec2* points, int32_t count);
    bool Contains(const b2Transform& xf, b2Vec2 p) const;
    // The shape's bounding box placed by the transform; false for an empty shape.
    bool Bounds(const b2Transform& xf, b2Vec2* lower, b2Vec2* upper) const;
};

struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    PhysicsParticleColour colour;
    float strength = 1;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

struct PhysicsParticleGroup {
    int32_t id = -1;
    int32_t first = 0;
    int32_t count = 0;
    uint32_t groupFlags = 0;
    float strength = 1;
    bool destroyAutomatically = true;
    b2Transform transform;
};

class PhysicsParticleSystem {
public:
    explicit PhysicsParticleSystem(b2World* world) : m_world(world) {}

    // A new particle at the end of the buffers: its index, or -1 when the maximum count is reached.
    int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour, int32_t userData);
    // Marks the particle a zombie (an index outside the buffers is ignored).
    void DestroyParticle(int32_t index);
    // Marks every particle inside the placed shape; how many were marked.
    int32_t DestroyParticlesInShape(const PhysicsParticleShape& shape, const b2Transform& xf);

    int32_t Count() const { return int32_t(m_flags.size()); }
    uint32_t Flags(int32_t i) const { return m_flags[size_t(i)]; }
    void SetFlags(int32_t i, uint32_t flags) { m_flags[size_t(i)] = flags; }
    b2Vec2 Position(int32_t i) const { return m_position[size_t(i)]; }
    b2Vec2 Velocity(int32_t i) const { return m_velocity[size_t(i)]; }
    PhysicsParticleColour Colour(int32_t i) const { return m_colour[size_t(i)]; }
    int32_t UserData(int32_t i) const { return m_userData[size_t(i)]; }
    // The id of the particle's group, or -1.
    int32_t GroupOf(int32_t i) const { return m_group[size_t(i)]; }

    // A group filled from the shape on a lattice of 0.75 diameters (stopping at the maximum count): its
    // id. The group exists even when nothing fitted (it goes at the next step when it destroys itself).
    int32_t CreateGroup(const PhysicsParticleGroupDef& def, const PhysicsParticleShape& shape);
    // The group of an id, or null when there is none (never made, joined away or destroyed).
    const PhysicsParticleGroup* Group(int32_t id) const;
    // Moves b's particles beside a's into a, b's flags OR'd into a's; b is gone. Nothing when either is
    // missing or they are one group.
    void JoinGroups(int32_t a, int32_t b);
    // Marks every particle of the group a zombie.
    void DestroyGroupParticles(int32_t id);
    void SetGroupFlags(int32_t id, uint32_t flags);
    // The group readers (0 for a missing group): mass, rotational inertia about the centre, centre of mass,
    // linear velocity, angular velocity.
    float GroupMass(int32_t id) const;
    float GroupInertia(int32_t id) const;
    b2Vec2 GroupCentre(int32_t id) const;
    b2Vec2 GroupLinearVelocity(int32_t id) const;
    float GroupAngularVelocity(int32_t id) const;
    // The ids of the groups the steps removed since the last call.
    std::vector<int32_t> TakeDestroyedGroups();
    int32_t GroupCount() const { return int32_t(m_groups.size()); }

    // The settings. A radius that is not a positive finite number is refused; a maximum count of 0 is
    // no maximum (the hard limit still holds).
    int32_t MaxCount() const { return m_maxCount; }
    void SetMaxCount(int32_t count) { m_maxCount = count > 0 ? count : 0; }
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    float Density() const { return m_density; }
    void SetDensity(float density) { m_density = density; }
    float Damping() const { return m_damping; }
    void SetDamping(float damping) { m_damping = damping; }
    float GravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }
    // The mass of one particle: density x (0.75 diameters) squared.
    float ParticleMass() const;

    // One step of dt seconds under the world's gravity.
    void Step(float dt);

private:
    struct Contact {
        int32_t a, b;
        float weight;
        b2Vec2 normal;  // from a to b
    };
    struct BodyContact {
        int32_t index;
        b2Fixture* fixture;
        float weight;
        b2Vec2 normal;  // from the shape to the particle
        float distance;
    };

    bool Full() const;
    void RemoveZombies();
    void Reorder(const std::vector<int32_t>& order);
    void RefreshGroupRanges();
    PhysicsParticleGroup* FindGroup(int32_t id);
    void FindContacts();
    void FindBodyContacts(float dt);
    void SolveRigid();
    void RecordRigidShapes();
    void RestoreRigidShapes();
    void Move(float dt);

    b2World* m_world;
    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_position;
    std::vector<b2Vec2> m_velocity;
    std::vector<PhysicsParticleColour> m_colour;
    std::vector<int32_t> m_userData;
    std::vector<int32_t> m_group;

    // Groups in the order they were made; ids count up from 0.
    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groups;
    int32_t m_nextGroupId = 0;
    std::vector<int32_t> m_destroyedGroups;

    // Scratch of one step.
    std::vector<Contact> m_contacts;
    std::vector<BodyContact> m_bodyContacts;
    std::vector<float> m_weight;
    std::vector<float> m_pressure;
    std::vector<std::pair<uint64_t, int32_t>> m_proxies;
    std::vector<b2Fixture*> m_found;
    std::vector<b2Vec2> m_rigidOffset;  // from the group's centre at the step's start
    std::vector<b2Vec2> m_rigidCentre;  // of each rigid group, in group order

    int32_t m_maxCount = 0;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
};

// The slot table of a world's groups and the definition scripts fill before making one. A new group
// takes the first empty slot; with none, the table grows to (count x 3 + 3) / 2 slots.
struct PhysicsParticleGroupSlots {
    std::vector<int32_t> slots;  // group ids, -1 empty
    PhysicsParticleGroupDef def;
    PhysicsParticleShape shape;

    int32_t Add(int32_t groupId);
    // The id in a slot, or -1 for a slot outside the table or an empty one.
    int32_t IdAt(int32_t slot) const;
    void Clear(int32_t slot);
    // Empties every slot naming one of the ids.
    void Forget(const std::vector<int32_t>& ids);
};
