// The game file through the program's whole start-up (load, both passes, preparation), stopped before
// the game's first code runs.
#include "fuzz/fuzz_support.h"
#include "core/code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_InitProgram();
    const std::string path = Fuzz_WriteTemp("game.win", data, size);
    // No code runs (the global initialisation and the first room's events included).
    Code_SetExecutionEnabled(false);
    Fuzz_StartGame(path);
    Code_SetExecutionEnabled(true);
    Fuzz_StopGame();
    return 0;
}
