#include "platform/os/os_heap.h"

#include <malloc.h>

void OS_KeepFreedHeap() {
#if defined(__GLIBC__)
    // The values the C library's own adaptive rule reaches at most on 64-bit systems, fixed from the
    // start: that rule raises them only after a large mapped block is freed, and until then every
    // frame's large blocks are mapped and unmapped, and the heap's top trimmed, afresh.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
