#include "platform/audio/audio_sdl.h"

#include <SDL.h>

#include <atomic>

struct AudioPlayback {
    SDL_AudioDeviceID id = 0;
    AudioPlaybackCallback callback = nullptr;
    void* user = nullptr;
};

struct AudioCapture {
    SDL_AudioDeviceID id = 0;
};

namespace {
// The early start (AudioPlayback_StartEarly): what the worker left for the first open. Read only once the
// worker is joined. The worker is SDL's own thread, so that SDL frees what it keeps per thread (its error
// text) when the thread ends.
struct EarlyStart {
    bool held = false;    // the subsystem's start, not yet taken
    bool opened = false;  // the default output's open was made under that start and is not yet taken
    AudioPlayback* stream = nullptr;  // what the open made; null when it failed
    AudioStreamFormat got;
    std::string error;  // why it failed
};
SDL_Thread* g_earlyWorker = nullptr;
EarlyStart g_early;
bool g_earlyOpens = true;  // whether the worker opens the default output too (set before it starts)
int g_openOutputs = 0;  // playback streams open now (main thread)

// SDL counts its subsystem starts: each open stream holds one. A start held for an early open's device
// (or its failure) stays with it for the playback that takes it.
bool StartAudio(std::string* error) {
    AudioPlayback_FinishEarlyStart();
    if (g_early.held && !g_early.opened) {
        g_early.held = false;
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

bool SameFormat(const AudioStreamFormat& a, const AudioStreamFormat& b) {
    return a.frequency == b.frequency && a.channels == b.channels && a.isFloat == b.isFloat && a.frames == b.frames;
}

// After a failed open the audio subsystem stays started (one start, kept for the process) instead of being
// stopped: stopping it waits for SDL's device-watching thread, which sleeps in 100 ms steps at the lowest
// priority, so a machine with no sound device paid that wait (far longer under load) in every start-up,
// before the null device took over. A later open finds the subsystem started and tries the device again.
std::atomic<bool> g_startKept{false};
void StopAudioAfterFailure() {
    if (g_startKept.exchange(true)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL PlaybackEntry(void* user, Uint8* out, int bytes) {
    auto* p = static_cast<AudioPlayback*>(user);
    p->callback(p->user, out, bytes);
}

// Opens the default output on `p` (paused: SDL calls nothing back until it is resumed), in float first,
// in the hardware's own sample format when it offers one, 16-bit when it offers another. False with
// `error` set when there is no output.
bool OpenDefaultOutput(const AudioStreamFormat& want, AudioPlayback* p, AudioStreamFormat* got, std::string* error) {
    SDL_AudioSpec wanted = SpecOf(want), have{};
    wanted.callback = PlaybackEntry;
    wanted.userdata = p;
    p->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, SDL_AUDIO_ALLOW_FORMAT_CHANGE);
    if (p->id != 0 && have.format != AUDIO_F32SYS && have.format != AUDIO_S16SYS) {
        SDL_CloseAudioDevice(p->id);
        wanted.format = AUDIO_S16SYS;
        p->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, 0);
    }
    if (p->id == 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    got->frequency = have.freq;
    got->channels = have.channels;
    got->isFloat = have.format == AUDIO_F32SYS;
    got->frames = have.samples;
    return true;
}

int SDLCALL EarlyStartEntry(void*) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;  // the first open tries again and reports it
    g_early.held = true;
    if (!g_earlyOpens) return 0;
    g_early.opened = true;
    auto* p = new AudioPlayback{};
    if (OpenDefaultOutput(AudioStreamFormat{}, p, &g_early.got, &g_early.error)) g_early.stream = p;
    else delete p;
    return 0;
}

// An early open made in `want`'s format, taken with its start: true with `*stream` the output (null when
// that open failed, `error` then set). An early open in another format is closed; its start stays held
// for the open that follows. False when there is none.
bool TakeEarlyOpen(const AudioStreamFormat& want, AudioPlayback** stream, AudioStreamFormat* got, std::string* error) {
    AudioPlayback_FinishEarlyStart();
    if (!g_early.opened) return false;
    EarlyStart early = std::move(g_early);
    g_early = EarlyStart{};
    if (!SameFormat(want, AudioStreamFormat{})) {
        if (early.stream) {
            SDL_CloseAudioDevice(early.stream->id);
            delete early.stream;
        }
        g_early.held = early.held;
        return false;
    }
    *stream = early.stream;
    if (!early.stream && error) *error = early.error;
    if (early.stream && got) *got = early.got;
    return true;
}
}  // namespace

void AudioPlayback_StartEarly(bool openOutput) {
    if (g_earlyWorker || g_early.held || g_openOutputs > 0) return;
    g_earlyOpens = openOutput;
    // No thread to be had: the first open starts the subsystem itself.
    g_earlyWorker = SDL_CreateThread(EarlyStartEntry, "audio start", nullptr);
}

void AudioPlayback_FinishEarlyStart() {
    if (!g_earlyWorker) return;
    SDL_WaitThread(g_earlyWorker, nullptr);
    g_earlyWorker = nullptr;
}

AudioPlayback* AudioPlayback_Open(const AudioStreamFormat& want, AudioPlaybackCallback callback, void* user,
                                  AudioStreamFormat* got, std::string* error) {
    AudioPlayback* p = nullptr;
    AudioStreamFormat have;
    if (TakeEarlyOpen(want, &p, &have, error)) {
        if (!p) {
            StopAudioAfterFailure();
            return nullptr;
        }
        // A paused device calls nothing back: the callback is read only after AudioPlayback_Resume.
        p->callback = callback;
        p->user = user;
    } else {
        if (!StartAudio(error)) return nullptr;
        p = new AudioPlayback{0, callback, user};
        if (!OpenDefaultOutput(want, p, &have, error)) {
            delete p;
            StopAudioAfterFailure();
            return nullptr;
        }
    }
    if (got) *got = have;
    ++g_openOutputs;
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
    --g_openOutputs;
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
