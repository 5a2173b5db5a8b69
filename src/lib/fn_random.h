// Random built-ins on the game's one generator (GameRandom, WELL512a). Every mapping from generator
// outputs to results is exact, so a seeded game replays the same results.
#pragma once
#include "core/builtin_handler.h"
#include <cstdint>
#include "lib/fn_math.h"

// Signed 64-bit range: two outputs (low word, then high 31 bits); the result's magnitude is below |m|
// and its sign is m's. m must not be 0.
int64_t Random_Int64(int64_t m);

// The clock randomize seeds from: Timing_Time plus a stamp of the monotonic clock taken at its first
// reading (64-bit).
int64_t Random_Clock();

QD_BUILTIN(F_Random); QD_BUILTIN(F_RandomRange); QD_BUILTIN(F_IRandom); QD_BUILTIN(F_IRandomRange);
QD_BUILTIN(F_Choose); QD_BUILTIN(F_RandomSetSeed); QD_BUILTIN(F_RandomGetSeed); QD_BUILTIN(F_Randomize);
QD_BUILTIN(F_RandomUseOldVersion);
