// Whether a shared object is mapped into the test's own process: the libraries loaded at first use must
// not be there before it.
#pragma once
#include <cstdio>
#include <string>

namespace testsupport {
// True when a shared object whose path holds `part` is mapped into this process.
inline bool SharedObjectMapped(const char* part) {
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f) return false;
    char line[1024];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::string(line).find(part) != std::string::npos;
    std::fclose(f);
    return found;
}
}  // namespace testsupport
