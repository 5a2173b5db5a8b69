// A clock for tests of the whole program, chosen by the environment: QD_TEST_CLOCK=SECONDS.
//
// The runner's clock (Timing_Time) then starts at 0 and moves only when the runner waits: a sleep
// moves it by the time slept, a frame shown in a swap paced by the display (vsync) to the display's
// next refresh (refreshes fall at whole multiples of the refresh period), and every reading moves it
// by 1 µs so that a wait that polls the clock ends. The run lasts SECONDS on that clock: a game with
// no room to start keeps stepping, and the
// first step at or after that time ends the game. When the game ends the runner prints on the main
// console what a test compares:
//
//   test clock: N steps in SECONDS s
//   test clock: fps F              (the fps value of the last whole second)
//   test clock: debug overlay X    (the overlay flags)
//   test clock: sleep margin M ms
//
// Without the variable nothing of this is installed.
//
// Apart from that clock, QD_END_AFTER_FIRST_FRAME=1 ends the game once its first frame has been shown
// (handed to the window, or to the null device under -headless) and prints, at that moment,
//
//   first frame shown
//
// the finish line at which a start-up's time is taken.
#pragma once

// Installs the clock and the run's end when QD_TEST_CLOCK is set. Returns true when installed.
bool TestClock_InstallFromEnvironment();
// The frame loop tells the clock of each step and each frame's end (whether it presented); nothing when
// the clock is not installed.
void TestClock_Stepped();
void TestClock_FrameEnded(bool present);
// The game's start and end (the start-up's and a restart's): the step count starts afresh, and the end
// prints the figures above; nothing when the clock is not installed.
void TestClock_StartGame();
void TestClock_EndGame();
