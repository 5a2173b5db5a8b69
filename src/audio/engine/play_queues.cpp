/*
 * Makes sounds out of regions of script buffers and plays them one after another through queues. A
 * queue is itself a sound entry that holds a format, rate and channel kind but no samples.
 * Queueing a region first makes a buffer sound with the queue's settings, then appends its library
 * buffer to the source of the queue's voice, which is taken at the first region and kept. Freeing
 * a queue marks what is still queued as played, posts an event for each region, stops the voice
 * and deletes the entry.
 */
#include "audio/engine/play_queues.h"

#include <algorithm>
#include <span>

#include "audio/al/al_library.h"
#include "audio/engine/audio_engine.h"
#include "core/console.h"
#include "core/error_report.h"
#include "io/buffer.h"

namespace {
constexpr float kQueueMaxDistance = 100000.0f;

// alGetError also clears the error it returns. Checking after each step therefore ties a failure
// to its label, and an error nobody read would be reported under the next label.
void CheckQueueError(const char* label) {
    if (const int e = alGetError()) MainConsole()->Output("OpenAL error: %d (%s)\n", e, label);
}
}  // namespace

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t kind) {
    if (format != 1 && format != 4) {
        Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        MainConsole()->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
        return -1;
    }
    if (b->UsedSize() == 0) {
        MainConsole()->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", buffer);
        return -1;
    }
    // A rate outside the range is moved to its nearest end, not refused: 500 becomes 1000 and
    // 96000 becomes 48000. The length in seconds below uses the moved rate.
    rate = std::clamp(rate, 1000, 48000);
    if (kind < 0 || kind > 2) {
        Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    offset = std::max(offset, 0);
    // The sum is made in 64 bits, since a large offset plus length would overflow 32 bits and
    // could pass the test.
    if (length < 0 || int64_t(offset) + length > b->UsedSize()) {
        MainConsole()->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                              offset, length);
        return -1;
    }
    // A length of 0 means the rest of the buffer: with 1000 bytes used and offset 200 it becomes
    // 800.
    if (length == 0) length = int32_t(b->UsedSize() - offset);
    // Only kind 1 is stereo; kinds 0 and 2 both hold one channel. A 16-bit stereo frame is 2 * 2 =
    // 4 bytes, so a length of 1002 leaves 2 over and is refused below.
    const int32_t channels = kind == 1 ? 2 : 1;
    const int32_t bytes = format == 1 ? 1 : 2;
    // The library refuses a region of part frames and would leave the sound silent: refused here.
    if (length % (channels * bytes) != 0) {
        MainConsole()->Output("audio_create_buffer_sound: length %d is not a whole number of sample frames\n", length);
        return -1;
    }
    auto* s = new CAudioSound();
    // From here the table owns the sound, so every refusal has to come before this point.
    const int32_t id = Audio_AddSound(kAudioBufferSoundBase, s);
    alGenBuffers(1, &s->mixerBuffer);
    CheckQueueError("Audio_CreateBufferSound(1)");
    const int alFormat = channels == 2 ? (bytes == 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                       : (bytes == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
    alBufferData(s->mixerBuffer, alFormat, b->Data() + offset, length, rate);
    CheckQueueError("Audio_CreateBufferSound(2)");
    s->channels = channels;
    // The frame division is exact after the check above. For example, 88200 bytes of 16-bit mono
    // are 44100 frames, which last 1 second at 44100.
    s->length = float(length / (channels * bytes)) / float(rate);
    s->bufferIndex = buffer;
    s->sampleRate = 0;
    // The mixer reads the script buffer's bytes: the buffer stays while the sound exists.
    b->AddUse();
    return id;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t kind) {
    if (kind < 0 || kind > 2) {
        Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    rate = std::max(rate, 1000);
    if (format != 1 && format != 4) {
        Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    auto* q = new CAudioSound();
    // A queue has no library buffer of its own; -1 keeps the destructor from trying to delete one.
    q->mixerBuffer = -1;
    q->length = 0;
    q->sampleRate = std::min(rate, 48000);
    q->queueFormat = format;
    q->queueKind = kind;
    q->isQueue = 1;
    const int32_t id = Audio_AddSound(kAudioQueueBase, q);
    MainConsole()->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length) {
    if (!Audio_IsActive()) return -1;
    // The range test comes first because Audio_GetSound also finds assets, buffer sounds and
    // streams, which have no queue settings.
    CAudioSound* q = Audio_IsQueueId(queueId) ? Audio_GetSound(queueId) : nullptr;
    if (!q) {
        MainConsole()->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // A refused region returns -1, for which Audio_GetSound finds nothing, so the test below
    // covers every refusal.
    const int32_t soundId = Audio_CreateBufferSound(buffer, q->queueFormat, q->sampleRate, offset, length, q->queueKind);
    CAudioSound* s = Audio_GetSound(soundId);
    if (!s) {
        MainConsole()->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    if (!q->queueVoice) {
        CAudioVoice* v = Audio_AllocVoice(queueId, 10.0f);
        if (!v) {
            // The buffer sound was made before the voice was sought, so without this it would stay
            // in the table with nothing to play it.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        Audio_TakeVoice(v, queueId, 0, 10.0f, Audio_GetDefaultListenerMask());
        const int src = Audio_SourceOf(v);
        alSourcef(src, AL_MAX_DISTANCE, kQueueMaxDistance);
        alSourcef(src, AL_GAIN, q->gain);
        alSourcef(src, AL_PITCH, q->pitch);
        // Relative to the listener at offset zero and with no distance model, the queue sounds the
        // same wherever the listener stands.
        alSourcei(src, AL_SOURCE_RELATIVE, 1);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
        q->queueVoice = v;
    }
    if (s->mixerBuffer > 0) {
        alSourceQueueBuffers(Audio_SourceOf(q->queueVoice), 1, &s->mixerBuffer);
        if (alGetError()) MainConsole()->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // A looping source would start its queue again and not report its buffers as processed, so
        // they could not be unqueued.
        alSourcei(Audio_SourceOf(q->queueVoice), AL_LOOPING, 0);
    }
    if (alGetError()) MainConsole()->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return q->queueVoice->voiceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId) {
    // Computed in 64 bits so that a very negative id cannot wrap round into a valid slot.
    const int64_t slot = int64_t(queueId) - kAudioQueueBase;
    const std::span<CAudioSound* const> queues = Audio_PlayQueues();
    CAudioSound* q = slot >= 0 && size_t(slot) < queues.size() ? queues[size_t(slot)] : nullptr;
    if (!q) return 0;
    if (CAudioVoice* v = q->queueVoice) {
        const int src = Audio_SourceOf(v);
        // Stopping a source that was never started has no effect and leaves its buffers
        // unprocessed. Playing it first makes the stop count every queued buffer as processed, so
        // the loop below can unqueue them all.
        alSourcePlay(src);
        alSourceStop(src);
        int processed = 0;
        alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
        for (int i = 0; i < processed; ++i) Audio_PostQueueEvent(queueId, Audio_UnqueueBuffer(src), true);
        Audio_StopVoice(v, true);
    }
    // Removing the entry empties its slot and hands the object over for deletion. The next queue
    // created may get the same id.
    delete Audio_RemoveSound(queueId);
    return 1;
}
