// The interaction family: keyboard and mouse queries over the input state, dialog texts, input
// clearing after dialogs, the printing stubs and the registration order per mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/function_registry.h"
#include "families/interaction.h"
#include "input/input_test_util.h"
#include <cstdlib>

#include "core/runner_flags.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/pads/pads.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/values.h"

using inputtest::Step;
using testsupport::CallByName;
using testsupport::ConsoleCapture;

namespace {
// Calls the interaction built-ins by name through the function registry, while key, mouse and pad
// input is fed in underneath and a scripted driver answers the dialogs. A key or button event is
// followed by Step before a query reads it, so each test moves the input state on by hand. The
// registry, the drivers and the runner settings are global: the fixture renews the registry and
// the dialog driver for its tests, and a test that changes the pad driver, the display name or the
// headless flag puts it back itself.
constexpr int kA = 'A';

// Records what each dialog was asked to show and answers as told.
class FakeDialogs : public IDialogDriver {
public:
    std::vector<DialogText> shown;
    // DialogText carries its text and prompt as pointers that may be null, so they are copied into
    // strings here and can be compared after the call that showed the dialog has returned.
    std::vector<std::string> texts, prompts;
    bool ok = true;
    std::string answer;
    // The return value stays true even for a cancelled dialog; cancelling is told only through
    // out->ok. The answer is filled in either way, so a caller has to look at ok before it uses
    // the text.
    bool RunModal(const DialogText& d, DialogOutcome* out) override {
        shown.push_back(d);
        texts.push_back(d.text ? d.text : "");
        prompts.push_back(d.prompt ? d.prompt : "");
        out->ok = ok;
        out->text = answer;
        return true;
    }
    // The modeless half never delivers an outcome. Queries that the async built-ins leave open are
    // cleared by the reset loop in the test that opens them.
    int OpenModeless(const DialogText&) override { return 0; }
    bool PollModeless(int, DialogOutcome*) override { return false; }
    bool ChooseFile(std::string*) override { return false; }
};

class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputtest::ResetInput();
        // The registry is emptied first so that the family starts at id 0, where RegisteredNames
        // begins to count. The tests start with the legacy list; the one that needs the newer list
        // registers again.
        Function_FreeAll();
        InteractionFunctions_RegisterFor(false);
        InputQuery_SetDriver(&dialogs);
    }
    void TearDown() override {
        // The driver is a member of the fixture, so it has to be taken out before the fixture is
        // destroyed, or the global pointer would dangle.
        InputQuery_SetDriver(nullptr);
        Function_FreeAll();
        GeneralHeader_SetNewerMode(false);
    }
    double Num(const char* name, std::vector<RValue> args) { return CallByName(name, std::move(args)).val; }
    FakeDialogs dialogs;
};

TEST_F(InteractionTest, KeyboardCheckReadsNoKeyAnyKeyAndRanges) {
    struct Case { int key; double idle, held; };
    // Each row gives a key, the answer with nothing held and the answer with only A held. Key 0
    // asks for no key and key 1 for any key, so these two swap when A goes down. The codes 300 and
    // -5 lie outside the key range and read 0 both times.
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {kA, 0, 1}, {'B', 0, 0}, {300, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Num("keyboard_check", {RValue(double(c.key))}), c.idle) << c.key;
    IO_OnKeyDown(kA, false);
    Step();
    for (const Case& c : cases) EXPECT_EQ(Num("keyboard_check", {RValue(double(c.key))}), c.held) << c.key;
}

TEST_F(InteractionTest, NoKeyPressedIsTrueWhileKeysAreOnlyHeld) {
    IO_OnKeyDown(kA, false);
    Step();
    EXPECT_EQ(Num("keyboard_check_pressed", {RValue(0.0)}), 0.0);
    EXPECT_EQ(Num("keyboard_check_pressed", {RValue(1.0)}), 1.0);
    Step();  // still held, nothing new went down
    EXPECT_EQ(Num("keyboard_check", {RValue(double(kA))}), 1.0);
    // The pressed form looks only at keys that went down in the latest step. A is still held, yet
    // key 0 reads 1 and key 1 reads 0, the reverse of the step before.
    EXPECT_EQ(Num("keyboard_check_pressed", {RValue(0.0)}), 1.0);
    EXPECT_EQ(Num("keyboard_check_pressed", {RValue(1.0)}), 0.0);
    IO_OnKeyUp(kA);
    Step();
    EXPECT_EQ(Num("keyboard_check_released", {RValue(double(kA))}), 1.0);
    // A key went up in this step, so "no key released" is false, just as "no key pressed" was
    // false in the step where A went down.
    EXPECT_EQ(Num("keyboard_check_released", {RValue(0.0)}), 0.0);
    EXPECT_EQ(Num("keyboard_check_released", {RValue(300.0)}), 0.0);
}

TEST_F(InteractionTest, MouseClearAnyClearsTheThreeButtonsOfDeviceZero) {
    IO_OnMouseDown(1, 5, 5);
    IO_OnMouseDown(2, 5, 5);
    IO_OnMouseDown(3, 5, 5);
    Step();
    // Button -1 means any button: as a query it is 1 when some button is down, and as a clear it
    // releases buttons 1 to 3. Clearing button 2 alone must leave button 1 down.
    EXPECT_EQ(Num("mouse_check_button", {RValue(-1.0)}), 1.0);
    CallByName("mouse_clear", {RValue(2.0)});
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    CallByName("mouse_clear", {RValue(-1.0)});
    for (int b = 1; b <= 3; ++b) EXPECT_FALSE(IO_MouseButtonDown(b, 0)) << b;
    CallByName("mouse_clear", {RValue(99.0)});  // ignored
}

TEST_F(InteractionTest, KeyMapsGoThroughTheInputState) {
    CallByName("keyboard_set_map", {RValue(double(kA)), RValue(double('B'))});
    EXPECT_EQ(Num("keyboard_get_map", {RValue(double(kA))}), double('B'));
    // Without a mapping a key stands for itself, so A reads back as its own code and not as 0.
    CallByName("keyboard_unset_map", {});
    EXPECT_EQ(Num("keyboard_get_map", {RValue(double(kA))}), double(kA));
}

TEST_F(InteractionTest, InputDialogsShowTheDefaultAsPrintedText) {
    // Only the leading digits of the answer count, so "42abc" gives 42. The defaults show the
    // number printing: a whole 3.0 appears as "3", while 2.5 appears with two decimals as "2.50".
    dialogs.answer = "42abc";
    EXPECT_EQ(Num("get_integer", {testsupport::Str("Age?"), RValue(3.0)}), 42.0);
    EXPECT_EQ(Num("get_integer", {testsupport::Str("Age?"), RValue(2.5)}), 42.0);
    ASSERT_EQ(dialogs.texts.size(), 2u);
    EXPECT_EQ(dialogs.texts[0], "3");
    EXPECT_EQ(dialogs.texts[1], "2.50");
    EXPECT_EQ(dialogs.prompts[0], "Age?");
    // The scripted answer is still "42abc", so these results show that a cancelled dialog drops
    // its text: get_integer gives undefined and get_string an empty string.
    dialogs.ok = false;
    EXPECT_EQ(CallByName("get_integer", {testsupport::Str("p"), RValue(1.0)}).kind, VALUE_UNDEFINED);
    RValue s = CallByName("get_string", {testsupport::Str("p"), testsupport::Str("d")});
    ASSERT_EQ(s.kind, VALUE_STRING);
    EXPECT_STREQ(testsupport::TextOf(s).c_str(), "");
}

TEST_F(InteractionTest, HashBecomesALineBreakOnlyOutsideNewVersionMode) {
    // In the C++ literal the double backslash is a single one. Outside new-version mode a plain #
    // breaks the line and \# yields a literal #; in new-version mode both stay as typed.
    RValue v = testsupport::Str("one#two\\#three");
    EXPECT_EQ(Interaction_DialogText(v, false), "one\ntwo#three");
    EXPECT_EQ(Interaction_DialogText(v, true), "one#two\\#three");
}

TEST_F(InteractionTest, DialogsClearInputAfterwardsAndTheAsyncInputOnesDoNot) {
    // Holds A, makes the call and tells whether A still reads as down. The key-up and the second
    // Step come after the reading, so that each name starts with A released.
    const auto heldAfter = [&](const char* name, std::vector<RValue> args) {
        IO_OnKeyDown(kA, false);
        Step();
        CallByName(name, std::move(args));
        const bool held = IO_KeyDown(kA);
        IO_OnKeyUp(kA);
        Step();
        return held;
    };
    ConsoleCapture quiet;
    // Every name gets the same single string, whatever arguments it expects, because only the
    // input state afterwards matters. io_clear is no dialog but must have the same effect.
    for (const char* name : {"show_message", "show_question", "show_message_async", "show_question_async",
                             "get_color", "get_directory", "show_info", "highscore_show", "io_clear"})
        EXPECT_FALSE(heldAfter(name, {testsupport::Str("x")})) << name;
    for (const char* name : {"get_integer", "get_string"})
        EXPECT_FALSE(heldAfter(name, {testsupport::Str("x"), RValue(1.0)})) << name;
    // Unlike show_message_async and show_question_async above, these leave the held key alone.
    // They may also leave queries pending, hence the loop that resets until none remains.
    for (const char* name : {"get_integer_async", "get_string_async", "get_login_async"})
        EXPECT_TRUE(heldAfter(name, {testsupport::Str("x"), testsupport::Str("y")})) << name;
    while (InputQuery_PendingCount() > 0) InputQuery_Reset();
}

TEST_F(InteractionTest, StubsPrintTheirLinesVerbatim) {
    ConsoleCapture main;
    EXPECT_EQ(Num("get_color", {RValue(5.0)}), 0.0);
    EXPECT_EQ(Num("show_message_ext", {testsupport::Str("a"), testsupport::Str("b"), testsupport::Str("c"),
                                       testsupport::Str("d")}),
              1.0);
    CallByName("message_size", {RValue(1.0), RValue(2.0)});
    RValue dir = CallByName("get_directory", {testsupport::Str("x")});
    EXPECT_STREQ(testsupport::TextOf(dir).c_str(), "");
    EXPECT_EQ(CallByName("gpio_get", {RValue(1.0)}).kind, VALUE_UNDEFINED);
    // The whole capture is compared byte for byte, in call order, so spelling and spacing count.
    // gpio_get adds no line; it only gives undefined.
    EXPECT_EQ(main.Text(),
              "get_color(def) is not implemented\n"
              "show_message_ext(str,but1,but2,but3) not impleneted\n"
              "message_size(w,h)not impleneted\n"
              "get_directory(dname) not implemented.\n");
}

TEST_F(InteractionTest, ShowMessageUnderTheHeadlessDriverPrintsAndContinues) {
    ConsoleCapture main;
    InputQuery_SetDriver(PlatformDialogs_Headless());
    const char* saved = Runner_GeneralHeader().displayName;
    // The display name is the prefix of the printed line, so it is fixed to a known value for the
    // call and restored before the comparison.
    GeneralHeader_SetDisplayName("Game");
    CallByName("show_message", {testsupport::Str("hello")});
    GeneralHeader_SetDisplayName(saved);
    EXPECT_EQ(main.Text(), "Game: hello\n");
}

std::vector<std::string> RegisteredNames() {
    std::vector<std::string> names;
    for (int32_t id = 0;; ++id) {
        // The name is set to null anew for each id, and the first id that leaves it null ends the
        // list. Ids must therefore run from 0 without gaps, or later names would be missed.
        const char* name = nullptr;
        BuiltinHandler h = nullptr;
        int32_t argc = 0;
        Function_Get(id, &name, &h, &argc, nullptr);
        if (!name) break;
        names.push_back(name);
    }
    return names;
}

// Gives the first position, or v.size() when the name is absent, so comparing the result with
// size() tests for absence.
size_t IndexOf(const std::vector<std::string>& v, const char* name) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == name) return i;
    return v.size();
}

TEST_F(InteractionTest, RegistrationOrderAndModes) {
    const std::vector<std::string> legacy = RegisteredNames();
    Function_FreeAll();
    InteractionFunctions_RegisterFor(true);
    const std::vector<std::string> newer = RegisteredNames();
    // The virtual keyboard (4) and the 22 gesture names only in new-version mode, the 14 joystick
    // names only outside it, in the virtual keyboard's place.
    EXPECT_EQ(newer.size(), legacy.size() + 4 + 22 - 14);
    EXPECT_EQ(IndexOf(newer, "joystick_exists"), newer.size());
    // The + 1 demands direct neighbours. A missing first name cannot pass, since size() + 1 is
    // larger than anything IndexOf returns.
    EXPECT_EQ(IndexOf(legacy, "joystick_pov") + 1, IndexOf(legacy, "keyboard_clear"));
    EXPECT_EQ(IndexOf(legacy, "mouse_wheel_down") + 1, IndexOf(legacy, "joystick_exists"));
    EXPECT_EQ(IndexOf(legacy, "keyboard_virtual_show"), legacy.size());
    EXPECT_EQ(IndexOf(legacy, "gesture_drag_time"), legacy.size());
    EXPECT_EQ(newer.front(), "splash_set_caption");
    EXPECT_EQ(newer.back(), "gesture_get_tap_count");
    EXPECT_EQ(legacy.back(), "F_GPIO_Set_Function");
    // Landmarks of the order.
    const char* order[] = {"splash_set_stop_mouse", "show_message", "show_error", "load_info",
                           "highscore_show", "show_message_ext", "message_size", "show_menu_pos",
                           "get_integer", "get_color", "get_directory_alt", "keyboard_key_release",
                           "keyboard_get_map", "keyboard_check", "mouse_check_button_released",
                           "mouse_wheel_down", "keyboard_virtual_show", "keyboard_clear", "io_handle",
                           "device_mouse_dbclick_enable", "mouse_wait", "browser_input_capture",
                           "gesture_drag_time"};
    size_t last = 0;
    for (const char* name : order) {
        const size_t at = IndexOf(newer, name);
        // This check has to come before the order check: a missing name would give newer.size(),
        // which is never less than last and would pass as being in order.
        ASSERT_LT(at, newer.size()) << name;
        EXPECT_GE(at, last) << name;
        last = at;
    }
}
}  // namespace

namespace {
TEST_F(InteractionTest, JoysticksReadTheLegacyDriverOutsideNewVersionMode) {
    ScriptedPads pads;
    Pads_SetDriver(&pads);
    pads.present[0] = true;
    pads.caps[0].name = "Stick";
    pads.caps[0].buttons = 4;
    // The direction table: x and y in thirds, keypad codes 97-105.
    struct Case { unsigned x, y; double key; };
    // The key is 97 + column + 3 * row, with columns counted from low x and rows from high y. For
    // 65535, 32767 that is 97 + 2 + 3 = 102. The last two rows sit on either side of the limits:
    // 20000 and 44000 still belong to the middle, 19999 and 44001 do not.
    const Case cases[] = {{0, 65535, 97}, {32767, 65535, 98}, {65535, 65535, 99}, {0, 32767, 100},
                          {32767, 32767, 101}, {65535, 32767, 102}, {0, 0, 103}, {32767, 0, 104},
                          {65535, 0, 105}, {20000, 44000, 101}, {19999, 44001, 97}};
    for (const Case& c : cases) {
        pads.state[0].x = c.x;
        pads.state[0].y = c.y;
        EXPECT_EQ(Num("joystick_direction", {RValue(1.0)}), c.key) << c.x << "," << c.y;
    }
    EXPECT_EQ(Num("joystick_exists", {RValue(3.0)}), 1.0);  // any id but 2 is the first joystick
    EXPECT_EQ(Num("joystick_exists", {RValue(2.0)}), 0.0);
    // Id 2 has no pad here, and its direction reads as the centre, 101, rather than 0.
    EXPECT_EQ(Num("joystick_direction", {RValue(2.0)}), 101.0);
    EXPECT_EQ(testsupport::TextOf(CallByName("joystick_name", {RValue(1.0)})), "Stick");
    EXPECT_EQ(Num("joystick_buttons", {RValue(1.0)}), 4.0);
    // 0xFFFF marks a centred hat and reads as -1; other values are hundredths of a degree, so 9000
    // gives 90.
    pads.state[0].pov = 0xFFFF;
    EXPECT_EQ(Num("joystick_pov", {RValue(1.0)}), -1.0);
    pads.state[0].pov = 9000;
    EXPECT_EQ(Num("joystick_pov", {RValue(1.0)}), 90.0);
    // Raw 32767 must read as exactly 0 and raw 0 as exactly -1, so the scaling is centred on 32767
    // and not on 32767.5, the true half of 65535.
    pads.state[0].x = 32767;
    EXPECT_EQ(Num("joystick_xpos", {RValue(1.0)}), 0.0);
    pads.state[0].x = 0;
    EXPECT_EQ(Num("joystick_xpos", {RValue(1.0)}), -1.0);
    // With all 32 bits set, a 0 can only come from the range check. Buttons count from 1, so 32 is
    // the last bit, while 33 and 0 name none.
    pads.state[0].buttons = 0xFFFFFFFFu;
    EXPECT_EQ(Num("joystick_check_button", {RValue(1.0), RValue(32.0)}), 1.0);
    EXPECT_EQ(Num("joystick_check_button", {RValue(1.0), RValue(33.0)}), 0.0);
    EXPECT_EQ(Num("joystick_check_button", {RValue(1.0), RValue(0.0)}), 0.0);
    // The pads are local to this test and TearDown does not touch their driver, so it must be
    // removed before they go out of scope.
    Pads_SetDriver(nullptr);
}

TEST(FileDialogs, SaveDefaultExtensionAndFilterPairs) {
    struct Case { const char* filter; const char* ext; };
    // The extension is what follows "*." in the first pair's pattern, up to the next bar. A list
    // keeps its tail, so "*.png;*.jpg" gives "png;*.jpg". A bare "*", a filter without a bar and a
    // null one give an empty text.
    const Case cases[] = {{"Images|*.png", "png"}, {"Pictures|*.png;*.jpg|Text|*.txt", "png;*.jpg"},
                          {"All|*", ""}, {"no bar", ""}, {nullptr, ""}};
    for (const Case& c : cases) EXPECT_EQ(FileDialog_SaveDefaultExtension(c.filter), c.ext) << (c.filter ? c.filter : "null");
    // Bars separate names from patterns, while semicolons stay inside a pattern, so these four
    // fields make two pairs.
    const auto pairs = FileDialog_FilterPairs("A|*.a|B|*.b;*.c");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, "B");
    EXPECT_EQ(pairs[1].second, "*.b;*.c");
    EXPECT_TRUE(FileDialog_FilterPairs(nullptr).empty());
}

TEST_F(InteractionTest, FileDialogsGiveAnEmptyTextWhenNoneCanBeShown) {
    const bool saved = Runner_Headless();
    Runner_SetHeadless(true);
    for (const char* name : {"get_open_filename", "get_save_filename"}) {
        RValue r = CallByName(name, {testsupport::Str("Images|*.png"), testsupport::Str("a.png")});
        ASSERT_EQ(r.kind, VALUE_STRING) << name;
        EXPECT_EQ(testsupport::TextOf(r), "") << name;
    }
    Runner_SetHeadless(saved);
    // Without a display zenity cannot open either.
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // This part runs only where neither variable is set; with a display the call could open a real
    // window and wait for a user. On failure the path must keep its earlier value.
    if (!display && !wayland) {
        std::string path = "unchanged";
        EXPECT_FALSE(Dialog_GetOpenFileName("A|*.a", "x", nullptr, nullptr, &path));
        EXPECT_EQ(path, "unchanged");
    }
}
}  // namespace
