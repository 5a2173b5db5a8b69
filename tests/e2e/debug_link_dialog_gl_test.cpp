// The runner program in a window on a virtual display, with its debugger link opened by the environment:
// while the game's main thread waits in a modal message box, a connected test client's requests are still
// answered (the link's poll thread serves them) and the game does not go on; once the box is closed the
// game resumes. A stand-in zenity plays the box: it stays open until the test writes close.txt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/debug_client.h"
#include "support/linked_runner.h"
#include "support/process_output.h"

namespace debug_link_dialog {
constexpr const char* kGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = DialogHoldGame
room_order = 0

[CODE tkl_Object_oHold_Step_0]
asm = step.asm

[OBJT oHold]
event = 3 0 tkl_Object_oHold_Step_0

[ROOM rMain]
instance = 10 20 0 100001
)";
// Once the test has its client in, it writes go.txt beside the game; the next step shows a line, a message
// box and a line, and ends the game.
constexpr const char* kStep = R"(push.s "go.txt"
conv.s.v
call.i file_exists argc=1
conv.v.b
bf end
push.s "dialog opens"
conv.s.v
call.i show_debug_message argc=1
popz.v
push.s "held"
conv.s.v
call.i show_message argc=1
popz.v
push.s "dialog closed"
conv.s.v
call.i show_debug_message argc=1
popz.v
call.i game_end argc=0
popz.v
end: push.i 0
popz.i
)";

// A zenity on PATH that keeps its box open until Close, or until the object goes (its folder with it).
struct StandInZenity {
    std::filesystem::path bin =
        std::filesystem::temp_directory_path() / ("qd_link_zenity_" + std::to_string(getpid()));
    StandInZenity() {
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "zenity") << "#!/bin/sh\nwhile [ -d '" << bin.string() << "' ] && [ ! -e '"
                                      << (bin / "close.txt").string() << "' ]; do sleep 0.05; done\nexit 0\n";
        std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    }
    void Close() const { std::ofstream(bin / "close.txt") << "ok"; }
    ~StandInZenity() { std::filesystem::remove_all(bin); }
};

TEST(DebugLinkDialog, AModalMessageBoxLeavesTheLinkAnswering) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const StandInZenity zenity;
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (zenity.bin.string() + ":" + path).c_str(), 1);
    testsupport::LinkedRunner run;
    const bool started = run.Start("debug_link_dialog", {{"game.txt", kGame}, {"step.asm", kStep}}, /*windowed=*/true);
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started) << "the runner wrote no link file or refused its token";
    std::ofstream(run.dir / "go.txt") << "go";
    ASSERT_TRUE(run.WaitForOutput("dialog opens", 60000)) << run.Output();

    // The main thread waits in the box; the link still answers a read of the room's instance.
    testsupport::DebugClient& c = run.client;
    testsupport::DebugReply r;
    ASSERT_TRUE(c.Send(7, testsupport::DebugBytes().U32(1).U32(100001)));
    // The link may send its own packets first (the dialog's tag): the reply is the one of command 7.
    bool replied = false;
    for (int i = 0; i < 8 && !replied; ++i) {
        ASSERT_TRUE(c.Receive(&r)) << "no reply while the message box is open";
        r.at = 8;
        replied = r.U32() == 7;
    }
    ASSERT_TRUE(replied);
    r.at = 12;
    EXPECT_EQ(r.U32(), 1u);       // one id asked
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), 1u);       // found
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), 0u);       // its object, oHold
    EXPECT_EQ(r.F32(), 10.0f);
    EXPECT_EQ(r.F32(), 20.0f);
    EXPECT_EQ(run.Output().find("dialog closed"), std::string::npos) << "the game went on past its message box";

    // Closing the box lets the game go on and end by itself.
    zenity.Close();
    EXPECT_TRUE(run.WaitForOutput("dialog closed", 30000)) << run.Output();
    EXPECT_EQ(run.WaitForExit(30000), 0) << run.Output();
}

}  // namespace debug_link_dialog
