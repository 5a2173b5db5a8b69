// Tokenizer, option table, relaunch vector and the '@' unpacking of the working folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/code.h"
#include "core/script_object.h"
#include "core/vm_exec.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "core/timing.h"
#include "runner/unpack_at.h"

namespace fs = std::filesystem;

namespace {

// Copies the parser's global list into a vector, so that a test compares number, order and text of
// the tokens in one step.
std::vector<std::string> Params() {
    std::vector<std::string> out;
    for (int i = 0; i < ParameterList_Count(); ++i) out.push_back(ParameterList_Get(i));
    return out;
}

class CommandLineTest : public ::testing::Test {
protected:
    // The parser keeps its settings, game path and relaunch request in process-wide state. Without
    // this reset a game path or switch left by one test would change what the next one parses.
    void SetUp() override {
        CommandLine_SetSettings(StartupSettings{});
        Runner_SetGameFilePath("");
        CommandLine_RequestRelaunch({});
        Runner_SetLaunchedByPlayer(false);
    }
};

TEST_F(CommandLineTest, TokensQuotesAndBlanks) {
    // Quotes group blanks but do not end a token: a"b c"d is the single token ab cd. An empty pair
    // of quotes yields an empty token, while empty text yields none. Bytes above 0x7F pass through
    // unchanged.
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"runner -game \"my game.win\" -debug", {"runner", "-game", "my game.win", "-debug"}},
        {"a\"b c\"d", {"ab cd"}},
        {"  \t x   y  \t ", {"x", "y"}},
        {"\"\" z", {"", "z"}},
        {"caf\xC3\xA9 \xE2\x82\xAC", {"caf\xC3\xA9", "\xE2\x82\xAC"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseCommandLine(c.text);
        EXPECT_EQ(Params(), c.tokens);
    }
    // An index outside the list, negative or too large, gives empty text and not null.
    EXPECT_STREQ(ParameterList_Get(-1), "");
    EXPECT_STREQ(ParameterList_Get(99), "");
}

TEST_F(CommandLineTest, NextTokenReturnsPositionAfterIt) {
    ParameterList_Clear();
    const char* text = "ab  cd ";
    // In "ab  cd " the first token ends at 2. The second call skips two blanks and ends at 6, and
    // the third finds one blank, returns 7 and adds nothing, so the count stays at two.
    size_t p = NextCommandLineToken(0, text);
    EXPECT_EQ(p, 2u);
    EXPECT_STREQ(CommandLine_Token(), "ab");
    p = NextCommandLineToken(p, text);
    EXPECT_EQ(p, 6u);
    p = NextCommandLineToken(p, text);
    EXPECT_EQ(p, 7u);  // only blanks were left
    EXPECT_EQ(ParameterList_Count(), 2);
}

TEST_F(CommandLineTest, LongTokensAreCutAndTheListKeepsAHundred) {
    // One token of 5000 characters and 150 short ones make 151, more than the list takes. The long
    // one keeps one character less than the buffer size, which leaves room for the terminating
    // zero.
    std::string text(5000, 'x');
    for (int i = 0; i < 150; ++i) text += " t";
    ParseCommandLine(text.c_str());
    ASSERT_EQ(ParameterList_Count(), kMaxParameters);
    EXPECT_EQ(strlen(ParameterList_Get(0)), size_t(kTokenBufferSize - 1));
}

// The order of the switches decides: -debug in front of -game sets overlay flag 2, behind it the
// switch has no effect on the flags.
TEST_F(CommandLineTest, DebugCountsOnlyBeforeAGameIsKnown) {
    ParseCommandLine("-debug -game a.win");
    EXPECT_EQ(DebugOverlay_Flags(), 2u);
    EXPECT_EQ(Runner_GameFilePath(), "a.win");
    // Settings and path of the first parse are dropped, so that the second one also starts with no
    // game known and differs in the order of its switches alone.
    CommandLine_SetSettings(StartupSettings{});
    Runner_SetGameFilePath("");
    DebugOverlay_SetFlags(2);  // the overlay's start value: every parse clears it
    ParseCommandLine("-game a.win -debug");
    EXPECT_EQ(DebugOverlay_Flags(), 0u);
    EXPECT_FALSE(Runner_StartupSettings().physicsAssertErrors);
}

TEST_F(CommandLineTest, SwitchesReachTheirOwners) {
    // Trace switches belong to the interpreter and keep what an earlier run gave them; code
    // execution is switched on again by every parse.
    VM_SetScriptTrace(false);
    VM_SetTraceObjects(false);
    ParseCommandLine("-trace -vmtrace -oldexec");
    EXPECT_TRUE(VM_ScriptTrace());
    EXPECT_TRUE(VM_TraceObjects());
    EXPECT_FALSE(Code_ExecutionEnabled());
    ParseCommandLine("-headless");
    EXPECT_TRUE(VM_ScriptTrace());
    EXPECT_TRUE(Code_ExecutionEnabled());
    // A relaunch starts a fresh interpreter and parses only "-game ...": the switches come back.
    VM_SetScriptTrace(false);
    VM_SetTraceObjects(false);
    ParseCommandLineArgs({"-game", "next.win"});
    EXPECT_TRUE(VM_ScriptTrace());
    EXPECT_TRUE(VM_TraceObjects());
    // Fresh settings forget the remembered -trace and -vmtrace; otherwise the next parse would
    // switch both on again.
    CommandLine_SetSettings(StartupSettings{});
    VM_SetScriptTrace(false);
    VM_SetTraceObjects(false);
    ParseCommandLine("-sleepmargin -5");
    EXPECT_EQ(Timing_GetSleepMargin(), 0);  // a negative margin would lengthen every sleep
    // The margin belongs to the whole process, so the test leaves a usual value behind instead of
    // 0.
    Timing_SetSleepMargin(10);
}

TEST_F(CommandLineTest, OptionTableAndUnknownTokens) {
    // Mixes switches with no argument, with one and with two (-profiledump takes a file and a
    // number). The unknown -bogus must not disturb its neighbours, and -exit stands last so that
    // its argument is missing.
    ParseCommandLine("prog -headless -output out.txt -noaudio -audiodebug -bogus -sleepmargin 3 "
                     "-profiledump prof.txt 20 -novb tkplayer://args/here/ -inawindow -steam -exit");
    // A reference to the live settings, which is why the checks after the second parse see the new
    // values without fetching them again.
    const StartupSettings& s = Runner_StartupSettings();
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.outputFile, "out.txt");
    EXPECT_FALSE(s.audio);
    EXPECT_EQ(DebugOverlay_Flags(), 0x10u);
    EXPECT_TRUE(s.sleepMarginGiven);
    EXPECT_EQ(Timing_GetSleepMargin(), 3);
    EXPECT_EQ(s.profileDumpFile, "prof.txt");
    EXPECT_EQ(s.profileDumpSeconds, 20);
    EXPECT_EQ(s.vertexBufferMethod, 2);
    EXPECT_EQ(s.launchArgs, "args/here");
    EXPECT_TRUE(s.inAWindow);
    EXPECT_TRUE(s.steam);
    EXPECT_TRUE(s.hasExitGame);  // a missing argument reads as empty text
    EXPECT_EQ(s.exitGame, "");
    // Counting from prog at 0, with out.txt taking place 3, the unknown switch is token 6: it is
    // ignored as an option yet stays in the parameter list.
    EXPECT_EQ(Params()[6], "-bogus");
    // The next parse resets the per-run settings and keeps the others.
    ParseCommandLine("x");
    EXPECT_TRUE(s.audio);
    EXPECT_FALSE(s.inAWindow);
    EXPECT_TRUE(s.headless);
}

TEST_F(CommandLineTest, RelaunchPassesTheGamePathAsOneArgument) {
    // The path holds a blank, quotes and the text of a switch. It survives because the relaunch
    // hands over a vector of arguments, which is not split into tokens again.
    CommandLine_RequestRelaunch({"/games/odd \"name\" -debug.win", "/games/first.win", ""});
    std::vector<std::string> next;
    ASSERT_TRUE(BuildRelaunchCommandLine(&next));
    // The second path of the request travels as -exit, telling the launched game where to return
    // when it ends.
    EXPECT_EQ(next, (std::vector<std::string>{"-game", "/games/odd \"name\" -debug.win", "-exit", "/games/first.win"}));
    EXPECT_TRUE(Runner_LaunchedByPlayer());
    ParseCommandLineArgs(next);
    EXPECT_EQ(Runner_GameFilePath(), "/games/odd \"name\" -debug.win");
    EXPECT_EQ(Params()[0], "-game");
    EXPECT_EQ(Runner_StartupSettings().exitGame, "/games/first.win");
    // The launched game ends: the next run goes back to the first game.
    ASSERT_TRUE(BuildRelaunchCommandLine(&next));
    EXPECT_EQ(next, (std::vector<std::string>{"-game", "/games/first.win"}));
    EXPECT_FALSE(Runner_LaunchedByPlayer());
    ParseCommandLineArgs(next);
    // The last parse had no -exit, so there is no game to go back to. The call then returns false
    // and also empties the vector, which still held the previous arguments.
    EXPECT_FALSE(BuildRelaunchCommandLine(&next));
    EXPECT_TRUE(next.empty());
}

TEST_F(CommandLineTest, PathsOfProgramGameAndSaveArea) {
    EXPECT_FALSE(GetProgramPath().empty());
    EXPECT_EQ(GetProgramPath()[0], '/');
    EXPECT_EQ(DefaultGameFilePath(), "");  // no data.win beside the test program
    EXPECT_EQ(MakeAbsolutePath("/a/b/../c.win"), "/a/c.win");
    EXPECT_EQ(MakeAbsolutePath("x.win")[0], '/');
    Runner_SetGameFilePath("/games/one/game.win");
    EXPECT_EQ(GetGameFolder(), "/games/one/");
    setenv("XDG_DATA_HOME", "/tmp/xdgdata", 1);
    // Drops the save folder worked out earlier, so that the variable set above takes effect.
    SavePrePend_Reset();
    EXPECT_EQ(GetSavePrePend("MyGame", false), "/tmp/xdgdata/MyGame/");
    SavePrePend_Reset();
    // A game name that would climb out of the data folder gives an empty path, as an empty name
    // does.
    EXPECT_EQ(GetSavePrePend("../escape", false), "");
    EXPECT_EQ(GetSavePrePend("", false), "");
    SavePrePend_Reset();
}

class UnpackAtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. The folder is removed
        // first in case an earlier process with the same id left one behind.
        root_ = fs::path(::testing::TempDir()) / ("unpack_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        dir_ = root_ / "work";
    }
    void TearDown() override { fs::remove_all(root_); }
    void Touch(const fs::path& p, const char* text = "x") { std::ofstream(p) << text; }
    // dir_ lies one level below root_, so a file that escaped through ".." would land in root_,
    // where the test can look for it and TearDown removes it.
    fs::path root_, dir_;
};

TEST_F(UnpackAtTest, MovesIntoCreatedFolders) {
    Touch(dir_ / "a@b@c.txt");
    Touch(dir_ / "plain.txt");
    EXPECT_EQ(UnpackAtSignPaths(dir_.c_str()), 1);
    EXPECT_TRUE(fs::exists(dir_ / "a" / "b" / "c.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "a@b@c.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "plain.txt"));
}

TEST_F(UnpackAtTest, NeverLeavesTheFolderOrReplacesAFile) {
    // Taken as paths, these names contain a parent or current folder, an empty part at the front,
    // middle or end, or a backslash. Each must stay where it is.
    for (const char* n : {"..@evil.txt", ".@x.txt", "a@@b.txt", "@lead.txt", "trail@", "q\\w@e.txt"}) Touch(dir_ / n);
    fs::create_directories(root_ / "outside");
    fs::create_symlink(root_ / "outside", dir_ / "link");
    Touch(dir_ / "link@f.txt");
    fs::create_directories(dir_ / "keep");
    Touch(dir_ / "keep" / "g.txt", "old");
    Touch(dir_ / "keep@g.txt", "new");
    Touch(dir_ / ".hidden@h.txt");
    Touch(dir_ / "ro@r.txt");
    // Without write permission the file is left alone. Root passes that check, so under root this
    // one file moves and the expected count is 1 instead of 0.
    chmod((dir_ / "ro@r.txt").c_str(), 0444);
    const bool root = geteuid() == 0;  // root may write read-only files anyway
    const int moved = UnpackAtSignPaths(dir_.c_str());
    EXPECT_EQ(moved, root ? 1 : 0);
    EXPECT_TRUE(fs::is_empty(root_ / "outside"));
    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
    for (const char* n : {"..@evil.txt", ".@x.txt", "a@@b.txt", "@lead.txt", "trail@", "link@f.txt", "keep@g.txt",
                          ".hidden@h.txt"})
        EXPECT_TRUE(fs::exists(dir_ / n)) << n;
    std::ifstream in(dir_ / "keep" / "g.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

}  // namespace
