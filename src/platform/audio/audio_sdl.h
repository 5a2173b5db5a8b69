// The system's sound streams through SDL2 audio: one playback stream that calls back for every block
// the hardware wants, and capture streams opened by device name that queue what they record until it
// is taken. SDL converts between the stream's format and the hardware's, so a stream keeps the format
// it was opened with. SDL_AUDIODRIVER chooses the driver (dummy and disk stand in where there is no
// sound card).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AudioStreamFormat {
    int frequency = 48000;
    int channels = 2;
    bool isFloat = true;  // 32-bit float, else signed 16-bit
    int frames = 1024;    // frames per callback, a hint
};

// Fills `bytes` bytes of `out` (whole frames of the stream's format); runs on SDL's audio thread.
using AudioPlaybackCallback = void (*)(void* user, uint8_t* out, int bytes);

// Starts SDL's audio subsystem on a worker thread and, with `openOutput`, opens the default output there,
// paused, in the default AudioStreamFormat: the driver's probing (a sound server's connection, the
// devices' listing, on a machine without sound the driver's whole configuration) and the device's opening
// then run beside the window's making instead of before the first frame. The first AudioPlayback_Open in
// that format takes the start and the device, or the open's failure with its error text, as its own: what
// it returns and what it leaves started are those of an open made at that moment. Without `openOutput` (a
// run whose sound is switched off) the worker only starts the subsystem: no device is opened that nothing
// would take. AudioPlayback_FinishEarlyStart waits for the worker and must run before any other SDL
// subsystem starts or stops (SDL counts its starts unguarded). Does nothing when a start is under way or
// held or an output is open already (a relaunch keeps the first run's output).
void AudioPlayback_StartEarly(bool openOutput);
void AudioPlayback_FinishEarlyStart();

struct AudioPlayback;
// Opens the default output for 32-bit float (signed 16-bit when the hardware refuses float) at the
// wanted rate and channels, paused; null with `error` set when there is no output. `got` receives the
// stream's format.
AudioPlayback* AudioPlayback_Open(const AudioStreamFormat& want, AudioPlaybackCallback callback, void* user,
                                  AudioStreamFormat* got, std::string* error);
void AudioPlayback_Resume(AudioPlayback* stream);
// True when SDL_AUDIODRIVER names a driver: the user chose the output.
bool AudioPlayback_DriverNamed();
// The name of the driver SDL chose ("pulseaudio", "alsa", "disk" ...), "" when audio is not started.
const char* AudioPlayback_DriverName();
// Stops the callbacks (waiting for one that runs) and closes the stream.
void AudioPlayback_Close(AudioPlayback* stream);

// Names of the capture devices the system lists, in its order.
std::vector<std::string> AudioCapture_DeviceNames();

struct AudioCapture;
// Opens the named capture device recording in `want`'s format (SDL converts); null with `error` set when
// it cannot. The stream records from the start and queues its frames.
AudioCapture* AudioCapture_Open(const std::string& name, const AudioStreamFormat& want, std::string* error);
// Bytes recorded and not yet taken; negative when the device is gone.
int AudioCapture_Queued(AudioCapture* stream);
// Takes up to `bytes` recorded bytes; returns the bytes taken.
int AudioCapture_Take(AudioCapture* stream, void* out, int bytes);
void AudioCapture_Close(AudioCapture* stream);
