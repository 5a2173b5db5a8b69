// The fixture of the data-structure tests: empty tables, the initial precision, consoles captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/value.h"
#include "lib/ds_builtins.h"
#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace dstest {

using namespace testsupport;

// Every test starts with empty tables, the initial precision, checks on and consoles captured.
class DsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Runner_SetHeadless(true);
        DS_FreeAll();
        DS_SetPrecision(1e-8);
        DS_SetChecksEnabled(true);
        savedMain = MainConsole();
        savedDebug = DebugConsole();
        Console_SetMain(&mainOut);
        Console_SetDebug(&debugOut);
        Error_SetOccurred(false);
    }
    void TearDown() override {
        DS_FreeAll();
        Console_SetMain(savedMain);
        Console_SetDebug(savedDebug);
    }
    // True when the last report was the bad-index text (and clears the flag).
    bool ReportedBadIndex() {
        const bool r = Error_Occurred() && std::string(Error_LastMessage()) == "Data structure with index does not exist.";
        Error_SetOccurred(false);
        return r;
    }
    CaptureConsole mainOut, debugOut;
    tagIConsole* savedMain = nullptr;
    tagIConsole* savedDebug = nullptr;
};

}  // namespace dstest
