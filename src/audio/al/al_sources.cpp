// Sources and buffers of the current context, and the RIFF WAVE reader that makes a buffer over a file
// image in place. Every operation holds the context's "ALC" lock.
#include <cstring>

#include "audio/al/al_records.h"
#include "core/memory_manager.h"
#include "core/value.h"

namespace {
// Everything here goes through this wrapper, so without a current context an operation does
// nothing and its outputs stay unwritten. alBufferFromWave calls such operations while it already
// holds the lock, which relies on Mutex letting its owner in again.
template <typename Fn>
void WithCurrent(Fn&& fn) {
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    MutexLock hold(c->lock);
    fn(*c);
}

// The sign is tested first, because a negative id turned into size_t would become a huge index.
// Slot 0 stays null, and so does the slot of a deleted source.
ALsource* FindSource(ALCcontext& c, int id) {
    return id > 0 && size_t(id) < c.sourceById.size() ? c.sourceById[size_t(id)] : nullptr;
}

// Uses find rather than the index operator, which would insert a null entry for every unknown id
// asked about.
ALbuffer* FindBuffer(ALCcontext& c, int id) {
    const auto at = c.bufferById.find(id);
    return at == c.bufferById.end() ? nullptr : at->second;
}

// A source's own operation: nothing for an unknown name.
template <typename Fn>
void WithSource(int id, Fn&& fn) {
    // An unknown name is passed over without setting an error here, whereas Query records
    // AL_INVALID_NAME for it.
    WithCurrent([&](ALCcontext& c) {
        if (ALsource* s = FindSource(c, id)) fn(c, *s);
    });
}

// Both ends are included. A NaN fails both comparisons and so counts as out of range.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Sources and buffers each stand in a list of their context, in the order made.
template <typename T>
void LinkAtTail(T*& head, T*& tail, T* item) {
    // The item's next link is not written, so it must already be null; fresh and reset records
    // satisfy this.
    item->previous = tail;
    (tail ? tail->next : head) = item;
    tail = item;
}
// A missing neighbour means the item stands at that end, so the list's head or tail is moved
// instead. The item's own links keep their old values.
template <typename T>
void UnlinkFrom(T*& head, T*& tail, T* item) {
    (item->previous ? item->previous->next : head) = item->next;
    (item->next ? item->next->previous : tail) = item->previous;
}

// Deletes (`drop`) each of the names that the current context knows (`find`); others are passed over.
template <typename Find, typename Drop>
void DeleteNamed(int count, const int* names, Find find, Drop drop) {
    // The whole batch runs under one hold of the lock. A name listed twice is harmless, since the
    // first drop takes the id out of the lookup and the second find returns null.
    if (!names) return;
    WithCurrent([&](ALCcontext& c) {
        for (int i = 0; i < count; ++i)
            if (auto* item = find(c, names[i])) drop(c, item);
    });
}

void Unlink(ALCcontext& c, ALsource* s) {
    UnlinkFrom(c.sourcesHead, c.sourcesTail, s);
    s->next = s->previous = nullptr;
}

// The buffer must already be out of the context's list and map. Its data goes back to the memory
// manager only when bit 0 of the flags is set; otherwise the memory stays the caller's.
void FreeBuffer(ALbuffer* b) {
    if (b->flags & 1) MemoryManager_Free(const_cast<uint8_t*>(b->data));
    MemoryManager_Free(b->debugName);
    delete b;
}
}  // namespace

void alGenSources(int count, int* names) {
    WithCurrent([&](ALCcontext& c) {
        for (int i = 0; i < count; ++i) {
            ALsource* s = c.freeSources;
            if (s) {
                // Freed records are chained through next, so the link has to be read before the
                // record is reset below.
                c.freeSources = s->next;
                // The reset would wipe the id, so it is carried across. The record last deleted is
                // reused first: after deleting source 3, the next source made is 3 again, with
                // every other field at its default.
                const int id = s->id;
                *s = ALsource{};
                s->id = id;
            } else {
                s = new ALsource();
                s->id = c.nextSourceId++;
            }
            LinkAtTail(c.sourcesHead, c.sourcesTail, s);
            // The table is indexed by the id itself, so it needs one slot more than the highest
            // id: the first source, id 1, makes it two slots long.
            if (size_t(s->id) >= c.sourceById.size()) c.sourceById.resize(size_t(s->id) + 1, nullptr);
            c.sourceById[size_t(s->id)] = s;
            if (names) names[i] = s->id;
        }
    });
}

void alDeleteSources(int count, const int* names) {
    DeleteNamed(count, names, FindSource, [](ALCcontext& c, ALsource* s) {
        // Unlinking comes first because it needs the next link, which the free list then takes
        // over. The record is kept rather than deleted, so that its id can come back.
        Unlink(c, s);
        c.sourceById[size_t(s->id)] = nullptr;
        s->next = c.freeSources;
        c.freeSources = s;
    });
}

void alSourcePlay(int source) {
    WithSource(source, [](ALCcontext& c, ALsource& s) {
        // Must be read before the state is overwritten. Only a paused source continues from its
        // position; playing one that is already playing starts it again from frame 0.
        const bool resume = s.state == AL_PAUSED;
        s.state = AL_PLAYING;
        // Playing takes the context's mask, so a mask set with alSourceListenerMask lasts only
        // until the next play.
        s.listenerMask = c.listenerMask;
        s.playTime = AudioLibrary_EngineTickTime();
        s.justStarted = 1;
        s.startFrames = 0;
        if (!resume) s.positionFrames = s.fraction = 0;
    });
}

void alSourcePause(int source) {
    // The position is left alone, which lets alSourcePlay continue from it.
    WithSource(source, [](ALCcontext&, ALsource& s) { s.state = AL_PAUSED; });
}

void alSourceStop(int source) {
    WithSource(source, [](ALCcontext&, ALsource& s) {
        s.state = AL_STOPPED;
        // Counting the whole queue as processed lets alSourceUnqueueBuffers take back all of it
        // after a stop.
        s.buffersProcessed = s.buffersQueued;
    });
}

void alSourceQueueBuffers(int source, int count, const int* buffers) {
    if (!buffers) return;
    WithSource(source, [&](ALCcontext& c, ALsource& s) {
        for (int i = 0; i < count; ++i) {
            ALbuffer* b = FindBuffer(c, buffers[i]);
            if (!b) continue;
            // The queue's links live in the buffer itself, so a buffer can stand in only one queue
            // at a time, and only once.
            b->queueNext = nullptr;
            b->queuePrevious = s.queueTail;
            (s.queueTail ? s.queueTail->queueNext : s.queueHead) = b;
            s.queueTail = b;
            ++s.buffersQueued;
        }
        // Only a source without a current buffer starts at the queue's head; adding to a queue in
        // use does not disturb the buffer being read.
        if (!s.currentBuffer) s.currentBuffer = s.queueHead;
    });
}

void alSourceUnqueueBuffers(int source, int count, int* buffers) {
    WithSource(source, [&](ALCcontext& c, ALsource& s) {
        // Checked before anything is removed, so the request is met whole or refused. With 3
        // queued and 2 processed, asking for 3 only sets the error, while asking for 2 leaves 1
        // queued and 0 processed.
        if (s.buffersProcessed < count || count < 0) {
            c.error = AL_INVALID_VALUE;
            return;
        }
        for (int i = 0; i < count && s.queueHead; ++i) {
            ALbuffer* b = s.queueHead;
            s.queueHead = b->queueNext;
            if (s.queueHead) s.queueHead->queuePrevious = nullptr;
            else s.queueTail = nullptr;
            b->queueNext = b->queuePrevious = nullptr;
            // The caller may delete the buffer once it is handed back, so the source must not keep
            // pointing to it. The next call that queues buffers picks a new current one from the
            // head.
            if (s.currentBuffer == b) s.currentBuffer = nullptr;
            if (buffers) buffers[i] = b->id;
            --s.buffersQueued;
            --s.buffersProcessed;
        }
    });
}

void alSourcef(int source, int parameter, float value) {
    WithSource(source, [&](ALCcontext& c, ALsource& s) {
        // A refused value leaves the field as it was and only records the error.
        auto set = [&](float& field, bool ok) {
            if (ok) field = value;
            else c.error = AL_INVALID_VALUE;
        };
        switch (parameter) {
            case AL_CONE_INNER_ANGLE: return set(s.coneInnerAngle, InRange(value, 0, 360));
            case AL_CONE_OUTER_ANGLE: return set(s.coneOuterAngle, InRange(value, 0, 360));
            case AL_PITCH:
                // Small pitches are raised to 0.001, so a pitch of 0 is accepted but never stored,
                // and a query then reads 0.001.
                if (value >= 0) s.pitch = value < 0.001f ? 0.001f : value;
                else c.error = AL_INVALID_VALUE;
                break;
            case AL_GAIN: return set(s.gain, value >= 0);
            case AL_MIN_GAIN: return set(s.minGain, InRange(value, 0, 1));
            case AL_MAX_GAIN: return set(s.maxGain, InRange(value, 0, 1));
            case AL_REFERENCE_DISTANCE: return set(s.referenceDistance, value >= 0);
            case AL_ROLLOFF_FACTOR: return set(s.rolloffFactor, value >= 0);
            case AL_CONE_OUTER_GAIN: return set(s.coneOuterGain, InRange(value, 0, 1));
            case AL_MAX_DISTANCE: return set(s.maxDistance, value >= 0);
            case AL_DOPPLER_FACTOR: return set(s.dopplerFactor, InRange(value, 0, 1));
            case AL_SEC_OFFSET:
                // Seconds become frames at the current buffer's rate: 0.5 at 44100 gives frame
                // 22050. Without a current buffer there is no rate, and the call changes nothing.
                if (value < 0) c.error = AL_INVALID_VALUE;
                else if (s.currentBuffer) s.positionFrames = uint32_t(value * float(s.currentBuffer->frequency));
                break;
            case AL_SAMPLE_OFFSET:
                if (value < 0) c.error = AL_INVALID_VALUE;
                else s.positionFrames = uint32_t(value);
                break;
            case AL_BYTE_OFFSET:
                if (value < 0) c.error = AL_INVALID_VALUE;
                break;
            default: c.error = AL_INVALID_ENUM;
        }
    });
}

void alSourcei(int source, int parameter, int value) {
    WithSource(source, [&](ALCcontext& c, ALsource& s) {
        switch (parameter) {
            case AL_SOURCE_RELATIVE:
            case AL_LOOPING:
                if (value == 0 || value == 1) (parameter == AL_LOOPING ? s.looping : s.relative) = uint8_t(value);
                else c.error = AL_INVALID_VALUE;
                break;
            case AL_BUFFER:
                // The buffer may be swapped only before the first play or after a stop; a playing
                // or paused source keeps the one it has.
                if (s.state != AL_INITIAL && s.state != AL_STOPPED) {
                    c.error = AL_INVALID_VALUE;
                    break;
                }
                // Buffer ids start at 1, so 0 finds nothing and detaches the current buffer, as an
                // unknown id does. The queue itself is not touched.
                s.currentBuffer = FindBuffer(c, value);
                s.positionFrames = 0;
                if (!s.currentBuffer) s.buffersProcessed = 0;
                break;
            case AL_DISTANCE_MODEL:
                s.distanceModel = value;
                break;
            default: c.error = AL_INVALID_ENUM;
        }
    });
}

void alSource3f(int source, int parameter, float x, float y, float z) {
    WithSource(source, [&](ALCcontext& c, ALsource& s) {
        float* v = parameter == AL_POSITION ? s.position : parameter == AL_DIRECTION ? s.direction
                 : parameter == AL_VELOCITY ? s.velocity : nullptr;
        if (!v) {
            c.error = AL_INVALID_ENUM;
            return;
        }
        v[0] = x, v[1] = y, v[2] = z;
    });
}

namespace {
// The offsets count while the source plays or pauses, in frames of its current buffer.
bool Positioned(const ALsource& s) { return s.state == AL_PLAYING || s.state == AL_PAUSED; }

// Answers a query: the value into its output.
template <typename T, typename V>
bool Put(T* out, V value) {
    *out = T(value);
    // Always true, so that a case of a query can write its value and report the parameter as known
    // in one return.
    return true;
}

// The value of a parameter both queries share; false when the parameter is not one of them.
bool SharedValue(const ALsource& s, int parameter, float* out) {
    switch (parameter) {
        case AL_CONE_INNER_ANGLE: return Put(out, s.coneInnerAngle);
        case AL_CONE_OUTER_ANGLE: return Put(out, s.coneOuterAngle);
        case AL_REFERENCE_DISTANCE: return Put(out, s.referenceDistance);
        case AL_ROLLOFF_FACTOR: return Put(out, s.rolloffFactor);
        case AL_MAX_DISTANCE: return Put(out, s.maxDistance);
        case AL_DOPPLER_FACTOR: return Put(out, s.dopplerFactor);
        // A buffer's rate can be 0, as alBufferFromWave stores for a rate beyond int, so it is
        // tested before the division. Frame 22050 at 44100 reads 0.5.
        case AL_SEC_OFFSET:
            *out = Positioned(s) && s.currentBuffer && s.currentBuffer->frequency > 0
                       ? float(s.positionFrames) / float(s.currentBuffer->frequency) : 0.0f;
            return true;
        case AL_SAMPLE_OFFSET: return Put(out, Positioned(s) ? float(s.positionFrames) : 0.0f);
        case AL_BYTE_OFFSET: return Put(out, 0);
        default: return false;
    }
}

// The checks run in a fixed order, and the first to fail sets the error: a null output, then an
// unknown source, then a parameter that fn does not recognise.
template <typename T, typename Fn>
void Query(int source, T* value, Fn&& fn) {
    WithCurrent([&](ALCcontext& c) {
        if (!value) {
            c.error = AL_INVALID_VALUE;
            return;
        }
        ALsource* s = FindSource(c, source);
        if (!s) {
            c.error = AL_INVALID_NAME;
            return;
        }
        if (!fn(*s)) c.error = AL_INVALID_ENUM;
    });
}
}  // namespace

void alGetSourcef(int source, int parameter, float* value) {
    Query(source, value, [&](const ALsource& s) {
        switch (parameter) {
            case AL_PITCH: return Put(value, s.pitch);
            // This is a separate field from the gain that alSourcef stores, so setting a gain does
            // not by itself change what is read here.
            case AL_GAIN: return Put(value, s.appliedGain);
            case AL_MIN_GAIN: return Put(value, s.minGain);
            case AL_MAX_GAIN: return Put(value, s.maxGain);
            case AL_CONE_OUTER_GAIN: return Put(value, s.coneOuterGain);
            default: return SharedValue(s, parameter, value);
        }
    });
}

void alGetSourcei(int source, int parameter, int* value) {
    Query(source, value, [&](const ALsource& s) {
        switch (parameter) {
            case AL_SOURCE_RELATIVE: return Put(value, s.relative);
            case AL_LOOPING: return Put(value, s.looping);
            // Tells only whether a buffer is current, not which one.
            case AL_BUFFER: return Put(value, s.currentBuffer ? 1 : 0);
            case AL_SOURCE_STATE: return Put(value, s.state);
            case AL_BUFFERS_QUEUED: return Put(value, s.buffersQueued);
            case AL_BUFFERS_PROCESSED: return Put(value, s.buffersProcessed);
            case AL_SOURCE_TYPE: return Put(value, s.sourceType);
            case AL_DISTANCE_MODEL: return Put(value, s.distanceModel);
            default: {
                float f = 0;
                // Read into a local first, so an unknown parameter leaves the caller's value
                // alone. The conversion drops the fraction: 0.75 seconds reads 0.
                if (!SharedValue(s, parameter, &f)) return false;
                *value = int(f);
                return true;
            }
        }
    });
}

void alSourceListenerMask(int source, int mask) {
    WithSource(source, [&](ALCcontext&, ALsource& s) { s.listenerMask = mask; });
}

void alGenBuffers(int count, int* names) {
    WithCurrent([&](ALCcontext& c) {
        for (int i = 0; i < count; ++i) {
            auto* b = new ALbuffer();
            // Ids only count up, so the id of a deleted buffer finds nothing instead of reaching a
            // newer one.
            b->id = c.nextBufferId++;
            LinkAtTail(c.buffersHead, c.buffersTail, b);
            c.bufferById[b->id] = b;
            if (names) names[i] = b->id;
        }
    });
}

void alDeleteBuffers(int count, const int* names) {
    DeleteNamed(count, names, FindBuffer, [](ALCcontext& c, ALbuffer* b) {
        UnlinkFrom(c.buffersHead, c.buffersTail, b);
        // The id is read from the record, so this has to come before the record is freed.
        c.bufferById.erase(b->id);
        FreeBuffer(b);
    });
}

void alBufferData(int buffer, int format, const void* data, int size, int frequency) {
    WithCurrent([&](ALCcontext& c) {
        ALbuffer* b = FindBuffer(c, buffer);
        if (!b) {
            c.error = AL_INVALID_NAME;
            return;
        }
        if (size <= 0) {
            c.error = AL_INVALID_VALUE;
            return;
        }
        // The format has to be known before its frame size is used, since the size is divided by
        // it below. The test relies on each group of formats having consecutive values.
        const bool known = (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
                           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE_EXT);
        if (!known) {
            c.error = AL_INVALID_ENUM;
            return;
        }
        const int frameSize = AL_BytesFromFormat(format) * AL_ChannelsFromFormat(format);
        // Only whole frames are accepted. A stereo 16-bit frame is 2 * 2 = 4 bytes, so 4096 bytes
        // make 1024 frames and 4098 are refused.
        if (size % frameSize != 0) {
            c.error = AL_INVALID_VALUE;
            return;
        }
        b->format = format;
        // The samples are not copied. The memory must outlive the buffer's use of it, and nothing
        // in the buffer is changed until every check above has passed.
        b->data = static_cast<const uint8_t*>(data);
        b->size = size;
        b->frameSize = frameSize;
        b->length = size / frameSize;
        b->frequency = frequency;
    });
}

void alGetBufferi(int buffer, int parameter, int* value) {
    WithCurrent([&](ALCcontext& c) {
        ALbuffer* b = FindBuffer(c, buffer);
        if (!b) c.error = AL_INVALID_NAME;
        else if (!value) c.error = AL_INVALID_VALUE;
        else if (parameter == AL_FREQUENCY) *value = b->frequency;
        else if (parameter == AL_BITS) *value = AL_BytesFromFormat(b->format) * 8;
        else if (parameter == AL_CHANNELS) *value = AL_ChannelsFromFormat(b->format);
        else if (parameter == AL_SIZE) *value = b->size;
        else c.error = AL_INVALID_ENUM;
    });
}

bool alIsBuffer(int buffer) {
    bool found = false;
    WithCurrent([&](ALCcontext& c) { found = FindBuffer(c, buffer) != nullptr; });
    return found;
}

void alBufferOwnsData(int buffer) {
    WithCurrent([&](ALCcontext& c) {
        // From here on FreeBuffer releases the data, so it must have come from the memory manager
        // and the caller must not free it as well.
        if (ALbuffer* b = FindBuffer(c, buffer)) b->flags |= 1;
    });
}

void alBufferDebugName(int buffer, const char* text) {
    WithCurrent([&](ALCcontext& c) {
        ALbuffer* b = FindBuffer(c, buffer);
        if (!b) return;
        // The previous name is released here when a buffer is renamed; the last one goes with the
        // buffer in FreeBuffer.
        MemoryManager_Free(b->debugName);
        b->debugName = String_Duplicate(text ? text : "");
    });
}

namespace {
// A little-endian reader over the image that never reads past its end.
struct WaveReader {
    const uint8_t* p;
    uint32_t size;
    uint32_t at = 0;
    // Cannot wrap below zero, because each step checks what is left before moving and so at never
    // passes size.
    uint32_t Left() const { return size - at; }
    bool Tag(const char* tag) {
        if (Left() < 4 || memcmp(p + at, tag, 4) != 0) return false;
        at += 4;
        return true;
    }
    // Compares with what is left instead of adding n to at, which could wrap: at 12, a length of
    // 0xFFFFFFFF would sum to 11 and look valid.
    bool Skip(uint32_t n) {
        if (Left() < n) return false;
        at += n;
        return true;
    }
    bool U16(uint32_t* v) {
        if (Left() < 2) return false;
        *v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8;
        at += 2;
        return true;
    }
    bool U32(uint32_t* v) {
        if (Left() < 4) return false;
        *v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
        at += 4;
        return true;
    }
};
}  // namespace

// Walks the chunks up to the first data chunk and returns the new buffer's id, or 0 on failure,
// which is never a valid id. The buffer points into the image, so the image must stay in memory as
// long as the buffer is used.
int alBufferFromWave(const uint8_t* bytes, int size) {
    if (!bytes || size <= 0) return 0;
    WaveReader r{bytes, uint32_t(size)};
    // The length in the RIFF header is skipped; the given size alone bounds the reading.
    if (!r.Tag("RIFF") || !r.Skip(4) || !r.Tag("WAVE")) return 0;
    bool haveFormat = false;
    uint32_t channels = 0, rate = 0, bits = 0;
    while (r.Left() >= 4) {
        char tag[4];
        memcpy(tag, bytes + r.at, 4);
        uint32_t chunk = 0;
        if (!r.Skip(4) || !r.U32(&chunk)) return 0;
        if (memcmp(tag, "fmt ", 4) == 0) {
            uint32_t formatTag = 0, skipped = 0;
            // The fields read add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, and any extension is
            // skipped: a chunk of 18 skips 2. The test for 16 comes first so that the subtraction
            // cannot wrap.
            if (chunk < 16 || !r.U16(&formatTag) || !r.U16(&channels) || !r.U32(&rate) || !r.U32(&skipped) ||
                !r.U16(&skipped) || !r.U16(&bits) || !r.Skip(chunk - 16))
                return 0;
            // Tag 1 is plain PCM, the only encoding accepted.
            if (formatTag != 1) return 0;
            haveFormat = true;
        } else if (memcmp(tag, "data", 4) == 0) {
            // A size past the image's end would hand the mixer bytes that are not there.
            if (!haveFormat || chunk > r.Left() || chunk > 0x7FFFFFFFu) return 0;
            int format = 0;
            if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
            else if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
            else if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
            else if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
            if (format == 0) return 0;
            ALCcontext* c = alcGetCurrentContext();
            if (!c) return 0;
            // Held until the return, so that no other operation can change the context's error
            // between the steps below.
            MutexLock hold(c->lock);
            int name = 0;
            alGenBuffers(1, &name);
            // The earlier error is set aside so that whatever stands there after alBufferData is
            // that call's own verdict.
            const int before = c->error;
            c->error = AL_NO_ERROR;
            // The rate goes through a float as the header's number; one past int's range is no rate.
            const float hz = float(rate);
            // The limit is the largest float below 2 to the 31st; converting a larger one to int
            // would be undefined. An empty data chunk is refused by alBufferData, and the buffer
            // just made is deleted again.
            alBufferData(name, format, bytes + r.at, int(chunk), hz < 2147483520.0f ? int(hz) : 0);
            const int rejected = c->error;
            // The earlier error is put back before alGetError is asked, so an error already
            // pending makes the load fail too, even when the data was accepted.
            if (rejected == AL_NO_ERROR) c->error = before;
            if (alGetError() != AL_NO_ERROR || rejected != AL_NO_ERROR) {
                alDeleteBuffers(1, &name);
                return 0;
            }
            return name;
        } else if (!r.Skip(chunk)) {
            return 0;
        }
        // RIFF chunks are padded to an even length, and the padding is not counted in the chunk's
        // size: one of 17 bytes is followed by 1 more, without which the next tag would be read a
        // byte early.
        if ((chunk & 1) && !r.Skip(1)) return 0;
    }
    return 0;
}
