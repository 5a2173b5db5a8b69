// Room views' cameras in the runner program: the room reader makes one camera per view record, the running
// copy of a room gets a clone of its own (the game moves it; the room's own stays where the view record
// put it), and a restart lets the old copy's camera go with the copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/run_state.h"
#include "support/game_runner_start.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "gfx/cameras.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/runner_globals.h"
#include "engine/startup.h"
#include "world/room.h"

namespace {
TEST(RoomViewCameras, EachRoomViewAndEachRunningCopyHasItsOwnCameraAndRestartsKeepTheCount) {
    // the built-in game: room0's view 0 is 320 x 180 at (0, 360)
    ASSERT_NO_FATAL_FAILURE(GameTest_StartRunner({"-headless"}));
    Run_Frame();
    CRoom* running = Room_Running();
    ASSERT_NE(running, nullptr);

    const int32_t own = Room_Get(0)->views[0].cameraId;
    const int32_t copy = running->views[0].cameraId;
    ASSERT_GE(own, 0);
    ASSERT_GE(copy, 0);
    EXPECT_NE(own, copy);
    EXPECT_EQ(Room_Get(0)->views[1].cameraId, -1) << "a view the room does not enable still has no record";
    CCamera* resource = GR_Camera_Find(own);
    CCamera* moving = GR_Camera_Find(copy);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(resource->viewX, 0.0f);
    EXPECT_EQ(resource->viewY, 360.0f);
    EXPECT_EQ(resource->viewW, 320.0f);
    EXPECT_EQ(resource->viewH, 180.0f);
    // The control object trails the player with the running copy's camera.
    EXPECT_NE(moving->viewX, 0.0f);
    EXPECT_EQ(moving->viewW, 320.0f);

    const int cameras = GR_Camera_Count();
    for (int run = 0; run < 20; ++run) {
        Run_RequestRoomChange(ROOM_CHANGE_RESTART);
        Run_Frame();
        ASSERT_NE(Room_Running(), nullptr) << run;
        EXPECT_EQ(GR_Camera_Count(), cameras) << run;
        EXPECT_NE(GR_Camera_Find(Room_Running()->views[0].cameraId), nullptr) << run;
    }
    EXPECT_EQ(GR_Camera_Find(own), resource);

    GameTest_StopRunner();
}
}  // namespace
