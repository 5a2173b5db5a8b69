#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/object_table.h"
#include "runner/runner_globals.h"

namespace {
std::vector<int> g_Order;

TEST(RunnerGlobals, ExitReleasesInReverseConstructionOrderOnceOverEmptyTables) {
    RunnerGlobals_ResetForTests();
    tagIConsole* main = MainConsole();
    tagIConsole* debug = DebugConsole();
    RunnerGlobals_SetExit(GLOBAL_INSTANCE_TABLE, [] { g_Order.push_back(GLOBAL_INSTANCE_TABLE); });
    RunnerGlobals_SetExit(GLOBAL_ROOM_COPIES, [] { g_Order.push_back(GLOBAL_ROOM_COPIES); });
    RunnerGlobals_SetExit(GLOBAL_AUDIO_INITIALISER, [] { g_Order.push_back(GLOBAL_AUDIO_INITIALISER); });
    // The object table as a failed start leaves it: made, nothing in it.
    QDObjectTable::Reset();
    g_Order.clear();

    RunnerGlobals_Exit();
    EXPECT_TRUE(RunnerGlobals_Exited());
    EXPECT_EQ(g_Order, (std::vector<int>{GLOBAL_AUDIO_INITIALISER, GLOBAL_ROOM_COPIES, GLOBAL_INSTANCE_TABLE}));
    EXPECT_EQ(Object_Table().items, nullptr);
    EXPECT_EQ(Object_Table().count, 0);
    // The consoles are the bare silent interface now: printing through them reaches nothing.
    EXPECT_NE(MainConsole(), main);
    EXPECT_EQ(MainConsole(), QuietConsole());
    EXPECT_EQ(DebugConsole(), QuietConsole());
    MainConsole()->Output("not printed\n");

    RunnerGlobals_Exit();  // the pass runs once
    EXPECT_EQ(g_Order.size(), 3u);
    EXPECT_STREQ(RunnerGlobals_Name(GLOBAL_MAIN_DEBUG_CONSOLES), "main and debug consoles");

    RunnerGlobals_ResetForTests();
    MainConsole() = main;
    DebugConsole() = debug;
    QDObjectTable::Reset();
}
}  // namespace
