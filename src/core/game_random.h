// The game's random generator: WELL512a over 16 words, seeded through an LCG sequence.
// One process-wide instance, seeded 0 at start-up and never reseeded on restart.
#pragma once
#include <cstdint>

struct GameRandom {
    uint32_t state[16];
    uint32_t index;
    uint32_t seed;
    uint32_t mask;  // 0xDA442D24, or 0xDA442D20 for the old version
};

// The generator as it stands, and a state put back whole (a replay restarts from a saved state).
const GameRandom& Random_State();
void Random_Restore(const GameRandom& state);

inline constexpr uint32_t kRandomMask = 0xDA442D24u;
inline constexpr uint32_t kRandomMaskOld = 0xDA442D20u;

uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
void Random_UseOldVersion(bool old);

// The next 32-bit draw.
uint32_t Random_Next();

// 0 .. |n| - 1; 0 for n = 0.
int32_t Random_Int(int32_t n);
// [0, x) for positive x.
double Random_Real(double x);
