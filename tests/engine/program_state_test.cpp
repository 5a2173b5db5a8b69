// The program's state reset. The built-in game runs, a game's code changes the settings no step of it
// changes (motion planning, the font page size, a primitive left open), and after Program_ResetState every
// variable of the program holds the bytes it held before the run (support/program_globals.h), less a
// short list kept on purpose. Run twice in one process with the reset between, the game plays the same
// 240 steps of a recording to the same world.
#include <gtest/gtest.h>

#include <string>

#include "gfx/state_manager.h"
#include "runner/gen8_header.h"
#include "support/game_runner_start.h"
#include "support/builtin_calls.h"
#include "support/program_globals.h"
#include "support/values.h"
#include "assets/sprite_table.h"
#include "core/function_registry.h"
#include "core/run_state.h"
#include "engine/frame_loop.h"
#include "engine/program_state.h"
#include "lib/ds_tables.h"
#include "runner/asset_file.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
// What a reset leaves as it is, each with its reason (a name matches any variable whose name holds it).
const std::vector<std::string> kKeptAcrossResets = {
    "FreshProgram()::fresh",  // this test's own snapshot
    // Made at their first use and the same ever after: constants, mutexes, the program's own path.
    "::kUndefined", "::unset", "::kUnset", "TableLock()::lock", "DsMutexObject()::m", "HttpMutex()::m",
    "(anonymous namespace)::QueueMutex()::m",
    "OS_ProgramPath",
    // The audio library's exit handler, registered once per process.
    "closesAtExit",
    // The process's own services, set up again by each start-up: the memory manager's pools, the
    // consoles' routing and the platform's log sink, the gamepads the platform opened (as the window, they
    // stay with the process), the test clock the environment chooses.
    "s_memory", "Route()::store", "g_sink", "s_gamepads", "g_clock", "g_now",
    // Texts longer than a string holds inline are made on the heap at process start: after the reset
    // the same texts lie at other addresses.
    "g_Interaction",
    // The key and mouse state comes back with the identity key map that start-up gives it (a process
    // that has not started yet has none).
    "g_IO",
    // The interpreter's own tables (script-object pools, variable tables and names, the value printer,
    // the clock, the object table, the collector): emptied by Core_ResetState but not yet made anew.
    "g_ObjectPools", "g_Variables", "NameMap()::map", "s_print", "s_clock", "g_ObjectTable", "g_GC",
    // The last event's error context, compared with each event's own and rewritten before it is entered:
    // what it holds never reaches a run.
    "EventContext(int, int, int)::kept",
};

// The program as its main has it before the first run: taken once, before any test of this program runs.
const ProgramGlobalsSnapshot& FreshProgram() {
    static const ProgramGlobalsSnapshot fresh = [] {
        GameTest_InstallProgram("3600");
        return ProgramGlobals_Take();
    }();
    return fresh;
}

std::string Lines(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + "\n";
    return s;
}

// The running room and every instance in it, in list order: object, id, position, speed, sprite frame.
std::string WorldAfterSteps(int steps) {
    for (int i = 0; i < steps; ++i) Run_Frame();
    const CRoom* room = Room_Running();
    if (!room) return "no room";
    std::string s = "step " + std::to_string(Run_StepCount()) + " room " + std::to_string(Room_Count()) + "\n";
    for (const CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
        char line[160];
        snprintf(line, sizeof line, "%d obj %d at %.3f,%.3f speed %.3f,%.3f frame %.3f\n", inst->id,
                 inst->object_index, inst->x, inst->y, inst->hspeed, inst->vspeed, inst->image_index);
        s += line;
    }
    return s;
}

std::string OneRun() {
    std::string world;
    GameTest_StartRunner({"-headless", "-playback", QD_SOURCE_DIR "/tests/fixtures/room0-win.rec"}, "3600");
    if (::testing::Test::HasFatalFailure()) return world;
    world = WorldAfterSteps(240);
    GameTest_StopRunner();
    Program_ResetState();
    return world;
}

// The built-in game runs with every setting a game can change changed, ends, and the program's reset
// leaves every variable of the program as it was before the run.
TEST(ProgramState, AResetProgramEqualsAFreshOne) {
    const ProgramGlobalsSnapshot& fresh = FreshProgram();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(fresh.globals.size(), 100u);
    ASSERT_NO_FATAL_FAILURE(GameTest_StartRunner({"-headless", "-playback", QD_SOURCE_DIR "/tests/fixtures/room0-win.rec"}, "3600"));
    WorldAfterSteps(240);
    // The header's mode has one owner; the renderer's state takes it from there at start-up.
    EXPECT_TRUE(Runner_NewerMode());
    EXPECT_TRUE(GR_StateManager().newVersionMode);
    // Settings no step of the game changes, as a game's code changes them, and a primitive left open.
    using testsupport::CallByName;
    CallByName("mp_potential_settings", {RValue(45.0), RValue(5.0), RValue(7.0), RValue(0.0)});
    CallByName("variable_global_set", {testsupport::Str("font_texture_page_size"), RValue(512.0)});
    CallByName("draw_primitive_begin", {RValue(4.0)});
    CallByName("draw_vertex", {RValue(1.0), RValue(2.0)});
    GameTest_StopRunner();
    Program_ResetState();
    EXPECT_EQ(Lines(ProgramGlobals_Changed(fresh, kKeptAcrossResets)), "");
}

TEST(ProgramState, TheGameRunTwiceWithAResetBetweenReachesTheSameWorld) {
    const std::string first = OneRun();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(first.find(" obj "), std::string::npos) << first;

    // The reset left no trace of the run.
    EXPECT_EQ(Room_Running(), nullptr);
    EXPECT_EQ(InstanceMap_Count(), 0);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Object_Count(), 0);
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_EQ(Function_Count(), 0);
    EXPECT_EQ(DS_ListTable().count, 0);
    EXPECT_EQ(GameData_Data(), nullptr);
    EXPECT_EQ(Run_StepCount(), 0);

    const std::string second = OneRun();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(second, first);
}
}  // namespace
