// One game step of the built-in shooter during the boss fight, beside one step of an empty room of the
// same run: the embedded game started as the runner starts it (headless), the player put onto the
// boss head to wake it and then under its right hand, and the steps run as the frame loop runs them.
// The empty room's step is the cost every step pays before any instance runs. Argument 1: the step
// draws the room as a headless run does; 0: drawing off, the game's logic alone.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "core/console.h"
#include "core/game_random.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "game/game_code.h"
#include "runner/command_line.h"
#include "engine/frame_loop.h"
#include "engine/startup.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "world/run_values.h"

namespace {
constexpr int32_t kPlayer = 2, kDroneProj = 23, kBossHead = 24, kBossHand = 25;

std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> all;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    for (GameWith w(self, other, object); w.Next();) all.push_back(self);
    return all;
}
void SetX(CInstance* i, double x, double y) {
    Game_SetBuiltin(i, gamevar::x, RValue(x));
    Game_SetBuiltin(i, gamevar::y, RValue(y));
}

// QD_BENCH_LOUD=1 shows the run's console lines on standard error.
struct LoudConsole : tagIConsole {
    void Output(const char* fmt, ...) override {
        va_list ap;
        va_start(ap, fmt);
        vfprintf(stderr, fmt, ap);
        va_end(ap);
    }
};

// The embedded game, started once for the whole run.
struct Game {
    DummyConsole quiet;
    LoudConsole loud;
    bool started = false;
    int32_t emptyRoom = -1;
    Game() {
        MemoryManager_EnablePools();
        App_Install();
        Runner_SetHeadless(true);
        Runner_SetGameFilePath("");  // no game file: the game built into the program
        tagIConsole* to = getenv("QD_BENCH_LOUD") ? static_cast<tagIConsole*>(&loud) : &quiet;
        Console_SetMain(to);
        Console_SetDebug(to);
        Console_SetQuiet(to);
        Runner_InitRuntime();
        started = Runner_StartUp() && Room_Running();
        emptyRoom = Room_Add();
    }
};
Game& TheGame() {
    static Game game;
    return game;
}

// Keeps the player alive and the head's shots few, out of the timing; the fight itself goes on.
void Tend(CInstance* player) {
    Game_SetNumber(Game_SelfVar(player, gamevar::hp), 1e9);
    std::vector<CInstance*> shots = All(kDroneProj);
    if (shots.size() > 12)
        for (CInstance* s : shots) Command_InstanceDestroy(s);
}

void BM_BossFightStep(benchmark::State& state) {
    Game& game = TheGame();
    if (!game.started) {
        state.SkipWithError("the embedded game did not start");
        return;
    }
    Random_SetSeed(1);
    std::vector<CInstance*> heads = All(kBossHead), players = All(kPlayer);
    if (heads.size() != 1 || players.size() != 1) {
        state.SkipWithError("room0 has no boss head or player");
        return;
    }
    CInstance* head = heads[0];
    CInstance* player = players[0];
    SetX(player, head->x, head->y);
    Tend(player);
    DoAStep();
    SetX(player, head->x + 94, head->y + 40);  // under the right hand
    Run_SetDrawEventsEnabled(state.range(0) != 0);
    int64_t n = 0;
    for (auto _ : state) {
        if ((++n & 63) == 0) {
            state.PauseTiming();
            Tend(player);
            state.ResumeTiming();
        }
        DoAStep();
    }
    Run_SetDrawEventsEnabled(true);
    state.counters["hands"] = double(All(kBossHand).size());
    state.counters["boss_state"] = Game_Real(*Game_SelfVar(head, gamevar::state));
}
BENCHMARK(BM_BossFightStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_EmptyRoomStep(benchmark::State& state) {
    Game& game = TheGame();
    if (!game.started) {
        state.SkipWithError("the embedded game did not start");
        return;
    }
    SwitchRoom(game.emptyRoom);
    int instances = 0;
    for (CInstance* i = Room_Running()->activeInstances.first; i; i = i->listNext) ++instances;
    Run_SetDrawEventsEnabled(state.range(0) != 0);
    for (auto _ : state) DoAStep();
    Run_SetDrawEventsEnabled(true);
    state.counters["instances"] = instances;
}
BENCHMARK(BM_EmptyRoomStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
}  // namespace
