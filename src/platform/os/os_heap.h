// The process heap's policy towards the system.
#pragma once
#include <cstddef>

// Freed heap memory stays in the process for the next allocations instead of going back to the
// system at each free, and blocks of up to 32 MiB come from the heap rather than from mappings of
// their own. A frame that allocates and frees the same few megabytes (a software rasteriser's binned
// scene does, every frame) then reuses resident pages instead of faulting fresh zeroed ones in.
void OS_KeepFreedHeap();

// Keeps freed heap (OS_KeepFreedHeap) and has the heap's next `bytes` of growth backed by large pages
// where the system hands them out on request. A windowed start-up touches tens of megabytes of fresh
// heap (the graphics driver's textures, its shader compiler and code generator), and on a virtual
// machine each small page's first touch is a costly fault: one large page takes the place of 512.
// The growth is reserved, not touched: what nothing writes to stays out of the resident set. False,
// changing nothing but the freed-heap policy, when the system gives large pages to no one who asks or
// the heap is not the C library's (a sanitizer's allocator).
bool OS_BackHeapWithLargePages(size_t bytes);

// Turns large pages on or off for the heap's growth that is still free at its top (after
// OS_BackHeapWithLargePages): a stretch of the start that takes large blocks and touches little of them
// (pools) grows into small pages, which stay out of the resident set until they are written. False when
// nothing changed (no large pages on request, no free growth, not the C library's heap).
bool OS_SetHeapGrowthLargePages(bool large);

// Whether the system's transparent large-page setting (the text of
// /sys/kernel/mm/transparent_hugepage/enabled, the chosen mode in brackets) gives them to a region
// that asks for them: "always" and "madvise" do, "never" does not.
bool OS_LargePagesOnRequest(const char* setting);
