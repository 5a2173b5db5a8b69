// The devices in the game as the runner program runs it: its own start-up (no game named, so the game of
// the link record) and frame loop under -headless on the test clock. The rooms' creation codes wire the
// switches, a switch opens its door and starts its elevator, and restarts through the frame loop give
// back what the elevators made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/run_state.h"
#include "support/game_runner_start.h"
#include "core/value_convert.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "lib/ds_tables.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/runner_globals.h"
#include "engine/startup.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/room.h"

namespace {
double Var(int32_t id, int var) {
    CInstance* i = InstanceMap_Find(id);
    return i ? Game_Real(*Game_SelfVar(i, var)) : -1e9;
}
double Builtin(int32_t id, int var) {
    RValue v;
    Game_GetBuiltinOf(RValue(double(id)), var, &v);
    return Game_Real(v);
}
int LiveLists() {
    int n = 0;
    for (int32_t i = 0; i < DS_ListTable().count; ++i) n += DS_ListTable().Get(i) != nullptr;
    return n;
}

TEST(DevicesInTheRunner, ASwitchOpensTheDoorAndStartsTheElevatorAndRestartsFreeTheElevatorsLists) {
    ASSERT_NO_FATAL_FAILURE(GameTest_StartRunner({"-headless"}));
    Run_Frame();
    ASSERT_NE(Room_Running(), nullptr);

    // room0's creation codes ran after each instance's Create.
    EXPECT_EQ(Var(100007, gamevar::device), 100001.0);
    EXPECT_EQ(Var(100011, gamevar::device), 100002.0);
    EXPECT_EQ(Var(100013, gamevar::device), 100012.0);
    // The companion's request, as it leaves it on a switch.
    Game_SetNumber(Game_SelfVar(InstanceMap_Find(100013), gamevar::activate), 1);
    Game_SetNumber(Game_SelfVar(InstanceMap_Find(100011), gamevar::activate), 1);
    for (int i = 0; i < 70; ++i) Run_Frame();
    ASSERT_NE(Room_Running(), nullptr);
    EXPECT_EQ(Builtin(100012, gamevar::y), 96.0);
    EXPECT_EQ(Var(100012, gamevar::canMove), 0.0);
    const int32_t grid = RValue_ToInt32(Game_GlobalVar(gamevar::mpGrid));
    for (int row : {9, 10, 11}) EXPECT_EQ(MotionGrid_GetCell(grid, 18, row), 0) << row;
    EXPECT_GT(Builtin(100002, gamevar::x), 672.0);
    EXPECT_EQ(Builtin(100002, gamevar::y), 336.0);

    // Restarts through the frame loop give the elevators' four lists back each time: at most one more
    // list is live per restart (the control object's collision list, made anew by every run).
    int instances = -1;
    for (int run = 0; run < 20; ++run) {
        const int before = LiveLists();
        Run_RequestRoomChange(ROOM_CHANGE_RESTART);
        Run_Frame();
        ASSERT_NE(Room_Running(), nullptr) << run;
        EXPECT_LE(LiveLists(), before + 1) << run;
        EXPECT_EQ(Var(100001, gamevar::move), 0.0) << run;
        EXPECT_EQ(Builtin(100012, gamevar::y), 144.0) << run;
        const int now = int(Room_Running()->activeInstances.count);
        if (instances < 0) instances = now;
        EXPECT_EQ(now, instances) << run;
    }

    GameTest_StopRunner();
}
}  // namespace
