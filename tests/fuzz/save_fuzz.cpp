// A saved game applied to a running game (the seed game that game_save wrote the corpus from), which
// then steps on.
#include "fuzz/fuzz_support.h"
#include "families/saved_game.h"
#include "world/game_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Fuzz_StartGame(Fuzz_SeedPath("games/game_save_load.win"))) {
        Fuzz_RunFrames(1);
        FUZZ_GUARDED(SavedGame_Apply(data, size));
        Fuzz_RunFrames(2);
    }
    Fuzz_StopGame();
    return 0;
}
