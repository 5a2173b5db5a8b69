// options.ini beside the game file, and the option defaults of the second pass.
#include <gtest/gtest.h>

#include <memory>

#include "core/memory_manager.h"
#include "core/vm_exec.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "runner/options.h"
#include "core/timing.h"

namespace {

// The settings under test live in process-wide state spread over several modules, so each test
// starts by putting all of it back; otherwise the command line parsed in one test would carry over
// into the next.
class OptionsIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        CommandLine_SetSettings(StartupSettings{});
        // A nonzero start, so that the 0 expected from SleepMargin=-4 can only come from the ini
        // file.
        Timing_SetSleepMargin(10);
        DebugOverlay_SetFlags(0);
        VM_SetScriptTrace(false);
        Options_ResetState();
    }
    void Apply(const char* text) {
        std::unique_ptr<OptionsIniSource> ini(OptionsIni_FromText(text));
        ApplyOptionsIni(*ini);
    }
};

TEST_F(OptionsIniTest, WindowsAndDefaultKeys) {
    // The text opens with a UTF-8 byte order mark, which must not hide the first section header,
    // and one key has spaces around its equals sign.
    Apply("\xEF\xBB\xBF[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod = 1\nSleepMargin=-4\n"
          "[DEFAULT]\nOrientLandscape=True\nOrientLandscapeFlipped=False\nOrientPortrait=yes\n"
          "OrientPortraitFlipped=7\nDebug=1\nTrace=0\n");
    EXPECT_EQ(Options_Get().vertexBufferMethod, 2);
    EXPECT_TRUE(Options_Get().alternateSync);
    EXPECT_EQ(Timing_GetSleepMargin(), 0);  // negative reads as 0
    EXPECT_EQ(Options_Get().orientations[0], 1);
    EXPECT_EQ(Options_Get().orientations[1], 0);
    EXPECT_EQ(Options_Get().orientations[2], 0);  // a word is not a number
    // Orientations are stored as 0 or 1, so the 7 reads back as 1.
    EXPECT_EQ(Options_Get().orientations[3], 1);
    EXPECT_EQ(DebugOverlay_Flags(), 2u);  // the overlay's own flags, as -debug sets them
    EXPECT_FALSE(VM_ScriptTrace());
    Apply("[DEFAULT]\nTrace=1\n");
    EXPECT_TRUE(VM_ScriptTrace());  // the interpreter's own switch
    VM_SetScriptTrace(false);
}

TEST_F(OptionsIniTest, CommandLineWinsOverItsKeys) {
    // Parsed before the ini text is applied: the margin stays 6, not 20, and the other two options
    // keep their values against the file's 2 and 1.
    ParseCommandLine("-sleepmargin 6 -multivb -manualvsync");
    Apply("[Windows]\nSleepMargin=20\nVertexBufferMethod=2\nAlternateSyncMethod=1\n");
    EXPECT_EQ(Timing_GetSleepMargin(), 6);
    EXPECT_EQ(Options_Get().vertexBufferMethod, 0);
    EXPECT_FALSE(Options_Get().alternateSync);
}

TEST_F(OptionsIniTest, NumbersReadLeadingDigits) {
    EXPECT_EQ(OptionsIni_ReadInt("12abc"), 12);
    EXPECT_EQ(OptionsIni_ReadInt(" -3"), -3);
    EXPECT_EQ(OptionsIni_ReadInt("abc"), 0);
    EXPECT_EQ(OptionsIni_ReadInt(nullptr), 0);
}

TEST_F(OptionsIniTest, PathBesideTheGameFile) {
    // Either separator ends the folder part, and a bare file name gives a bare options.ini.
    for (auto [game, expect] : {std::pair{"/g/x/data.win", "/g/x/options.ini"},
                                std::pair{"C:\\g\\data.win", "C:\\g\\options.ini"},
                                std::pair{"data.win", "options.ini"}}) {
        char* p = OptionsIni_PathFor(game);
        EXPECT_STREQ(p, expect);
        // The caller owns the returned path and releases it through the memory manager.
        QD_FREE(p);
    }
}

TEST(GameOptionsTest, ResetKeepsAudioBitsAndDrawColour) {
    GameOptions changed;
    // Sets bits 0 to 27, so any bit found clear below was cleared by the reset.
    changed.bits = 0xFFFFFFFu;
    changed.drawColour = 0x11223344u;
    changed.valueA = 1;
    Options_SetGame(changed);
    ResetGameOptions();
    const GameOptions& o = Runner_GameOptions();
    for (int bit : {0, 1, 3, 5, 6, 7, 8, 15, 17, 20, 21, 22}) EXPECT_FALSE(o.Bit(bit)) << bit;
    for (int bit : {2, 4, 9, 10, 11, 12, 13, 14, 16, 18, 23, 24, 25, 26, 27}) EXPECT_TRUE(o.Bit(bit)) << bit;
    EXPECT_EQ(o.drawColour, 0x11223344u);
    EXPECT_EQ(o.valueA, 100);
    EXPECT_EQ(o.valueD, 255);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_TRUE(o.errorDialogs);
}

}  // namespace
