// room0 of the built-in game replayed in process from tests/fixtures/room0-win.rec, through the runner's own
// start-up, frame loop and -playback under -headless. At the step the victory message appears the boss head
// is dying 128 pixels below its start, the player lives (no death message came first) and door 100012 has
// shut again at y 144. The game then restarts itself; the recording replayed from its start over the
// restarted game (the random generator's state put back) wins at the same step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/answering_dialogs.h"
#include "support/game_runner_start.h"
#include "core/game_random.h"
#include "game/game_code.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/io_recording.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/dialogs.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/runner_globals.h"
#include "engine/startup.h"

#include "game/game_objects.h"

using game_objects::kBossHead;
using game_objects::kPlayer;

namespace {
constexpr int32_t kDoorInstance = 100012;
const std::string kVictory = "You killed the Fish! Congratulations, you won!", kDeath = "You died! :C";

double OtherVar(int32_t target, int var) {
    RValue v;
    Game_GetOtherVar(target, var, &v);
    return Game_Real(v);
}
double BuiltinOf(int32_t target, int var) {
    RValue v;
    Game_GetBuiltinOf(RValue(double(target)), var, &v);
    return Game_Real(v);
}

// What the game showed, with the state of the world at that moment (inside the step that showed it).
struct Shown {
    std::string text;
    int step = 0;
    double bossState = 0, bossDrop = 0, playerHp = 0, doorY = 0;
};
class RecordingDialogs : public AnsweringDialogs {
public:
    int step = 0;
    std::vector<Shown> shown;

protected:
    void OnMessage(const std::string& text) override {
        Shown s;
        s.text = text;
        s.step = step;
        s.bossState = OtherVar(kBossHead, gamevar::state);
        s.bossDrop = BuiltinOf(kBossHead, gamevar::y) - BuiltinOf(kBossHead, gamevar::ystart);
        s.playerHp = OtherVar(kPlayer, gamevar::hp);
        s.doorY = BuiltinOf(kDoorInstance, gamevar::y);
        shown.push_back(s);
    }
};

// Steps until a message shows or the limit passes; the message, or nullptr.
const Shown* RunUntilShown(RecordingDialogs& dialogs, int limit) {
    const size_t before = dialogs.shown.size();
    for (dialogs.step = 1; dialogs.step <= limit; ++dialogs.step) {
        Run_Frame();
        if (dialogs.shown.size() > before) return &dialogs.shown[before];
    }
    return nullptr;
}

TEST(Room0Replay, TheRecordingBeatsTheBossAliveAndTwoReplaysWinAtTheSameStep) {
    ASSERT_NO_FATAL_FAILURE(
        GameTest_StartRunner({"-headless", "-playback", QD_SOURCE_DIR "/tests/fixtures/room0-win.rec"}, "3600"));
    ASSERT_TRUE(IO_IsPlayingBack());
    RecordingDialogs dialogs;
    InputQuery_SetDriver(&dialogs);
    constexpr int kRecordedSteps = 2500;  // the recording's length: the victory must come before its end

    // The generator is never reseeded by a restart: the second replay gets back the first one's draws.
    const GameRandom drawsAtStart = Random_State();
    std::vector<int> wins;
    for (int replay = 0; replay < 2; ++replay) {
        if (replay > 0) {
            Run_Frame();  // the restart the victory asked for
            Random_Restore(drawsAtStart);
            IO_OpenRecording();  // from its first snapshot again, over the restarted game
        }
        const Shown* s = RunUntilShown(dialogs, kRecordedSteps);
        ASSERT_NE(s, nullptr) << "replay " << replay << ": nothing shown within the recording";
        EXPECT_EQ(s->text, kVictory) << "replay " << replay << " (" << kDeath << " first?)";
        EXPECT_EQ(s->bossState, 4.0) << replay;
        EXPECT_EQ(s->bossDrop, 128.0) << replay;
        EXPECT_GT(s->playerHp, 0.0) << replay;
        EXPECT_EQ(s->doorY, 144.0) << replay;
        wins.push_back(s->step);
    }
    EXPECT_EQ(wins[0], wins[1]);

    InputQuery_SetDriver(nullptr);
    GameTest_StopRunner();
}
}  // namespace
