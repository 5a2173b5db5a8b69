/*
 * Records sound from a capture device and hands it out as 16-bit samples. Opening a device starts
 * a thread that drains the backend's packets, converts them and writes them to a ring buffer, from
 * which the sample calls read. The thread runs from open to close; while capture is not started,
 * it writes silence. Capture_DeviceList has to run before a device is opened, because only names
 * in the list it stored are accepted. SDL delivers the sound unless another backend is set.
 */
#include "audio/al/al_capture.h"

#include <algorithm>
#include <cstring>

#include "audio/al/ring_buffer.h"
#include "core/console.h"
#include "platform/audio/audio_sdl.h"
#include "platform/os/os_clock.h"
#include "core/fresh_state.h"

namespace {
// Owns the SDL capture and closes it when destroyed. SDL counts in bytes and the callers in
// frames, so the sizes are converted here.
class SdlCaptureStream : public CaptureStream {
public:
    SdlCaptureStream(AudioCapture* stream, int frameBytes) : stream_(stream), frameBytes_(frameBytes) {}
    ~SdlCaptureStream() override { AudioCapture_Close(stream_); }
    int NextPacketSize() override {
        const int queued = AudioCapture_Queued(stream_);
        // Only whole frames are reported: 4098 queued bytes of 4-byte frames give 1024. A negative
        // count passes on as the failure mark -1.
        return queued < 0 ? -1 : queued / frameBytes_;
    }
    int ReadPacket(void* out, int maxFrames, bool* silent) override {
        *silent = false;
        return AudioCapture_Take(stream_, out, maxFrames * frameBytes_) / frameBytes_;
    }

private:
    AudioCapture* stream_;
    int frameBytes_;
};

class SdlCaptureBackend : public CaptureBackend {
public:
    std::vector<std::string> DeviceNames() override { return AudioCapture_DeviceNames(); }
    CaptureStream* Open(const std::string& name, int rate, CaptureStreamFormat* got) override {
        AudioStreamFormat want;
        want.frequency = rate;
        want.channels = 1;
        want.isFloat = true;
        want.frames = 512;
        std::string error;
        AudioCapture* s = AudioCapture_Open(name, want, &error);
        if (!s) {
            DebugConsole()->Output("Audio capture: %s\n", error.c_str());
            return nullptr;
        }
        // SDL converts to the format asked for.
        *got = CaptureStreamFormat{rate, 1, 32};
        // 4 bytes are one frame: a single channel of 32-bit float.
        return new SdlCaptureStream(s, 4);
    }
};

struct CaptureState {
    CaptureBackend* backend = nullptr;
    // Zero-terminated names one after another, ended by an empty name.
    char list[1024] = {};
};
CaptureState g_Capture;
SdlCaptureBackend g_SdlCapture;

CaptureBackend* Backend() { return g_Capture.backend ? g_Capture.backend : &g_SdlCapture; }

float Clamped(float x) { return x > 1.0f ? 1.0f : x < -1.0f ? -1.0f : x; }
}  // namespace

// Null goes back to the SDL backend. The choice counts for later listings and opens.
void Capture_SetBackend(CaptureBackend* backend) { g_Capture.backend = backend; }

// The result points to shared storage that the next call overwrites. When a name does not fit, it
// and all names after it are left out.
const char* Capture_DeviceList() {
    memset(g_Capture.list, 0, sizeof g_Capture.list);
    size_t used = 0;
    const std::vector<std::string> names = Backend()->DeviceNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        // One byte stays for the empty name that ends the list.
        if (used + n.size() + 1 >= sizeof g_Capture.list) {
            DebugConsole()->Output("out of space for device string %d\n", int(i));
            break;
        }
        memcpy(g_Capture.list + used, n.c_str(), n.size() + 1);
        used += n.size() + 1;
    }
    return g_Capture.list;
}

void Capture_ResetState() { State_MakeFresh(&g_Capture); }

ALCdevice_capture::~ALCdevice_capture() { CloseCapture(); }

// The ring must exist before the thread starts, since DrainPackets gives up without one. It takes
// 2 bytes a sample: 32000 samples need 64000 bytes, two seconds at 16000 Hz.
void ALCdevice_capture::OpenCapture(int rate, int bufferSamples) {
    CaptureStreamFormat got;
    stream_ = backend_->Open(name_, rate, &got);
    if (!stream_) return;
    captureRate = got.rate;
    channels = got.channels;
    bits = got.bits;
    ring = new RingBuffer(bufferSamples * 2);
    thread.Start(CaptureThread, this, 1);
}

// The thread uses both the stream and the ring, so it has to be joined before either is deleted.
void ALCdevice_capture::CloseCapture() {
    thread.RequestStop();
    thread.Join();
    delete stream_;
    stream_ = nullptr;
    delete ring;
    ring = nullptr;
}

int ALCdevice_capture::CaptureThread(Thread* t) {
    auto* self = static_cast<ALCdevice_capture*>(t->userData);
    // A stream that failed ends the thread; between packets it waits a millisecond rather than spin.
    while (!t->StopRequested()) {
        if (!self->DrainPackets()) return 1;
        OS_SleepMicros(1000);
    }
    return 0;
}

// Takes packets until none is waiting. False means that the device failed or was never set up, and
// it ends the thread.
bool ALCdevice_capture::DrainPackets() {
    if (!stream_ || !ring) return false;
    const int frameBytes = std::max(1, bits / 8 * channels);
    const int maxFrames = int(sizeof floatScratch) / frameBytes;
    int packet = stream_->NextPacketSize();
    while (packet != 0) {
        if (packet < 0) {
            DebugConsole()->Output("Audio capture: the device stopped delivering\n");
            return false;
        }
        // A packet larger than the scratch buffer is read in pieces; the size is asked again after
        // each one.
        const int wanted = std::min(packet, maxFrames);
        bool silent = false;
        const int got = stream_->ReadPacket(floatScratch, wanted, &silent);
        if (got < 0) {
            DebugConsole()->Output("Audio capture: reading a packet failed\n");
            return false;
        }
        // Silence is written instead of skipping the packet, so the ring keeps filling at the
        // device's pace.
        if (silent || !started.load()) memset(floatScratch, 0, size_t(got) * size_t(frameBytes));
        const int n = ConvertPacket(got);
        ring->Write(sampleScratch, n * 2);
        // A read that gives nothing ends the round; otherwise the loop could spin on the same
        // packet.
        if (got == 0) break;
        packet = stream_->NextPacketSize();
    }
    return true;
}

int ALCdevice_capture::ConvertPacket(int frames) {
    constexpr int kMaxSamples = int(sizeof sampleScratch / sizeof sampleScratch[0]);
    if (channels == 1 && bits == 16) {
        const int n = std::min({frames, kMaxSamples, int(sizeof floatScratch / 2)});
        memcpy(sampleScratch, floatScratch, size_t(n) * 2);
        return n;
    }
    if ((channels == 1 || channels == 2) && bits == 32) {
        // The source frames per output sample at 16000 Hz, with 14 fraction bits. 48000 Hz gives
        // 49152, which takes every third frame; 8000 Hz gives 8192, which takes each frame twice.
        const uint32_t step = uint32_t(float(captureRate) / 16000.0f * 16384.0f);
        uint32_t frame = 0, fraction = 0;
        int n = 0;
        // Values past full scale are clamped first: the 16-bit conversion would wrap them round.
        while (int(frame) < frames && n < kMaxSamples) {
            float v[2];
            memcpy(v, floatScratch + size_t(frame) * size_t(channels) * 4, size_t(channels) * 4);
            sampleScratch[n++] = channels == 1 ? int16_t(Clamped(v[0]) * 32767.0f)
                                               : int16_t((Clamped(v[1]) * 32767.0f + Clamped(v[0]) * 32767.0f) * 0.5f);
            // A step of 0 would never leave the first frame.
            if (step == 0) break;
            fraction += step;
            // The whole part moves the frame on, and the mask below keeps the remainder for the
            // next sample.
            frame += fraction >> 14;
            fraction &= 0x3FFF;
        }
        return n;
    }
    DebugConsole()->Output("Unhandled input format : %d channels, %d bits per sample\n", channels, bits);
    return std::min(frames, kMaxSamples);
}

// The count is in samples of 2 bytes. Without a ring the buffer is left untouched.
void ALCdevice_capture::CaptureSamples(void* buffer, int count) {
    if (ring && count > 0) ring->Read(buffer, count * 2);
}

int ALCdevice_capture::AvailableSamples() { return ring ? ring->Available() / 2 : 0; }

// The three unnamed arguments have no effect: every device opens at 16000 Hz with room for 32000
// samples.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, int, int, int) {
    if (!name) return nullptr;
    bool found = false;
    // Steps from name to name; the empty one stops the loop, so before the first listing no name
    // is found.
    for (const char* p = g_Capture.list; *p; p += strlen(p) + 1)
        if (strcmp(p, name) == 0) {
            found = true;
            break;
        }
    if (!found) {
        DebugConsole()->Output("could not find device %s\n", name);
        return nullptr;
    }
    auto* device = new ALCdevice_capture(Backend(), name);
    device->OpenCapture(16000, 32000);
    if (!device->IsOpen()) {
        delete device;
        return nullptr;
    }
    return device;
}

bool alcCaptureCloseDevice(ALCdevice_struct* device) {
    if (!device) return true;
    device->StopCapture();
    device->CloseCapture();
    // Nothing uses a closed device again: it goes with its close.
    delete device;
    return true;
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (device) device->StartCapture();
}

void alcCaptureStop(ALCdevice_struct* device) {
    if (device) device->StopCapture();
}

void alcCaptureSamples(ALCdevice_struct* device, void* buffer, int count) {
    if (device) device->CaptureSamples(buffer, count);
}
