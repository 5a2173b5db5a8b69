// The audio_* built-ins of the newer audio system. Every handler but audio_stop_recording returns at once
// under -noaudio, before reading an argument, and leaves its result undefined.
#pragma once

// Registers the audio_* rows in the family's order (the slot of the sound family).
void SoundFunctions_Register();
