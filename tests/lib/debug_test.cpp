/*
 * Exercises the debug built-ins: message output, the overlay switch and the command words of
 * debug_event. Output is checked through ConsoleCapture, which records each console call
 * separately, so the tests see how a text is split as well as what it says. The command words
 * change state held by the interpreter and the collector, which the tests read back through those
 * modules' own accessors.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/gc.h"
#include "core/script_object.h"
#include "core/vm_exec.h"
#include "lib/fn_debug.h"
#include "runner/debug_overlay.h"
#include "lib/fn_math.h"
#include "support/builtin_calls.h"
#include "support/values.h"

using namespace testsupport;

TEST(DebugBuiltins, ShowDebugMessageSplitsLongTexts) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces;  // byte count of each console call, newline included in the last
    };
    // Up to 1024 bytes go out in one call with the newline. Longer texts are cut into pieces of
    // 1023: 2047 leaves 1024 after the first piece, and that rest is cut again into 1023 and 1
    // plus the newline.
    const Case cases[] = {
        {0, {1}}, {1024, {1025}}, {1025, {1023, 3}}, {2046, {1023, 1024}}, {2047, {1023, 1023, 2}},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture;
        std::string text;
        // The letters cycle by 26, which does not divide 1023, so pieces that are swapped or lost
        // show up in the joined text.
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        Call(F_ShowDebugMessage, {Str(text.c_str())});
        ASSERT_EQ(capture.console.calls.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(capture.console.calls[i].size(), c.pieces[i]) << c.length << " piece " << i;
            joined += capture.console.calls[i];
        }
        EXPECT_EQ(joined, text + "\n");
    }
}

TEST(DebugBuiltins, ShowDebugMessagePrintsValuesAndFormatCharactersAsData) {
    ConsoleCapture capture;
    Call(F_ShowDebugMessage, {RValue(3.0)});
    Call(F_ShowDebugMessage, {RValue(0.5)});
    Call(F_ShowDebugMessage, {Str("%d %s")});
    ASSERT_EQ(capture.console.calls.size(), 3u);
    EXPECT_EQ(capture.console.calls[0], "3\n");
    EXPECT_EQ(capture.console.calls[1], "0.50\n");
    EXPECT_EQ(capture.console.calls[2], "%d %s\n");
}

TEST(DebugBuiltins, OverlayAndCommandWords) {
    // Starts with other bits set, to show that the switch changes bit 0x02 and keeps the rest.
    DebugOverlay_SetFlags(0xF0);
    Call(F_ShowDebugOverlay, {Bool(true)});
    EXPECT_EQ(DebugOverlay_Flags(), 0xF2u);
    Call(F_ShowDebugOverlay, {Bool(false)});
    EXPECT_EQ(DebugOverlay_Flags(), 0xF0u);

    VM_SetTraceObjects(false);
    Call(F_DebugEvent, {Str("VMTraceOf")});
    EXPECT_FALSE(VM_TraceObjects());
    // A longer word that begins with VMTraceOn still switches tracing on, while the shortened
    // VMTraceOf above must not.
    Call(F_DebugEvent, {Str("VMTraceOnce")});
    EXPECT_TRUE(VM_TraceObjects());
    Call(F_DebugEvent, {Str("VMTraceOff")});
    EXPECT_FALSE(VM_TraceObjects());
    Call(F_DebugEvent, {Str("VMBadRefsIgnore")});
    EXPECT_TRUE(VM_BadRefsIgnore());  // what the interpreter's object reads consult
    Call(F_DebugEvent, {Str("VMBadRefsCrash")});
    EXPECT_FALSE(VM_BadRefsIgnore());
    Call(F_DebugEvent, {Str("MultithreadGCOff")});
    EXPECT_FALSE(GC_State().backgroundSwitch);  // the collector's own switch
    Call(F_DebugEvent, {Str("MultithreadGCOn")});
    EXPECT_TRUE(GC_State().backgroundSwitch);
    Call(F_DebugEvent, {Str("%s%s%n")});  // handed on as data, no effect
    {
        ConsoleCapture capture;
        Call(F_DebugEvent, {Str("DumpMe")});
        // Stops the test here if nothing was printed, since the next line reads the first call.
        ASSERT_FALSE(capture.console.calls.empty());
        EXPECT_NE(capture.console.calls[0].find("Total memory used"), std::string::npos);
    }
}

TEST(DebugBuiltins, RegisteredRunAndRegistryPath) {
    Function_FreeAll();
    DebugFunctions_Register();
    ASSERT_EQ(Function_Count(), 4);
    EXPECT_STREQ(Function_Records()[2].name, "debug_event");
    EXPECT_STREQ(Function_Records()[3].name, "debug_get_callstack");  // the run ends with it
    EXPECT_EQ(Function_Records()[3].argc, 0);
    ConsoleCapture capture;
    CallByName("show_debug_message", {Str("via registry")});
    ASSERT_EQ(capture.console.calls.size(), 1u);
    EXPECT_EQ(capture.console.calls[0], "via registry\n");
    Function_FreeAll();
}
