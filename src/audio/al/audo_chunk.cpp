/*
 * Checks a chunk's count, offsets and sizes against the image, then points the entries at the
 * bytes in place without copying them.
 */
#include "audio/al/al_library.h"

#include <cstring>

#include "runner/asset_file.h"

bool Audo_ReadEntries(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize,
                      std::vector<AudoEntry>* out) {
    out->clear();
    const AssetView file(image, imageSize);
    uint32_t count = 0;
    if (!body || length < 4) return false;
    memcpy(&count, body, 4);
    if (uint64_t(count) * 4 > length - 4) return false;
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, size = 0;
        memcpy(&at, body + 4 + 4ull * i, 4);
        // The entry keeps its null bytes and zero size, so the sounds after it keep their indices.
        if (at == 0) continue;
        if (!file.U32(at, &size) || !file.Holds(uint64_t(at) + 4, size)) {
            out->clear();
            return false;
        }
        (*out)[i] = AudoEntry{image + at + 4, size};
    }
    return true;
}
