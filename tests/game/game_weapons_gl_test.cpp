// The built-in game's help text on the screen: the runner program plays a short recording in a window
// and writes its last frame; the frames of two runs, one of which pressed F3 to hide the help, are
// compared pixel by pixel. What F3 hid is a half-black box at the top-left whose text fills 11 lines,
// the fourth and the ninth empty. Esc pauses: a half-black cover over the whole view with "PAUSE" at
// its centre.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/png_io.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
constexpr int kW = 960, kH = 540;  // the window: the 320 x 180 view three times over
constexpr int kSteps = 8;  // recorded steps; a windowed run paces by the display and may run more

struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    int At(int x, int y, int c) const { return rgba[size_t((y * w + x) * 4 + c)]; }
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Spawn(std::vector<std::string> args, const fs::path& dir, const std::vector<std::string>& env) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string console = (dir / "console.txt").string();
    posix_spawn_file_actions_addopen(&fa, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (failed) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

class HelpTextGL : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run";
        root_ = fs::temp_directory_path() / ("qd_weapons_gl_" + std::to_string(getpid()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }
    // The last frame of the built-in game, with `key` pressed in the third step (0: none).
    Frame Run(int key) {
        const fs::path dir = root_ / std::to_string(key);
        fs::create_directories(dir);
        {
            std::ofstream steps(dir / "steps.txt");
            for (int i = 0; i < kSteps; ++i) steps << (i == 2 && key ? "key=" + std::to_string(key) : "at=0,0") << "\n";
        }
        Frame f;
        const int rec = Spawn({QD_BINARY_DIR "/tools/iorecord", "steps.txt", "input.rec"}, dir, {});
        EXPECT_EQ(rec, 0) << ReadText(dir / "console.txt");
        const int status = Spawn({QD_BINARY_DIR "/runner", "-playback", "input.rec", "-output", "out.txt"}, dir,
                                 {"QD_TEST_CLOCK=0.05", "QD_TEST_SCREENSHOT=frame.png",
                                  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0", "XDG_DATA_HOME=" + (dir / "save").string(),
                                  "XDG_CONFIG_HOME=" + (dir / "config").string()});
        EXPECT_EQ(status, 0) << ReadText(dir / "out.txt") << ReadText(dir / "console.txt");
        EXPECT_EQ(ReadText(dir / "out.txt").find("ERROR"), std::string::npos) << ReadText(dir / "out.txt");
        const std::string png = ReadText(dir / "frame.png");
        uint8_t* px = PNG_DecodeFromMemory(png.data(), png.size(), &f.w, &f.h, false);
        if (px) f.rgba.assign(px, px + size_t(f.w) * size_t(f.h) * 4);
        PNG_FreeDecoded();
        EXPECT_EQ(f.w, kW);
        EXPECT_EQ(f.h, kH);
        return f;
    }
    fs::path root_;
};

// b shows a half-black cover over a: each channel halved (within rounding).
bool Halved(const Frame& a, const Frame& b, int x, int y) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(b.At(x, y, c) - a.At(x, y, c) / 2) > 2) return false;
    return true;
}
// b is clearly brighter there than a half-black box over a would be: text drawn over it.
bool Lit(const Frame& a, const Frame& b, int x, int y) {
    for (int c = 0; c < 3; ++c)
        if (b.At(x, y, c) < a.At(x, y, c) / 2 + 60) return false;
    return true;
}

TEST_F(HelpTextGL, TheHelpIsElevenLinesInAHalfBlackBox) {
    const Frame shown = Run(0), hidden = Run(114);  // F3 hides the help
    ASSERT_EQ(shown.rgba.size(), hidden.rgba.size());
    ASSERT_FALSE(shown.rgba.empty());
    // The box from (0, 0): its bottom and right edges are where the halving stops.
    int height = 0, width = 0;
    while (height < kH && Halved(hidden, shown, 0, height)) ++height;
    while (width < kW && Halved(hidden, shown, width, 0)) ++width;
    // The filled box reaches the text's height plus 3, both ends included: 11 whole lines of the font.
    ASSERT_EQ((height - 4) % 11, 0) << height;
    const int line = (height - 4) / 11;
    EXPECT_GE(line, 8);
    EXPECT_LE(line, 24);
    // The widest line, "Mouse Scroll: change target", is 27 characters of the monospaced font.
    EXPECT_EQ((width - 4) % 27, 0) << width;
    // Text in every line but the fourth and the ninth.
    std::vector<int> litPerLine(11, 0);
    for (int y = 3; y < 3 + 11 * line; ++y)
        for (int x = 0; x < width; ++x)
            if (Lit(hidden, shown, x, y)) ++litPerLine[size_t((y - 3) / line)];
    for (int l = 0; l < 11; ++l) {
        if (l == 3 || l == 8) EXPECT_EQ(litPerLine[size_t(l)], 0) << "line " << l + 1;
        else EXPECT_GT(litPerLine[size_t(l)], 10) << "line " << l + 1;
    }
}

// b is brighter than a itself, not only than a half-black cover over it: text drawn there.
bool Brighter(const Frame& a, const Frame& b, int x, int y) {
    for (int c = 0; c < 3; ++c)
        if (b.At(x, y, c) < a.At(x, y, c) + 40) return false;
    return true;
}

TEST_F(HelpTextGL, APausedFrameShowsTheCoverAndPause) {
    const Frame running = Run(0), paused = Run(27);  // Esc pauses in the third step
    ASSERT_EQ(running.rgba.size(), paused.rgba.size());
    ASSERT_FALSE(running.rgba.empty());
    // The right-hand strip, away from the help box and the text: the cover halves it (nothing there
    // moves in either run, but allow a few pixels for an animated sprite passing by).
    int halved = 0, total = 0;
    for (int y = 0; y < kH; y += 3)
        for (int x = kW - 120; x < kW; x += 3, ++total)
            if (Halved(running, paused, x, y)) ++halved;
    EXPECT_GT(halved, total * 9 / 10) << halved << " of " << total;
    // "PAUSE", centred on the view's middle (480 in the window) just below its vertical centre.
    int lit = 0, litLeft = 0, litRight = 0;
    for (int y = kH / 2; y < kH / 2 + 60; ++y)
        for (int x = kW / 2 - 100; x < kW / 2 + 100; ++x)
            if (Brighter(running, paused, x, y)) {
                ++lit;
                (x < kW / 2 ? litLeft : litRight) += 1;
            }
    EXPECT_GT(lit, 100);
    // Centred: about as much of the word on each side of the middle.
    EXPECT_GT(litLeft, lit / 4);
    EXPECT_GT(litRight, lit / 4);
}
}  // namespace
