/*
 * Formats a message in two passes, one to measure and one to write, and hands it to an atomically
 * held sink.
 */
#include "platform/os/os_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
std::atomic<OsLogSink> g_sink{nullptr};
}

void OS_SetLogSink(OsLogSink sink) { g_sink.store(sink); }
OsLogSink OS_GetLogSink() { return g_sink.load(); }

void OS_Log(OsLogLevel level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    // The measuring pass uses up ap, so the writing pass needs a copy of its own.
    va_copy(ap2, ap);
    const int n = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text;
    if (n > 0) {
        text.resize(size_t(n) + 1);
        vsnprintf(text.data(), text.size(), format, ap2);
        text.resize(size_t(n));
    }
    va_end(ap2);
    if (const OsLogSink sink = g_sink.load()) sink(level, text.c_str());
    else fputs(text.c_str(), stderr);
}
