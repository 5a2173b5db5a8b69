// Inside the audio library, capture: the devices the system lists by name and a capture device that
// polls its stream on a thread of its own and turns each packet into 16-bit mono samples at 16000 Hz in
// a ring buffer, which the capture calls (al_library.h) read. The stream comes from a back end: the
// system's (SDL2 capture) unless one is set (tests set their own here).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/al/al_devices.h"

class RingBuffer;

// The format a capture stream delivers: its rate, channels and bits per sample (32 means float).
struct CaptureStreamFormat {
    int rate = 16000;
    int channels = 1;
    int bits = 32;
};

// A stream that delivers packets of frames; only the capture thread calls it once it is open.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Frames of the next packet waiting (0: none yet); negative when the stream failed.
    virtual int NextPacketSize() = 0;
    // Copies up to `maxFrames` frames of the next packet into `out`; the frames copied, negative on a
    // failure. `silent` is set when the packet is to be taken as silence.
    virtual int ReadPacket(void* out, int maxFrames, bool* silent) = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    virtual std::vector<std::string> DeviceNames() = 0;
    // Opens the named device asking for `rate` Hz mono float; `got` receives what it delivers. Null
    // when it cannot be opened.
    virtual CaptureStream* Open(const std::string& name, int rate, CaptureStreamFormat* got) = 0;
};

// The back end of the next list and open; null: the system's.
void Capture_SetBackend(CaptureBackend* backend);
// The names of the capture devices, each ended by a zero byte, the list by an empty name.
const char* Capture_DeviceList();
void Capture_ResetState();

struct ALCdevice_capture : ALCdevice_struct {
    ALCdevice_capture(CaptureBackend* backend, std::string name) : backend_(backend), name_(std::move(name)) {}
    ~ALCdevice_capture() override;
    void OpenCapture(int rate, int bufferSamples) override;
    void CloseCapture() override;
    void StartCapture() override { started.store(1); }
    void StopCapture() override { started.store(0); }
    void CaptureSamples(void* buffer, int count) override;
    int AvailableSamples() override;

    // Moves every waiting packet into the ring; false when the stream failed.
    bool DrainPackets();
    // Converts `frames` frames of the float scratch into the sample scratch; the samples written.
    int ConvertPacket(int frames);
    bool IsOpen() const { return stream_ != nullptr && ring != nullptr; }

    RingBuffer* ring = nullptr;
    int captureRate = 16000;
    int channels = 1;
    int bits = 32;
    std::atomic<uint8_t> started{0};
    alignas(4) uint8_t floatScratch[8192] = {};
    int16_t sampleScratch[2048] = {};

private:
    static int CaptureThread(Thread* thread);
    CaptureBackend* backend_;
    std::string name_;
    CaptureStream* stream_ = nullptr;
};
