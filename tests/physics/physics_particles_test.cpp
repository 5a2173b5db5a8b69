// The particles of a room's physics world: the solver (water settling in a box, zombies, walls, rigid
// groups, repeatability), groups and their slots, region deletion, the particle built-ins with their
// buffers and lists, and the particle drawing through the vertex batch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "draw/draw_road_test_util.h"
#include "io/buffer.h"
#include "lib/ds_builtins.h"
#include "physics/physics_object.h"
#include "physics/physics_particle_builtins.h"
#include "physics/physics_world.h"
#include "support/builtin_calls.h"
#include "support/particle_sequences.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/room.h"
#include "world/world_hooks.h"

using testsupport::Num;

namespace physics_particles_test {
// The built-ins take pixels and the solver works in metres, so expected values here differ by this
// factor: a circle given as 40 pixels is held with radius 4.
constexpr float kScale = 0.1f;  // metres per pixel

// The arguments come by value, so the handler gets a writable array that lives until it returns.
// The two pointers ahead of the count are null, so only handlers that need neither can be run
// through here.
RValue Call(BuiltinHandler h, std::vector<RValue> args) {
    RValue r;
    h(r, nullptr, nullptr, int(args.size()), args.data());
    return r;
}

// A static box of four walls one metre thick around the inside (x0, y0) .. (x1, y1), in metres.
void StaticBox(b2World* world, float x0, float y0, float x1, float y1) {
    // A default b2BodyDef is a static body at the origin with no rotation, so the wall centres
    // below are world coordinates and nothing can push the box.
    b2BodyDef bd;
    b2Body* body = world->CreateBody(&bd);
    auto wall = [&](float cx, float cy, float hx, float hy) {
        b2PolygonShape shape;
        shape.SetAsBox(hx, hy, b2Vec2(cx, cy), 0);
        // CreateFixture clones the shape, so the local one may go out of scope. The density can be
        // 0 because a static body has no mass.
        body->CreateFixture(&shape, 0);
    };
    // The half extents are widened by 1 so that the walls overlap at the corners and leave no gap.
    // For 0 .. 8, hx is 5, so the floor runs from -1 to 9, right to the outer faces of the side
    // walls, and its inner face lies exactly at y1.
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2, hx = (x1 - x0) / 2 + 1, hy = (y1 - y0) / 2 + 1;
    wall(mx, y1 + 0.5f, hx, 0.5f);
    wall(mx, y0 - 0.5f, hx, 0.5f);
    wall(x0 - 0.5f, my, 0.5f, hy);
    wall(x1 + 0.5f, my, 0.5f, hy);
}

// Fields not set here keep the defaults of the definition, among them the angle, which the rigid
// group test sets for itself.
PhysicsParticleGroupDef Def(uint32_t flags, uint32_t groupFlags, float x, float y) {
    PhysicsParticleGroupDef d;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position.Set(x, y);
    return d;
}

// A water block dropped into a box, stepped n times; the particles' positions.
std::vector<b2Vec2> WaterInABox(int steps, int32_t* countBefore = nullptr, int32_t* countAfter = nullptr) {
    // Gravity is positive in y, so down is towards larger y and the floor of the box is the wall
    // at y = 8. The block spans x 1 .. 5 and y 0.5 .. 3.5.
    b2World world(b2Vec2(0, 10));
    StaticBox(&world, 0, 0, 8, 8);
    // Declared after the world it points to, so that it is destroyed first.
    PhysicsParticleSystem ps(&world);
    ps.SetRadius(0.1f);
    ps.CreateGroup(Def(kParticleWater, 0, 3, 2), PhysicsParticleShape::Box(2, 1.5f));
    if (countBefore) *countBefore = ps.Count();
    for (int i = 0; i < steps; ++i) {
        // Two separate steps are made for each tick of 1/60 second: first the bodies, then the
        // particles.
        world.Step(1.0f / 60, 8, 3);
        ps.Step(1.0f / 60);
    }
    if (countAfter) *countAfter = ps.Count();
    std::vector<b2Vec2> out;
    // The positions are copied out because the particle system and its world end with this call.
    for (int32_t i = 0; i < ps.Count(); ++i) out.push_back(ps.Position(i));
    return out;
}

// ---------------------------------------------------------------- the solver

TEST(PhysicsParticleSolver, WaterBlockSettlesInsideAStaticBox) {
    int32_t before = 0, after = 0;
    // 600 steps of 1/60 make ten seconds, enough for the water to come to rest.
    const std::vector<b2Vec2> p = WaterInABox(600, &before, &after);
    ASSERT_GT(before, 100);
    EXPECT_EQ(after, before);
    // With y growing downwards, the lowest particle has the largest y. Each value therefore starts
    // at the opposite end of the box, 0 for the lowest and 8 for the highest, and moves from
    // there.
    float lowest = 0, highest = 8;
    for (const b2Vec2& v : p) {
        // The comparisons also fail for a NaN coordinate, since every comparison with NaN is
        // false, so a solver that blows up is caught here too.
        ASSERT_TRUE(v.x > 0 && v.x < 8 && v.y > 0 && v.y < 8) << v.x << ", " << v.y;
        lowest = std::max(lowest, v.y);
        highest = std::min(highest, v.y);
    }
    // It fell to the floor and spread out: the block was 3 metres high, its top at 0.5.
    EXPECT_GT(lowest, 7.5f);
    // The block covers 4 by 3 metres, which is 12 square metres. Spread over the 8 metre floor
    // that is about 1.5 high, with a surface near y = 6.5, so 5 leaves some slack while a block
    // that keeps its height of 3 still fails.
    EXPECT_GT(highest, 5.0f);
}

TEST(PhysicsParticleSolver, TwoRunsGiveIdenticalPositions) {
    const std::vector<b2Vec2> a = WaterInABox(120), b = WaterInABox(120);
    // This must stop the test on a mismatch, because the comparison below reads as many bytes from
    // the second vector as the first one holds.
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes is stricter than comparing with a tolerance: a difference in the last bit of
    // a single float fails. It works because b2Vec2 is just two floats with no padding between
    // them.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(b2Vec2)), 0);
}

TEST(PhysicsParticleSolver, ZombiesGoAtTheNextStepAndWallsNeverMove) {
    b2World world(b2Vec2(0, 10));
    PhysicsParticleSystem ps(&world);
    // The wall is given a velocity of (3, 3) on purpose. Both its position and its velocity must
    // read exactly 0 after the steps.
    const int32_t wall = ps.CreateParticle(kParticleWall, b2Vec2(0, 0), b2Vec2(3, 3), {}, 1);
    const int32_t zombie = ps.CreateParticle(kParticleZombie, b2Vec2(5, 0), b2Vec2(0, 0), {}, 2);
    const int32_t water = ps.CreateParticle(kParticleWater, b2Vec2(10, 0), b2Vec2(0, 0), {}, 3);
    ps.DestroyParticle(99);  // ignored
    ps.DestroyParticle(-1);
    // DestroyParticle and the zombie flag only mark a particle. Indices therefore stay valid until
    // the next step, which removes the marked ones and shifts the later ones down.
    EXPECT_EQ(ps.Count(), 3) << "a zombie stays until the step";
    EXPECT_EQ(zombie, 1);
    for (int i = 0; i < 30; ++i) ps.Step(1.0f / 60);
    ASSERT_EQ(ps.Count(), 2);
    EXPECT_EQ(ps.UserData(0), 1);
    EXPECT_EQ(ps.UserData(1), 3) << "the rest keep their order";
    EXPECT_EQ(ps.Position(wall).x, 0.0f);
    EXPECT_EQ(ps.Position(wall).y, 0.0f);
    EXPECT_EQ(ps.Velocity(wall).x, 0.0f);
    // Water was created at index 2 and moved to 1 when the zombie before it went. Thirty steps are
    // half a second, so it falls about 10 * 0.5 * 0.5 / 2 = 1.25 metres.
    EXPECT_GT(ps.Position(water - 1).y, 1.0f) << "water falls";
}

TEST(PhysicsParticleSolver, RigidGroupKeepsItsShapeWhileFallingAndLanding) {
    b2World world(b2Vec2(0, 10));
    StaticBox(&world, 0, 0, 20, 20);
    PhysicsParticleSystem ps(&world);
    ps.SetRadius(0.2f);
    PhysicsParticleGroupDef d = Def(kParticleWater, kParticleGroupRigid, 10, 14);
    d.angle = 0.3f;
    const int32_t id = ps.CreateGroup(d, PhysicsParticleShape::Box(1.5f, 0.8f));
    // Read straight after creation and not used again; the later checks go through the id.
    const PhysicsParticleGroup* g = ps.Group(id);
    ASSERT_GT(g->count, 10);
    std::vector<b2Vec2> start;
    for (int32_t i = 0; i < ps.Count(); ++i) start.push_back(ps.Position(i));
    // Finds the largest change in distance between any two particles since the start. Moving or
    // turning the whole group leaves these distances alone, so only a change of shape shows up.
    auto worst = [&] {
        float err = 0;
        for (int32_t i = 0; i < ps.Count(); ++i)
            for (int32_t j = i + 1; j < ps.Count(); ++j)
                err = std::max(err, std::fabs(b2Distance(ps.Position(i), ps.Position(j)) - b2Distance(start[size_t(i)], start[size_t(j)])));
        return err;
    };
    // Only the particles are stepped. The walls are static, and their fixtures can be collided
    // with from the moment they are created, so the world needs no step of its own.
    for (int i = 0; i < 30; ++i) ps.Step(1.0f / 60);
    EXPECT_LT(worst(), 1e-3f) << "free fall";
    // Half a second of fall takes the centre from 14 to about 15.25, still well clear of the floor
    // at 20, so the strict tolerance above is measured without any contact.
    EXPECT_GT(ps.GroupCentre(id).y, 14.5f);
    // A gravity of 10 over half a second gives a speed of 5.
    EXPECT_NEAR(ps.GroupLinearVelocity(id).y, 5.0f, 0.05f);
    for (int i = 0; i < 240; ++i) ps.Step(1.0f / 60);
    EXPECT_LT(worst(), 0.1f) << "after landing on the floor";
    // The half extents are 1.5 and 0.8, so the centre rests near y = 19.2 when the box lies flat
    // and near 18.5 when it stands on end. The two bounds accept either.
    EXPECT_GT(ps.GroupCentre(id).y, 18.0f);
    EXPECT_LT(ps.GroupCentre(id).y, 20.0f);
}

TEST(PhysicsParticleSolver, GroupsJoinStayContiguousAndGoWhenEmptied) {
    b2World world(b2Vec2(0, 0));
    PhysicsParticleSystem ps(&world);
    ps.SetRadius(0.5f);
    const int32_t a = ps.CreateGroup(Def(0, kParticleGroupSolid, 0, 0), PhysicsParticleShape::Box(2, 2));
    // A loose particle between the two groups in index order. Joining them has to reorder
    // particles, or this one would end up inside the range of the joined group.
    ps.CreateParticle(0, b2Vec2(50, 50), b2Vec2(0, 0), {}, 7);
    const int32_t b = ps.CreateGroup(Def(0, kParticleGroupRigid, 20, 0), PhysicsParticleShape::Circle(2));
    const int32_t na = ps.Group(a)->count, nb = ps.Group(b)->count;
    ASSERT_GT(na, 0);
    ASSERT_GT(nb, 0);
    ps.JoinGroups(a, b);
    // The second id is dead after the join, and the first one carries on with the particles of
    // both.
    EXPECT_EQ(ps.Group(b), nullptr);
    const PhysicsParticleGroup* g = ps.Group(a);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count, na + nb);
    // The joined group has the flags of both groups together, not just those of the one that
    // survives.
    EXPECT_EQ(g->groupFlags, kParticleGroupSolid | kParticleGroupRigid);
    // Checked both ways: each particle in the range first .. first + count - 1 names the group,
    // and no particle outside it does.
    for (int32_t i = 0; i < ps.Count(); ++i)
        EXPECT_EQ(ps.GroupOf(i) == a, i >= g->first && i < g->first + g->count) << i;
    // Every particle of the joined group inside a box: gone at the step, and the group with them.
    b2Transform xf;
    // Centred at (10, 0) with half extents 15 and 5, the box covers x -5 .. 25 and so holds both
    // shapes, centred at 0 and 20. The loose particle at (50, 50) is outside and is the one left
    // after the step.
    xf.Set(b2Vec2(10, 0), 0);
    EXPECT_EQ(ps.DestroyParticlesInShape(PhysicsParticleShape::Box(15, 5), xf), na + nb);
    ps.Step(1.0f / 60);
    EXPECT_EQ(ps.Count(), 1);
    EXPECT_EQ(ps.Group(a), nullptr);
    // Lists only the group that lost its last particle in the step. The group that was joined away
    // earlier is not reported. Taking the list also empties it, as the next check shows.
    EXPECT_EQ(ps.TakeDestroyedGroups(), std::vector<int32_t>{a});
    EXPECT_TRUE(ps.TakeDestroyedGroups().empty());
}

TEST(PhysicsParticleSolver, ShapesHoldTheirInsides) {
    const b2Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};  // the centre is not on the hull
    const b2Vec2 line[] = {{0, 0}, {1, 1}, {2, 2}};
    b2Transform id;
    // With the identity transform, the points tested are in the shape's own coordinates.
    id.SetIdentity();
    struct Case {
        PhysicsParticleShape shape;
        b2Vec2 point;
        bool inside;
    } cases[] = {
        {PhysicsParticleShape::Polygon(square, 5), {0.5f, 0.5f}, true},
        {PhysicsParticleShape::Polygon(square, 5), {1.5f, 0.5f}, false},
        {PhysicsParticleShape::Polygon(line, 3), {1, 1}, false},  // no area, nothing inside
        {PhysicsParticleShape::Polygon(square, 2), {0.1f, 0.0f}, false},
        {PhysicsParticleShape::Circle(-2), {1.9f, 0}, true},
        {PhysicsParticleShape::Box(1, 2), {0.9f, -1.9f}, true},
        {PhysicsParticleShape::Box(1, 2), {1.1f, 0}, false},
        {PhysicsParticleShape{}, {0, 0}, false},
    };
    // The table covers the degenerate input too: points on one line, only two points, a negative
    // radius, which counts as its size, and a default shape, which does not even hold its own
    // centre.
    for (const Case& c : cases) EXPECT_EQ(c.shape.Contains(id, c.point), c.inside) << c.point.x << "," << c.point.y;
    // The fifth point, the centre of the square, is dropped because the polygon keeps only its
    // convex hull.
    EXPECT_EQ(PhysicsParticleShape::Polygon(square, 5).count, 4);
}

TEST(PhysicsParticleSolver, GroupSlotsGrowAndForget) {
    PhysicsParticleGroupSlots slots;
    std::vector<size_t> sizes;
    for (int32_t i = 0; i < 10; ++i) {
        // Add takes a group id and returns the slot it went into, so ids 100 .. 109 land in slots
        // 0 .. 9.
        EXPECT_EQ(slots.Add(100 + i), i);
        sizes.push_back(slots.slots.size());
    }
    // The array grows only when it is full, from n to 3(n + 1) / 2 rounded down: 0, 1, 3, 6, 10.
    // The slot numbers handed out do not show this, so the size is recorded after each Add.
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 3, 3, 6, 6, 6, 10, 10, 10, 10}));
    // Clear takes a slot number while Forget takes group ids, so id 102 empties slot 2. Id 999 is
    // in no slot and changes nothing.
    slots.Clear(4);
    slots.Forget({102, 999});
    EXPECT_EQ(slots.IdAt(2), -1);
    EXPECT_EQ(slots.IdAt(4), -1);
    // Slot 10 is one past the end of the array. Numbers outside it read as -1, just like empty
    // slots.
    EXPECT_EQ(slots.IdAt(10), -1);
    EXPECT_EQ(slots.IdAt(-1), -1);
    // Slots 2 and 4 are both empty at this point, and the lower one is taken.
    EXPECT_EQ(slots.Add(7), 2) << "the first empty slot";
}

// Random sequences of creation, deletion, region deletion, groups and steps: none faults (the sanitizers
// watch) and group ranges stay whole. A share of the count the fuzz harness runs, from a fixed generator.
TEST(PhysicsParticleSolver, RandomSequencesNeverFault) {
    // The state is set once and carries on from one sequence to the next, so all sequences get
    // different bytes and yet each run of the test repeats them.
    uint32_t x = 12345;
    std::vector<uint8_t> bytes(160);
    for (int sequence = 0; sequence < 300; ++sequence) {
        for (uint8_t& b : bytes) {
            // Unsigned arithmetic wraps by definition, which gives the same numbers on every
            // platform. The byte is taken from bit 16 up because the low bits of such a generator
            // repeat after a short cycle.
            x = x * 214013u + 2531011u;
            b = uint8_t(x >> 16);
        }
        ASSERT_TRUE(particleseq::Run(bytes.data(), bytes.size(), 6)) << "sequence " << sequence;
    }
}

// ---------------------------------------------------------------- the built-ins in a room

class PhysicsParticles : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        {
            // The present hooks are read, three are replaced and the whole set is put back, so the
            // others stay as they were. Creating a body does nothing here, so the instances bring
            // no bodies of their own into the world.
            WorldHooks h = World_Hooks();
            h.createPhysicsBody = [](CRoom*, CInstance*) {};
            h.freePhysicsBody = PhysicsObject_Release;
            h.freePhysicsWorld = PhysicsWorld_Free;
            World_SetHooks(h);
        }
    }
    // The game has to be started first, since the world is attached to the running room. The
    // fixture keeps only a plain pointer and never deletes the world itself.
    CPhysicsWorld* Start() {
        StartGame();
        world = new CPhysicsWorld(kScale, 60);
        Room_Running()->physicsWorld = world;
        return world;
    }
    // Valid only after Start, because the pointer is null until then.
    PhysicsParticleSystem& Ps() { return world->Particles(); }
    // Puts the arguments in the order the built-in wants, with zeros for the two between position
    // and colour. Gives the index of the new particle, or -1 when the maximum count is reached.
    double Create(double x, double y, double flags = 0, double category = 0, double colour = 0, double alpha = 1) {
        return Call(F_PhysicsParticleCreate, {Num(flags), Num(x), Num(y), Num(0), Num(0), Num(colour), Num(alpha), Num(category)}).val;
    }
    // physics_particle_group_begin with everything 0 but the flags and position.
    static void Begin(double flags, double groupFlags, double x, double y) {
        // The last four values are 0xFF, 1, 1 and 3 for each group begun here. The shape is not
        // part of this call: it is set by the circle, box or polygon built-ins and used by End.
        Call(F_PhysicsParticleGroupBegin, {Num(flags), Num(groupFlags), Num(x), Num(y), Num(0), Num(0), Num(0), Num(0),
                                           Num(0xFF), Num(1), Num(1), Num(3)});
    }
    // Gives the slot of the new group. The definition and the shape outlive the call, so a second
    // End without a Begin makes another group like the last, which several tests rely on.
    static double End() { return Call(F_PhysicsParticleGroupEnd, {}).val; }
    CPhysicsWorld* world = nullptr;
};

TEST_F(PhysicsParticles, GroupShapesFromTheBuiltIns) {
    Start();
    testsupport::ErrorsReturn errors;
    // Half extents 0 are 1 before scaling; the extra last argument is ignored, whatever it is.
    Call(F_PhysicsParticleGroupBox, {Num(0), Num(5), testsupport::Str("ignored")});
    // A reference to the world's own pending shape, not a copy, so the checks further down see
    // what each later built-in did to it.
    const PhysicsParticleShape& shape = world->ParticleGroups().shape;
    ASSERT_EQ(shape.kind, PhysicsParticleShape::kPolygon);
    ASSERT_EQ(shape.count, 4);
    // A width of 0 counts as 1 pixel, which is 0.1 metres, and the height of 5 pixels becomes 0.5.
    // Point 2 is the corner where both coordinates are positive.
    EXPECT_FLOAT_EQ(shape.points[2].x, 0.1f);
    EXPECT_FLOAT_EQ(shape.points[2].y, 0.5f);

    Call(F_PhysicsParticleGroupCircle, {Num(-40), testsupport::Str("ignored")});
    EXPECT_EQ(shape.kind, PhysicsParticleShape::kCircle);
    // The sign of the radius is dropped: -40 pixels gives 40 * 0.1 = 4 metres.
    EXPECT_FLOAT_EQ(shape.radius, 4.0f);
    Begin(0, 0, 100, 100);
    const double g1 = End(), g2 = End();
    EXPECT_EQ(g1, 0);
    EXPECT_EQ(g2, 1);
    const int32_t c1 = Call(F_PhysicsParticleGroupCount, {Num(g1)}).val, c2 = Call(F_PhysicsParticleGroupCount, {Num(g2)}).val;
    EXPECT_GT(c1, 0);
    EXPECT_EQ(c1, c2) << "both groups from the one circle";

    // The polygon: a ninth point is ignored; the hull is made at the end.
    Call(F_PhysicsParticleGroupPolygon, {testsupport::Str("ignored")});
    // Four corners and the four midpoints of the edges fill the eight places. The ninth point lies
    // far outside, so it would change the hull if it were taken.
    const float pts[9][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 0}, {100, 50}, {50, 100}, {0, 50}, {500, 500}};
    for (const auto& p : pts) Call(F_PhysicsParticleGroupAddPoint, {Num(p[0]), Num(p[1]), testsupport::Str("ignored")});
    EXPECT_EQ(shape.count, 8);
    // Still the eighth point, (0, 50). Had the ninth replaced it, x would be 50.
    EXPECT_FLOAT_EQ(shape.points[7].x, 0.0f);
    End();
    // The midpoints lie on the edges, so the hull needs only the corners.
    EXPECT_EQ(shape.count, 4) << "the square's hull";
    for (int i = 0; i < 4; ++i) EXPECT_LE(shape.points[i].x, 10.0f);
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(PhysicsParticles, GetDataWritesAtThePositionAndLeavesIt) {
    Start();
    Create(10, 20, 0, 4, 0x332211, 0.5);
    Create(-30, 40, 0, 5, 0x0000FF, 1);
    const int32_t buffer = Buffer_Create(64, eBuffer_Grow, 1);
    IBuffer* b = Buffer_Get(buffer);
    b->Seek(0, 5);
    // The mask 2 + 8 asks for position and colour: two floats and one 32-bit value, 12 bytes a
    // particle and 24 for the two, so bytes 5 .. 28. The result is -1 even when the data was
    // written.
    EXPECT_EQ(Call(F_PhysicsParticleGetData, {Num(buffer), Num(2 + 8)}).val, -1);
    EXPECT_EQ(b->Position(), 5);
    for (int at : {0, 4, 29, 63}) EXPECT_EQ(b->Data()[at], 0) << "only bytes 5 .. 28 written: " << at;
    struct Rec {
        float x, y;
        uint32_t colour;
    } rec[2];
    // The records start at byte 5, which is not aligned for a float, so they are copied out
    // instead of being read through a cast pointer.
    std::memcpy(rec, b->Data() + 5, sizeof rec);
    EXPECT_FLOAT_EQ(rec[0].x, 10);
    EXPECT_FLOAT_EQ(rec[0].y, 20);
    // The colour argument has red in its lowest byte, so 0x332211 is red 0x11, green 0x22, blue
    // 0x33, and the buffer holds red and blue the other way round. Alpha 0.5 * 255 = 127.5 is cut
    // to 127, or 0x7F.
    EXPECT_EQ(rec[0].colour, 0x7F112233u) << "alpha 127, then red, green, blue";
    EXPECT_FLOAT_EQ(rec[1].x, -30);
    EXPECT_EQ(rec[1].colour, 0xFFFF0000u);

    // One particle's flags and category; an index outside the particles writes nothing.
    b->Seek(0, 0);
    // The mask 1 + 16 gives two 32-bit integers for particle 1: its flags, 0, and then its
    // category, 5.
    Call(F_PhysicsParticleGetDataParticle, {Num(1), Num(buffer), Num(1 + 16)});
    int32_t two[2];
    std::memcpy(two, b->Data(), sizeof two);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 5);
    const std::vector<uint8_t> before(b->Data(), b->Data() + 64);
    // 2 is one past the last particle, and 1e12 does not fit a 32-bit index at all.
    for (double index : {2.0, -1.0, 1e12})
        Call(F_PhysicsParticleGetDataParticle, {Num(index), Num(buffer), Num(31)});
    EXPECT_EQ(std::vector<uint8_t>(b->Data(), b->Data() + 64), before);

    testsupport::ErrorsReturn errors;
    EXPECT_EQ(Call(F_PhysicsParticleGetData, {Num(buffer + 1), Num(2)}).val, -1);
    EXPECT_EQ(errors.Last(), "Illegal Buffer Index");
    Buffer_Delete(buffer);
}

TEST_F(PhysicsParticles, FlagsCategoriesAndRegions) {
    Start();
    // Particles 0 .. 3 sit at x 0, 10, 20 and 30. The odd ones have category 7 and the even ones
    // 8.
    for (int i = 0; i < 4; ++i) Create(10 * i, 0, 0, i % 2 ? 7 : 8);
    // Indices outside the particles are ignored; category 0 reaches every particle.
    Call(F_PhysicsParticleSetFlags, {Num(4), Num(kParticleWall)});
    Call(F_PhysicsParticleSetFlags, {Num(-1), Num(kParticleWall)});
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Ps().Flags(i), 0u);
    Call(F_PhysicsParticleSetCategoryFlags, {Num(7), Num(kParticleViscous)});
    EXPECT_EQ(Ps().Flags(1), uint32_t(kParticleViscous));
    EXPECT_EQ(Ps().Flags(2), 0u);
    Call(F_PhysicsParticleSetCategoryFlags, {Num(0), Num(kParticlePowder)});
    // Setting flags replaces the old ones: particle 1 was viscous and is now only powder.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Ps().Flags(i), uint32_t(kParticlePowder));

    // A list of 20 numbers: the first 8 points make a box around x 0..15, the last two would reach 30.
    const double list = Call(F_ds_list_create, {}).val;
    const double xy[20] = {-5, -5, 5, -5, 15, -5, 15, 0, 15, 5, 5, 5, -5, 5, -5, 0, 100, -100, 100, 100};
    for (double v : xy) Call(F_ds_list_add, {Num(list), Num(v)});
    Call(F_PhysicsParticleDeleteRegionPoly, {Num(list)});
    // Particles 0 and 1, at x 0 and 10, are inside the box. With all ten points in the hull, the
    // ones at 20 and 30 would be marked as well.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ((Ps().Flags(i) & kParticleZombie) != 0, i < 2) << i;
    Call(F_PhysicsParticleDeleteRegionCircle, {Num(20), Num(0), Num(1)});
    // This box covers x 95 .. 105 and holds nothing, so particle 3 at x 30 stays unmarked.
    Call(F_PhysicsParticleDeleteRegionBox, {Num(100), Num(0), Num(5), Num(5)});
    EXPECT_NE(Ps().Flags(2) & kParticleZombie, 0u);
    EXPECT_EQ(Ps().Flags(3) & kParticleZombie, 0u);
    // Marked particles still count until the world is updated; then only particle 3 is left.
    EXPECT_EQ(Call(F_PhysicsParticleCount, {}).val, 4);
    world->Update(60, false);
    EXPECT_EQ(Call(F_PhysicsParticleCount, {}).val, 1);

    testsupport::ErrorsReturn errors;
    Call(F_PhysicsParticleDeleteRegionPoly, {Num(list + 1)});
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
}

TEST_F(PhysicsParticles, GroupReadersJoinDeleteAndEmptiedSlots) {
    Start();
    Call(F_PhysicsParticleSetRadius, {Num(2)});
    EXPECT_FLOAT_EQ(Call(F_PhysicsParticleGetRadius, {}).val, 2);
    Call(F_PhysicsParticleGroupBox, {Num(10), Num(10), Num(0)});
    Begin(0, kParticleGroupRigid, 100, 50);
    const double a = End();
    // Only Begin is repeated, so the second group has the same box as the first and the same
    // number of particles. The count after the join, 2 * na, depends on that.
    Begin(0, 0, 300, 50);
    const double b = End();
    const double na = Call(F_PhysicsParticleGroupCount, {Num(a)}).val;
    ASSERT_GT(na, 0);
    // The centre comes from where the particles lie and can be a little off the middle of the box.
    // The position read below is the one the group was placed at, so its tolerance is much
    // tighter.
    EXPECT_NEAR(Call(F_PhysicsParticleGroupGetCentreX, {Num(a)}).val, 100, 2);
    EXPECT_NEAR(Call(F_PhysicsParticleGroupGetX, {Num(b)}).val, 300, 1e-3);
    EXPECT_FLOAT_EQ(Call(F_PhysicsParticleGroupGetMass, {Num(a)}).val, na * Ps().ParticleMass());
    EXPECT_GT(Call(F_PhysicsParticleGroupGetInertia, {Num(a)}).val, 0);
    EXPECT_EQ(Call(F_PhysicsParticleGetGroupFlags, {Num(a)}).val, kParticleGroupRigid);
    Call(F_PhysicsParticleSetGroupFlags, {Num(b), Num(kParticleGroupSolid)});
    EXPECT_EQ(Call(F_PhysicsParticleGetGroupFlags, {Num(b)}).val, kParticleGroupSolid);

    // Readers of an empty or invalid slot give 0.
    for (double slot : {-1.0, 2.0, 1000.0})
        for (BuiltinHandler h : {F_PhysicsParticleGroupCount, F_PhysicsParticleGroupGetMass, F_PhysicsParticleGroupGetInertia,
                                 F_PhysicsParticleGroupGetCentreX, F_PhysicsParticleGroupGetCentreY,
                                 F_PhysicsParticleGroupGetVelX, F_PhysicsParticleGroupGetVelY,
                                 F_PhysicsParticleGroupGetAngVel, F_PhysicsParticleGroupGetX, F_PhysicsParticleGroupGetY,
                                 F_PhysicsParticleGroupGetAngle, F_PhysicsParticleGetGroupFlags})
            EXPECT_EQ(Call(h, {Num(slot)}).val, 0) << slot;

    Call(F_PhysicsParticleGroupJoin, {Num(a), Num(b)});
    EXPECT_EQ(Call(F_PhysicsParticleGroupCount, {Num(b)}).val, 0) << "the joined slot is empty";
    EXPECT_EQ(Call(F_PhysicsParticleGroupCount, {Num(a)}).val, 2 * na);

    // The group's particles all deleted by a region: the step reports the group and its slot empties.
    Call(F_PhysicsParticleDeleteRegionBox, {Num(200), Num(50), Num(200), Num(100)});
    world->Update(60, false);
    EXPECT_EQ(world->ParticleGroups().IdAt(int32_t(a)), -1);
    EXPECT_EQ(Call(F_PhysicsParticleGroupCount, {Num(a)}).val, 0);
    // A new group takes the first empty slot; a deleted one frees its slot at once.
    EXPECT_EQ(End(), 0);
    Call(F_PhysicsParticleGroupDelete, {Num(0)});
    EXPECT_EQ(world->ParticleGroups().IdAt(0), -1);
    EXPECT_GT(Call(F_PhysicsParticleCount, {}).val, 0) << "its particles go at the next step";
    world->Update(60, false);
    EXPECT_EQ(Call(F_PhysicsParticleCount, {}).val, 0);
}

TEST_F(PhysicsParticles, SettingsReadBack) {
    Start();
    const struct {
        BuiltinHandler set, get;
        double value, back;
    } cases[] = {
        {F_PhysicsParticleSetMaxCount, F_PhysicsParticleGetMaxCount, 3, 3},
        {F_PhysicsParticleSetRadius, F_PhysicsParticleGetRadius, 5, 5},
        {F_PhysicsParticleSetDensity, F_PhysicsParticleGetDensity, 2.5, 2.5},
        {F_PhysicsParticleSetDamping, F_PhysicsParticleGetDamping, 0.25, 0.25},
        {F_PhysicsParticleSetGravityScale, F_PhysicsParticleGetGravityScale, -2, -2},
    };
    for (const auto& c : cases) {
        // Radius and density are converted or kept as floats on the way, so the values are
        // compared with a small tolerance.
        Call(c.set, {Num(c.value)});
        EXPECT_NEAR(Call(c.get, {}).val, c.back, 1e-5);
    }
    Call(F_PhysicsParticleSetRadius, {Num(-1)});
    EXPECT_NEAR(Call(F_PhysicsParticleGetRadius, {}).val, 5, 1e-5) << "a radius not above 0 is refused";
    // The maximum count stops creation, singly and in groups.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Create(i, 0), i);
    // The maximum of 3 set by the first row of the table is still in force, so the fourth particle
    // is refused.
    EXPECT_EQ(Create(9, 9), -1);
    Call(F_PhysicsParticleGroupCircle, {Num(100), Num(0)});
    // No room is left for even one particle of the circle. The count reads 0 whether End gave an
    // empty group or no slot, since readers of an invalid slot also give 0.
    EXPECT_EQ(Call(F_PhysicsParticleGroupCount, {Num(End())}).val, 0);
}

TEST_F(PhysicsParticles, WithoutAWorldEveryBuiltInReportsAndGivesMinusOne) {
    // The game is started without the fixture's Start, so there is a running room but no physics
    // world in it.
    StartGame();
    testsupport::ErrorsReturn errors;
    const std::string bare = "The current room does not have a physics world representation";
    const struct {
        BuiltinHandler handler;
        int argc;
        const char* prefix;  // null: the bare message
        bool result;
    } cases[] = {
        {F_PhysicsParticleCreate, 8, "physics_particle_create", true},
        {F_PhysicsParticleDelete, 1, "physics_particle_delete", false},
        {F_PhysicsParticleDeleteRegionCircle, 3, "physics_particle_delete_region_circle", false},
        {F_PhysicsParticleDeleteRegionBox, 4, "physics_particle_delete_region_box", false},
        {F_PhysicsParticleDeleteRegionPoly, 1, "physics_particle_delete_region_poly", false},
        {F_PhysicsParticleSetFlags, 2, nullptr, false},
        {F_PhysicsParticleSetCategoryFlags, 2, nullptr, false},
        {F_PhysicsParticleDraw, 4, "physics_particles_draw", false},
        {F_PhysicsParticleDrawExt, 9, "physics_particles_draw", false},
        {F_PhysicsParticleCount, 0, "physics_particle_count", true},
        {F_PhysicsParticleGetData, 2, "physics_particle_data", true},
        {F_PhysicsParticleGetDataParticle, 3, "physics_particle_get_data_particle", true},
        {F_PhysicsParticleGroupBegin, 12, "physics_particle_group_begin", false},
        {F_PhysicsParticleGroupCircle, 2, "physics_particle_group_circle", false},
        {F_PhysicsParticleGroupBox, 3, "physics_particle_group_box", false},
        {F_PhysicsParticleGroupPolygon, 1, "physics_particle_group_polygon", false},
        {F_PhysicsParticleGroupAddPoint, 3, "physics_particle_group_add_point", false},
        {F_PhysicsParticleGroupEnd, 0, "physics_particle_group_end", true},
        {F_PhysicsParticleGroupJoin, 2, "physics_particle_group_join", false},
        {F_PhysicsParticleGroupDelete, 1, "physics_particle_group_delete", false},
        {F_PhysicsParticleGroupCount, 1, "physics_particle_group_count", true},
        {F_PhysicsParticleGroupGetData, 3, "physics_particle_group_get_data", true},
        {F_PhysicsParticleGroupGetMass, 1, "physics_particle_group_get_mass", true},
        {F_PhysicsParticleGroupGetInertia, 1, "physics_particle_group_get_inertia", true},
        {F_PhysicsParticleGroupGetCentreX, 1, "physics_particle_group_get_centre_x", true},
        {F_PhysicsParticleGroupGetCentreY, 1, "physics_particle_group_get_centre_y", true},
        {F_PhysicsParticleGroupGetVelX, 1, "physics_particle_group_get_vel_x", true},
        {F_PhysicsParticleGroupGetVelY, 1, "physics_particle_group_get_vel_y", true},
        {F_PhysicsParticleGroupGetAngVel, 1, nullptr, true},
        {F_PhysicsParticleGroupGetX, 1, "physics_particle_group_get_x", true},
        {F_PhysicsParticleGroupGetY, 1, "physics_particle_group_get_y", true},
        {F_PhysicsParticleGroupGetAngle, 1, "physics_particle_group_get_angle", true},
        {F_PhysicsParticleSetGroupFlags, 2, nullptr, false},
        {F_PhysicsParticleGetGroupFlags, 1, nullptr, true},
        {F_PhysicsParticleGetMaxCount, 0, "physics_particle_max_count", true},
        {F_PhysicsParticleGetRadius, 0, "physics_particle_radius", true},
        {F_PhysicsParticleGetDensity, 0, "physics_particle_density", true},
        {F_PhysicsParticleGetDamping, 0, "physics_particle_damping", true},
        {F_PhysicsParticleGetGravityScale, 0, "physics_particle_gravity_scale", true},
        {F_PhysicsParticleSetMaxCount, 1, "physics_particle_set_max_count", false},
        {F_PhysicsParticleSetRadius, 1, "physics_particle_set_radius", false},
        {F_PhysicsParticleSetDensity, 1, nullptr, false},
        {F_PhysicsParticleSetDamping, 1, "physics_particle_set_damping", false},
        {F_PhysicsParticleSetGravityScale, 1, "physics_particle_set_gravity_scale", false},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so that a handler that reports nothing cannot pass on the
        // message of the one before.
        errors.Clear();
        // Round brackets are needed: they make argc copies of the value 1, where braces could be
        // read as a list of elements.
        std::vector<RValue> args(size_t(c.argc), Num(1));
        const RValue r = Call(c.handler, args);
        EXPECT_EQ(errors.Last(), c.prefix ? std::string(c.prefix) + "() " + bare : bare);
        if (c.result) {
            // Checked only for the built-ins marked as giving a result; for the others just the
            // message matters.
            EXPECT_EQ(r.val, -1) << errors.Last();
        }
    }
}

// ---------------------------------------------------------------- drawing

class PhysicsParticleDrawing : public PhysicsParticles {
protected:
    void SetUp() override {
        PhysicsParticles::SetUp();
        // The device must be open before the texture is created from pixels below.
        drawtest::OpenNullDevice();
        std::vector<uint8_t> px(32 * 16 * 4, 0xFF);
        page = GR_Texture_CreateFromPixels(32, 16, px.data(), uint32_t(px.size()));
        // One frame: 8 x 4 texels at (4, 2) of the page, cropped at offset (1, 2) to 6 x 3; origin (3, 1).
        item = STexturePageItem{4, 2, 8, 4, 1, 2, 6, 3, 8, 4, int16_t(page)};
        sprite = Sprite_CreateEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->frameCount = 1;
        s->xOrigin = 3;
        s->yOrigin = 1;
        // The sprite points at the fixture's own array, and the borrowed mark tells it that the
        // table is not its to free. The array and the item must therefore live as long as the
        // sprite is in use.
        s->pageItems = &items[0];
        s->pageItemCount = 1;
        s->pageItemTableBorrowed = 1;
        items[0] = &item;
        // The particle quads take this depth, which the corner test reads back as z.
        GR_Quad_SetDepth(0.5f);
        Start();
    }
    void TearDown() override {
        drawtest::CloseNullDevice();
        PhysicsParticles::TearDown();
    }
    static void Observe(const BatchDraw& d) {
        // The vertices are copied because the pointer belongs to the batch. The function is static
        // so that it can be registered as a plain function pointer.
        const auto* v = reinterpret_cast<const SVertexTCP*>(d.vertices);
        draws.emplace_back(v, v + d.count);
    }
    int page = -1;
    int32_t sprite = -1;
    STexturePageItem item{};
    STexturePageItem* items[1] = {};
    // Static because Observe has no fixture object to write to. It outlasts a single test, so a
    // test has to clear it before it starts recording.
    static inline std::vector<std::vector<SVertexTCP>> draws;
};

TEST_F(PhysicsParticleDrawing, CornersColoursAndTheTypeMask) {
    Create(100, 200, 0, 1, 0x332211, 0.5);
    Create(50, 50, kParticleViscous, 2);
    Create(60, 60, kParticleWall, 1);
    // Category 0 lets all categories through, so the mask alone decides. The sprite has one frame,
    // and number 7 still draws that frame.
    Call(F_PhysicsParticleDraw, {Num(0), Num(0), Num(sprite), Num(7)});
    auto v = drawtest::BatchVerts<SVertexTCP>();
    ASSERT_EQ(v.size(), 6u) << "mask 0: only particles whose flags are 0";
    // left = 100 + (1 - 3), top = 200 + (2 - 1), 6 x 3; texels (4, 2) .. (12, 6) of 32 x 16.
    const float want[6][4] = {{98, 201, 4 / 32.f, 2 / 16.f}, {104, 201, 12 / 32.f, 2 / 16.f}, {104, 204, 12 / 32.f, 6 / 16.f},
                              {104, 204, 12 / 32.f, 6 / 16.f}, {98, 204, 4 / 32.f, 6 / 16.f}, {98, 201, 4 / 32.f, 2 / 16.f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[size_t(i)].x, want[i][0], 1e-3) << i;
        EXPECT_NEAR(v[size_t(i)].y, want[i][1], 1e-3) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].u, want[i][2]);
        EXPECT_FLOAT_EQ(v[size_t(i)].v, want[i][3]);
        // Here the colour keeps the byte order of the argument, 0x332211, with alpha on top. The
        // data written to a buffer has red and blue swapped.
        EXPECT_EQ(v[size_t(i)].colour, 0x7F332211u);
        EXPECT_EQ(v[size_t(i)].z, 0.5f);
    }
    // Empties the batch, so the next count covers only the extended drawing.
    GR_Batch_Flush();
    // Mask and category pick; extended drawing: scale, a quarter turn and one colour.
    Call(F_PhysicsParticleDrawExt, {Num(kParticleWall), Num(1), Num(sprite), Num(0), Num(2), Num(1), Num(90), Num(0x0000FF), Num(2)});
    v = drawtest::BatchVerts<SVertexTCP>();
    // Two quads: the wall particle, and the first particle, whose flags are 0 and which passes a
    // mask it shares no bit with. The viscous one has category 2 and is left out.
    ASSERT_EQ(v.size(), 12u);
    // L = -4, T = 1, R = 8, B = 4 around (60, 60); a quarter turn: (dx, dy) -> (dy, -dx).
    EXPECT_NEAR(v[6].x, 61, 1e-3);
    // The first vertex of the second quad is the corner (-4, 1), which turns into (1, 4) and lands
    // at (61, 64). Vertex 8 is the opposite corner, (8, 4), which turns into (4, -8) and lands at
    // (64, 52).
    EXPECT_NEAR(v[6].y, 64, 1e-3);
    EXPECT_NEAR(v[8].x, 64, 1e-3);
    EXPECT_NEAR(v[8].y, 52, 1e-3);
    // The one colour replaces those of the particles, and an alpha of 2 is limited to 1, giving
    // 0xFF.
    for (const SVertexTCP& q : v) EXPECT_EQ(q.colour, 0xFF0000FFu);
    GR_Batch_Flush();
    // No sprite, or nothing matching: nothing drawn.
    Call(F_PhysicsParticleDraw, {Num(0), Num(0), Num(sprite + 1), Num(0)});
    Call(F_PhysicsParticleDraw, {Num(0), Num(9), Num(sprite), Num(0)});
    EXPECT_EQ(GR_Batch_Count(), 0);
}

TEST_F(PhysicsParticleDrawing, ThreeThousandParticlesInTwoBatches) {
    for (int i = 0; i < 3000; ++i) Create(i % 100, i / 100);
    draws.clear();
    GR_Batch_SetDrawObserver(Observe);
    Call(F_PhysicsParticleDraw, {Num(0), Num(0), Num(sprite), Num(0)});
    // The first batch goes out by itself during the drawing, but the part-filled second one
    // reaches the observer only through this flush.
    GR_Batch_Flush();
    // Removed again, or later tests would go on adding to the static list.
    GR_Batch_SetDrawObserver(nullptr);
    ASSERT_EQ(draws.size(), 2u);
    // The split falls between whole quads: 2730 particles are 16380 vertices, and the other 270
    // make up the second batch.
    EXPECT_EQ(draws[0].size(), 2730u * 6);
    EXPECT_EQ(draws[1].size(), 270u * 6);
    // The last particle's top-left corner (99, 29) + (-2, 1).
    EXPECT_NEAR(draws[1][270 * 6 - 1].x, 97, 1e-3);
    // The last vertex of a quad repeats its top-left corner. Particle 2999 is at (2999 % 100, 2999
    // / 100) = (99, 29), which gives (97, 30).
    EXPECT_NEAR(draws[1][270 * 6 - 1].y, 30, 1e-3);
}

TEST_F(PhysicsParticleDrawing, DebugDrawingOutlinesParticlesInTheirColours) {
    Create(100, 100, 0, 0, 0x0000FF);
    Create(200, 100, 0, 0, 0x00FF00);
    // Notes each outlined ellipse together with the colour set last before it, so that order and
    // pairing can be checked. Lines, triangles and filled ellipses are left out.
    struct Sink : PhysicsDebugSink {
        std::vector<uint32_t> colours;
        std::vector<std::array<float, 4>> ellipses;
        uint32_t colour = 0;
        void SetColour(uint32_t c) override { colour = c; }
        void Line(float, float, float, float) override {}
        void Triangle(float, float, float, float, float, float) override {}
        void Ellipse(float x1, float y1, float x2, float y2, bool outline) override {
            if (!outline) return;
            colours.push_back(colour);
            ellipses.push_back({x1, y1, x2, y2});
        }
    } sink, none;
    world->DrawDebug(1, sink);
    // The colours arrive in order of creation, as they were given and with no alpha added.
    ASSERT_EQ(sink.colours, (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
    // One metre is 10 pixels at this scale, so the second particle, at (200, 100), is framed by
    // 190 .. 210 and 90 .. 110.
    EXPECT_NEAR(sink.ellipses[1][0], 190, 1e-3) << "the default radius of one metre";
    EXPECT_NEAR(sink.ellipses[1][3], 110, 1e-3);
    // A different flag value leaves the particles out, so nothing reaches the second sink.
    world->DrawDebug(2, none);
    EXPECT_TRUE(none.colours.empty());
}
}  // namespace physics_particles_test
