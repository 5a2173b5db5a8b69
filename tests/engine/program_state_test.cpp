// The program's state reset: the built-in game run twice in one process, with Program_ResetState between
// the runs, plays the same 240 steps of a recording to the same world, and right after the reset nothing
// of the first run is left (no instance, room, object, sprite, built-in, data structure or game data).
#include <gtest/gtest.h>

#include <string>

#include "support/game_runner_start.h"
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
