// The runner's own audio library, shaped like OpenAL 1.1: one output device with one context and its
// listener, sources and buffers named by integers from 1, the software mixer that renders the playing
// sources into the device's blocks, and a capture device (al_capture.h).
//
// Rules a caller must know:
// - Every al* call on the listener, the distance model, sources and buffers holds the current context's
//   "ALC" lock for its whole run, and the mixer holds it for a whole block, so a change lands between
//   two blocks. The lock is re-entrant.
// - A call that rejects its input records the error in the context's error word and changes nothing.
//   alGetError returns the library's own word, which only the output device sets (0xA003 when the sound
//   output cannot be opened).
// - Buffer data is not copied: who passes it keeps it alive until the buffer is deleted, unless the
//   buffer is told to own it (alBufferOwnsData).
// - The library is opened once (AudioLibrary_Open) and closed once; which output it opens is chosen
//   before (AudioLibrary_SetOutputMode): the system's sound output with the null device behind it, or
//   the null device mixing on demand into memory for tests.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/mutex.h"
#include "core/thread.h"

// ---- enumeration values (OpenAL 1.1) ----
constexpr int AL_NO_ERROR = 0;
constexpr int AL_INVALID_NAME = 0xA001;
constexpr int AL_INVALID_ENUM = 0xA002;
constexpr int AL_INVALID_VALUE = 0xA003;

constexpr int AL_INITIAL = 0x1011;
constexpr int AL_PLAYING = 0x1012;
constexpr int AL_PAUSED = 0x1013;
constexpr int AL_STOPPED = 0x1014;

constexpr int AL_NONE = 0;
constexpr int AL_INVERSE_DISTANCE = 0xD001;
constexpr int AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int AL_LINEAR_DISTANCE = 0xD003;
constexpr int AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int AL_EXPONENT_DISTANCE = 0xD005;
constexpr int AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

constexpr int AL_SOURCE_RELATIVE = 0x202;
constexpr int AL_CONE_INNER_ANGLE = 0x1001;
constexpr int AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int AL_PITCH = 0x1003;
constexpr int AL_POSITION = 0x1004;
constexpr int AL_DIRECTION = 0x1005;
constexpr int AL_VELOCITY = 0x1006;
constexpr int AL_LOOPING = 0x1007;
constexpr int AL_BUFFER = 0x1009;
constexpr int AL_GAIN = 0x100A;
constexpr int AL_MIN_GAIN = 0x100D;
constexpr int AL_MAX_GAIN = 0x100E;
constexpr int AL_ORIENTATION = 0x100F;
constexpr int AL_SOURCE_STATE = 0x1010;
constexpr int AL_BUFFERS_QUEUED = 0x1015;
constexpr int AL_BUFFERS_PROCESSED = 0x1016;
constexpr int AL_REFERENCE_DISTANCE = 0x1020;
constexpr int AL_ROLLOFF_FACTOR = 0x1021;
constexpr int AL_CONE_OUTER_GAIN = 0x1022;
constexpr int AL_MAX_DISTANCE = 0x1023;
constexpr int AL_SEC_OFFSET = 0x1024;
constexpr int AL_SAMPLE_OFFSET = 0x1025;
constexpr int AL_BYTE_OFFSET = 0x1026;
constexpr int AL_SOURCE_TYPE = 0x1027;
constexpr int AL_UNDETERMINED = 0x1030;
constexpr int AL_DOPPLER_FACTOR = 0xC000;
constexpr int AL_DISTANCE_MODEL = 0xD000;

constexpr int AL_FREQUENCY = 0x2001;
constexpr int AL_BITS = 0x2002;
constexpr int AL_CHANNELS = 0x2003;
constexpr int AL_SIZE = 0x2004;

constexpr int ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int ALC_CAPTURE_SAMPLES = 0x312;

constexpr int AL_FORMAT_MONO8 = 0x1100;
constexpr int AL_FORMAT_MONO16 = 0x1101;
constexpr int AL_FORMAT_STEREO8 = 0x1102;
constexpr int AL_FORMAT_STEREO16 = 0x1103;
constexpr int AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr int AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

// Bytes per sample and channels of a format code; 0 for a code the library does not know.
int AL_BytesFromFormat(int format);
int AL_ChannelsFromFormat(int format);

// Channel indices of the library.
enum ALChannel : int {
    kChanFrontLeft = 0, kChanFrontRight, kChanFrontCenter, kChanLFE, kChanBackLeft, kChanBackRight,
    kChanBackCenter, kChanSideLeft, kChanSideRight, kChanCount
};
constexpr int kPanDirections = 512;

// ---- devices ----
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

// ---- records ----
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

// ---- contexts, listener, errors ----
ALCcontext* alcCreateContext(ALCdevice_struct* device, const int* attributes);
// Frees the context with the source and buffer records still in its lists.
void alcDestroyContext(ALCcontext* context);
bool alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context);
const char* alcGetString(ALCdevice_struct* device, int parameter);
void alcGetIntegerv(ALCdevice_struct* device, int parameter, int size, int* values);
int alGetError();
void alDistanceModel(int model);
void alListener3f(int parameter, float x, float y, float z);
void alListenerf(int parameter, float value);
void alListenerfv(int parameter, const float* values);
void alGetListenerfv(int parameter, float* values);  // position, velocity, gain, orientation (facing, up)
void alSetCurrentListenerMask(int mask);

// ---- sources ----
void alGenSources(int count, int* names);
void alDeleteSources(int count, const int* names);
void alSourcePlay(int source);
void alSourcePause(int source);
void alSourceStop(int source);
void alSourceQueueBuffers(int source, int count, const int* buffers);
void alSourceUnqueueBuffers(int source, int count, int* buffers);
void alSourcef(int source, int parameter, float value);
void alSourcei(int source, int parameter, int value);
void alSource3f(int source, int parameter, float x, float y, float z);
void alGetSourcef(int source, int parameter, float* value);
void alGetSourcei(int source, int parameter, int* value);
void alSourceListenerMask(int source, int mask);

// ---- buffers ----
void alGenBuffers(int count, int* names);
void alDeleteBuffers(int count, const int* names);
void alBufferData(int buffer, int format, const void* data, int size, int frequency);
void alGetBufferi(int buffer, int parameter, int* value);
bool alIsBuffer(int buffer);
void alBufferOwnsData(int buffer);
void alBufferDebugName(int buffer, const char* text);
// A buffer over the samples of a RIFF WAVE image (8- or 16-bit PCM, mono or stereo), read in place: the
// bytes must outlive the buffer. 0 when the image is not such a file or its chunks pass its end.
int alBufferFromWave(const uint8_t* bytes, int size);

// ---- the mixer ----
void ALu_SetupSpeakers(ALCdevice_struct* device);
// Frees the mixer's scratch buffers (the library must be closed).
void ALu_ResetState();
void ALu_MixBlock(ALCdevice_struct* device, void* output, int frames);
void ALu_UpdateSources(ALCdevice_struct* device, int frames);
void ALu_CalcSourceParams(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                          float gain, float out[kChanCount + 1]);
// The source's next `frames` frames read at its buffer's rate times pitch on a device of deviceFrequency
// (the frames produced); unitStep false keeps the interpolating walk at a step of one frame too.
int ALu_Resample(const ALsource& source, float pitch, int deviceFrequency, float* out, int frames, bool unitStep);
void ALu_MixRamp(int sourceChannels, const float* in, int outputChannels, float* out, const float* previousGains,
                 const float* targetGains, int rampLength, int frames);

// ---- the library ----
// kSystem: the system's output, the null device when it cannot open; kNull: the null device on its timer;
// kNullOnDemand: the null device mixing only when asked (tests).
enum class AudioOutputMode { kSystem, kNull, kNullOnDemand };
// Which output the next AudioLibrary_Open makes: the system's sound output (with the null device behind
// it) unless told otherwise.
void AudioLibrary_SetOutputMode(AudioOutputMode mode);
// The output a run uses: a -headless run, which has nobody to hear it, the null device on its timer unless
// SDL_AUDIODRIVER names a driver; every other run the system's output.
AudioOutputMode AudioLibrary_OutputModeForRun(bool headless);
bool AudioLibrary_Open(const char* deviceName, const int* attributes);
bool AudioLibrary_Close();
bool AudioLibrary_IsOpen();
ALCdevice_struct* AudioLibrary_OpenOutputDevice();
// The open output device, or null.
ALCdevice_struct* AudioLibrary_Device();
// Sets the library's error word (the output devices report through it).
void AudioLibrary_SetError(int error);
// The two times the library shares with the audio engine (microseconds of Timing_Time).
void AudioLibrary_SetEngineTickTime(int64_t t);
int64_t AudioLibrary_EngineTickTime();
void AudioLibrary_SetLastMixTime(int64_t t);
int64_t AudioLibrary_LastMixTime();
// The debug view of the current context's sources and their queued buffers, on the debug overlay (the
// caller has begun the overlay's drawing).
void AudioLibrary_DrawDebug();
// Closes the library and forgets its times and the output mode, as a process that never opened it.
void AudioLibrary_ResetState();

// The format code of an output stream: float streams by channels, integer ones by bits and channels.
int AlFormatFromWaveFormat(bool isFloat, int bitsPerSample, int channels);
