// Consoles in tests: a console that keeps what it is given, and a scope that points the runner's
// consoles at one while it lives.
#pragma once
#include <string>
#include <vector>

#include "core/console.h"

namespace testsupport {

class CaptureConsole : public tagIConsole {
public:
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    void Clear() {
        text.clear();
        calls.clear();
    }
    std::string text;                // everything printed, in order
    std::vector<std::string> calls;  // one entry per Output
};

// Points the chosen consoles at `console` while it lives (the platform layer's texts included), then
// puts the previous ones back.
class ConsoleCapture {
public:
    enum : int { kMain = 1, kDebug = 2, kQuiet = 4, kAll = 7 };
    explicit ConsoleCapture(int which = kMain);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    const std::string& Text() const { return console.text; }

    CaptureConsole console;

private:
    tagIConsole* savedMain_;
    tagIConsole* savedDebug_;
    tagIConsole* savedQuiet_;
};

}  // namespace testsupport
