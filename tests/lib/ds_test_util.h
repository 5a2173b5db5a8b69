// Helpers of the data-structure tests: console capture, value makers and handler calls.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "lib/ds_builtins.h"
#include "lib/ds_compare.h"
#include "lib/ds_tables.h"

namespace dstest {

class CaptureConsole : public tagIConsole {
public:
    void Output(const char* fmt, ...) override {
        char buf[2048];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        text += buf;
    }
    std::string text;
};

inline RValue Num(double d) { return RValue(d); }
inline RValue Str(const char* s) {
    RValue v;
    RValue_InitString(&v, s);
    return v;
}
inline RValue I32(int32_t i) {
    RValue v;
    v.kind = VALUE_INT32;
    v.v32 = i;
    return v;
}
inline RValue I64(int64_t i) {
    RValue v;
    v.kind = VALUE_INT64;
    v.v64 = i;
    return v;
}
inline RValue Bool(bool b) {
    RValue v(b ? 1.0 : 0.0);
    v.kind = VALUE_BOOL;
    return v;
}
inline RValue Undef() {
    RValue v;
    v.kind = VALUE_UNDEFINED;
    return v;
}
inline RValue Kind(uint32_t kind, int64_t payload = 0) {
    RValue v;
    v.kind = kind;
    v.v64 = payload;
    return v;
}
inline std::string Text(const RValue& v) {
    const char* t = RValue_GetText(&v);
    return t ? t : "<none>";
}

using Handler = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
// Calls a handler the way the interpreter does (result starts as the number 0).
inline RValue Call(Handler h, std::vector<RValue> args) {
    RValue result(0.0);
    h(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}

// Every test starts with empty tables, the initial precision, checks on and consoles captured.
class DsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_Headless = true;
        DS_FreeAll();
        DS_SetPrecision(1e-8);
        DsChecksEnabled = true;
        savedMain = MainConsole;
        savedDebug = DebugConsole;
        MainConsole = &mainOut;
        DebugConsole = &debugOut;
        g_ErrorOccurred = false;
    }
    void TearDown() override {
        DS_FreeAll();
        MainConsole = savedMain;
        DebugConsole = savedDebug;
    }
    // True when the last report was the bad-index text (and clears the flag).
    bool ReportedBadIndex() {
        const bool r = g_ErrorOccurred && std::string(Error_LastMessage()) == "Data structure with index does not exist.";
        g_ErrorOccurred = false;
        return r;
    }
    CaptureConsole mainOut, debugOut;
    tagIConsole* savedMain = nullptr;
    tagIConsole* savedDebug = nullptr;
};

}  // namespace dstest
