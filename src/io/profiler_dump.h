// The profiler's outputs: the text report written to the -profiledump file, and the report the debugger
// link takes into its frame-status reply. The tree itself is core's (core/profiler.h).
#pragma once
#include <cstdint>

class IBuffer;

// The start of a run's profiling: the dump file (a bare name goes into the save area) and its interval in
// seconds, or none and 0.
void Profiler_StartRun(const char* dumpFile, int32_t intervalSeconds, bool newerVersion);
// Writes the report over the dump file (whole or not at all): "Dumping profile data to %s\n" on the debug
// console, "...FAILED to open file\n" when it cannot be written.
void Profiler_Dump();
// The end of a run: one last dump in file mode.
void Profiler_DumpAtEnd();
// Frame count, totals and tree (and the recorded stream) into the buffer; then everything starts afresh.
void Profiler_WriteToBuffer(IBuffer* buffer);
