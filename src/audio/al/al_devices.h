// Inside the audio library: the output devices over the base they share (al_records.h): the null device
// on its timer or mixing on demand, and the device on the system's sound output (SDL2 audio), whose
// callback mixes exactly the frames the hardware asks for under the context's lock, then moves the
// sources on by as many. Callers outside the library use al_library.h; tests reach the null device's
// on-demand mixing here.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio/al/al_records.h"
#include "core/thread.h"

// The output that has no hardware: a timer thread mixes 1600-frame blocks on the one clock and throws
// them away, so that sources play, advance and finish on time. Between blocks it sleeps until the next
// one is due (a stop wakes it): about 30 wake-ups a second, not one a millisecond, which an idle game's
// processor share would show. In on-demand mode no thread runs and MixOnDemand renders blocks into
// memory for whoever asks.
struct ALCdevice_null : ALCdevice_struct {
    explicit ALCdevice_null(bool onDemand = false) : onDemand(onDemand) {}
    ~ALCdevice_null() override;
    void StartPlayback() override;
    void StopPlayback() override;
    // One round of the timer: mixes every whole block due at `now` (microseconds of Timing_Time) since
    // the start time and moves the start on; returns the blocks mixed.
    int Pump(int64_t now);
    // Microseconds from `now` until the next block is due after Pump(now): at least 1, at most one block.
    int64_t MicrosToNextBlock(int64_t now) const;
    // Mixes `frames` frames into memory and advances the sources; the block stays valid until the next call.
    const uint8_t* MixOnDemand(int frames);

    const bool onDemand;
    int64_t startTime = 0;

private:
    static int TimerThread(Thread* thread);
    uint8_t* MixMemory(int frames);
    size_t mixCapacity_ = 0;
    std::mutex wakeMutex_;
    std::condition_variable wake_;  // told when a stop is requested
};

struct AudioPlayback;

struct ALCdevice_sdl : ALCdevice_struct {
    ALCdevice_sdl() = default;
    ~ALCdevice_sdl() override;
    // Sets the library's error word to AL_INVALID_VALUE when no output opens.
    void OpenPlayback(const char* name) override;
    void ClosePlayback() override;
    void StartPlayback() override;

private:
    static void Render(void* user, uint8_t* out, int bytes);
    AudioPlayback* stream_ = nullptr;
};
