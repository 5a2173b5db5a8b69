#include "lib/fn_random.h"

#include <cmath>

#include "core/value.h"
#include "core/value_convert.h"
#include "lib/math_direct.h"
#include "platform/os/os_clock.h"
#include "core/game_random.h"
#include "core/timing.h"

namespace {
// Timing_Time plus the raw clock reading of the moment the clock started (kept here at first use).

// r modulo the magnitude, with the sign: magnitudes and sums in unsigned arithmetic so that ranges at
// the edges of the 64-bit span never overflow (a magnitude of 2^64 wraps to 0 and keeps r whole).
int64_t DrawBelow(uint64_t magnitude, bool negative) {
    const uint64_t u1 = Random_Next();
    const uint64_t u2 = Random_Next();
    const uint64_t r = ((u2 & 0x7FFFFFFFu) << 32) | u1;
    const uint64_t m = magnitude ? r % magnitude : r;
    return negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
}
}  // namespace

int64_t Random_Clock() {
    static const int64_t startStamp = OS_MonotonicNanos() / 1000;
    return Timing_Time() + startStamp;
}

int64_t Random_Int64(int64_t m) {
    const bool negative = m < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    return DrawBelow(magnitude, negative);
}

QD_BUILTIN(F_Random) {
    const double x = BuiltinArgs{args, argc}.Real();
    const uint32_t u = Random_Next();
    RValue_SetReal(&result, (static_cast<double>(u) * (1.0 / 4294967296.0)) * x);
}

QD_BUILTIN(F_RandomRange) {
    const double a = BuiltinArgs{args, argc}.Real();
    const double b = BuiltinArgs{args, argc}.At(1).Real();
    RValue_SetReal(&result, Math_RandomRange(a, b));
}

QD_BUILTIN(F_IRandom) {
    const int64_t n = BuiltinArgs{args, argc}.Int64();
    // n + 1 (or n - 1) as a magnitude: |n| + 1 always fits in 64 unsigned bits.
    const bool negative = n < 0;
    const uint64_t magnitude = (negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n)) + 1;
    RValue_SetReal(&result, static_cast<double>(DrawBelow(magnitude, negative)));
}

QD_BUILTIN(F_IRandomRange) {
    const int64_t a = BuiltinArgs{args, argc}.Int64();
    const int64_t b = BuiltinArgs{args, argc}.At(1).Int64();
    int64_t low;
    uint64_t range;
    if (a >= b) {
        low = b;
        range = static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
    } else {
        low = a;
        range = static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
    }
    const uint64_t k = static_cast<uint64_t>(DrawBelow(range + 1, false));
    RValue_SetReal(&result, static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(low) + k)));
}

QD_BUILTIN(F_Choose) {
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    int32_t k = static_cast<int32_t>(std::floor(static_cast<float>(Random_Int(argc))));
    if (k > argc - 1) k = argc - 1;
    result = args[k];
}

QD_BUILTIN(F_RandomSetSeed) {
    Random_SetSeed(BuiltinArgs{args, argc}.Uint());
    RValue_SetReal(&result, 0.0);
}

QD_BUILTIN(F_RandomGetSeed) {
    RValue_SetReal(&result, static_cast<double>(Random_GetSeed()));
}

QD_BUILTIN(F_Randomize) {
    const uint64_t t = static_cast<uint64_t>(Random_Clock());
    const uint32_t lo = static_cast<uint32_t>(t);
    const uint32_t hi = static_cast<uint32_t>(t >> 32);
    const uint32_t seed = (lo + hi) ^ (lo >> 16) ^ (lo << 16);
    Random_SetSeed(seed);
    RValue_SetReal(&result, static_cast<double>(Random_GetSeed()));
}

QD_BUILTIN(F_RandomUseOldVersion) {
    Random_UseOldVersion(BuiltinArgs{args, argc}.Int() > 0);
    RValue_SetReal(&result, 0.0);
}
