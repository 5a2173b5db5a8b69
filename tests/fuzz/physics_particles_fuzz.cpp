// Sequences of particle operations read from the input (tests/support/particle_sequences.h): creating,
// deleting, region deletion, groups, flags, settings and steps must never fault, and a group's index
// range must hold only its own particles.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "support/particle_sequences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!particleseq::Run(data, size)) __builtin_trap();
    return 0;
}
