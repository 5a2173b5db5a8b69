// One update of 100,000 particles of a system beside a naive loop that does the same aging, motion, size
// and alpha over a std::vector of structs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/game_random.h"
#include "draw/particles.h"

namespace {
constexpr int kParticles = 100000;
constexpr int32_t kLife = 1 << 30;  // nobody dies: every update does the same work

// These ranges and increments are repeated by hand in BM_NaiveVectorUpdate, in its starting values
// and its constants. Change both together, or the two benchmarks stop doing the same work.
void SetUpType(int32_t t) {
    ParticleType_Life(t, kLife, kLife);
    ParticleType_Speed(t, 1, 3, 0.001f, 0);
    ParticleType_Direction(t, 0, 360, 0.5f, 0);
    ParticleType_Orientation(t, 0, 360, 1, 0, false);
    ParticleType_Size(t, 0.5f, 1, 0.001f, 0);
    ParticleType_Alpha2(t, 1, 0);
}

void BM_ParticleSystemUpdate(benchmark::State& state) {
    Particle_StartUp();
    Random_SetSeed(1);
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    SetUpType(t);
    ParticleSystem_CreateParticles(ps, 400, 300, t, kParticles);
    for (auto _ : state) ParticleSystem_Update(ps);
    state.SetItemsProcessed(state.iterations() * kParticles);
    Particle_StartUp();
}
BENCHMARK(BM_ParticleSystemUpdate)->Unit(benchmark::kMicrosecond);

// Filled by position in a braced list, so the field order must match that initializer.
struct Naive {
    bool alive;
    int32_t age, life;
    float x, y, speed, direction, angle, size, alpha;
};

void BM_NaiveVectorUpdate(benchmark::State& state) {
    Random_SetSeed(1);
    std::vector<Naive> v(kParticles);
    for (Naive& p : v) {
        p = Naive{true, 0, kLife, 400, 300, float(1 + Random_Real(2)), float(Random_Real(360)), float(Random_Real(360)),
                  float(0.5 + Random_Real(0.5)), 1};
    }
    const float speedInc = 0.001f, dirInc = 0.5f, angInc = 1, sizeInc = 0.001f, a1 = 1, a2 = 0.5f, a3 = 0;
    const float deg = 3.1415927f / 180.0f;
    for (auto _ : state) {
        // Write index for compacting in place: survivors slide down over the dead and keep their
        // order. While nobody dies, kept equals i and no record is copied.
        size_t kept = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            Naive& p = v[i];
            if (++p.age >= p.life) continue;
            p.speed = std::max(0.0f, p.speed + speedInc);
            p.direction += dirInc;
            p.angle += angInc;
            // Direction is in degrees and grows without wrapping, which cosine and sine tolerate.
            const float d = p.direction * deg;
            p.x += cosf(d) * p.speed;
            p.y -= sinf(d) * p.speed;
            p.size = std::max(0.0f, p.size + sizeInc);
            // m runs from 0 to 2 over a life, and alpha goes from a1 through a2 at half-life to
            // a3. At a quarter of life m is 0.5 and alpha 0.75; at three quarters m is 1.5 and
            // alpha 0.25.
            const float m = 2.0f * float(p.age) / float(p.life);
            p.alpha = m < 1 ? (1 - m) * a1 + m * a2 : (2 - m) * a2 + (m - 1) * a3;
            if (kept != i) v[kept] = p;
            ++kept;
        }
        // Cuts off the leftover slots behind the survivors; shrinking a vector this way doesn't
        // reallocate.
        v.resize(kept);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_NaiveVectorUpdate)->Unit(benchmark::kMicrosecond);
}  // namespace
