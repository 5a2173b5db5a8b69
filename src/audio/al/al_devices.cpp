// The output devices: the null device's timer and on-demand modes, and the SDL2 output.
#include "audio/al/al_devices.h"
#include "audio/al/al_mixer.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/console.h"
#include "core/timing.h"
#include "platform/audio/audio_sdl.h"

// Both outputs do the same work per block: ALu_MixBlock renders it, then ALu_UpdateSources moves
// the sources on by as many frames. The null device is driven by the clock, its thread alternating
// between Pump and a sleep that StopPlayback can break, or by callers of MixOnDemand. The SDL
// device is driven by its stream, which calls Render with the bytes it wants filled.
ALCdevice_null::~ALCdevice_null() {
    // The thread reads this device: it ends before the fields go.
    StopPlayback();
    thread.Join();
}

void ALCdevice_null::StopPlayback() {
    {
        // Under the sleeper's lock, so the request cannot fall between its look and its wait.
        std::lock_guard<std::mutex> hold(wakeMutex_);
        thread.RequestStop();
    }
    wake_.notify_all();
}

// Grows but never shrinks, and does not keep the old contents; pointers from earlier calls die
// when it grows. 1600 frames of stereo float need 4 * 2 * 1600 = 12800 bytes.
uint8_t* ALCdevice_null::MixMemory(int frames) {
    const size_t bytes = size_t(AL_BytesFromFormat(format)) * size_t(AL_ChannelsFromFormat(format)) * size_t(std::max(frames, 1));
    if (bytes > mixCapacity_) {
        delete[] mixBuffer;
        mixBuffer = new uint8_t[bytes];
        mixCapacity_ = bytes;
    }
    return mixBuffer;
}

void ALCdevice_null::StartPlayback() {
    if (onDemand) return;
    MixMemory(updateSize);
    // Set before the thread starts, because Pump counts due frames from it.
    startTime = Timing_Time();
    thread.Start(TimerThread, this, 1);
}

int ALCdevice_null::Pump(int64_t now) {
    // With 1600-frame blocks at 48000 Hz, 70000 microseconds make 3360 frames: two blocks are
    // mixed and the start moves on 2 * 33333. The 160 frames left over are counted again next
    // time.
    int64_t due = (now - startTime) * frequency / 1000000;
    int blocks = 0;
    while (due >= updateSize) {
        ALu_MixBlock(this, MixMemory(updateSize), updateSize);
        ALu_UpdateSources(this, updateSize);
        startTime += int64_t(uint32_t(updateSize) * 1000000u / uint32_t(frequency));
        due -= updateSize;
        ++blocks;
    }
    return blocks;
}

// Rounds the block up: at 48000 Hz, 1600 frames become 33334 microseconds, since at 33333 Pump
// still counts only 1599.
int64_t ALCdevice_null::MicrosToNextBlock(int64_t now) const {
    // Pump counts frames truncated: a block is due once its last frame's microsecond has begun.
    const int64_t block = (int64_t(updateSize) * 1000000 + frequency - 1) / frequency;
    // A clock that went back never makes the wait longer than one block.
    return std::clamp<int64_t>(startTime + block - now, 1, std::max<int64_t>(block, 1));
}

int ALCdevice_null::TimerThread(Thread* t) {
    auto* self = static_cast<ALCdevice_null*>(t->userData);
    std::unique_lock<std::mutex> hold(self->wakeMutex_);
    while (!t->StopRequested()) {
        // Mixing runs without the lock, so StopPlayback need not wait for a block. A stop
        // requested meanwhile is seen by the wait's predicate, which then returns at once.
        hold.unlock();
        const int64_t now = Timing_Time();
        self->Pump(now);
        const int64_t wait = self->MicrosToNextBlock(now);
        hold.lock();
        self->wake_.wait_for(hold, std::chrono::microseconds(wait), [t] { return t->StopRequested(); });
    }
    return 0;
}

const uint8_t* ALCdevice_null::MixOnDemand(int frames) {
    if (frames <= 0) return mixBuffer;
    MixMemory(frames);
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return mixBuffer;
    MutexLock hold(c->lock);
    ALu_MixBlock(this, mixBuffer, frames);
    ALu_UpdateSources(this, frames);
    return mixBuffer;
}

ALCdevice_sdl::~ALCdevice_sdl() { ClosePlayback(); }

void ALCdevice_sdl::OpenPlayback(const char*) {
    AudioStreamFormat want, got;
    std::string error;
    stream_ = AudioPlayback_Open(want, Render, this, &got, &error);
    if (!stream_) {
        DebugConsole()->Output("Audio output: %s\n", error.c_str());
        AudioLibrary_SetError(AL_INVALID_VALUE);
        return;
    }
    // The stream decides the format, and the mixer follows what was delivered, not what was
    // wanted.
    frequency = got.frequency;
    format = AlFormatFromWaveFormat(got.isFloat, got.isFloat ? 32 : 16, got.channels);
    panningChannels = got.channels;
    DebugConsole()->Output("Audio output: %s, %d Hz, %d channels of %s\n", AudioPlayback_DriverName(), frequency,
                           got.channels, got.isFloat ? "float" : "16-bit");
}

// Runs on closing and again from the destructor; the nulled pointer keeps the same stream from
// being closed twice.
void ALCdevice_sdl::ClosePlayback() {
    AudioPlayback_Close(stream_);
    stream_ = nullptr;
}

void ALCdevice_sdl::StartPlayback() { AudioPlayback_Resume(stream_); }

void ALCdevice_sdl::Render(void* user, uint8_t* out, int bytes) {
    auto* self = static_cast<ALCdevice_sdl*>(user);
    const int frameBytes = AL_BytesFromFormat(self->format) * AL_ChannelsFromFormat(self->format);
    // 4096 bytes of 16-bit stereo are 1024 frames; an unknown format gives 0 frames instead of a
    // division by zero.
    const int frames = frameBytes > 0 ? bytes / frameBytes : 0;
    ALCcontext* c = alcGetCurrentContext();
    if (!c) {
        for (int i = 0; i < bytes; ++i) out[i] = 0;
        return;
    }
    MutexLock hold(c->lock);
    ALu_MixBlock(self, out, frames);
    ALu_UpdateSources(self, frames);
}
