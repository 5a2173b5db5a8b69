// The gamepad slots over SDL's own joysticks, driven by SDL virtual joysticks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace {
// Each test attaches a virtual joystick first, then calls Gamepad_Init and Gamepad_Poll and
// inspects the slot. All state is global, so TearDown has to undo the slots, the queued events,
// the driver, the mappings and the SDL subsystem.
class GamepadSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver name already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // A real device would shift the slots and events the tests expect. TearDown still runs
        // after a skip.
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
        Gamepads_SetDriver(nullptr);
    }
    void TearDown() override {
        Gamepad_Shutdown();
        // The caller owns the maps it takes, so undrained events would leak into the next test.
        for (int32_t m : Gamepad_TakeSystemEvents()) DsMap_Destroy(m);
        Gamepads_Shutdown();
        Mapping_FreeAll();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Empties the queue, so a call reports just the events since the previous one. An event
    // without a type gives an empty text, which keeps the count right.
    std::vector<std::string> EventTypes() {
        std::vector<std::string> out;
        for (int32_t m : Gamepad_TakeSystemEvents()) {
            DsMapEntry* e = DsMap_Lookup(m)->Find(testsupport::Str("event_type"));
            out.push_back(e ? testsupport::TextOf(e->value) : "");
            DsMap_Destroy(m);
        }
        return out;
    }
    testsupport::ConsoleCapture quiet{testsupport::ConsoleCapture::kAll};
};

TEST_F(GamepadSdlTest, AVirtualJoystickComesGoesAndIsReadRaw) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 3, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    Gamepad_Init(true);
    // SDL finds a joystick by instance id only once it is open, so a non-null result shows that
    // Gamepad_Init opened it.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualButton(j, 1, 1);
    SDL_JoystickSetVirtualAxis(j, 0, 16384);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_LEFT);
    Gamepad_Poll();
    CGamepad* pad = Gamepad_Get(4);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->connected);
    // The hat's four directions follow the three real buttons: up 3, right 4, down 5, left 6.
    EXPECT_EQ(pad->GetButtonCount(), 3 + 4);
    EXPECT_TRUE(pad->ButtonDown(1));
    EXPECT_TRUE(pad->ButtonDown(3 + 3));   // the hat's left
    EXPECT_FALSE(pad->ButtonDown(3 + 0));  // its up
    EXPECT_NEAR(pad->AxisValue(0), 0.5, 1e-3);
    EXPECT_EQ(EventTypes(), std::vector<std::string>{"gamepad discovered"});
    SDL_JoystickDetachVirtual(device);
    Gamepad_Poll();
    // The slot outlives its device, so the same pointer can still be read.
    EXPECT_FALSE(pad->connected);
    EXPECT_EQ(pad->ButtonValue(1), 0.0);
    EXPECT_EQ(EventTypes(), std::vector<std::string>{"gamepad lost"});
}

TEST_F(GamepadSdlTest, AMappedVirtualJoystickUsesItsSdlGuid) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    const std::string line = std::string(guid) + ",Virtual,a:b0,guide:b3,back:b4,leftx:a1,platform:Linux,";
    // Parsed before Gamepad_Init, so the mapping is already known when the device is found.
    Mapping_ParseString(line.c_str());
    Gamepad_Init(true);
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualButton(j, 3, 1);
    SDL_JoystickSetVirtualButton(j, 4, 1);
    Gamepad_Poll();
    CGamepad* pad = Gamepad_Get(4);
    ASSERT_TRUE(pad && pad->connected);
    EXPECT_EQ(pad->description, "Virtual");
    EXPECT_TRUE(pad->ButtonDown(8));   // guide
    EXPECT_TRUE(pad->ButtonDown(16));  // back
    EXPECT_TRUE(pad->ButtonDown(Gamepad_MapButton(4, 32777)));  // gp_select reads guide
    SDL_JoystickDetachVirtual(device);
}
}  // namespace
