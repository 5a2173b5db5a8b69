// The process heap's policy towards the system.
#pragma once

// Freed heap memory stays in the process for the next allocations instead of going back to the
// system at each free, and blocks of up to 32 MiB come from the heap rather than from mappings of
// their own. A frame that allocates and frees the same few megabytes (a software rasteriser's binned
// scene does, every frame) then reuses resident pages instead of faulting fresh zeroed ones in.
void OS_KeepFreedHeap();
