// The native call stack of the calling thread, for crash and stack-trace texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OsStackFrame {
    uintptr_t address = 0;
    std::string symbol;  // "module(mangled+offset) [address]" as the system gives it; may be empty
};
// Up to maxFrames frames, the caller of OS_Backtrace first.
std::vector<OsStackFrame> OS_Backtrace(int maxFrames);
