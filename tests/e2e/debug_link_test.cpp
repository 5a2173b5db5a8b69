// The runner program with its debugger link opened by the environment (QD_DEBUG_LINK names the file that
// receives "PORT TOKEN"): a test client on the loopback address shows the token, reads the game's
// structure, an instance and a list, holds the game, and quits the link; the runner's output says so.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/debug_client.h"
#include "support/process_output.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kLinkGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = DebugLinkGame
room_order = 0 1

[SCPT]
script = scr_one scr_one
script = -

[CODE scr_one]
asm = one.asm
[CODE tkl_Object_oProbe_Create_0]
asm = create.asm
[CODE tkl_Room_rSecond_Create]
asm = one.asm

[OBJT oEmpty]

[OBJT oProbe]
event = 0 0 tkl_Object_oProbe_Create_0

[ROOM rMain]
instance = 10 20 1 100001

[ROOM rSecond]
creation_code = tkl_Room_rSecond_Create
)";
constexpr const char* kLinkOne = "push.d 1\nconv.d.v\nret.v\n";
// global.l = ds_list_create(); ds_list_add(global.l, 5)
constexpr const char* kLinkCreate = R"(call.i ds_list_create argc=0
pop.v.v $l$ scope=global
push.d 5
conv.d.v
push.v $l$ scope=global
call.i ds_list_add argc=2
popz.v
)";

void WriteLinkFile(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

std::string ReadLinkFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int WaitForRunner(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
}

void SkipCodeBlock(testsupport::DebugReply& r) {
    const uint32_t n = r.U32();
    r.Take((n + 3) / 4 * 4);
}

TEST(DebugLinkRun, AClientReadsTheRunningGameThroughTheLink) {
    const fs::path dir = fs::path(QD_BINARY_DIR) / "e2e" / "debug_link_run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteLinkFile(dir / "game.txt", kLinkGame);
    WriteLinkFile(dir / "one.asm", kLinkOne);
    WriteLinkFile(dir / "create.asm", kLinkCreate);
    const pid_t packer = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, dir);
    ASSERT_NE(packer, 0);
    ASSERT_EQ(WaitForRunner(packer), 0);

    const fs::path link = dir / "link.txt";
    setenv("QD_DEBUG_LINK", link.c_str(), 1);
    const pid_t runner = testsupport::SpawnAsUsersDo(
        {QD_BINARY_DIR "/runner", "-headless", "-game", "game.win", "-output", "out.txt"}, dir);
    unsetenv("QD_DEBUG_LINK");
    ASSERT_NE(runner, 0);
    struct Ender {
        pid_t pid;
        ~Ender() {
            if (pid) {
                kill(pid, SIGKILL);
                WaitForRunner(pid);
            }
        }
    } ender{runner};

    int port = 0;
    std::string token;
    for (int i = 0; i < 3000 && token.empty(); ++i) {
        std::istringstream in(ReadLinkFile(link));
        in >> port >> token;
        if (token.empty()) testsupport::SleepMs(10);
    }
    ASSERT_FALSE(token.empty()) << "the runner wrote no link file";

    testsupport::DebugClient c;
    ASSERT_TRUE(c.Connect(port));
    ASSERT_TRUE(c.ShowToken(token));

    // The structure.
    ASSERT_TRUE(c.Send(2, testsupport::DebugBytes()));
    testsupport::DebugReply r;
    ASSERT_TRUE(c.Receive(&r));
    ASSERT_GE(r.bytes.size(), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + 12), 4), "_REV");
    r.at = 8;
    EXPECT_EQ(r.U32(), 2u);
    r.U32();
    EXPECT_EQ(r.U32(), 9u);  // report version
    EXPECT_EQ(r.U32(), 6u);  // Linux
    EXPECT_EQ(r.U32(), 0x434F4445u);
    const uint32_t codes = r.U32();
    EXPECT_EQ(codes, 3u);
    for (uint32_t i = 0; i < codes; ++i) {
        r.U32();
        r.String();
        SkipCodeBlock(r);
    }
    EXPECT_EQ(r.U32(), 0x4F424A5Fu);
    EXPECT_EQ(r.U32(), 2u);
    // oEmpty: index 0, six fields, its name, then 15 zero counts.
    EXPECT_EQ(r.U32(), 0u);
    r.Take(20);
    EXPECT_EQ(r.String(), "oEmpty");
    for (int t = 0; t < 15; ++t) EXPECT_EQ(r.U32(), 0u) << t;
    EXPECT_EQ(r.U32(), 1u);
    r.Take(20);
    EXPECT_EQ(r.String(), "oProbe");
    EXPECT_EQ(r.U32(), 1u);  // one Create event
    EXPECT_EQ(r.U32(), 0u);
    r.U32();
    r.U64();
    EXPECT_EQ(r.String(), "tkl_Object_oProbe_Create_0");
    for (int t = 1; t < 15; ++t) EXPECT_EQ(r.U32(), 0u) << t;
    EXPECT_EQ(r.U32(), 0x53435254u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_NE(r.S32(), -1);
    r.U64();
    r.U64();
    EXPECT_EQ(r.String(), "scr_one");
    // The absent script: code index -1, then its name alone (as script_get_name gives it).
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.String(), "<undefined>");
    EXPECT_EQ(r.U32(), 0x46554E43u);
    const uint32_t functions = r.U32();
    EXPECT_GT(functions, 100u);
    for (uint32_t i = 0; i < functions; ++i) r.String();
    for (int table = 0; table < 2; ++table) {
        const uint32_t n = r.U32();
        for (uint32_t i = 0; i < n; ++i) {
            r.S32();
            r.String();
        }
    }
    const uint32_t localTables = r.U32();
    for (uint32_t i = 0; i < localTables; ++i) {
        r.String();
        const uint32_t m = r.U32();
        for (uint32_t j = 0; j < m; ++j) {
            r.S32();
            r.String();
        }
    }
    EXPECT_EQ(r.U32(), 0x43434F44u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.String(), "rMain");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no creation code
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.String(), "rSecond");
    EXPECT_NE(r.S32(), -1);
    r.U64();
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x544D4C4Eu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.Left(), 0u);

    // The instance of the room and the list its Create event made.
    ASSERT_TRUE(c.Send(7, testsupport::DebugBytes().U32(1).U32(100001)));
    ASSERT_TRUE(c.Receive(&r));
    r.at = 12;
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.F32(), 10.0f);
    EXPECT_EQ(r.F32(), 20.0f);
    ASSERT_TRUE(c.Send(13, testsupport::DebugBytes().U32(1).U32(0).U32(0).S32(0)));
    ASSERT_TRUE(c.Receive(&r));
    r.at = 12 + 16;
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F64(), 5.0);

    // Held: the frame status says so.
    ASSERT_TRUE(c.Send(3, testsupport::DebugBytes()));
    ASSERT_TRUE(c.Send(1, testsupport::DebugBytes().U32(5).S32(0)));
    ASSERT_TRUE(c.Receive(&r));
    r.at = 12;
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 5u);

    ASSERT_TRUE(c.Send(20, testsupport::DebugBytes()));
    ASSERT_TRUE(c.Send(4, testsupport::DebugBytes()));
    c.Close();
    std::string out;
    for (int i = 0; i < 3000; ++i) {
        out = ReadLinkFile(dir / "out.txt");
        if (out.find("Killing debug server\n") != std::string::npos) break;
        testsupport::SleepMs(10);
    }
    kill(runner, SIGTERM);
    WaitForRunner(runner);
    ender.pid = 0;
    out = ReadLinkFile(dir / "out.txt");
    const char* lines[] = {"Debugger connected\n", "Got Debugger quit command\n", "Debugger disconnected\n",
                           "Killing debug server\n"};
    size_t at = 0;
    for (const char* l : lines) {
        const size_t found = out.find(l, at);
        EXPECT_NE(found, std::string::npos) << l << " in\n" << out;
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
