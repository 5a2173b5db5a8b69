// Restarting the game as the runner program does it: its own start-up (no game named, so the game of the
// link record) under -headless, then game_restart through its built-in and the frame loop, twenty times.
// Every start makes the control object's global motion grid and collision list and the companion's
// lists, grid and paths anew; what the previous run made must be gone, so the counts of live
// structures and instances stay where the first start left them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/game_runner_start.h"
#include "core/compiled_link.h"
#include "core/function_registry.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "lib/ds_tables.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "engine/startup.h"
#include "world/instance.h"
#include "world/mp_grid.h"
#include "world/path.h"
#include "world/room.h"

namespace {
struct LiveTotals {
    int lists = 0, dsGrids = 0, mpGrids = 0, paths = 0, instances = 0, instanceObjects = 0, roomInstances = 0;
};

template <typename Table>
int LiveIn(const Table& table) {
    int n = 0;
    for (int32_t i = 0; i < table.count; ++i) n += table.Get(i) != nullptr;
    return n;
}

LiveTotals Count() {
    LiveTotals c;
    c.lists = LiveIn(DS_ListTable());
    c.dsGrids = LiveIn(DS_GridTable());
    // Grid ids reuse the lowest free slot, so live grids never lie far past their count.
    for (int32_t i = 0; i < 4096; ++i) c.mpGrids += MotionGrid_Get(i) != nullptr;
    for (int32_t i = 0; i < Path_Count(); ++i) c.paths += Path_Exists(i);
    c.instances = InstanceMap_Count();
    for (int32_t i = 0; i < Object_Table().capacity; ++i) {
        const QDObjectBase* o = Object_Table().items ? Object_Table().items[i] : nullptr;
        c.instanceObjects += o && o->kind == OBJECT_KIND_INSTANCE;
    }
    if (const CRoom* room = Room_Running()) c.roomInstances = int(room->activeInstances.count);
    return c;
}

std::string Describe(const LiveTotals& c) {
    return "lists " + std::to_string(c.lists) + ", ds grids " + std::to_string(c.dsGrids) + ", mp grids " +
           std::to_string(c.mpGrids) + ", paths " + std::to_string(c.paths) + ", instances " +
           std::to_string(c.instances) + " (objects " + std::to_string(c.instanceObjects) + ", in the room " +
           std::to_string(c.roomInstances) + ")";
}

// The control object's structures as the rest of the game reads them: live, and the grid room-sized.
void ExpectControlStructuresLive(int run) {
    const RValue* grid = Game_GlobalVar(gamevar::mpGrid);
    const RValue* list = Game_GlobalVar(gamevar::collList);
    ASSERT_EQ(grid->Kind(), VALUE_REAL) << run;
    ASSERT_EQ(list->Kind(), VALUE_REAL) << run;
    const CGrid* g = MotionGrid_Get(RValue_ToInt32(grid));
    ASSERT_NE(g, nullptr) << run;
    EXPECT_EQ(g->hcells, Room_Running()->width / 16) << run;
    EXPECT_NE(DS_ListTable().Get(RValue_ToInt32(list)), nullptr) << run;
}

TEST(GameRestart, TwentyRestartsLeaveTheLiveStructuresAndInstancesWhereTheFirstStartLeftThem) {
    ASSERT_NO_FATAL_FAILURE(GameTest_StartRunner({"-headless"}));
    Run_Frame();
    ASSERT_NE(Room_Running(), nullptr);
    ExpectControlStructuresLive(-1);
    // An instance of the control object's index whose Create never ran (the host a room's creation code
    // runs on) made nothing, and its going frees nothing.
    delete new CInstance(0, 0, 0, 0, false);
    ExpectControlStructuresLive(-1);
    const LiveTotals first = Count();
    ASSERT_GT(first.lists, 0);
    ASSERT_GT(first.mpGrids, 0);
    ASSERT_GT(first.paths, 0);
    ASSERT_GT(first.instances, 0);

    int32_t restart = -1;
    ASSERT_TRUE(Function_Find("game_restart", &restart));
    for (int run = 0; run < 20; ++run) {
        // A few steps of play first, so that each run uses what it made before it goes.
        for (int i = 0; i < 3; ++i) Run_Frame();
        RValue result;
        Function_CallByIndex(nullptr, nullptr, result, 0, restart, nullptr);
        Run_Frame();
        ASSERT_NE(Room_Running(), nullptr) << run;
        ExpectControlStructuresLive(run);
        const LiveTotals now = Count();
        EXPECT_EQ(Describe(now), Describe(first)) << "after restart " << run + 1;
    }

    GameTest_StopRunner();
}
}  // namespace
