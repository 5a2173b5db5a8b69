// The picture of a run for tests of the whole program, chosen by the environment:
// QD_TEST_SCREENSHOT=FILE writes the run's last frame, drawn once the game's end is pending (game_end(), the
// test clock's end, a closed window), to FILE as an RGBA PNG, as it is about to be shown. Without the
// variable nothing is installed.
#pragma once

struct FrameHooks;

// Wraps the frame's end in `frame` (before it is handed over); true when installed.
bool TestScreenshot_InstallFromEnvironment(FrameHooks* frame);
