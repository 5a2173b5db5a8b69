// What both sound systems read of the running program: which of them the loaded game chose, whether
// audio was switched off on the command line, and how many frames a fade lasts. The legacy system and
// the newer engine each read these here, so that neither reaches into the other for them.
#pragma once
#include <cstdint>

// From the loaded game's options; false before a game is loaded.
bool NewAudioMode();
// -noaudio was given: the audio built-ins do nothing.
bool Audio_SwitchedOff();
// Frames a fade of `ms` milliseconds lasts at `fps` frames per second (at least one).
int32_t Audio_FadeFrames(int32_t ms, int32_t fps);
// Frames per second a fade counts in: the game speed where the newer mode set one, else the running
// room's speed, else 30.
int32_t Audio_FadeFps();
