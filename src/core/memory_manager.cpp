// Placeholder: plain heap with a size header until the pooled manager lands.
#include "core/memory_manager.h"
#include <cstdlib>
#include <cstring>

namespace {
struct Hdr { uint32_t size, sig1, sig2, pad; };
}

void* MemoryManager_Alloc(size_t size, const char*, int, bool zero) {
    if (size == 0 || size >= 0xFFFFFFFFu - 16) return nullptr;
    auto* h = static_cast<Hdr*>(std::malloc(size + 16));
    if (!h) std::abort();
    *h = {static_cast<uint32_t>(size), 0xDEADC0DEu, 0xBAADB00Bu, 0};
    if (zero) std::memset(h + 1, 0, size);
    return h + 1;
}
void* MemoryManager_Realloc(void* block, size_t newSize, const char* f, int l) {
    if (!block) return newSize ? MemoryManager_Alloc(newSize, f, l, true) : nullptr;
    Hdr* h = static_cast<Hdr*>(block) - 1;
    if (h->size >= newSize) return block;
    void* n = MemoryManager_Alloc(newSize, f, l, true);
    std::memcpy(n, block, h->size);
    MemoryManager_Free(block);
    return n;
}
void MemoryManager_Free(void* block) {
    if (block) std::free(static_cast<Hdr*>(block) - 1);
}
bool MemoryManager_IsAllocated(const void* p) { return p != nullptr; }
void MemoryManager_DumpMemory() {}
void MemoryManager_PushTag(const char*) {}
void MemoryManager_PopTag() {}
void MemoryManager_EnablePools() {}
void* Code_Main_Alloc(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }
void* Code_Main_Realloc(void* b, size_t size) { return MemoryManager_Realloc(b, size, __FILE__, __LINE__); }
