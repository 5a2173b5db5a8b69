/*
 * Turns the sound chunks of a loaded game into records: asset sounds are built here from SOND,
 * group names go to the group table, and the embedded bytes are handed to the mixer library.
 * Offsets inside the chunks count from the start of the file, not of the chunk. Preparation comes
 * last, because it works on the records the SOND reader has put in the table and needs an active
 * engine.
 */
#include "audio/engine/audio_assets.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/engine/audio_groups.h"
#include "audio/engine/voice_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/asset_file.h"

namespace {
// Below 100, a positive kind sets both flags and any other clears them. 100 sets both, 102 only
// compressed, 103 only decompressOnLoad; the remaining kinds, such as 101, leave the record's
// defaults.
void ReadKind(CAudioSound* s, int32_t kind) {
    if (kind < 100) s->streamed = s->compressed = kind > 0 ? 1 : 0;
    else if (kind == 100) s->streamed = s->compressed = 1;
    else if (kind == 102) s->compressed = 1;
    else if (kind == 103) s->decompressOnLoad = 1;
}

bool FormatError(const char* what) {
    MainConsole()->Output("Format error loading %s\n", what);
    return false;
}
}  // namespace

bool Audio_Load(const ChunkContext& c) {
    QuietConsole()->Output("Audio_Load()\n");
    Audio_FreeAll();
    const AssetView file(c.file, c.fileSize);
    uint32_t count = 0;
    if (c.length < 4 || !file.U32(c.bodyOffset, &count) || uint64_t(count) * 4 > c.length - 4) return FormatError("SOND");
    // Each entry takes 36 bytes of the chunk of its own: one record behind many entries is a damaged chunk.
    ChunkClaims claims(c.length);
    // The count word and the offsets are claimed first, so the records must fit in what is left of
    // the chunk.
    claims.Claim(count + 1ull, 4);
    Audio_ResizeAssetSounds(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        file.U32(uint64_t(c.bodyOffset) + 4 + 4ull * i, &at);
        // The slot stays without a sound and the ids after it do not shift.
        if (at == 0) continue;
        if (!file.Holds(at, 36) || !claims.Claim(1, 36)) return FormatError("SOND");
        uint32_t w[9];
        for (int k = 0; k < 9; ++k) file.U32(uint64_t(at) + 4u * k, &w[k]);
        const char *name = nullptr, *fileName = nullptr;
        if (!file.String(w[0], &name) || !file.String(w[3], &fileName)) return FormatError("SOND");
        auto* s = new CAudioSound();
        ReadKind(s, int32_t(w[1]));
        s->fileName = String_Duplicate(fileName ? fileName : "");
        // The word holds the bits of a float, so it is copied rather than converted. An infinite
        // or NaN gain becomes 1.
        memcpy(&s->gain, &w[5], 4);
        if (!std::isfinite(s->gain)) s->gain = 1.0f;
        s->group = int32_t(w[7]);
        s->audoIndex = int32_t(w[8]);
        s->mixerBuffer = 0;
        Audio_PutAssetSound(i, s, name);
    }
    return true;
}

bool AudioGroup_Load(const ChunkContext& c) {
    QuietConsole()->Output("AudioGroup_Load()\n");
    if (!NewAudioMode()) return true;
    const AssetView file(c.file, c.fileSize);
    uint32_t count = 0;
    if (c.length < 4 || !file.U32(c.bodyOffset, &count) || uint64_t(count) * 4 > c.length - 4) return FormatError("AGRP");
    ChunkClaims claims(c.length);
    claims.Claim(count + 1ull, 4);
    // Names are gathered before any is stored, so a damaged entry fails the load with the group
    // table still untouched.
    std::vector<const char*> names(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameOffset = 0;
        file.U32(uint64_t(c.bodyOffset) + 4 + 4ull * i, &at);
        if (at == 0) continue;
        if (!file.U32(at, &nameOffset) || !claims.Claim(1, 4) || !file.String(nameOffset, &names[i])) return FormatError("AGRP");
    }
    if (count > 0) AudioGroupTable_SetCount(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        if (names[i]) AudioGroupTable_SetName(int32_t(i), names[i]);
    return true;
}

bool Audio_ReadAUDO(const ChunkContext& c) {
    if (!Audio_WAVs(c.body, c.length, c.file, c.fileSize, 0)) return FormatError("AUDO");
    return true;
}

void Audio_Prepare() {
    if (!Audio_IsActive()) return;
    AudioGroupTable_CountSounds(Audio_AssetSounds());
    for (CAudioSound* s : Audio_AssetSounds())
        if (s) Audio_PrepareGroupSound(s, 0);
}
