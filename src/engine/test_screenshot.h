// The picture of a run for tests of the whole program, chosen by the environment:
// QD_TEST_SCREENSHOT=FILE writes the run's last frame, drawn once the game's end is pending (game_end(), the
// test clock's end, a closed window), to FILE as an RGBA PNG, as it is about to be shown. Without the
// variable nothing is installed.
#pragma once

// True when installed (a later start-up without the variable takes it away).
bool TestScreenshot_InstallFromEnvironment();
// Whether this frame's picture is the one to write: the screenshot is installed, the game's end is
// pending and there is a screen to read.
bool TestScreenshot_Wanted();
// Writes the screen as it stands (the frame ended, not yet shown).
void TestScreenshot_Take();
