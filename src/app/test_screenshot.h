// The picture of a run for tests of the whole program, chosen by the environment:
// QD_TEST_SCREENSHOT=FILE writes each frame's screen, as it is about to be shown, to FILE as an RGBA PNG
// (each frame replaces the last, so the file holds the last frame of the run). Without the variable
// nothing is installed.
#pragma once

struct FrameHooks;

// Wraps the frame's end in `frame` (before it is handed over); true when installed.
bool TestScreenshot_InstallFromEnvironment(FrameHooks* frame);
