// Particle types, systems, emitters and effects without drawing: defaults, capacity, the order of the
// random draws (replayed independently from the same seed), the update's motion and spawning, and the
// effects' particles and speed factor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/game_random.h"
#include "core/run_state.h"
#include "draw/particle_data.h"
#include "draw/particles.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/world_fixture.h"
#include "world/layers.h"
#include "world/room.h"

namespace {

class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        GeneralHeader_SetNewerMode(false);
        Particle_StartUp();
        Random_SetSeed(1234);
    }
    void TearDown() override {
        Particle_StartUp();
        Room_SetRunning(nullptr);
        Room_ResetTables();
        FrameLoop_ResetState();
    }
    // A running room at that speed (the older timing mode's frames per second).
    static void RunRoomAt(int32_t speed) {
        if (!Room_Running()) Room_SetRunning(Room_Get(Room_Add()));
        Room_Running()->speed = speed;
    }
    static const Particle& P(int32_t ps, int32_t i) { return ParticleSystem_Get(ps)->particles[size_t(i)]; }
    testsupport::ErrorsReturn errors;
};

TEST_F(Particles, NewTypeDefaultsClearAndAlpha) {
    const int32_t t = ParticleType_Create();
    const ParticleType d = *ParticleType_Get(t);
    EXPECT_EQ(d.sprite, -1);
    EXPECT_TRUE(d.animate);
    EXPECT_EQ(d.shape, 0);
    EXPECT_EQ(d.lifeMin, 100);
    EXPECT_EQ(d.lifeMax, 100);
    EXPECT_EQ(d.colour[0], 0xFFFFFFu);
    EXPECT_EQ(d.colour[3], 0u);
    EXPECT_FLOAT_EQ(d.gravityDirection, 270.0f);
    EXPECT_FLOAT_EQ(d.alpha1, 1.0f);
    EXPECT_FALSE(d.additive);

    ParticleType_Blend(t, true);
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Life(t, 5, 6);
    ParticleType_Reset(t);
    const ParticleType* c = ParticleType_Get(t);
    EXPECT_TRUE(c->additive);
    EXPECT_EQ(c->colourMode, 0);
    EXPECT_EQ(c->colour[0], 0xFFFFFFu);
    EXPECT_EQ(c->colour[3], 4u);
    EXPECT_EQ(c->colour[5], 6u);
    EXPECT_EQ(c->lifeMin, 100);

    ParticleType_Alpha2(t, 1, 0);
    EXPECT_FLOAT_EQ(c->alpha1, 1.0f);
    EXPECT_FLOAT_EQ(c->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(c->alpha3, 0.0f);

    ParticleType_Sprite(t, 3, false, false, false);
    ParticleType_Shape(t, 4);
    EXPECT_EQ(c->sprite, -1);

    // A destroyed slot is reused; invalid indices are ignored.
    const int32_t u = ParticleType_Create();
    ParticleType_Destroy(t);
    EXPECT_FALSE(ParticleType_Exists(t));
    EXPECT_EQ(ParticleType_Create(), t);
    EXPECT_EQ(ParticleType_Create(), u + 1);
    ParticleType_Shape(99, 1);
    ParticleType_Shape(-1, 1);
    EXPECT_FALSE(ParticleType_Exists(99));
}

TEST_F(Particles, CapacityGrowsByHundredsAndExactlyForABurst) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, t, 250);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 250);
    EXPECT_EQ(ParticleSystem_Get(ps)->capacity, 300);

    const int32_t em = ParticleEmitter_Create(ps);
    ParticleEmitter_Burst(ps, em, t, 120);
    EXPECT_EQ(ParticleSystem_Get(ps)->capacity, 370);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 370);

    ParticleSystem_ClearParticles(ps);
    EXPECT_EQ(ParticleSystem_Get(ps)->capacity, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 0);
}

// A count no system can hold (a runaway script, damaged code) makes particles up to the limit, not a request
// for gigabytes; bursts are cut the same way.
TEST_F(Particles, ASystemStopsAtItsLimit) {
    constexpr int32_t kLimit = 1 << 20;
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, t, 0x7FFFFFFF);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), kLimit);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 10);
    const int32_t em = ParticleEmitter_Create(ps);
    ParticleEmitter_Burst(ps, em, t, 0x7FFFFFFF);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), kLimit);
    EXPECT_LE(ParticleSystem_Get(ps)->capacity, kLimit + 100);
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 3);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 3);
}

// The fields of new particles come from the generator in a fixed order: speed, direction, angle, life,
// colour, size, image offset, wiggle seed, with no draw for an empty range.
TEST_F(Particles, RandomDrawsFollowTheFieldOrder) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 1, 3, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Orientation(t, 10, 20, 0, 0, false);
    ParticleType_Life(t, 30, 60);
    ParticleType_ColourRGB(t, 0, 255, 10, 10, 0, 100);
    ParticleType_Size(t, 0.5f, 1.5f, 0, 0);
    ParticleType_Sprite(t, -1, true, false, true);
    Random_SetSeed(77);
    ParticleSystem_CreateParticles(ps, 5, 6, t, 3);

    Random_SetSeed(77);
    auto range = [](double lo, double hi) { return float(lo + Random_Real(1.0) * (hi - lo)); };
    for (int i = 0; i < 3; ++i) {
        const Particle& p = P(ps, i);
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(p.speed, range(1, 3));
        EXPECT_FLOAT_EQ(p.direction, range(0, 360));
        EXPECT_FLOAT_EQ(p.angle, range(10, 20));
        const int32_t life = int32_t(range(30, 60));
        EXPECT_EQ(p.life, life);
        EXPECT_GE(life, 30);
        EXPECT_LE(life, 60);
        const uint32_t r = uint32_t(int32_t(range(0, 255))), b = uint32_t(int32_t(range(0, 100)));
        EXPECT_EQ(p.colour, r | (10u << 8) | (b << 16));
        EXPECT_FLOAT_EQ(p.size, range(0.5, 1.5));
        EXPECT_EQ(p.imageOffset, Random_Int(10000));
        EXPECT_EQ(p.wiggleSeed, Random_Int(100000));
        EXPECT_EQ(p.x, 5.0f);
        EXPECT_EQ(p.y, 6.0f);
    }

    // A life range the wrong way round always gives the minimum, without a draw.
    ParticleType_Life(t, 60, 30);
    ParticleType_ColourRGB(t, 0, 0, 0, 0, 0, 0);
    ParticleType_Speed(t, 0, 0, 0, 0);
    ParticleType_Direction(t, 0, 0, 0, 0);
    ParticleType_Orientation(t, 0, 0, 0, 0, false);
    ParticleType_Size(t, 1, 1, 0, 0);
    ParticleType_Sprite(t, -1, true, false, false);
    Random_SetSeed(5);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    EXPECT_EQ(P(ps, 3).life, 60);
    Random_SetSeed(5);
    EXPECT_EQ(P(ps, 3).wiggleSeed, Random_Int(100000));  // the only draw
}

// Positions after N updates of a seeded burst, replayed from the same seed: the burst's pair draws and
// the particles' own draws alternate, then the motion moves each particle speed pixels per update.
TEST_F(Particles, SeededBurstPositionsAfterUpdates) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 2, 2, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    const int32_t em = ParticleEmitter_Create(ps);
    ParticleEmitter_SetRegion(ps, em, 100, 200, 50, 70, 0, 0);
    Random_SetSeed(2026);
    ParticleEmitter_Burst(ps, em, t, 4);
    for (int k = 0; k < 5; ++k) ParticleSystem_Update(ps);

    Random_SetSeed(2026);
    for (int i = 0; i < 4; ++i) {
        const double u = Random_Real(1.0), v = Random_Real(1.0);
        float x = float(100.0 + 100.0 * u), y = float(50.0 + 20.0 * v);
        const float dir = float(0.0 + Random_Real(1.0) * 360.0);
        (void)Random_Int(100000);  // wiggle seed
        const double rad = double(dir) * 3.14159265358979 / 180.0;
        x += float(5 * 2 * std::cos(rad));
        y -= float(5 * 2 * std::sin(rad));
        SCOPED_TRACE(i);
        EXPECT_NEAR(P(ps, i).x, x, 1e-3);
        EXPECT_NEAR(P(ps, i).y, y, 1e-3);
        EXPECT_EQ(P(ps, i).age, 5);
    }
}

TEST_F(Particles, DeathSpawnsAndLifeOneDiesAtTheFirstUpdate) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create(), d = ParticleType_Create();
    ParticleType_Life(t, 1, 1);
    ParticleType_Death(t, 3, d);
    ParticleSystem_CreateParticles(ps, 40, 30, t, 1);
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_ParticleCount(ps), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(P(ps, i).type, d);
        EXPECT_EQ(P(ps, i).x, 40.0f);
        EXPECT_EQ(P(ps, i).y, 30.0f);
        EXPECT_EQ(P(ps, i).age, 0);  // not aged in the update that made them
    }
}

// Self-spawning chains end: particles made during the aging pass wait for the next update.
TEST_F(Particles, SpawnedParticlesWaitForTheNextUpdate) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_Life(a, 1, 1);
    ParticleType_Death(a, 1, a);  // a death type may be the particle's own
    ParticleSystem_CreateParticles(ps, 0, 0, a, 1);
    for (int k = 0; k < 3; ++k) {
        ParticleSystem_Update(ps);
        EXPECT_EQ(ParticleSystem_ParticleCount(ps), 1);
    }

    ParticleSystem_ClearParticles(ps);
    ParticleType_Step(a, 1, b);
    ParticleType_Life(a, 100, 100);
    ParticleType_Death(a, 0, 0);
    ParticleType_Step(b, 1, a);
    ParticleSystem_CreateParticles(ps, 0, 0, a, 1);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 2);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 4);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 8);
}

TEST_F(Particles, StepSpawningOfTheOwnTypeIsAnError) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t a = ParticleType_Create();
    ParticleType_Step(a, 1, a);
    ParticleSystem_CreateParticles(ps, 0, 0, a, 2);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_ParticleCount(ps), 2);
    EXPECT_NE(errors.Last().find("a particle cannot spawn another of the same type"), std::string::npos);
}

// Moving up at speed 2 under gravity 0.5 toward 270: slows by 0.5 a step, then falls ever faster.
TEST_F(Particles, GravityTurnsAParticleAround) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 2, 2, 0, 0);
    ParticleType_Direction(t, 90, 90, 0, 0);
    ParticleType_Gravity(t, 0.5f, 270);
    ParticleSystem_CreateParticles(ps, 0, 100, t, 1);
    const float speeds[] = {1.5f, 1.0f, 0.5f};
    for (float s : speeds) {
        ParticleSystem_Update(ps);
        EXPECT_NEAR(P(ps, 0).speed, s, 1e-5);
        EXPECT_NEAR(P(ps, 0).direction, 90.0f, 1e-3);
    }
    ParticleSystem_Update(ps);
    EXPECT_NEAR(P(ps, 0).speed, 0.0f, 1e-5);
    float y = P(ps, 0).y;
    for (float s : {0.5f, 1.0f, 1.5f}) {
        ParticleSystem_Update(ps);
        EXPECT_NEAR(P(ps, 0).speed, s, 1e-5);
        EXPECT_NEAR(P(ps, 0).direction, 270.0f, 1e-3);
        EXPECT_NEAR(P(ps, 0).y - y, s, 1e-4);
        y = P(ps, 0).y;
    }
}

TEST_F(Particles, ColourAndAlphaOverLife) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    ParticleType_Life(t, 10, 10);
    ParticleType_Colour3(t, 0x000000, 0x0000FF, 0xFF0000);
    ParticleType_Alpha3(t, 1, 0.5f, 0);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    for (int k = 0; k < 5; ++k) ParticleSystem_Update(ps);
    EXPECT_EQ(P(ps, 0).colour, 0x0000FFu);  // half its life: the middle colour
    EXPECT_FLOAT_EQ(P(ps, 0).alpha, 0.5f);
    for (int k = 0; k < 4; ++k) ParticleSystem_Update(ps);
    EXPECT_FLOAT_EQ(P(ps, 0).alpha, 0.1f);
    // Channels outside 0..255 give their low byte.
    ParticleType_ColourRGB(t, -1, -1, 300, 300, 0, 0);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    EXPECT_EQ(P(ps, 1).colour, 0x2CFFu);
}

TEST_F(Particles, EmittersSlotsRegionsAndStreams) {
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    EXPECT_EQ(ParticleEmitter_Create(ps), 0);
    EXPECT_EQ(ParticleEmitter_Create(ps), 1);
    ParticleEmitter_Destroy(ps, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(ps, 0));
    EXPECT_EQ(ParticleEmitter_Create(ps), 0);
    EXPECT_EQ(ParticleEmitter_Create(99), -1);

    // A line region puts particles on its diagonal whatever the distribution.
    for (int distribution : {0, 1, 2}) {
        ParticleSystem_ClearParticles(ps);
        ParticleEmitter_SetRegion(ps, 0, 0, 100, 0, 50, 3, distribution);
        ParticleEmitter_Burst(ps, 0, t, 20);
        ASSERT_EQ(ParticleSystem_ParticleCount(ps), 20);
        for (int i = 0; i < 20; ++i) {
            EXPECT_NEAR(P(ps, i).y, P(ps, i).x / 2, 1e-3) << distribution;
            EXPECT_GE(P(ps, i).x, 0.0f);
            EXPECT_LE(P(ps, i).x, 100.0f);
        }
    }
    // An ellipse region keeps its particles inside.
    ParticleSystem_ClearParticles(ps);
    ParticleEmitter_SetRegion(ps, 0, 0, 100, 0, 100, 1, 0);
    ParticleEmitter_Burst(ps, 0, t, 50);
    for (int i = 0; i < 50; ++i) EXPECT_LE(std::hypot(P(ps, i).x - 50, P(ps, i).y - 50), 50.0f + 1e-3);

    // A stream of -3 makes one particle in about a third of the updates.
    ParticleSystem_ClearParticles(ps);
    ParticleType_Life(t, 100000, 100000);
    ParticleEmitter_SetStream(ps, 0, t, -3);
    for (int k = 0; k < 3000; ++k) ParticleSystem_Update(ps);
    EXPECT_NEAR(ParticleSystem_ParticleCount(ps), 1000, 120);

    testsupport::ConsoleCapture console;
    ParticleEmitter_SetStream(ps, 7, t, 1);
    ParticleEmitter_SetStream(9, 0, t, 1);
    ParticleSystem_CreateParticles(9, 0, 0, t, 1);
    ParticleSystem_CreateParticles(ps, 0, 0, 77, 1);
    EXPECT_EQ(console.Text(),
              "part_emitter_stream :: specified emitter does not exist\n"
              "part_emitter_stream :: particle system does not exist!\n"
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle type does not exist!\n");
}

TEST_F(Particles, EffectSpeedFactor) {
    struct Case {
        bool newer;
        int32_t rate, fps;
        float factor;
    } cases[] = {{false, 30, 30, 1.0f}, {false, 60, 60, 0.5f}, {false, 60, 40, 0.75f}, {false, 60, 20, 1.0f},
                 {true, 60, 60, 0.5f},  {true, 30, 60, 1.0f}};
    for (const Case& c : cases) {
        GeneralHeader_SetNewerMode(c.newer);
        RunRoomAt(c.newer ? 0 : c.rate);
        Run_SetGameSpeed(c.newer ? c.rate : 0);
        Run_SetFps(c.fps);
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.factor) << c.rate << " " << c.fps;
    }
    Run_SetGameSpeed(60);
}

TEST_F(Particles, SmallExplosionAtThirtyFramesPerSecond) {
    RunRoomAt(30);
    Run_SetFps(30);
    CreateEffect(false, 0, 100, 50, 0, 0x00FF00);
    const int32_t ps = Effect_System(false);
    ASSERT_EQ(ParticleSystem_ParticleCount(ps), 21);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(ps)->depth, -100000.0f);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(Effect_System(true))->depth, 100000.0f);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(P(ps, i).colour, 0x00FF00u);
        EXPECT_FLOAT_EQ(P(ps, i).speed, 2.0f);
        EXPECT_GE(P(ps, i).life, 10);
        EXPECT_LE(P(ps, i).life, 15);
    }
    EXPECT_EQ(P(ps, 20).colour, 0u);  // the black centre
    EXPECT_EQ(P(ps, 20).x, 100.0f);
    EXPECT_EQ(P(ps, 20).life, 15);

    // At 60 keeping up the same explosion moves at speed 1 and lives 20 to 30 steps.
    RunRoomAt(60);
    Run_SetFps(60);
    Effect_ClearAll();
    CreateEffect(false, 0, 100, 50, 0, 0x00FF00);
    EXPECT_FLOAT_EQ(P(ps, 0).speed, 1.0f);
    EXPECT_GE(P(ps, 0).life, 20);
    EXPECT_LE(P(ps, 0).life, 30);

    // A script's change to a field the maker sets is undone by the next request; an unknown kind makes none.
    ParticleType_Shape(0, 3);
    Effect_ClearAll();
    CreateEffect(false, 0, 0, 0, 0, 0);
    EXPECT_EQ(ParticleType_Get(0)->shape, 10);
    Effect_ClearAll();
    CreateEffect(true, 12, 0, 0, 0, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_System(true)), 0);
}

// Systems drawn by depth outside new-version mode.
TEST_F(Particles, DrawDepthQueries) {
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
    EXPECT_EQ(ParticleSystem_MaxDrawDepth(), 0.0f);
    ParticleSystem_SetDepth(a, 10);
    EXPECT_EQ(ParticleSystem_MaxDrawDepth(), 10.0f);
    EXPECT_EQ(ParticleSystem_NextDrawDepthBelow(10), 0.0f);
    EXPECT_EQ(ParticleSystem_NextDrawDepthBelow(0), -1e9f);
    ParticleSystem_SetAutomaticDraw(b, false);
    EXPECT_EQ(ParticleSystem_NextDrawDepthBelow(10), -1e9f);
    ParticleSystem_Destroy(a);
    ParticleSystem_Destroy(b);
    EXPECT_EQ(ParticleSystem_MaxDrawDepth(), -1e9f);
}

// New-version mode: systems as elements of the running room's layers.
class ParticleLayers : public WorldFixture {
protected:
    CRoom* room = nullptr;
    CRoomLayer* fx = nullptr;
    void SetUp() override {
        WorldFixture::SetUp();
        Particle_StartUp();
        StartGame();
        GeneralHeader_SetNewerMode(true);
        room = Room_Running();
        ASSERT_NE(room, nullptr);
        fx = Layer_Create(room, 300, "fx");
    }
    void TearDown() override {
        Particle_StartUp();
        WorldFixture::TearDown();
    }
    // The layer holding the system's element (null when it has none); checks the element names the system.
    CRoomLayer* LayerOf(int32_t ps) {
        CRoomLayer* layer = nullptr;
        const CRoomLayerElement* e = Layer_GetElementById(room, ParticleSystem_Get(ps)->elementId, &layer);
        if (!e) return nullptr;
        EXPECT_EQ(e->kind, LAYER_ELEMENT_PARTICLES);
        EXPECT_EQ(static_cast<const CRoomLayerParticleSystem*>(e)->system, ps);
        return layer;
    }
};

TEST_F(ParticleLayers, SystemsLiveOnLayersAndMoveWithDepthResetAndRooms) {
    const int32_t a = ParticleSystem_Create(-1, true);
    const int32_t b = ParticleSystem_Create(fx->id, false);
    EXPECT_EQ(ParticleSystem_Create(fx->id + 1000, false), -1);  // no such layer: nothing made
    EXPECT_EQ(ParticleSystem_Count(), 2);
    ASSERT_NE(LayerOf(a), nullptr);
    EXPECT_EQ(LayerOf(a)->depth, 0);  // a dynamic layer made at depth 0
    EXPECT_EQ(LayerOf(b), fx);
    EXPECT_EQ(ParticleSystem_GetLayer(b), fx->id);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(b)->depth, 300.0f);

    // A new depth moves the element; a reset takes it away until the next room start, and the system no
    // longer dies with the room.
    const int32_t oldA = ParticleSystem_Get(a)->elementId, oldB = ParticleSystem_Get(b)->elementId;
    ParticleSystem_SetDepth(a, 12.7f);
    ParticleSystem_Reset(b);
    EXPECT_EQ(Layer_GetElementById(room, oldA), nullptr);
    EXPECT_EQ(Layer_GetElementById(room, oldB), nullptr);
    ASSERT_NE(LayerOf(a), nullptr);
    EXPECT_EQ(LayerOf(a)->depth, 12);
    EXPECT_EQ(ParticleSystem_Get(b)->elementId, -1);
    EXPECT_EQ(ParticleSystem_GetLayer(b), -1);

    ParticleSystem_RoomStart();
    ASSERT_NE(LayerOf(b), nullptr);
    EXPECT_EQ(LayerOf(b)->depth, 0);
    const int32_t c = ParticleSystem_Create(fx->id, false);
    ParticleSystem_RoomEnd();
    EXPECT_TRUE(ParticleSystem_Exists(a));
    EXPECT_TRUE(ParticleSystem_Exists(b));
    EXPECT_FALSE(ParticleSystem_Exists(c));  // made on a layer without persistence
    EXPECT_EQ(ParticleSystem_Get(a)->elementId, -1);

    // Made before any room runs: no element yet, and no failure; the room start places it.
    Room_SetRunning(nullptr);
    const int32_t early = ParticleSystem_Create(-1, true);
    ASSERT_NE(early, -1);
    EXPECT_EQ(ParticleSystem_Get(early)->elementId, -1);
    Room_SetRunning(room);
    ParticleSystem_RoomStart();
    ASSERT_NE(LayerOf(early), nullptr);
    EXPECT_EQ(LayerOf(early)->depth, 0);
}

}  // namespace
