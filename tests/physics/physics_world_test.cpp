// The physics world of a room through its built-ins and the world's update: sub-steps, copy-back, gravity
// and sleep, fixture definitions, collision categories drawn from the objects' collision events, bodies,
// contacts turned into Collision events, joints and the debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/profiler.h"
#include "engine/game_step.h"
#include "physics/physics_builtins.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_variables.h"
#include "physics/physics_world.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "core/variable_registry.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/path.h"
#include "world/path_follow.h"
#include "world/room.h"
#include "world/world_hooks.h"

using testsupport::Num;

namespace {
constexpr float kScale = 0.1f;  // metres per pixel

class Physics : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Bodies and worlds go with their instances and rooms; bodies are made only where a test binds them.
        WorldHooks w = World_Hooks();
        w.createPhysicsBody = [](CRoom*, CInstance*) {};
        w.freePhysicsBody = PhysicsObject_Release;
        w.freePhysicsWorld = PhysicsWorld_Free;
        World_SetHooks(w);
    }
    // The game started with the objects made so far, the pair table built from their collision events and
    // a world of the given update speed in the running room.
    CPhysicsWorld* Start(int32_t speed = 60) {
        StartGame();
        ObjectLists_RebuildWith(true);
        world = new CPhysicsWorld(kScale, speed);
        Room_Running()->physicsWorld = world;
        return world;
    }
    static RValue Call(BuiltinHandler h, CInstance* self, std::vector<RValue> args) {
        RValue r;
        h(r, self, self, int(args.size()), args.data());
        return r;
    }
    // A box fixture definition (half sizes in pixels), with the density and sensor flag given.
    static int32_t BoxDef(float hw, float hh, float density, bool sensor = false) {
        const double id = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
        Call(F_PhysicsFixtureSetBoxShape, nullptr, {Num(id), Num(hw), Num(hh)});
        Call(F_PhysicsFixtureSetDensity, nullptr, {Num(id), Num(density)});
        Call(F_PhysicsFixtureSetSensor, nullptr, {Num(id), Num(sensor ? 1 : 0)});
        return int32_t(id);
    }
    static double Bind(CInstance* inst, int32_t def, float ox = 0, float oy = 0) {
        return Call(F_PhysicsFixtureBindExt, inst, {Num(def), Num(-1), Num(ox), Num(oy)}).val;
    }
    CInstance* Body(int32_t object, float x, float y, float hw, float hh, float density) {
        CInstance* inst = Create(object, x, y);
        Bind(inst, BoxDef(hw, hh, density));
        return inst;
    }
    static b2Body* BodyOf(CInstance* inst) { return PhysicsObject_Of(inst)->body; }
    // Collides: whether Box2D would make a contact between the first fixtures of the two bodies.
    static bool Collide(CInstance* a, CInstance* b) {
        b2Fixture* fa = BodyOf(a)->GetFixtureList();
        b2Fixture* fb = BodyOf(b)->GetFixtureList();
        const int16 ga = fa->GetFilterData().groupIndex, gb = fb->GetFilterData().groupIndex;
        if (ga == gb && ga != 0) return ga > 0;
        return (PhysicsFilter_Mask(fa) & PhysicsFilter_Category(fb)) && (PhysicsFilter_Mask(fb) & PhysicsFilter_Category(fa));
    }
    void Collides(int32_t a, int32_t b) { On(a, 4, b); }

    CPhysicsWorld* world = nullptr;
};

// Update speed against steps per second: a body falling from rest under gravity 10 moves by what the
// sub-steps of semi-implicit Euler give, so the count and length of the sub-steps show in the distance.
TEST_F(Physics, SubStepsFollowUpdateSpeedAndStepsPerSecond) {
    const int32_t a = AddObject("A");
    Start();
    struct Case {
        int32_t speed, steps;
        double metres;  // distance fallen in one update
    } cases[] = {
        {60, 60, 10.0 / 3600},                         // one sub-step of 1/60
        {50, 60, 10.0 / 3600},                         // one sub-step of (50/60)/50 = 1/60
        {120, 60, 10.0 * 3 / 14400},                   // two of 1/120
        {45, 30, 10.0 * 1.75 / 2025},                 // 1/45, then half of 1/45
        {0, 60, 0},                                     // none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " at " + std::to_string(c.steps));
        world->updateSpeed = c.speed;
        CInstance* inst = Body(a, 100, 100, 4, 4, 1);
        const float y0 = BodyOf(inst)->GetPosition().y;
        world->Update(c.steps, false);
        EXPECT_NEAR(BodyOf(inst)->GetPosition().y - y0, c.metres, 1e-6);
        Command_InstanceDestroy(inst);
        Room_Running()->RemoveDestroyedInstances();
    }
}

// Without sub-steps the forces are still cleared and the instance still follows its body.
TEST_F(Physics, AnUpdateWithoutSubStepsClearsForcesAndCopiesBack) {
    const int32_t a = AddObject("A");
    Start(0);
    Call(F_PhysicsWorldGravity, nullptr, {Num(0), Num(0)});
    CInstance* inst = Body(a, 100, 100, 4, 4, 1);
    Call(F_PhysicsApplyForce, inst, {Num(100), Num(100), Num(50), Num(0)});
    inst->x = 7;
    world->Update(60, false);
    EXPECT_FLOAT_EQ(inst->x, 100);
    world->updateSpeed = 60;
    world->Update(60, false);
    EXPECT_FLOAT_EQ(BodyOf(inst)->GetLinearVelocity().x, 0) << "the force acted after it was cleared";
}

// A bind offset turns with the body: (10, 0) at +90 physics degrees puts the instance 10 pixels below.
TEST_F(Physics, TheBindOffsetTurnsWithTheBody) {
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Create(a, 50, 50);
    Bind(inst, BoxDef(4, 4, 0), 10, 0);
    PhysicsObject_Of(inst)->SetAngle(90);
    const b2Vec2 origin = BodyOf(inst)->GetPosition();
    world->Update(60, false);
    EXPECT_NEAR(inst->x, origin.x / kScale, 1e-3);
    EXPECT_NEAR(inst->y, origin.y / kScale + 10, 1e-3);
    EXPECT_FLOAT_EQ(inst->image_angle, -90);

    // Bound at (100, 100) with image_angle 90 and offset (16, 0): the body origin is at (100, 116).
    CInstance* turned = Create(a, 100, 100);
    turned->SetImageAngle(90);
    Bind(turned, BoxDef(4, 4, 0), 16, 0);
    EXPECT_NEAR(BodyOf(turned)->GetPosition().x / kScale, 100, 1e-3);
    EXPECT_NEAR(BodyOf(turned)->GetPosition().y / kScale, 116, 1e-3);
}

TEST_F(Physics, GravityZeroKeepsSleepersAsleep) {
    const int32_t a = AddObject("A");
    Start();
    const int32_t def = BoxDef(4, 4, 1);
    Call(F_PhysicsFixtureSetAwake, nullptr, {Num(def), Num(0)});
    CInstance* inst = Create(a, 10, 10);
    Bind(inst, def);
    ASSERT_FALSE(BodyOf(inst)->IsAwake());
    Call(F_PhysicsWorldGravity, nullptr, {Num(0), Num(0)});
    EXPECT_FALSE(BodyOf(inst)->IsAwake());
    Call(F_PhysicsWorldGravity, nullptr, {Num(0), Num(5)});
    EXPECT_TRUE(BodyOf(inst)->IsAwake());
}

// A paused world still moves instances along their paths, with their static or kinematic bodies, and
// fires the end of the path; nothing is simulated and nothing is copied back.
TEST_F(Physics, APausedWorldMovesPathFollowersOnly) {
    const int32_t a = AddObject("A");
    On(a, 7, 8);
    Start();
    const int32_t path = Path_Add();
    Path_Get(path)->SetClosed(false);
    Path_Get(path)->AddPoint(0, 0, 100);
    Path_Get(path)->AddPoint(100, 0, 100);
    CInstance* follower = Body(a, 0, 0, 4, 4, 0);
    CInstance* faller = Body(a, 300, 0, 4, 4, 1);
    Instance_StartPath(follower, path, 50, 1, 0, false, 0);
    Call(F_PhysicsPauseEnable, nullptr, {Num(1)});
    world->Update(60, true);
    EXPECT_FLOAT_EQ(follower->x, 50);
    EXPECT_NEAR(BodyOf(follower)->GetPosition().x, 50 * kScale, 1e-5) << "the static body follows its instance";
    EXPECT_EQ(Joined(), "");
    world->Update(60, true);
    EXPECT_EQ(Joined(), "A Other8");
    EXPECT_FLOAT_EQ(BodyOf(faller)->GetPosition().y, 0) << "nothing was simulated";
    faller->y = 7;
    world->Update(60, true);
    EXPECT_FLOAT_EQ(faller->y, 7) << "nothing was copied back";
}

// ---------------------------------------------------------------- fixture definitions

TEST_F(Physics, PolygonPointsAreCheckedAsTheyCome) {
    Start();
    testsupport::ErrorsReturn errors;
    const double id = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
    Call(F_PhysicsFixtureSetPolygonShape, nullptr, {Num(id)});
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}}) Call(F_PhysicsFixtureAddPoint, nullptr, {Num(id), Num(x), Num(y)});
    EXPECT_EQ(errors.Last(), "") << "(0,0), (10,0), (10,10) is clockwise on the screen";
    for (int i = 3; i < 8; ++i) PhysicsFixture_Find(int32_t(id))->points.push_back(b2Vec2(1, 0));
    Call(F_PhysicsFixtureAddPoint, nullptr, {Num(id), Num(1), Num(1)});
    EXPECT_NE(errors.Last().find("The fixture must be a polygon shape, convex, ordered clockwise and have no more "
                                 "than 8 points"), std::string::npos);
    EXPECT_EQ(PhysicsFixture_Find(int32_t(id))->points.size(), 8u);
    EXPECT_FALSE(Error_FatalShown()) << "a ninth point is refused without the convexity error";

    errors.Clear();
    const double other = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
    Call(F_PhysicsFixtureSetPolygonShape, nullptr, {Num(other)});
    for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {10, 0}}) Call(F_PhysicsFixtureAddPoint, nullptr, {Num(other), Num(x), Num(y)});
    EXPECT_TRUE(Error_FatalShown()) << "the convexity error is fatal";
    EXPECT_NE(errors.Last().find("The fixture must be a polygon shape"), std::string::npos) << "then the built-in's own";
}

TEST_F(Physics, ChainsGrowAndGroupsKeepTheirLowSixteenBits) {
    Start();
    const double id = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
    Call(F_PhysicsFixtureSetChainShape, nullptr, {Num(id), Num(0)});
    CPhysicsFixture* f = PhysicsFixture_Find(int32_t(id));
    std::vector<int32_t> capacities;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Call(F_PhysicsFixtureAddPoint, nullptr, {Num(id), Num(i * 10), Num(0)}).val, 0);
        if (capacities.empty() || capacities.back() != f->pointCapacity) capacities.push_back(f->pointCapacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
    Call(F_PhysicsFixtureSetCollisionGroup, nullptr, {Num(id), Num(70000)});
    EXPECT_EQ(f->def.filter.groupIndex, 4464);
}

// ---------------------------------------------------------------- categories and bodies

TEST_F(Physics, CategoriesFollowCollisionEvents) {
    // 17 filler objects with events among themselves take the low slots, so A and B sit above bit 16.
    std::vector<int32_t> fillers;
    for (int i = 0; i < 17; ++i) fillers.push_back(AddObject(("F" + std::to_string(i)).c_str()));
    for (int i = 0; i < 17; ++i) Collides(fillers[size_t(i)], fillers[size_t((i + 1) % 17)]);
    const int32_t a = AddObject("A"), b = AddObject("B"), c = AddObject("C"), loner = AddObject("Loner");
    Collides(a, b);
    Collides(c, c);
    Start();
    for (int32_t f : fillers) Body(f, 0, 0, 1, 1, 0);
    CInstance* ia = Body(a, 0, 0, 4, 4, 1);
    CInstance* ib = Body(b, 0, 0, 4, 4, 0);
    CInstance* ic = Body(c, 0, 0, 4, 4, 0);
    CInstance* il = Body(loner, 0, 0, 4, 4, 0);
    EXPECT_GE(PhysicsObject_Of(ia)->categorySlot, 16);
    EXPECT_GE(PhysicsObject_Of(ib)->categorySlot, 16);
    EXPECT_TRUE(Collide(ia, ib));
    EXPECT_FALSE(Collide(ia, ic));
    EXPECT_EQ(PhysicsObject_Of(il)->categorySlot, -1);
    EXPECT_FALSE(Collide(ia, il));
    EXPECT_FALSE(Collide(ic, il));
}

TEST_F(Physics, AChildSharesItsParentsSlotUntilItHasMoreEvents) {
    const int32_t p = AddObject("P"), target = AddObject("T"), extra = AddObject("X");
    const int32_t same = AddObject("Same", p), more = AddObject("More", p);
    Collides(p, target);
    Collides(more, extra);
    Start();
    CInstance* ip = Body(p, 0, 0, 4, 4, 0);
    CInstance* is = Body(same, 0, 0, 4, 4, 0);
    CInstance* im = Body(more, 0, 0, 4, 4, 0);
    EXPECT_EQ(PhysicsObject_Of(is)->categorySlot, PhysicsObject_Of(ip)->categorySlot);
    EXPECT_NE(PhysicsObject_Of(im)->categorySlot, PhysicsObject_Of(ip)->categorySlot);
    EXPECT_GE(PhysicsObject_Of(im)->categorySlot, 0);
}

TEST_F(Physics, TheThirtyThirdCategoryIsRefused) {
    std::vector<int32_t> objects;
    for (int i = 0; i < 33; ++i) objects.push_back(AddObject(("O" + std::to_string(i)).c_str()));
    for (int32_t o : objects) Collides(o, o);
    Start();
    testsupport::ErrorsReturn errors;
    for (int i = 0; i < 32; ++i) Body(objects[size_t(i)], 0, 0, 1, 1, 0);
    EXPECT_EQ(errors.Last(), "");
    CInstance* last = Body(objects[32], 0, 0, 1, 1, 0);
    EXPECT_NE(errors.Last().find("Unable to assign a collision category for object O32.\nConsider using parenting to "
                                 "reduce collision overheads where possible."),
              std::string::npos);
    EXPECT_EQ(PhysicsObject_Of(last)->categorySlot, -1);
    EXPECT_EQ(PhysicsFilter_Category(BodyOf(last)->GetFixtureList()), 0u);
}

TEST_F(Physics, FixturesAndBodyTypes) {
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Body(a, 0, 0, 4, 4, 0);
    EXPECT_EQ(BodyOf(inst)->GetType(), b2_staticBody);
    EXPECT_EQ(Bind(inst, BoxDef(2, 2, 1)), 1) << "the second fixture gets id 1";
    EXPECT_EQ(BodyOf(inst)->GetType(), b2_staticBody) << "the first bind chose the type";
    EXPECT_EQ(Call(F_PhysicsRemoveFixture, inst, {Num(-1), Num(0)}).val, 1);
    EXPECT_EQ(Call(F_PhysicsRemoveFixture, inst, {Num(-1), Num(0)}).val, 0);
    PhysicsObject_Of(inst)->SetLinearVelocity(5, 0);
    EXPECT_EQ(BodyOf(inst)->GetType(), b2_kinematicBody);
}

// ---------------------------------------------------------------- contacts

class PhysicsContacts : public Physics {
protected:
    // A on a static floor F, both with events against each other; each Collision event is logged with the
    // points and normals the event reads.
    void Build(float density = 1, bool sensor = false) {
        a = AddObject("A");
        f = AddObject("F");
        auto note = [this](CInstance* self) {
            const int32_t n = world->GetCollisionPointCount(self);
            float x = 0, y = 0;
            std::string line = "points " + std::to_string(n);
            for (int32_t i = 0; i <= n; ++i) line += world->GetCollisionPoint(self, i, &x, &y) ? " p" : " -";
            // Normals: any index below 0 reads manifold 0's, the total is past the last one.
            line += world->GetCollisionNormal(self, -1, &x, &y) ? " n(" + std::to_string(int(std::lround(x))) + "," +
                                                                      std::to_string(int(std::lround(y))) + ")"
                                                                : " -";
            line += world->GetCollisionNormal(self, n, &x, &y) ? " n" : " -";
            notes.push_back(line);
            if (released) ++late;
            if (releaseBox && !released) {
                // The box's body goes at once (as when its instance is freed), the instance with it later.
                PhysicsObject_Release(box);
                Command_InstanceDestroy(box);
                released = true;
            }
        };
        On(a, 4, f, note);
        On(f, 4, a, note);
        Start(60);
        floor = Body(f, 100, 200, 100, 10, 0);
        box = Create(a, 100, 200 - 10 - 5);
        Bind(box, BoxDef(5, 5, density, sensor));
    }
    std::vector<std::string> notes;
    int32_t a = 0, f = 0;
    bool releaseBox = false, released = false;
    int late = 0;  // events that ran after the box's body was released
    CInstance *floor = nullptr, *box = nullptr;
};

// Resting through two sub-steps: one record with two manifolds of two points, one event each.
TEST_F(PhysicsContacts, ARestingBoxGivesOneEventEachPerUpdate) {
    Build();
    for (int i = 0; i < 30; ++i) world->Update(60, false);  // settle
    BodyOf(box)->SetAwake(true);  // a sleeping body's contacts are not solved, so they report nothing
    log.clear();
    notes.clear();
    world->Update(30, false);
    EXPECT_EQ(Joined(), "F Collision0, A Collision1") << "the floor's fixture, made first, is fixture A";
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "points 4 p p p p - n(0,-1) -") << "the normal points from the floor (fixture A) to the box";
    EXPECT_EQ(notes[1], notes[0]);
    float nx = 0, ny = 0;
    EXPECT_FALSE(world->GetCollisionNormal(box, -1, &nx, &ny)) << "outside the event";
}

TEST_F(PhysicsContacts, ASensorFiresOnceWhenTouchingBegins) {
    Build(1, true);
    Call(F_PhysicsWorldGravity, nullptr, {Num(0), Num(0)});
    BodyOf(box)->SetTransform(b2Vec2(100 * kScale, 195 * kScale), 0);
    for (int i = 0; i < 5; ++i) world->Update(60, false);
    EXPECT_EQ(Joined(), "F Collision0, A Collision1");
}

// The box's body destroyed in the first Collision event of an update forgets every waiting record naming
// its fixtures (two here, one per fixture): no later event runs and nothing reads a destroyed fixture.
TEST_F(PhysicsContacts, DestroyingABodyInACollisionEventForgetsItsContacts) {
    Build();
    Bind(box, BoxDef(3, 5, 1), 0, 0);
    releaseBox = true;
    for (int i = 0; i < 30 && log.empty(); ++i) world->Update(60, false);
    ASSERT_TRUE(released);
    EXPECT_EQ(log.size(), 1u) << Joined();
    EXPECT_EQ(late, 0);
    Room_Running()->RemoveDestroyedInstances();
    EXPECT_EQ(world->Library()->GetBodyCount(), 1);
    world->Update(60, false);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(PhysicsContacts, TwoFixturesOnOneBodyGiveTwoEvents) {
    Build();
    Bind(box, BoxDef(3, 5, 1), 0, 0);  // as deep as the first, so it rests on the floor too
    for (int i = 0; i < 30; ++i) world->Update(60, false);
    BodyOf(box)->SetAwake(true);
    log.clear();
    world->Update(60, false);
    EXPECT_EQ(Joined(), "F Collision0, A Collision1, F Collision0, A Collision1");
}

// The same pile stepped by the room's world and by the library alone, in lock step: the room's listener,
// filter and records leave every body where the library alone puts it, bit for bit, and each update's
// Collision events are the touching pairs the library reported after solving, one record per pair (newest
// first) with the points of every report of it, once from each side. The pile is large enough that the
// records and their index grow during an update.
struct PileCase {
    int32_t speed, steps, boxes;
};

class PhysicsPile : public Physics, public ::testing::WithParamInterface<PileCase> {
protected:
    // What a plain listener saw in one update: each pair in first-seen order with its reports' points.
    struct Reported {
        std::vector<std::pair<const b2Fixture*, const b2Fixture*>> order;
        std::map<std::pair<const b2Fixture*, const b2Fixture*>, int32_t> points, reports;
    };
    class PlainListener : public b2ContactListener {
    public:
        void PostSolve(b2Contact* c, const b2ContactImpulse*) override {
            const auto key = Key(c->GetFixtureA(), c->GetFixtureB());
            if (!seen->reports.count(key)) seen->order.push_back(key);
            if (seen->reports[key]++ < 8) seen->points[key] += c->GetManifold()->pointCount;
        }
        Reported* seen = nullptr;
    };
    static std::pair<const b2Fixture*, const b2Fixture*> Key(const b2Fixture* a, const b2Fixture* b) {
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    }
};

TEST_P(PhysicsPile, StepsAsTheLibraryAloneAndReportsEachTouchingPair) {
    const PileCase c = GetParam();
    const int32_t a = AddObject("A"), f = AddObject("F");
    // The plain world's fixture (as the room's) of each event, so that a pair's events can be counted.
    std::map<const b2Fixture*, const b2Fixture*> plainOf;
    std::map<std::pair<const b2Fixture*, const b2Fixture*>, int32_t> events, points;
    std::vector<std::pair<const b2Fixture*, const b2Fixture*>> eventOrder;
    auto note = [&](CInstance* self) {
        const SPhysicsContact* r = world->CurrentContact();
        ASSERT_NE(r, nullptr);
        const auto key = Key(plainOf.at(r->fixtureA), plainOf.at(r->fixtureB));
        if (events[key]++ == 0) eventOrder.push_back(key);
        points[key] = world->GetCollisionPointCount(self);
    };
    On(a, 4, a, note);
    On(a, 4, f, note);
    On(f, 4, a, note);
    Start(c.speed);
    Body(f, 320, 410, 400, 10, 0);
    for (int32_t i = 0; i < c.boxes; ++i)
        Body(a, 320 + float(i % 15 - 7) * 11.0f + float(i / 15 % 2) * 3.0f, 394 - float(i / 15) * 12.0f, 5, 5, 1);

    // The library alone: the same bodies and fixtures made in the same order (its list is newest first).
    b2World plain(world->Library()->GetGravity());
    PlainListener listener;
    plain.SetContactListener(&listener);
    std::vector<b2Body*> ours, theirs;
    for (b2Body* b = world->Library()->GetBodyList(); b; b = b->GetNext()) ours.insert(ours.begin(), b);
    for (b2Body* b : ours) {
        b2BodyDef bd;
        bd.type = b->GetType();
        bd.position = b->GetPosition();
        bd.angle = b->GetAngle();
        b2Body* copy = plain.CreateBody(&bd);
        for (b2Fixture* fx = b->GetFixtureList(); fx; fx = fx->GetNext()) {
            b2FixtureDef fd;
            fd.shape = fx->GetShape();
            fd.density = fx->GetDensity();
            fd.friction = fx->GetFriction();
            fd.restitution = fx->GetRestitution();
            fd.filter = fx->GetFilterData();
            plainOf[fx] = copy->CreateFixture(&fd);
        }
        theirs.push_back(copy);
    }
    size_t reportedPairs = 0;
    for (int32_t update = 0; update < 120; ++update) {
        Reported seen;
        listener.seen = &seen;
        events.clear();
        points.clear();
        eventOrder.clear();
        const float dt = 1.0f / float(c.speed);
        for (float remaining = float(c.speed) / float(c.steps); remaining > 0; remaining -= 1)
            plain.Step(remaining > 1 ? dt : remaining * dt, 10, 10);
        plain.ClearForces();
        world->Update(c.steps, false);
        for (size_t i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(ours[i]->GetPosition().x, theirs[i]->GetPosition().x) << "body " << i << ", update " << update;
            ASSERT_EQ(ours[i]->GetPosition().y, theirs[i]->GetPosition().y) << "body " << i << ", update " << update;
            ASSERT_EQ(ours[i]->GetAngle(), theirs[i]->GetAngle()) << "body " << i << ", update " << update;
        }
        ASSERT_EQ(eventOrder, std::vector(seen.order.rbegin(), seen.order.rend())) << "update " << update;
        reportedPairs += seen.order.size();
        for (const auto& [key, n] : events) {
            ASSERT_EQ(n, 2) << "update " << update;
            ASSERT_EQ(points[key], seen.points[key]) << "update " << update;
        }
    }
    EXPECT_GT(reportedPairs, size_t(c.boxes) * 20) << "the pile was meant to touch while it settles";
    EXPECT_GT(world->Contacts().Capacity(), 64) << "the pile was meant to grow the records";
}
INSTANTIATE_TEST_SUITE_P(SubSteps, PhysicsPile,
                         ::testing::Values(PileCase{60, 60, 150},    // one sub-step an update
                                           PileCase{120, 60, 150},   // two: a pair's two reports are one record
                                           PileCase{45, 30, 60}));  // a whole sub-step and half of one

// ---------------------------------------------------------------- joints

TEST_F(Physics, JointsThroughTheirBuiltIns) {
    const int32_t a = AddObject("A");
    Start();
    testsupport::ErrorsReturn errors;
    CInstance* i1 = Body(a, 100, 100, 4, 4, 1);
    CInstance* i2 = Body(a, 164, 100, 4, 4, 1);
    const RValue id1 = Num(i1->id), id2 = Num(i2->id);
    const double distance = Call(F_PhysicsJointDistanceCreate, i1,
                                 {id1, id2, Num(100), Num(100), Num(164), Num(100), Num(0)}).val;
    EXPECT_EQ(distance, 1) << "the first joint has id 1";
    EXPECT_NEAR(Call(F_PhysicsJointGetValue, nullptr, {Num(distance), Num(15)}).val, 64, 1e-3);
    Call(F_PhysicsJointSetValue, nullptr, {Num(distance), Num(15), Num(64)});
    EXPECT_NEAR(Call(F_PhysicsJointGetValue, nullptr, {Num(distance), Num(15)}).val, 640, 1e-2) << "64 metres";

    auto revolute = [&](CInstance* x, CInstance* y) {
        return Call(F_PhysicsJointRevoluteCreate, i1,
                    {Num(x->id), Num(y->id), Num(x->x), Num(x->y), Num(-45), Num(45), Num(1), Num(0), Num(0), Num(0),
                     Num(0)}).val;
    };
    const double r1 = revolute(i1, i2);
    EXPECT_EQ(r1, 2);
    EXPECT_NEAR(Call(F_PhysicsJointGetValue, nullptr, {Num(r1), Num(19)}).val, -45, 1e-4);
    CInstance* i3 = Body(a, 200, 100, 4, 4, 1);
    const double r2 = revolute(i2, i3);
    const double gear = Call(F_PhysicsJointGearCreate, i1, {id1, Num(i3->id), Num(r1), Num(r2), Num(1)}).val;
    EXPECT_EQ(gear, 4);
    const double weld = Call(F_PhysicsJointWeldCreate, i1, {id1, Num(i3->id), Num(150), Num(100), Num(0), Num(0), Num(0), Num(0)}).val;
    EXPECT_EQ(Call(F_PhysicsJointGearCreate, i1, {id1, Num(i3->id), Num(r1), Num(weld), Num(1)}).val, -1)
        << "a gear needs two revolute or prismatic joints";

    EXPECT_EQ(Call(F_PhysicsJointDistanceCreate, i1, {Num(0x7FFF), id2, Num(0), Num(0), Num(0), Num(0), Num(0)}).val, -1);
    EXPECT_EQ(errors.Last(), "Unable to find instance: 32767");

    // Deleting an instance deletes the joints on its body.
    Command_InstanceDestroy(i2);
    Room_Running()->RemoveDestroyedInstances();
    errors.Clear();
    Call(F_PhysicsJointGetValue, nullptr, {Num(distance), Num(15)});
    EXPECT_EQ(errors.Last(), "A joint does not exist");
    for (b2Joint* j = world->Library()->GetJointList(); j; j = j->GetNext()) {
        EXPECT_NE(j->GetBodyA(), nullptr);
        EXPECT_NE(PhysicsJoint_FindByJoint(j), nullptr) << "every joint left is registered";
    }
}

// A negative friction force is refused by Box2D: debug mode reports the check, the record keeps the value.
TEST_F(Physics, ANegativeFrictionForceIsReportedInDebugModeAndKept) {
    const int32_t a = AddObject("A");
    Start();
    testsupport::ErrorsReturn errors;
    CInstance* i1 = Body(a, 100, 100, 4, 4, 1);
    CInstance* i2 = Body(a, 120, 100, 4, 4, 1);
    const double j = Call(F_PhysicsJointFrictionCreate, i1,
                          {Num(i1->id), Num(i2->id), Num(110), Num(100), Num(1), Num(1), Num(0)}).val;
    Call(F_PhysicsJointSetValue, nullptr, {Num(j), Num(24), Num(-1)});
    EXPECT_EQ(errors.Last(), "") << "silent outside debug mode";
    Physics_SetAssertHandler();
    Call(F_PhysicsJointSetValue, nullptr, {Num(j), Num(24), Num(-1)});
    EXPECT_EQ(errors.Last(), "b2IsValid(force) && force >= 0.0f ");
    EXPECT_EQ(Call(F_PhysicsJointGetValue, nullptr, {Num(j), Num(24)}).val, -1);
    world->Update(60, false);
}

// ---------------------------------------------------------------- debug drawing

struct RecordingSink : PhysicsDebugSink {
    std::vector<std::string> calls;
    void SetColour(uint32_t c) override { calls.push_back("colour " + std::to_string(c)); }
    void Line(float, float, float, float) override { calls.push_back("line"); }
    void Triangle(float, float, float, float, float, float) override { calls.push_back("triangle"); }
    void Ellipse(float x1, float y1, float x2, float y2, bool outline) override {
        calls.push_back((outline ? "ellipse " : "disc ") + std::to_string(int(std::lround((x1 + x2) / 2))) + "," +
                        std::to_string(int(std::lround((y1 + y2) / 2))));
    }
};

TEST_F(Physics, DebugDrawingThroughASink) {
    const int32_t a = AddObject("A");
    Start();
    Body(a, 50, 50, 4, 4, 0);
    for (uint32_t ignored : {16u, 32u}) {
        RecordingSink sink;
        world->DrawDebug(ignored, sink);
        EXPECT_TRUE(sink.calls.empty()) << ignored;
    }
    RecordingSink shapes;
    world->DrawDebug(1, shapes);
    ASSERT_FALSE(shapes.calls.empty());
    // A static body in Box2D's colours (0.5, 0.9, 0.5): bytes 128, 230, 128.
    EXPECT_EQ(shapes.calls[0], "colour " + std::to_string(128 | 230 << 8 | 128 << 16));

    // A circle whose centre is offset in the body is drawn around the body origin.
    CInstance* round = Create(a, 80, 60);
    const double def = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
    Call(F_PhysicsFixtureSetCircleShape, nullptr, {Num(def), Num(5)});
    PhysicsFixture_Find(int32_t(def))->FinishShape(round);
    static_cast<b2CircleShape*>(PhysicsFixture_Find(int32_t(def))->shape.get())->m_p.Set(1, 1);
    Bind(round, int32_t(def));
    RecordingSink one;
    PhysicsObject_DrawDebug(PhysicsObject_Of(round), 1 / kScale, one);
    EXPECT_EQ(one.calls, (std::vector<std::string>{"ellipse 80,60"}));
}

// Every built-in that needs a world, in a room without one, reports and changes nothing.
TEST_F(Physics, BuiltInsInARoomWithoutAWorldReportAndChangeNothing) {
    const int32_t a = AddObject("A");
    StartGame();
    testsupport::ErrorsReturn errors;
    CInstance* inst = Create(a, 10, 10);
    const double def = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
    struct Case {
        BuiltinHandler handler;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {F_PhysicsWorldGravity, {Num(0), Num(1)}, "The current room does not have a physics world representation"},
        {F_PhysicsWorldUpdateSpeed, {Num(30)}, "The current room does not have a physics world representation"},
        {F_PhysicsWorldUpdateIterations, {Num(3)}, "The current room does not have a physics world representation"},
        {F_PhysicsPauseEnable, {Num(1)}, "physics_pause_enable() The current room does not have a physics world representation"},
        {F_PhysicsFixtureSetBoxShape, {Num(def), Num(1), Num(1)}, "The current room does not have a physics world representation"},
        {F_PhysicsFixtureSetCircleShape, {Num(def), Num(1)}, "The current room does not have a physics world representation"},
        {F_PhysicsFixtureSetEdgeShape, {Num(def), Num(0), Num(0), Num(1), Num(1)}, "The current room does not have a physics world representation"},
        {F_PhysicsFixtureAddPoint, {Num(def), Num(0), Num(0)}, "The current room does not have a physics world representation"},
        {F_PhysicsFixtureBind, {Num(def), Num(-1)}, "Cannot bind a fixture if no physics world exists for the current room"},
        {F_PhysicsRemoveFixture, {Num(-1), Num(0)}, "Cannot bind a fixture if no physics world exists for the current room"},
        {F_PhysicsApplyForce, {Num(0), Num(0), Num(1), Num(1)}, "The instance does not have an associated physics representation"},
        {F_PhysicsJointDelete, {Num(1)}, "The current room does not have a physics world representation"},
        {F_PhysicsJointDistanceCreate, {Num(-1), Num(-1), Num(0), Num(0), Num(0), Num(0), Num(0)}, "The current room does not have a physics world representation"},
    };
    for (Case& c : cases) {
        errors.Clear();
        RValue r;
        c.handler(r, inst, inst, int(c.args.size()), c.args.data());
        EXPECT_NE(errors.Last().find(c.message), std::string::npos) << c.message << " / " << errors.Last();
    }
    EXPECT_EQ(inst->physicsObject, nullptr);
    EXPECT_EQ(Room_Running()->physicsWorld, nullptr);
    EXPECT_EQ(PhysicsFixture_Find(int32_t(def))->kind, FixtureShapeKind::none);
}
// The phy_* variables over a body: reads in room units, writes through the body, undefined without one.
TEST_F(Physics, PhysicsVariablesReadAndWriteTheBody) {
    Variable_BuiltIn_Init();
    Physics_SetVariableAccessors();
    const int32_t a = AddObject("A");
    Start();
    CInstance* inst = Body(a, 100, 50, 4, 4, 0);
    CInstance* bare = Create(a, 0, 0);
    auto get = [](const char* name, CInstance* self) {
        RValue out;
        BuiltinVariable_Records()[BuiltinVariable_Find(name)].getter(self, INT32_MIN, &out);
        return out;
    };
    auto set = [](const char* name, CInstance* self, double v) {
        RValue value = Num(v);
        return BuiltinVariable_Records()[BuiltinVariable_Find(name)].setter(self, INT32_MIN, &value);
    };
    EXPECT_NEAR(get("phy_position_x", inst).val, 100, 1e-3);
    EXPECT_EQ(get("phy_dynamic", inst).val, 0);
    EXPECT_TRUE(set("phy_linear_velocity_x", inst, 5));
    EXPECT_EQ(get("phy_kinematic", inst).val, 1) << "a static body given a velocity turns kinematic";
    EXPECT_NEAR(get("phy_linear_velocity_x", inst).val, 5, 1e-4);
    EXPECT_TRUE(set("phy_rotation", inst, 90));
    EXPECT_NEAR(BodyOf(inst)->GetAngle(), kPhysicsPi / 2, 1e-6);
    // Each axis variable writes its own axis and keeps the other; a speed is the velocity over a step.
    const std::pair<const char*, const char*> axes[] = {
        {"phy_position_x", "phy_position_y"},
        {"phy_position_y", "phy_position_x"},
        {"phy_linear_velocity_x", "phy_linear_velocity_y"},
        {"phy_linear_velocity_y", "phy_linear_velocity_x"},
        {"phy_speed_x", "phy_speed_y"},
        {"phy_speed_y", "phy_speed_x"},
    };
    for (const auto& [name, other] : axes) {
        const double kept = get(other, inst).val;
        EXPECT_TRUE(set(name, inst, 7));
        EXPECT_NEAR(get(name, inst).val, 7, 1e-4) << name;
        EXPECT_NEAR(get(other, inst).val, kept, 1e-4) << name;
    }
    EXPECT_NEAR(get("phy_linear_velocity_y", inst).val, 7.0 * Physics_StepsPerSecond(), 1e-2);
    EXPECT_EQ(get("phy_mass", bare).kind & KIND_MASK, uint32_t(VALUE_UNDEFINED));
    testsupport::ErrorsReturn errors;
    EXPECT_FALSE(set("phy_rotation", bare, 1));
    EXPECT_EQ(errors.Last().find("Can not set the physics property for object \"A\""), 0u) << errors.Last();
    BuiltinVariable_FreeAll();
}
// The game step moves a physics room's instances through the world's update, timed under its own marker.
TEST_F(Physics, TheStepsMovementIsTheWorldsUpdateUnderItsOwnMarker) {
    const int32_t a = AddObject("A");
    Start();
    Body(a, 100, 100, 4, 4, 1);
    Profiler_Start("unused.txt", 0, false);
    Profiler_BeginFrame();
    EXPECT_TRUE(HandleInstanceMovement(false));
    Profiler_EndFrame();
    EXPECT_NE(Profiler_FormatReport("g.win", 6).find("[PhysicsWorldUpdate]"), std::string::npos);
    Profiler_Free();
}

// ---------------------------------------------------------------- bodies from an object's own settings

class PhysicsSettings : public Physics {
protected:
    void SetUp() override {
        Physics::SetUp();
        WorldHooks w = World_Hooks();
        w.createPhysicsBody = PhysicsObject_CreateBody;  // a new instance gets its body from its type's settings
        World_SetHooks(w);
        sprite = AddSprite(TestSprite{0, 0, 15, 15});
    }
    // An object that uses physics: its shape kind, points (pixels), density and kinematic flag; the
    // material and filter settings are fixed so that each shows in the fixture.
    int32_t Typed(const char* name, int32_t shape, std::vector<ObjectShapePoint> points, float density,
                  bool kinematic = false) {
        const int32_t index = AddObject(name);
        CObjectType* t = Object_Get(index);
        t->sprite = sprite;
        t->usesPhysics = 1;
        t->shape = shape;
        t->density = density;
        t->kinematic = kinematic ? 1 : 0;
        t->friction = 0.25f;
        t->restitution = 0.5f;
        t->linearDamping = 0.125f;
        t->angularDamping = 0.375f;
        t->collisionGroup = 70000;
        t->sensor = 1;
        t->awake = 1;
        t->shapePointCount = int32_t(points.size());
        t->shapePoints = static_cast<ObjectShapePoint*>(QD_ALLOC(points.size() * sizeof(ObjectShapePoint), true));
        for (size_t i = 0; i < points.size(); ++i) t->shapePoints[i] = points[i];
        return index;
    }
    int32_t sprite = -1;
};

// Box, polygon and circle settings give a body of the type's density at the instance (less the circle's
// offset), its fixture carrying the type's material, filter group, sensor flag and damping.
TEST_F(PhysicsSettings, AnInstanceOfAPhysicsObjectGetsItsBodyWhenMade) {
    const std::vector<ObjectShapePoint> square = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    struct Case {
        const char* name;
        int32_t shape;
        std::vector<ObjectShapePoint> points;
        float density;
        bool kinematic;
        b2BodyType type;
        float bodyX, bodyY;  // metres
        float radius;        // metres; 0: a polygon of the points' count
    } cases[] = {
        {"Box", 1, square, 1, false, b2_dynamicBody, 10, 10, 0},
        {"Wedge", 2, {{0, 0}, {10, 0}, {10, 10}}, 0, false, b2_staticBody, 10, 10, 0},
        {"Lift", 1, square, 0, true, b2_kinematicBody, 10, 10, 0},
        {"Ball", 0, {{4, 2}, {6, 0}}, 2, false, b2_dynamicBody, 10.4f, 10.2f, 0.6f},
    };
    std::vector<int32_t> objects;
    for (const Case& c : cases) objects.push_back(Typed(c.name, c.shape, c.points, c.density, c.kinematic));
    Start();
    testsupport::ErrorsReturn errors;
    const double firstId = Call(F_PhysicsFixtureCreate, nullptr, {}).val;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        CInstance* inst = Create(objects[i], 100, 100);
        ASSERT_NE(PhysicsObject_Of(inst), nullptr);
        b2Body* body = BodyOf(inst);
        EXPECT_EQ(body->GetType(), c.type);
        EXPECT_NEAR(body->GetPosition().x, c.bodyX, 1e-5);
        EXPECT_NEAR(body->GetPosition().y, c.bodyY, 1e-5);
        EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.125f);
        EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0.375f);
        const b2Fixture* f = body->GetFixtureList();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetNext(), nullptr);
        EXPECT_FLOAT_EQ(f->GetDensity(), c.density);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.25f);
        EXPECT_FLOAT_EQ(f->GetRestitution(), 0.5f);
        EXPECT_TRUE(f->IsSensor());
        EXPECT_EQ(f->GetFilterData().groupIndex, 4464);
        if (c.radius > 0) {
            ASSERT_EQ(f->GetType(), b2Shape::e_circle);
            EXPECT_NEAR(f->GetShape()->m_radius, c.radius, 1e-6);
        } else {
            ASSERT_EQ(f->GetType(), b2Shape::e_polygon);
            const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
            EXPECT_EQ(poly->m_count, int32(c.points.size()));
            for (int32 v = 0; v < poly->m_count; ++v) {
                EXPECT_LE(std::fabs(poly->m_vertices[v].x), 1.0f + 1e-6f);
                EXPECT_LE(std::fabs(poly->m_vertices[v].y), 1.0f + 1e-6f);
            }
        }
    }
    EXPECT_EQ(errors.Last(), "");
    // Each made body's definition was deleted again: the next script definition takes the next id.
    EXPECT_EQ(Call(F_PhysicsFixtureCreate, nullptr, {}).val, firstId + double(std::size(cases)) + 1);
    EXPECT_EQ(PhysicsFixture_Find(int32_t(firstId) + 1), nullptr);
}

// Scales: a circle takes an even scale and reports an uneven one (then scale 1); a mirrored polygon keeps
// its winding. No body without a sprite, a world, or physics on; settings that hold no shape are reported.
TEST_F(PhysicsSettings, ScalesMirrorsAndSettingsThatMakeNoBody) {
    const int32_t ball = Typed("Ball", 0, {{4, 2}, {6, 0}}, 1);
    const int32_t wedge = Typed("Wedge", 2, {{0, 0}, {10, 0}, {10, 10}}, 1);
    const int32_t dot = Typed("Dot", 0, {{4, 2}}, 1);
    const int32_t flat = Typed("Flat", 2, {{0, 0}, {10, 0}, {20, 0}}, 1);
    const int32_t many = Typed("Many", 2, std::vector<ObjectShapePoint>(9, ObjectShapePoint{1, 1}), 1);
    const int32_t bare = Typed("Bare", 1, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, 1);
    Object_Get(bare)->sprite = -1;
    const int32_t off = Typed("Off", 1, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}, 1);
    Object_Get(off)->usesPhysics = 0;
    Start();
    testsupport::ErrorsReturn errors;
    CInstance* inst = Create(ball, 100, 100);
    inst->image_xscale = inst->image_yscale = 2;
    PhysicsObject_RecreateBody(Room_Running(), inst);
    EXPECT_NEAR(BodyOf(inst)->GetFixtureList()->GetShape()->m_radius, 1.2f, 1e-6);
    EXPECT_NEAR(BodyOf(inst)->GetPosition().x, 10.8f, 1e-5);
    EXPECT_EQ(errors.Last(), "");
    inst->image_yscale = 1;
    PhysicsObject_RecreateBody(Room_Running(), inst);
    EXPECT_EQ(errors.Last(), "Image scale for physics object using circle collision should not vary across axes: Ball\n");
    EXPECT_NEAR(BodyOf(inst)->GetFixtureList()->GetShape()->m_radius, 0.6f, 1e-6);

    CInstance* mirrored = Create(wedge, 100, 100);
    mirrored->image_xscale = -1;
    PhysicsObject_RecreateBody(Room_Running(), mirrored);
    const auto* poly = static_cast<const b2PolygonShape*>(BodyOf(mirrored)->GetFixtureList()->GetShape());
    ASSERT_EQ(poly->m_count, 3);
    float minX = 1, maxX = -1;
    for (int32 v = 0; v < 3; ++v) minX = std::min(minX, poly->m_vertices[v].x), maxX = std::max(maxX, poly->m_vertices[v].x);
    EXPECT_FLOAT_EQ(minX, -1);
    EXPECT_FLOAT_EQ(maxX, 0);
    EXPECT_GT(b2Cross(poly->m_vertices[1] - poly->m_vertices[0], poly->m_vertices[2] - poly->m_vertices[0]), 0)
        << "Box2D's counter-clockwise order";

    for (int32_t object : {dot, flat, many}) {
        errors.Clear();
        EXPECT_EQ(PhysicsObject_Of(Create(object, 50, 50)), nullptr) << Object_GetName(object);
        EXPECT_EQ(errors.Last(), std::string("Corrupt shape data for ") + Object_GetName(object) + "\n");
    }
    errors.Clear();
    EXPECT_EQ(PhysicsObject_Of(Create(bare, 50, 50)), nullptr) << "no sprite";
    EXPECT_EQ(PhysicsObject_Of(Create(off, 50, 50)), nullptr) << "physics off";
    Room_Running()->physicsWorld = nullptr;
    EXPECT_EQ(PhysicsObject_Of(Create(ball, 50, 50)), nullptr) << "no world";
    Room_Running()->physicsWorld = world;
    EXPECT_EQ(errors.Last(), "");
}

// Changing an instance's object lets its body go and gives it the new type's, or none.
TEST_F(PhysicsSettings, ChangingTheObjectRemakesTheBody) {
    const int32_t ball = Typed("Ball", 0, {{0, 0}, {6, 0}}, 1);
    const int32_t plain = AddObject("Plain");
    Object_Get(plain)->sprite = sprite;
    Start();
    CInstance* inst = Create(plain, 100, 100);
    EXPECT_EQ(PhysicsObject_Of(inst), nullptr);
    inst->ChangeObject(ball);
    ASSERT_NE(PhysicsObject_Of(inst), nullptr);
    EXPECT_EQ(BodyOf(inst)->GetType(), b2_dynamicBody);
    inst->ChangeObject(plain);
    EXPECT_EQ(PhysicsObject_Of(inst), nullptr);
    EXPECT_EQ(world->Library()->GetBodyCount(), 0);
}
}  // namespace
