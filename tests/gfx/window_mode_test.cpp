// Full-screen and window-size changes on the null device, driven through the frame loop's display-reset
// countdown: what is recorded, when it is applied, and what the back buffer, screen texture and view become.
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/state_manager.h"
#include "gfx/textures.h"
#include "core/console.h"
#include "platform/gpu/gpu_null.h"
#include "platform/window/platform_window.h"
#include "engine/frame_loop.h"
#include "runner/message_pump.h"
#include "runner/window.h"
#include "input/window_proc.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <string>
#include "support/console_capture.h"
#include "support/waiting_clock.h"

namespace {
using testsupport::CaptureConsole;

class WindowModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = MainConsole();
        Console_SetMain(&console);
        PlatformWindow_SetScreenOverride(1280, 1024, 20, 4);
        Window_ResetState();
        Window_SetSkipFirstSize(false);
        FrameLoop_ResetState();
        GR_Display_ResetState();
        Run_SetRunningState(1);
    }
    void Init(uint32_t flags) {
        GR_Display_SetClientSize(64, 48);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, flags));
        Run_ResetFrameTimers();
    }
    void TearDown() override {
        GR_D3D_Close();
        Run_SetRunningState(0);
        PlatformWindow_SetScreenOverride(0, 0, 0, 0);
        Console_SetMain(saved);
    }
    static GpuNullDevice* Null() { return static_cast<GpuNullDevice*>(GR_D3D_Device()); }
    // Back buffer, screen texture, display target and client size, and view size all equal w x h.
    static void ExpectSize(int w, int h) {
        GpuTexture* back = GR_D3D_Device()->BackBuffer();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(int(back->desc.width), w);
        EXPECT_EQ(int(back->desc.height), h);
        EXPECT_EQ(GR_Display().backBufferWidth, w);
        EXPECT_EQ(GR_Display().backBufferHeight, h);
        EXPECT_EQ(GR_Display().targetWidth, w);
        EXPECT_EQ(GR_Display().targetHeight, h);
        EXPECT_EQ(GR_D3D_GetBackBufferWidth(), w);
        EXPECT_EQ(GR_D3D_GetBackBufferHeight(), h);
        ASSERT_NE(GR_D3D_ScreenTexture(), nullptr);
        EXPECT_EQ(GR_D3D_ScreenTexture()->width, w);
        EXPECT_EQ(GR_D3D_ScreenTexture()->height, h);
        int vw = 0, vh = 0;
        GR_D3D_GetViewSize(&vw, &vh);
        EXPECT_EQ(vw, w);
        EXPECT_EQ(vh, h);
    }
    CaptureConsole console;
    tagIConsole* saved = nullptr;
    testsupport::WaitingClock clock;  // frames pace themselves without waiting on the wall
};

TEST_F(WindowModeTest, FullScreenRoundTripThroughTheCountdown) {
    Init(0);
    EXPECT_FALSE(GR_Window_GetFullscreen());
    GR_Window_SetFullscreen(false);  // unchanged: nothing starts
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);

    GR_Window_SetFullscreen(true);
    EXPECT_TRUE(GR_Window_GetFullscreen());
    EXPECT_FALSE(GR_Display().fullScreenActive);  // only recorded
    EXPECT_EQ(GR_Display_ResetCountdown(), 1);
    EXPECT_EQ(GR_Display().savedWindowedWidth, 64);
    EXPECT_EQ(GR_Display().savedWindowedHeight, 48);
    // The frame that asked presents nothing: the display is reset at the next one.
    const uint64_t presents = Null()->presents;
    End_Frame(true);
    EXPECT_EQ(Null()->presents, presents);
    ExpectSize(64, 48);

    Run_Frame();
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);
    EXPECT_TRUE(GR_Display().fullScreenActive);
    EXPECT_TRUE(GR_Display().fullScreenAchieved);
    ExpectSize(1280, 1024);
    EXPECT_NE(console.text.find("Resizing fullscreen window..."), std::string::npos);
    EXPECT_NE(console.text.find("Resizing swap chain..."), std::string::npos);

    // A size asked for while full screen is only recorded; it is taken on the way back.
    GR_Window_SetSize(300, 200);
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);
    GR_Window_SetFullscreen(false);
    Run_Frame();
    EXPECT_FALSE(GR_Display().fullScreenActive);
    EXPECT_FALSE(GR_Display().fullScreenAchieved);
    EXPECT_EQ(GR_Display().savedWindowedWidth, -1);
    EXPECT_EQ(GR_Display().requestedWidth, -1);
    ExpectSize(300, 200);
    EXPECT_EQ(GR_Display().lastWindowedWidth, 300);

    // Without a size asked for, leaving full screen returns to the size the window had.
    GR_Window_SetFullscreen(true);
    Run_Frame();
    ExpectSize(1280, 1024);
    GR_Window_SetFullscreen(false);
    Run_Frame();
    ExpectSize(300, 200);
}

TEST_F(WindowModeTest, StartingFullScreen) {
    Init(1);
    EXPECT_TRUE(GR_Display().fullScreenWanted && GR_Display().fullScreenAchieved && GR_Display().fullScreenActive);
    ExpectSize(1280, 1024);
    EXPECT_EQ(GR_Display().savedWindowedWidth, 64);
    GR_Window_SetFullscreen(false);
    Run_Frame();
    ExpectSize(64, 48);
}

TEST_F(WindowModeTest, SizeRequestWaitsForTheCountdown) {
    Init(0);
    struct Case { int w, h, countdownBefore, countdownAfter; };
    const Case cases[] = {
        {0, 50, 0, 0},     // not above 0: nothing
        {64, 48, 0, 0},    // already the client size
        {100, 80, 0, 10},
        {100, 80, 5, 10},  // restarts a running countdown
        {100, 80, 1, 1},   // a reset due next frame stays due
        {100, 80, 12, 12},
    };
    for (const Case& c : cases) {
        GR_Display_SetResetCountdown(c.countdownBefore);
        GR_Window_SetSize(c.w, c.h);
        EXPECT_EQ(GR_Display_ResetCountdown(), c.countdownAfter) << c.w << " " << c.countdownBefore;
    }
    GR_Display_SetResetCountdown(0);
    GR_Window_SetSize(100, 80);
    for (int i = 0; i < 9; ++i) {
        Run_Frame();
        ExpectSize(64, 48);  // no window to resize: the display waits for the reset
    }
    EXPECT_EQ(GR_Display_ResetCountdown(), 1);
    Run_Frame();
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);
    ExpectSize(100, 80);
    EXPECT_EQ(GR_Display().requestedWidth, -1);
    EXPECT_NE(console.text.find("Resizing window..."), std::string::npos);

    // A reset with nothing asked for keeps the window's size.
    GR_Display_SetResetCountdown(1);
    Run_Frame();
    ExpectSize(100, 80);
}

TEST_F(WindowModeTest, UserResizeBecomesTheRequestedSize) {
    Init(0);
    // The window proc records the new client size; the resize steps hand it to the display.
    Win32_MainWindowProc(WM_SIZE, SIZE_RESTORED, PackPoint(200, 150));
    EXPECT_EQ(GR_Display_ResetCountdown(), 10);
    Run_Frame();
    EXPECT_EQ(Window_Get().sizeChanged, 0);
    EXPECT_EQ(GR_Display().requestedWidth, 200);
    EXPECT_TRUE(GR_Display().keepPlacement);
    for (int i = 0; i < 9; ++i) Run_Frame();
    ExpectSize(200, 150);
    EXPECT_FALSE(GR_Display().keepPlacement);
    // The window placed itself: the reset does not move it.
    EXPECT_EQ(console.text.find("Resizing window..."), std::string::npos);

    // Size messages are ignored while full screen holds and while the back buffer is being resized.
    GR_Window_SetFullscreen(true);
    Run_Frame();
    Win32_MainWindowProc(WM_SIZE, SIZE_RESTORED, PackPoint(300, 300));
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);
    GR_Window_SetFullscreen(false);
    Run_Frame();
    GR_Display_SetResizing(true);
    Win32_MainWindowProc(WM_SIZE, SIZE_RESTORED, PackPoint(300, 300));
    GR_Display_SetResizing(false);
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);
    // Alt+Enter, when the game allows it, asks for the opposite mode through the same path.
    WindowConfig cfg;
    cfg.optAltEnter = true;
    Window_SetConfig(cfg);
    Win32_MainWindowProc(WM_SYSCOMMAND, SC_KEYMENU, 13);
    Window_SetConfig(WindowConfig());
    EXPECT_TRUE(GR_Display().fullScreenWanted);
    EXPECT_EQ(GR_Display_ResetCountdown(), 1);
}

TEST_F(WindowModeTest, DeviceLossKeepsTheAppliedSize) {
    Init(0);
    GR_Window_SetSize(120, 90);
    GR_Display_SetResetCountdown(1);
    Run_Frame();
    ExpectSize(120, 90);
    GR_D3D_HandlePresentResult(GPU_E_DEVICE_REMOVED);
    ASSERT_NE(GR_D3D_Device(), nullptr);
    GpuTexture* back = GR_D3D_Device()->BackBuffer();
    EXPECT_EQ(int(back->desc.width), 120);
    EXPECT_EQ(int(back->desc.height), 90);
}
}  // namespace
