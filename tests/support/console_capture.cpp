/*
 * Formats printed text into a string kept whole and per call, and swaps the runner's chosen
 * consoles for that recorder until the saved pointers are put back.
 */
#include "support/console_capture.h"

#include <cstdarg>
#include <cstdio>

namespace testsupport {

void CaptureConsole::Output(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring vsnprintf uses up ap, so the real write needs its own copy.
    va_copy(ap2, ap);
    const int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s;
    if (n > 0) {
        // Leaves room for the terminating null: "abc" takes 4 bytes, then is cut to 3.
        s.resize(size_t(n) + 1);
        vsnprintf(s.data(), s.size(), fmt, ap2);
        s.resize(size_t(n));
    }
    va_end(ap2);
    text += s;
    calls.push_back(std::move(s));
}

ConsoleCapture::ConsoleCapture(int which)
    : savedMain_(MainConsole()), savedDebug_(DebugConsole()), savedQuiet_(QuietConsole()) {
    if (which & kMain) Console_SetMain(&console);
    if (which & kDebug) Console_SetDebug(&console);
    if (which & kQuiet) Console_SetQuiet(&console);
    Console_ConnectPlatformLog();
}

ConsoleCapture::~ConsoleCapture() {
    Console_SetMain(savedMain_);
    Console_SetDebug(savedDebug_);
    Console_SetQuiet(savedQuiet_);
}

}  // namespace testsupport
