// Runtime error reports: text layout, showing, logging, the last error and ending the run.
#include "core/error_report.h"

#include "core/run_state.h"
#include "core/console.h"
#include "core/debugger_hooks.h"
#include "core/event_names.h"
#include "core/runner_flags.h"
#include "core/stack_trace_frame.h"
#include "core/value.h"
#include "core/vm_exec.h"
#include "platform/os/os_signals.h"
#include "core/fresh_state.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
ErrorHooks g_ErrorHooks;
QD_HOOKS_TABLE(g_ErrorHooks);
}  // namespace

void Error_SetHooks(const ErrorHooks& hooks) { g_ErrorHooks = ErrorHooks(hooks).KeepStandIns(); }
const ErrorHooks& Error_GetHooks() { return g_ErrorHooks; }

namespace {
struct ErrorState {
    bool fatalShown = false;
    bool occurred = false;
    bool flag = false;
    bool captureMode = false;
    ErrorEventContext context;
    RefString* lastHolder = nullptr;  // error_last
    std::string lastMessage;          // the message of the last report (before the header was added)
};
ErrorState g_Error;

constexpr size_t kHeaderLimit = 32767;  // the header text is built in 32768 bytes
constexpr size_t kMessageLimit = 1023;  // formatted messages are built in 1024 bytes

void AppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n > 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        vsnprintf(&out[at], static_cast<size_t>(n) + 1, fmt, ap2);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(ap2);
}

// Action number from a "#line" name "tkl_Object..." : the digits at its end, 0 when none.
int ActionFromLineName(const char* name) {
    size_t n = strlen(name);
    size_t i = n;
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
    if (i == n) return 0;
    long long v = 0;
    for (size_t k = i; k < n && v < 1000000000; ++k) v = v * 10 + (name[k] - '0');
    return static_cast<int>(v);
}

[[noreturn]] void ExitProcess(int code) {
    fflush(nullptr);
    // Ctrl-C or SIGTERM while the error was shown (its dialog ended by the signal): the status says
    // which signal ended the process, as at any other time.
    if (const int sig = OS_TerminationSignal()) code = 128 + sig;
    std::exit(code);
}

// Ends the run after a fatal report: a game launched by the player returns to its launcher, any
// other run ends the process with the status.
void EndAfterFatal(int status) {
    if (Runner_LaunchedByPlayer()) {
        Run_RequestRoomChange(ROOM_CHANGE_END_GAME);
        return;
    }
    ExitProcess(status);
}
}  // namespace

namespace {
// A fatal report of a formatted message (cut at the limit; no format gives an empty message), then the
// end of the run.
void ReportFatal(const char* format, va_list ap) {
    char buf[kMessageLimit + 1];
    // (No empty literal as the format: clang warns of it.)
    if (format) vsnprintf(buf, sizeof buf, format, ap);
    else buf[0] = '\0';
    Error_Report(buf, true);
    EndAfterFatal(kExitFatalError);
}
}  // namespace

RefString* Error_LastHolder() { return g_Error.lastHolder; }
void Error_SetLastHolder(RefString* holder) {
    if (holder) holder->Retain();
    RefString* old = g_Error.lastHolder;
    g_Error.lastHolder = holder;
    RefString_Release(old);
}
const char* Error_LastText() { return g_Error.lastHolder ? g_Error.lastHolder->text : nullptr; }
const char* Error_LastMessage() { return g_Error.lastMessage.c_str(); }

bool Error_FatalShown() { return g_Error.fatalShown; }
void Error_ClearFatalShown() { g_Error.fatalShown = false; }
bool Error_Occurred() { return g_Error.occurred; }
void Error_SetOccurred(bool on) { g_Error.occurred = on; }
bool Error_Flag() { return g_Error.flag; }
void Error_SetFlag(bool on) { g_Error.flag = on; }
bool Error_CaptureMode() { return g_Error.captureMode; }
void Error_SetCaptureMode(bool on) { g_Error.captureMode = on; }
const ErrorEventContext& Error_EventContext() { return g_Error.context; }
ErrorEventContext Error_EnterContext(const ErrorEventContext& context) {
    const ErrorEventContext saved = g_Error.context;
    g_Error.context = context;
    return saved;
}
void Error_LeaveContext(const ErrorEventContext& saved) { g_Error.context = saved; }

void Error_ResetState() {
    RefString_Release(g_Error.lastHolder);
    State_MakeFresh(&g_Error);
}

void Error_Report(const char* message, bool fatal) {
    if (!message) message = "";
    g_Error.lastMessage = message;
    const ErrorEventContext& ctx = g_Error.context;

    int action = ctx.actionNumber + 1;
    ErrorBytecodeLocation loc;
    const bool inBytecode = VM_BytecodeLocation(&loc);
    if (inBytecode && loc.hasLineTable && loc.lineName && strncmp(loc.lineName, "tkl_Object", 10) == 0)
        action = ActionFromLineName(loc.lineName);

    std::string stack(92, '-');
    stack += '\n';
    for (const StackTraceFrame* f = StackTrace_Head(); f; f = f->previous) {
        const char* name = f->name ? f->name : "";
        // Names are appended as plain text, never used as a format.
        stack += "called from - ";
        stack += name;
        if (f->line >= 0) AppendF(stack, " (line %d)", f->line);
        stack += '\n';
    }

    std::string header;
    const char* prefix = fatal ? "FATAL " : "";
    if (ctx.eventType == -1) {
        const char* lead = ctx.shaderKind == 0 ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                               : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ";
        AppendF(header, "%s%s\n\n\n%s\n", lead, ctx.shaderName ? ctx.shaderName : "", message);
    } else if (ctx.eventType == 100000) {
        const char* tl = g_ErrorHooks.timelineName(ctx.objectIndex);
        AppendF(header, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, action,
                ctx.eventSubtype, tl ? tl : "", message);
    } else {
        AppendF(header, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                Event_GetName(ctx.eventType, ctx.eventSubtype), Event_ObjectName(ctx.objectIndex), message);
    }
    if (header.size() > kHeaderLimit) header.resize(kHeaderLimit);

    std::string text(92, '#');
    text += '\n';
    text += header;
    text += '\n';
    if (inBytecode) {
        const char* code = loc.codeName ? loc.codeName : "";
        if (loc.hasLineTable)
            AppendF(text, " at %s (line %d) - %s\n", loc.lineName ? loc.lineName : code, loc.line,
                    loc.sourceLine ? loc.sourceLine : "<unknown source line>");
        else
            AppendF(text, "at %s\n", code);
    }
    text.append(92, '#');
    text += '\n';
    text += stack;

    if (!Error_FatalShown()) Error_Show(text.c_str(), fatal);
}

void Error_Show(const char* text, bool fatal) {
    if (Error_FatalShown()) return;
    if (!text) text = "";
    if (Runner_ErrorsAlwaysFatal()) fatal = true;
    // A connected debugger is shown the error instead of a dialog (also without a window: the debugger
    // is the one who answers it). An error while an expression is evaluated for it never holds.
    const VMDebuggerHooks& debugger = VM_GetDebuggerHooks();
    const bool held = !Error_CaptureMode() && debugger.errorHold && debugger.errorHold(text);
    if (!held && !Runner_Headless()) {
        if (!Runner_NoErrors() && g_ErrorHooks.showDialog) {
            const bool abort = g_ErrorHooks.showDialog(text, !fatal);
            if (!fatal && abort) fatal = true;
        }
    }
    g_ErrorHooks.clearInput();
    RefString* old = g_Error.lastHolder;
    g_Error.lastHolder = RefString_New(text);
    RefString_Release(old);
    if (!Error_CaptureMode()) MainConsole()->Output("ERROR!!! :: %s\n", text);
    g_Error.occurred = true;
    if (fatal) {
        g_Error.fatalShown = true;
        Run_RequestRoomChange(ROOM_CHANGE_QUIT);
        g_ErrorHooks.postQuit();
    }
}

void Error_Fatal(const char* format, ...) {
    if (Error_CaptureMode()) {
        g_Error.flag = true;
        return;
    }
    va_list ap;
    va_start(ap, format);
    ReportFatal(format, ap);
    va_end(ap);
}

void Error_LoadFatal(const char* text) {
    if (Error_CaptureMode()) {
        g_Error.flag = true;
        return;
    }
    Error_Report(text ? text : "", true);
    EndAfterFatal(kExitLoadFailure);
}

void VM_Error(void* frame, const char* format, ...) {
    g_Error.flag = true;
    if (Error_CaptureMode()) {
        VM_StopFrame(frame);
        return;
    }
    va_list ap;
    va_start(ap, format);
    ReportFatal(format, ap);
    va_end(ap);
}
