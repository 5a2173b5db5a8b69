/*
 * Turns microphone input into buffers that scripts receive through async events.
 * Audio_GetRecorderCount fills the device list that the info and start calls index into, so until
 * it has run they find no device. Starting returns the recorder's slot in a shared table, and that
 * slot number is the handle for stopping, for asking how much is waiting and for telling events
 * apart. Audio_TickRecorders has to run regularly, since it moves samples out of the capture
 * devices.
 */
#include "audio/engine/audio_recording.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/engine/voice_table.h"
#include "core/console.h"
#include "io/async_events.h"
#include "io/buffer.h"
#include "lib/ds_map.h"
#include "runner/command_line.h"
#include "core/fresh_state.h"

namespace {
constexpr int kCaptureRate = 16000;

struct CAudioRecorder {
    int32_t sampleRate = kCaptureRate;
    int32_t format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    // A raw handle that the struct does not close when destroyed, so whoever drops a recorder must
    // close it first.
    ALCdevice_struct* device = nullptr;
};

struct RecordingState {
    std::vector<std::string> devices;  // an empty name: no longer attached
    // The index is the script's handle. A stopped recorder leaves a null entry rather than being
    // erased, so the other handles keep their meaning.
    std::vector<std::unique_ptr<CAudioRecorder>> recorders;
} g_Recording;

bool RecordingActive() { return Audio_IsActive(); }

CAudioRecorder* FindRecorder(const std::string& name) {
    for (auto& r : g_Recording.recorders)
        if (r && r->deviceName == name) return r.get();
    return nullptr;
}

int32_t SlotOf(const CAudioRecorder* r) {
    for (size_t i = 0; i < g_Recording.recorders.size(); ++i)
        if (g_Recording.recorders[i].get() == r) return int32_t(i);
    return -1;
}
}  // namespace

int32_t Audio_GetRecorderCount() {
    if (!RecordingActive()) return 0;
    g_Recording.devices.clear();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // The library returns names each ended by a zero byte, with an empty name closing the list.
    // For "A", "BC" the pointer moves 2 bytes, then 3, and stops on the empty name; a null list
    // counts as 0 devices.
    for (const char* p = list; p && *p; p += std::char_traits<char>::length(p) + 1) g_Recording.devices.emplace_back(p);
    return int32_t(g_Recording.devices.size());
}

int32_t Audio_GetRecorderInfo(int32_t device) {
    if (!RecordingActive()) return -1;
    if (device < 0 || size_t(device) >= g_Recording.devices.size()) {
        MainConsole()->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    if (g_Recording.devices[size_t(device)].empty()) {
        MainConsole()->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    const DsMapPair pairs[] = {{"name", 0, g_Recording.devices[size_t(device)].c_str()},
                               {"index", double(device), nullptr},
                               {"data_format", 4, nullptr},
                               {"sample_rate", kCaptureRate, nullptr},
                               {"channels", 0, nullptr}};
    return DsMap_CreateFromPairs(5, pairs);
}

int32_t Audio_StartRecording(int32_t device) {
    if (!RecordingActive()) return -1;
    if (device < 0 || size_t(device) >= g_Recording.devices.size()) {
        MainConsole()->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    const std::string& name = g_Recording.devices[size_t(device)];
    if (name.empty()) {
        MainConsole()->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    // Matched by name, because a device's index may change when the list is rebuilt.
    CAudioRecorder* r = FindRecorder(name);
    if (r && r->recording) {
        MainConsole()->Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    if (!r) {
        auto rec = std::make_unique<CAudioRecorder>();
        // The last argument is the capture ring's size in samples: 32000 at 16000 Hz holds two
        // seconds between ticks.
        rec->device = alcCaptureOpenDevice(name.c_str(), kCaptureRate, AL_FORMAT_MONO16, 32000);
        if (const int e = alGetError()) MainConsole()->Output("OpenAL error: %d (%s)\n", e, "alcCaptureOpenDevice");
        if (!rec->device) {
            MainConsole()->Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
            return -1;
        }
        rec->deviceName = name;
        // Taken before the move below; the object stays where it is when its ownership passes to
        // the table.
        r = rec.get();
        auto slot = std::find(g_Recording.recorders.begin(), g_Recording.recorders.end(), nullptr);
        if (slot != g_Recording.recorders.end()) *slot = std::move(rec);
        else g_Recording.recorders.push_back(std::move(rec));
    }
    alcCaptureStart(r->device);
    if (const int e = alGetError()) MainConsole()->Output("OpenAL error: %d (%s)\n", e, "alcCaptureStart");
    r->recording = true;
    return SlotOf(r);
}

// Runs under -noaudio too: a script stopping a recorder that never started is told so.
int32_t Audio_StopRecording(int32_t index) {
    CAudioRecorder* r = index >= 0 && size_t(index) < g_Recording.recorders.size() ? g_Recording.recorders[size_t(index)].get() : nullptr;
    if (!r || !r->recording) {
        MainConsole()->Output("audio_stop_recording : recorder %d is not currently recording\n", index);
        return -1;
    }
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    // Empties the slot for the next start to reuse; a second stop on the same index then returns
    // -1.
    g_Recording.recorders[size_t(index)].reset();
    return 0;
}

void Audio_TickRecorders() {
    for (size_t i = 0; i < g_Recording.recorders.size(); ++i) {
        CAudioRecorder* r = g_Recording.recorders[i].get();
        if (!r || !r->recording) continue;
        int n = 0;
        alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &n);
        // Small amounts stay in the device until more than a tenth of a second has gathered: 1600
        // samples wait, 1601 are sent as 3202 bytes.
        if (n <= 0 || double(n) / r->sampleRate <= 0.1) continue;
        const int32_t index = Buffer_Create(int64_t(n) * 2, eBuffer_Fast, 0);
        IBuffer* b = Buffer_Get(index);
        // Nothing has been taken from the device yet, so the samples remain for a later tick.
        if (!b) continue;
        std::vector<uint8_t> samples(size_t(n) * 2);
        // Asks for exactly the count the device reported, as requesting more than is available is
        // an error.
        alcCaptureSamples(r->device, samples.data(), n);
        b->LoadFromMemory(samples.data(), int64_t(samples.size()), 0, std::min<int64_t>(int64_t(n) * 2, b->Size()), 0);
        const DsMapPair pairs[] = {{"buffer_id", double(index), nullptr},
                                   {"channel_index", double(i), nullptr},
                                   {"data_len", double(n) * 2, nullptr}};
        Async_PostEventWithBuffer(DsMap_CreateFromPairs(3, pairs), index, 73);
    }
}

// Counts samples, not bytes, captured since the last tick that drained the device; 0 for an
// unknown or stopped recorder.
int32_t Audio_RecorderSamplesWaiting(int32_t recorder) {
    const CAudioRecorder* r =
        recorder >= 0 && size_t(recorder) < g_Recording.recorders.size() ? g_Recording.recorders[size_t(recorder)].get() : nullptr;
    int n = 0;
    if (r) alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &n);
    return n;
}

void Audio_StopAllRecorders() {
    // Stopping clears slots without shrinking the table, so the loop's indices stay valid.
    for (size_t i = 0; i < g_Recording.recorders.size(); ++i)
        if (g_Recording.recorders[i] && g_Recording.recorders[i]->recording) Audio_StopRecording(int32_t(i));
}

void Audio_ResetRecorders() {
    // Devices are closed before the state is replaced, since the handles would otherwise be lost
    // while still open.
    for (auto& r : g_Recording.recorders)
        if (r && r->device) alcCaptureCloseDevice(r->device);
    State_MakeFresh(&g_Recording);
}
