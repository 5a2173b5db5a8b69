// The runner's allocator: pooled small blocks, header-tagged heap blocks.
// Every allocation of the runner's own code goes through these entry points.
#pragma once
#include <cstddef>
#include <cstdint>

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool zero);
void* MemoryManager_Realloc(void* block, size_t newSize, const char* file, int line);
void MemoryManager_Free(void* block);
bool MemoryManager_IsAllocated(const void* ptr);

template <typename T>
inline T* MemoryManager_ReallocPtr(T*& var, size_t newSize, const char* file, int line) {
    var = static_cast<T*>(MemoryManager_Realloc(var, newSize, file, line));
    return var;
}

void MemoryManager_DumpMemory();
void MemoryManager_PushTag(const char* label);
void MemoryManager_PopTag();
void MemoryManager_EnablePools();

// Allocation helpers of the value code: no zeroing on alloc; realloc zero-fills growth.
void* Code_Main_Alloc(size_t size);
void* Code_Main_Realloc(void* block, size_t size);

#define QD_ALLOC(size, zero) MemoryManager_Alloc((size), __FILE__, __LINE__, (zero))
#define QD_REALLOC(block, size) MemoryManager_Realloc((block), (size), __FILE__, __LINE__)
#define QD_FREE(block) MemoryManager_Free(block)
