/*
 * Mixes a set of positioned, looping voices in software, with no sound card involved: the device
 * produces samples only when asked. Open builds the device, the context and one buffer and source
 * per voice; Render then pulls mixed frames and Move shifts a source between pulls. Open must have
 * returned true before either is called, since neither checks the state. The AL calls act on the
 * current context, which Open sets.
 */
#include "openal_loopback.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace peer {

struct OpenALLoopback::State {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    std::vector<ALuint> buffers, sources;
};

OpenALLoopback::OpenALLoopback() : s_(new State) {}

bool OpenALLoopback::Open(int rate, const std::vector<Voice>& voices, const std::vector<int16_t>& samples, int bufferRate) {
    // Extension entry points are looked up at run time, with a null device because none is open
    // yet.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s_->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !s_->render) return false;
    s_->device = open(nullptr);
    if (!s_->device) return false;
    // As many mono sources as voices; no effect sends.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, rate, ALC_MONO_SOURCES, ALCint(voices.size()), ALC_STEREO_SOURCES, 0,
                            ALC_MAX_AUXILIARY_SENDS, 0, 0};
    // A failure from here on leaves the earlier handles in the state, and the destructor releases
    // them.
    s_->context = alcCreateContext(s_->device, attrs);
    if (!s_->context || !alcMakeContextCurrent(s_->context)) return false;
    s_->buffers.resize(voices.size());
    s_->sources.resize(voices.size());
    alGenBuffers(ALsizei(voices.size()), s_->buffers.data());
    alGenSources(ALsizei(voices.size()), s_->sources.data());
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    for (size_t i = 0; i < voices.size(); ++i) {
        // The size is in bytes: 1,000 samples give 2000.
        alBufferData(s_->buffers[i], AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), bufferRate);
        alSourcei(s_->sources[i], AL_BUFFER, ALint(s_->buffers[i]));
        alSourcei(s_->sources[i], AL_LOOPING, AL_TRUE);
        alSource3f(s_->sources[i], AL_POSITION, voices[i].x, voices[i].y, voices[i].z);
    }
    for (ALuint src : s_->sources) alSourcePlay(src);
    // AL keeps the first error until it is read, so this one check covers the calls above.
    return alGetError() == AL_NO_ERROR;
}

// Frames are stereo, so out needs room for 2 * frames floats: 512 frames fill 1024.
void OpenALLoopback::Render(float* out, int frames) { s_->render(s_->device, out, frames); }

void OpenALLoopback::Move(size_t voice, float x, float y, float z) { alSource3f(s_->sources[voice], AL_POSITION, x, y, z); }

OpenALLoopback::~OpenALLoopback() {
    if (s_->context) {
        // Sources go before buffers, because a buffer still attached to a source cannot be
        // deleted.
        alSourceStopv(ALsizei(s_->sources.size()), s_->sources.data());
        alDeleteSources(ALsizei(s_->sources.size()), s_->sources.data());
        alDeleteBuffers(ALsizei(s_->buffers.size()), s_->buffers.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_->context);
    }
    if (s_->device) alcCloseDevice(s_->device);
}

}  // namespace peer
