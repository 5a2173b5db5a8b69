/*
 * Captures the calling thread's stack with the C library's backtrace and pairs each return address
 * with its symbol text.
 */
#include "platform/os/os_backtrace.h"

#include <execinfo.h>

#include <cstdlib>

std::vector<OsStackFrame> OS_Backtrace(int maxFrames) {
    std::vector<OsStackFrame> out;
    if (maxFrames <= 0) return out;
    // One slot more than asked for, since frame 0 is dropped below: maxFrames 10 captures up to
    // 11.
    std::vector<void*> frames(size_t(maxFrames) + 1);
    const int count = backtrace(frames.data(), maxFrames + 1);
    char** symbols = backtrace_symbols(frames.data(), count);
    for (int i = 1; i < count; ++i) {  // frame 0 is this function
        OsStackFrame f;
        f.address = reinterpret_cast<uintptr_t>(frames[size_t(i)]);
        if (symbols && symbols[i]) f.symbol = symbols[i];
        out.push_back(std::move(f));
    }
    std::free(symbols);
    return out;
}
