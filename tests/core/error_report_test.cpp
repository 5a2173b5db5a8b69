// Error report layout, showing rules and how fatal errors end the process.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <string>
#include "core/console.h"
#include "core/error_report.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "core/stack_trace_frame.h"
#include "core/vm_exec.h"
#include "core/vm_list.h"
#include "platform/dialogs/message_box.h"
#include "runner/error_dialog.h"
#include "support/console_capture.h"
#include "support/fake_game.h"
#include "support/waiting_clock.h"

namespace {
// Collects what the main console prints.
using testsupport::CaptureConsole;

// Prints to stderr, because that is the stream the exit tests match their expected text against.
struct StderrConsole : tagIConsole {
    void Output(const char* fmt, ...) override {
        va_list ap;
        va_start(ap, fmt);
        vfprintf(stderr, fmt, ap);
        va_end(ap);
    }
};

// Global so that the hook, a lambda without captures, can count in it.
int g_quitPosts = 0;

// Puts a capturing console, scripted message boxes, a fake world and a quit counter in place of
// the real surroundings. The defaults are headless and launched by the player, so a fatal error
// asks for the end of the game and the test process lives on.
struct ErrorTest : ::testing::Test {
    CaptureConsole console;
    FakeWorld world;  // names object 4
    tagIConsole* saved = nullptr;
    MessageBoxScript boxes;            // the Code Error boxes shown, and the buttons pressed in them
    testsupport::WaitingClock clock;  // the dialog's waits pass at once
    void SetUp() override {
        MessageBox_SetScript(&boxes);
        world.objectNames[4] = "obj_player";
        // Must be read before the capturing console takes its place, since TearDown puts this one
        // back.
        saved = MainConsole();
        Console_SetMain(&console);
        Runner_SetHeadless(true);
        Runner_SetNoErrors(false);
        Runner_SetLaunchedByPlayer(true);
        Runner_SetErrorsAlwaysFatal(false);
        Error_ResetState();
        ErrorHooks hooks;
        hooks.showDialog = ErrorDialog_Show;
        hooks.postQuit = [] { ++g_quitPosts; };
        Error_SetHooks(hooks);
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
        g_quitPosts = 0;
        Error_EnterContext({});
        StackTrace_SetHead(nullptr);
    }
    void TearDown() override {
        // The script and the console are members of the fixture, so the global pointers to them
        // have to go before it is destroyed.
        MessageBox_SetScript(nullptr);
        Console_SetMain(saved);
        Error_SetHooks({});
        Error_EnterContext({});
        Error_ResetState();
        Run_RequestRoomChange(ROOM_CHANGE_NONE);
    }
};
}  // namespace

TEST_F(ErrorTest, LayoutOfACompiledEventWithTwoFrames) {
    // Object 4 is obj_player, 3 selects the Step event and 0 is the number printed right after
    // "Event".
    Error_EnterContext({4, 3, 0});
    StackTraceFrame outer{nullptr, "tkl_Object_obj_player_Step_0", 12};
    StackTraceFrame inner{&outer, "tkl_Script_scr_100%_move", 3};
    // The head is the innermost frame and links outwards, so the script is listed before the event
    // that called it. The percent sign in its name must come out unchanged, which fails if the
    // name is ever used as a format string.
    StackTrace_SetHead(&inner);
    Runner_SetLaunchedByPlayer(false);  // a non-fatal error never ends anything
    Error_Report("variable not set", false);
    const std::string hashes(92, '#'), dashes(92, '-');
    const std::string expected = hashes + "\n" +
        "ERROR in\naction number 1\nof  Step Event0\nfor object obj_player:\n\n\nvariable not set\n" +
        hashes + "\n" + dashes + "\n" +
        "called from - tkl_Script_scr_100%_move (line 3)\n"
        "called from - tkl_Object_obj_player_Step_0 (line 12)\n";
    EXPECT_EQ(std::string(Error_LastText()), expected);
    // The console gets the stored text with a prefix and one more newline.
    EXPECT_EQ(console.text, "ERROR!!! :: " + expected + "\n");
    EXPECT_TRUE(Error_Occurred());
    EXPECT_FALSE(Error_FatalShown());
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);
}

TEST_F(ErrorTest, BytecodeLocationTimeLineAndShaderHeaders) {
    // The interpreter's running frame gives the location line: with a line table, the line of the
    // current offset and its text.
    VMLineEntry lines[2] = {{0, 0}, {8, 8}};
    VMExecFrame frame;
    frame.name = "tkl_Object_obj_a_Create_0";
    frame.source = "a\nb\nc\nd\nx = y;\n";
    frame.lineTable = VM_MakeBuffer(reinterpret_cast<uint8_t*>(lines), int32_t(sizeof lines), 0, 0);
    frame.currentOffset = 12;
    VM_SetCurrentFrame(&frame);
    ErrorHooks hooks = Error_GetHooks();
    hooks.timelineName = [](int32_t) -> const char* { return "tl_intro"; };
    Error_SetHooks(hooks);
    // Event type 100000 selects the time line header, with 30 as the time step. The object index
    // is carried over unchanged.
    Error_EnterContext({Error_EventContext().objectIndex, 100000, 30});
    Error_Report("bad", false);
    const std::string hashes(92, '#'), dashes(92, '-');
    EXPECT_EQ(std::string(Error_LastText()),
              hashes + "\nERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nbad\n" +
                  " at tkl_Object_obj_a_Create_0 (line 5) - x = y;\n" + hashes + "\n" + dashes + "\n");

    // Without a line table: the code name alone.
    VM_DeleteBuffer(frame.lineTable);
    frame.lineTable = nullptr;
    frame.name = "tkl_Script_s";
    ErrorEventContext shader = Error_EventContext();
    // With event type -1 and a shader kind set, the shader header replaces the event header.
    shader.eventType = -1;
    shader.shaderKind = 1;
    shader.shaderName = "sh_blur";
    Error_EnterContext(shader);
    // The shader header says FATAL ERROR even though the error is passed as non-fatal.
    Error_Report("line 3: syntax", false);
    EXPECT_EQ(std::string(Error_LastText()),
              hashes + "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_blur\n\n\nline 3: syntax\n\n" +
                  "at tkl_Script_s\n" + hashes + "\n" + dashes + "\n");
    // The frame is a local variable, so the interpreter must let go of it before the test returns.
    VM_SetCurrentFrame(nullptr);
    // No frame: no location line.
    Error_Report("outside", false);
    EXPECT_EQ(std::string(Error_LastText()).find("at tkl_"), std::string::npos);
}

TEST_F(ErrorTest, FatalInHeadlessEndsTheGameOnceWithoutDialog) {
    // Answers are ready in case a box does open; the empty text list at the end proves that none
    // did.
    boxes.answers = {ERRORFORM_ABORT, ERRORFORM_ABORT};
    Error_Fatal("first %d", 1);
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_END_GAME);  // launched by the player: the game ends, the process stays
    EXPECT_TRUE(Error_FatalShown());
    EXPECT_EQ(g_quitPosts, 1);
    EXPECT_NE(std::string(Error_LastText()).find("FATAL ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nfirst 1\n"),
              std::string::npos);
    const std::string logged = console.text;
    Error_Fatal("second");
    EXPECT_EQ(console.text, logged);  // neither shown nor logged
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ErrorTest, NoErrorsOptionAndCaptureMode) {
    Runner_SetHeadless(false);
    Runner_SetNoErrors(true);
    boxes.answers = {ERRORFORM_ABORT};
    Error_Show("soft", false);
    // The option suppresses the box alone: the message is still logged and kept as the last text.
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(console.text, "ERROR!!! :: soft\n");
    EXPECT_STREQ(Error_LastText(), "soft");
    EXPECT_FALSE(Error_FatalShown());

    Error_SetCaptureMode(true);
    Error_Fatal("quiet");
    // In capture mode even a fatal error just raises the flag. The last text stays "soft" and no
    // room change is requested.
    EXPECT_TRUE(Error_Flag());
    EXPECT_STREQ(Error_LastText(), "soft");
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_NONE);
}

TEST_F(ErrorTest, AbortTurnsAnErrorFatal) {
    Runner_SetHeadless(false);
    // One answer is used per box, so the first error is ignored and the second aborted.
    boxes.answers = {ERRORFORM_IGNORE, ERRORFORM_ABORT};
    Error_Show("go on", false);
    EXPECT_FALSE(Error_FatalShown());
    Error_Show("stop", false);
    EXPECT_TRUE(Error_FatalShown());
    // Abort in the dialog requests ROOM_CHANGE_QUIT, unlike the headless fatal error, which
    // requests ROOM_CHANGE_END_GAME.
    EXPECT_EQ(Run_RoomChangeRequest(), ROOM_CHANGE_QUIT);

    // Without this, the fatal error already shown would silence the next one.
    Error_ResetState();
    Runner_SetErrorsAlwaysFatal(true);
    // Ignore is not offered for a fatal error: the dialog waits for Abort.
    boxes = MessageBoxScript();
    boxes.answers = {ERRORFORM_IGNORE, ERRORFORM_IGNORE, ERRORFORM_ABORT};
    Error_Show("always", false);
    // Two refused Ignores and the Abort make three boxes for a single error.
    EXPECT_EQ(boxes.texts.size(), 3u);
    EXPECT_TRUE(Error_FatalShown());
}

TEST(ErrorExit, FatalErrorEndsTheProcessWith255) {
    // The block runs in a child process, so the console and flags it sets do not reach other
    // tests. In the pattern, #+ stands for the whole row of hashes.
    EXPECT_EXIT(
        {
            static StderrConsole err;
            Console_SetMain(&err);
            Runner_SetHeadless(true);
            Runner_SetLaunchedByPlayer(false);
            Error_Fatal("out of %s", "cheese");
        },
        ::testing::ExitedWithCode(255), "ERROR!!! :: #+\nFATAL ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nout of cheese\n");
}

// A game file that cannot be loaded is not an error of the game's code: the process ends with 1.
TEST(ErrorExit, LoadFatalEndsTheProcessWith1) {
    EXPECT_EXIT(
        {
            static StderrConsole err;
            Console_SetMain(&err);
            Runner_SetHeadless(true);
            Runner_SetLaunchedByPlayer(false);
            Error_LoadFatal("Error on load\nUnable to find function nope\n");
        },
        ::testing::ExitedWithCode(1), "Unable to find function nope");
}

TEST(ErrorExit, VMErrorEndsTheProcessWith255) {
    // The VM's own errors take the same way out as game errors, and a null first argument is
    // accepted.
    EXPECT_EXIT(
        {
            static StderrConsole err;
            Console_SetMain(&err);
            Runner_SetHeadless(true);
            Runner_SetLaunchedByPlayer(false);
            VM_Error(nullptr, "DoAdd :: Execution Error");
        },
        ::testing::ExitedWithCode(255), "DoAdd :: Execution Error");
}

TEST(ErrorExit, LongMessagesAreCut) {
    Runner_SetHeadless(true);
    // There is no fixture here, so the test itself must choose the mode in which a fatal error
    // leaves the process running.
    Runner_SetLaunchedByPlayer(true);
    Error_ResetState();
    std::string big(5000, 'x');
    Error_Fatal("%s", big.c_str());
    // 1023 characters of the 5000 remain, which with the terminator makes 1024 bytes.
    EXPECT_EQ(std::string(Error_LastMessage()).size(), 1023u);
    Error_ResetState();
}
