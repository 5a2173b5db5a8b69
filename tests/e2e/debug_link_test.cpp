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
#include <utility>
#include <vector>

#include "bytecode/lib/bytecode_asm.h"
#include "support/debug_client.h"
#include "support/linked_runner.h"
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

void SkipCodeBlock(testsupport::DebugReply& r) {
    const uint32_t n = r.U32();
    r.Take((n + 3) / 4 * 4);
}

TEST(DebugLinkRun, AClientReadsTheRunningGameThroughTheLink) {
    testsupport::LinkedRunner run;
    ASSERT_TRUE(run.Start("debug_link_run", {{"game.txt", kLinkGame}, {"one.asm", kLinkOne}, {"create.asm", kLinkCreate}}))
        << "the runner wrote no link file or refused its token";
    testsupport::DebugClient& c = run.client;
    // The token is its owner's alone: the link file was made readable by the owner only.
    EXPECT_EQ(fs::status(run.dir / "link.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);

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
    run.WaitForOutput("Killing debug server\n", 30000);
    const std::string out = run.Stop();
    const char* lines[] = {"Debugger connected\n", "Got Debugger quit command\n", "Debugger disconnected\n",
                           "Killing debug server\n"};
    size_t at = 0;
    for (const char* l : lines) {
        const size_t found = out.find(l, at);
        EXPECT_NE(found, std::string::npos) << l << " in\n" << out;
        if (found != std::string::npos) at = found;
    }
}

constexpr const char* kStopGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = DebugStopGame
room_order = 0

[CODE tkl_Object_oCounter_Create_0]
asm = create.asm
[CODE tkl_Object_oCounter_Step_0]
asm = step.asm

[OBJT oCounter]
event = 0 0 tkl_Object_oCounter_Create_0
event = 3 0 tkl_Object_oCounter_Step_0

[ROOM rMain]
instance = 0 0 0 100001
)";
constexpr const char* kStopCreate = "push.d 0\nconv.d.v\npop.v.v $n$ scope=global\n";
// global.n += 1, every step.
constexpr const char* kStopStep = "push.v $n$ scope=global\npush.d 1\nadd.d.v\npop.v.v $n$ scope=global\n";

// An expression block of assembled code; `global` names the global read by the code's first instruction.
testsupport::DebugBytes Expression(const std::string& code, const char* global = nullptr) {
    bytecode::SymbolTables tables;
    bytecode::AssembledCode a;
    std::string error;
    EXPECT_TRUE(bytecode::Assemble(".code watch\n" + code, tables, a, &error)) << error;
    testsupport::DebugBytes b;
    b.String(code).U32(uint32_t(a.bytes.size())).Raw(a.bytes);
    if (global) {
        b.U32(1).String(global).U32(1).U32(0).U32(0);  // kind 0 (global), the instruction at offset 0
    } else {
        b.U32(0);
    }
    return b.U32(0).U32(0).U32(0);
}

// The Step event's bytecode address, from the structure packet's object section.
uint64_t StepEventAddress(testsupport::DebugClient& c) {
    testsupport::DebugReply r;
    if (!c.Send(2, testsupport::DebugBytes()) || !c.Receive(&r)) return 0;
    r.at = 28;  // past {mark, size, command}, the two words, the version, the platform and the tag
    const uint32_t codes = r.U32();
    for (uint32_t i = 0; i < codes; ++i) {
        r.U32();
        r.String();
        SkipCodeBlock(r);
    }
    r.U32();  // OBJ_
    r.U32();  // one object
    r.U32();
    r.Take(20);
    r.String();
    for (int type = 0; type < 15; ++type) {
        const uint32_t events = r.U32();
        for (uint32_t e = 0; e < events; ++e) {
            r.U32();
            r.U32();
            const uint64_t address = r.U64();
            r.String();
            if (type == 3 && !r.failed) return address;
        }
    }
    return 0;
}

// The frame status's paused word.
bool Paused(testsupport::DebugClient& c) {
    testsupport::DebugReply r;
    if (!c.Send(1, testsupport::DebugBytes().U32(0).S32(0)) || !c.Receive(&r)) return false;
    r.at = 12;
    return r.U32() == 1;
}

// global.n through a watch whose variable is fixed up by name; -1 when it is not a number.
double Counter(testsupport::DebugClient& c) {
    testsupport::DebugReply r;
    if (!c.Send(10, testsupport::DebugBytes().U32(1).U32(7).Raw(Expression("push.v $n$ scope=global\nret.v\n", "n").bytes)) ||
        !c.Receive(&r))
        return -1;
    r.at = 12;
    if (r.U32() != 1 || r.U32() != 7 || r.U32() != 0) return -1;
    return r.F64();
}

testsupport::DebugBytes Breakpoint(uint64_t address, bool set, const testsupport::DebugBytes& condition = {}) {
    return testsupport::DebugBytes().U32(1).U64(address).U32(set ? 1 : 0).U32(uint32_t(condition.bytes.size())).Raw(condition.bytes);
}

TEST(DebugLinkRun, ABreakpointHoldsTheGameAndItsConditionDecides) {
    testsupport::LinkedRunner run;
    ASSERT_TRUE(run.Start("debug_link_stop", {{"game.txt", kStopGame}, {"create.asm", kStopCreate}, {"step.asm", kStopStep}}));
    testsupport::DebugClient& c = run.client;
    const uint64_t step = StepEventAddress(c);
    ASSERT_NE(step, 0u);

    // A plain breakpoint at the event's first instruction holds the game there.
    ASSERT_TRUE(c.Send(9, Breakpoint(step, true)));
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) held = Paused(c);
    ASSERT_TRUE(held);
    testsupport::DebugReply r;
    ASSERT_TRUE(c.Send(11, testsupport::DebugBytes().S32(0)));
    ASSERT_TRUE(c.Receive(&r));
    r.at = 12;
    EXPECT_EQ(r.U32(), 1u);
    r.U32();
    r.U64();
    EXPECT_EQ(r.U64(), step);  // the running code and its PC
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 100001u);  // self
    const double heldAt = Counter(c);
    ASSERT_GE(heldAt, 0.0);
    testsupport::SleepMs(100);
    EXPECT_EQ(Counter(c), heldAt) << "the held game ran on";

    // Cleared and resumed: the game runs on.
    ASSERT_TRUE(c.Send(9, Breakpoint(step, false)));
    ASSERT_TRUE(c.Send(4, testsupport::DebugBytes()));
    double now = heldAt;
    for (int i = 0; i < 500 && now < heldAt + 3; ++i) now = Counter(c);
    EXPECT_GE(now, heldAt + 3);
    EXPECT_FALSE(Paused(c));

    // A condition giving 0.5 lets every step pass; 0.6 holds the game.
    ASSERT_TRUE(c.Send(9, Breakpoint(step, true, Expression("push.d 0.5\nconv.d.v\nret.v\n"))));
    const double before = Counter(c);
    for (int i = 0; i < 500 && now < before + 3; ++i) now = Counter(c);
    EXPECT_GE(now, before + 3) << "a condition of 0.5 stopped the game";
    EXPECT_FALSE(Paused(c));
    ASSERT_TRUE(c.Send(9, Breakpoint(step, true, Expression("push.d 0.6\nconv.d.v\nret.v\n"))));
    held = false;
    for (int i = 0; i < 500 && !held; ++i) held = Paused(c);
    EXPECT_TRUE(held) << "a condition of 0.6 did not stop the game";

    ASSERT_TRUE(c.Send(9, Breakpoint(step, false)));
    ASSERT_TRUE(c.Send(4, testsupport::DebugBytes()));
    EXPECT_FALSE(Paused(c));
    c.Close();
    const std::string out = run.Stop();
    EXPECT_NE(out.find("Debugger connected\n"), std::string::npos) << out;
}

constexpr const char* kHoldGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = DebugHoldGame
room_order = 0

[TPAG]
item = 0 0 16 16 0 0 16 16 16 16 0

[SPRT sBox]
layout = plain
size = 16 16
bbox = 0 0 15 15
frame = 0

[CODE tkl_Object_oFar_Create_0]
asm = create.asm
[CODE tkl_Object_oFar_Step_0]
asm = step.asm

[OBJT oFar]
sprite = 0
event = 0 0 tkl_Object_oFar_Create_0
event = 3 0 tkl_Object_oFar_Step_0

[OBJT oUnder]
sprite = 0

[ROOM rMain]
instance = 100 100 0 100001
instance = 0 0 1 100002
)";
// global.l = ds_list_create(); ds_list_add(global.l, 1)
constexpr const char* kHoldCreate = R"(call.i ds_list_create argc=0
pop.v.v $l$ scope=global
push.d 1
conv.d.v
push.v $l$ scope=global
call.i ds_list_add argc=2
popz.v
)";
// global.q = 10 div ds_list_find_value(global.l, 0), every step: an error once the list holds 0.
constexpr const char* kHoldStep = R"(push.d 10
conv.d.v
push.d 0
conv.d.v
push.v $l$ scope=global
call.i ds_list_find_value argc=2
rem.v.v
pop.v.v $q$ scope=global
)";

// The picked instance (command 15).
int32_t Picked(testsupport::DebugClient& c) {
    testsupport::DebugReply r;
    if (!c.Send(15, testsupport::DebugBytes()) || !c.Receive(&r)) return -2;
    r.at = 12;
    return r.S32();
}

TEST(DebugLinkRun, TheHeldGamePicksUnderTheMouseAndARuntimeErrorWaitsForTheDebugger) {
    testsupport::LinkedRunner run;
    ASSERT_TRUE(run.Start("debug_link_hold", {{"game.txt", kHoldGame}, {"create.asm", kHoldCreate}, {"step.asm", kHoldStep}}));
    testsupport::DebugClient& c = run.client;

    // Running, nothing is picked; held, the instance under the mouse (the room's origin without a
    // window) is, not the one before it in the list.
    EXPECT_EQ(Picked(c), -1);
    ASSERT_TRUE(c.Send(3, testsupport::DebugBytes()));
    int32_t picked = -1;
    for (int i = 0; i < 500 && picked != 100002; ++i) picked = Picked(c);
    EXPECT_EQ(picked, 100002);
    ASSERT_TRUE(c.Send(4, testsupport::DebugBytes()));
    for (int i = 0; i < 500 && Paused(c); ++i) testsupport::SleepMs(1);
    ASSERT_FALSE(Paused(c));

    // The list's 0 makes the Step event divide by zero: the fatal error holds the game for the debugger,
    // which reads its text once, and the game ends only after it resumes.
    testsupport::DebugReply r;
    ASSERT_TRUE(c.Send(17, testsupport::DebugBytes().U32(0).U32(0).U32(0).U32(0).U32(0).F64(0.0)));
    ASSERT_TRUE(c.Receive(&r));
    r.at = 12;
    ASSERT_EQ(r.U32(), 1u) << "the list value was not set";
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) held = Paused(c);
    ASSERT_TRUE(held) << "the error did not hold the game";
    EXPECT_EQ(run.WaitForExit(200), -1) << "the game ended while held";
    auto pending = [&] {
        testsupport::DebugReply s;
        if (!c.Send(11, testsupport::DebugBytes().S32(0)) || !c.Receive(&s)) return std::string("<no reply>");
        // The pending message is the reply's last string.
        const std::string bytes(s.bytes.begin(), s.bytes.end());
        const size_t end = bytes.size() - 1;
        const size_t start = bytes.rfind('\0', end - 1);
        return start == std::string::npos ? std::string() : bytes.substr(start + 1, end - start - 1);
    };
    EXPECT_NE(pending().find("DoRem :: Divide by zero"), std::string::npos);
    EXPECT_EQ(pending().find("Divide by zero"), std::string::npos) << "the message was sent twice";
    ASSERT_TRUE(c.Send(4, testsupport::DebugBytes()));
    EXPECT_EQ(run.WaitForExit(20000), 255);
    const std::string out = run.Stop();
    EXPECT_NE(out.find("ERROR!!! :: "), std::string::npos) << out;
    EXPECT_NE(out.find("DoRem :: Divide by zero"), std::string::npos) << out;
}

}  // namespace
