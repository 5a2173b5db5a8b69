#include "platform/os/os_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void OS_KeepFreedHeap() {
#if defined(__GLIBC__)
    // The values the C library's own adaptive rule reaches at most on 64-bit systems, fixed from the
    // start: that rule raises them only after a large mapped block is freed, and until then every
    // frame's large blocks are mapped and unmapped, and the heap's top trimmed, afresh.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

bool OS_LargePagesOnRequest(const char* setting) {
    if (!setting) return false;
    return std::strstr(setting, "[always]") != nullptr || std::strstr(setting, "[madvise]") != nullptr;
}

namespace {
// Whether this system hands large pages to a region that asks for them.
bool LargePagesGiven() {
    char setting[128] = {};
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        const size_t n = std::fread(setting, 1, sizeof setting - 1, f);
        setting[n] = '\0';
        std::fclose(f);
    }
    return OS_LargePagesOnRequest(setting);
}
}  // namespace

bool OS_BackHeapWithLargePages(size_t bytes) {
    OS_KeepFreedHeap();
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (bytes == 0 || !LargePagesGiven()) return false;
    // The heap grows by `bytes` beyond each request that extends it, and the top is trimmed only down
    // to that pad, so the region advised here stays the heap's next growth. One block larger than the
    // top's free space makes it grow now; freed at once, it leaves the whole pad free.
    mallopt(M_TOP_PAD, int(bytes));
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t top = mallinfo2().keepcost;
    // Volatile: a block freed unused may otherwise be left unallocated altogether.
    void* volatile grow = std::malloc(top + pageSize);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    // A sanitizer's allocator maps its own memory and leaves the C library's heap where it was.
    const uintptr_t from = (before + pageSize - 1) & ~(pageSize - 1);
    // Advised while the block holds the growth: its free may trim part of it, and advice over a range
    // with a hole in it reports failure. The advice stays with the heap's mapping as it grows again.
    const bool advised = before != uintptr_t(-1) && after > from &&
                         madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE) == 0;
    std::free(grow);
    return advised;
#else
    return false;
#endif
}

bool OS_SetHeapGrowthLargePages(bool large) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (!LargePagesGiven()) return false;
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    // The top's free block runs to the heap's end; a sanitizer's allocator reports none.
    const size_t top = mallinfo2().keepcost;
    if (end == uintptr_t(-1) || top == 0 || top > end) return false;
    const uintptr_t from = (end - top + pageSize - 1) & ~(pageSize - 1);
    if (from >= end) return false;
    return madvise(reinterpret_cast<void*>(from), end - from, large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE) == 0;
#else
    (void)large;
    return false;
#endif
}
