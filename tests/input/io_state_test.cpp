// Keyboard and mouse state: window messages through the handlers, merged once per step.
#include <gtest/gtest.h>

#include <string>

#include "input/input_builtins.h"
#include "input_test_util.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "platform/window/platform_window.h"
#include "runner/window.h"
#include "input/window_proc.h"

using inputtest::Step;
using testsupport::Call;

namespace {
constexpr int kA = 'A', kB = 'B';

class IOStateTest : public ::testing::Test {
protected:
    void SetUp() override { inputtest::ResetInput(); }
};

double MouseCheck(BuiltinHandler h, int button) { return Call(h, {RValue(double(button))}).val; }

// A key message as the window's translation of an SDL key event delivers it.
void SendKey(uint32_t msg, int vk, bool extended = false, bool repeat = false) {
    int64_t lp = 1;
    if (extended) lp |= KEY_EXTENDED_BIT;
    if (repeat) lp |= KEY_REPEAT_BIT;
    Win32_MainWindowProc(msg, uint64_t(vk), lp);
}

TEST_F(IOStateTest, TransitionsBetweenStepsAreSeenForExactlyOneStep) {
    // A key tapped between two steps: pressed and released, not held.
    IO_OnKeyDown(kA, false);
    IO_OnKeyUp(kA);
    Step();
    EXPECT_TRUE(IO_KeyPressed(kA));
    EXPECT_TRUE(IO_KeyReleased(kA));
    EXPECT_FALSE(IO_KeyDown(kA));
    Step();
    EXPECT_FALSE(IO_KeyPressed(kA));
    EXPECT_FALSE(IO_KeyReleased(kA));

    // A click between two steps: only released.
    IO_OnMouseDown(1, 5, 6);
    IO_OnMouseUp(1, 5, 6);
    Step();
    EXPECT_EQ(MouseCheck(F_mouse_check_button_pressed, 1), 0.0);
    EXPECT_EQ(MouseCheck(F_mouse_check_button_released, 1), 1.0);
    EXPECT_EQ(MouseCheck(F_mouse_check_button, 1), 0.0);
}

TEST_F(IOStateTest, AutoRepeatIsNoNewPressButSetsTheLastKeyAgain) {
    IO_OnKeyDown(kA, false);
    Step();
    EXPECT_TRUE(IO_KeyPressed(kA));
    IO_SetKeyboardLastKey(0);
    IO_OnKeyDown(kA, true);
    IO_OnKeyDown(kA, true);
    Step();
    EXPECT_FALSE(IO_KeyPressed(kA));
    EXPECT_TRUE(IO_KeyDown(kA));
    EXPECT_EQ(IO_GetKeyboardLastKey(), kA);
}

TEST_F(IOStateTest, KeyboardKeyFallsBackToTheKeyStillHeld) {
    IO_OnKeyDown(kA, false);
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), kA);
    IO_OnKeyDown(kB, false);
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), kB);
    IO_OnKeyUp(kB);
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), kA);
    IO_OnKeyUp(kA);
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
}

TEST_F(IOStateTest, AltAndCtrlReachTheStateAsGenericAndSideKeys) {
    inputtest::WireInputAsTheRunnerDoes();
    struct Case {
        int vk;
        bool extended;
        int generic, side;
    } cases[] = {{0x12, false, 18, 164}, {0x12, true, 18, 165}, {0x11, false, 17, 162}, {0x11, true, 17, 163}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        SendKey(c.vk == 0x12 ? WM_SYSKEYDOWN : WM_KEYDOWN, c.vk, c.extended);
        Step();
        EXPECT_TRUE(IO_KeyDown(c.generic) && IO_KeyPressed(c.generic));
        EXPECT_TRUE(IO_KeyDown(c.side) && IO_KeyPressed(c.side));
        EXPECT_FALSE(IO_KeyDown(c.generic == 18 ? 329 - c.side : 325 - c.side));  // the other side
        SendKey(c.vk == 0x12 ? WM_SYSKEYUP : WM_KEYUP, c.vk, c.extended);
        Step();
        EXPECT_TRUE(IO_KeyReleased(c.generic) && IO_KeyReleased(c.side));
    }
}

TEST_F(IOStateTest, LeftAndRightShiftArePolledInTheMerge) {
    // Shift reaches the handlers only as 16; the side keys come from the keyboard's state at the merge.
    for (int vk : {160, 161}) {
        SCOPED_TRACE(vk);
        PlatformWindow_SendSyntheticKey(vk, true);
        Step();
        EXPECT_TRUE(IO_KeyDown(vk));
        EXPECT_TRUE(IO_KeyPressed(vk));
        Step();
        EXPECT_TRUE(IO_KeyDown(vk));
        EXPECT_FALSE(IO_KeyPressed(vk));
        PlatformWindow_SendSyntheticKey(vk, false);
        Step();
        EXPECT_FALSE(IO_KeyDown(vk));
        EXPECT_TRUE(IO_KeyReleased(vk));
        Step();
        EXPECT_FALSE(IO_KeyReleased(vk));
    }
    PlatformWindow_ClearQueue();  // the synthetic messages are not wanted here
}

TEST_F(IOStateTest, KeyboardStringKeepsItsLastUnitWhenFull) {
    for (int i = 0; i < 1023; ++i) IO_OnChar('a' + i % 26);
    Step();
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1023u);
    IO_OnChar('#');
    Step();
    // The 1023rd character ('a' + 1022 % 26 = 'i'), then the new one.
    EXPECT_STREQ(IO_GetKeyboardString(), "i#");

    // Backspace removes one unit; on an empty string only keyboard_lastchar changes.
    IO_OnChar(8);
    IO_OnChar(8);
    IO_OnChar(8);
    IO_OnChar(7);  // other control characters change nothing but the last character
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetKeyboardLastChar(), 7);
}

TEST_F(IOStateTest, KeyboardStringTextInBothDirections) {
    // Typed units come out as UTF-8; a character above 0xFFFF typed as two units is one character again.
    for (uint32_t c : {uint32_t('h'), 0xE9u, 0x20ACu, 0x1F600u}) IO_OnChar(c);
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

    IO_SetKeyboardString("x\xC3\xA9");
    EXPECT_STREQ(IO_GetKeyboardString(), "x\xC3\xA9");
    IO_OnChar('!');  // the window side took the new text and length
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "x\xC3\xA9!");

    std::string longText(2000, 'z');
    IO_SetKeyboardString(longText.c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u);
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(IOStateTest, MouseButtonChecksOverTheThreeButtons) {
    struct Case {
        int button;
        double none, left;  // result with no button down, with the left button down
    } cases[] = {{0, 1, 0}, {-1, 0, 1}, {1, 0, 1}, {2, 0, 0}, {4, 0, 0}, {-2, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(MouseCheck(F_mouse_check_button, c.button), c.none) << c.button;
    IO_OnMouseDown(1, 0, 0);
    Step();
    for (const Case& c : cases) EXPECT_EQ(MouseCheck(F_mouse_check_button, c.button), c.left) << c.button;
    EXPECT_EQ(MouseCheck(F_mouse_check_button_pressed, -1), 1.0);
}

TEST_F(IOStateTest, MouseButtonValues) {
    IO_OnMouseDown(1, 0, 0);
    IO_OnMouseDown(2, 0, 0);
    Step();
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetMouseLastButton(0), 2);
    IO_SetMouseButton(0, 0);  // 0 is not a button: ignored
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    IO_OnMouseUp(2, 0, 0);  // the right button goes up while the left is held
    Step();
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    EXPECT_FALSE(IO_MouseButtonDown(1, 10));
    EXPECT_EQ(IO_GetMouseButton(12), 0);
}

TEST_F(IOStateTest, WheelAndPositionFollowTheWindow) {
    inputtest::WireInputAsTheRunnerDoes();
    Win32_MainWindowProc(WM_MOUSEMOVE, 0, PackPoint(-3, 40));
    Win32_MainWindowProc(WM_MOUSEWHEEL, uint64_t(uint16_t(int16_t(-120))) << 16, PackPoint(0, 0));
    Step();
    EXPECT_EQ(IO_GetDeviceWindowX(0), -3);
    EXPECT_EQ(IO_GetDeviceWindowY(0), 40);
    EXPECT_EQ(IO_Data().pointers[0].x, -3);
    EXPECT_TRUE(IO_MouseWheelDown(0));
    EXPECT_FALSE(IO_MouseWheelUp(0));
    Step();
    EXPECT_FALSE(IO_MouseWheelDown(0));
}

TEST_F(IOStateTest, KeyMapAndClear) {
    IO_SetKeyMap(kA, kB);
    IO_OnKeyDown(kA, false);
    IO_SetKeyMap(kB, 300);  // a key mapped above 255 is dropped
    IO_OnKeyDown(kB, false);
    Step();
    EXPECT_TRUE(IO_KeyDown(kB));
    EXPECT_FALSE(IO_KeyDown(kA));
    EXPECT_EQ(IO_GetKeyMap(400), 400);

    IO_OnChar('q');
    IO_OnMouseDown(3, 0, 0);
    Step();
    IO_Clear();
    EXPECT_FALSE(IO_KeyDown(kB));
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_FALSE(IO_MouseButtonDown(3, 0));
    Step();  // nothing comes back from the window side
    EXPECT_FALSE(IO_KeyDown(kB));
    EXPECT_FALSE(IO_MouseButtonDown(3, 0));
    EXPECT_EQ(IO_GetKeyMap(kA), kB);  // the key map stays
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap(kA), kA);
}

TEST_F(IOStateTest, LastCharSetterWidensTheByteAsSigned) {
    IO_SetKeyboardLastChar(char(0xE9));
    EXPECT_EQ(IO_GetKeyboardLastChar(), 0xFFE9);
    Step();
    EXPECT_EQ(IO_GetKeyboardLastChar(), 0xFFE9);  // both sides
}

TEST_F(IOStateTest, SyntheticKeysStayInsideTheRunner) {
    inputtest::WireInputAsTheRunnerDoes();
    Call(F_keyboard_key_press, {RValue(double(kA))});
    EXPECT_EQ(Call(F_keyboard_check_direct, {RValue(double(kA))}).val, 1.0);
    Win32_ProcessMessages();
    Step();
    EXPECT_TRUE(IO_KeyPressed(kA));
    Call(F_keyboard_key_release, {RValue(double(kA))});
    EXPECT_EQ(Call(F_keyboard_check_direct, {RValue(double(kA))}).val, 0.0);
    Win32_ProcessMessages();
    Step();
    EXPECT_TRUE(IO_KeyReleased(kA));

    const double before = Call(F_keyboard_get_numlock, {}).val;
    Call(F_keyboard_set_numlock, {testsupport::Bool(before == 0.0)});
    EXPECT_NE(Call(F_keyboard_get_numlock, {}).val, before);
    Call(F_keyboard_set_numlock, {testsupport::Bool(before != 0.0)});
    EXPECT_EQ(Call(F_keyboard_get_numlock, {}).val, before);
    Win32_ProcessMessages();
}

TEST_F(IOStateTest, WaitsReturnOnTheQueuedMessage) {
    inputtest::WireInputAsTheRunnerDoes();
    PlatformWindow_PostMessage(WindowMessage{WM_KEYDOWN, uint64_t(kB), 1});
    Call(F_keyboard_wait, {});
    EXPECT_EQ(IO_Data().pending.keyboardLastKey, kB);
    PlatformWindow_PostMessage(WindowMessage{WM_RBUTTONDOWN, 0, PackPoint(1, 1)});
    Call(F_mouse_wait, {});
    EXPECT_EQ(IO_Data().pending.mouseLastButton, 2);
    // Without a display and with nothing queued no person can answer: the wait ends.
    Call(F_keyboard_wait, {});
    EXPECT_EQ(IO_Data().pending.keyboardLastKey, 0);
}
}  // namespace
