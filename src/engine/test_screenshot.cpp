#include "engine/test_screenshot.h"

#include <string>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"
#include "gfx/png_io.h"
#include "gfx/textures.h"
#include "platform/os/os_env.h"

namespace {
std::string g_ShotFile;
}  // namespace

// Only the frame drawn once the game's end is pending is read back: reading the screen back every frame
// costs more than drawing it, and a replay to a late step would take minutes. That frame is read once
// the frame's end has drawn what goes over the game (the debug overlay), just before it is shown.
bool TestScreenshot_Wanted() {
    if (g_ShotFile.empty() || !GR_D3D_ScreenTexture()) return false;
    return Run_RoomChangeRequest() == ROOM_CHANGE_END_GAME || Run_RoomChangeRequest() == ROOM_CHANGE_QUIT;
}

void TestScreenshot_Take() {
    const int32_t w = GR_D3D_ScreenTexture()->width, h = GR_D3D_ScreenTexture()->height;
    if (uint8_t* px = GR_Screen_ReadPixels(0, 0, w, h)) {
        write_png_file(g_ShotFile.c_str(), px, w, h);
        QD_FREE(px);
    }
}

bool TestScreenshot_InstallFromEnvironment() {
    g_ShotFile.clear();
    const char* file = OS_GetEnv("QD_TEST_SCREENSHOT");
    if (!file || !*file) return false;
    g_ShotFile = file;
    return true;
}
