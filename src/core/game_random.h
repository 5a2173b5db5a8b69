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

extern GameRandom g_GameRandom;

inline constexpr uint32_t kRandomMask = 0xDA442D24u;
inline constexpr uint32_t kRandomMaskOld = 0xDA442D20u;

uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
void Random_UseOldVersion(bool old);

// Inline: it is called for every random particle property.
inline uint32_t Random_Next() {
    GameRandom& g = g_GameRandom;
    uint32_t* W = g.state;
    uint32_t i = g.index;
    uint32_t a = W[i];
    uint32_t c = W[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = W[(i + 9) & 15];
    c ^= c >> 11;
    a = W[i] = b ^ c;
    const uint32_t d = a ^ ((a << 5) & g.mask);
    i = (i + 15) & 15;
    g.index = i;
    a = W[i];
    W[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return W[i];
}

// 0 .. |n| - 1; 0 for n = 0.
int32_t Random_Int(int32_t n);
// [0, x) for positive x.
double Random_Real(double x);
