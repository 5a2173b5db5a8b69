/*
 * Runs the newer sound engine: a play request takes a voice, sets up its OpenAL source and starts
 * it, samples from a mixer buffer and streamed sounds through the Ogg channels. An id from
 * kAudioVoiceBase up names a single play, while a lower one names a sound and so whichever voices
 * play it. Audio_Tick is to be called once a frame, since fades and delayed stops are counted in
 * ticks. Audio_Init must come first, as plays return -1 while the engine is inactive. Teardown
 * stops the voices and the streaming before it removes the sources.
 */
#include "audio/engine/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/engine/audio_emitters.h"
#include "audio/engine/audio_groups.h"
#include "audio/engine/audio_ogg.h"
#include "audio/engine/audio_recording.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "core/timing.h"
#include "core/value.h"
#include "io/async_events.h"
#include "io/buffer.h"
#include "lib/ds_map.h"
#include "runner/debug_overlay.h"
#include "runner/save_area.h"

namespace {
constexpr float kDefaultMaxDistance = 100000.0f;
// Indexed by the model number given to Audio_SetFalloffModel, so the order of the entries must not
// change.
constexpr int32_t kFalloffModels[7] = {AL_NONE,
                                       AL_INVERSE_DISTANCE,
                                       AL_INVERSE_DISTANCE_CLAMPED,
                                       AL_LINEAR_DISTANCE,
                                       AL_LINEAR_DISTANCE_CLAMPED,
                                       AL_EXPONENT_DISTANCE,
                                       AL_EXPONENT_DISTANCE_CLAMPED};

// Position, velocity and orientation are kept here and sent to the library on each tick. The gain
// is sent only when Audio_SetMasterGain sets it.
struct AudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float at[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float gain = 1.0f;
};

// The engine's state beside its sounds and voices (voice_table.h) and its emitters (audio_emitters.h):
// the listener and the settings.
struct AudioEngineState {
    AudioListener listener;
    // Read when a voice or an emitter is made or a sound is played without an emitter; changing it
    // leaves running plays as they are.
    int32_t defaultListenerMask = 1;
    // An index into kFalloffModels, but it can hold a number outside 0 to 6, so it has to be
    // range-checked before use.
    int32_t falloffModel = 0;
} g_Engine;

void CheckALError(const char* label) {
    // alGetError also clears the error, so one is printed once and each check covers the library
    // calls made since the check before it.
    if (const int e = alGetError()) {
        if (label) MainConsole()->Output("OpenAL error: %d (%s)\n", e, label);
        else MainConsole()->Output("OpenAL error: %d\n", e);
    }
}

int VoiceSource(const CAudioVoice* v) { return Audio_SourceOf(v); }

float GainOf(int32_t soundId) {
    const CAudioSound* s = Audio_GetSound(soundId);
    return s ? s->gain : 1.0f;
}

void PushVoiceGain(CAudioVoice* v) {
    if (const int s = VoiceSource(v))
        alSourcef(s, AL_GAIN, v->gain * GainOf(v->soundId) * (v->emitter ? v->emitter->gain : 1.0f));
}

void SetVector(float (&v)[3], float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// SetGainOrFade has divided the distance by the number of frames, so the gain arrives, apart from
// rounding, as the count reaches 0. Each step is held within 0 to 1, whatever the target was.
void StepFade(float& gain, float step, int32_t& frames) {
    gain = std::clamp(gain + step, 0.0f, 1.0f);
    --frames;
}

// The sources, then the streaming over them; every source has its voice.
void CreateSources(int32_t n) {
    Audio_CreateSources(n);
    Ogg_Init(kOggDefaultThreads, n);
    Audio_SetVoiceLimit(n);
    CheckALError("Audio_CreateSources");
}

// The sound's group is loaded; otherwise the message is printed.
bool GroupReady(int32_t soundId, const CAudioSound* s) {
    if (AudioGroupTable_IsLoaded(s->group)) return true;
    MainConsole()->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), s->group);
    return false;
}

// Takes the buffers the source has finished with off its queue and, for a play queue, posts one
// event for each. The shutdown flag tells the receiver whether the buffer ended in normal play or
// because the voice was freed.
void ProcessQueueBuffers(CAudioVoice* v, int32_t queueId, bool shutdown) {
    if (!v) return;
    const int source = VoiceSource(v);
    if (!source) return;
    int processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        const int32_t script = Audio_UnqueueBuffer(source);
        if (Audio_IsQueueId(v->soundId)) Audio_PostQueueEvent(queueId, script, shutdown);
    }
}

void ApplyListener() {
    // Without a current context the library calls below would have nothing to act on.
    if (!alcGetCurrentContext()) return;
    const AudioListener& l = g_Engine.listener;
    alListener3f(AL_POSITION, l.position[0], l.position[1], l.position[2]);
    if (const int e = alGetError()) MainConsole()->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, l.velocity[0], l.velocity[1], l.velocity[2]);
    if (const int e = alGetError()) MainConsole()->Output("Error setting listener velocity %d\n", e);
    // OpenAL expects the forward vector first and the up vector after it, in one array of six.
    const float orientation[6] = {l.at[0], l.at[1], l.at[2], l.up[0], l.up[1], l.up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (const int e = alGetError()) MainConsole()->Output("Error setting listener orientation %d\n", e);
}

// Deletes the destroyed streams that no streaming channel still reads (last to first).
void SweepDestroyedStreams() {
    const std::span<CAudioSound* const> streams = Audio_Streams();
    for (size_t i = streams.size(); i-- > 0;) {
        const CAudioSound* s = streams[i];
        if (s && s->destroyed && !Ogg_SoundInUse(s)) delete Audio_RemoveSound(kAudioStreamBase + int32_t(i));
    }
}
}  // namespace

void Audio_TakeVoice(CAudioVoice* v, int32_t soundId, int32_t loop, float priority, int32_t mask) {
    // Each play gets a new voice id, so an id kept from the voice's earlier play no longer finds
    // it.
    v->voiceId = Audio_NextVoiceId();
    v->soundId = soundId;
    // The voice starts at 1 with no fade running, so a fade left over from its previous sound
    // cannot touch the new one.
    v->gain = 1.0f;
    v->fadeFrames = 0;
    v->listenerMask = mask;
    v->loop = loop >= 1 ? 1 : 0;
    v->priority = priority;
}

void Audio_PostQueueEvent(int32_t queueId, int32_t buffer, bool shutdown) {
    const DsMapPair pairs[] = {{"queue_id", double(queueId), nullptr},
                               {"buffer_id", double(buffer), nullptr},
                               {"queue_shutdown", shutdown ? 1.0 : 0.0, nullptr}};
    Async_PostEvent(DsMap_CreateFromPairs(3, pairs), 74);
}

// Removes one finished buffer from the source, frees the buffer sound made for it and returns the
// index of the script buffer behind it. The result is -1 when no buffer sound owns the buffer.
int32_t Audio_UnqueueBuffer(int source) {
    // Stays 0 if the library hands back no buffer, and the loop then matches nothing.
    int b = 0;
    alSourceUnqueueBuffers(source, 1, &b);
    const std::span<CAudioSound* const> bufferSounds = Audio_BufferSounds();
    for (size_t i = 0; i < bufferSounds.size(); ++i) {
        const CAudioSound* s = bufferSounds[i];
        if (s && b != 0 && s->mixerBuffer == b) {
            // Copied first, because the next call deletes the record that s points to.
            const int32_t script = s->bufferIndex;
            Audio_FreeBufferSound(kAudioBufferSoundBase + int32_t(i));
            return script;
        }
    }
    return -1;
}

// ---- start-up, shutdown, tick ----

void Audio_Init() {
    // A second call while the engine is active does nothing, so the sources are not created twice.
    if (Audio_SwitchedOff() || !NewAudioMode() || Audio_IsActive()) return;
    g_Engine.listener = AudioListener{};
    CreateSources(Audio_VoiceLimit() + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    AudioVoiceTable_SetInitialised(true);
    // Sends the fresh listener at once, so a sound started before the first tick is already heard
    // from the right place.
    ApplyListener();
    CheckALError("Audio_Init");
}

void Audio_SetChannelCount(int32_t n) {
    if (!Audio_IsActive()) return;
    n = std::max(n, 2);
    n += n % 4;
    if (n == Audio_ChannelCount()) return;
    MainConsole()->Output("Audio setting channel count to %d\n", n);
    // The order matters. Voices stop while their sources exist, streaming ends before the sources
    // it feeds are deleted, and emitters drop their voice pointers before the voices go. Only then
    // is the new set created, and voice ids from before the change name nothing.
    Audio_StopAll(true);
    Ogg_Shutdown();
    Audio_DeleteSources();
    AudioEmitters_ForgetVoices();
    Audio_DeleteVoices();
    CreateSources(n);
}

// Recorders and voices are stopped while the objects they use are still there, and the final reset
// then empties the tables. Quitting an inactive engine does nothing.
void Audio_Quit() {
    if (!Audio_IsActive()) return;
    Audio_StopAllRecorders();
    Audio_StopAll(true);
    Ogg_Shutdown();
    // Loaders read the group images and prepare the sound records: they end before either goes.
    AudioGroupTable_Destroy();
    AudioEmitters_ForgetVoices();
    Audio_DeleteSources();
    AudioEngine_ResetState();
}

// Called by Audio_Quit, but also directly by Audio_ResetState, so it ends streaming and group
// loading itself before the sound and voice tables are emptied.
void AudioEngine_ResetState() {
    Ogg_Shutdown();
    AudioGroupTable_Destroy();
    Audio_ResetRecorders();
    AudioVoiceTable_ResetState();
    AudioEmitters_ResetState();
    State_MakeFresh(&g_Engine);
}

void Audio_Tick() {
    if (!Audio_IsActive()) return;
    if (AudioLibrary_LastMixTime() == 0) AudioLibrary_SetLastMixTime(Timing_Time());
    AudioLibrary_SetEngineTickTime(Timing_Time());
    AudioGroupTable_Tick();
    ApplyListener();
    CheckALError("Audio_Tick Start");
    // Sound fades move before the voices are visited, so the gains pushed below already contain
    // this tick's value.
    for (const std::span<CAudioSound* const> table : {Audio_AssetSounds(), Audio_BufferSounds(), Audio_PlayQueues()})
        for (CAudioSound* s : table)
            if (s && s->fadeFrames > 0) StepFade(s->gain, s->fadeStep, s->fadeFrames);
    for (CAudioVoice* v : Audio_Voices()) {
        if (!v->inUse) continue;
        if (v->stopping != 0) {
            // A delayed stop sets stopping to 1. The first tick makes it 2, and the second makes
            // it 3 and stops the source, so the source runs silent in between. A sample's voice is
            // then freed with stopping back at 0; a streamed voice is still waiting for its
            // channel, and the next tick turns 4 into 0.
            const int32_t c = v->stopping + 1;
            v->stopping = c > 3 ? 0 : c;
            if (c == 3) Audio_StopVoice(v, true);
            continue;
        }
        if (v->fadeFrames > 0) StepFade(v->gain, v->fadeStep, v->fadeFrames);
        // Pushed on every tick, fade or not, which is how a changed emitter gain or a fading sound
        // reaches a source that is already playing.
        if (v->sourceIndex >= 0) PushVoiceGain(v);
    }
    AudioEmitters_Tick();
    Audio_TickRecorders();
    const std::span<CAudioSound* const> queues = Audio_PlayQueues();
    for (size_t i = 0; i < queues.size(); ++i) {
        if (!queues[i]) continue;
        const int32_t id = kAudioQueueBase + int32_t(i);
        // Stays null when no live voice plays the queue, which ProcessQueueBuffers accepts.
        CAudioVoice* found = nullptr;
        for (CAudioVoice* v : Audio_Voices())
            if (!v->stopping && v->soundId == id) {
                found = v;
                break;
            }
        ProcessQueueBuffers(found, id, false);
    }
    // Voices whose streaming channel has finished are free again.
    for (CAudioVoice* v : Ogg_Tick()) Audio_FreeVoice(v);
    SweepDestroyedStreams();
    CheckALError("Audio_Tick End");
}

// ---- sounds and voices ----

CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority) {
    // Looks for a voice in order of cost: the one a queue already has, then a free or finished
    // one, then a new one while the limit allows, and last the voice of a play with lower
    // priority. Null means that the sound cannot be played now.
    if (Audio_SwitchedOff()) return nullptr;
    const CAudioSound* sound = Audio_GetSound(soundId);
    const bool ogg = sound && sound->IsStreamed();
    if (sound && sound->isQueue)
        if (CAudioVoice* v = Audio_FindVoiceBySound(soundId)) return v;
    for (CAudioVoice* v : Audio_Voices()) {
        // A voice whose queue still holds buffers is passed over even when it is not in use, since
        // taking it would lose them.
        if (Audio_IsQueueId(v->soundId)) {
            int queued = 0;
            alGetSourcei(VoiceSource(v), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!v->inUse) return v;
        if (!v->oggVoice) {
            const int state = Audio_VoiceSourceState(v);
            // The source ended by itself and nothing has freed the voice yet, so it is cleaned up
            // here and handed over.
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_FreeVoice(v);
                return v;
            }
            continue;
        }
        // A streamed voice told to stop may be waiting for its channel. Another streamed sound can
        // take it over at once, but a sample cannot, and it must leave its old emitter first.
        if (v->stopped && ogg && v->stopping == 0) {
            if (v->emitter) v->emitter->RemoveVoice(v);
            return v;
        }
    }
    const size_t n = size_t(Audio_VoiceCount());
    if (int64_t(n) < Audio_VoiceLimit()) return Audio_AddVoice(g_Engine.defaultListenerMask);
    if (n == 0) return nullptr;
    CAudioVoice* candidate = nullptr;
    // The bound drops with each match, so the lowest priority wins and the first of equals. For a
    // request at 10 and voices at 8, 5, 12 and 5, the second voice is taken. Equal priority is not
    // enough, and a streamed voice gives way only to a streamed sound.
    float bound = priority;
    for (CAudioVoice* v : Audio_Voices())
        if (v->priority < bound && (!v->oggVoice || ogg)) {
            candidate = v;
            bound = v->priority;
        }
    if (candidate) Audio_StopVoice(candidate, true);
    return candidate;
}

// Starts the voice on the source prepared by the caller and marks it in use only once the start
// has gone through. False means that the stream was refused or the sample has no mixer buffer.
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* v) {
    if (Audio_SwitchedOff() || !sound || !v) return false;
    const int source = VoiceSource(v);
    if (sound->isQueue) {
        // The buffers are already queued on the source, so there is nothing to attach.
        alSourcePlay(source);
    } else if (sound->IsStreamed()) {
        // Sounds with the streamed flag play from a file, whose path has to be known before the
        // channel opens it. Other sounds in this branch skip the step.
        if (sound->streamed) Audio_ResolveStreamPath(sound);
        if (Ogg_PlaySound(v->sourceIndex, sound, v->loop != 0, sound->startOffset, v->listenerMask, -1) == -1) return false;
    } else {
        if (sound->mixerBuffer <= 0) return false;
        alSourcei(source, AL_BUFFER, sound->mixerBuffer);
        alBufferDebugName(sound->mixerBuffer, sound->fileName);
        if (alGetError()) MainConsole()->Output("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, v->loop);
        if (sound->startOffset > 0) {
            // Has to follow the attachment of the buffer, as the offset is a position within it.
            // OpenAL applies an offset set on a source that is not playing when it is next played.
            alSourcef(source, AL_SEC_OFFSET, sound->startOffset);
            CheckALError("set track position offset failed");
        }
        // The mask is a setting of the library and not of the source, so it must be set again
        // right before each play.
        alSetCurrentListenerMask(v->listenerMask);
        alSourcePlay(source);
    }
    v->stopped = 0;
    // Audio_AllocVoice relies on this to decide whether the source's own state tells that the
    // voice has finished.
    v->oggVoice = sound->IsStreamed() ? 1 : 0;
    v->inUse = 1;
    return true;
}

// An immediate stop halts the source now. A delayed one silences it and leaves the real stop to
// Audio_Tick two ticks later. A queue's voice is let through even when not in use, because its
// source can still hold buffers.
void Audio_StopVoice(CAudioVoice* v, bool immediate) {
    if (Audio_SwitchedOff() || !v || (!v->inUse && !Audio_IsQueueId(v->soundId))) return;
    if (immediate) {
        v->stopped = 1;
        const CAudioSound* s = Audio_GetSound(v->soundId);
        // The streaming thread stops the channel; the Ogg tick frees the voice once it has.
        if (s && s->IsStreamed()) return Ogg_StopChannel(v->sourceIndex);
        alSourceStop(VoiceSource(v));
        if (const int e = alGetError()) MainConsole()->Output("Error stopping sound %d error code %d\n", v->soundId, e);
        Audio_FreeVoice(v);
        return;
    }
    if (v->stopping == 0) {
        v->stopping = 1;
        v->gain = 0.0f;
        // Far below ordinary priorities, so a voice on its way out is the first to be taken when a
        // new sound needs one.
        v->priority = -1e9f;
        alSourcef(VoiceSource(v), AL_GAIN, 0.0f);
    }
}

void Audio_FreeVoice(CAudioVoice* v) {
    v->inUse = 0;
    v->stopping = 0;
    v->stopped = 0;
    if (v->emitter) v->emitter->RemoveVoice(v);
    // On a stopped OpenAL source the queued buffers all count as processed, so this drains the
    // whole queue, with shutdown reported as true. It needs v->soundId unchanged and must come
    // before the source lets go of its buffers.
    ProcessQueueBuffers(v, v->soundId, true);
    alSourcei(VoiceSource(v), AL_BUFFER, 0);
}

// Uses the delayed stop, so the voice is still in use for two more ticks. A sound id stops each of
// its voices except those already told to halt.
void Audio_StopSound(int32_t id) {
    if (!Audio_IsActive()) return;
    if (id >= kAudioVoiceBase) return Audio_StopVoice(Audio_FindVoice(id), false);
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id && !v->stopped) Audio_StopVoice(v, false);
}

void Audio_StopAll(bool immediate) {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : Audio_Voices()) Audio_StopVoice(v, immediate);
}

void Audio_StopGroup(int32_t group) {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : Audio_Voices()) {
        const CAudioSound* s = v->inUse ? Audio_GetSound(v->soundId) : nullptr;
        // The id limit keeps out buffer sounds and the kinds numbered above them, whose group
        // field could hold the same number.
        if (s && s->group == group && v->soundId < kAudioBufferSoundBase) Audio_StopVoice(v, false);
    }
}

// The group table decides first: if it refuses to unload the group, its sounds go on playing.
bool Audio_UnloadGroup(int32_t group) {
    if (!AudioGroupTable_Unload(group)) return false;
    Audio_StopGroup(group);
    return true;
}

void Audio_PauseVoice(CAudioVoice* v) {
    if (Audio_SwitchedOff() || !v || !v->inUse || !Audio_GetSound(v->soundId)) return;
    if (Audio_GetSound(v->soundId)->IsStreamed()) return Ogg_PauseChannel(v->sourceIndex);
    // Only a playing source is paused, so one that has already ended is not held as paused and can
    // be reused.
    if (Audio_VoiceSourceState(v) != AL_PLAYING) return;
    alSourcePause(VoiceSource(v));
    if (const int e = alGetError()) MainConsole()->Output("Error pausing sound %d error code %d\n", v->soundId, e);
}

void Audio_ResumeVoice(CAudioVoice* v) {
    if (Audio_SwitchedOff() || !v || !v->inUse || !Audio_GetSound(v->soundId)) return;
    if (Audio_GetSound(v->soundId)->IsStreamed()) return Ogg_ResumeChannel(v->sourceIndex);
    // alSourcePlay on a source that is playing or has stopped would start it from the beginning,
    // so only a paused one is continued.
    if (Audio_VoiceSourceState(v) != AL_PAUSED) return;
    alSetCurrentListenerMask(v->listenerMask);
    alSourcePlay(VoiceSource(v));
    if (const int e = alGetError()) MainConsole()->Output("Error resuming sound %d error code %d\n", v->soundId, e);
}

void Audio_PauseSound(int32_t id) {
    if (!Audio_IsActive()) return;
    if (id >= kAudioVoiceBase) return Audio_PauseVoice(Audio_FindVoice(id));
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id) Audio_PauseVoice(v);
}

// A sound id resumes each of its paused voices, including those that were paused one by one
// through their voice ids.
void Audio_ResumeSound(int32_t id) {
    if (!Audio_IsActive()) return;
    if (id >= kAudioVoiceBase) return Audio_ResumeVoice(Audio_FindVoice(id));
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id) Audio_ResumeVoice(v);
}

void Audio_PauseAll() {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : Audio_Voices())
        if (v->inUse) Audio_PauseVoice(v);
}

void Audio_ResumeAll() {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : Audio_Voices())
        if (v->inUse) Audio_ResumeVoice(v);
}

// ---- emitters, listener, falloff ----

int32_t Audio_CreateEmitter() {
    return Audio_IsActive() ? AudioEmitters_Add(g_Engine.defaultListenerMask) : -1;
}

// The voices get a delayed stop and stay in the emitter's table until they are freed. The slot
// itself is kept for AudioEmitters_Add to use again.
void Audio_FreeEmitter(int32_t index) {
    if (!Audio_IsActive()) return;
    CAudioEmitter* e = AudioEmitters_At(index);
    if (!e) return;
    for (CAudioVoice* v : e->voices)
        if (v && v->inUse && !v->stopping && v->sourceIndex >= 0) Audio_StopSound(v->voiceId);
    e->active = 0;
}

namespace {
int32_t FalloffLibraryModel() {
    // Audio_SetFalloffModel stores unknown numbers too, so the range is checked here before the
    // table is read.
    return g_Engine.falloffModel >= 0 && g_Engine.falloffModel <= 6 ? kFalloffModels[g_Engine.falloffModel] : AL_NONE;
}

// How the three plays of a sound differ; the rest of a play is one path (PlayVoice).
struct PlayWay {
    CAudioEmitter* emitter = nullptr;  // the voice joins it
    int32_t listenerMask = 1;
    int32_t groupNotLoaded = 0;       // the result when the sound's group is not loaded
    bool refusePlayingQueue = false;  // a play queue already playing is not started again
    const char* errorBefore = "";     // the library's pending error, printed before the source is set up
    const char* errorAfter = nullptr; // and after the voice started
};

// Plays a sound on a voice: the sound looked up, its group checked, a voice taken (it may stop one of
// lower priority) and given the play's fields, its source set up by `setUp` (the source, the sound) and
// started. The voice id; -1 when no voice plays it, 0 for no such sound or (by the way) a group not loaded.
template <class SetUp>
int32_t PlayVoice(int32_t soundId, int32_t loop, double priority, const PlayWay& way, SetUp&& setUp) {
    if (!Audio_IsActive()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        MainConsole()->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupReady(soundId, sound)) return way.groupNotLoaded;
    CAudioVoice* v = Audio_AllocVoice(soundId, float(priority));
    if (!v) return -1;
    // For a queue, Audio_AllocVoice returns the voice it already has, so its state tells whether
    // the queue is running.
    if (way.refusePlayingQueue && sound->isQueue && Audio_VoiceSourceState(v) == AL_PLAYING) return -1;
    Audio_TakeVoice(v, soundId, loop, float(priority), way.listenerMask);
    // The voice joins before its source is set up, so that later gain pushes and emitter ticks
    // include it.
    if (way.emitter) way.emitter->AddVoice(v);
    if (const int e = alGetError()) MainConsole()->Output(way.errorBefore, e);
    // The source gets its gain, pitch and place before it starts, or the first moments would play
    // with the settings of its previous sound.
    setUp(VoiceSource(v), *sound);
    const bool started = Audio_StartVoice(sound, v);
    if (way.errorAfter)
        if (const int e = alGetError()) MainConsole()->Output(way.errorAfter, e);
    // A voice that did not start is free again: its id would name nothing.
    if (!started && way.emitter) way.emitter->RemoveVoice(v);
    return started ? v->voiceId : -1;
}
}  // namespace

// Plays a sound without a place in space: the source is relative to the listener and sits at its
// origin, so moving the listener changes nothing.
int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, int32_t loop) {
    PlayWay way;
    way.listenerMask = g_Engine.defaultListenerMask;
    way.groupNotLoaded = -1;
    way.refusePlayingQueue = true;
    way.errorBefore = "Error before playing sample %d\n";
    way.errorAfter = "Error playing simple sound %d\n";
    return PlayVoice(soundId, loop, priority, way, [](int source, const CAudioSound& sound) {
        alSourcef(source, AL_MAX_DISTANCE, kDefaultMaxDistance);
        // The voice's gain has just been reset to 1 and it has no emitter, so this equals what
        // PushVoiceGain will send on the next tick.
        alSourcef(source, AL_GAIN, sound.gain);
        alSourcef(source, AL_PITCH, sound.pitch);
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSource3f(source, AL_VELOCITY, 0, 0, 0);
    });
}

// Plays a sound on an emitter, with the emitter's gain, pitch, distances and mask. The index must
// name an active emitter; a freed one is still in the table but is refused.
int32_t Audio_PlaySound(int32_t index, int32_t soundId, int32_t loop, double priority) {
    if (!Audio_IsActive()) return -1;
    if (const int err = alGetError()) MainConsole()->Output("Error prior to playing sample 2 %d\n", err);
    if (index < 0 || index >= AudioEmitters_Count()) return -1;
    CAudioEmitter* e = AudioEmitters_At(index);
    if (!e || !e->active) {
        MainConsole()->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", index);
        return -1;
    }
    PlayWay way;
    way.emitter = e;
    way.listenerMask = e->listenerMask;
    way.errorBefore = "Error prior to playing sample %d\n";
    way.errorAfter = "Error playing sample %d\n";
    return PlayVoice(soundId, loop > 0 ? 1 : 0, priority, way, [e](int s, const CAudioSound& sound) {
        alSourcei(s, AL_SOURCE_RELATIVE, 0);
        alSourcef(s, AL_MAX_DISTANCE, e->maxDistance);
        alSourcei(s, AL_DISTANCE_MODEL, FalloffLibraryModel());
        // The same product as in PushVoiceGain while the voice's gain is 1: a sound at 0.8 on an
        // emitter at 0.5 starts at 0.4.
        alSourcef(s, AL_GAIN, sound.gain * e->gain);
        alSourcef(s, AL_PITCH, e->pitch * sound.pitch);
        alSourcef(s, AL_REFERENCE_DISTANCE, e->referenceDistance);
        alSourcef(s, AL_ROLLOFF_FACTOR, e->factor);
        alSource3f(s, AL_POSITION, e->position[0], e->position[1], e->position[2]);
        alSource3f(s, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
    });
}

// The position is set once, at the start. There is no emitter behind the voice, so the tick does
// not move it.
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, double priority) {
    PlayWay way;
    way.listenerMask = g_Engine.defaultListenerMask;
    way.errorBefore = "Error prior to playing sample\n";
    return PlayVoice(soundId, loop > 0 ? 1 : 0, priority, way, [&](int s, const CAudioSound& sound) {
        alSourcei(s, AL_SOURCE_RELATIVE, 0);
        alSourcef(s, AL_GAIN, sound.gain);
        alSourcef(s, AL_PITCH, sound.pitch);
        if (alGetError()) MainConsole()->Output("Error setting sample buffer\n");
        alSourcef(s, AL_MAX_DISTANCE, maximum);
        alSourcei(s, AL_DISTANCE_MODEL, FalloffLibraryModel());
        if (alGetError()) MainConsole()->Output("Error playing sample\n");
        alSourcef(s, AL_REFERENCE_DISTANCE, reference);
        alSourcef(s, AL_ROLLOFF_FACTOR, factor);
        alSource3f(s, AL_POSITION, x, y, z);
        alSource3f(s, AL_VELOCITY, 0, 0, 0);
        if (alGetError()) MainConsole()->Output("Error updating sample position\n");
    });
}

// The values are only stored; ApplyListener sends them on the next tick. There is one listener, so
// an index other than 0 is ignored.
void Audio_SetListenerPosition(int32_t index, float x, float y, float z) {
    if (Audio_IsActive() && index == 0) SetVector(g_Engine.listener.position, x, y, z);
}

void Audio_SetListenerVelocity(int32_t index, float x, float y, float z) {
    if (Audio_IsActive() && index == 0) SetVector(g_Engine.listener.velocity, x, y, z);
}

void Audio_SetListenerOrientation(int32_t index, float ax, float ay, float az, float ux, float uy, float uz) {
    if (!Audio_IsActive() || index != 0) return;
    AudioListener& l = g_Engine.listener;
    SetVector(l.at, ax, ay, az);
    SetVector(l.up, ux, uy, uz);
}

void Audio_SetMasterGain(int32_t index, float gain) {
    if (!Audio_IsActive() || index != 0) return;
    // A negative gain becomes 0. It takes effect at once, since ApplyListener does not send the
    // gain.
    g_Engine.listener.gain = std::max(gain, 0.0f);
    alListenerf(AL_GAIN, g_Engine.listener.gain);
}

float Audio_GetMasterGain(int32_t index) { return Audio_IsActive() && index == 0 ? g_Engine.listener.gain : 0.0f; }

// Built from the stored listener and not from the library, so it includes changes made since the
// last tick.
int32_t Audio_ListenerGetData(int32_t index) {
    if (!Audio_IsActive() || index != 0) return -1;
    const AudioListener& l = g_Engine.listener;
    const DsMapPair pairs[] = {{"x", l.position[0], nullptr},  {"y", l.position[1], nullptr},  {"z", l.position[2], nullptr},
                               {"vx", l.velocity[0], nullptr}, {"vy", l.velocity[1], nullptr}, {"vz", l.velocity[2], nullptr},
                               {"lookat_x", l.at[0], nullptr}, {"lookat_y", l.at[1], nullptr}, {"lookat_z", l.at[2], nullptr},
                               {"up_x", l.up[0], nullptr},     {"up_y", l.up[1], nullptr},     {"up_z", l.up[2], nullptr}};
    return DsMap_CreateFromPairs(12, pairs);
}

int32_t Audio_GetListenerInfo(int32_t index) {
    if (!Audio_IsActive() || index != 0) return -1;
    const DsMapPair pairs[] = {{"name", 0, "default"}, {"mask", 1, nullptr}, {"index", 0, nullptr}};
    return DsMap_CreateFromPairs(3, pairs);
}

int32_t Audio_GetListenerCount() { return 1; }
int32_t Audio_GetDefaultListenerMask() { return g_Engine.defaultListenerMask; }
void Audio_SetDefaultListenerMask(int32_t mask) {
    if (Audio_IsActive()) g_Engine.defaultListenerMask = mask;
}

int32_t Audio_SoundGetListenerMask(int32_t voiceId) {
    const CAudioVoice* v = Audio_IsActive() && voiceId >= kAudioVoiceBase ? Audio_FindVoice(voiceId) : nullptr;
    return v ? v->listenerMask : 1;
}

// The source takes the mask now, and the voice keeps it because Audio_ResumeVoice sets it again
// before playing.
void Audio_SoundSetListenerMask(int32_t voiceId, int32_t mask) {
    CAudioVoice* v = Audio_IsActive() && voiceId >= kAudioVoiceBase ? Audio_FindVoice(voiceId) : nullptr;
    if (!v) return;
    v->listenerMask = mask;
    alSourceListenerMask(VoiceSource(v), mask);
}

// A model from 0 to 6 is passed on to the library. Another number is stored and reported, and the
// library keeps the model it had.
void Audio_SetFalloffModel(int32_t model) {
    if (!Audio_IsActive()) return;
    g_Engine.falloffModel = model;
    if (model >= 0 && model <= 6) alDistanceModel(kFalloffModels[model]);
    else MainConsole()->Output("Attempting to set audio falloff to unknown model\n");
}

int32_t Audio_GetFalloffModel() { return g_Engine.falloffModel; }

// ---- gains and pitch ----

namespace {
// Starts a fade of a voice's or a sound's gain toward `gain` over `ms`, or sets it at once: true when it
// changed at once (its sources then take the new gain).
template <class Target>
bool SetGainOrFade(Target* t, float gain, int32_t ms) {
    if (ms != 0) {
        const int32_t frames = Audio_FadeFrames(ms, Audio_FadeFps());
        // Over 1000 ms at 30 fps, Audio_FadeFrames gives 30 frames, so going from 1.0 to 0.4 takes
        // steps of -0.02. A negative ms counts as one frame.
        t->fadeStep = (gain - t->gain) / float(frames);
        t->fadeFrames = frames;
        return false;
    }
    // An equal gain is skipped only when no fade is running; otherwise it must go on, to end the
    // fade at this value.
    if (gain == t->gain && t->fadeFrames == 0) return false;
    t->gain = gain;
    t->fadeFrames = 0;
    return true;
}

// A value of a sound asset (an id below the voice ids) or of a playing voice; `none` when audio is off or
// the id names neither.
template <float CAudioSound::*OfSound, float CAudioVoice::*OfVoice>
float SoundOrVoiceValue(int32_t id, float none) {
    if (!Audio_IsActive()) return none;
    if (id < kAudioVoiceBase) {
        const CAudioSound* s = Audio_GetSound(id);
        return s ? s->*OfSound : none;
    }
    const CAudioVoice* v = Audio_FindVoice(id);
    return v ? v->*OfVoice : none;
}
}  // namespace

// With a fade nothing is sent here, as Audio_Tick pushes each step. A stopping voice is not pushed
// either, or it would become audible again before its stop.
void Audio_SetVoiceGain(CAudioVoice* v, float gain, int32_t ms) {
    if (Audio_SwitchedOff() || !v) return;
    if (SetGainOrFade(v, std::max(gain, 0.0f), ms) && v->inUse && !v->stopping) PushVoiceGain(v);
}

void Audio_SetSoundGain(int32_t id, float gain, int32_t ms) {
    if (!Audio_IsActive()) return;
    gain = std::max(gain, 0.0f);
    if (id >= kAudioVoiceBase) {
        if (CAudioVoice* v = Audio_FindVoice(id)) Audio_SetVoiceGain(v, gain, ms);
        return;
    }
    CAudioSound* s = Audio_GetSound(id);
    // The sound's gain multiplies into each voice playing it, so an immediate change is pushed to
    // them all. During a fade the tick does this.
    if (!s || !SetGainOrFade(s, gain, ms)) return;
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id && v->inUse && !v->stopping) PushVoiceGain(v);
}

// The position in the asset table is the sound's id. Each sound fades from its own current gain,
// so they reach the target together.
void Audio_SetGroupGain(int32_t group, float gain, int32_t ms) {
    const std::span<CAudioSound* const> sounds = Audio_AssetSounds();
    for (size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i] && sounds[i]->group == group) Audio_SetSoundGain(int32_t(i), gain, ms);
}

void Audio_SetSoundPitch(int32_t id, float pitch) {
    if (!Audio_IsActive()) return;
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (id < kAudioVoiceBase) {
        if (CAudioSound* s = Audio_GetSound(id)) s->pitch = pitch;
        for (CAudioVoice* v : Audio_Voices())
            if (v->soundId == id && v->inUse && !v->stopping)
                alSourcef(VoiceSource(v), AL_PITCH, pitch * (v->emitter ? v->emitter->pitch : 1.0f));
        return;
    }
    if (CAudioVoice* v = Audio_FindVoice(id)) {
        v->pitch = pitch;
        if (VoiceSource(v)) alSourcef(VoiceSource(v), AL_PITCH, pitch);
    }
}

float Audio_SoundGetGain(int32_t id) { return SoundOrVoiceValue<&CAudioSound::gain, &CAudioVoice::gain>(id, 0.0f); }

float Audio_SoundGetPitch(int32_t id) {
    return SoundOrVoiceValue<&CAudioSound::pitch, &CAudioVoice::pitch>(id, 1.0f);
}

// ---- queries ----

int32_t Audio_IsNewSystem() { return NewAudioMode() && !Audio_SwitchedOff() ? 1 : 0; }

// A voice id exists only while its voice is playing, so the answer turns false once the sound has
// ended.
bool Audio_Exists(int32_t id) {
    if (Audio_SwitchedOff()) return false;
    if (id >= kAudioVoiceBase) return Audio_IsVoicePlaying(Audio_FindVoice(id));
    if (id >= kAudioQueueBase) return true;  // queues and streams, kept as the system answers
    return Audio_AssetSoundExists(id);
}

int32_t Audio_GetType(int32_t id) {
    const CAudioSound* s = Audio_SwitchedOff() ? nullptr : Audio_GetSound(id);
    if (!s) return -1;
    // Tests the field and not IsStreamed(), which Audio_StartVoice also finds true for sounds
    // without this flag.
    return s->streamed ? 1 : 0;
}

const char* Audio_GetName(int32_t id) {
    if (!NewAudioMode()) return "<undefined>";
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        // A voice id is replaced by the id of its sound, or by -1 when the play is over.
        id = v ? v->soundId : -1;
    }
    return Audio_AssetSoundName(id);
}

void Audio_DrawDebug() {
    if (Audio_SwitchedOff()) return;
    AudioLibrary_DrawDebug();
}

void Audio_DrawSyncGroupDebug() {
    if (Audio_SwitchedOff()) return;
    Ogg_DrawSyncGroupDebug();
}

// By sound id, a voice in its delayed stop no longer counts, although its source still runs
// silently for two ticks.
bool Audio_IsPlaying(int32_t id) {
    if (!Audio_IsActive()) return false;
    if (id >= kAudioVoiceBase) return Audio_IsVoicePlaying(Audio_FindVoice(id));
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id && !v->stopping && Audio_IsVoicePlaying(v)) return true;
    return false;
}

bool Audio_IsPaused(int32_t id) {
    if (!Audio_IsActive()) return false;
    if (id >= kAudioVoiceBase) return Audio_IsVoicePaused(Audio_FindVoice(id));
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id && Audio_IsVoicePaused(v)) return true;
    return false;
}

// A negative stored length means not known yet. It is worked out on the first request and kept in
// the record. The result is -1 without a sound or with unreadable buffer data, and 0 when the
// length is still unknown.
double Audio_GetSoundLength(int32_t id) {
    if (!Audio_IsActive()) return -1;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        id = v ? v->soundId : -1;
    }
    CAudioSound* s = Audio_GetSound(id);
    if (!s) return -1;
    if (s->length < 0 && s->IsStreamed()) OggStreamProbe(s);
    if (s->length < 0 && !s->IsStreamed() && s->mixerBuffer != -1) {
        int size = 0, bits = 0, channels = 0, frequency = 0;
        alGetBufferi(s->mixerBuffer, AL_SIZE, &size);
        alGetBufferi(s->mixerBuffer, AL_BITS, &bits);
        alGetBufferi(s->mixerBuffer, AL_CHANNELS, &channels);
        alGetBufferi(s->mixerBuffer, AL_FREQUENCY, &frequency);
        // Fewer than 8 bits would make bits / 8 zero and break the division below.
        if (alGetError() || bits < 8 || channels <= 0 || frequency <= 0) return -1;
        // Per channel: 176400 bytes in 2 channels of 16 bits are 44100 samples, which at 44100 Hz
        // last 1 second.
        const int samples = size / channels / (bits / 8);
        s->length = float(samples) / float(frequency);
    }
    return s->length < 0 ? 0.0 : s->length;
}

double Audio_GetTrackPos(int32_t id) {
    const CAudioVoice* v = nullptr;
    if (id >= kAudioVoiceBase) v = Audio_FindVoice(id);
    else if (Audio_IsQueueId(id)) v = Audio_FindVoiceBySound(id);
    else if (id >= 0) {
        const CAudioSound* s = Audio_GetSound(id);
        // A plain sound is not itself playing anywhere, so its answer is the offset at which its
        // next play will start.
        return s ? s->startOffset : 0.0;
    }
    CAudioSound* s = v ? Audio_GetSound(v->soundId) : nullptr;
    if (!s) return 0.0;
    if (s->IsStreamed()) {
        if (v->stopped) return 0.0;
        if (s->sampleRate <= 0) OggStreamProbe(s);
        double pos = 0.0;
        if (s->sampleRate <= 0 || !Ogg_ChannelPosition(v->sourceIndex, &pos)) return 0.0;
        // The channel's position can run past the end. At 12.5 s in a sound of 5 s, a looping
        // voice is at 2.5 and any other is reported at 5.
        if (s->length > 0 && pos > s->length) return v->loop ? std::fmod(pos, double(s->length)) : double(s->length);
        return pos;
    }
    float seconds = 0;
    alGetSourcef(VoiceSource(v), AL_SEC_OFFSET, &seconds);
    return seconds;
}

// A voice id moves the running play. A sound id changes only where later plays begin. Negative
// times become 0.
void Audio_SetTrackPos(int32_t id, float seconds) {
    if (!Audio_IsActive()) return;
    seconds = std::max(seconds, 0.0f);
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        const CAudioSound* s = v ? Audio_GetSound(v->soundId) : nullptr;
        if (s && s->IsStreamed()) return Ogg_SetChannelPosition(v->sourceIndex, seconds);
        if (!s || !Audio_IsVoicePlaying(v)) return;
        alSourcef(VoiceSource(v), AL_SEC_OFFSET, seconds);
        CheckALError("Set track position failed");
        return;
    }
    if (Audio_IsQueueId(id)) {
        MainConsole()->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    CAudioSound* s = id >= 0 ? Audio_GetSound(id) : nullptr;
    // A failed length lookup gives -1, so the comparison is false and the offset stays unchanged.
    if (s && double(seconds) < Audio_GetSoundLength(id)) s->startOffset = seconds;
}

int32_t Audio_FreeBufferSound(int32_t id) {
    // Widened before the subtraction, which could overflow 32 bits for a very negative id.
    const int64_t slot = int64_t(id) - kAudioBufferSoundBase;
    const std::span<CAudioSound* const> bufferSounds = Audio_BufferSounds();
    if (slot < 0 || size_t(slot) >= bufferSounds.size() || !bufferSounds[size_t(slot)]) return 0;
    // Voices are stopped while the record is still in the table, because Audio_StopVoice looks the
    // sound up by its id.
    for (CAudioVoice* v : Audio_Voices())
        if (v->soundId == id) Audio_StopVoice(v, true);
    CAudioSound* s = Audio_RemoveSound(id);
    if (IBuffer* b = Buffer_Get(s->bufferIndex)) b->DropUse();
    delete s;
    return 1;
}

// ---- streams and sync groups ----

int32_t Audio_CreateStream(const char* name) {
    if (!name) name = "";
    std::string path;
    // The save area is searched first, so a saved file hides a bundled one of the same name.
    const bool found = (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(name, &path)) ||
                       (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(name, &path));
    if (!found) {
        MainConsole()->Output("audio_create_stream : could not file file '%s'\n", name);
        return -1;
    }
    auto* s = new CAudioSound();
    s->fileName = String_Duplicate(path.c_str());
    s->resolvedPath = String_Duplicate(path.c_str());
    s->streamed = s->compressed = 1;
    s->mixerBuffer = 0;
    s->channels = 1;
    s->length = 0.0f;  // known once the stream's header is read
    const int32_t id = Audio_AddSound(kAudioStreamBase, s);
    MainConsole()->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (id < kAudioStreamBase || id >= kAudioVoiceBase) {
        MainConsole()->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    const size_t slot = size_t(id - kAudioStreamBase);
    const std::span<CAudioSound* const> streams = Audio_Streams();
    CAudioSound* s = slot < streams.size() ? streams[slot] : nullptr;
    // A destroyed stream stays in the table until the tick removes it, so a second call has to be
    // turned away here.
    if (!s || s->destroyed) return -1;
    for (CAudioVoice* v : Audio_Voices())
        if (v->inUse && v->soundId == id) Audio_StopVoice(v, true);
    // Streaming threads may still read the record: the tick deletes it once no channel uses it.
    s->destroyed = 1;
    return 1;
}

int32_t Audio_CreateSyncGroup(bool loop) {
    if (!Audio_IsActive()) return -1;
    const int32_t group = Ogg_CreateSyncGroup(loop);
    CheckALError("Audio_CreateSyncGroup");
    return group;
}

void Audio_DestroySyncGroup(int32_t group) {
    if (Audio_IsActive()) Ogg_DestroySyncGroup(group);
}

// The sound joins a group of streaming channels directly, without taking a voice, so the voice
// functions do not reach it. Only streamed sounds can take part.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId) {
    if (!Audio_IsActive()) return -1;
    CAudioSound* s = Audio_GetSound(soundId);
    if (!s) {
        MainConsole()->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!s->IsStreamed()) {
        MainConsole()->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!GroupReady(soundId, s)) return -1;
    if (s->streamed) Audio_ResolveStreamPath(s);
    return Ogg_PlaySound(-1, s, false, 0.0f, 1, group);
}

void Audio_StartSyncGroup(int32_t group) {
    if (Audio_IsActive()) Ogg_StartSyncGroup(group);
}
void Audio_PauseSyncGroup(int32_t group) {
    if (Audio_IsActive()) Ogg_PauseSyncGroup(group);
}
void Audio_ResumeSyncGroup(int32_t group) {
    if (Audio_IsActive()) Ogg_ResumeSyncGroup(group);
}
void Audio_StopSyncGroup(int32_t group) {
    if (Audio_IsActive()) Ogg_StopSyncGroup(group);
}
double Audio_SyncGroupGetTrackPos(int32_t group) { return Audio_IsActive() ? Ogg_SyncGroupTrackPos(group) : -1.0; }
bool Audio_SyncGroupIsPlaying(int32_t group) { return Audio_IsActive() && Ogg_SyncGroupIsPlaying(group); }

// Only the audio bit changes: the other overlays stay as they are.
void Audio_SetDebug(bool on) { DebugOverlay_SetFlag(OVERLAY_AUDIO, on); }

// Group -1 stands for none and also switches the overlay off.
void Audio_SetSyncGroupDebug(int32_t group) {
    Ogg_SetDebugGroup(group);
    DebugOverlay_SetFlag(OVERLAY_SYNC_GROUP, group != -1);
}
