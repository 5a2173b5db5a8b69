// printf-style consoles: the main console (script messages, errors), the debug console (warnings)
// and the quiet console (load progress; silent unless -debugoutput is given).
#pragma once
#include <cstdarg>
#include <cstdint>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Ready(int, int) { return true; }
    virtual void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The consoles in use; start-up (and tests) point them at consoles of their own with the setters.
tagIConsole* MainConsole();
tagIConsole* DebugConsole();
tagIConsole* QuietConsole();
void Console_SetMain(tagIConsole* console);
void Console_SetDebug(tagIConsole* console);
void Console_SetQuiet(tagIConsole* console);

// Routing set by the command line: -headless, newer mode, -output and -debugoutput files.
struct ConsoleSettings {
    bool headless = false;
    bool newerMode = false;
    const char* outputFile = nullptr;       // -output
    const char* debugOutputFile = nullptr;  // -debugoutput (also wakes the quiet console)
};
// Copies the settings (file names included) and points QuietConsole at a debug-style console
// when -debugoutput is given, at the silent one otherwise.
// Also connects the platform layer's texts (Console_ConnectPlatformLog).
void Console_Configure(const ConsoleSettings& settings);
// Platform texts go to the main console, their debug texts to the debug console.
void Console_ConnectPlatformLog();
const ConsoleSettings& Console_Settings();
// Where console texts go while the debugger link is connected; null when it is not.
using Console_DebuggerSink = void (*)(const char* text);
void Console_SetDebuggerSink(Console_DebuggerSink sink);
// Back to the bare state of process exit: every console pointer at the silent console.
void Console_ResetAtExit();

// A console that takes its message as a va_list; Output gathers the arguments and hands them on.
class VaListConsole : public tagIConsole {
public:
    void Output(const char* fmt, ...) final __attribute__((format(printf, 2, 3)));
    virtual void OutputV(const char* fmt, va_list args) = 0;
};

// Standard output (unless headless) plus the -output file (main) or -debugoutput file (debug).
class TConsole : public VaListConsole {
public:
    explicit constexpr TConsole(bool isDebug) : isDebug(isDebug ? 1 : 0) {}
    void OutputV(const char* fmt, va_list args) override;
    uint8_t isDebug;
};

class DummyConsole : public tagIConsole {
public:
    void Output(const char*, ...) override {}
};

// Collects its messages into one growing text (the error reporter builds its texts in these).
class TErrStreamConsole : public VaListConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void OutputV(const char* fmt, va_list args) override;
    const char* Text() const { return text; }
    int Length() const { return length; }
    void Clear();

    int32_t capacity;
    char* text;  // memory-manager block, always terminated
private:
    int32_t length = 0;
};

// Growable text on the general-purpose heap with formatted append.
class FormatBuffer {
public:
    FormatBuffer() = default;
    ~FormatBuffer();
    FormatBuffer(const FormatBuffer&) = delete;
    FormatBuffer& operator=(const FormatBuffer&) = delete;
    // Appends and gives the whole text.
    const char* AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    const char* AppendFormatV(const char* fmt, va_list args);
    const char* Data() const { return data ? data : ""; }

    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
private:
    void Grow(int32_t needed);
};

// The calling thread's stack as text, one "%i: %s - 0x%0X\r\n" line per frame (innermost frame,
// this routine, left out). The caller releases the text with free().
char* StackTrace_Capture();

// Hook for the event log; the runner keeps none, so this does nothing.
void EventLog_Write(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
