// The debugger holding the game inside running code: a test client on its own thread sets breakpoints,
// follows the stops (the runtime state's current frame: code address and PC) through the three step modes,
// and resumes, while the test's thread runs assembled code whose entries carry a source and a line table.
// Breakpoint conditions decide with the 0.5 threshold; watches evaluate expression blocks made with the
// assembler (debugger strings, fix-ups) and turn an error into "Unable to evaluate" without a dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/code.h"
#include "core/debugger_hooks.h"
#include "core/error_report.h"
#include "core/runner_flags.h"
#include "core/vm_buffer.h"
#include "core/vm_list.h"
#include "core/vm_opcodes.h"
#include "families/debug_link.h"
#include "io/buffer.h"
#include "runner/gen8_header.h"
#include "support/debug_client.h"
#include "support/vm_harness.h"

namespace {
using testsupport::DebugBytes;
using testsupport::DebugClient;
using testsupport::DebugReply;

// Offsets of the instructions that begin each line, and the code's source.
struct Lines {
    std::string source;
    std::vector<VMLineEntry> entries;
};

// The byte offset of instruction n of the code.
int32_t OffsetOf(const CCode* c, int n) {
    int32_t at = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, c->code->code + at, 4);
        at += VM_InstructionSize(w);
    }
    return at;
}

// Gives the code its source and a line table: line k (from 1) starts at instruction starts[k-1].
void GiveLines(CCode* c, Lines& lines, const std::vector<int>& starts) {
    int32_t position = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        lines.entries.push_back(VMLineEntry{OffsetOf(c, starts[k]), position});
        position = int32_t(lines.source.find('\n', size_t(position)) + 1);
    }
    c->sourceCopy = lines.source.c_str();
    c->lineTable = VM_MakeBuffer(reinterpret_cast<uint8_t*>(lines.entries.data()),
                                 int32_t(lines.entries.size() * sizeof(VMLineEntry)), 0, 0);
}

uint64_t AddressOf(const CCode* c, int32_t offset) {
    return uint64_t(reinterpret_cast<uintptr_t>(c->code->code)) + uint64_t(offset);
}

// An expression block: the source, the code, no variable or function fix-ups, the strings, and the
// offsets whose preceding word becomes the push of a debugger string.
DebugBytes Expression(const CCode* c, const std::vector<std::string>& strings = {},
                      const std::vector<uint32_t>& stringPushes = {}) {
    DebugBytes b;
    b.String("expression");
    b.U32(uint32_t(c->code->size));
    b.Raw(std::vector<uint8_t>(c->code->code, c->code->code + c->code->size));
    b.U32(0).U32(0);
    b.U32(uint32_t(strings.size()));
    for (const std::string& s : strings) b.String(s);
    b.U32(uint32_t(stringPushes.size()));
    for (uint32_t o : stringPushes) b.U32(o);
    return b;
}

struct Stop {
    uint64_t address = 0;
    uint32_t pc = 0;
};

class DebugStops : public ::testing::Test {
protected:
    void SetUp() override {
        GeneralHeader_SetNewerMode(true);
        ASSERT_TRUE(Debug_OpenLoopback(&token, &port));
    }
    void TearDown() override {
        DebugLink_ResetState();
        GeneralHeader_SetNewerMode(false);
    }
    // Ticks the link until the condition holds (bounded).
    template <typename F>
    bool TickUntil(F done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Debug_Tick();
            DebugClient::Nap();
        }
        return done();
    }
    // The client's thread logs in, runs `script` and closes; the test's thread ticks the link until the
    // script says it is ready, runs the code, and ticks until the client left.
    template <typename Script>
    void Drive(VMHarness& vm, CCode* code, RValue* result, Script script) {
        std::atomic<bool> ready{false}, done{false};
        std::thread client([&] {
            DebugClient c;
            if (c.Connect(port) && c.ShowToken(token)) script(c, ready);
            ready = true;
            c.Close();
            done = true;
        });
        ASSERT_TRUE(TickUntil([&] { return ready.load(); }));
        runError = vm.Run(code, result);
        ASSERT_TRUE(TickUntil([&] { return done.load(); }));
        client.join();
        TickUntil([] { return !Debug_IsConnected(); });
    }
    std::string token;
    int32_t port = 0;
    std::string runError;
};

// Breakpoints with their conditions (newer mode: a length and the bytes, 0 for none).
DebugBytes Breakpoints(const std::vector<std::pair<uint64_t, DebugBytes>>& points) {
    DebugBytes b;
    b.U32(uint32_t(points.size()));
    for (const auto& [address, condition] : points) {
        b.U64(address).U32(1).U32(uint32_t(condition.bytes.size()));
        b.Raw(condition.bytes);
    }
    return b;
}

// Waits for the game to be held (the runtime state says paused), then gives where it stands.
bool WaitForStop(DebugClient& c, Stop* out) {
    for (int i = 0; i < 2000; ++i) {
        DebugReply r;
        if (!c.Send(11, DebugBytes().S32(0)) || !c.Receive(&r)) return false;
        r.at = 12;
        if (r.U32() == 1) {
            r.U32();
            r.U64();
            out->address = r.U64();
            out->pc = r.U32();
            return !r.failed;
        }
        DebugClient::Nap();
    }
    return false;
}

TEST_F(DebugStops, ABreakpointHoldsTheCodeAndTheThreeStepModesFollowItsLines) {
    VMHarness vm;
    // inner: two lines; the last value is its result.
    // Code entries on the code list (index 0 or more): breakpoints are taken only in the game's code.
    vm.Script("scr_inner", "push.d 2\nconv.d.v\npopz.v\npush.d 5\nconv.d.v\nret.v\n", 1);
    CCode* inner = vm_harness_detail::g_scripts.back()->code;
    CCode* main = vm.Code(
        "push.d 1\nconv.d.v\npopz.v\n"
        "call.i scr_inner argc=0\npopz.v\n"
        "push.d 7\nconv.d.v\nret.v\n",
        "main_code", 0);
    Lines innerLines{"b = 2;\nreturn 5;\n", {}}, mainLines{"a = 1;\nscr_inner();\nreturn 7;\n", {}};
    GiveLines(inner, innerLines, {0, 3});
    GiveLines(main, mainLines, {0, 3, 5});

    std::vector<Stop> stops;
    const std::vector<uint32_t> modes = {1, 0, 1, 2};
    RValue result;
    Drive(vm, main, &result, [&](DebugClient& c, std::atomic<bool>& ready) {
        c.Send(9, Breakpoints({{AddressOf(main, 0), DebugBytes()}}));
        // The breakpoint stands once the link answers a later request.
        DebugReply r;
        c.Send(15, DebugBytes());
        c.Receive(&r);
        ready = true;
        Stop s;
        if (!WaitForStop(c, &s)) return;
        stops.push_back(s);
        for (uint32_t mode : modes) {
            c.Send(6, DebugBytes().U32(mode));
            if (!WaitForStop(c, &s)) return;
            stops.push_back(s);
        }
        c.Send(4, DebugBytes());
    });
    EXPECT_EQ(runError, "");
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.val, 7.0);

    const struct {
        const char* what;
        const CCode* code;
        int32_t offset;
    } expected[] = {
        {"the breakpoint", main, 0},
        {"step over: the next line", main, OffsetOf(main, 3)},
        {"step into: the called script's first line", inner, 0},
        {"step over inside it: its next line", inner, OffsetOf(inner, 3)},
        {"step out: back in the caller, after the call", main, OffsetOf(main, 4)},
    };
    ASSERT_EQ(stops.size(), std::size(expected));
    for (size_t i = 0; i < stops.size(); ++i) {
        EXPECT_EQ(stops[i].address, AddressOf(expected[i].code, 0)) << expected[i].what;
        EXPECT_EQ(stops[i].pc, uint32_t(expected[i].offset)) << expected[i].what;
    }
    // The code is the game's own again, and nothing is held.
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(VM_Step().mode, int32_t(VM_STEP_NONE));
}

TEST_F(DebugStops, AConditionStopsOnlyAboveOneHalf) {
    VMHarness vm;
    CCode* main = vm.Code("push.d 1\nconv.d.v\npopz.v\npush.d 3\nconv.d.v\nret.v\n", "main_code", 0);
    CCode* half = vm.Code("push.d 0.5\nconv.d.v\nret.v\n", "half");
    CCode* more = vm.Code("push.d 0.6\nconv.d.v\nret.v\n", "more");
    for (const auto& [condition, stopsExpected] : {std::pair{half, false}, std::pair{more, true}}) {
        bool stopped = false;
        RValue result;
        Drive(vm, main, &result, [&](DebugClient& c, std::atomic<bool>& ready) {
            c.Send(9, Breakpoints({{AddressOf(main, OffsetOf(main, 3)), Expression(condition)}}));
            DebugReply r;
            c.Send(15, DebugBytes());
            c.Receive(&r);
            ready = true;
            if (!stopsExpected) return;
            Stop s;
            stopped = WaitForStop(c, &s) && s.pc == uint32_t(OffsetOf(main, 3));
            c.Send(4, DebugBytes());
        });
        EXPECT_EQ(result.val, 3.0) << condition->name;
        // A condition that does not stop lets the code run to its end with the client gone.
        EXPECT_EQ(stopped, stopsExpected) << condition->name;
        EXPECT_FALSE(Debug_IsPaused());
    }
}

// Watches answered in process: the generic reply of command 10.
class DebugWatches : public ::testing::Test {
protected:
    void TearDown() override { DebugLink_ResetState(); }
    DebugReply Watch(const std::vector<DebugBytes>& blocks) {
        DebugBytes body;
        body.U32(uint32_t(blocks.size()));
        for (size_t i = 0; i < blocks.size(); ++i) body.U32(uint32_t(100 + i)).Raw(blocks[i].bytes);
        DebugBytes request;
        request.U32(kNetDebuggerMark).U32(44).U32(uint32_t(16 + body.bytes.size())).U32(10).Raw(body.bytes);
        ProcessDebugPacket(nullptr, &reply, request.bytes.data(), request.bytes.size());
        DebugReply r;
        r.bytes.assign(reply.Data(), reply.Data() + reply.Position());
        r.at = 12;
        return r;
    }
    IBuffer reply{64, eBuffer_Grow, 1};
};

TEST_F(DebugWatches, ValuesStringsAndErrors) {
    VMHarness vm;
    CCode* number = vm.Code("push.d 0.6\nconv.d.v\nret.v\n", "number");
    // push.s is rewritten into the push of the expression's own string 0 (its operand).
    CCode* text = vm.Code("push.s \"ignored\"\nconv.s.v\nret.v\n", "text");
    int32_t operand;
    std::memcpy(&operand, text->code->code + 4, 4);
    std::vector<std::string> strings(size_t(operand) + 1, "");
    strings.back() = "from the debugger";
    CCode* raises = vm.Code("push.i 1\npush.i 0\ndiv.i.i\nret.i\n", "raises");
    // A loop without end stops after its budget of branches instead of holding the game.
    CCode* loops = vm.Code("top: b top\npush.d 1\nconv.d.v\nret.v\n", "loops");

    int dialogs = 0;
    static int* s_dialogs = nullptr;
    s_dialogs = &dialogs;
    ErrorHooks hooks = Error_GetHooks();
    hooks.showDialog = [](const char*, bool) {
        ++*s_dialogs;
        return false;
    };
    Error_SetHooks(hooks);
    Runner_SetHeadless(false);
    const DebugBytes outside = Expression(number, {"s"}, {9999});  // a string fix-up past the code
    DebugBytes cutCode;  // claims more code than the request holds (the last: nothing after it is read)
    cutCode.String("cut").U32(4000).U32(0);

    DebugReply r =
        Watch({Expression(number), Expression(text, strings, {4}), Expression(raises), Expression(loops), outside, cutCode});
    Runner_SetHeadless(true);
    hooks.showDialog = nullptr;
    Error_SetHooks(hooks);

    ASSERT_EQ(r.U32(), 6u);
    EXPECT_EQ(r.U32(), 100u);
    EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
    EXPECT_EQ(r.F64(), 0.6);
    EXPECT_EQ(r.U32(), 101u);
    EXPECT_EQ(r.U32(), uint32_t(VALUE_STRING));
    EXPECT_EQ(r.String(), "from the debugger");
    for (uint32_t id = 102; id <= 105; ++id) {
        EXPECT_EQ(r.U32(), id);
        EXPECT_EQ(r.U32(), uint32_t(VALUE_STRING)) << id;
        EXPECT_EQ(r.String(), "Unable to evaluate") << id;
    }
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(Error_CaptureMode());
    // Outside an evaluation the push of a debugger string finds no table.
    EXPECT_EQ(VM_DebuggerString(operand), nullptr);
}

}  // namespace
