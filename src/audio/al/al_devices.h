// The output device on the system's sound output (SDL2 audio): opened for 48000 Hz stereo float, or
// 16-bit when the hardware refuses float; its callback mixes exactly the frames the hardware asks for
// under the context's lock, then moves the sources on by as many.
#pragma once
#include "audio/al/al_library.h"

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
