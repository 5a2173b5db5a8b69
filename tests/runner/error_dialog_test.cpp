// The Code Error dialog's text, buttons and answers, and the event display names.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/error_report.h"
#include "core/timing.h"
#include "input/window_proc.h"
#include "platform/dialogs/message_box.h"
#include "platform/window/platform_window.h"
#include "runner/error_dialog.h"
#include "runner/message_pump.h"
#include "runner/window.h"
#include "support/fake_game.h"
#include "support/waiting_clock.h"

namespace {
// The boxes answer with the script's buttons (pressed in order) and write down what they showed.
struct DialogTest : ::testing::Test {
    // The script is shared by pointer with the message box code, so the answers a test sets here
    // are what the next box returns, and the texts, buttons and clipboard copies come back through
    // it.
    MessageBoxScript script;
    testsupport::WaitingClock clock;
    // The pointer refers to a member of the fixture, so TearDown has to withdraw it before the
    // fixture is destroyed, or later boxes would write into freed memory.
    void SetUp() override { MessageBox_SetScript(&script); }
    void TearDown() override {
        MessageBox_SetScript(nullptr);
        for (const std::string& title : script.titles) EXPECT_EQ(title, "Code Error");
    }
};

const std::string kRule = "\r\n" + std::string(43, '_') + "\r\n";
}  // namespace

TEST(ErrorDialogText, LineEndsAndTabs) {
    // A run of line feeds collapses to one line end: "a\n\nb" gives a single CR LF between a and
    // b, and an existing CR LF is not doubled.
    EXPECT_EQ(ErrorDialog_FormatText("a\n\nb\r\nc\nd\te"), kRule + "a\r\nb\r\nc\r\nd       e");
    EXPECT_EQ(ErrorDialog_FormatText(nullptr), kRule);
    // Any number of tabs fits (each becomes seven spaces).
    const std::string tabs(5000, '\t');
    const std::string out = ErrorDialog_FormatText(tabs.c_str());
    // 5000 tabs times 7 spaces gives 35,000 characters after the rule, so a fixed-size buffer
    // would not do.
    EXPECT_EQ(out, kRule + std::string(35000, ' '));
}

TEST_F(DialogTest, CopyClearThenCopyAndAbort) {
    // Copy and Clear bring the box up again, so the four answers need four boxes, and Abort ends
    // the loop with true.
    script.answers = {ERRORFORM_COPY, ERRORFORM_CLEAR, ERRORFORM_COPY, ERRORFORM_ABORT};
    EXPECT_TRUE(ErrorDialog_Show("boom\tx", true));
    ASSERT_EQ(script.clipboard.size(), 1u);  // the Copy after Clear leaves the clipboard alone
    EXPECT_EQ(script.clipboard[0], kRule + "boom       x");
    ASSERT_EQ(script.texts.size(), 4u);
    // Index 2 is the third box, the first one shown after Clear: its text is a single space, not
    // an empty string.
    EXPECT_EQ(script.texts[2], " ");
    const std::vector<int> all = {ERRORFORM_ABORT, ERRORFORM_IGNORE, ERRORFORM_COPY, ERRORFORM_CLEAR};
    EXPECT_EQ(script.buttons[0], all);
    // Once the dialog has returned, the current form no longer points at the message text.
    EXPECT_EQ(ErrorForm_Current().text, nullptr);
}

TEST_F(DialogTest, FatalErrorsOfferNoIgnoreAndOnlyAbortEnds) {
    // Neither Ignore, which this box does not offer, nor the unlisted answer -2 ends a fatal
    // error, so three boxes are shown.
    script.answers = {ERRORFORM_IGNORE, -2, ERRORFORM_ABORT};
    EXPECT_TRUE(ErrorDialog_Show("fatal", false));
    EXPECT_EQ(script.texts.size(), 3u);
    const std::vector<int> noIgnore = {ERRORFORM_ABORT, ERRORFORM_COPY, ERRORFORM_CLEAR};
    EXPECT_EQ(script.buttons[0], noIgnore);
}

TEST_F(DialogTest, IgnoreAndTheDefaultAnswerWithoutADisplay) {
    script.answers = {ERRORFORM_IGNORE};
    EXPECT_FALSE(ErrorDialog_Show("soft", true));
    script.answers = {MESSAGEBOX_CANNOT_OPEN};
    // Rewinding the index replays the same answer. When no box can open, the result follows the
    // second argument: an ignorable error continues (false), a fatal one aborts (true).
    script.next = 0;
    EXPECT_FALSE(ErrorDialog_Show("soft", true));
    script.next = 0;
    EXPECT_TRUE(ErrorDialog_Show("hard", false));
}

// Before its box the dialog waits twice 100 ms and pumps the window's messages through the host's pump,
// as the start-up installs it: a quit waiting in the queue is taken.
TEST_F(DialogTest, WaitsAndPumpsBeforeTheBox) {
    const TimingHooks saved = Timing_GetHooks();
    Timing_SetHooks({.pump = Win32_ProcessMessages});
    MessagePump_SetMainThread();
    // The flag and the queue are emptied before the quit is posted, so the flag checked below can
    // only come from this message.
    Run_SetQuitRequested(false);
    PlatformWindow_ClearQueue();
    PostQuitToWindow();
    const int64_t before = clock.now;
    script.answers = {ERRORFORM_ABORT};
    EXPECT_TRUE(ErrorDialog_Show("late", true));
    // The clock counts microseconds: two waits of 100 ms make 200,000.
    EXPECT_GE(clock.now - before, 200000);
    EXPECT_TRUE(Run_GetQuitRequested());
    Run_SetQuitRequested(false);
    Run_SetRunningState(0);
    Timing_SetHooks(saved);
}

TEST(EventNames, Table) {
    FakeWorld world;  // the instance host names object 2
    world.objectNames[2] = "obj_wall";
    // The meaning of sub depends on the type: for type 4 it is an object index, so 2 finds
    // obj_wall and 9 gives <undefined>; for types 5, 9 and 10 it is a key code, such as 65 for A.
    const struct { int type, sub; const char* name; } cases[] = {
        {0, 0, "Create Event"}, {1, 0, "Destroy Event"}, {14, 0, "PreCreate Event"}, {8, 64, "Draw Event"},
        {2, 3, "Alarm Event for alarm 3"}, {3, 1, " Step Event1"}, {4, 2, " Step Eventobj_wall"},
        {4, 9, " Step Event<undefined>"}, {5, 65, "Keyboard Event for A-key Key"},
        {9, 13, "Key Press Event for <Enter> Key"}, {10, 100, "Key Release Event for Keypad-4 Key"},
        {5, 113, "Keyboard Event for F2 Key"}, {5, 200, "Keyboard Event for <unknown> Key"},
        {5, 55, "Keyboard Event for 7-key Key"}, {6, 12, "Mouse Event for <unknown>"},
        {6, 27, "Mouse Event for Joystick 1 Button 7"}, {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"}, {7, 62, "Async Event: HTTP"}, {7, 64, "Async Event: <unknown>"},
        {7, 25, "Other Event: User Defined 15"}, {7, 59, "Other Event: <unknown>"}, {7, 47, "Other Event: Outside View 7"},
        {7, 58, "Other Event: Animation Update"}, {12, 0, "<Unknown Event>"}, {15, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Event_GetName(c.type, c.sub), c.name) << c.type << "/" << c.sub;
}
