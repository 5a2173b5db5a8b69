// Runtime errors: Error_Report builds the text, Error_Show shows/logs/remembers it, Error_Fatal and
// VM_Error are the usual entry points.
#pragma once
#include <cstdint>
#include <string>

#include "core/hook_slots.h"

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

// Where the interpreter stands, for the report's location line (filled by the interpreter's hook).
struct ErrorBytecodeLocation {
    const char* codeName = nullptr;    // the frame's code name
    bool hasLineTable = false;
    const char* lineName = nullptr;    // #line name, when any
    int32_t line = 0;
    const char* sourceLine = nullptr;  // text of that line, null when unknown
};

// Error reports call back to their host, which sits above core: the names in a report, the dialog, the
// input to forget and the quit after a fatal error.
#define QD_ERROR_HOOKS(X)                                                                                \
    /* a time line's name in a report's header (null: none) */                                          \
    X(required, const char*, timelineName, (int32_t timelineIndex))                                     \
    /* the error dialog; true when the user chose Abort. Empty: errors are only printed */              \
    X(optional, bool, showDialog, (const char* text, bool canContinue))                                 \
    /* forgets the keys and buttons held when the error came */                                         \
    X(required, void, clearInput, ())                                                                   \
    /* a fatal error ends the frame loop */                                                             \
    X(required, void, postQuit, ())
struct ErrorHooks {
    QD_HOOK_SLOTS(ErrorHooks, QD_ERROR_HOOKS)
};
// Start-up installs them (tests save and restore them around a change).
void Error_SetHooks(const ErrorHooks& hooks);
const ErrorHooks& Error_GetHooks();

// A fatal error was shown in this run; the relaunch through -exit clears it.
bool Error_FatalShown();
void Error_ClearFatalShown();
// error_occurred: set by every report, set and cleared by scripts.
bool Error_Occurred();
void Error_SetOccurred(bool on);
// Set by VM_Error and by Error_Fatal in capture mode; each event's code starts with it clear.
bool Error_Flag();
void Error_SetFlag(bool on);
// The debugger evaluates an expression: reports set the flag instead of showing anything.
bool Error_CaptureMode();
void Error_SetCaptureMode(bool on);
// The event being performed. Whoever performs one enters its context and leaves it after, putting back
// the context Error_EnterContext returned.
const ErrorEventContext& Error_EventContext();
ErrorEventContext Error_EnterContext(const ErrorEventContext& context);
void Error_LeaveContext(const ErrorEventContext& saved);
RefString* Error_LastHolder();   // error_last; may be null
void Error_SetLastHolder(RefString* holder);  // shares the holder (one more reference)
const char* Error_LastText();
// The message of the last report (before the header was added).
const char* Error_LastMessage();
// The relaunch clears the state of the previous run (the event context included).
void Error_ResetState();
