// The room0 recording is what the runner's own -record writes for that play: the built-in game runs in a
// window with -record while this test, as a driver, pushes the window events of tests/fixtures/room0-win.steps
// (key presses and releases, the left button, the wheel) before each step, the mouse kept at the window's
// top-left corner. Through the step of the victory message the file written equals
// tests/fixtures/room0-win.rec byte for byte.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/io_recording.h"
#include "runner/dialogs.h"
#include "engine/frame_loop.h"
#include "input/window_proc.h"
#include "runner/message_pump.h"
#include "support/answering_dialogs.h"
#include "support/game_runner_start.h"
#include "support/lsan_window.h"

namespace fs = std::filesystem;

namespace {
// What is held in one step, in the steps file's words.
struct Held {
    std::set<int> keys;  // virtual-key codes
    bool left = false;
    int wheel = 0;  // +1 up, -1 down, for this step only
};

// tests/fixtures/room0-win.steps expanded: a count of steps, then what is held in them.
std::vector<Held> ReadSteps(const fs::path& file) {
    std::vector<Held> steps;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        int count = 0;
        if (!(words >> count)) continue;
        Held h;
        std::string w;
        while (words >> w) {
            if (w.rfind("key=", 0) == 0) h.keys.insert(std::atoi(w.c_str() + 4));
            else if (w == "button=1") h.left = true;
            else if (w == "wheel=up") h.wheel = 1;
            else if (w == "wheel=down") h.wheel = -1;
            else ADD_FAILURE() << "a word this driver does not know: " << w;
        }
        for (int i = 0; i < count; ++i) steps.push_back(h);
    }
    return steps;
}

uint32_t WindowId() { return SDL_GetWindowID(static_cast<SDL_Window*>(PlatformWindow_Native())); }

void PushKey(int vk, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = WindowId();
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    if (vk >= 'A' && vk <= 'Z') {
        ev.key.keysym.scancode = SDL_Scancode(SDL_SCANCODE_A + (vk - 'A'));
        ev.key.keysym.sym = SDL_Keycode('a' + (vk - 'A'));
    } else if (vk >= '1' && vk <= '9') {
        ev.key.keysym.scancode = SDL_Scancode(SDL_SCANCODE_1 + (vk - '1'));
        ev.key.keysym.sym = SDL_Keycode(vk);
    } else {
        ADD_FAILURE() << "a key this driver does not press: " << vk;
        return;
    }
    SDL_PushEvent(&ev);
}

void PushLeft(bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = WindowId();
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    SDL_PushEvent(&ev);
}

void PushWheel(int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.windowID = WindowId();
    ev.wheel.y = y;
    ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&ev);
}

// The person at the window: also notes the step each message came in.
class Reader : public AnsweringDialogs {
public:
    int step = 0;
    std::vector<int> steps;

protected:
    void OnMessage(const std::string&) override { steps.push_back(step); }
};

std::string ReadRecording(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Room0Record, DrivenWindowEventsRecordTheFixture) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run";
    const std::vector<Held> steps = ReadSteps(QD_SOURCE_DIR "/tests/fixtures/room0-win.steps");
    ASSERT_EQ(steps.size(), 2500u);
    const fs::path out = fs::temp_directory_path() / ("qd_room0_record_" + std::to_string(getpid()) + ".rec");
    QD_LSAN_DISABLE();  // a windowed run; the same play headless is leak-checked by game_replay_test
    ASSERT_NO_FATAL_FAILURE(GameTest_StartRunner({"-record", out.string()}, "3600"));
    ASSERT_TRUE(IO_IsRecording());
    // The player keeps the mouse still at the top-left corner of the window, placed at the screen's: the
    // recording then holds the cursor at 0, 0 on both.
    SDL_SetWindowPosition(static_cast<SDL_Window*>(PlatformWindow_Native()), 0, 0);
    SDL_WarpMouseGlobal(0, 0);
    Win32_ProcessMessages();

    Reader reader;
    InputQuery_SetDriver(&reader);  // the victory's message box
    Held before;
    for (const Held& now : steps) {
        ++reader.step;
        for (int k : before.keys)
            if (!now.keys.count(k)) PushKey(k, false);
        for (int k : now.keys)
            if (!before.keys.count(k)) PushKey(k, true);
        if (now.left != before.left) PushLeft(now.left);
        if (now.wheel) PushWheel(now.wheel);
        Win32_ProcessMessages();
        Run_Frame();
        before = now;
    }
    IO_CloseRecording();
    InputQuery_SetDriver(nullptr);
    GameTest_StopRunner();
    QD_LSAN_ENABLE();

    // The play ends with the victory; what comes after it (the message box took the keys, the game
    // restarts) is not part of the play that the fixture replays.
    ASSERT_FALSE(reader.messages.empty());
    EXPECT_EQ(reader.messages[0], "You killed the Fish! Congratulations, you won!");
    constexpr int kVictoryStep = 2476;
    EXPECT_EQ(reader.steps[0], kVictoryStep);
    constexpr size_t kSnapshot = kIOSnapshotSize;
    const std::string got = ReadRecording(out), want = ReadRecording(QD_SOURCE_DIR "/tests/fixtures/room0-win.rec");
    fs::remove(out);
    ASSERT_EQ(got.size(), want.size());
    size_t at = 0;
    while (at < kVictoryStep * kSnapshot && got[at] == want[at]) ++at;
    EXPECT_EQ(at, kVictoryStep * kSnapshot) << "first difference in snapshot " << at / kSnapshot << ", byte "
                                            << at % kSnapshot;
}
}  // namespace
