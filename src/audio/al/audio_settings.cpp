/*
 * Answers from the game options, start-up settings and current speed, looked up on each call, with
 * fades measured in whole frames.
 */
#include "audio/al/al_library.h"

#include <algorithm>

#include "core/run_state.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "world/room.h"

bool NewAudioMode() { return Runner_GameOptions().Bit(asset::optn::kBitNewAudio); }

bool Audio_SwitchedOff() { return !Runner_StartupSettings().audio; }

int32_t Audio_FadeFrames(int32_t ms, int32_t fps) {
    // Both divisions round down: 500 ms at 60 fps gives 16 ms a frame and 31 frames. The inner max
    // prevents a division by zero.
    const int32_t perFrame = std::max(1, 1000 / std::max(1, fps));
    return std::max(1, ms / perFrame);
}

int32_t Audio_FadeFps() {
    if (Runner_NewerMode() && Run_GameSpeedSet()) return std::max(1, int32_t(Run_GameSpeed()));
    if (const CRoom* room = Room_Running()) return std::max(1, room->speed);
    return 30;
}
