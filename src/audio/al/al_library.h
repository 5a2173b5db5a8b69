// The runner's own audio library, shaped like OpenAL 1.1: one output device with one context and its
// listener, sources and buffers named by integers from 1, the software mixer that renders the playing
// sources into the device's blocks, and capture devices. This header is what the rest of the runner calls;
// the library's units keep their insides in al_devices.h, al_records.h, al_mixer.h and al_capture.h.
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
#include <cstdint>
#include <vector>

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

// The library's records, opaque outside it.
struct ALCdevice_struct;
struct ALCcontext;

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
// Holds the current context's lock for a scope (nothing when there is no context): the calls made within
// take it again without waiting, and the mixer sees all of their changes at once.
class AlContextLock {
public:
    AlContextLock();
    ~AlContextLock();
    AlContextLock(const AlContextLock&) = delete;
    AlContextLock& operator=(const AlContextLock&) = delete;

private:
    ALCcontext* context_;
};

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

// ---- capture ----
// Opens the named device of the last list; null (and "could not find device %s\n") when it is not in it.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, int frequency, int format, int bufferSize);
// Stops and closes the device and frees it.
bool alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
void alcCaptureSamples(ALCdevice_struct* device, void* buffer, int count);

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

// ---- beside the library: what both sound systems read ----
// Of the running program (audio_settings.cpp): which system the loaded game chose, whether audio was
// switched off on the command line, and how many frames a fade lasts. The legacy system and the newer
// engine each read these here, so that neither reaches into the other for them.
// From the loaded game's options; false before a game is loaded.
bool NewAudioMode();
// -noaudio was given: the audio built-ins do nothing.
bool Audio_SwitchedOff();
// Frames a fade of `ms` milliseconds lasts at `fps` frames per second (at least one).
int32_t Audio_FadeFrames(int32_t ms, int32_t fps);
// Frames per second a fade counts in: the game speed where the newer mode set one, else the running
// room's speed, else 30.
int32_t Audio_FadeFps();

// The AUDO chunk: the sound files embedded in a game file or an audio-group file. Its body is a count
// and that many file offsets (0: no entry); each entry is a 32-bit byte size followed by the bytes (a
// WAVE or Ogg image). Both sound systems take their embedded bytes from here: the legacy table for its
// sample data, the audio engine for its asset sounds. The entries point into the image, which outlives
// them (audo_chunk.cpp).
struct AudoEntry {
    const uint8_t* bytes = nullptr;  // null for a 0 offset
    uint32_t size = 0;
};

// The entries of an AUDO body of `image`, in index order; false, with `out` emptied, when the count or
// an entry's size word or bytes lie outside the body or the image.
bool Audo_ReadEntries(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize,
                      std::vector<AudoEntry>* out);
