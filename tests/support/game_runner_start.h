// Starts the program in process as its main does (in a window unless `args` say -headless), on the built-in
// game: the test program builds the asset file with the same tool the program's build uses and hands it
// over through the same link record. The frame loop then waits on the test clock (`clockSeconds`, at most
// an hour), not the wall. Call with ASSERT_NO_FATAL_FAILURE; the game has started when it returns.
// GameTest_StopRunner ends it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/compiled_link.h"
#include "game/game_link.h"
#include "gameasset/lib/game_asset.h"
#include "platform/window/platform_window.h"
#include "runner/command_line.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/runner_globals.h"
#include "engine/startup.h"

inline std::vector<uint8_t>& GameTest_Asset() {
    static std::vector<uint8_t> asset;
    return asset;
}

// What the program's main does before its first run: the wiring installed, the built-in game's asset file
// linked in. Nothing of a run has happened yet.
inline void GameTest_InstallProgram(const char* clockSeconds = "1000") {
    setenv("QD_TEST_CLOCK", clockSeconds, 1);
    App_Install();
    unsetenv("QD_TEST_CLOCK");
    if (GameTest_Asset().empty()) {
        std::string error;
        ASSERT_TRUE(gameasset::BuildGameAsset(QD_SOURCE_DIR "/src/game/assets", &GameTest_Asset(), &error))
            << error;
    }
    LoadGameHooks hooks = LoadGame_Hooks();
    hooks.compiledLinkFill = [](CompiledLinkRecord* record) {
        Game_FillLinkRecord(record);
        record->assetFile = GameTest_Asset().data();
        record->assetFileLength = uint32_t(GameTest_Asset().size());
    };
    LoadGame_SetHooks(hooks);
}

inline void GameTest_StartRunner(const std::vector<std::string>& args, const char* clockSeconds = "1000") {
    GameTest_InstallProgram(clockSeconds);
    if (::testing::Test::HasFatalFailure()) return;
    Runner_SetGameFilePath("");  // no game named: the one built into the program
    ParseCommandLineArgs(args);
    PlatformWindow_Init(Runner_Headless());  // as the program does: a window only without -headless
    Runner_InitRuntime();
    ASSERT_TRUE(Runner_StartUp());
}

// Ends the game and releases what the start made, as the program does at its end.
inline void GameTest_StopRunner() {
    Run_SetRunningState(0);
    Run_EndGame();
    ReleaseAllSubsystems();
    Run_FreeState();
    PlatformWindow_Shutdown();
}
