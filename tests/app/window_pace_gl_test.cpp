// The program users get, in a window on a virtual display (whose buffer swap does not wait for a
// refresh): the built-in game steps at its room speed, 60 +- 3 a second of wall time, counted from the
// growth of its -record file on the real clock; its window is titled with the game's name; SIGTERM
// ends it with the normal shutdown and 128 + 15. The rate can only be kept when each frame fits its
// period: the test reads from the kernel's scheduler how long the runner's frames kept the processor
// and how long the runner and the display server waited for one, and says so when they did not fit
// (the sanitizer build on a machine busy with other work) instead of blaming the pacing. ctest runs it
// alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

#include "support/process_output.h"

using testsupport::Capture;
using testsupport::SleepMs;

namespace {
constexpr uintmax_t kSnapshot = 3034;  // bytes of one step in a recording

uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// Nanoseconds thread `task` of `pid` has run and has waited for a processor (the scheduler's
// statistics); false when the kernel does not keep them.
bool TaskTimes(pid_t pid, const std::string& task, uint64_t* run, uint64_t* wait) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + task + "/schedstat");
    return bool(in >> *run >> *wait);
}

struct SchedulerTimes {
    bool known = true;
    uint64_t mainRun = 0;  // the runner's main thread, the one that runs the frames
    uint64_t waited = 0;   // every thread of the runner and of the display server
};

// The process of the X server that serves $DISPLAY (Xvfb under xvfb-run), 0 when not found.
pid_t DisplayServer() {
    const char* display = getenv("DISPLAY");
    if (!display) return 0;
    const std::string number = std::string(display).substr(std::string(display).find(':'));
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "cmdline");
        std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> words;
        for (size_t at = 0; at < cmd.size(); at = cmd.find('\0', at) + 1) {
            words.push_back(cmd.c_str() + at);
            if (cmd.find('\0', at) == std::string::npos) break;
        }
        if (words.size() < 2 || !words[0].ends_with("Xvfb")) continue;
        for (const std::string& w : words)
            if (w == number) return pid_t(std::stoi(name));
    }
    return 0;
}

SchedulerTimes TimesOf(pid_t runner, pid_t server) {
    SchedulerTimes t;
    uint64_t run = 0, wait = 0;
    t.known = TaskTimes(runner, std::to_string(runner), &t.mainRun, &wait);
    for (const pid_t p : {runner, server}) {
        if (p <= 0) continue;
        std::error_code ec;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(p) + "/task", ec))
            if (TaskTimes(p, task.path().filename().string(), &run, &wait)) t.waited += wait;
    }
    return t;
}

// The titles of the top-level windows of process `pid` on the display.
std::vector<std::string> WindowTitlesOf(pid_t pid) {
    std::vector<std::string> titles;
    std::istringstream tree(Capture("xwininfo -root -tree 2>/dev/null"));
    std::string line;
    while (std::getline(tree, line)) {
        const size_t id = line.find("0x");
        const size_t open = line.find('"');
        if (id == std::string::npos || open == std::string::npos) continue;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) continue;
        const std::string window = line.substr(id, line.find(' ', id) - id);
        const std::string owner = Capture("xprop -id " + window + " _NET_WM_PID 2>/dev/null");
        if (owner.find("= " + std::to_string(pid) + "\n") != std::string::npos)
            titles.push_back(line.substr(open + 1, close - open - 1));
    }
    return titles;
}

// What a run of the program in `dir` showed: steps counted from its recording over 3 s of the wall clock,
// its frames' work and waiting from the scheduler, its windows' titles and its exit status.
struct Pace {
    uintmax_t before = 0, steps = 0;
    double seconds = 0, perSecond = 0, workPerStep = 0, waitedShare = 0;
    std::vector<std::string> titles;
    int status = 0;
    uintmax_t recordSize = 0;
    std::string counted;
};

Pace RunAndCount(const std::vector<std::string>& args, const fs::path& dir) {
    Pace p;
    // The program as users start it: no test switch, no test clock.
    const pid_t pid = testsupport::SpawnAsUsersDo(args, dir);
    if (pid == 0) return p;
    // The game runs once its recording grows; a second more lets the start settle.
    const fs::path rec = dir / "steps.rec";
    for (int i = 0; i < 1200 && SizeOf(rec) < 10 * kSnapshot; ++i) SleepMs(50);
    SleepMs(1000);
    using Clock = std::chrono::steady_clock;
    const pid_t server = DisplayServer();
    const SchedulerTimes first = TimesOf(pid, server);
    p.before = SizeOf(rec);
    const Clock::time_point from = Clock::now();
    SleepMs(3000);
    const uintmax_t after = SizeOf(rec);
    p.seconds = std::chrono::duration<double>(Clock::now() - from).count();
    const SchedulerTimes last = TimesOf(pid, server);
    p.titles = WindowTitlesOf(pid);

    kill(pid, SIGTERM);
    for (int i = 0; i < 400 && waitpid(pid, &p.status, WNOHANG) != pid; ++i) SleepMs(50);
    if (!WIFEXITED(p.status) && !WIFSIGNALED(p.status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &p.status, 0);
    }
    p.recordSize = SizeOf(rec);
    p.perSecond = double(after - p.before) / double(kSnapshot) / p.seconds;
    p.steps = (after - p.before) / kSnapshot;
    p.workPerStep = p.steps ? double(last.mainRun - first.mainRun) / 1e6 / double(p.steps) : 0;
    p.waitedShare = double(last.waited - first.waited) / 1e9 / p.seconds;
    char counted[200];
    std::snprintf(counted, sizeof counted, "%ju steps in %.3f s (%.1f a second); a frame's work %.1f ms, waited for "
                  "a processor %.1f%% of the time", p.steps, p.seconds, p.perSecond, p.workPerStep,
                  100 * p.waitedShare);
    p.counted = counted;
    std::printf("%s\n", counted);
    // A frame fits its period of 16.7 ms when its own work takes at most 3/4 of it and neither the
    // runner nor the display server waited for a processor more than 5% of the time.
    if (first.known && last.known && (p.workPerStep > 12.5 || p.waitedShare > 0.05)) {
        std::printf("the frames did not fit their period here: the lower bound says nothing of the pacing\n");
        p.perSecond = p.perSecond > 63.0 ? p.perSecond : -1;  // only the upper bound can be judged
    }
    return p;
}

// Never faster than the room speed (a swap that does not wait once doubled it), never slower where the
// frames fit their period.
void ExpectRoomSpeed(const Pace& p) {
    if (p.perSecond < 0) return;
    EXPECT_LE(p.perSecond, 63.0) << p.counted;
    EXPECT_GE(p.perSecond, 57.0) << p.counted;
}

fs::path FreshFolder(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (name + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(WindowPace, BuiltInGameStepsAtItsRoomSpeedOnTheWallClockUnderItsName) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const fs::path dir = FreshFolder("qd_window_pace_");
    const Pace p = RunAndCount({QD_BINARY_DIR "/runner", "-record", "steps.rec", "-output", "out.txt"}, dir);
    ASSERT_GT(p.before, 0u) << "the game never started stepping";
    ExpectRoomSpeed(p);
    EXPECT_EQ(p.titles, std::vector<std::string>{"Platform Shooter"});
    ASSERT_TRUE(WIFEXITED(p.status));
    EXPECT_EQ(WEXITSTATUS(p.status), 128 + SIGTERM);
    EXPECT_EQ(p.recordSize % kSnapshot, 0u);  // the last step's snapshot is whole
    fs::remove_all(dir);
}

// A game whose frames are light enough to fit their period even in the sanitizer build, so that the
// lower bound is judged wherever the machine is not busy: the pacing itself, not the game's weight.
TEST(WindowPace, LightGameStepsAtItsRoomSpeedOnTheWallClock) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const fs::path dir = FreshFolder("qd_window_pace_light_");
    std::ofstream(dir / "game.txt") << "[GEN8]\nroom_order = 0\nbytecode_version = 17\nmajor_version = 2\n"
                                       "game_name = PaceProbe\ngame_speed = 60\n\n[ROOM room0]\n";
    const std::string pack = std::string(QD_BINARY_DIR "/tools/packer ") + (dir / "game.txt").string() + " " +
                             (dir / "game.win").string() + " >/dev/null";
    ASSERT_EQ(system(pack.c_str()), 0);
    const Pace p = RunAndCount(
        {QD_BINARY_DIR "/runner", "-game", "game.win", "-record", "steps.rec", "-output", "out.txt"}, dir);
    ASSERT_GT(p.before, 0u) << "the game never started stepping";
    ExpectRoomSpeed(p);
    ASSERT_TRUE(WIFEXITED(p.status));
    EXPECT_EQ(WEXITSTATUS(p.status), 128 + SIGTERM);
    fs::remove_all(dir);
}
}  // namespace
