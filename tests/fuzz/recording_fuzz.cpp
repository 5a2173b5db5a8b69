// An input recording played back into a running game that reads keys, buttons and the mouse.
#include "fuzz/fuzz_support.h"
#include "input/io_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string rec = Fuzz_WriteTemp("input.rec", data, size);
    if (Fuzz_StartGame(Fuzz_SeedPath("games/input_playback.win"), {"-playback", rec}))
        Fuzz_RunFrames(int(size / kIOSnapshotSize) + 1 < 30 ? int(size / kIOSnapshotSize) + 1 : 30);
    Fuzz_StopGame();
    return 0;
}
