// The SDL back end of the legacy joysticks, read through an SDL virtual joystick.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/pads/pads.h"

TEST(Pads, SdlJoystickAxesAndButtonsInTheClassicRanges) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    PadDriver* pads = Pads_SdlDriver();
    // Asked before the virtual joystick exists, so the later true for pad 1 shows that the driver
    // notices a device attached afterwards.
    EXPECT_FALSE(pads->Present(1));
    // Two axes, eight buttons and one hat.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(device);
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(pads->Present(1));
    EXPECT_FALSE(pads->Present(2));
    // SDL applies virtual values at its next joystick update, so Read passes only if one runs
    // first.
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 1, 32767);
    SDL_JoystickSetVirtualButton(j, 2, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHT);
    PadJoystickState s;
    ASSERT_TRUE(pads->Read(1, &s));
    EXPECT_EQ(s.x, 0u);
    EXPECT_EQ(s.y, 65535u);
    EXPECT_EQ(s.buttons, 1u << 2);
    // The hat's direction is in hundredths of a degree clockwise from up: right is 90 degrees, so
    // 9000.
    EXPECT_EQ(s.pov, 9000u);
    // A resting stick is the classic centre, so the scripts read 0 exactly.
    SDL_JoystickSetVirtualAxis(j, 0, 0);
    ASSERT_TRUE(pads->Read(1, &s));
    EXPECT_EQ(s.x, 32767u);
    EXPECT_FALSE(pads->Read(2, &s));
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(device);
    Pads_Shutdown();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST(Pads, SdlAxisValuesKeepEndsAndCentre) {
    struct Case {
        int16_t sdl;
        // Adding 32768 alone would turn 0 into 32768; the inner values expected here are one lower
        // (-16384 gives 16383), while the ends stay 0 and 65535.
        uint32_t classic;
    } cases[] = {{-32768, 0}, {-16384, 16383}, {-1, 32766}, {0, 32767}, {1, 32768}, {32767, 65535}};
    for (const Case& c : cases) EXPECT_EQ(Pads_AxisFromSdl(c.sdl), c.classic) << c.sdl;
}
