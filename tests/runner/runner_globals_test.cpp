#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/object_table.h"
#include "runner/runner_globals.h"

namespace {

TEST(RunnerGlobals, ExitReleasesOnceOverEmptyTables) {
    RunnerGlobals_ResetForTests();
    tagIConsole* main = MainConsole();
    tagIConsole* debug = DebugConsole();
    // The object table as a failed start leaves it: made, nothing in it.
    QDObjectTable::Reset();

    RunnerGlobals_Exit();
    EXPECT_TRUE(RunnerGlobals_Exited());
    EXPECT_EQ(Object_Table().items, nullptr);
    EXPECT_EQ(Object_Table().count, 0);
    // The consoles are the bare silent interface now: printing through them reaches nothing.
    EXPECT_NE(MainConsole(), main);
    EXPECT_EQ(MainConsole(), QuietConsole());
    EXPECT_EQ(DebugConsole(), QuietConsole());
    MainConsole()->Output("not printed\n");

    QDObjectTable::Reset();
    RunnerGlobals_Exit();  // the pass runs once: the table made again is left as it is
    EXPECT_NE(Object_Table().items, nullptr);
    EXPECT_STREQ(RunnerGlobals_Name(GLOBAL_MAIN_DEBUG_CONSOLES), "main and debug consoles");

    RunnerGlobals_ResetForTests();
    Console_SetMain(main);
    Console_SetDebug(debug);
    QDObjectTable::Reset();
}
}  // namespace
