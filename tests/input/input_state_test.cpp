// The input library's one reset: what a run changed in each unit is back to its start value.
#include <gtest/gtest.h>

#include "input/gamepad.h"
#include "input/gesture_classes.h"
#include "input/input_state.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"

namespace {
TEST(InputState, TheResetPutsEveryUnitBack) {
    Input_ResetState();
    UpdateInputState();  // the first merge adopts the frame side; messages from here on count
    ScriptedGamepads pads;
    Gamepads_SetDriver(&pads);
    Gamepad_Init(true);
    ASSERT_GT(Gamepad_Count(), 0);
    IO_SetKeyMap('A', 'B');
    IO_OnKeyDown('B', false);
    IO_OnMouseMove(12, 34);
    IO_CopyPointerEvents();
    UpdateInputState();
    ASSERT_TRUE(IO_KeyDown('B'));
    ASSERT_GE(IO_AddVirtualKey(0, 0, 10, 10, 'V'), 1);
    GestureSettings changed;
    changed.tapCount = false;
    changed.dragTime = 1;
    Gesture_SetSettings(changed);

    Input_ResetState();

    EXPECT_FALSE(IO_KeyDown('B'));
    EXPECT_EQ(IO_GetKeyMap('A'), 'A');
    EXPECT_EQ(IO_Data().state.windowX, 0);
    EXPECT_EQ(IO_Data().pointers[0].x, 0);
    EXPECT_EQ(IO_Data().pointersFrame[0].x, 0);
    for (int i = 0; i < kVirtualKeySlots; ++i) EXPECT_EQ(IO_VirtualKeys().keys[i].flags, 0) << i;
    EXPECT_EQ(IO_VirtualKeys().count, kVirtualKeySlots);
    EXPECT_TRUE(Gesture_Settings().tapCount);
    EXPECT_EQ(Gesture_Settings().dragTime, GestureSettings{}.dragTime);
    EXPECT_EQ(Gamepad_Count(), 0);
    Gamepads_SetDriver(nullptr);
    for (int32_t m : Gamepad_TakeSystemEvents()) DsMap_Destroy(m);
}
}  // namespace
