#include "support/console_capture.h"

#include <cstdarg>
#include <cstdio>

namespace testsupport {

void CaptureConsole::Output(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    const int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s;
    if (n > 0) {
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
    if (which & kMain) MainConsole() = &console;
    if (which & kDebug) DebugConsole() = &console;
    if (which & kQuiet) QuietConsole() = &console;
    Console_ConnectPlatformLog();
}

ConsoleCapture::~ConsoleCapture() {
    MainConsole() = savedMain_;
    DebugConsole() = savedDebug_;
    QuietConsole() = savedQuiet_;
}

}  // namespace testsupport
