// The AUDO chunk: the sound files embedded in a game file or an audio-group file. Its body is a count
// and that many file offsets (0: no entry); each entry is a 32-bit byte size followed by the bytes (a
// WAVE or Ogg image). Both sound systems take their embedded bytes from here: the legacy table for its
// sample data, the audio engine for its asset sounds. The entries point into the image, which outlives
// them.
#pragma once
#include <cstdint>
#include <vector>

struct AudoEntry {
    const uint8_t* bytes = nullptr;  // null for a 0 offset
    uint32_t size = 0;
};

// The entries of an AUDO body of `image`, in index order; false, with `out` emptied, when the count or
// an entry's size word or bytes lie outside the body or the image.
bool Audo_ReadEntries(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize,
                      std::vector<AudoEntry>* out);
