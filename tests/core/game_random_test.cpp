#include "core/game_random.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The WELL512a recurrence as published by Panneton, L'Ecuyer and Matsumoto (WELL512a.c),
// written with the paper's matrix macros and kept apart from the runner's implementation.
struct ReferenceWell512a {
    unsigned int STATE[16];
    unsigned int state_i = 0;
    unsigned int mask = 0xda442d24U;

    static unsigned int MAT0POS(int t, unsigned int v) { return v ^ (v >> t); }
    static unsigned int MAT0NEG(int t, unsigned int v) { return v ^ (v << (-t)); }
    static unsigned int MAT3NEG(int t, unsigned int v) { return v << (-t); }
    static unsigned int MAT4NEG(int t, unsigned int b, unsigned int v) { return v ^ ((v << (-t)) & b); }

    unsigned int Next() {
        unsigned int& V0 = STATE[state_i];
        unsigned int VM1 = STATE[(state_i + 13) & 0x0000000fU];
        unsigned int VM2 = STATE[(state_i + 9) & 0x0000000fU];
        unsigned int VRm1 = STATE[(state_i + 15) & 0x0000000fU];
        unsigned int z0 = VRm1;
        unsigned int z1 = MAT0NEG(-16, V0) ^ MAT0NEG(-15, VM1);
        unsigned int z2 = MAT0POS(11, VM2);
        unsigned int& newV1 = STATE[state_i];
        unsigned int& newV0 = STATE[(state_i + 15) & 0x0000000fU];
        newV1 = z1 ^ z2;
        newV0 = MAT0NEG(-2, z0) ^ MAT0NEG(-18, z1) ^ MAT3NEG(-28, z2) ^ MAT4NEG(-5, mask, newV1);
        state_i = (state_i + 15) & 0x0000000fU;
        return STATE[state_i];
    }
};

// Fills the 16 words from a seed with the C library's classic LCG, each word from the previous.
void ReferenceSeed(ReferenceWell512a& r, unsigned int seed) {
    long long x = static_cast<int>(seed);
    for (auto& word : r.STATE) {
        long long next = static_cast<int>(static_cast<unsigned int>(x) * 214013u + 2531011u);
        x = (next >> 16) & 0x7FFFFFFF;  // signed shift: a negative sum brings ones into bits 16-30
        word = static_cast<unsigned int>(x);
    }
    r.state_i = 0;
}
}  // namespace

TEST(GameRandom, StartsSeededZero) {
    // Nothing in this program reseeded it yet: the process starts with seed 0.
    EXPECT_EQ(Random_GetSeed(), 0u);
    EXPECT_EQ(Random_State().mask, 0xDA442D24u);
    EXPECT_EQ(Random_State().state[0], 38u);
    EXPECT_EQ(Random_State().state[1], 162u);
    EXPECT_EQ(Random_State().state[2], 567u);
}

TEST(GameRandom, SequenceMatchesPublishedWell512a) {
    for (uint32_t seed : {0u, 1u, 2101988u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Random_SetSeed(seed), seed);
        EXPECT_EQ(Random_GetSeed(), seed);
        ReferenceWell512a ref;
        ReferenceSeed(ref, seed);
        EXPECT_EQ(0, std::memcmp(ref.STATE, Random_State().state, sizeof ref.STATE)) << seed;
        for (uint32_t w : Random_State().state) EXPECT_LT(w, 0x80000000u) << seed;
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(Random_Next(), ref.Next()) << "seed " << seed << " step " << i;
        EXPECT_EQ(Random_GetSeed(), seed);
    }
}

TEST(GameRandom, SignedSeedingSetsHighBits) {
    // 0x80000000 * 214013 + 2531011 wraps to a negative sum: the shift brings ones into bits 16-30.
    Random_SetSeed(0x80000000u);
    const int32_t sum = static_cast<int32_t>(0x80000000u * 214013u + 2531011u);
    ASSERT_LT(sum, 0);
    EXPECT_EQ(Random_State().state[0], static_cast<uint32_t>(sum >> 16) & 0x7FFFFFFFu);
    EXPECT_EQ(Random_State().state[0] & 0x7FFF0000u, 0x7FFF0000u);
}

TEST(GameRandom, OldVersionChangesOutputsNotState) {
    Random_SetSeed(42);
    for (int i = 0; i < 5; ++i) Random_Next();
    GameRandom before = Random_State();
    Random_UseOldVersion(true);
    EXPECT_EQ(0, std::memcmp(before.state, Random_State().state, sizeof before.state));
    EXPECT_EQ(before.index, Random_State().index);

    ReferenceWell512a ref;
    std::memcpy(ref.STATE, before.state, sizeof ref.STATE);
    ref.state_i = before.index;
    ReferenceWell512a newRef = ref;
    ref.mask = 0xDA442D20u;
    // The masks differ only in bit 2, which (a << 5) never sets: both versions give the same numbers.
    for (int i = 0; i < 100; ++i) {
        const uint32_t v = Random_Next();
        EXPECT_EQ(v, ref.Next());
        EXPECT_EQ(v, newRef.Next());
    }
    Random_UseOldVersion(false);
    EXPECT_EQ(Random_State().mask, 0xDA442D24u);
}

TEST(GameRandom, IntAndRealRanges) {
    Random_SetSeed(7);
    ReferenceWell512a ref;
    ReferenceSeed(ref, 7);
    for (int32_t n : {1, 2, 6, 1000, -6, -1000, 2147483647, static_cast<int32_t>(0x80000000u)}) {
        for (int i = 0; i < 50; ++i) {
            const int32_t v = Random_Int(n);
            const uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
            EXPECT_EQ(static_cast<uint32_t>(v), ref.Next() % m) << n;
            EXPECT_GE(v, 0);
        }
    }
    // An empty range gives 0 and does not advance the generator.
    const GameRandom before = Random_State();
    EXPECT_EQ(Random_Int(0), 0);
    EXPECT_EQ(before.index, Random_State().index);

    for (int i = 0; i < 1000; ++i) {
        const double r = Random_Real(10.0);
        EXPECT_DOUBLE_EQ(r, ref.Next() * 2.3283064365386963e-10 * 10.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 10.0);
    }
}
