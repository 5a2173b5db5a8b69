// A game file's sound chunks fed to the newer audio engine's readers in file order, as the load does:
// SOND, AGRP and AUDO. Read() is true when every reader took its chunk.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/engine/audio_assets.h"
#include "runner/asset_file.h"
#include "runner/asset_format.h"

struct AudioChunks {
    std::vector<uint8_t> file;
    bool Read() {
        bool ok = true;
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t tag, len;
            memcpy(&tag, &file[at], 4);
            memcpy(&len, &file[at + 4], 4);
            const ChunkContext c{file.data(), uint32_t(file.size()), file.data() + at + 8, len, at + 8, tag};
            if (tag == asset::kTagSOND) ok = Audio_Load(c) && ok;
            if (tag == asset::kTagAGRP) ok = AudioGroup_Load(c) && ok;
            if (tag == asset::kTagAUDO) ok = Audio_ReadAUDO(c) && ok;
            at += 8 + len;
        }
        return ok;
    }
};
