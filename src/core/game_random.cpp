/*
 * Holds the generator state and turns its draws into integers and reals. Random_Int and
 * Random_Real take one draw each, except that Random_Int(0) takes none, so the number of calls
 * affects all later results.
 */
#include "core/game_random.h"

namespace {
constexpr void Seed(GameRandom& g, uint32_t seed) {
    g.seed = seed;
    uint32_t x = seed;
    for (int i = 0; i < 16; ++i) {
        // Signed 32-bit step with an arithmetic shift: a negative sum sets bits 16-30.
        int32_t sum = static_cast<int32_t>(x * 214013u + 2531011u);
        // With seed 0 the first sum is 2531011, and shifting it by 16 stores 38.
        x = static_cast<uint32_t>(sum >> 16) & 0x7FFFFFFFu;
        g.state[i] = x;
    }
    g.index = 0;
}

constexpr GameRandom SeededAtStart() {
    GameRandom g{};
    g.mask = kRandomMask;
    Seed(g, 0);
    return g;
}

// Seeded 0 at process start (constant-initialised, so ready before any static constructor).
constinit GameRandom g_GameRandom = SeededAtStart();
}  // namespace

const GameRandom& Random_State() { return g_GameRandom; }
void Random_Restore(const GameRandom& state) { g_GameRandom = state; }

uint32_t Random_Next() {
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
    // Adding 15 modulo 16 steps back one word: 0 goes to 15.
    i = (i + 15) & 15;
    g.index = i;
    a = W[i];
    W[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return W[i];
}

uint32_t Random_SetSeed(uint32_t seed) {
    Seed(g_GameRandom, seed);
    return seed;
}

uint32_t Random_GetSeed() { return g_GameRandom.seed; }

// Only the mask changes; the words and position carry on.
void Random_UseOldVersion(bool old) { g_GameRandom.mask = old ? kRandomMaskOld : kRandomMask; }

int32_t Random_Int(int32_t n) {
    // Negating as unsigned avoids overflow for the lowest int32_t; -6 gives 0 to 5.
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (m == 0) return 0;  // an empty range has only 0 to give
    return static_cast<int32_t>(Random_Next() % m);
}

// The factor is 2^-32, so a draw of 0x80000000 gives half of x.
double Random_Real(double x) { return static_cast<double>(Random_Next()) * 2.3283064365386963e-10 * x; }
