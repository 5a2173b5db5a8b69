/*
 * Plays Ogg Vorbis sounds by streaming them from decoding threads into OpenAL sources, and can
 * also decode a whole sound at once. The main thread writes requests into a channel under its
 * thread's lock; once a round that thread copies them, acts on them, and refills the two buffers
 * queued on the source. A plain thread serves several voices, each with its own source, while a
 * sync group has a thread that mixes its layers into one source on a common timeline. The busy
 * flag ties both sides together: a play sets it, the thread clears it when the channel ends, and
 * the tick reports such voices as finished. Ogg_Init comes before any streaming call, and channels
 * are freed only once their thread has ended.
 */
#include "audio/engine/audio_ogg.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "audio/al/al_library.h"
#include "audio/engine/voice_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/thread.h"
#include "core/timing.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_thread.h"
#include "gfx/debug_overlay_draw.h"

namespace {
// Length of one decoding round in microseconds: a round whose work took 5000 sleeps for the other
// 11000.
constexpr int kRoundMicros = 16000;
// Layers in a sync group when the streaming was set up with no channels per thread.
constexpr int kGroupCapacityDefault = 32;
// A layer whose gain is below this at both ends of a block is not decoded for that block.
constexpr float kAudible = 0.01f;
// Most characters of error text kept between two calls of TakeError; further text is cut off.
constexpr size_t kErrorCapacity = 2047;
// Read by each decoding thread at the top of its round, so it pauses the refilling of voices and
// sync groups alike.
std::atomic<bool> g_Hold{false};

// One decoding channel: a voice's (plain) or a sync group's slot.
struct SOggChannel {
    // Opened with the channel itself as data source, so a channel must stay at its address while
    // its decoder is open.
    OggVorbis_File decoder{};
    // Tells CloseStream whether ov_clear is due; it stays false after a failed open.
    bool decoderOpen = false;
    // Points into the decoder's own data, so it is valid only while the stream is open.
    vorbis_info* info = nullptr;
    std::FILE* file = nullptr;
    uint8_t* blocks = nullptr;  // two blocks of kOggBlockBytes
    // Index, 0 or 1, of the block the next decode writes to; FillBuffer flips it after each
    // decode.
    int nextBlock = 0;
    int buffers[2] = {0, 0};
    // The engine's source for this voice, which the channel uses but does not delete; 0 for a
    // group's layer, whose sound goes out through the group's source.
    int source = 0;
    // The voice this channel serves, or -1 for a layer of a sync group.
    int voiceIndex = -1;
    CAudioSound* sound = nullptr;
    // Read cursor, in bytes, of the memory callbacks within the sound's data.
    size_t memoryPosition = 0;
    int state = 0;  // 0 idle, 1 once, 2 looped, 3 last data queued
    // Guarded by the owner's lock.
    uint8_t busy = 0;
    // Request bits not yet taken over; the thread copies and clears them once a round.
    uint8_t command = 0;
    // Stays set after the thread has taken it over, so the main thread can still ask which sound
    // the channel was given.
    CAudioSound* requestedSound = nullptr;
    int listenerMask = 0;
    float requestedPosition = 0.0f;
    float requestedGain = 1.0f;  // the sound's gain as the main thread last saw it
    // The thread's copies of the requests.
    int activeMask = 0;
    // The gain the next mixed block of a sync group ramps to; taken from requestedGain each round.
    float targetGain = 1.0f;
    // Read by the main thread for positions.
    std::atomic<int> blocksDecoded{0};
    // Where in the sound block count 0 lies: the start offset, or the target of the last seek.
    std::atomic<float> startSeconds{0.0f};
    // A sync group's layer: the frame of its sound where its last decoded block began (-1: none yet).
    std::atomic<int64_t> blockStartFrame{-1};
    // The requested position in milliseconds, the unit in which Tremor seeks.
    int positionMs = 0;
    // The gain at which the last mixed block ended; the next ramp starts from it, so a gain change
    // makes no step.
    float gainInEffect = 1.0f;
    // Length in frames as the decoder reports it at open; it can be negative when the length is
    // unknown, so users test it first.
    int64_t totalSamples = std::numeric_limits<int64_t>::max();

    uint8_t* Block(int i) { return blocks + size_t(i) * kOggBlockBytes; }
};

// Bits of a channel's command. They combine: 1 | 2 | 0x10 = 0x13 starts a looped sound at a given
// position. Stop replaces whatever was pending, so the thread compares it as a whole value.
enum : uint8_t { kCmdPlay = 1, kCmdLoop = 2, kCmdPaused = 4, kCmdStop = 8, kCmdPosition = 0x10 };

// What the main thread and one decoding thread share. Requests, busy flags and error text are
// guarded by the lock; the atomics are read without it.
struct OggThreadBase {
    std::string errorText;
    bool errorPending = false;
    // Set by a sync group's thread when a layer's stream cannot be opened; the next tick then
    // frees the group.
    std::atomic<bool> failed{false};
    std::atomic<bool> quit{false};
    // Filled before the thread starts and emptied once it has ended or failed to start, so both
    // sides walk the vector itself without the lock.
    std::vector<SOggChannel*> channels;
    int firstIndex = 0;
    // The commands taken over this round, one for each channel at the same index; used by the
    // thread alone.
    std::vector<uint8_t> commandCopies;
    Mutex lock{"OggMutex"};
    Thread thread;
    // Set before the thread is started and cleared by the thread as its last act, or by whoever
    // joins it.
    std::atomic<bool> running{false};
    // Sources that ran dry before their thread queued more (restarted, a gap heard).
    std::atomic<int> underruns{0};

    OggThreadBase() = default;
    OggThreadBase(const OggThreadBase&) = delete;
    OggThreadBase& operator=(const OggThreadBase&) = delete;
    virtual ~OggThreadBase() = default;

    // Appends a formatted line to the pending text, which the main thread prints later. It takes
    // the lock itself, so callers must not hold it. A line longer than 255 characters is cut.
    void AddError(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char line[256];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(line, sizeof line, fmt, ap);
        va_end(ap);
        MutexLock hold(lock);
        // With 2000 characters already pending the room is 47, and the rest of a longer line is
        // dropped; at 2047 nothing more is added.
        const size_t room = kErrorCapacity - std::min(kErrorCapacity, errorText.size());
        errorText.append(line, std::min(room, strlen(line)));
        errorPending = true;
    }
    // The pending error text, cleared.
    std::string TakeError() {
        // Swapping the text out keeps the lock short: the caller prints its own copy while the
        // thread goes on.
        MutexLock hold(lock);
        std::string out;
        if (errorPending) out.swap(errorText);
        errorText.clear();
        errorPending = false;
        return out;
    }
};

// Serves the plain voices whose index leaves the same remainder when divided by the thread count.
struct OggThread : OggThreadBase {};

// A group of layers that must stay in step: each channel decodes one layer, and the thread mixes
// them into a single source, so they cannot drift apart as separate sources could.
struct OggSyncThread : OggThreadBase {
    // The slot the next added sound gets. It also counts sounds refused because the group was
    // full.
    int soundsAdded = 0;
    // One-shot requests, guarded by the lock; the thread clears all four when it reads them, so a
    // request counts for one round only.
    uint8_t stopRequest = 0, playRequest = 0, pauseRequest = 0, resumeRequest = 0;
    bool loop = false;
    // Follows the last start or stop request, not the state of the source.
    std::atomic<bool> playing{false};
    // The group's timeline: frames handed to the source since the start. Each layer's read
    // position is derived from it.
    std::atomic<int64_t> framesDecoded{0};
    int restarts = 0;
    // Highest slot with a sound plus one; 0 while the group is stopped, which also keeps its
    // stopped source from being restarted.
    int usedChannels = 0;
    // Two mixed blocks of 16-bit samples, one for each queued buffer.
    int16_t mix[2][kOggBlockBytes / 2] = {};
    int source = 0;
    // The group's own buffers; the two that each layer's channel also gets are not queued.
    int buffers[2] = {0, 0};
    int nextMix = 0;
    // What the debug view shows, copied by the group's thread under the lock after each round.
    struct LayerView {
        CAudioSound* sound = nullptr;
        int64_t total = 0;
        int channels = 0, rate = 0;
    };
    // Copies, so that the debug view does not touch decoder state that belongs to the group's
    // thread.
    std::vector<LayerView> layerViews;
    int usedView = 0, restartsView = 0;
};

// ---- memory callbacks over a channel's sound ----
size_t MemRead(void* dst, size_t size, size_t count, void* source) {
    // Copies what is left when more is asked for, and returns 0 at the end of the data or when the
    // channel has no sound. The result counts bytes, which equals the item count for items of size
    // 1.
    auto* c = static_cast<SOggChannel*>(source);
    const size_t total = c->sound ? c->sound->audoSize : 0;
    if (size == 0 || c->memoryPosition >= total) return 0;
    // Keeps size * count from wrapping around; the result is then limited to the bytes that
    // remain.
    const size_t want = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    const size_t n = std::min(want, total - c->memoryPosition);
    memcpy(dst, c->sound->audoEntry + c->memoryPosition, n);
    c->memoryPosition += n;
    return n;
}
// Moves the read cursor within the sound's data. The end itself is a valid target; anything
// outside is refused with -1 and leaves the cursor at the nearer edge, so offset -10 from the
// start ends at 0.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* c = static_cast<SOggChannel*>(source);
    const int64_t size = c->sound ? int64_t(c->sound->audoSize) : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(c->memoryPosition) : size;
    const int64_t at = from + offset;
    if (at > size || at < 0) {
        c->memoryPosition = size_t(at < 0 ? 0 : size);
        return -1;
    }
    c->memoryPosition = size_t(at);
    return 0;
}
// Nothing to release: the bytes belong to the sound record, not to the stream.
int MemClose(void*) { return 0; }
long MemTell(void* source) { return long(static_cast<SOggChannel*>(source)->memoryPosition); }

size_t FileRead(void* dst, size_t size, size_t count, void* source) {
    return std::fread(dst, size, count, static_cast<SOggChannel*>(source)->file);
}
int FileSeek(void* source, ogg_int64_t offset, int whence) {
    return std::fseek(static_cast<SOggChannel*>(source)->file, long(offset), whence);
}
// Reports success without closing, because CloseStream closes the file itself after ov_clear;
// closing here too would close it twice.
int FileClose(void*) { return 0; }
long FileTell(void* source) { return std::ftell(static_cast<SOggChannel*>(source)->file); }

// Ends the decoder first and the file second, since the decoder's callbacks work on that file.
// Each part is tested, so calling it on a closed channel does nothing.
void CloseStream(SOggChannel* c) {
    if (c->decoderOpen) ov_clear(&c->decoder);
    c->decoderOpen = false;
    c->info = nullptr;
    if (c->file) std::fclose(c->file);
    c->file = nullptr;
}

// Opens the channel's sound; false with the message in `error` (of `owner` when given).
bool OpenStream(SOggChannel* c, OggThreadBase* owner) {
    // A reused channel may still hold the stream of its previous sound.
    CloseStream(c);
    CAudioSound* s = c->sound;
    // Fails without a message: an empty channel is not an error worth reporting.
    if (!s) return false;
    if (s->streamed) {
        c->file = s->resolvedPath ? std::fopen(s->resolvedPath, "rb") : nullptr;
        if (!c->file) {
            if (owner) owner->AddError("Could not open Ogg file %s\n", s->resolvedPath ? s->resolvedPath : "");
            else DebugConsole()->Output("Could not open Ogg file %s\n", s->resolvedPath ? s->resolvedPath : "");
            return false;
        }
        const ov_callbacks cb = {FileRead, FileSeek, FileClose, FileTell};
        if (const int e = ov_open_callbacks(c, &c->decoder, nullptr, 0, cb)) {
            // decoderOpen is still false here, so only the file has to be released.
            std::fclose(c->file);
            c->file = nullptr;
            if (owner) owner->AddError("ov_open error %d\n", e);
            else DebugConsole()->Output("ov_open error %d\n", e);
            return false;
        }
    } else {
        c->memoryPosition = 0;
        const ov_callbacks cb = {MemRead, MemSeek, MemClose, MemTell};
        if (const int e = ov_open_callbacks(c, &c->decoder, nullptr, 0, cb)) {
            if (owner) owner->AddError("ov_open_callbacks error %d\n", e);
            else DebugConsole()->Output("ov_open_callbacks error %d\n", e);
            return false;
        }
    }
    // Set before the checks below, so that CloseStream clears the decoder if the stream is
    // refused.
    c->decoderOpen = true;
    c->info = ov_info(&c->decoder, -1);
    c->totalSamples = ov_pcm_total(&c->decoder, -1);
    // Only one and two channels have a buffer format here, and the rate is later used as a
    // divisor.
    if (!c->info || c->info->channels < 1 || c->info->channels > 2 || c->info->rate <= 0) {
        if (owner) owner->AddError("ov_open error %d\n", OV_ENOTVORBIS);
        CloseStream(c);
        return false;
    }
    return true;
}

// Tremor decodes to 16-bit samples, so the channel count alone decides the format.
int FormatOf(const SOggChannel* c) { return c->info && c->info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// Decodes the next block of the channel into `dst` (up to kOggBlockBytes); the bytes decoded. At the
// end of the stream a looping channel starts again from its beginning inside the same block.
int DecodeBlock(SOggChannel* c, uint8_t* dst, bool loop, OggThreadBase* owner, bool* failed) {
    // ov_read usually returns far less than it is asked for, so the loop goes on until the block
    // is full, the stream ends or an error comes. A looped sound shorter than a block is repeated
    // within it.
    int filled = 0;
    int restartsWithoutData = 0;
    while (filled < kOggBlockBytes) {
        int section = 0;
        const long got = ov_read(&c->decoder, reinterpret_cast<char*>(dst + filled), kOggBlockBytes - filled, &section);
        // The bytes decoded before the error stay in the block and are still returned.
        if (got < 0) {
            owner->AddError("ov_read error: %d\n", int(got));
            if (failed) *failed = true;
            break;
        }
        if (got == 0) {
            // A stream that yields nothing even from its start would loop forever.
            if (!loop || ++restartsWithoutData > 1) break;
            if (const int e = ov_raw_seek(&c->decoder, 0)) {
                owner->AddError("ov_raw_seek error %d\n", e);
                break;
            }
            continue;
        }
        // Any data resets the count, so a short sound may restart many times in one block; only
        // two ends in a row without data stop it.
        restartsWithoutData = 0;
        filled += int(got);
    }
    return filled;
}

// Fills the next block into `buffer`; the bytes given to it.
int FillBuffer(SOggChannel* c, int buffer, bool loop, OggThreadBase* owner) {
    // Decodes into the channel's blocks in turn and hands the result to the buffer. A return of 0
    // means the stream has nothing more, and the buffer is then left as it was and must not be
    // queued.
    uint8_t* block = c->Block(c->nextBlock);
    bool failed = false;
    const int n = DecodeBlock(c, block, loop, owner, &failed);
    c->nextBlock ^= 1;
    if (failed && n == 0) return 0;
    if (n > 0) alBufferData(buffer, FormatOf(c), block, n, int(c->info->rate));
    return n;
}

// Takes every buffer off a (stopped) source's queue.
void UnqueueAll(int source) {
    // Counts the queued buffers, not the processed ones. The two agree once a source is stopped,
    // and a buffer still waiting to play could not be taken off.
    int queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; ++i) {
        int b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
    }
}

// Makes the channel idle. The source is stopped before its queue is emptied, because only
// processed buffers can be unqueued. The busy flag is left alone: a play that replaces the current
// sound needs it to stay set, and other callers clear it.
void StopChannel(SOggChannel* c) {
    if (c->state == 0) return;
    alSourceStop(c->source);
    UnqueueAll(c->source);
    CloseStream(c);
    c->state = 0;
    c->blocksDecoded.store(0);
}

// Tells the main thread that the channel has ended: the tick reports its voice as finished, and
// the sound no longer counts as in use through this channel.
void ClearBusy(OggThreadBase* t, SOggChannel* c) {
    MutexLock hold(t->lock);
    c->busy = 0;
}

// Queues the first two blocks from the stream's position; a stream with nothing left there stops the
// channel and frees it (false).
bool QueueFirstBlocks(SOggChannel* c, bool loop, OggThreadBase* t) {
    c->nextBlock = 0;
    // No data in the first block means the stream ended at or before the start position.
    if (FillBuffer(c, c->buffers[0], loop, t) == 0) {
        StopChannel(c);
        ClearBusy(t, c);
        return false;
    }
    const int second = FillBuffer(c, c->buffers[1], loop, t);
    // A sound that fits in one block queues one buffer, as the second holds no data.
    alSourceQueueBuffers(c->source, second == 0 ? 1 : 2, c->buffers);
    return true;
}

// Opens the requested sound and starts it from the given millisecond. The channel must be idle,
// since its source's queue is emptied and refilled here. If the stream does not open, busy is
// cleared, so the voice is reported as finished instead of waiting forever.
void StartChannel(SOggChannel* c, bool loop, int startMs, bool paused, OggThread* t) {
    if (!OpenStream(c, t)) {
        ClearBusy(t, c);
        return;
    }
    // Set before the first blocks are queued: StopChannel, which QueueFirstBlocks calls for an
    // empty stream, ignores a channel in state 0.
    c->state = loop ? 2 : 1;
    c->blocksDecoded.store(0);
    // Takes off any buffer the source still holds from an earlier use, so the queue starts empty.
    alSourcei(c->source, AL_BUFFER, 0);
    if (const int e = alGetError()) t->AddError("AL Error %x detaching buffer", unsigned(e));
    // Looping is done by the decoder at the end of the stream; a looping source would repeat its
    // queued blocks instead.
    alSourcei(c->source, AL_LOOPING, 0);
    if (const int e = alGetError()) t->AddError("AL Error %x set looping to false", unsigned(e));
    if (startMs > 0) ov_time_seek(&c->decoder, startMs);
    if (!QueueFirstBlocks(c, loop, t)) return;
    alSetCurrentListenerMask(c->activeMask);
    alSourcePlay(c->source);
    // A pause that came before the thread took the play over is kept: the channel starts paused.
    if (paused) alSourcePause(c->source);
}

// Refills each played buffer and queues it again, then checks whether the source has stopped.
// Example: a sound of 2.5 blocks starts with blocks 1 and 2; when 1 has played, the last half
// block is queued; when 2 has played, no data is left and the state becomes 3; when the half block
// ends, the source stops and the channel is freed.
void RefillChannel(SOggChannel* c, OggThread* t) {
    const bool loop = c->state == 2;
    int processed = 0;
    alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        int b = 0;
        alSourceUnqueueBuffers(c->source, 1, &b);
        // Counts blocks that have left the queue, from which Ogg_ChannelPosition works out the
        // time.
        c->blocksDecoded.fetch_add(1);
        // Once in state 3 the decoder is not asked again, and the buffer stays off the queue so
        // that the source can run out.
        if (c->state == 3 || FillBuffer(c, b, loop, t) == 0) c->state = 3;
        else alSourceQueueBuffers(c->source, 1, &b);
    }
    int state = AL_INITIAL;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    // A stopped source means the end only in state 3. In states 1 and 2 it ran out before this
    // round, so it is started again with the blocks just queued.
    if (state == AL_STOPPED) {
        if (c->state == 3) {
            StopChannel(c);
            ClearBusy(t, c);
        } else {
            t->underruns.fetch_add(1);
            alSourcePlay(c->source);
        }
    }
}

// Moves a started channel to a new time, leaving an idle one alone. The queued blocks belong to
// the old position, so the source is stopped and emptied first; a paused source ends up paused
// again.
void SeekChannel(SOggChannel* c, int ms, OggThread* t) {
    if (c->state == 0) return;
    int before = AL_INITIAL;
    alGetSourcei(c->source, AL_SOURCE_STATE, &before);
    alSourceStop(c->source);
    UnqueueAll(c->source);
    // The count restarts together with its origin, startSeconds; otherwise the blocks played
    // before the seek would be added to the new position.
    c->blocksDecoded.store(0);
    c->startSeconds.store(float(ms) / 1000.0f);
    ov_time_seek(&c->decoder, ms);
    // On false the channel has already been stopped and freed, for example after a seek to the end
    // of a sound that does not loop.
    if (!QueueFirstBlocks(c, c->state == 2, t)) return;
    alSourcePlay(c->source);
    alSourcef(c->source, AL_SAMPLE_OFFSET, 0);
    if (before == AL_PAUSED) alSourcePause(c->source);
}

// Takes the channels' requests over; false when the thread is asked to quit.
bool TakeRequests(OggThreadBase* t) {
    MutexLock hold(t->lock);
    for (size_t i = 0; i < t->channels.size(); ++i) {
        SOggChannel* c = t->channels[i];
        // Copied and cleared under one lock, so a request made after this point waits whole for
        // the next round.
        t->commandCopies[i] = c->command;
        c->command = 0;
        // A channel without a new request keeps its sound: a stopped stream's record is freed only when
        // no busy channel names it.
        if (t->commandCopies[i] & (kCmdPlay | kCmdPosition)) {
            c->sound = c->requestedSound;
            // A request for 1.25 seconds becomes 1250 milliseconds.
            c->positionMs = int(c->requestedPosition * 1000.0f);
            c->activeMask = c->listenerMask;
        }
        // Taken over without any command, so a group's layer follows gain changes while it plays.
        c->targetGain = c->requestedGain;
    }
    return !t->quit.load();
}

bool Held() {
    if (!g_Hold.load()) return false;
    // Sleeps 1 ms for each check, so a held thread neither spins nor reacts late.
    OS_SleepMicros(1000);
    return true;
}

void SleepRest(int64_t t0) {
    // A negative result, from a clock that went back, skips the sleep instead of making it too
    // long.
    const int64_t elapsed = Timing_Time() - t0;
    if (elapsed >= 0 && elapsed < kRoundMicros) OS_SleepMicros(kRoundMicros - elapsed);
}

// What a decoding thread's round asks for next: the rest of the round asleep, the next round at once, or
// the end of the thread.
enum class RoundEnd { sleep, again, quit };

// A decoding thread's loop at its priority: one round of `work` at a time, then the rest of the round
// asleep; while held, the thread only waits (it still quits when asked).
template <typename Work>
void RunRounds(OggThreadBase* t, OsThreadPriority priority, Work work) {
    OS_SetCurrentThreadPriority(priority);
    for (;;) {
        const int64_t t0 = Timing_Time();
        // A held thread that is asked to quit goes on to its work, whose TakeRequests then ends
        // the loop.
        if (Held() && !t->quit.load()) continue;
        const RoundEnd end = work();
        if (end == RoundEnd::quit) break;
        if (end == RoundEnd::sleep) SleepRest(t0);
    }
}

// Body of a plain thread. Each round takes the requests and serves its channels in turn: a play or
// stop first, otherwise a seek, then the refill. When asked to quit it stops each channel and
// clears its busy flag.
int OggThreadMain(Thread* th) {
    auto* t = static_cast<OggThread*>(th->userData);
    RunRounds(t, OS_PRIORITY_TIME_CRITICAL, [t] {
        if (!TakeRequests(t)) return RoundEnd::quit;
        for (size_t i = 0; i < t->channels.size(); ++i) {
            SOggChannel* c = t->channels[i];
            const uint8_t cmd = t->commandCopies[i];
            if (cmd == 0 && c->state == 0) continue;
            if ((cmd & kCmdPlay) || cmd == kCmdStop) {
                // A play on a channel that is still sounding replaces it, so the old stream is
                // closed and its buffers are taken back first.
                StopChannel(c);
                if (cmd == kCmdStop) {
                    ClearBusy(t, c);
                } else {
                    const int ms = (cmd & kCmdPosition) ? c->positionMs : 0;
                    // Stored for each play, also as 0, so that an earlier sound's start offset
                    // does not stay in the reported position.
                    c->startSeconds.store(float(ms) / 1000.0f);
                    StartChannel(c, (cmd & kCmdLoop) != 0, ms, (cmd & kCmdPaused) != 0, t);
                }
            } else if (cmd & kCmdPosition) {
                SeekChannel(c, c->positionMs, t);
            }
            // Tests the state again, as a start or seek above may have ended the channel.
            if (c->state != 0) RefillChannel(c, t);
        }
        return RoundEnd::sleep;
    });
    for (SOggChannel* c : t->channels) {
        StopChannel(c);
        ClearBusy(t, c);
    }
    t->running.store(false);
    return 0;
}

// ---- sync groups ----
void DecodeGroupBlock(OggSyncThread* g, int16_t* mix) {
    // Adds one block of each layer to the mix, which the caller has cleared. A layer is decoded
    // only while it is busy and audible at the start or end of the block's gain ramp.
    for (int i = 0; i < g->usedChannels; ++i) {
        SOggChannel* c = g->channels[size_t(i)];
        if (c->state == 0 || !c->sound) continue;
        uint8_t busy;
        {
            // Held only to read the flag: decoding under the lock would make the main thread wait
            // for it.
            MutexLock hold(g->lock);
            busy = c->busy;
        }
        const float g1 = c->targetGain;
        // Testing both gains lets a fade finish: from 0.5 to 0 the block is still mixed as a ramp
        // down, and the next one, 0 to 0, is skipped.
        if ((c->gainInEffect >= kAudible || g1 >= kAudible) && busy) {
            c->blocksDecoded.fetch_add(1);
            // An unknown or zero length must not become the divisor below.
            const int64_t total = c->totalSamples > 0 ? c->totalSamples : 1;
            // The layer's place on the group's timeline: at frame 100000 a layer of 44100 frames
            // belongs at 100000 % 44100 = 11800.
            const int64_t expected = g->framesDecoded.load() % total;
            // A layer skipped while silent is behind by the blocks it missed; the seek brings it
            // back into step. One that is already in place avoids the cost of seeking.
            if (ov_pcm_tell(&c->decoder) != expected) ov_pcm_seek(&c->decoder, expected);
            c->blockStartFrame.store(int64_t(ov_pcm_tell(&c->decoder)));
            const int n = DecodeBlock(c, c->Block(0), g->loop, g, nullptr);
            Ogg_MixInto(mix, reinterpret_cast<const int16_t*>(c->Block(0)), n / 2, c->gainInEffect, g1);
            // The next block's ramp starts where this one ended.
            c->gainInEffect = g1;
            if (n == 0) c->state = 3;
        }
        if (c->state == 3) {
            // A layer that gave no data is closed for good, and DecodeGroupBlock skips it from now
            // on.
            CloseStream(c);
            c->state = 0;
            ClearBusy(g, c);
        }
    }
}

// Layer 0 sets the format of the whole group; without an open stream there it is stereo at 44100
// Hz. Ogg_MixInto adds sample by sample without converting, so the other layers need the same
// channel count and rate. A stereo block has kOggBlockBytes / 4 frames.
void GroupFramesPerBlock(OggSyncThread* g, int* format, int* rate, int* frames) {
    const SOggChannel* c0 = g->channels[0];
    const int channels = c0->info ? c0->info->channels : 2;
    *format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *rate = c0->info ? int(c0->info->rate) : 44100;
    *frames = kOggBlockBytes / (channels * 2);
}

// Mixes a new block for each buffer the source has played. A full block is queued even if the
// layers are silent, so the source keeps running and the timeline moves by a fixed step.
void RefillGroup(OggSyncThread* g) {
    int format = 0, rate = 0, frames = 0;
    GroupFramesPerBlock(g, &format, &rate, &frames);
    int processed = 0;
    alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        int b = 0;
        alSourceUnqueueBuffers(g->source, 1, &b);
        int16_t* mix = g->mix[g->nextMix];
        // Layers are added to what is there, so the previous mix must be gone.
        memset(mix, 0, kOggBlockBytes);
        DecodeGroupBlock(g, mix);
        alBufferData(b, format, mix, kOggBlockBytes, rate);
        g->nextMix ^= 1;
        // Advanced only after decoding, because DecodeGroupBlock reads it as the first frame of
        // the block being made.
        g->framesDecoded.fetch_add(frames);
        alSourceQueueBuffers(g->source, 1, &b);
    }
}

// Starts the group's streams from their beginning; false when one cannot be opened.
bool StartGroup(OggSyncThread* g) {
    memset(g->mix, 0, sizeof g->mix);
    g->framesDecoded.store(0);
    int used = 0;
    for (size_t i = 0; i < g->channels.size(); ++i)
        if (g->channels[i]->sound) used = int(i) + 1;
    // With sounds in slots 0 and 2 this is 3; the loops below skip the empty slot 1.
    g->usedChannels = used;
    if (used == 0) return true;
    for (int i = 0; i < used; ++i) {
        SOggChannel* c = g->channels[size_t(i)];
        if (!c->sound) continue;
        // Passes no owner, so the exact cause goes straight to the debug console, while the
        // group's error text gets the general message below.
        if (!OpenStream(c, nullptr)) {
            g->AddError("failed to open stream file!");
            g->failed.store(true);
            return false;
        }
        // Marks the layer as active; whether it loops is decided by the group's own flag.
        c->state = 2;
        c->blocksDecoded.store(0);
        c->blockStartFrame.store(-1);
    }
    for (int i = 0; i < used; ++i) {
        SOggChannel* c = g->channels[size_t(i)];
        if (c->state == 0) continue;
        // No ramp in the first block: each layer begins at its full target gain.
        c->gainInEffect = c->targetGain;
        // A layer that starts silent stays open at its beginning; DecodeGroupBlock seeks it into
        // place once it becomes audible.
        if (c->gainInEffect < kAudible) continue;
        c->blockStartFrame.store(0);
        const int n = DecodeBlock(c, c->Block(0), g->loop, g, nullptr);
        if (n == 0) {
            CloseStream(c);
            c->state = 0;
            ClearBusy(g, c);
            continue;
        }
        c->blocksDecoded.fetch_add(1);
        Ogg_MixInto(g->mix[0], reinterpret_cast<const int16_t*>(c->Block(0)), n / 2, c->gainInEffect, c->gainInEffect);
    }
    int format = 0, rate = 0, frames = 0;
    GroupFramesPerBlock(g, &format, &rate, &frames);
    alBufferData(g->buffers[0], format, g->mix[0], kOggBlockBytes, rate);
    g->framesDecoded.fetch_add(frames);
    // The timeline already stands at the second block here, so the common path finds each layer in
    // step.
    DecodeGroupBlock(g, g->mix[1]);
    alBufferData(g->buffers[1], format, g->mix[1], kOggBlockBytes, rate);
    g->framesDecoded.fetch_add(frames);
    alSourceQueueBuffers(g->source, 2, g->buffers);
    alSourcePlay(g->source);
    // The source was created with gain 0 and becomes audible here.
    alSourcef(g->source, AL_GAIN, 1.0f);
    // Buffer 0 is the first to finish, so its mix block is the first to be reused.
    g->nextMix = 0;
    return true;
}

// Runs on the group's thread, which alone may read the decoder state without a lock; the lock is
// for the reader of the copies. A closed layer shows a length of 0.
void PublishView(OggSyncThread* g) {
    MutexLock hold(g->lock);
    g->layerViews.resize(g->channels.size());
    for (size_t i = 0; i < g->channels.size(); ++i) {
        const SOggChannel* c = g->channels[i];
        OggSyncThread::LayerView& v = g->layerViews[i];
        v.sound = c->sound;
        v.total = c->decoderOpen ? c->totalSamples : 0;
        v.channels = c->info ? c->info->channels : 0;
        v.rate = c->info ? int(c->info->rate) : 0;
    }
    g->usedView = g->usedChannels;
    g->restartsView = g->restarts;
}

// Body of a sync group's thread. Each round takes the group's requests, starts or stops the
// streams, keeps the source filled and publishes the debug copies. It ends when asked to quit or
// when a stream cannot be opened, and leaves the source stopped and each layer closed.
int OggSyncThreadMain(Thread* th) {
    auto* g = static_cast<OggSyncThread*>(th->userData);
    RunRounds(g, OS_PRIORITY_BELOW_NORMAL, [g] {
        uint8_t play, stop, pause, resume;
        {
            MutexLock hold(g->lock);
            play = g->playRequest, stop = g->stopRequest, pause = g->pauseRequest, resume = g->resumeRequest;
            g->playRequest = g->stopRequest = g->pauseRequest = g->resumeRequest = 0;
        }
        if (!TakeRequests(g) || g->failed.load()) return RoundEnd::quit;
        int s = AL_INITIAL;
        alGetSourcei(g->source, AL_SOURCE_STATE, &s);
        if (play) {
            if (s == AL_PLAYING) {
                g->AddError("OggSyncThread already playing, ignoring new play request\n");
                return RoundEnd::again;
            }
            if (!StartGroup(g)) return RoundEnd::quit;
            // StartGroup has changed the source's state, and the tests below need the new one.
            alGetSourcei(g->source, AL_SOURCE_STATE, &s);
        }
        if (stop) {
            alSourceStop(g->source);
            UnqueueAll(g->source);
            // Without this the next round would take the stopped source for one that ran dry and
            // start it again.
            g->usedChannels = 0;
        } else if (g->usedChannels > 0 && s == AL_STOPPED) {
            // The source played both buffers before this round; it gets new blocks before it is
            // started again.
            RefillGroup(g);
            alSourcePlay(g->source);
            ++g->restarts;
            g->underruns.fetch_add(1);
        } else if (s == AL_PLAYING) {
            RefillGroup(g);
        }
        // Acts only on a source that was playing; a pause that finds it in another state is
        // dropped, not kept for later.
        if (pause && s == AL_PLAYING) alSourcePause(g->source);
        if (resume && s == AL_PAUSED) alSourcePlay(g->source);
        PublishView(g);
        return RoundEnd::sleep;
    });
    alSourceStop(g->source);
    UnqueueAll(g->source);
    for (SOggChannel* c : g->channels) {
        CloseStream(c);
        c->state = 0;
        ClearBusy(g, c);
    }
    g->running.store(false);
    return 0;
}

// ---- the one streaming object ----
struct COggAudio {
    std::vector<OggThread*> threads;
    int threadCount = 0;
    // perThread times threadCount: the voice indexes below this number have a channel.
    int channels = 0;
    int perThread = 0;
    // A group's index is its handle outside, so a freed group leaves a null entry that a new group
    // may take.
    std::vector<OggSyncThread*> groups;
    int debugGroup = -1;
    bool initialised = false;
    // A process that ends without shutting the audio down (a fatal error) still ends the threads and
    // frees the channels; the library may be gone by then, so no library call is made.
    bool exiting = false;
    COggAudio() = default;
    COggAudio(const COggAudio&) = delete;
    COggAudio& operator=(const COggAudio&) = delete;
    ~COggAudio();
} g_Ogg;

// Creates an idle channel with its two decode blocks and two buffers. A source of 0 is allowed and
// means the channel does not play by itself.
SOggChannel* NewChannel(int voiceIndex, int source) {
    auto* c = new SOggChannel();
    c->voiceIndex = voiceIndex;
    c->source = source;
    c->blocks = static_cast<uint8_t*>(calloc(2, kOggBlockBytes));
    // Reads out an error left by earlier calls, so that the second check reports only
    // alGenBuffers.
    if (const int e = alGetError()) MainConsole()->Output("OpenAL error: %d (%s)\n", e, "SOggChannel before alGenBuffers");
    alGenBuffers(2, c->buffers);
    if (const int e = alGetError()) MainConsole()->Output("OpenAL error: %d (%s)\n", e, "SOggChannel alGenBuffers");
    return c;
}

// The channel's thread must have ended, as nothing here takes a lock. The source stays, because it
// belongs to the engine.
void FreeChannel(SOggChannel* c) {
    CloseStream(c);
    if ((c->buffers[0] || c->buffers[1]) && !g_Ogg.exiting) alDeleteBuffers(2, c->buffers);
    free(c->blocks);
    delete c;
}

void FreeThreadChannels(OggThreadBase* t) {
    for (SOggChannel* c : t->channels) FreeChannel(c);
    t->channels.clear();
}

// Asks the thread to quit and waits for it. The lock is released before the wait: the thread needs
// it to finish its round and to clear its busy flags.
void JoinThread(OggThreadBase* t) {
    {
        MutexLock hold(t->lock);
        t->quit.store(true);
    }
    // No handle means the thread was not started.
    if (t->thread.handle) t->thread.Join();
    t->running.store(false);
}

// Spreads voices over the threads by remainder: with 4 threads, voice 9 belongs to thread 1.
OggThread* ThreadOfVoice(int v) {
    if (!g_Ogg.initialised || v < 0 || g_Ogg.threadCount <= 0) return nullptr;
    return g_Ogg.threads[size_t(v % g_Ogg.threadCount)];
}

// The slot is the quotient: with 4 threads, voice 9 is slot 2 of thread 1. The result is null
// until that thread's first play, because StartThread creates the channels.
SOggChannel* ChannelOfVoice(int v) {
    OggThread* t = ThreadOfVoice(v);
    const size_t slot = size_t(v / std::max(1, g_Ogg.threadCount));
    if (!t || slot >= t->channels.size()) return nullptr;
    return t->channels[slot];
}

// Starts the thread that owns voice v; false when it cannot run.
bool StartThread(int v) {
    const int index = v % g_Ogg.threadCount;
    OggThread* t = g_Ogg.threads[size_t(index)];
    if (t->running.load()) return true;
    // Every voice has a channel (the count is rounded up to whole threads); a channel past the engine's
    // sources has no source and never plays.
    t->firstIndex = index;
    t->quit.store(false);
    t->failed.store(false);
    for (int slot = 0; slot < g_Ogg.perThread; ++slot) {
        // The inverse of the mapping above: with 4 threads and 3 slots, thread 1 serves voices 1,
        // 5 and 9.
        const int voice = index + slot * g_Ogg.threadCount;
        t->channels.push_back(NewChannel(voice, Audio_SourceAt(voice)));
    }
    t->commandCopies.assign(t->channels.size(), 0);
    t->thread.userData = t;
    // Set before the start, so that it cannot overwrite the false the thread stores when it ends.
    t->running.store(true);
    if (!t->thread.Start(OggThreadMain, t, OS_PRIORITY_TIME_CRITICAL)) {
        DebugConsole()->Output("Error %d creating ogg thread\n", int(t->thread.lastError));
        t->running.store(false);
        // Leaves the list empty, so a later attempt does not add a second set of channels.
        FreeThreadChannels(t);
        return false;
    }
    return true;
}

// Null for an index out of range and for a freed group alike; callers need only this one test.
OggSyncThread* GroupAt(int group) {
    return group >= 0 && size_t(group) < g_Ogg.groups.size() ? g_Ogg.groups[size_t(group)] : nullptr;
}

// Order matters: the thread is joined before anything it uses is freed, and the source goes before
// its buffers, since OpenAL does not delete a buffer that is still attached.
void FreeGroup(int group) {
    OggSyncThread* g = GroupAt(group);
    if (!g) return;
    JoinThread(g);
    FreeThreadChannels(g);
    if (g->source && !g_Ogg.exiting) alDeleteSources(1, &g->source);
    if ((g->buffers[0] || g->buffers[1]) && !g_Ogg.exiting) alDeleteBuffers(2, g->buffers);
    delete g;
    // Only the entry is cleared; removing it would shift the handles of the groups behind it.
    g_Ogg.groups[size_t(group)] = nullptr;
    if (g_Ogg.debugGroup == group) g_Ogg.debugGroup = -1;
}
}  // namespace

void Ogg_MixInto(int16_t* mix, const int16_t* samples, int count, float g0, float g1) {
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) {
        // The ramp stops one step short of g1: from 0 to 1 over 4 samples it gives 0, 0.25, 0.5
        // and 0.75, and the next block, starting at g1, continues it.
        const float gain = float(i) / float(count) * (g1 - g0) + g0;
        const int v = int(gain * float(samples[i]) + float(mix[i]));
        // Loud layers are cut off instead of wrapping around: 30000 plus 10000 becomes 32767, not
        // a negative sample.
        mix[i] = int16_t(std::clamp(v, -32767, 32767));
    }
}

// ---- whole decoding ----

bool Ogg_DecodeMemory(const uint8_t* data, size_t size, std::vector<int16_t>* samples, int* channels, int* rate,
                      std::string* error) {
    // A temporary record lets the memory callbacks read the caller's bytes. Its pointer is cleared
    // before each return, so the record does not name bytes it does not own when it is destroyed.
    CAudioSound sound;
    sound.audoEntry = data;
    // The record's size field has 32 bits, so larger data is read only up to that limit.
    sound.audoSize = uint32_t(std::min<size_t>(size, 0xFFFFFFFFu));
    SOggChannel c;
    c.sound = &sound;
    const ov_callbacks cb = {MemRead, MemSeek, MemClose, MemTell};
    if (const int e = ov_open_callbacks(&c, &c.decoder, nullptr, 0, cb)) {
        if (error) *error = "Error " + std::to_string(e) + " opening ogg stream";
        sound.audoEntry = nullptr;
        return false;
    }
    const vorbis_info* info = ov_info(&c.decoder, -1);
    *channels = info ? info->channels : 0;
    *rate = info ? int(info->rate) : 0;
    samples->clear();
    bool ok = info != nullptr;
    char block[4096];
    for (;;) {
        int section = 0;
        const long got = ov_read(&c.decoder, block, sizeof block, &section);
        if (got < 0) {
            if (error) *error = "ov_read error: " + std::to_string(got);
            // Returns false, but the samples decoded before the error stay in the caller's vector.
            ok = false;
            break;
        }
        if (got == 0) break;
        const size_t at = samples->size();
        // Grows by samples, not bytes: 4096 bytes add 2048 entries.
        samples->resize(at + size_t(got) / 2);
        memcpy(samples->data() + at, block, size_t(got) / 2 * 2);
    }
    ov_clear(&c.decoder);
    sound.audoEntry = nullptr;
    return ok;
}

// Decodes a whole sound into one new buffer and returns its id, or 0 on failure. It also fills in
// the sound's rate, channels and length, which stay untouched when the stream is refused.
int DecompressOgg(CAudioSound* sound) {
    if (!sound || !sound->audoEntry) return 0;
    DebugConsole()->Output("Decoding ogg %s ...\n", sound->fileName ? sound->fileName : "");
    SOggChannel c;
    c.sound = sound;
    const ov_callbacks cb = {MemRead, MemSeek, MemClose, MemTell};
    if (const int e = ov_open_callbacks(&c, &c.decoder, nullptr, 0, cb)) {
        DebugConsole()->Output("Error %d opening ogg stream for %s\n", e, sound->fileName ? sound->fileName : "");
        return 0;
    }
    const vorbis_info* info = ov_info(&c.decoder, -1);
    const int64_t total = ov_pcm_total(&c.decoder, -1);
    const int frameBytes = info && info->channels == 1 ? 2 : 4;
    // A header that claims more than the data could ever hold (or a broken stream) is refused here.
    const int64_t bytes = total > 0 ? total * frameBytes : 0;
    // The size must be positive, fit the int passed to alBufferData, and be at most 4096 times the
    // compressed size: 1000 bytes of Ogg may claim no more than 4096000. This check comes before
    // the allocation, which relies on it.
    if (!info || info->channels < 1 || info->channels > 2 || bytes <= 0 || bytes > 0x7FFFFFFF ||
        bytes > int64_t(sound->audoSize) * 4096) {
        DebugConsole()->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(std::min<int64_t>(bytes, 0x7FFFFFFF)),
                               sound->fileName ? sound->fileName : "");
        ov_clear(&c.decoder);
        return 0;
    }
    auto* data = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(bytes), __FILE__, __LINE__, true));
    if (!data) {
        DebugConsole()->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(bytes), sound->fileName ? sound->fileName : "");
        ov_clear(&c.decoder);
        return 0;
    }
    int64_t done = 0;
    while (done < bytes) {
        int section = 0;
        const long got = ov_read(&c.decoder, reinterpret_cast<char*>(data + done), int(std::min<int64_t>(bytes - done, 65536)), &section);
        if (got < 1) {
            if (got < 0) DebugConsole()->Output("ov_read error: %d\n", int(got));
            break;
        }
        done += got;
    }
    // A shorter result is reported but still used: the buffer gets only the bytes decoded, while
    // the record keeps the length from the stream.
    if (done != bytes) DebugConsole()->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(done), int(bytes));
    sound->sampleRate = int32_t(info->rate);
    sound->channels = info->channels;
    sound->totalSamples = total;
    sound->length = float(double(total) / double(info->rate));
    int buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, int(done), int(info->rate));
    if (const int e = alGetError()) DebugConsole()->Output("OpenAL error: %d (%s)\n", e, "DecompressOgg: alBufferData");
    // With a buffer the data is left to it and must not be freed here; without one nobody else
    // holds it.
    if (buffer) alBufferOwnsData(buffer);
    else MemoryManager_Free(data);
    ov_clear(&c.decoder);
    return buffer;
}

// Opens the stream just long enough to fill in the sound's rate, channels, total and length. A
// streamed sound without a path is resolved first; on failure the record keeps its old values.
void OggStreamProbe(CAudioSound* sound) {
    if (!sound) return;
    if (sound->streamed && !sound->resolvedPath && !Audio_ResolveStreamPath(sound)) {
        DebugConsole()->Output("can't find file for %s at %s\n", sound->fileName ? sound->fileName : "",
                               sound->fileName ? sound->fileName : "");
        return;
    }
    SOggChannel c;
    c.sound = sound;
    // Used only as a message collector: its thread is not started.
    OggThread quiet;  // collects the open's messages; they go to the debug console below
    if (!OpenStream(&c, &quiet)) {
        const std::string e = quiet.TakeError();
        if (!e.empty()) DebugConsole()->Output("%s", e.c_str());
        return;
    }
    const int64_t total = c.totalSamples;
    sound->sampleRate = int32_t(c.info->rate);
    sound->channels = c.info->channels;
    sound->totalSamples = total;
    // An unknown total, reported as a negative number, gives length 0 instead of a negative time.
    sound->length = total == OV_EINVAL || total < 0 ? 0.0f : float(double(total) / double(c.info->rate));
    CloseStream(&c);
}

// ---- the streaming ----

void Ogg_Init(int threads, int channels) {
    // Ends the threads and groups of an earlier set-up, so calling this again starts afresh.
    Ogg_Shutdown();
    g_Ogg.threadCount = std::max(1, threads);
    // Rounded up to whole threads so that every voice has a channel.
    g_Ogg.perThread = (std::max(0, channels) + g_Ogg.threadCount - 1) / g_Ogg.threadCount;
    // For 10 channels on 4 threads perThread is (10 + 3) / 4 = 3, which makes 12 channels.
    g_Ogg.channels = g_Ogg.perThread * g_Ogg.threadCount;
    // Only the records are made here; a thread starts with the first play of one of its voices.
    for (int i = 0; i < g_Ogg.threadCount; ++i) g_Ogg.threads.push_back(new OggThread());
    g_Ogg.initialised = true;
}

bool Ogg_Initialised() { return g_Ogg.initialised; }

// Joins each thread before freeing its channels, then frees the groups. Also correct when nothing
// was set up, as the lists are then empty.
void Ogg_Shutdown() {
    for (OggThread* t : g_Ogg.threads) {
        if (t->running.load() || t->thread.handle) JoinThread(t);
        FreeThreadChannels(t);
        delete t;
    }
    for (size_t i = 0; i < g_Ogg.groups.size(); ++i) FreeGroup(int(i));
    // Emptied with their storage: a shut-down streaming equals one never started.
    std::vector<OggThread*>().swap(g_Ogg.threads);
    std::vector<OggSyncThread*>().swap(g_Ogg.groups);
    g_Ogg.debugGroup = -1;
    g_Ogg.initialised = false;
    g_Ogg.threadCount = g_Ogg.perThread = g_Ogg.channels = 0;
}

// Files a play request and returns the channel's slot, or -1 when it cannot be played. With a
// group the sound becomes its next layer and waits for Ogg_StartSyncGroup; otherwise it goes to
// the voice's own channel, whose thread starts it in its next round.
int Ogg_PlaySound(int voiceIndex, CAudioSound* sound, bool loop, float startSeconds, int listenerMask, int group) {
    if (!g_Ogg.initialised || !sound) return -1;
    if (sound->streamed && !sound->resolvedPath) {
        MainConsole()->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->fileName ? sound->fileName : "");
        return -1;
    }
    if (group >= 0) {
        OggSyncThread* g = GroupAt(group);
        if (!g) return -1;
        const int slot = g->soundsAdded++;
        if (slot >= int(g->channels.size())) {
            MainConsole()->Output("Too many sounds added to sync group, not adding this one.\n");
            return -1;
        }
        MutexLock hold(g->lock);
        SOggChannel* c = g->channels[size_t(slot)];
        // A group's thread does not act on the loop bit, as the group's own flag decides; the play
        // bit makes TakeRequests take over the sound.
        c->command = uint8_t(loop ? kCmdPlay | kCmdLoop : kCmdPlay);
        c->requestedSound = sound;
        c->requestedPosition = 0.0f;
        c->requestedGain = sound->gain;
        c->listenerMask = listenerMask;
        // Set together with the request, so the tick does not report the voice as finished before
        // the thread has seen the play.
        c->busy = 1;
        c->blocksDecoded.store(0);
        return slot;
    }
    if (voiceIndex < 0 || voiceIndex >= g_Ogg.channels) return -1;
    SOggChannel* existing = ChannelOfVoice(voiceIndex);
    // No channel means the voice's thread has not run yet, so its first play starts it.
    if (!existing && !StartThread(voiceIndex)) return -1;
    SOggChannel* c = ChannelOfVoice(voiceIndex);
    if (!c || c->source == 0) return -1;
    OggThread* t = ThreadOfVoice(voiceIndex);
    MutexLock hold(t->lock);
    // Overwrites the pending command, so an untaken stop or seek meant for the previous sound is
    // lost on purpose of the new play.
    c->command = uint8_t(loop ? kCmdPlay | kCmdLoop : kCmdPlay);
    if (startSeconds > 0) {
        c->command |= kCmdPosition;
        c->requestedPosition = startSeconds;
    } else {
        c->requestedPosition = 0.0f;
    }
    c->requestedSound = sound;
    c->listenerMask = listenerMask;
    c->busy = 1;
    c->blocksDecoded.store(0);
    return voiceIndex / g_Ogg.threadCount;
}

namespace {
// Pauses or resumes a channel's source; a channel whose source is neither playing nor paused yet keeps the
// request for its thread.
void SetChannelPaused(int voiceIndex, bool pause) {
    SOggChannel* c = ChannelOfVoice(voiceIndex);
    if (!c) return;
    int state = AL_INITIAL;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    if (state == (pause ? AL_PLAYING : AL_PAUSED)) {
        if (pause) alSourcePause(c->source);
        else alSourcePlay(c->source);
        return;
    }
    // Already in the wanted state, so there is nothing to keep.
    if (state == (pause ? AL_PAUSED : AL_PLAYING)) return;
    MutexLock hold(ThreadOfVoice(voiceIndex)->lock);
    // A resume takes back a pause that the thread has not seen yet. A pause is kept only with a
    // pending play, since the thread applies it only when it starts a channel.
    if (!pause) c->command &= uint8_t(~kCmdPaused);
    else if (c->command & kCmdPlay) c->command |= kCmdPaused;
}
}  // namespace

void Ogg_PauseChannel(int voiceIndex) { SetChannelPaused(voiceIndex, true); }
void Ogg_ResumeChannel(int voiceIndex) { SetChannelPaused(voiceIndex, false); }

void Ogg_StopChannel(int voiceIndex) {
    SOggChannel* c = ChannelOfVoice(voiceIndex);
    if (!c) return;
    MutexLock hold(ThreadOfVoice(voiceIndex)->lock);
    // Replaces a pending play as well, so a sound stopped in the round it was asked for is not
    // started. The channel stays busy until its thread has carried out the stop.
    c->command = kCmdStop;
}

void Ogg_SetChannelPosition(int voiceIndex, float seconds) {
    SOggChannel* c = ChannelOfVoice(voiceIndex);
    if (!c) return;
    MutexLock hold(ThreadOfVoice(voiceIndex)->lock);
    // Added to what is pending: with an untaken play the sound starts at this position, otherwise
    // the playing stream is moved.
    c->command |= kCmdPosition;
    c->requestedPosition = seconds;
}

bool Ogg_ChannelPosition(int voiceIndex, double* seconds) {
    SOggChannel* c = ChannelOfVoice(voiceIndex);
    if (!c || !ThreadOfVoice(voiceIndex)->running.load()) return false;
    const CAudioSound* s;
    {
        MutexLock hold(ThreadOfVoice(voiceIndex)->lock);
        // The requested sound, not the thread's copy, so the answer fits the latest play even
        // before it is taken over.
        s = c->requestedSound;
    }
    // Without a known rate frames cannot be turned into seconds.
    if (!s || s->sampleRate <= 0) return false;
    int offset = 0, processed = 0;
    alGetSourcei(c->source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
    const int blocks = c->blocksDecoded.load() + processed;
    const int frames = kOggBlockBytes / (std::max(1, s->channels) * 2);
    *seconds = (double(blocks) * frames + offset) / s->sampleRate + double(c->startSeconds.load());
    return true;
}

// Tells whether a sound's record must still be kept. Both names are checked, because after a new
// request the thread may still be reading the old sound while the new one waits.
bool Ogg_SoundInUse(const CAudioSound* sound) {
    auto uses = [sound](OggThreadBase* t) {
        MutexLock hold(t->lock);
        for (SOggChannel* c : t->channels)
            if (c->busy && (c->sound == sound || c->requestedSound == sound)) return true;
        return false;
    };
    for (OggThread* t : g_Ogg.threads)
        if (uses(t)) return true;
    for (OggSyncThread* g : g_Ogg.groups)
        if (g && uses(g)) return true;
    return false;
}

// Prints the threads' messages, passes the layers' gains on and returns the voices whose channel
// has ended, whether by running out, by a stop or by a failed open. It only reports them; their
// records are left to the caller.
std::vector<CAudioVoice*> Ogg_Tick() {
    std::vector<CAudioVoice*> finished;
    if (!g_Ogg.initialised) return finished;
    const int voices = Audio_VoiceCount();
    for (OggThread* t : g_Ogg.threads) {
        if (!t->running.load()) continue;
        const std::string e = t->TakeError();
        if (!e.empty()) DebugConsole()->Output("(%d): %s", t->firstIndex, e.c_str());
        for (SOggChannel* c : t->channels) {
            // Rounding up to whole threads can make more channels than the engine has voices.
            if (c->voiceIndex >= voices) continue;
            CAudioVoice* v = Audio_VoiceAt(c->voiceIndex);
            if (!v || !v->inUse || !v->oggVoice) continue;
            uint8_t busy;
            {
                MutexLock hold(t->lock);
                busy = c->busy;
            }
            if (!busy) finished.push_back(v);
        }
    }
    for (size_t i = 0; i < g_Ogg.groups.size(); ++i) {
        OggSyncThread* g = g_Ogg.groups[i];
        if (!g) continue;
        const std::string e = g->TakeError();
        if (!e.empty()) DebugConsole()->Output("(%d): %s", int(i), e.c_str());
        {
            // The layers' gains reach the group's thread here: it never reads the sound records' gains.
            MutexLock hold(g->lock);
            for (SOggChannel* c : g->channels)
                if (c->requestedSound) c->requestedGain = c->requestedSound->gain;
        }
        // Comes after TakeError, so the message that explains the failure is printed before the
        // group goes.
        if (g->failed.load()) FreeGroup(int(i));
    }
    return finished;
}

int Ogg_Underruns() {
    int n = 0;
    for (OggThread* t : g_Ogg.threads) n += t->underruns.load();
    for (OggSyncThread* g : g_Ogg.groups)
        if (g) n += g->underruns.load();
    return n;
}

int Ogg_ThreadCount() { return g_Ogg.threadCount; }
int Ogg_ChannelsPerThread() { return g_Ogg.perThread; }
bool Ogg_ThreadRunning(int thread) {
    return thread >= 0 && thread < g_Ogg.threadCount && g_Ogg.threads[size_t(thread)]->running.load();
}
std::vector<int> Ogg_ThreadVoices(int thread) {
    std::vector<int> out;
    if (thread < 0 || thread >= g_Ogg.threadCount) return out;
    for (SOggChannel* c : g_Ogg.threads[size_t(thread)]->channels) out.push_back(c->voiceIndex);
    return out;
}
// Shows the command bits the thread has not taken yet; 0 once it has, or when the voice has no
// channel.
int Ogg_PendingCommand(int voiceIndex) {
    SOggChannel* c = ChannelOfVoice(voiceIndex);
    if (!c) return 0;
    MutexLock hold(ThreadOfVoice(voiceIndex)->lock);
    return c->command;
}

COggAudio::~COggAudio() {
    // Set before the shutdown, which then makes no library calls when it frees channels and
    // groups.
    exiting = true;
    g_Hold.store(false);
    Ogg_Shutdown();
}

void Ogg_HoldThreads(bool hold) { g_Hold.store(hold); }

// Decodes the start of a sound on the calling thread with a channel of its own, so no thread or
// source is involved. When the stream does not open it returns false and leaves the samples as
// they were.
bool Ogg_DecodeFirstBlock(CAudioSound* sound, bool loop, std::vector<int16_t>* samples) {
    SOggChannel c;
    c.sound = sound;
    c.blocks = static_cast<uint8_t*>(calloc(2, kOggBlockBytes));
    OggThread owner;
    bool ok = OpenStream(&c, &owner);
    if (ok) {
        const int n = DecodeBlock(&c, c.Block(0), loop, &owner, nullptr);
        samples->assign(reinterpret_cast<const int16_t*>(c.Block(0)), reinterpret_cast<const int16_t*>(c.Block(0)) + n / 2);
    }
    CloseStream(&c);
    free(c.blocks);
    return ok;
}

// ---- sync groups ----

int Ogg_CreateSyncGroup(bool loop) {
    if (!g_Ogg.initialised) return -1;
    auto* g = new OggSyncThread();
    g->loop = loop;
    const int capacity = g_Ogg.perThread > 0 ? g_Ogg.perThread : kGroupCapacityDefault;
    // Layers have neither voice nor source; they only decode for the group's mix.
    for (int i = 0; i < capacity; ++i) g->channels.push_back(NewChannel(-1, 0));
    g->commandCopies.assign(g->channels.size(), 0);
    alGenSources(1, &g->source);
    // Silent until StartGroup has queued the first blocks and raises the gain.
    alSourcef(g->source, AL_GAIN, 0.0f);
    alSourcei(g->source, AL_DISTANCE_MODEL, 0);
    alGenBuffers(2, g->buffers);
    size_t slot = 0;
    while (slot < g_Ogg.groups.size() && g_Ogg.groups[slot]) ++slot;
    if (slot == g_Ogg.groups.size()) g_Ogg.groups.push_back(nullptr);
    // Entered before the thread starts, because the failure path below frees the group through its
    // index.
    g_Ogg.groups[slot] = g;
    g->firstIndex = int(slot);
    g->running.store(true);
    if (!g->thread.Start(OggSyncThreadMain, g, OS_PRIORITY_BELOW_NORMAL)) {
        DebugConsole()->Output("Error %d creating ogg thread\n", int(g->thread.lastError));
        g->running.store(false);
        FreeGroup(int(slot));
        return -1;
    }
    return int(slot);
}

void Ogg_DestroySyncGroup(int group) { FreeGroup(group); }

// Asks the group's thread to start the layers added so far; a group without sounds is left alone,
// and its playing flag stays as it was.
void Ogg_StartSyncGroup(int group) {
    OggSyncThread* g = GroupAt(group);
    if (!g || g->soundsAdded == 0) return;
    MutexLock hold(g->lock);
    g->playRequest = 1;
    g->playing.store(true);
}

void Ogg_StopSyncGroup(int group) {
    OggSyncThread* g = GroupAt(group);
    if (!g) return;
    MutexLock hold(g->lock);
    g->stopRequest = 1;
    g->playing.store(false);
}

void Ogg_PauseSyncGroup(int group) {
    if (OggSyncThread* g = GroupAt(group)) {
        MutexLock hold(g->lock);
        g->pauseRequest = 1;
    }
}

void Ogg_ResumeSyncGroup(int group) {
    if (OggSyncThread* g = GroupAt(group)) {
        MutexLock hold(g->lock);
        g->resumeRequest = 1;
    }
}

bool Ogg_SyncGroupIsPlaying(int group) {
    const OggSyncThread* g = GroupAt(group);
    return g && g->playing.load();
}

bool Ogg_SyncGroupExists(int group) { return GroupAt(group) != nullptr; }

// Returns the group's time in seconds, or -1 without a group. Frames are divided by the rate of
// layer 0, which is looked up in its stream if not known yet; 44100 is used if that fails.
double Ogg_SyncGroupTrackPos(int group) {
    OggSyncThread* g = GroupAt(group);
    if (!g) return -1.0;
    CAudioSound* s;
    {
        MutexLock hold(g->lock);
        s = g->channels.empty() ? nullptr : g->channels[0]->requestedSound;
    }
    int rate = 44100;
    if (s) {
        if (s->sampleRate <= 0) OggStreamProbe(s);
        if (s->sampleRate > 0) rate = s->sampleRate;
    }
    int offset = 0;
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    return (double(offset) + double(g->framesDecoded.load())) / rate;
}

// The frame at which the layer's last decoded block began, for comparing layers with the timeline;
// -1 when there is none.
int64_t Ogg_SyncGroupLayerFrame(int group, int slot) {
    OggSyncThread* g = GroupAt(group);
    if (!g || slot < 0 || size_t(slot) >= g->channels.size()) return -1;
    return g->channels[size_t(slot)]->blockStartFrame.load();
}

void Ogg_SetDebugGroup(int group) { g_Ogg.debugGroup = group; }
int Ogg_DebugGroup() { return g_Ogg.debugGroup; }

void Ogg_DrawSyncGroupDebug() {
    constexpr uint32_t kOutline = 0x0FF00000u, kWhite = 0xFFFFFFFFu;
    int count = 0;
    for (const OggSyncThread* g : g_Ogg.groups) count += g ? 1 : 0;
    OggSyncThread* g = GroupAt(g_Ogg.debugGroup);
    if (!g) {
        DebugOverlay_PrintOutlined(10, 100, kOutline, kWhite, "Audio Sync Count %d", count);
        return;
    }
    std::vector<OggSyncThread::LayerView> layers;
    int used, restarts;
    {
        // Copies everything first and draws without the lock, so the group's thread does not wait
        // for the drawing.
        MutexLock hold(g->lock);
        layers = g->layerViews;
        used = g->usedView;
        restarts = g->restartsView;
    }
    const float h = float(DebugOverlay_LineHeight());
    float y = 100;
    DebugOverlay_PrintOutlined(10, y, kOutline, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails", count,
                               g_Ogg.debugGroup, used, restarts);
    y += h;
    int state = AL_INITIAL, queued = 0, offset = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    const int channels0 = layers.empty() || layers[0].channels < 1 ? 2 : layers[0].channels;
    for (int i = 0; i < queued; ++i) {
        const float x = 10 + 105.0f * float(i);
        DebugOverlay_DrawRect(x, y, 100, h, kWhite);
        // Turns the frame offset into a mark on the 100-pixel bar of the first block: frames times
        // 2 bytes times channels, as a share of the block, so half a block gives 50.
        if (i == 0) DebugOverlay_DrawRect(x + float(int64_t(offset) * 100 * 2 * channels0 / kOggBlockBytes), y, 1, h, 0xFFFF0000u);
    }
    y += h;
    DebugOverlay_PrintOutlined(10, y, kOutline, kWhite, "%d buffers queued", queued);
    y += h;
    const int64_t frames = g->framesDecoded.load();
    for (size_t i = 0; i < layers.size(); ++i) {
        const OggSyncThread::LayerView& v = layers[i];
        // The layer's sound is looked up in the engine's tables: a copy a round old may name one gone since.
        const char* name = nullptr;
        float gain = 0.0f;
        const bool known = v.sound && Audio_SoundNameAndGain(v.sound, &name, &gain);
        uint32_t colour = known && gain > 0.01f ? 0xFF00FF00u : 0xFF0000FFu;
        // A source that is not playing overrides the colour by gain, so the layers' colour shows
        // the state first.
        if (state == AL_INITIAL) colour = 0xFF00FFFFu;
        else if (state == AL_PAUSED) colour = 0xFFFF0000u;
        else if (state == AL_STOPPED) colour = 0xFFFF00FFu;
        const int64_t total = state == AL_INITIAL ? 0 : v.total;
        DebugOverlay_PrintOutlined(10, y, kOutline, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
                                   int(i), known && name ? name : "NULL", static_cast<long long>(total),
                                   v.channels, v.rate, static_cast<long long>(v.total),
                                   static_cast<long long>(v.total > 0 ? frames % v.total : 0));
        y += h;
    }
}
