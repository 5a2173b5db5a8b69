// A 500-box pyramid on static ground for 600 game steps at 60 steps a second:
// - through a room's physics world (CPhysicsWorld::Update: the sub-step, the copy back into the
//   instances and the Collision events, whose bodies are empty compiled code), the boxes bound through
//   fixture definitions as the built-ins bind them;
// - beside the same pyramid stepped in Box2D 2.4 directly (the same time step and iterations, no
//   instances and no events).
// The pyramid is built outside the timed part in both.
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

struct RoomPyramid {
    CPhysicsWorld* world = nullptr;
    RoomPyramid() {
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
        for (const b2Vec2& c : PyramidCentres())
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
}  // namespace
