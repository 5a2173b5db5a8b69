/*
 * Copies environment variables into blocks the caller owns and reports a fixed little-endian byte
 * order.
 */
#include "runner/environment.h"

#include <cstring>

#include "core/memory_manager.h"
#include "platform/os/os_env.h"

char* Support_GetEnvironmentVariable(const char* name) {
    if (!name) return nullptr;
    const char* value = OS_GetEnv(name);
    if (!value) return nullptr;
    size_t len = std::strlen(value);
    char* out = static_cast<char*>(MemoryManager_Alloc(len + 1, __FILE__, __LINE__, true));
    // The terminator is not copied: the extra byte must already be zero from the allocation.
    std::memcpy(out, value, len);
    return out;
}

bool Platform_IsBigEndian() { return false; }
