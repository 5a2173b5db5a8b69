// The EXTN chunk's reader: every EXTN chunk of a FORM file (the packed e2e games are the seeds), or, for
// an input that is no such file, the whole input as the body. What it read is then looked up and
// prepared against an empty game folder, so that no library is ever loaded.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "io/extensions.h"
#include "runner/asset_format.h"
#include "runner/save_area.h"

namespace {
void ReadAndPrepare(const uint8_t* file, uint32_t size, const uint8_t* body, uint32_t length) {
    if (!Extension_Load(file, size, body, length)) return;
    for (int32_t i = 0; i < Extension_PackageCount(); ++i)
        if (const CExtensionPackage* p = Extension_Package(i))
            for (const CExtensionFile& f : p->files)
                for (const CExtensionFunction& fn : f.functions) Extension_FindFunction(fn.name.c_str());
    Extension_Prepare();
    Extension_Kind(Extension_MaxId());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("qd_extn_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string() + "/";
    }();
    LoadSave_SetFolders(folder.c_str(), folder.c_str());
    if (size > 0x7FFFFFFF) return 0;
    const uint32_t n = uint32_t(size);
    bool anyChunk = false;
    if (n >= asset::kFormHeaderSize && std::memcmp(data, "FORM", 4) == 0) {
        uint32_t pos = asset::kFormHeaderSize;
        while (n - pos >= asset::kChunkHeaderSize) {
            uint32_t tag, length;
            std::memcpy(&tag, data + pos, 4);
            std::memcpy(&length, data + pos + 4, 4);
            const uint32_t at = pos + asset::kChunkHeaderSize;
            if (length > n - at) break;
            if (tag == asset::kTagEXTN) {
                anyChunk = true;
                ReadAndPrepare(data, n, data + at, length);
            }
            pos = at + length;
        }
    }
    if (!anyChunk) ReadAndPrepare(data, n, data, n);
    Extensions_ResetState();
    return 0;
}
