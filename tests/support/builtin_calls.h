// Calling built-ins in tests: directly, by name through the compiled-code path, and with fatal errors
// that end the game (and return) instead of ending the test process.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_handler.h"
#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "support/console_capture.h"

namespace testsupport {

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

// Fatal errors end the game instead of the process while this lives; the last message is kept.
struct ErrorsReturn {
    ConsoleCapture quiet;  // error reports are logged on the main console
    bool savedPlayer = Runner_LaunchedByPlayer(), savedHeadless = Runner_Headless();
    ErrorsReturn() {
        Runner_SetLaunchedByPlayer(true);
        Runner_SetHeadless(true);
        Error_ResetState();
    }
    ~ErrorsReturn() {
        Runner_SetLaunchedByPlayer(savedPlayer);
        Runner_SetHeadless(savedHeadless);
        Error_ResetState();
    }
    std::string Last() const { return Error_LastMessage(); }
    void Clear() { Error_ResetState(); }
};

}  // namespace testsupport
