// The profiler: its call tree under markers from the engine, built-ins and code entries, the per-frame
// totals on a clock the test moves, the -profiledump report and the debugger's report in a buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/function_registry.h"
#include "core/profiler.h"
#include "core/timing.h"
#include "io/buffer.h"
#include "io/profiler_dump.h"
#include "runner/command_line.h"
#include "support/console_capture.h"
#include "support/vm_harness.h"

namespace {

int64_t g_now = 1000;
int64_t g_step = 0;  // added at every read
int64_t Now(void*) {
    g_now += g_step;
    return g_now;
}

class Profiling : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_step = 0;
        Timing_SetClock(TimingClock{Now, nullptr, nullptr});
    }
    void TearDown() override {
        Profiler_Free();
        Timing_SetClock(TimingClock());
    }
    // A profiled frame whose body runs between begin and end, lasting `length` microseconds in all.
    template <typename F>
    bool Frame(int64_t length, F&& body) {
        Profiler_BeginFrame();
        const int64_t start = g_now;
        body();
        g_now = start + length;
        return Profiler_EndFrame();
    }
    static void Marker(int32_t kind, int32_t index, int64_t length) {
        Profiler_Push(kind, index);
        g_now += length;
        Profiler_Pop();
    }
};

TEST_F(Profiling, OneMarkerUnderTwoParentsIsTwoNodesAndOneReportLine) {
    Function_Add("prof_builtin", [](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0, 0);
    const int32_t builtin = Function_Count() - 1;
    Profiler_Start("unused.txt", 0, false);
    for (int i = 0; i < 2; ++i) {
        Frame(2000, [&] {
            Profiler_Push(PROFILER_ENGINE, PM_HandleStep);
            Marker(PROFILER_BUILTIN, builtin, 100);
            Profiler_Pop();
            Profiler_Push(PROFILER_ENGINE, PM_HandleAlarm);
            Marker(PROFILER_BUILTIN, builtin, 50);
            g_now += 10;
            Profiler_Pop();
        });
    }
    const std::vector<ProfilerNode>& nodes = Profiler_Nodes();
    ASSERT_EQ(nodes.size(), 5u);  // root, HandleStep, builtin, HandleAlarm, builtin
    EXPECT_EQ(nodes[0].firstChild, 1);
    EXPECT_EQ(nodes[1].nextSibling, 3);
    EXPECT_EQ(nodes[1].firstChild, 2);
    EXPECT_EQ(nodes[3].firstChild, 4);
    EXPECT_EQ(nodes[2].markerId, nodes[4].markerId);
    EXPECT_EQ(nodes[2].calls, 2u);
    EXPECT_EQ(nodes[2].totalTime, 200u);

    // The golden report: builtin 300 us over 4 calls in 2 frames; HandleStep 200 and HandleAlarm 120 over
    // 2 calls each.
    const std::string report = Profiler_FormatReport("/games/g.win", 6);
    const std::string expected =
        "/games/g.win (Linux)\n"
        "\n"
        "Frame Count:                   2\n"
        "Frame total ms:                4\n"
        "Average frame time(ms):        2.00\n"
        "Average step time(ms):         0.00\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "prof_builtin                                       0.150        0.075        2.000\n"
        "[HandleStep]                                       0.100        0.100        1.000\n"
        "[HandleAlarm]                                      0.060        0.060        1.000\n";
    EXPECT_EQ(report, expected);
    Function_FreeAll();
}

TEST_F(Profiling, NamesOfMarkersAndPlatforms) {
    struct Case {
        uint32_t id;
        const char* name;
    } cases[] = {
        {6u << 28 | 21, "[DoAStep]"},
        {6u << 28 | 26, "[End_Frame]"},
        {6u << 28 | 27, "<?>"},
        {1u << 28 | 12345, "<?>"},  // no such code entry
        {0u << 28 | 0x0FFFFFFF, "<?>"},
        {3u << 28 | 1, "<?>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Profiler_EntryName(c.id), c.name) << c.id;
    EXPECT_STREQ(Profiler_PlatformName(0), "Win32");
    EXPECT_STREQ(Profiler_PlatformName(18), "Windows UWP");
    EXPECT_STREQ(Profiler_PlatformName(19), "?");
    EXPECT_STREQ(Profiler_PlatformName(-1), "?");
}

TEST_F(Profiling, APausedFrameAddsNeitherTotalsNorWallTime) {
    Profiler_Start("unused.txt", 0, false);
    Frame(1000, [] {});
    Frame(1000, [] {});
    const ProfilerView before = Profiler_View();
    EXPECT_EQ(before.frameCount, 2);
    EXPECT_EQ(before.totalFrameTime, 2000u);
    EXPECT_EQ(before.totalWallTime, 1000u);  // from the first frame's start to the second's

    Profiler_Pause(true);
    Frame(5000, [] {});
    EXPECT_FALSE(Profiler_Active());
    Profiler_Pause(false);
    Frame(1000, [] {});
    const ProfilerView after = Profiler_View();
    EXPECT_EQ(after.frameCount, 3);
    EXPECT_EQ(after.totalFrameTime, 3000u);
    EXPECT_EQ(after.totalWallTime, 1000u);  // the paused gap is not wall time
}

TEST_F(Profiling, TimedDumpsComeInTheFirstFramePastTheInterval) {
    // Interval 0: never during the run.
    Profiler_Start("unused.txt", 0, false);
    bool due = false;
    for (int i = 0; i < 50; ++i) due = due || Frame(500000, [] {});
    EXPECT_FALSE(due);

    // Interval 1 s: the first frame's end starts the interval; frames of 0.25 s, so the fourth after it
    // ends exactly 1 s later (not past it) and the fifth is the first past it.
    Profiler_Start("unused.txt", 1, false);
    std::vector<int> dueAt;
    for (int i = 0; i < 12; ++i)
        if (Frame(250000, [] {})) dueAt.push_back(i);
    EXPECT_EQ(dueAt, (std::vector<int>{5, 10}));
}

TEST_F(Profiling, WriteToBufferAfterThreeFramesSaysThreeAndStartsAgain) {
    Profiler_Start(nullptr, 0, false);  // record mode: the debugger enables it
    Frame(1000, [] {});
    EXPECT_EQ(Profiler_View().frameCount, 0);  // not enabled yet
    Profiler_Enable(true);
    for (int i = 0; i < 3; ++i) Frame(1000, [] { Marker(PROFILER_ENGINE, PM_DrawRoom, 200); });

    IBuffer buffer(16, eBuffer_Grow, 1);
    Profiler_WriteToBuffer(&buffer);
    const uint8_t* d = buffer.Data();
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, d + at, 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, d + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 3u);
    EXPECT_FLOAT_EQ(f32(4), 3.0f);  // 3,000 us
    EXPECT_EQ(u32(16), 2u);         // root and DrawRoom
    // Node 1: 12 + 100000 * 6, 3 calls, 600 us, no child, no sibling.
    EXPECT_EQ(u32(20 + 20), 600012u);
    EXPECT_EQ(u32(20 + 24), 3u);
    EXPECT_EQ(u32(20 + 28), 600u);
    EXPECT_EQ(int32_t(u32(20 + 32)), -1);
    // The stream: three frames of 3 + 3 * 2 words each.
    EXPECT_EQ(u32(60), 1u);
    EXPECT_EQ(buffer.Position(), 64 + 3 * 9 * 4);
    EXPECT_EQ(u32(64), 1000u);  // the first frame's time
    EXPECT_EQ(u32(64 + 8), 2u);
    EXPECT_EQ(u32(64 + 12 + 12 + 4), 200u);  // DrawRoom's time in that frame

    IBuffer again(16, eBuffer_Grow, 1);
    Profiler_WriteToBuffer(&again);
    EXPECT_EQ(again.Position(), 4);
    uint32_t zero = 1;
    std::memcpy(&zero, again.Data(), 4);
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(Profiler_Nodes().size(), 1u);
}

TEST_F(Profiling, InterpreterPushesBuiltinsScriptsAndCodeEntries) {
    VMHarness vm;
    vm.AddBuiltin("prof_noop", [](RValue& r, CInstance*, CInstance*, int, RValue*) { r = RValue(1.0); });
    int32_t noop = -1;
    ASSERT_TRUE(Function_Find("prof_noop", &noop));
    vm.Script("leaf", "call.i prof_noop argc=0\nret.v", 7);
    vm.Script("left", "call.i leaf argc=0\nret.v", 8);
    vm.Script("right", "call.i leaf argc=0\npopz.v\ncall.i leaf argc=0\nret.v", 9);
    // The last call raises: its markers close with the entry.
    vm.Script("bad", ".locals 1\npush.l.v $never$\nret.v", 10);
    CCode* main = vm.Code("call.i left argc=0\npopz.v\ncall.i right argc=0\npopz.v\ncall.i bad argc=0\nret.v",
                          "main", 11);
    Profiler_Start("unused.txt", 0, false);
    Profiler_BeginFrame();
    RValue r;
    testsupport::ConsoleCapture quiet(testsupport::ConsoleCapture::kAll);
    vm.Run(main, &r);
    EXPECT_EQ(Profiler_Depth(), 0);
    Profiler_EndFrame();

    auto id = [](int32_t kind, int32_t index) { return uint32_t(kind) << 28 | uint32_t(index); };
    uint64_t leafCalls = 0, noopCalls = 0;
    int leafNodes = 0;
    const std::vector<ProfilerNode>& nodes = Profiler_Nodes();
    for (const ProfilerNode& n : nodes) {
        if (n.markerId == id(1, 7)) leafCalls += n.calls, ++leafNodes;
        if (n.markerId == id(0, noop)) noopCalls += n.calls;
    }
    EXPECT_EQ(leafCalls, 3u);
    EXPECT_EQ(leafNodes, 2);  // under left and under right
    EXPECT_EQ(noopCalls, 3u);
    // The entry itself is the root's only child.
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].markerId, id(1, 11));
    EXPECT_EQ(nodes[1].calls, 1u);
    EXPECT_EQ(nodes[1].nextSibling, -1);
    EXPECT_EQ(Profiler_EntryName(id(1, 8)), "left");
    EXPECT_EQ(Profiler_EntryName(id(0, noop)), "prof_noop");
}

TEST_F(Profiling, NothingIsPushedWhileNotActive) {
    VMHarness vm;
    vm.Script("s", "push.d 1\nconv.d.v\nret.v", 3);
    Profiler_Start(nullptr, 0, false);  // not enabled
    Profiler_BeginFrame();
    RValue r;
    vm.Run("call.i s argc=0\nret.v", &r);
    Profiler_EndFrame();
    EXPECT_EQ(Profiler_Nodes().size(), 1u);
    EXPECT_FALSE(VM_ProfilerMarkers());
}

TEST_F(Profiling, DumpWritesTheReportWholeAndSaysWhenItCannot) {
    char folder[] = "/tmp/profdumpXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/report.txt";
    Profiler_StartRun(file.c_str(), 0, true);
    Frame(1000, [] { Marker(PROFILER_ENGINE, PM_DoAStep, 400); });
    testsupport::ConsoleCapture debug(testsupport::ConsoleCapture::kDebug);
    Profiler_DumpAtEnd();
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), Profiler_FormatReport(Runner_GameFilePath().c_str(), 6));
    EXPECT_NE(got.str().find("[DoAStep]"), std::string::npos);
    EXPECT_NE(debug.Text().find("Dumping profile data to " + file + "\n"), std::string::npos);

    std::remove(file.c_str());
    ::rmdir(folder);
    // A folder that cannot be made: the file is not written and the run goes on.
    Profiler_StartRun("/proc/no_such_dir/report.txt", 0, true);
    debug.console.Clear();
    Profiler_DumpAtEnd();
    EXPECT_NE(debug.Text().find("...FAILED to open file\n"), std::string::npos) << debug.Text();
}

}  // namespace
