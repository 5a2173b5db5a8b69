// The runner program as a person starts it: a child process with a writer-made game file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "packer/lib/asset_writer.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
struct Result {
    int status = -1;
    std::string out;  // standard output and standard error of the child
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RunnerE2E : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qd_e2e_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Result Run(std::vector<std::string> args, const std::string& program = QD_BINARY_DIR "/runner") {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string outPath = (dir / "stdout.txt").string();
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
        pid_t pid = 0;
        Result r;
        if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
            int st = 0;
            waitpid(pid, &st, 0);
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        posix_spawn_file_actions_destroy(&fa);
        r.out = ReadAll(outPath);
        return r;
    }

    std::vector<uint8_t> MinGame(uint32_t infoFlags = 0) {
        packer::AssetWriter w;
        w.header.gameName = "Min";
        if (infoFlags) w.header.infoFlags = infoFlags;
        w.writeOptions = true;
        w.options.constants = {{"Speed", "3"}};
        w.AddScript("scr_none", -1);
        std::string error;
        auto bytes = w.Build(&error);
        EXPECT_FALSE(bytes.empty()) << error;
        return bytes;
    }
    void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

const char kBanner[] = "Quendar Games Runner v1.0(999)[r32908]";

TEST_F(RunnerE2E, HeadlessRunPrintsTheBannerToTheOutputFileAndEndsCleanly) {
    ASSERT_TRUE(fs::exists(QD_BINARY_DIR "/runner"));
    Save("min.win", MinGame());
    const Result r = Run({"-headless", "-game", "min.win", "-output", "out.txt", "-debugoutput", "dbg.txt"});
    EXPECT_EQ(r.status, 0) << r.out << ReadAll(dir / "dbg.txt");
    EXPECT_EQ(r.out, "");  // nothing on standard output under -headless
    const std::string out = ReadAll(dir / "out.txt");
    EXPECT_NE(out.find(kBanner), std::string::npos) << out;
    const std::string dbg = ReadAll(dir / "dbg.txt");
    EXPECT_NE(dbg.find("Finished PrepareGame() \n"), std::string::npos) << dbg;
    EXPECT_NE(dbg.find("Run_Start\n"), std::string::npos);
    EXPECT_NE(dbg.find("Entering main loop.\n"), std::string::npos);
}

// Names holding '@' are unpacked into folders in the program's own folder only, never in the folder the
// user starts it in.
TEST_F(RunnerE2E, AtSignNamesAreUnpackedInTheProgramsFolderOnly) {
    fs::create_directories(dir / "bin");
    std::error_code ec;
    fs::create_hard_link(QD_BINARY_DIR "/runner", dir / "bin" / "runner", ec);
    if (ec) fs::copy_file(QD_BINARY_DIR "/runner", dir / "bin" / "runner");
    std::ofstream(dir / "bin" / "levels@one.txt") << "1";
    std::ofstream(dir / "me@example.com.txt") << "mail";
    Save("min.win", MinGame());
    const Result r = Run({"-headless", "-game", "min.win", "-output", "out.txt"}, (dir / "bin" / "runner").string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadAll(dir / "bin" / "levels" / "one.txt"), "1");
    EXPECT_FALSE(fs::exists(dir / "bin" / "levels@one.txt"));
    EXPECT_EQ(ReadAll(dir / "me@example.com.txt"), "mail");
    EXPECT_FALSE(fs::exists(dir / "me"));
}

TEST_F(RunnerE2E, AGameWithScriptObjectsRunsWithTheCollectorAndEndsCleanly) {
    Save("objects.win", MinGame(0x8000));  // the script-object runtime on: the collector and its thread
    const Result r = Run({"-headless", "-game", "objects.win", "-output", "out.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(ReadAll(dir / "out.txt").find(kBanner), std::string::npos);
}

TEST_F(RunnerE2E, DamagedFilesEndWithTheLoadFailureAndAFailureStatus) {
    auto good = MinGame();
    std::vector<std::vector<uint8_t>> damaged;
    damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));  // truncated
    auto longer = good;
    longer.push_back(0);  // container length no longer the file size
    damaged.push_back(longer);
    auto flipped = good;
    flipped[20] ^= 0xFF;  // the GEN8 body length
    damaged.push_back(flipped);
    for (size_t i = 0; i < damaged.size(); ++i) {
        Save("bad.win", damaged[i]);
        fs::remove(dir / "dbg.txt");
        const Result r = Run({"-headless", "-game", "bad.win", "-output", "out.txt", "-debugoutput", "dbg.txt"});
        EXPECT_NE(r.status, 0) << i;
        // Nothing but the one line on standard error that says why: the consoles go to their files.
        EXPECT_EQ(r.out.rfind("runner: ", 0), 0u) << i << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << i << r.out;
        EXPECT_NE(r.out.find((dir / "bad.win").string()), std::string::npos) << i << r.out;
        EXPECT_NE(ReadAll(dir / "dbg.txt").find("Failed to load the game\n"), std::string::npos) << i;
    }
}

TEST_F(RunnerE2E, MissingGameAndExitRelaunch) {
    Result r = Run({"-headless", "-game", "nothing.win", "-output", "out.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(ReadAll(dir / "out.txt").find("Unable to find game!!: " + (dir / "nothing.win").string()),
              std::string::npos);

    // -exit: when the first game ends, the next run loads the other one, inside the same process.
    Save("a.win", MinGame());
    Save("b.win", MinGame());
    fs::remove(dir / "out.txt");
    r = Run({"-headless", "-game", "a.win", "-exit", "b.win", "-output", "out.txt", "-debugoutput", "dbg.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string dbg = ReadAll(dir / "dbg.txt");
    EXPECT_NE(dbg.find("RunnerLoadGame: " + (dir / "a.win").string()), std::string::npos) << dbg;
    EXPECT_NE(dbg.find("RunnerLoadGame: " + (dir / "b.win").string()), std::string::npos);
    const std::string out = ReadAll(dir / "out.txt");
    EXPECT_NE(out.find(kBanner), out.rfind(kBanner));  // one banner per run
}
}  // namespace

namespace {
// -record and -playback through the program: the file is opened at start-up (one 3,034-byte snapshot
// per game step is written to it), playback wins when both are given, and a missing playback file is
// refused on the main console before the game starts.
TEST_F(RunnerE2E, InputRecordingOptionsOpenTheirFiles) {
    Save("min.win", MinGame());
    Result r = Run({"-headless", "-game", "min.win", "-output", "out.txt", "-record", "steps.rec"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(dir / "steps.rec"));
    EXPECT_EQ(fs::file_size(dir / "steps.rec") % 3034, 0u);

    fs::remove(dir / "steps.rec");
    r = Run({"-headless", "-game", "min.win", "-output", "out.txt", "-debugoutput", "dbg.txt", "-record", "steps.rec",
             "-playback", "missing.rec"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(fs::exists(dir / "steps.rec"));
    EXPECT_NE(ReadAll(dir / "out.txt").find("Unable to open the input playback file missing.rec"), std::string::npos);
}
}  // namespace

namespace {
// The frame loop's timed waits: the running program's timer slack is a microsecond, not the 50 us
// every process starts with (this test's own).
TEST_F(RunnerE2E, TheRunningProgramsTimedWaitsHaveAMicrosecondSlack) {
    const auto slackOf = [](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/timerslack_ns");
        long long v = -1;
        in >> v;
        return v;
    };
    const long long own = slackOf(getpid());
    ASSERT_GT(own, 1000);
    std::vector<std::string> args = {QD_BINARY_DIR "/runner", "-headless", "-output", "out.txt"};  // the built-in game
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    long long slack = own;
    int st = 0;
    bool ended = false;
    for (int i = 0; i < 400 && slack != 1000; ++i) {  // up to 20 s for a slow sanitizer start
        if (waitpid(pid, &st, WNOHANG) == pid) {
            ended = true;
            break;
        }
        slack = slackOf(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &st, 0);
    }
    EXPECT_FALSE(ended) << "the built-in game ended by itself";
    EXPECT_EQ(slack, 1000);
}
}  // namespace
