#include "core/c_random.h"

namespace {
uint32_t g_state = 1;  // the C library's state before any seeding
}

void CRandom_Seed(uint32_t seed) { g_state = seed; }

int CRandom_Rand() {
    g_state = g_state * 214013u + 2531011u;
    return int((g_state >> 16) & 0x7FFF);
}

uint32_t CRandom_State() { return g_state; }
