// The whole room0 replay of the built-in shooter (tests/fixtures/room0-win.rec), headless and unpaced:
// the runner's own start-up, -playback and frame loop, the frame loop waiting on the test clock
// instead of the wall, so steps run back to back. One iteration is one replay from room0's start to
// the boss's defeat; the game's own restart then begins the next, with the recording reopened and the
// random generator put back. Reported: steps per second of wall time and that rate as a multiple of
// real time (60 steps per second). Wall time, not the main thread's CPU time: the collector's and the
// sound's threads work for the replay too, and a player waits on the wall.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/console.h"
#include "core/game_random.h"
#include "core/memory_manager.h"
#include "core/timing.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "input/io_recording.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/dialogs.h"
#include "engine/frame_loop.h"
#include "runner/load_game.h"
#include "runner/runner_globals.h"
#include "engine/startup.h"
#include "support/answering_dialogs.h"

namespace {
const std::string kVictory = "You killed the Fish! Congratulations, you won!";
constexpr int kRecordedSteps = 2500;  // the recording's length: a replay that wins does so before it

// The frame loop's clock: it moves only when the loop waits (and by 1 us a reading, so a polling wait
// ends), as the test clock does, but with no end of run of its own.
std::atomic<int64_t> g_nowUs{0};  // the collector's thread reads the clock too
int64_t Now(void*) { return g_nowUs.fetch_add(1) + 1; }
void Sleep(int64_t us, void*) { g_nowUs.fetch_add(us); }

std::vector<uint8_t> g_Asset;
void FillWithAsset(CompiledLinkRecord* record) {
    Game_FillLinkRecord(record);
    record->assetFile = g_Asset.data();
    record->assetFileLength = uint32_t(g_Asset.size());
}

struct Replay {
    DummyConsole quiet;
    AnsweringDialogs dialogs;  // answers the game's messages at once
    GameRandom drawsAtStart;
    bool started = false;
    std::string error;
    Replay() {
        MemoryManager_EnablePools();
        App_Install();
        Timing_SetClock(TimingClock{Now, Sleep, nullptr});
        if (!gameasset::BuildGameAsset(QD_SOURCE_DIR "/src/game/assets", &g_Asset, &error)) return;
        {
            LoadGameHooks h = LoadGame_Hooks();
            h.compiledLinkFill = FillWithAsset;
            LoadGame_SetHooks(h);
        }
        Runner_SetGameFilePath("");  // no game named: the one built into the program
        ParseCommandLineArgs({"-headless", "-playback", QD_SOURCE_DIR "/tests/fixtures/room0-win.rec"});
        Console_SetMain(&quiet);
        Console_SetDebug(&quiet);
        Console_SetQuiet(&quiet);
        PlatformWindow_Init(true);
        Runner_InitRuntime();
        started = Runner_StartUp() && IO_IsPlayingBack();
        InputQuery_SetDriver(&dialogs);
        drawsAtStart = Random_State();
    }
    // Steps until the game shows a message; the steps run, or 0 if it is not the victory.
    int RunToVictory() {
        const size_t before = dialogs.messages.size();
        for (int step = 1; step <= kRecordedSteps; ++step) {
            Run_Frame();
            if (dialogs.messages.size() != before) return dialogs.messages.back() == kVictory ? step : 0;
        }
        return 0;
    }
    // The restart the victory asked for, then the recording from its first snapshot again.
    void Restart() {
        Run_Frame();
        Random_Restore(drawsAtStart);
        IO_OpenRecording();
    }
};

void BM_Room0Replay(benchmark::State& state) {
    static Replay replay;
    if (!replay.started) {
        state.SkipWithError(("the embedded game did not start with the recording " + replay.error).c_str());
        return;
    }
    int64_t steps = 0;
    int won = 0;
    for (auto _ : state) {
        won = replay.RunToVictory();
        if (won == 0) {
            state.SkipWithError("the replay did not end in the victory");
            return;
        }
        steps += won + 1;  // with the restart's step
        replay.Restart();
    }
    state.SetItemsProcessed(steps);
    state.counters["steps_per_replay"] = won;
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    // Real time plays 60 steps a second: the rate over 60 is how many times faster than that.
    state.counters["x_real_time"] = benchmark::Counter(double(steps) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Room0Replay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}  // namespace
