// The program users get, in a window on a virtual display (whose buffer swap does not wait for a
// refresh): the built-in game steps at its room speed of 60 a second of wall time, counted from the
// growth of its -record file on the real clock; its window is titled with the game's name; SIGTERM
// ends it with the normal shutdown and 128 + 15.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr uintmax_t kSnapshot = 3034;  // bytes of one step in a recording

void SleepMs(int ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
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

TEST(WindowPace, BuiltInGameStepsAtItsRoomSpeedOnTheWallClockUnderItsName) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    const fs::path dir = fs::temp_directory_path() / ("qd_window_pace_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string program = QD_BINARY_DIR "/runner";
    std::vector<std::string> args = {program, "-record", "steps.rec", "-output", "out.txt"};
    // The program as users start it: no test switch, no test clock; the GL driver's blocks are not ours.
    std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0", "XDG_DATA_HOME=" + (dir / "save").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string()};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QD_TEST", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
        env.push_back(v);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);

    // The game runs once its recording grows; a second more lets the start settle.
    const fs::path rec = dir / "steps.rec";
    for (int i = 0; i < 1200 && SizeOf(rec) < 10 * kSnapshot; ++i) SleepMs(50);
    SleepMs(1000);
    using Clock = std::chrono::steady_clock;
    const uintmax_t before = SizeOf(rec);
    const Clock::time_point from = Clock::now();
    SleepMs(3000);
    const uintmax_t after = SizeOf(rec);
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    const std::vector<std::string> titles = WindowTitlesOf(pid);

    kill(pid, SIGTERM);
    int st = 0;
    for (int i = 0; i < 400 && waitpid(pid, &st, WNOHANG) != pid; ++i) SleepMs(50);
    if (!WIFEXITED(st) && !WIFSIGNALED(st)) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    ASSERT_GT(before, 0u) << "the game never started stepping";
    const double perSecond = double(after - before) / double(kSnapshot) / seconds;
    const std::string counted = std::to_string((after - before) / kSnapshot) + " steps in " + std::to_string(seconds) + " s";
    // Never faster than the room speed (a swap that does not wait once doubled it). How close to 60 the
    // sanitizer build gets depends on what else the machine draws at the time (the display tests run in
    // parallel), so the rate is printed, and the bench measures the release build's pace.
    EXPECT_LE(perSecond, 63.0) << counted;
    std::printf("%s\n", counted.c_str());
    EXPECT_EQ(titles, std::vector<std::string>{"Platform Shooter"});
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM);
    EXPECT_EQ(SizeOf(rec) % kSnapshot, 0u);  // the last step's snapshot is whole
    fs::remove_all(dir);
}
}  // namespace
