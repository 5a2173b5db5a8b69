// The game-file lookup: plain paths read and written whole.
#include "core/game_files.h"
#include "core/memory_manager.h"
#include "platform/os/os_files.h"

#include <cstdio>
#include <string>

void* Support_ReadGameFile(const char* name, int64_t* length) {
    if (length) *length = 0;
    if (!name || !OS_IsRegularFile(name)) return nullptr;
    FILE* f = std::fopen(name, "rb");
    if (!f) return nullptr;
    void* block = nullptr;
    long len = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
    if (len >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        // One spare zero byte so that text readers may treat the block as terminated.
        block = MemoryManager_Alloc(static_cast<size_t>(len) + 1, __FILE__, __LINE__, true);
        if (block && std::fread(block, 1, static_cast<size_t>(len), f) != static_cast<size_t>(len)) {
            MemoryManager_Free(block);
            block = nullptr;
        }
    }
    std::fclose(f);
    if (block && length) *length = len;
    return block;
}

bool Support_WriteSaveFile(const char* name, const void* data, int64_t length) {
    if (!name || !*name || length < 0) return false;
    // Create the missing folders of the path first.
    std::string path(name);
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            std::string dir = path.substr(0, i);
            if (!OS_MakeFolder(dir.c_str())) break;
        }
    }
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    bool ok = length == 0 || std::fwrite(data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}
