// Inside the audio library: the records its units share: the base of every output device, the current
// context, its sources and buffers (callers outside the library name sources and buffers by their integers,
// al_library.h).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "audio/al/al_library.h"
#include "core/mutex.h"
#include "core/thread.h"

// Channel indices of the library.
enum ALChannel : int {
    kChanFrontLeft = 0, kChanFrontRight, kChanFrontCenter, kChanLFE, kChanBackLeft, kChanBackRight,
    kChanBackCenter, kChanSideLeft, kChanSideRight, kChanCount
};
constexpr int kPanDirections = 512;

// The base of every device: the output's format and the mixer's panning state. The operations do
// nothing here; each device class implements its own.
struct ALCdevice_struct {
    ALCdevice_struct() = default;
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void OpenPlayback(const char* /*name*/) {}
    virtual void ClosePlayback() {}
    virtual void ResetPlayback() {}
    virtual void StartPlayback() {}
    virtual void StopPlayback() { thread.RequestStop(); }
    virtual void OpenCapture(int /*rate*/, int /*bufferSamples*/) {}
    virtual void CloseCapture() {}
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual void CaptureSamples(void* /*buffer*/, int /*count*/) {}
    virtual int AvailableSamples() { return 0; }

    int format = AL_FORMAT_STEREO16;
    int frequency = 48000;
    int updateSize = 1600;
    int listenerMask = 1;
    int panningChannels = 2;
    int speakerMap[kChanCount] = {};
    float panningTable[kPanDirections][kChanCount] = {};
    Thread thread;
    uint8_t* mixBuffer = nullptr;
};

struct ALbuffer;

struct ALsource {
    ALsource* next = nullptr;
    ALsource* previous = nullptr;
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    int buffersQueued = 0;
    int buffersProcessed = 0;
    int listenerMask = 1;
    int id = 0;
    int state = AL_INITIAL;
    uint8_t justStarted = 0;
    float previousGains[kChanCount + 1] = {};
    int64_t playTime = 0;
    int startFrames = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    uint8_t relative = 0;
    uint8_t looping = 0;
    int distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t positionFrames = 0;
    uint32_t fraction = 0;
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    int sourceType = AL_UNDETERMINED;
};

struct ALbuffer {
    ALbuffer* next = nullptr;
    ALbuffer* previous = nullptr;
    ALbuffer* queueNext = nullptr;
    ALbuffer* queuePrevious = nullptr;
    const uint8_t* data = nullptr;
    int size = 0;
    int format = 0;
    int frequency = 0;
    int frameSize = 0;
    int length = 0;
    int flags = 0;  // bit 0: owns its data
    int id = 0;
    char* debugName = nullptr;  // null reads as "test"
};

struct ALCcontext {
    ALCcontext() : lock("ALC") {}
    int error = AL_NO_ERROR;
    int distanceModel = -1;  // not set
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerFacing[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    int listenerMask = 1;
    Mutex lock;
    ALsource* sourcesHead = nullptr;
    ALsource* sourcesTail = nullptr;
    int nextSourceId = 1;
    ALsource* freeSources = nullptr;
    ALbuffer* buffersHead = nullptr;
    ALbuffer* buffersTail = nullptr;
    int nextBufferId = 1;
    // Each live record by its id, so that every call finds its source or buffer at once. Source ids are
    // few and come back with their freed records (a table); buffer ids are never reused (a map).
    std::vector<ALsource*> sourceById;
    std::unordered_map<int, ALbuffer*> bufferById;
    ALCdevice_struct* device = nullptr;
};
