// What is library-wide: formats, contexts and the listener, the error words, opening and closing the
// output, the device queries.
#include <atomic>
#include <cstdlib>

#include "audio/al/al_capture.h"
#include "audio/al/al_devices.h"
#include "audio/al/al_mixer.h"
#include "core/console.h"
#include "platform/audio/audio_sdl.h"
#include "core/fresh_state.h"

namespace {
// Keeps one process-wide record of the output device, its context and the library's error word,
// and builds and tears these down. Opening starts a device first, then makes a context and
// publishes it through an atomic pointer, where the al* calls and the mixing side pick it up. The
// listener's position, gain and orientation change under that context's lock and bad input lands
// in its own error word, while a device reports a failed start through the library's word. Closing
// stops the device, then frees the context, then the device record.
struct LibraryState {
    // The context the library opened and frees on closing; `current` may point elsewhere, since
    // alcMakeContextCurrent changes only that one.
    ALCcontext* context = nullptr;
    ALCdevice_struct* device = nullptr;
    bool open = false;
    AudioOutputMode mode = AudioOutputMode::kSystem;
    // Written by the main thread's audio tick and the mixing thread: atomics, read without the lock.
    std::atomic<int64_t> engineTickTime{0};
    // The library-wide error word: the streaming threads read and clear it as the main thread does.
    std::atomic<int> error{AL_NO_ERROR};
    // Read by the mixing thread, which may start before the context is made current.
    std::atomic<ALCcontext*> current{nullptr};
    std::atomic<int64_t> lastMixTime{0};
};
LibraryState g_Library;

// Runs a call under the current context's lock; nothing when there is none.
template <typename Fn>
void WithContext(Fn&& fn) {
    // The acquire pairs with the release in alcMakeContextCurrent: a thread that sees the pointer
    // also sees the fields written before it was published.
    ALCcontext* c = g_Library.current.load(std::memory_order_acquire);
    if (!c) return;
    MutexLock hold(c->lock);
    fn(*c);
}

// The six models are consecutive codes from 0xD001 to 0xD006, so a range test covers them; AL_NONE
// is 0 and needs its own test.
bool KnownDistanceModel(int model) { return model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED); }
}  // namespace

// Multiplied by the channel count this gives the size of a frame: 0x1205 has 2 bytes and 4
// channels, so 8 bytes a frame.
int AL_BytesFromFormat(int format) {
    switch (format) {
        case 0x1100: case 0x1102: case 0x10004: case 0x1204: case 0x120A: case 0x120D: case 0x1210: return 1;
        case 0x1101: case 0x1103: case 0x10005: case 0x1205: case 0x120B: case 0x120E: case 0x1211: return 2;
        case 0x10010: case 0x10011: case 0x1206: case 0x120C: case 0x120F: case 0x1212: return 4;
        case 0x10012: case 0x10013: return 8;
        default: return 0;
    }
}

// Lists the same codes as AL_BytesFromFormat. A code added to only one of the two would make the
// frame size 0, and Render would then mix no frames.
int AL_ChannelsFromFormat(int format) {
    switch (format) {
        case 0x1100: case 0x1101: case 0x10010: case 0x10012: return 1;
        case 0x1102: case 0x1103: case 0x10011: case 0x10013: return 2;
        case 0x10004: case 0x10005: case 0x1204: case 0x1205: case 0x1206: return 4;
        case 0x120A: case 0x120B: case 0x120C: return 6;
        case 0x120D: case 0x120E: case 0x120F: return 7;
        case 0x1210: case 0x1211: case 0x1212: return 8;
        default: return 0;
    }
}

// Runs after the derived destructor, so a thread that uses derived fields must be joined there
// already, as the null device does. The join comes before the buffer is freed because the thread
// may still be mixing into it.
ALCdevice_struct::~ALCdevice_struct() {
    thread.RequestStop();
    if (thread.Running() || thread.handle) thread.Join();
    delete[] mixBuffer;
}

// The attributes are ignored. The context only borrows the device, and it is not current until
// alcMakeContextCurrent is called.
ALCcontext* alcCreateContext(ALCdevice_struct* device, const int*) {
    auto* c = new ALCcontext();
    c->device = device;
    return c;
}

// Call this only when nothing mixes any more: it frees records without the lock and changes the
// current context for a while. The source records go before the buffers they point to.
void alcDestroyContext(ALCcontext* context) {
    if (!context) return;
    // The records go with their context: nothing else holds them once the library is closed.
    for (ALsource* list : {context->sourcesHead, context->freeSources})
        for (ALsource* s = list; s;) {
            // Read before the delete, because the link lies in the record being freed.
            ALsource* n = s->next;
            delete s;
            s = n;
        }
    int ids[1];
    while (context->buffersHead) {
        // alDeleteBuffers takes only ids and works on the current context, so the dying one stands
        // in for the length of the call. The loop relies on that call taking the head off the
        // list.
        ALCcontext* saved = g_Library.current.exchange(context);
        ids[0] = context->buffersHead->id;
        alDeleteBuffers(1, ids);
        g_Library.current.store(saved);
    }
    // A failed exchange overwrites `expected`, hence the copy. The pointer is cleared only if it
    // still names this context, so destroying another one leaves the current context in place.
    ALCcontext* expected = context;
    g_Library.current.compare_exchange_strong(expected, nullptr);
    delete context;
}

// Null is allowed and leaves no context current; calls that go through WithContext then do
// nothing.
bool alcMakeContextCurrent(ALCcontext* context) {
    g_Library.current.store(context, std::memory_order_release);
    return true;
}

ALCcontext* alcGetCurrentContext() { return g_Library.current.load(std::memory_order_acquire); }
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context) { return context ? context->device : nullptr; }

const char* alcGetString(ALCdevice_struct* device, int parameter) {
    if (parameter == ALC_DEVICE_SPECIFIER) return device ? "RORuzeDA Device" : nullptr;
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (!device) return Capture_DeviceList();
        DebugConsole()->Output("RORuzeDa alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    DebugConsole()->Output("RORuzeDa alcGetIntegerv currently does not support parameter %d\n", parameter);
    return nullptr;
}

// `values` stays untouched when the device is null or `size` is below 1, so a caller should set it
// beforehand.
void alcGetIntegerv(ALCdevice_struct* device, int parameter, int size, int* values) {
    if (parameter == ALC_CAPTURE_SAMPLES) {
        if (device && values && size >= 1) values[0] = device->AvailableSamples();
        return;
    }
    DebugConsole()->Output("RORuzeDa alcGetIntegerv currently does not support parameter %d\n", parameter);
}

// Reading and clearing are one atomic step, so an error another thread sets meanwhile is either
// returned here or kept for the next call.
int alGetError() { return g_Library.error.exchange(AL_NO_ERROR); }

void AudioLibrary_SetError(int error) { g_Library.error.store(error); }

// An unknown model leaves the old one in force.
void alDistanceModel(int model) {
    WithContext([&](ALCcontext& c) {
        if (KnownDistanceModel(model)) c.distanceModel = model;
        else c.error = AL_INVALID_VALUE;
    });
}

void alListener3f(int parameter, float x, float y, float z) {
    WithContext([&](ALCcontext& c) {
        float* v = parameter == AL_POSITION ? c.listenerPosition : parameter == AL_VELOCITY ? c.listenerVelocity : nullptr;
        if (!v) {
            c.error = AL_INVALID_ENUM;
            return;
        }
        v[0] = x, v[1] = y, v[2] = z;
    });
}

void alListenerf(int parameter, float value) {
    WithContext([&](ALCcontext& c) {
        // The order of the tests matters for NaN: it fails `value >= 0.0f` and so ends as
        // AL_INVALID_VALUE with the old gain kept.
        if (parameter != AL_GAIN) c.error = AL_INVALID_ENUM;
        else if (value >= 0.0f) c.listenerGain = value;
        else c.error = AL_INVALID_VALUE;
    });
}

void alListenerfv(int parameter, const float* values) {
    WithContext([&](ALCcontext& c) {
        if (!values) {
            c.error = AL_INVALID_VALUE;
            return;
        }
        switch (parameter) {
            case AL_POSITION:
            case AL_VELOCITY:
                // The nested call takes the context's lock a second time, which works only because
                // that lock is re-entrant.
                return alListener3f(parameter, values[0], values[1], values[2]);
            case AL_GAIN:
                return alListenerf(parameter, values[0]);
            case AL_ORIENTATION:
                // Orientation needs six floats: 0 to 2 are the facing vector, 3 to 5 the up
                // vector.
                for (int i = 0; i < 3; ++i) {
                    c.listenerFacing[i] = values[i];
                    c.listenerUp[i] = values[3 + i];
                }
                break;
            default: c.error = AL_INVALID_ENUM;
        }
    });
}

// No size is passed, so the caller must provide room for 3 floats for position or velocity, 1 for
// gain and 6 for orientation.
void alGetListenerfv(int parameter, float* values) {
    WithContext([&](ALCcontext& c) {
        if (!values) {
            c.error = AL_INVALID_VALUE;
            return;
        }
        const float* v = parameter == AL_POSITION ? c.listenerPosition : parameter == AL_VELOCITY ? c.listenerVelocity : nullptr;
        if (v) {
            for (int i = 0; i < 3; ++i) values[i] = v[i];
        } else if (parameter == AL_GAIN) {
            values[0] = c.listenerGain;
        } else if (parameter == AL_ORIENTATION) {
            for (int i = 0; i < 3; ++i) {
                values[i] = c.listenerFacing[i];
                values[3 + i] = c.listenerUp[i];
            }
        } else {
            c.error = AL_INVALID_ENUM;
        }
    });
}

void alSetCurrentListenerMask(int mask) {
    if (ALCcontext* c = alcGetCurrentContext()) c->listenerMask = mask;
}

// The context is remembered, so the destructor unlocks the same lock even if another context
// became current within the scope.
AlContextLock::AlContextLock() : context_(alcGetCurrentContext()) {
    if (context_) context_->lock.Lock();
}

AlContextLock::~AlContextLock() {
    if (context_) context_->lock.Unlock();
}

void AudioLibrary_SetOutputMode(AudioOutputMode mode) { g_Library.mode = mode; }

AudioOutputMode AudioLibrary_OutputModeForRun(bool headless) {
    return headless && !AudioPlayback_DriverNamed() ? AudioOutputMode::kNull : AudioOutputMode::kSystem;
}

ALCdevice_struct* AudioLibrary_OpenOutputDevice() {
    if (g_Library.mode == AudioOutputMode::kSystem) {
        auto* out = new ALCdevice_sdl();
        // Clears an error left from earlier, which would otherwise count as a failure of the first
        // step.
        alGetError();
        bool ok = true;
        out->OpenPlayback("null");
        ok = alGetError() == AL_NO_ERROR;
        // The steps return nothing, so each is judged by the error word it leaves. The comma keeps
        // step and check under one `if`; after a failure the remaining steps are skipped.
        if (ok) ALu_SetupSpeakers(out), ok = alGetError() == AL_NO_ERROR;
        if (ok) out->ResetPlayback(), ok = alGetError() == AL_NO_ERROR;
        if (ok) out->StartPlayback(), ok = alGetError() == AL_NO_ERROR;
        if (ok) return out;
        out->StopPlayback();
        out->ClosePlayback();
        delete out;
        MainConsole()->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    }
    // Only kNullOnDemand passes true. When the system's output failed, the mode is still kSystem,
    // so the fallback runs on its timer.
    auto* null = new ALCdevice_null(g_Library.mode == AudioOutputMode::kNullOnDemand);
    null->OpenPlayback("null");
    ALu_SetupSpeakers(null);
    null->ResetPlayback();
    null->StartPlayback();
    return null;
}

namespace {
void CloseDevice(ALCdevice_struct* device) {
    device->StopPlayback();
    device->ClosePlayback();
    delete device;  // waits for its thread
}
}  // namespace

namespace {
// A process that ends without closing the library (exit() on a fatal error) must stop the mixing
// thread before the static data it mixes with is destroyed; handlers registered now run before that.
void CloseAtExit() { AudioLibrary_Close(); }
}  // namespace

bool AudioLibrary_Open(const char* deviceName, const int* attributes) {
    // The two arguments must be both null or both given; a mixed pair is refused, as is a second
    // open.
    if (g_Library.open || (deviceName == nullptr) != (attributes == nullptr)) return false;
    // A local static is initialised once, so opening the library again after a close does not
    // register the handler a second time.
    static const bool closesAtExit = std::atexit(CloseAtExit) == 0;
    (void)closesAtExit;
    ALCdevice_struct* device = AudioLibrary_OpenOutputDevice();
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        CloseDevice(device);
        return false;
    }
    // The context is current before the device mixes: the mixing thread reads it without a lock.
    {
        // The output already runs by now, and Render writes silence until a context is current. A
        // callback that finds the new one waits at this lock until the fields below are set.
        MutexLock hold(context->lock);
        alcMakeContextCurrent(context);
        g_Library.context = context;
        g_Library.device = device;
        g_Library.open = true;
    }
    return true;
}

bool AudioLibrary_Close() {
    if (!g_Library.open) return false;
    // The mixing thread ends before its context goes: it reads the context without waiting for anyone.
    ALCdevice_struct* device = g_Library.device;
    device->StopPlayback();
    device->ClosePlayback();
    // StopPlayback only asks the null device's timer to end; until this join returns, it may still
    // be mixing a block from the context.
    if (device->thread.handle) device->thread.Join();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(g_Library.context);
    delete device;
    g_Library.context = nullptr;
    g_Library.device = nullptr;
    g_Library.open = false;
    return true;
}

bool AudioLibrary_IsOpen() { return g_Library.open; }
ALCdevice_struct* AudioLibrary_Device() { return g_Library.device; }

// Relaxed order is enough for these times: each is a lone number, and no other data is published
// through it.
void AudioLibrary_SetEngineTickTime(int64_t t) { g_Library.engineTickTime.store(t, std::memory_order_relaxed); }
int64_t AudioLibrary_EngineTickTime() { return g_Library.engineTickTime.load(std::memory_order_relaxed); }
void AudioLibrary_SetLastMixTime(int64_t t) { g_Library.lastMixTime.store(t, std::memory_order_relaxed); }
int64_t AudioLibrary_LastMixTime() { return g_Library.lastMixTime.load(std::memory_order_relaxed); }

// Closing must come first: making the record fresh wipes the device and context pointers, and
// nothing could free them afterwards.
void AudioLibrary_ResetState() {
    AudioLibrary_Close();
    State_MakeFresh(&g_Library);  // the mixing thread has ended with the output
    Capture_ResetState();
    ALu_ResetState();
}

// Yields codes that the two size functions above can read back: 16 bits and 6 channels give
// 0x120B, which they take as 2 bytes times 6 channels, 12 bytes a frame. Mono is the default case
// of each switch.
int AlFormatFromWaveFormat(bool isFloat, int bits, int channels) {
    if (isFloat) {
        switch (channels) {
            case 2: return 0x10011;
            case 4: return 0x1206;
            case 6: return 0x120C;
            case 7: return 0x120F;
            case 8: return 0x1212;
            default: return 0x10010;
        }
    }
    if (bits == 16) {
        switch (channels) {
            case 2: return 0x1103;
            case 4: return 0x1205;
            case 6: return 0x120B;
            case 7: return 0x120E;
            case 8: return 0x1211;
            default: return 0x1101;
        }
    }
    if (bits == 8) {
        switch (channels) {
            case 2: return 0x1102;
            case 4: return 0x1204;
            case 6: return 0x120A;
            case 7: return 0x120D;
            case 8: return 0x1210;
            default: return 0x1100;
        }
    }
    return 0x10011;
}
