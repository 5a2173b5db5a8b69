// Small helpers of the tests that drive a runner process and the display's tools.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>

namespace testsupport {

inline void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// What `command` writes on its standard output (empty when it can't be started).
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

}  // namespace testsupport
