/*
 * Formats console messages and sends them to their outputs, and builds longer texts in growing
 * buffers. Callers reach a console through one of three replaceable pointers; Output gathers the
 * arguments and OutputV renders them into a bounded buffer, which goes to the debugger's kept
 * output, the debugger sink, a file and standard output as the settings direct. Configuring copies
 * those settings and puts the pointers back on the built-in consoles. Stack capture turns the
 * calling thread's frames into readable text.
 */
#include "core/console.h"

#include "core/debug_collect.h"
#include "core/memory_manager.h"
#include "platform/os/os_backtrace.h"
#include "platform/os/os_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <string>
#include <vector>

namespace {

// Console objects exist before any code runs and are never destroyed: at-exit code may still print.
template <typename T>
union NoDestroy {
    T obj;
    template <typename... A>
    constexpr NoDestroy(A... a) : obj(a...) {}
    // A union does not destroy its members by itself, so this empty body leaves obj usable until
    // the process is gone.
    ~NoDestroy() {}
};

// The console objects and the consoles in use, which start at them.
struct ConsoleObjects {
    TConsole main{false};
    TConsole debug{true};
    TConsole quietAsDebug{true};  // the quiet console under -debugoutput
    DummyConsole dummy;
    // Where console texts go while the debugger link is connected; null when it is not.
    Console_DebuggerSink debuggerSink = nullptr;
    tagIConsole* inUseMain = &main;
    tagIConsole* inUseDebug = &debug;
    tagIConsole* inUseQuiet = &dummy;
};
// With constinit the compiler refuses any run-time initialisation, so constructors of static
// objects elsewhere can already print.
constinit NoDestroy<ConsoleObjects> g_objects;

struct Routing {
    ConsoleSettings settings;
    std::string outputFile;
    std::string debugOutputFile;
};
// Made on first use, so a message printed before configuration finds the defaults: not headless
// and no files.
Routing& Route() {
    static NoDestroy<Routing> store;
    return store.obj;
}

void AppendToFile(const char* path, const char* text, size_t len) {
    if (!path || !*path) return;
    // Opened per message so that the file is complete whenever the process stops.
    FILE* f = std::fopen(path, "a+");
    if (!f) return;  // not reported; the text still reaches standard output
    std::fwrite(text, 1, len, f);
    std::fclose(f);
}

}  // namespace

tagIConsole* MainConsole() { return g_objects.obj.inUseMain; }
tagIConsole* DebugConsole() { return g_objects.obj.inUseDebug; }
tagIConsole* QuietConsole() { return g_objects.obj.inUseQuiet; }
void Console_SetMain(tagIConsole* console) { g_objects.obj.inUseMain = console; }
void Console_SetDebug(tagIConsole* console) { g_objects.obj.inUseDebug = console; }
void Console_SetQuiet(tagIConsole* console) { g_objects.obj.inUseQuiet = console; }

void Console_Configure(const ConsoleSettings& s) {
    Routing& r = Route();
    r.settings = s;
    r.outputFile = s.outputFile ? s.outputFile : "";
    r.debugOutputFile = s.debugOutputFile ? s.debugOutputFile : "";
    // The plain copy above still points at the caller's names; from here on the pointers refer to
    // the strings kept in r. Null stays null, since it means that the option was not given.
    r.settings.outputFile = s.outputFile ? r.outputFile.c_str() : nullptr;
    r.settings.debugOutputFile = s.debugOutputFile ? r.debugOutputFile.c_str() : nullptr;
    Console_SetMain(&g_objects.obj.main);
    Console_SetDebug(&g_objects.obj.debug);
    // The cast gives both branches a common type, as the two console classes are not derived from
    // each other. An empty, non-null name still wakes the quiet console, though no file is
    // written.
    Console_SetQuiet(s.debugOutputFile ? static_cast<tagIConsole*>(&g_objects.obj.quietAsDebug) : &g_objects.obj.dummy);
    Console_ConnectPlatformLog();
}

void Console_ConnectPlatformLog() {
    OS_SetLogSink([](OsLogLevel level, const char* text) {
        // The console is looked up for each message, so a later setter redirects platform texts
        // too. Passing the text through "%s" keeps percent signs in it from being read as formats.
        tagIConsole* c = level == OS_LOG_DEBUG ? DebugConsole() : MainConsole();
        if (c) c->Output("%s", text);
    });
}

const ConsoleSettings& Console_Settings() { return Route().settings; }

void Console_SetDebuggerSink(Console_DebuggerSink sink) { g_objects.obj.debuggerSink = sink; }

void Console_ResetAtExit() {
    Console_SetMain(&g_objects.obj.dummy);
    Console_SetDebug(&g_objects.obj.dummy);
    Console_SetQuiet(&g_objects.obj.dummy);
}

// ---------------------------------------------------------------------------------------------

void VaListConsole::Output(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    OutputV(fmt, ap);
    va_end(ap);
}

void TConsole::OutputV(const char* fmt, va_list args) {
    if (!fmt) return;
    const ConsoleSettings& s = Console_Settings();
    // Outside newer mode the message is printed straight from its format, so standard output is
    // not bound by the 4096-byte buffer below. It works on a copy because args is needed again.
    if (!s.newerMode && !s.headless) {
        va_list direct;
        va_copy(direct, args);
        std::vprintf(fmt, direct);
        va_end(direct);
    }
    char text[4096];
    va_list formatted;
    va_copy(formatted, args);
    int n = std::vsnprintf(text, sizeof text, fmt, formatted);
    va_end(formatted);
    if (n < 0) n = 0, text[0] = '\0';
    // vsnprintf returns the length it wanted: for a message of 5000 characters, n is 5000 but text
    // holds 4095, and len must be 4095.
    size_t len = n < static_cast<int>(sizeof text) ? static_cast<size_t>(n) : sizeof text - 1;

    // Every line is kept for a debugger (capped; taken by its frame status), connected or not.
    Debug_AppendOutput(text);
    if (g_objects.obj.debuggerSink) g_objects.obj.debuggerSink(text);
    // The file gets the line ends as they came, headless or not; folding affects standard output
    // alone.
    AppendToFile(isDebug ? s.debugOutputFile : s.outputFile, text, len);

    if (!s.headless && s.newerMode) {
        // Fold "\r\n" and "\n\r" into a single "\n".
        char folded[4096];
        size_t o = 0;
        // "a\r\nb" becomes "a\nb", while a lone '\r' is kept. The output index never passes i, so
        // folded cannot overflow.
        for (size_t i = 0; i < len; ++i) {
            char c = text[i];
            if ((c == '\r' && i + 1 < len && text[i + 1] == '\n') || (c == '\n' && i + 1 < len && text[i + 1] == '\r')) {
                folded[o++] = '\n';
                ++i;
            } else {
                folded[o++] = c;
            }
        }
        std::fwrite(folded, 1, o, stdout);
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr int32_t kErrStreamInitialCapacity = 102400;
}

TErrStreamConsole::TErrStreamConsole()
    : capacity(kErrStreamInitialCapacity),
      text(static_cast<char*>(MemoryManager_Alloc(kErrStreamInitialCapacity, __FILE__, __LINE__, true))) {}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(text); }

void TErrStreamConsole::OutputV(const char* fmt, va_list args) {
    if (!fmt) return;
    char scratch[16384];
    va_list c;
    va_copy(c, args);
    int n = std::vsnprintf(scratch, sizeof scratch, fmt, c);
    va_end(c);
    if (n < 0) return;
    // A single message is cut at 16383 characters.
    int32_t add = n < static_cast<int>(sizeof scratch) ? n : static_cast<int32_t>(sizeof scratch) - 1;
    // The 2 leaves room for the terminator. At length 102000 with 500 to add, 102502 reaches the
    // capacity of 102400, which grows to 103924.
    if (length + add + 2 >= capacity) {
        capacity += add + 1024;
        text = static_cast<char*>(MemoryManager_Realloc(text, static_cast<size_t>(capacity), __FILE__, __LINE__));
    }
    std::memcpy(text + length, scratch, static_cast<size_t>(add));
    length += add;
    text[length] = '\0';
}

void TErrStreamConsole::Clear() {
    length = 0;
    text[0] = '\0';
}

// ---------------------------------------------------------------------------------------------

FormatBuffer::~FormatBuffer() { std::free(data); }

void FormatBuffer::Grow(int32_t needed) {
    // Grows by half, or from the total needed when that is too little: capacity 24, length 20 and
    // needed 30 give 36, which leaves only 16, so it becomes 75. The 64-bit sums cannot overflow
    // before the clamp to int32_t range.
    int64_t cap = capacity ? int64_t(capacity) * 3 / 2 : int64_t(needed) * 3 / 2;
    if (cap - length < needed) cap = (int64_t(length) + needed) * 3 / 2;
    if (cap > 0x7FFFFFF0) cap = 0x7FFFFFF0;
    char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(cap)));
    if (!grown) MemoryManager_OutOfMemory(static_cast<size_t>(cap));
    // The terminator is not copied; AppendFormatV writes it again at the end of the text.
    if (data) std::memcpy(grown, data, static_cast<size_t>(length));
    std::free(data);
    data = grown;
    capacity = static_cast<int32_t>(cap);
}

const char* FormatBuffer::AppendFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char* r = AppendFormatV(fmt, ap);
    va_end(ap);
    return r;
}

const char* FormatBuffer::AppendFormatV(const char* fmt, va_list args) {
    if (!fmt) return Data();
    int32_t fmtLen = static_cast<int32_t>(std::strlen(fmt));
    int32_t want = fmtLen > 16 ? fmtLen : 16;
    if (capacity - length < want) Grow(want);
    for (;;) {
        data[length] = '\0';
        // Even the smallest room accepted above, 16 bytes, gives a space of 15. An n equal to
        // space means the text was cut, as vsnprintf counts the terminator within space.
        int32_t space = capacity - length - 1;
        va_list c;
        va_copy(c, args);
        int n = std::vsnprintf(data + length, static_cast<size_t>(space), fmt, c);
        va_end(c);
        if (n < 0) {
            data[length] = '\0';  // a format the library cannot render adds nothing
            return data;
        }
        if (n < space) {
            length += n;
            data[length] = '\0';
            return data;
        }
        int32_t more = (fmtLen > 32 ? fmtLen : 32) * 3 / 2 + capacity;
        // A "%s" with 100 characters on an empty buffer starts at capacity 24; more is 72, raised
        // to 102, and Grow makes 153, so the second try fits.
        if (more < n + 2) more = n + 2;  // always enough for the next try
        Grow(more);
    }
}

// ---------------------------------------------------------------------------------------------

char* StackTrace_Capture() {
    const std::vector<OsStackFrame> frames = OS_Backtrace(100);
    const int count = static_cast<int>(frames.size());
    std::string out;
    char line[512];
    for (int i = 1; i < count; ++i) {  // frame 0 is this function
        // "module(mangled+offset) [address]": keep the symbol, demangled when possible.
        std::string name = "?";
        if (!frames[i].symbol.empty()) {
            const char* s = frames[i].symbol.c_str();
            const char* open = std::strchr(s, '(');
            const char* plus = open ? std::strpbrk(open, "+)") : nullptr;
            // "app(_Z3foov+0x1c)" yields "_Z3foov", shown as "foo()". With nothing between '(' and
            // '+' the whole symbol string is used.
            if (open && plus && plus > open + 1) {
                std::string mangled(open + 1, plus);
                int status = 0;
                char* dem = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
                name = status == 0 && dem ? dem : mangled;
                std::free(dem);
            } else {
                name = s;
            }
        }
        // Cut so that the number, address and line end still fit in line.
        if (name.size() > 255) name.resize(255);
        // Numbers run down to 0 at the outermost frame: with 5 frames, the first printed is 3.
        std::snprintf(line, sizeof line, "%i: %s - 0x%0llX\r\n", count - 1 - i, name.c_str(),
                      static_cast<unsigned long long>(frames[i].address));
        out += line;
    }
    char* copy = static_cast<char*>(std::malloc(out.size() + 1));
    if (!copy) MemoryManager_OutOfMemory(out.size() + 1);
    std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

void EventLog_Write(const char*, ...) {}
