// printf-style consoles: the main console (script messages, errors), the debug console (warnings)
// and the quiet console (load progress; silent unless -debugoutput is given).
#pragma once
#include <cstdarg>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Ready(int, int) { return true; }
    virtual void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
};

extern tagIConsole* MainConsole;
extern tagIConsole* DebugConsole;
extern tagIConsole* QuietConsole;

// Routing set by the command line: -headless, newer mode, -output and -debugoutput files.
struct ConsoleSettings {
    bool headless = false;
    bool newerMode = false;
    const char* outputFile = nullptr;       // -output
    const char* debugOutputFile = nullptr;  // -debugoutput (also wakes the quiet console)
};
void Console_Configure(const ConsoleSettings& settings);
const ConsoleSettings& Console_Settings();
