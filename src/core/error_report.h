// Runtime errors: Error_Report builds the text, Error_Show shows/logs/remembers it, Error_Fatal and
// VM_Error are the usual entry points.
#pragma once
#include <cstdint>

struct RefString;

// Exit statuses of the process: a fatal error of the game's code, and a game that could not be loaded.
constexpr int kExitFatalError = 255;
constexpr int kExitLoadFailure = 1;

void Error_Report(const char* message, bool fatal);
void Error_Show(const char* text, bool fatal);
// A fatal error of the game's code: the report, then the process ends with kExitFatalError (a game
// launched by the player ends instead).
[[gnu::format(printf, 1, 2)]] void Error_Fatal(const char* format, ...);
// The same for a game file that cannot be loaded: the process ends with kExitLoadFailure.
void Error_LoadFatal(const char* text);
[[gnu::format(printf, 2, 3)]] void VM_Error(void* frame, const char* format, ...);

// The event being performed (read by event_object, event_type ... and by the error header).
struct ErrorEventContext {
    int32_t objectIndex = -1;  // or time-line index
    int32_t eventType = 0;     // -1 shader compilation, 100000 time-line moment
    int32_t eventSubtype = 0;  // or time-line step
    int32_t actionNumber = 0;
    int32_t shaderKind = 0;    // 0 vertex, 1 fragment
    const char* shaderName = nullptr;
};
extern ErrorEventContext g_ErrorContext;

// Where the interpreter stands, for the report's location line (filled by the interpreter's hook).
struct ErrorBytecodeLocation {
    const char* codeName = nullptr;    // the frame's code name
    bool hasLineTable = false;
    const char* lineName = nullptr;    // #line name, when any
    int32_t line = 0;
    const char* sourceLine = nullptr;  // text of that line, null when unknown
};

// Services of other subsystems; each may be null (then skipped).
struct ErrorHooks {
    bool (*bytecodeLocation)(ErrorBytecodeLocation* out);  // true when a bytecode frame is current
    const char* (*objectName)(int32_t objectIndex);
    const char* (*timelineName)(int32_t timelineIndex);
    void (*beforeDialog)();
    // Shows the error dialog (or hands the text to a connected debugger); true when the user chose
    // Abort. Null: errors are only printed.
    bool (*showDialog)(const char* text, bool canContinue);
    void (*clearInput)();                  // IO_Clear
    void (*postQuit)();
    bool (*debuggerConnected)();
    void (*debuggerHoldError)(const char* text);  // pause loop until the debugger resumes
    // Stops the interpreter frame in capture mode (pc = code size, call depth 0).
    void (*stopFrame)(void* frame);
};
extern ErrorHooks g_ErrorHooks;

// Error state.
extern bool g_ErrorFatalShown;
extern bool g_ErrorOccurred;   // error_occurred
extern bool g_ErrorFlag;       // set by VM_Error and by Error_Fatal in capture mode
extern bool g_ErrorCaptureMode;  // the debugger evaluates an expression
RefString* Error_LastHolder();   // error_last; may be null
void Error_SetLastHolder(RefString* holder);  // shares the holder (one more reference)
const char* Error_LastText();
// The message of the last report (before the header was added).
const char* Error_LastMessage();
// The relaunch clears the state of the previous run.
void Error_ResetState();
