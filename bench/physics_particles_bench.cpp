// 10,000 water particles of radius 0.1 m settling in a static box, one world step (1/60 s) per iteration,
// beside 10,000 Box2D 2.4 circle bodies of the same radius settling in the same box. Both start as a
// block dropped from the same height (the bodies spaced a diameter apart, as bodies must not overlap;
// the particles on their lattice of 0.75 diameters) and both run the same 120 steps (2 s), so the two times
// are per step over the same stretch of settling. Goal: the particles at least 3 times faster.
#include <benchmark/benchmark.h>

#include <memory>

#include <box2d/box2d.h>

#include "physics/physics_particles.h"

namespace {
constexpr int kCount = 10000;
constexpr float kRadius = 0.1f;
constexpr int kSteps = 120;
constexpr float kDt = 1.0f / 60.0f;

// The box: inside 0 .. 30 m across, 0 .. 30 m down, walls 1 m thick.
void StaticBox(b2World* world) {
    b2BodyDef bd;
    b2Body* body = world->CreateBody(&bd);
    auto wall = [&](float cx, float cy, float hx, float hy) {
        b2PolygonShape shape;
        shape.SetAsBox(hx, hy, b2Vec2(cx, cy), 0);
        body->CreateFixture(&shape, 0);
    };
    wall(15, 30.5f, 16, 0.5f);
    wall(15, -0.5f, 16, 0.5f);
    wall(-0.5f, 15, 0.5f, 16);
    wall(30.5f, 15, 0.5f, 16);
}

void BM_ParticlesWater(benchmark::State& state) {
    b2World world(b2Vec2(0, 10));
    StaticBox(&world);
    PhysicsParticleSystem ps(&world);
    ps.SetRadius(kRadius);
    // 100 x 100 lattice points of 0.15 m (the box's edges between lattice lines): a block 15 m square
    // whose bottom is 10 m above the floor.
    PhysicsParticleGroupDef def;
    def.position.Set(15.075f, 12.575f);
    ps.CreateGroup(def, PhysicsParticleShape::Box(7.5f, 7.5f));
    for (auto _ : state) {
        world.Step(kDt, 10, 10);
        ps.Step(kDt);
    }
    state.counters["particles"] = double(ps.Count());
}
BENCHMARK(BM_ParticlesWater)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

void BM_Box2DCircles(benchmark::State& state) {
    b2World world(b2Vec2(0, 10));
    StaticBox(&world);
    b2CircleShape circle;
    circle.m_radius = kRadius;
    // 100 x 100 bodies a diameter apart: a block 20 m square whose bottom is 10 m above the floor.
    for (int i = 0; i < kCount; ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(5.1f + float(i % 100) * 2 * kRadius, 0.1f + float(i / 100) * 2 * kRadius);
        world.CreateBody(&bd)->CreateFixture(&circle, 1);
    }
    for (auto _ : state) world.Step(kDt, 10, 10);
    state.counters["bodies"] = double(world.GetBodyCount() - 1);
}
BENCHMARK(BM_Box2DCircles)->Iterations(kSteps)->Unit(benchmark::kMillisecond);
}  // namespace
