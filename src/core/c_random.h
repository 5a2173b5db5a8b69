// The C library's generator as the runner uses it (restart seeds it with 2101988): the classic LCG
// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF, independent of the system's rand.
#pragma once
#include <cstdint>

void CRandom_Seed(uint32_t seed);
int CRandom_Rand();  // 0 .. 32767
uint32_t CRandom_State();
