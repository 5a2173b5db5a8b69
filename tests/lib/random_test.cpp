#include <gtest/gtest.h>

#include <cstdint>

#include "lib/fn_random.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "core/game_random.h"
#include "core/timing.h"

using namespace testsupport;

namespace {
// WELL512a (Panneton, L'Ecuyer, Matsumoto) with the runner's LCG seeding, transcribed on its own here so
// that the built-ins are checked against outputs that do not come from the runner's generator.
struct Well {
    uint32_t s[16];
    unsigned i = 0;
    uint32_t mask = 0xDA442D24u;
    explicit Well(uint32_t seed) {
        int32_t x = static_cast<int32_t>(seed);
        for (auto& w : s) {
            const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(x) * 214013u + 2531011u);
            x = (step >> 16) & 0x7FFFFFFF;
            w = static_cast<uint32_t>(x);
        }
    }
    uint32_t Next() {
        const uint32_t v0 = s[i], vm1 = s[(i + 13) & 15], vm2 = s[(i + 9) & 15];
        const uint32_t z1 = (v0 ^ (v0 << 16)) ^ (vm1 ^ (vm1 << 15));
        const uint32_t z2 = vm2 ^ (vm2 >> 11);
        const uint32_t n1 = z1 ^ z2;
        s[i] = n1;
        i = (i + 15) & 15;
        const uint32_t z0 = s[i];
        s[i] = (z0 ^ (z0 << 2)) ^ (z1 ^ (z1 << 18)) ^ (z2 << 28) ^ (n1 ^ ((n1 << 5) & mask));
        return s[i];
    }
};

double Real(BuiltinHandler h, std::vector<RValue> args) { return Call(h, std::move(args)).val; }
void Seed(uint32_t s) { Call(F_RandomSetSeed, {RValue(static_cast<double>(s))}); }
}  // namespace

TEST(RandomBuiltins, OutputsAfterSeedsZeroAndFortyTwoMatchTheIndependentGenerator) {
    for (uint32_t seed : {0u, 42u}) {
        Seed(seed);
        Well ref(seed);
        for (int k = 0; k < 1000; ++k) {
            const double expected = static_cast<double>(ref.Next()) * (1.0 / 4294967296.0) * 10.0;
            ASSERT_EQ(Real(F_Random, {RValue(10.0)}), expected) << "seed " << seed << " draw " << k;
        }
    }
}

TEST(RandomBuiltins, DrawCountsAndMappings) {
    Seed(42);
    Well ref(42);
    // random(0) gives 0 and still draws once.
    EXPECT_EQ(Real(F_Random, {RValue(0.0)}), 0.0);
    ref.Next();
    // random_range draws once, also for equal bounds.
    EXPECT_EQ(Real(F_RandomRange, {RValue(3.0), RValue(3.0)}), 3.0);
    ref.Next();
    {
        const double u = ref.Next() * (1.0 / 4294967296.0);
        EXPECT_EQ(Real(F_RandomRange, {RValue(5.0), RValue(2.0)}), u * 3.0 + 2.0);
    }
    // irandom draws twice: low word, then the high 31 bits.
    auto draw63 = [&] {
        const uint64_t lo = ref.Next();
        const uint64_t hi = ref.Next() & 0x7FFFFFFFu;
        return (hi << 32) | lo;
    };
    EXPECT_EQ(Real(F_IRandom, {RValue(0.0)}), 0.0);
    draw63();
    EXPECT_EQ(Real(F_IRandom, {RValue(3.7)}), static_cast<double>(draw63() % 4));
    EXPECT_EQ(Real(F_IRandom, {RValue(-2.0)}), -static_cast<double>(draw63() % 3));
    EXPECT_EQ(Real(F_IRandomRange, {RValue(10.0), RValue(1.0)}), 1.0 + static_cast<double>(draw63() % 10));
    EXPECT_EQ(Real(F_IRandomRange, {RValue(5.0), RValue(5.0)}), 5.0);
    draw63();
    EXPECT_EQ(Real(F_IRandomRange, {RValue(-1.5), RValue(1.5)}), -1.0 + static_cast<double>(draw63() % 3));
    // choose: none draws nothing and gives 0; one draws once and gives a copy.
    EXPECT_EQ(Real(F_Choose, {}), 0.0);
    RValue picked = Call(F_Choose, {Str("only")});
    EXPECT_EQ(TextOf(picked), "only");
    ref.Next();
    picked = Call(F_Choose, {Str("a"), Str("b"), Str("c")});
    const char* names[] = {"a", "b", "c"};
    EXPECT_EQ(TextOf(picked), names[ref.Next() % 3]);
    // After all of that the two generators still agree.
    EXPECT_EQ(Real(F_Random, {RValue(1.0)}), ref.Next() * (1.0 / 4294967296.0));
}

TEST(RandomBuiltins, RangesStayInsideTheirBounds) {
    Seed(7);
    for (int k = 0; k < 2000; ++k) {
        const double a = Real(F_IRandomRange, {RValue(10.0), RValue(1.0)});
        EXPECT_TRUE(a >= 1 && a <= 10 && a == static_cast<int>(a));
        const double b = Real(F_IRandom, {RValue(-2.0)});
        EXPECT_TRUE(b == 0 || b == -1 || b == -2);
        const double c = Real(F_Random, {RValue(-4.0)});
        EXPECT_TRUE(c <= 0 && c > -4);
    }
    // The edges of the 64-bit span neither trap nor leave the range.
    const double big = Real(F_IRandomRange, {RValue(-9.2e18), RValue(9.2e18)});
    EXPECT_TRUE(big >= -9.2e18 && big <= 9.2e18);
    EXPECT_GE(Real(F_IRandom, {RValue(9.3e18)}), -9.3e18);
}

TEST(RandomBuiltins, SeedsReplayAndReadBack) {
    Seed(42);
    std::vector<double> first;
    for (int k = 0; k < 20; ++k) first.push_back(Real(F_IRandomRange, {RValue(0.0), RValue(1000.0)}));
    Seed(42);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(Real(F_IRandomRange, {RValue(0.0), RValue(1000.0)}), first[k]);
    EXPECT_EQ(Real(F_RandomGetSeed, {}), 42.0);
    Call(F_RandomSetSeed, {RValue(-1.0)});
    EXPECT_EQ(Real(F_RandomGetSeed, {}), 4294967295.0);

    // randomize: seed from the clock by the mixing rule, read back by random_get_seed. The clock moves
    // with the game's clock.
    static int64_t gameClock = 0x0000000500012345ll;
    TimingClock fixed;
    fixed.now = [](void*) { return gameClock; };
    Timing_SetClock(fixed);
    const int64_t before = Random_Clock();
    gameClock += 0x100000000ll;
    const int64_t t = Random_Clock();
    EXPECT_EQ(t - before, 0x100000000ll);
    const uint32_t lo = uint32_t(uint64_t(t)), hi = uint32_t(uint64_t(t) >> 32);
    const uint32_t expected = (lo + hi) ^ (lo >> 16) ^ (lo << 16);
    EXPECT_EQ(Real(F_Randomize, {}), static_cast<double>(expected));
    EXPECT_EQ(Real(F_RandomGetSeed, {}), static_cast<double>(expected));
    Timing_SetClock(TimingClock{});
}

TEST(RandomBuiltins, OldVersionSwitchesTheStepMask) {
    Seed(3);
    Call(F_RandomUseOldVersion, {RValue(1.0)});
    EXPECT_EQ(Random_State().mask, kRandomMaskOld);
    Well ref(3);
    ref.mask = 0xDA442D20u;
    for (int k = 0; k < 50; ++k) EXPECT_EQ(Real(F_Random, {RValue(1.0)}), ref.Next() * (1.0 / 4294967296.0));
    Call(F_RandomUseOldVersion, {RValue(0.0)});
    EXPECT_EQ(Random_State().mask, kRandomMask);
    EXPECT_EQ(Random_State().seed, 3u);  // the seed is untouched
}
