// The records behind the particle operations of draw/particles.h, for the particle sources, their tests
// and the benchmark. Particles of a system live in one contiguous array whose first `count` entries are
// the live ones, oldest first; entries up to `capacity` are stale records kept for reuse, so creation and
// removal never allocate per particle.
#pragma once
#include <cstdint>
#include <climits>
#include <memory>
#include <vector>

struct ParticleType {
    int32_t sprite = -1;
    bool animate = true, stretch = false, randomImage = false;
    int32_t shape = 0;
    float sizeMin = 1, sizeMax = 1, sizeIncrease = 0, sizeWiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncrease = 0, speedWiggle = 0;
    float dirMin = 0, dirMax = 0, dirIncrease = 0, dirWiggle = 0;
    float gravityAmount = 0, gravityDirection = 270;
    float angMin = 0, angMax = 0, angIncrease = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t colourMode = 0;
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

struct Particle {
    bool alive;
    int32_t type;
    int32_t age, life;
    float x, y, xprev, yprev;
    float speed, direction, angle;
    uint32_t colour;
    float alpha, size;
    int32_t imageOffset, wiggleSeed;
};

struct ParticleEmitter {
    bool inUse = false;
    int32_t streamNumber = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = 0, shape = 0;
    int32_t streamType = 0;
};

struct ParticleSystem {
    int32_t capacity = 0;
    std::vector<Particle> particles;  // size == capacity
    int32_t count = 0;
    std::vector<ParticleEmitter> emitters;  // one per emitter slot
    bool oldToNew = true;
    float depth = 0;
    float x = 0, y = 0;
    bool autoUpdate = true, autoDraw = true;
    int32_t elementId = -1, layerId = -1;
    bool destroyAtRoomEnd = false;
};

// Null for an index outside the table or an empty slot.
ParticleType* ParticleType_Get(int32_t type);
ParticleSystem* ParticleSystem_Get(int32_t ps);

// Truncation toward zero that saturates instead of overflowing (scripts may give any value); NaN gives 0.
inline int32_t Particle_Trunc(float f) {
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return f == f ? int32_t(f) : 0;
}

// tri(h): a triangle wave in [-1, 1] over h in [0, 4).
inline float Particle_Tri(float h) { return (h > 2.0f ? 4.0f - h : h) - 1.0f; }

struct CTexture;
struct STexturePageItem;
constexpr int kParticleShapes = 14;
constexpr int kEffectTypes = 35;
// Each particle table is file-local to its unit: types (particle_types.cpp), systems (particle_systems.cpp),
// the ready-made effects' systems and types (particle_effects.cpp), the shape images and textures
// (particle_draw.cpp).
// The effects forget their two systems (every system is gone).
void Effect_Forget();
// The effects forget their types (every type is gone): the next effect makes them anew.
void Effect_ForgetTypes();
// Frees the shape textures (Particle_FreeAll).
void Particle_FreeTextures();
