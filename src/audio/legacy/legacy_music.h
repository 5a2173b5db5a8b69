// The legacy sound system's background music: one MP3 file at a time ("name.mid" and "name.midi" play
// "name.mp3"), decoded whole by libmpg123 into a library buffer and played on a source of its own. Each
// opened file takes the next media alias number (MediaFile1, MediaFile2, ...) until the music is stopped;
// failures print their message with the decoder's text on the debug console and play nothing.
#pragma once
#include <cstdint>
#include <string>

// The music's file: the name as it is when it begins with "/" or "\", else in the game's folder; a
// ".mid"/".midi" name has its extension replaced by ".mp3".
std::string Music_ResolvePath(const char* name);
void Music_Play(const char* name, bool loop);
bool Music_IsCurrent(const char* name);  // the name the playing music was started with
bool Music_IsPlaying();
void Music_Stop();
// Fades the music's volume in `steps` ticks.
void Music_SetVolume(float volume, int32_t steps);
float Music_Volume();
void Music_Tick();
int32_t Music_Alias();   // the open alias number, 0 when none
int32_t Music_Source();  // the music's library source, 0 when none
// Back to a process that played no music (part of the legacy system's reset, Sound_ResetState).
void Music_ResetState();
