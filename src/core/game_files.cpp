// The game-file lookup: plain paths read whole (writes go through runner/save_area.h).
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
