// Helpers of the script-library tests: calling handlers directly and through the registry, string
// values, fatal errors that return, and a console that keeps what it is given.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/builtin_handler.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/value_convert.h"

namespace libtest {

inline RValue Str(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}
inline RValue Bool(bool b) {
    RValue v;
    RValue_SetBool(&v, b);
    return v;
}

// Calls a handler as the interpreter does (result starts as the number 0).
inline RValue Call(BuiltinHandler h, std::vector<RValue> args) {
    RValue r;
    h(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    QDGetString_ReleaseScratch();
    return r;
}

// Calls a registered built-in by name through the compiled-code path.
inline RValue CallByName(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    if (!Function_Find(name, &id) || id < 0) {
        ADD_FAILURE() << "built-in not registered: " << name;
        return RValue();
    }
    std::vector<RValue*> ptrs;
    for (auto& a : args) ptrs.push_back(&a);
    RValue r;
    Function_CallByIndex(nullptr, nullptr, r, static_cast<int>(args.size()), id, ptrs.data());
    QDGetString_ReleaseScratch();
    return r;
}

inline std::string TextOf(const RValue& v) {
    const char* t = RValue_GetText(&v);
    return t ? t : "";
}

class CaptureConsole : public tagIConsole {
public:
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        char* s = nullptr;
        if (vasprintf(&s, fmt, ap) >= 0) {
            calls.push_back(s);
            free(s);
        }
        va_end(ap);
    }
    std::vector<std::string> calls;
};

// Points the main console at a capture for its lifetime.
struct ConsoleCapture {
    CaptureConsole console;
    tagIConsole* saved = MainConsole;
    ConsoleCapture() { MainConsole = &console; }
    ~ConsoleCapture() { MainConsole = saved; }
};

// Fatal errors end the game instead of the process while this lives; the last message is kept.
struct ErrorsReturn {
    ConsoleCapture quiet;  // error reports are logged on the main console
    bool savedPlayer = g_LaunchedByPlayer, savedHeadless = g_Headless;
    ErrorsReturn() {
        g_LaunchedByPlayer = true;
        g_Headless = true;
        Error_ResetState();
    }
    ~ErrorsReturn() {
        g_LaunchedByPlayer = savedPlayer;
        g_Headless = savedHeadless;
        Error_ResetState();
    }
    std::string Last() const { return Error_LastMessage(); }
    void Clear() { Error_ResetState(); }
};

}  // namespace libtest
