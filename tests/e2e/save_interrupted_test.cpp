// A saved game survives the runner program being ended while it writes. At every step the game saves
// 30,000 instances (about 8 MB) first under the step's number ("3.sav") and then to its one save file:
// so whatever the save file holds must equal one of the numbered saves, byte for byte. Runs are ended
// with SIGINT then SIGTERM (the second ends the process at once) once the save file is being written,
// and with SIGKILL at random moments; after each end the save file must be the old save or a new one,
// whole, and after the two signals nothing half-written may be left beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process_output.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kSavingGame = R"([GEN8]
bytecode_version = 17
major_version = 2
game_name = SaveInterrupted
room_order = 0

[CODE tkl_GlobalScript_init]
asm = init.asm
[CODE tkl_Object_oSaver_Create_0]
asm = create.asm
[CODE tkl_Object_oSaver_Step_0]
asm = step.asm

[OBJT oSaver]
event = 0 0 tkl_Object_oSaver_Create_0
event = 3 0 tkl_Object_oSaver_Step_0

[OBJT oBlock]

[ROOM rMain]

[GLOB]
code = tkl_GlobalScript_init
)";

// room_instance_add(0, 0, 0, oSaver); global.n = 0
constexpr const char* kSavingInit = R"(push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
push.i 0
conv.i.v
call.i room_instance_add argc=4
popz.v
push.i 0
conv.i.v
pop.v.v $n$ scope=global
)";

// for (global.i = 0; global.i < 10000; global.i += 1) instance_create(global.i, 0, oBlock)
constexpr const char* kSavingCreate = R"(push.i 0
conv.i.v
pop.v.v $i$ scope=global
loop:
push.g.v $i$
push.i 10000
conv.i.v
set.v.v lt
bf done
push.i 1
conv.i.v
push.i 0
conv.i.v
push.g.v $i$
call.i instance_create argc=3
popz.v
push.g.v $i$
push.i 1
conv.i.v
add.v.v
pop.v.v $i$ scope=global
b loop
done:
)";

// global.n += 1; game_save(string(global.n) + ".sav"); game_save("slot.sav")
constexpr const char* kSavingStep = R"(push.g.v $n$
push.i 1
conv.i.v
add.v.v
pop.v.v $n$ scope=global
push.g.v $n$
call.i string argc=1
push.s ".sav"
conv.s.v
add.v.v
call.i game_save argc=1
popz.v
push.s "slot.sav"
conv.s.v
call.i game_save argc=1
popz.v
)";

std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files the new saves are made in before they take the save's place.
std::vector<fs::path> Unfinished(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".slot.sav.", 0) == 0) found.push_back(it->path());
    return found;
}

bool Running(pid_t pid) {
    int st = 0;
    return waitpid(pid, &st, WNOHANG) == 0;
}

int WaitForTheEnd(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// One run of the game in a folder of its own (the trials run side by side).
struct Trial {
    fs::path dir, area;
    pid_t pid = 0;

    explicit Trial(const fs::path& folder) : dir(folder), area(folder / "save/SaveInterrupted") {
        fs::create_directories(area);
    }

    // Starts the game and waits until its step 2 has kept its numbered save: step 1's save file is in
    // place and step 2's is being written. False when the runner ended first.
    bool StartAndWaitForStep2() {
        pid = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/runner", "-headless", "-game", "../game.win"}, dir);
        if (pid == 0) return false;
        while (!fs::exists(area / "2.sav")) {
            if (!Running(pid)) return false;
            testsupport::SleepMs(1);
        }
        return true;
    }

    // Waits until the save file is being written: a new file beside it, or the file itself changed in
    // place (as a writer that empties it first would do). False when the runner ended.
    bool WaitForTheWrite() {
        const uintmax_t before = fs::file_size(area / "1.sav");
        std::error_code ec;
        for (;;) {
            if (!Unfinished(area).empty() || fs::file_size(area / "slot.sav", ec) != before || ec) return true;
            if (!Running(pid)) return false;
            testsupport::SleepMs(1);
        }
    }

    // Runs the game again until none of these files is left (its saves of the file remove what an ended
    // process left beside it), then ends it; false when they were still there after 60 s.
    bool RunUntilGone(const std::vector<fs::path>& left) {
        pid = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/runner", "-headless", "-game", "../game.win"}, dir);
        if (pid == 0) return false;
        bool gone = false;
        for (int ms = 0; ms < 60000 && !gone && Running(pid); ms += 5) {
            gone = true;
            for (const fs::path& p : left) gone = gone && !fs::exists(p);
            if (!gone) testsupport::SleepMs(5);
        }
        kill(pid, SIGKILL);
        WaitForTheEnd(pid);
        pid = 0;
        return gone;
    }

    // The save file is one of the numbered saves, whole: the old save or a new one.
    void ExpectAWholeSave(const std::string& what) const {
        const std::string save = FileBytes(area / "slot.sav");
        std::error_code ec;
        std::vector<std::string> kept;
        for (fs::directory_iterator it(area, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name[0] == '.' || name == "slot.sav") continue;
            if (FileBytes(it->path()) == save) return;
            kept.push_back(name);
        }
        ADD_FAILURE() << what << ": the save file (" << save.size() << " bytes) is none of the saves "
                      << ::testing::PrintToString(kept);
    }
};

class SaveInterrupted : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("qd_save_interrupted_" + std::to_string(getpid()));

    void SetUp() override {
        fs::create_directories(dir);
        std::ofstream(dir / "game.txt") << kSavingGame;
        std::ofstream(dir / "init.asm") << kSavingInit;
        std::ofstream(dir / "create.asm") << kSavingCreate;
        std::ofstream(dir / "step.asm") << kSavingStep;
        const pid_t packer = testsupport::SpawnAsUsersDo({QD_BINARY_DIR "/tools/packer", "game.txt", "game.win"}, dir);
        ASSERT_NE(packer, 0);
        ASSERT_EQ(WaitForTheEnd(packer), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `trials` side by side, each in its own folder and thread.
    template <typename F>
    void SideBySide(int trials, F trial) {
        std::vector<std::thread> threads;
        for (int n = 0; n < trials; ++n)
            threads.emplace_back([this, n, &trial] {
                Trial t(dir / ("t" + std::to_string(n)));
                trial(t, n);
                if (t.pid && Running(t.pid)) {
                    kill(t.pid, SIGKILL);
                    WaitForTheEnd(t.pid);
                }
            });
        for (std::thread& t : threads) t.join();
    }
};

TEST_F(SaveInterrupted, TwoSignalsDuringTheWriteLeaveTheOldSaveOrTheNewOne) {
    SideBySide(3, [](Trial& t, int n) {
        const std::string what = "trial " + std::to_string(n);
        ASSERT_TRUE(t.StartAndWaitForStep2()) << what << ": the game ended before its second step";
        ASSERT_GT(fs::file_size(t.area / "1.sav"), 2u << 20) << "the game's save is smaller than the test needs";
        ASSERT_TRUE(t.WaitForTheWrite()) << what;
        kill(t.pid, SIGINT);
        kill(t.pid, SIGTERM);
        const int status = WaitForTheEnd(t.pid);
        t.pid = 0;
        // 143: the second signal ended the process; 130: the write and the step were over before it came.
        EXPECT_TRUE(status == 143 || status == 130) << what << ": status " << status;
        t.ExpectAWholeSave(what);
        EXPECT_TRUE(Unfinished(t.area).empty()) << what << ": a half-made save was left behind";
    });
}

TEST_F(SaveInterrupted, SigkillAtAnyMomentLeavesTheOldSaveOrTheNewOne) {
    const unsigned seed = std::random_device{}();
    std::vector<int> delays;
    std::mt19937 random(seed);
    // Half of the trials end the runner a few milliseconds into the write, the others at any moment of
    // the next steps.
    for (int n = 0; n < 4; ++n) delays.push_back(int(random() % (n % 2 == 0 ? 30 : 1500)));
    SideBySide(4, [&](Trial& t, int n) {
        const std::string what = "trial " + std::to_string(n) + " (seed " + std::to_string(seed) + ")";
        ASSERT_TRUE(t.StartAndWaitForStep2()) << what << ": the game ended before its second step";
        if (n % 2 == 0) {
            ASSERT_TRUE(t.WaitForTheWrite()) << what;
        }
        testsupport::SleepMs(delays[size_t(n)]);
        kill(t.pid, SIGKILL);
        EXPECT_EQ(WaitForTheEnd(t.pid), 128 + SIGKILL) << what;
        t.pid = 0;
        t.ExpectAWholeSave(what);
        // What the killed process was writing stays until the next run writes the same file.
        const std::vector<fs::path> left = Unfinished(t.area);
        if (!left.empty()) {
            EXPECT_TRUE(t.RunUntilGone(left)) << what << ": the killed run's half-made save was kept";
        }
    });
}
}  // namespace
