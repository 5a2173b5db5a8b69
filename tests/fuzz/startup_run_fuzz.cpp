// The game file started as the program starts it, then its code run for a few steps. Its seeds are the packed
// e2e games and the games of seeds/ (script_object_forms: every script-object form of the interpreter once).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz_WriteTemp("game.win", data, size);
    if (Fuzz_StartGame(path)) Fuzz_RunFrames(4);
    Fuzz_StopGame();
    return 0;
}
