#include "platform/audio/audio_sdl.h"

#include <SDL.h>

#include <atomic>

namespace {
// The early start (AudioPlayback_StartEarly): the worker, and whether its start succeeded and is not yet
// taken by an open. Read only once the worker is joined. The worker is SDL's own thread, so that SDL
// frees what it keeps per thread (its error text) when the thread ends.
SDL_Thread* g_earlyWorker = nullptr;
bool g_earlyStartHeld = false;

// SDL counts its subsystem starts: each open stream holds one.
bool StartAudio(std::string* error) {
    AudioPlayback_FinishEarlyStart();
    if (g_earlyStartHeld) {
        g_earlyStartHeld = false;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

SDL_AudioSpec SpecOf(const AudioStreamFormat& f) {
    SDL_AudioSpec s{};
    s.freq = f.frequency;
    s.format = f.isFloat ? AUDIO_F32SYS : AUDIO_S16SYS;
    s.channels = uint8_t(f.channels);
    s.samples = uint16_t(f.frames);
    return s;
}

// After a failed open the audio subsystem stays started (one start, kept for the process) instead of being
// stopped: stopping it waits for SDL's device-watching thread, which sleeps in 100 ms steps at the lowest
// priority, so a machine with no sound device paid that wait (far longer under load) in every start-up,
// before the null device took over. A later open finds the subsystem started and tries the device again.
std::atomic<bool> g_startKept{false};
void StopAudioAfterFailure() {
    if (g_startKept.exchange(true)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL PlaybackEntry(void* user, Uint8* out, int bytes);
}  // namespace

void AudioPlayback_StartEarly() {
    if (g_earlyWorker || g_earlyStartHeld) return;
    // No thread to be had: the first open starts the subsystem itself.
    g_earlyWorker = SDL_CreateThread(
        [](void*) -> int {
            g_earlyStartHeld = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            return 0;
        },
        "audio start", nullptr);
}

void AudioPlayback_FinishEarlyStart() {
    if (!g_earlyWorker) return;
    SDL_WaitThread(g_earlyWorker, nullptr);
    g_earlyWorker = nullptr;
}

struct AudioPlayback {
    SDL_AudioDeviceID id = 0;
    AudioPlaybackCallback callback = nullptr;
    void* user = nullptr;
};

struct AudioCapture {
    SDL_AudioDeviceID id = 0;
};

namespace {
void SDLCALL PlaybackEntry(void* user, Uint8* out, int bytes) {
    auto* p = static_cast<AudioPlayback*>(user);
    p->callback(p->user, out, bytes);
}
}  // namespace

AudioPlayback* AudioPlayback_Open(const AudioStreamFormat& want, AudioPlaybackCallback callback, void* user,
                                  AudioStreamFormat* got, std::string* error) {
    if (!StartAudio(error)) return nullptr;
    auto* p = new AudioPlayback{0, callback, user};
    SDL_AudioSpec wanted = SpecOf(want), have{};
    wanted.callback = PlaybackEntry;
    wanted.userdata = p;
    // Float first, in the hardware's own sample format when it offers one; 16-bit when it offers another.
    p->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, SDL_AUDIO_ALLOW_FORMAT_CHANGE);
    if (p->id != 0 && have.format != AUDIO_F32SYS && have.format != AUDIO_S16SYS) {
        SDL_CloseAudioDevice(p->id);
        wanted.format = AUDIO_S16SYS;
        p->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, 0);
    }
    if (p->id == 0) {
        if (error) *error = SDL_GetError();
        delete p;
        StopAudioAfterFailure();
        return nullptr;
    }
    if (got) {
        got->frequency = have.freq;
        got->channels = have.channels;
        got->isFloat = have.format == AUDIO_F32SYS;
        got->frames = have.samples;
    }
    return p;
}

void AudioPlayback_Resume(AudioPlayback* stream) {
    if (stream) SDL_PauseAudioDevice(stream->id, 0);
}

bool AudioPlayback_DriverNamed() {
    const char* name = SDL_getenv("SDL_AUDIODRIVER");
    return name && *name;
}

const char* AudioPlayback_DriverName() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void AudioPlayback_Close(AudioPlayback* stream) {
    if (!stream) return;
    SDL_CloseAudioDevice(stream->id);
    delete stream;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> AudioCapture_DeviceNames() {
    std::vector<std::string> names;
    if (!StartAudio(nullptr)) return names;
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

AudioCapture* AudioCapture_Open(const std::string& name, const AudioStreamFormat& want, std::string* error) {
    if (!StartAudio(error)) return nullptr;
    SDL_AudioSpec wanted = SpecOf(want), have{};
    // No callback: SDL queues what it records until AudioCapture_Take.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name.c_str(), 1, &wanted, &have, 0);
    if (id == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(id, 0);
    return new AudioCapture{id};
}

int AudioCapture_Queued(AudioCapture* stream) {
    if (!stream || SDL_GetAudioDeviceStatus(stream->id) == SDL_AUDIO_STOPPED) return -1;
    return int(SDL_GetQueuedAudioSize(stream->id));
}

int AudioCapture_Take(AudioCapture* stream, void* out, int bytes) {
    if (!stream || bytes <= 0) return 0;
    return int(SDL_DequeueAudio(stream->id, out, Uint32(bytes)));
}

void AudioCapture_Close(AudioCapture* stream) {
    if (!stream) return;
    SDL_CloseAudioDevice(stream->id);
    delete stream;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
