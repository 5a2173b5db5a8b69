// A 500-box pyramid on static ground for 600 game steps at 60 steps a second:
// - through a room's physics world (CPhysicsWorld::Update: the sub-step, the copy back into the
//   instances and the Collision events, whose bodies are empty compiled code), the boxes bound through
//   fixture definitions as the built-ins bind them;
// - beside the same pyramid stepped in Box2D 2.4 directly (the same time step and iterations, no
//   instances and no events).
// The pyramid is built outside the timed part in both.
//
// And 1,000 boxes falling on a floor for 600 steps, through a room's world beside a fair peer: Box2D 2.4
// called directly with what a game needs around it and the room's world has too, a contact listener
// recording every touching contact after the solver (its fixtures, manifold and world manifold), a filter
// of 32 categories in the fixtures' user data, a pass over the recorded contacts after each step that hands
// each to both sides' objects, and the bodies' positions and angles read back into the game's objects.
// Interleaved rounds (ours, then the peer, in each) of thread CPU time; time_ratio = ours / the peer's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/instance_fwd.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_state.h"
#include "physics/physics_world.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"
#include "world/world_hooks.h"
#include "engine/game_step.h"
#include "ratio_rounds.h"

namespace {
constexpr int kBoxes = 500;
constexpr int kSteps = 600;
constexpr float kScale = 0.1f;  // metres per pixel
constexpr float kHalf = 5.0f;   // half a box, pixels

void EmptyEvent(CInstance*, CInstance*) {}
CompiledFunctionEntry g_EmptyEvent{"tkl_Object_oBox_Collision", reinterpret_cast<void (*)()>(&EmptyEvent)};

void AddCollision(int32_t obj, int32_t with) {
    CEvent*& e = Object_Get(obj)->events[4].Slot(with);
    e = new CEvent();
    e->code = new CCode(-1, 0);
    e->code->compiledEntry = &g_EmptyEvent;
}

// The box centres of the pyramid, in pixels: rows of decreasing width on the ground at y 400.
std::vector<b2Vec2> PyramidCentres() {
    std::vector<b2Vec2> centres;
    for (int row = 0, width = 32; int(centres.size()) < kBoxes; ++row, --width)
        for (int i = 0; i < width && int(centres.size()) < kBoxes; ++i)
            centres.emplace_back(320.0f + (float(i) - float(width - 1) * 0.5f) * 2.0f * kHalf,
                                 400.0f - kHalf - float(row) * 2.0f * kHalf);
    return centres;
}

// 1,000 box centres in pixels: 40 columns of 25, 2 pixels apart, the lowest row just above the floor.
std::vector<b2Vec2> FallingCentres() {
    std::vector<b2Vec2> centres;
    for (int row = 0; row < 25; ++row)
        for (int i = 0; i < 40; ++i)
            centres.emplace_back(320.0f + (float(i) - 19.5f) * 12.0f, 400.0f - kHalf - 1.0f - float(row) * 12.0f);
    return centres;
}

struct RoomPyramid {
    CPhysicsWorld* world = nullptr;
    explicit RoomPyramid(const std::vector<b2Vec2>& centres = PyramidCentres()) {
        MemoryManager_EnablePools();
        Runner_SetHeadless(true);
        Instance_SetWorld(World_InstanceWorld());
        {
            WorldHooks h = World_Hooks();
            h.createPhysicsBody = [](CRoom*, CInstance*) {};
            h.freePhysicsBody = PhysicsObject_Release;
            h.freePhysicsWorld = PhysicsWorld_Free;
            World_SetHooks(h);
        }
        Object_Init();
        const int32_t box = Object_Add(), ground = Object_Add();
        AddCollision(box, box);
        AddCollision(box, ground);
        Room_SetOrder({Room_Add()});
        Run_StartGame();
        ObjectLists_RebuildWith(true);
        world = new CPhysicsWorld(kScale, 60);
        Room_Running()->physicsWorld = world;

        CPhysicsFixture* floor = PhysicsFixture_Create();
        floor->SetBoxShape(400 * kScale, 10 * kScale);
        world->BindFixture(floor, Command_InstanceCreateDepth(ground, 320, 410, 0), 0, 0);
        CPhysicsFixture* def = PhysicsFixture_Create();
        def->SetBoxShape(kHalf * kScale, kHalf * kScale);
        def->def.density = 1;
        for (const b2Vec2& c : centres)
            world->BindFixture(def, Command_InstanceCreateDepth(box, c.x, c.y, 0), 0, 0);
    }
    ~RoomPyramid() {
        RoomCopies_FreeAll();
        Room_ResetTables();
        Room_SetRunning(nullptr);
        CInstance_DeleteAll();
        PendingLists_Free();
        ObjectLists_Free();
        Object_FreeAll();
        Physics_ResetState();
    }
};

void BM_RoomWorldPyramid(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pyramid = std::make_unique<RoomPyramid>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) pyramid->world->Update(60, false);
        state.PauseTiming();
        pyramid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoomWorldPyramid)->Unit(benchmark::kMillisecond);

void BM_Box2DPyramid(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, 10));
        b2BodyDef groundDef;
        groundDef.position.Set(320 * kScale, 410 * kScale);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(400 * kScale, 10 * kScale);
        world->CreateBody(&groundDef)->CreateFixture(&groundShape, 0);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(kHalf * kScale, kHalf * kScale);
        for (const b2Vec2& c : PyramidCentres()) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(c.x * kScale, c.y * kScale);
            world->CreateBody(&bd)->CreateFixture(&boxShape, 1);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            world->Step(1.0f / 60.0f, 10, 10);
            world->ClearForces();
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Box2DPyramid)->Unit(benchmark::kMillisecond);

// The peer's game: one object per body, its place read back after each step and its touches counted.
struct PeerObject {
    float x = 0, y = 0, angle = 0;
    int32_t touches = 0;
};

struct PeerContact {
    b2Fixture* a;
    b2Fixture* b;
    b2Manifold manifold;
    b2WorldManifold world;
};

class PeerListener : public b2ContactListener {
public:
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override {
        PeerContact& r = records.emplace_back();
        r.a = contact->GetFixtureA();
        r.b = contact->GetFixtureB();
        r.manifold = *contact->GetManifold();
        contact->GetWorldManifold(&r.world);
    }
    std::vector<PeerContact> records;
};

// The room world's rule on 32-bit categories packed in the fixture's user data.
class PeerFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const int16 ga = a->GetFilterData().groupIndex, gb = b->GetFilterData().groupIndex;
        if (ga == gb && ga != 0) return ga > 0;
        return (PhysicsFilter_Mask(a) & PhysicsFilter_Category(b)) != 0 &&
               (PhysicsFilter_Mask(b) & PhysicsFilter_Category(a)) != 0;
    }
};

struct FairPeer {
    b2World world{b2Vec2(0, 10)};
    PeerListener listener;
    PeerFilter filter;
    std::vector<PeerObject> objects;
    explicit FairPeer(const std::vector<b2Vec2>& centres) {
        world.SetContactListener(&listener);
        world.SetContactFilter(&filter);
        objects.resize(centres.size() + 1);
        // The categories the room world gives: boxes 1 (meeting boxes and the floor), the floor 2 (boxes).
        b2BodyDef groundDef;
        groundDef.position.Set(320 * kScale, 410 * kScale);
        groundDef.userData.pointer = reinterpret_cast<uintptr_t>(&objects[0]);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(400 * kScale, 10 * kScale);
        b2FixtureDef gf;
        gf.shape = &groundShape;
        gf.userData.pointer = PhysicsFilter_Pack(2, 1);
        world.CreateBody(&groundDef)->CreateFixture(&gf);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(kHalf * kScale, kHalf * kScale);
        b2FixtureDef bf;
        bf.shape = &boxShape;
        bf.density = 1;
        bf.userData.pointer = PhysicsFilter_Pack(1, 3);
        for (size_t i = 0; i < centres.size(); ++i) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(centres[i].x * kScale, centres[i].y * kScale);
            bd.userData.pointer = reinterpret_cast<uintptr_t>(&objects[i + 1]);
            world.CreateBody(&bd)->CreateFixture(&bf);
        }
    }
    void Step() {
        world.Step(1.0f / 60.0f, 10, 10);
        world.ClearForces();
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            auto* o = reinterpret_cast<PeerObject*>(b->GetUserData().pointer);
            o->x = b->GetPosition().x / kScale;
            o->y = b->GetPosition().y / kScale;
            o->angle = b->GetAngle() * -180.0f / kPhysicsPi;
        }
        for (const PeerContact& r : listener.records) {
            auto* a = reinterpret_cast<PeerObject*>(r.a->GetBody()->GetUserData().pointer);
            auto* b = reinterpret_cast<PeerObject*>(r.b->GetBody()->GetUserData().pointer);
            ++a->touches;
            ++b->touches;
        }
        listener.records.clear();
    }
};

void BM_FallingBoxesBesideFairPeer(benchmark::State& state) {
    const std::vector<b2Vec2> centres = FallingCentres();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto room = std::make_unique<RoomPyramid>(centres);
        auto peer = std::make_unique<FairPeer>(centres);
        const double t0 = bench_rounds::Seconds();
        for (int i = 0; i < kSteps; ++i) room->world->Update(60, false);
        const double t1 = bench_rounds::Seconds();
        for (int i = 0; i < kSteps; ++i) peer->Step();
        theirs += bench_rounds::Seconds() - t1;
        ours += t1 - t0;
        benchmark::DoNotOptimize(peer->objects.data());
        room.reset();
        peer.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["peer_ms"] = theirs / n * 1e3;
    state.counters["time_ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel("goal: time_ratio<=1.15");
}
BENCHMARK(BM_FallingBoxesBesideFairPeer)
    ->Apply([](benchmark::internal::Benchmark* b) { bench_rounds::Rounds(b); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
}  // namespace
