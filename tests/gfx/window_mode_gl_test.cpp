// Needs a display: runs under xvfb-run with a 1280 x 1024 screen. The display on the main window's OpenGL
// device: window sizes and full screen applied through the frame loop's display-reset countdown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>
#include <vector>

#include "core/run_state.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/platform_window.h"
#include "engine/frame_loop.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "runner/window.h"
#include "support/lsan_window.h"
#include "support/waiting_clock.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QD_LSAN_DISABLE();
        ASSERT_TRUE(PlatformWindow_Init(false)) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        PlatformWindow_Shutdown();
        QD_LSAN_ENABLE();
    }
    void SetUp() override {
        Window_SetConfig(WindowConfig());
        PlatformWindow_SetScreenOverride(1280, 1024, 20, 4);
        MessagePump_SetMainThread();
        Run_SetRunningState(1);
        Run_SetQuitRequested(false);
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
    }
    void TearDown() override {
        Win32_DestroyMainWindow();
        PlatformWindow_SetScreenOverride(0, 0, 0, 0);
        Run_SetRunningState(0);
    }
    void Create(int w, int h, uint32_t flags) {
        WindowConfig c;
        c.infoFlags = flags;
        Window_SetConfig(c);
        ASSERT_TRUE(Win32_CreateMainWindow(w, h));
    }
};

// The display on the window's OpenGL device: a size asked for reaches the window during the countdown,
// the back buffer follows at the reset; full screen makes the window cover the screen and back.
TEST_F(WindowTest, WindowSizeAndFullScreenReachTheWindowAndBackBuffer) {
    Create(200, 150, 0);
    PlatformWindow_Show();
    Win32_ProcessMessages();
    SDL_Window* win = static_cast<SDL_Window*>(PlatformWindow_Native());
    Window_SetSkipFirstSize(false);
    GR_Display_SetResetCountdown(0);
    GR_Display_ResetState();
    GR_Display_SetClientSize(200, 150);
    testsupport::WaitingClock clock;  // frames pace themselves without waiting on the wall
    ASSERT_TRUE(GR_D3D_Init(win, 200, 150, 0));
    ASSERT_EQ(GR_D3D_Device()->Kind(), GpuDeviceKind::OpenGL);
    Run_ResetFrameTimers();
    // Frames as the main loop runs them: messages, then the frame.
    auto frame = [] {
        Win32_ProcessMessages();
        Run_Frame();
    };
    auto backBuffer = [] {
        GpuTexture* b = GR_D3D_Device()->BackBuffer();
        return std::pair<int, int>(int(b->desc.width), int(b->desc.height));
    };
    auto windowSize = [win] {
        int w = 0, h = 0;
        SDL_GetWindowSize(win, &w, &h);
        return std::pair<int, int>(w, h);
    };

    GR_Window_SetSize(320, 240);
    ASSERT_EQ(GR_Display_ResetCountdown(), 10);
    frame();
    EXPECT_EQ(windowSize(), std::make_pair(320, 240));  // the window first
    EXPECT_EQ(backBuffer(), std::make_pair(200, 150));  // the display waits for the reset
    while (GR_Display_ResetCountdown() > 0) frame();
    EXPECT_EQ(backBuffer(), std::make_pair(320, 240));
    EXPECT_EQ(GR_D3D_ScreenTexture()->width, 320);
    // The window's own size message for our resize settles without changing anything.
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(windowSize(), std::make_pair(320, 240));
    EXPECT_EQ(backBuffer(), std::make_pair(320, 240));
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(win, &dw, &dh);
    EXPECT_EQ(std::make_pair(dw, dh), std::make_pair(320, 240));

    // A frame presented at the new size fills the whole window: its far corner shows the clear colour.
    Start_Frame();
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);
    GR_D3D_BlitScreenTexture();
    std::vector<uint32_t> px(320 * 240);
    ASSERT_TRUE(Gpu_ReadTexture(GR_D3D_Device(), GR_D3D_Device()->BackBuffer(), px.data()));
    EXPECT_EQ(px[0] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(px[239 * 320 + 319] & 0xFFFFFFu, 0x0000FFu);
    End_Frame(true);

    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    GR_Window_SetFullscreen(true);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(PlatformWindow_IsFullScreen());
    EXPECT_TRUE(GR_Display().fullScreenAchieved);
    EXPECT_EQ(windowSize(), std::make_pair(screen.w, screen.h));
    EXPECT_EQ(backBuffer(), std::make_pair(screen.w, screen.h));

    GR_Window_SetFullscreen(false);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(PlatformWindow_IsFullScreen());
    EXPECT_EQ(windowSize(), std::make_pair(320, 240));
    EXPECT_EQ(backBuffer(), std::make_pair(320, 240));

    GR_Texture_FreeAll();
    GR_D3D_Close();
}

}  // namespace
