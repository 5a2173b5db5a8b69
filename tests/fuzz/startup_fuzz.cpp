// The game file through the program's whole start-up (load, both passes, preparation), stopped before
// the game's first code runs.
#include "fuzz/fuzz_support.h"
#include "core/code.h"
#include "engine/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    const std::string path = Fuzz_WriteTemp("game.win", data, size);
    // No code runs (the global initialisation included) and no room starts.
    auto start = Startup_Hooks().runStartGame;
    Startup_Hooks().runStartGame = nullptr;
    g_CodeExecutionEnabled = false;
    Fuzz_StartGame(path);
    g_CodeExecutionEnabled = true;
    Startup_Hooks().runStartGame = start;
    Fuzz_StopGame();
    return 0;
}
