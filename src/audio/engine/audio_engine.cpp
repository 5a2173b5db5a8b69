#include "audio/engine/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/al/al_library.h"
#include "audio/engine/audio_groups.h"
#include "audio/engine/audio_ogg.h"
#include "audio/engine/audio_recording.h"
#include "audio/al/audo_chunk.h"
#include "audio/legacy/sound_table.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/timing.h"
#include "core/value.h"
#include "io/async_events.h"
#include "io/buffer.h"
#include "lib/ds_map.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/debug_overlay.h"
#include "runner/save_area.h"
#include "runner/gen8_header.h"
#include "world/room.h"
#include "core/fresh_state.h"

struct CAudioEmitter {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    uint8_t active = 0;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float factor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices;  // not owned; a slot may be null

    void AddVoice(CAudioVoice* v) {
        v->emitter = this;
        v->listenerMask = listenerMask;
        for (CAudioVoice*& slot : voices)
            if (!slot || !slot->inUse) {
                slot = v;
                return;
            }
        voices.push_back(v);
    }
    void RemoveVoice(CAudioVoice* v) {
        for (CAudioVoice*& slot : voices)
            if (slot == v) slot = nullptr;
        v->emitter = nullptr;
    }
};

namespace {
constexpr float kDefaultMaxDistance = 100000.0f;
constexpr int32_t kFalloffModels[7] = {AL_NONE,
                                       AL_INVERSE_DISTANCE,
                                       AL_INVERSE_DISTANCE_CLAMPED,
                                       AL_LINEAR_DISTANCE,
                                       AL_LINEAR_DISTANCE_CLAMPED,
                                       AL_EXPONENT_DISTANCE,
                                       AL_EXPONENT_DISTANCE_CLAMPED};

struct AudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float at[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float gain = 1.0f;
};

// The engine's state: the sound tables (null slots are empty), the voices (slot i plays on source i),
// emitters, the listener and the settings.
struct AudioEngineState {
    bool initialised = false;
    std::vector<CAudioSound*> sounds;
    std::vector<char*> names;
    std::vector<CAudioSound*> bufferSounds;
    std::vector<CAudioSound*> queues;
    std::vector<CAudioSound*> streams;  // a destroyed stream keeps its slot until no channel uses it
    std::vector<CAudioVoice*> voices;
    std::vector<int> sources;
    std::vector<CAudioEmitter*> emitters;
    AudioListener listener;
    int32_t channelCount = 0;
    int32_t voiceLimit = 127;
    int32_t defaultListenerMask = 1;
    int32_t falloffModel = 0;
    int32_t nextVoiceId = kAudioVoiceBase + 1;  // never reused while the program runs
} g_Engine;

bool SwitchedOff() { return !Runner_StartupSettings().audio; }

void CheckALError(const char* label) {
    if (const int e = alGetError()) {
        if (label) MainConsole()->Output("OpenAL error: %d (%s)\n", e, label);
        else MainConsole()->Output("OpenAL error: %d\n", e);
    }
}

bool IsQueueId(int32_t id) { return id >= kAudioQueueBase && id < kAudioStreamBase; }

int VoiceSource(const CAudioVoice* v) {
    return v && v->sourceIndex >= 0 && size_t(v->sourceIndex) < g_Engine.sources.size() ? g_Engine.sources[size_t(v->sourceIndex)] : 0;
}

int SourceState(const CAudioVoice* v) {
    int state = AL_INITIAL;
    if (const int s = VoiceSource(v)) alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state;
}

float GainOf(int32_t soundId) {
    const CAudioSound* s = Audio_GetSound(soundId);
    return s ? s->gain : 1.0f;
}

void PushVoiceGain(CAudioVoice* v) {
    if (const int s = VoiceSource(v))
        alSourcef(s, AL_GAIN, v->gain * GainOf(v->soundId) * (v->emitter ? v->emitter->gain : 1.0f));
}

CAudioEmitter* EmitterAt(int32_t e) {
    return e >= 0 && size_t(e) < g_Engine.emitters.size() ? g_Engine.emitters[size_t(e)] : nullptr;
}

int32_t FadeFps() {
    if (Runner_NewerMode() && Run_GameSpeedSet()) return std::max(1, int32_t(Run_GameSpeed()));
    if (const CRoom* room = Room_Running()) return std::max(1, room->speed);
    return 30;
}

void StepFade(float& gain, float step, int32_t& frames) {
    gain = std::clamp(gain + step, 0.0f, 1.0f);
    --frames;
}

void ForgetEmitterVoices() {
    for (CAudioEmitter* e : g_Engine.emitters)
        if (e) e->voices.clear();
}

void CreateSources(int32_t n) {
    g_Engine.channelCount = n;
    g_Engine.voiceLimit = n - 1;
    g_Engine.sources.assign(size_t(n), 0);
    alGenSources(n, g_Engine.sources.data());
    if (const int e = alGetError()) MainConsole()->Output("Error creating audio sources %d\n", e);
    Ogg_Init(kOggDefaultThreads, n);
    g_Engine.voiceLimit = n;
    CheckALError("Audio_CreateSources");
}

void DeleteSources() {
    for (int s : g_Engine.sources) alSourcei(s, AL_BUFFER, 0);
    if (!g_Engine.sources.empty()) alDeleteSources(int(g_Engine.sources.size()), g_Engine.sources.data());
    g_Engine.sources.clear();
}

void DeleteVoices() {
    for (CAudioVoice* v : g_Engine.voices) delete v;
    g_Engine.voices.clear();
}

void DeleteSounds(std::vector<CAudioSound*>& table) {
    for (CAudioSound* s : table) delete s;
    table.clear();
}

// Starts a voice on an asset or buffer sound with the fields every play gives it.
void TakeVoice(CAudioVoice* v, int32_t soundId, int32_t loop, float priority, int32_t mask) {
    v->voiceId = g_Engine.nextVoiceId++;
    v->soundId = soundId;
    v->gain = 1.0f;
    v->fadeFrames = 0;
    v->listenerMask = mask;
    v->loop = loop >= 1 ? 1 : 0;
    v->priority = priority;
}

// The sound's group is loaded; otherwise the message is printed.
bool GroupReady(int32_t soundId, const CAudioSound* s) {
    if (AudioGroupTable_IsLoaded(s->group)) return true;
    MainConsole()->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), s->group);
    return false;
}

// A post of event 74 for a region a queue has finished with.
void PostQueueEvent(int32_t queueId, int32_t buffer, bool shutdown) {
    const DsMapPair pairs[] = {{"queue_id", double(queueId), nullptr},
                               {"buffer_id", double(buffer), nullptr},
                               {"queue_shutdown", shutdown ? 1.0 : 0.0, nullptr}};
    Async_PostEvent(DsMap_CreateFromPairs(3, pairs), 74);
}

// Takes one processed buffer off the source and frees its buffer sound; the script buffer, -1 when none.
int32_t UnqueueOne(int source) {
    int b = 0;
    alSourceUnqueueBuffers(source, 1, &b);
    for (size_t i = 0; i < g_Engine.bufferSounds.size(); ++i) {
        const CAudioSound* s = g_Engine.bufferSounds[i];
        if (s && b != 0 && s->mixerBuffer == b) {
            const int32_t script = s->bufferIndex;
            Audio_FreeBufferSound(kAudioBufferSoundBase + int32_t(i));
            return script;
        }
    }
    return -1;
}

void ProcessQueueBuffers(CAudioVoice* v, int32_t queueId, bool shutdown) {
    if (!v) return;
    const int source = VoiceSource(v);
    if (!source) return;
    int processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        const int32_t script = UnqueueOne(source);
        if (IsQueueId(v->soundId)) PostQueueEvent(queueId, script, shutdown);
    }
}

void TickEmitters() {
    // The library's lock held once across the walk: each call below takes it again without waiting.
    ALCcontext* context = alcGetCurrentContext();
    if (context) context->lock.Lock();
    for (CAudioEmitter* e : g_Engine.emitters) {
        if (!e || !e->active) continue;
        for (CAudioVoice*& v : e->voices) {
            if (!v) continue;
            const CAudioSound* s = Audio_GetSound(v->soundId);
            const int state = SourceState(v);
            if (s && v->inUse && (s->IsStreamed() || state == AL_PLAYING || state == AL_PAUSED)) {
                alSource3f(VoiceSource(v), AL_POSITION, e->position[0], e->position[1], e->position[2]);
                alSource3f(VoiceSource(v), AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
                if (alGetError()) MainConsole()->Output("Error updating emitter\n");
                continue;
            }
            v->inUse = 0;
            v->stopping = 0;
            v->stopped = 0;
            v->emitter = nullptr;
            v = nullptr;
        }
    }
    if (context) context->lock.Unlock();
}

void ApplyListener() {
    if (!alcGetCurrentContext()) return;
    const AudioListener& l = g_Engine.listener;
    alListener3f(AL_POSITION, l.position[0], l.position[1], l.position[2]);
    if (const int e = alGetError()) MainConsole()->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, l.velocity[0], l.velocity[1], l.velocity[2]);
    if (const int e = alGetError()) MainConsole()->Output("Error setting listener velocity %d\n", e);
    const float orientation[6] = {l.at[0], l.at[1], l.at[2], l.up[0], l.up[1], l.up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (const int e = alGetError()) MainConsole()->Output("Error setting listener orientation %d\n", e);
}

// The first null slot of a table, else a new one at the end grown by `grow` slots.
// Deletes the destroyed streams that no streaming channel still reads (last to first).
void SweepDestroyedStreams() {
    for (size_t i = g_Engine.streams.size(); i-- > 0;) {
        CAudioSound* s = g_Engine.streams[i];
        if (s && s->destroyed && !Ogg_SoundInUse(s)) {
            delete s;
            g_Engine.streams[i] = nullptr;
        }
    }
}

size_t FreeSlot(std::vector<CAudioSound*>& table, size_t grow) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    const size_t at = table.size();
    table.resize(at + grow, nullptr);
    return at;
}
}  // namespace

CAudioSound::~CAudioSound() {
    MemoryManager_Free(fileName);
    MemoryManager_Free(resolvedPath);
    if (mixerBuffer > 0 && alIsBuffer(mixerBuffer)) alDeleteBuffers(1, &mixerBuffer);
    mixerBuffer = -1;
    queueVoice = nullptr;
}

// ---- start-up, shutdown, tick ----

bool Audio_IsActive() { return g_Engine.initialised && NewAudioMode() && !SwitchedOff(); }

void Audio_Init() {
    if (SwitchedOff() || !NewAudioMode() || g_Engine.initialised) return;
    g_Engine.listener = AudioListener{};
    CreateSources(g_Engine.voiceLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    g_Engine.initialised = true;
    ApplyListener();
    CheckALError("Audio_Init");
}

void Audio_SetChannelCount(int32_t n) {
    if (!Audio_IsActive()) return;
    n = std::max(n, 2);
    n += n % 4;
    if (n == g_Engine.channelCount) return;
    MainConsole()->Output("Audio setting channel count to %d\n", n);
    Audio_StopAll(true);
    Ogg_Shutdown();
    DeleteSources();
    ForgetEmitterVoices();
    DeleteVoices();
    CreateSources(n);
}

int32_t Audio_ChannelCount() { return g_Engine.channelCount; }

void Audio_Quit() {
    if (!Audio_IsActive()) return;
    Audio_StopAllRecorders();
    Audio_StopAll(true);
    Ogg_Shutdown();
    // Loaders read the group images and prepare the sound records: they end before either goes.
    AudioGroupTable_Destroy();
    ForgetEmitterVoices();
    DeleteSources();
    AudioEngine_ResetState();
}

void AudioEngine_ResetState() {
    Ogg_Shutdown();
    AudioGroupTable_Destroy();
    Audio_ResetRecorders();
    DeleteSounds(g_Engine.sounds);
    Audio_FreeAll();
    DeleteVoices();
    DeleteSounds(g_Engine.bufferSounds);
    DeleteSounds(g_Engine.queues);
    DeleteSounds(g_Engine.streams);
    for (CAudioEmitter* e : g_Engine.emitters) delete e;
    State_MakeFresh(&g_Engine);
}

void Audio_Tick() {
    if (!Audio_IsActive()) return;
    if (AudioLibrary_LastMixTime() == 0) AudioLibrary_SetLastMixTime(Timing_Time());
    AudioLibrary_SetEngineTickTime(Timing_Time());
    AudioGroupTable_Tick();
    ApplyListener();
    CheckALError("Audio_Tick Start");
    for (std::vector<CAudioSound*>* table : {&g_Engine.sounds, &g_Engine.bufferSounds, &g_Engine.queues})
        for (CAudioSound* s : *table)
            if (s && s->fadeFrames > 0) StepFade(s->gain, s->fadeStep, s->fadeFrames);
    for (CAudioVoice* v : g_Engine.voices) {
        if (!v->inUse) continue;
        if (v->stopping != 0) {
            const int32_t c = v->stopping + 1;
            v->stopping = c > 3 ? 0 : c;
            if (c == 3) Audio_StopVoice(v, true);
            continue;
        }
        if (v->fadeFrames > 0) StepFade(v->gain, v->fadeStep, v->fadeFrames);
        if (v->sourceIndex >= 0) PushVoiceGain(v);
    }
    TickEmitters();
    Audio_TickRecorders();
    for (size_t i = 0; i < g_Engine.queues.size(); ++i) {
        if (!g_Engine.queues[i]) continue;
        const int32_t id = kAudioQueueBase + int32_t(i);
        CAudioVoice* found = nullptr;
        for (CAudioVoice* v : g_Engine.voices)
            if (!v->stopping && v->soundId == id) {
                found = v;
                break;
            }
        ProcessQueueBuffers(found, id, false);
    }
    Ogg_Tick();
    SweepDestroyedStreams();
    CheckALError("Audio_Tick End");
}

int32_t LegacySound_FadeFps() { return FadeFps(); }

void SoundTick() {
    if (SwitchedOff()) return;
    LegacySound_Tick();
    Audio_Tick();
}

// ---- sounds and voices ----

CAudioSound* Audio_GetSound(int32_t id) {
    if (id >= 0 && size_t(id) <= g_Engine.sounds.size()) return size_t(id) < g_Engine.sounds.size() ? g_Engine.sounds[size_t(id)] : nullptr;
    auto in = [id](const std::vector<CAudioSound*>& t, int32_t base) -> CAudioSound* {
        const int64_t i = int64_t(id) - base;
        return i >= 0 && size_t(i) < t.size() ? t[size_t(i)] : nullptr;
    };
    if (CAudioSound* s = in(g_Engine.bufferSounds, kAudioBufferSoundBase)) return s;
    if (CAudioSound* s = in(g_Engine.queues, kAudioQueueBase)) return s;
    if (CAudioSound* s = in(g_Engine.streams, kAudioStreamBase)) return s->destroyed ? nullptr : s;
    return nullptr;
}

CAudioVoice* Audio_FindVoice(int32_t voiceId) {
    for (CAudioVoice* v : g_Engine.voices)
        if (v->inUse && !v->stopping && v->voiceId == voiceId) return v;
    return nullptr;
}

CAudioVoice* Audio_FindVoiceBySound(int32_t soundId) {
    for (CAudioVoice* v : g_Engine.voices)
        if (!v->stopping && v->soundId == soundId) return v;
    return nullptr;
}

int32_t Audio_VoiceCount() { return int32_t(g_Engine.voices.size()); }
CAudioVoice* Audio_VoiceAt(int32_t slot) { return slot >= 0 && size_t(slot) < g_Engine.voices.size() ? g_Engine.voices[size_t(slot)] : nullptr; }
int32_t Audio_SourceOf(const CAudioVoice* v) { return VoiceSource(v); }
int32_t Audio_SourceAt(int32_t index) {
    return index >= 0 && size_t(index) < g_Engine.sources.size() ? g_Engine.sources[size_t(index)] : 0;
}
int32_t Audio_SourceCount() { return int32_t(g_Engine.sources.size()); }

bool Audio_ResolveStreamPath(CAudioSound* s) {
    if (!s || !s->fileName) return false;
    if (s->resolvedPath) return true;
    std::string path;
    if (!LoadSave_BundleFileExists(s->fileName) || !LoadSave_ResolveBundlePath(s->fileName, &path)) return false;
    s->resolvedPath = String_Duplicate(path.c_str());
    return true;
}

CAudioVoice* Audio_AllocVoice(int32_t soundId, float priority) {
    if (SwitchedOff()) return nullptr;
    const CAudioSound* sound = Audio_GetSound(soundId);
    const bool ogg = sound && sound->IsStreamed();
    if (sound && sound->isQueue)
        if (CAudioVoice* v = Audio_FindVoiceBySound(soundId)) return v;
    for (CAudioVoice* v : g_Engine.voices) {
        if (IsQueueId(v->soundId)) {
            int queued = 0;
            alGetSourcei(VoiceSource(v), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!v->inUse) return v;
        if (!v->oggVoice) {
            const int state = SourceState(v);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_FreeVoice(v);
                return v;
            }
            continue;
        }
        if (v->stopped && ogg && v->stopping == 0) {
            if (v->emitter) v->emitter->RemoveVoice(v);
            return v;
        }
    }
    const size_t n = g_Engine.voices.size();
    if (int64_t(n) < g_Engine.voiceLimit) {
        auto* v = new CAudioVoice();
        v->sourceIndex = int32_t(n);
        v->listenerMask = g_Engine.defaultListenerMask;
        g_Engine.voices.push_back(v);
        return v;
    }
    if (n == 0) return nullptr;
    CAudioVoice* candidate = nullptr;
    float bound = priority;
    for (CAudioVoice* v : g_Engine.voices)
        if (v->priority < bound && (!v->oggVoice || ogg)) {
            candidate = v;
            bound = v->priority;
        }
    if (candidate) Audio_StopVoice(candidate, true);
    return candidate;
}

bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* v) {
    if (SwitchedOff() || !sound || !v) return false;
    const int source = VoiceSource(v);
    if (sound->isQueue) {
        alSourcePlay(source);
    } else if (sound->IsStreamed()) {
        if (sound->streamed) Audio_ResolveStreamPath(sound);
        if (Ogg_PlaySound(v->sourceIndex, sound, v->loop != 0, sound->startOffset, v->listenerMask, -1) == -1) return false;
    } else {
        if (sound->mixerBuffer <= 0) return false;
        alSourcei(source, AL_BUFFER, sound->mixerBuffer);
        alBufferDebugName(sound->mixerBuffer, sound->fileName);
        if (alGetError()) MainConsole()->Output("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, v->loop);
        if (sound->startOffset > 0) {
            alSourcef(source, AL_SEC_OFFSET, sound->startOffset);
            CheckALError("set track position offset failed");
        }
        alSetCurrentListenerMask(v->listenerMask);
        alSourcePlay(source);
    }
    v->stopped = 0;
    v->oggVoice = sound->IsStreamed() ? 1 : 0;
    v->inUse = 1;
    return true;
}

int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, int32_t loop) {
    if (!Audio_IsActive()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        MainConsole()->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupReady(soundId, sound)) return -1;
    CAudioVoice* v = Audio_AllocVoice(soundId, float(priority));
    if (!v) return -1;
    if (sound->isQueue && SourceState(v) == AL_PLAYING) return -1;
    if (const int e = alGetError()) MainConsole()->Output("Error before playing sample %d\n", e);
    TakeVoice(v, soundId, loop, float(priority), g_Engine.defaultListenerMask);
    const int source = VoiceSource(v);
    alSourcef(source, AL_MAX_DISTANCE, kDefaultMaxDistance);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    const bool started = Audio_StartVoice(sound, v);
    if (const int e = alGetError()) MainConsole()->Output("Error playing simple sound %d\n", e);
    // A voice that did not start is free again: its id would name nothing.
    return started ? v->voiceId : -1;
}

void Audio_StopVoice(CAudioVoice* v, bool immediate) {
    if (SwitchedOff() || !v || (!v->inUse && !IsQueueId(v->soundId))) return;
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
        v->priority = -1e9f;
        alSourcef(VoiceSource(v), AL_GAIN, 0.0f);
    }
}

void Audio_FreeVoice(CAudioVoice* v) {
    v->inUse = 0;
    v->stopping = 0;
    v->stopped = 0;
    if (v->emitter) v->emitter->RemoveVoice(v);
    ProcessQueueBuffers(v, v->soundId, true);
    alSourcei(VoiceSource(v), AL_BUFFER, 0);
}

void Audio_StopSound(int32_t id) {
    if (!Audio_IsActive()) return;
    if (id >= kAudioVoiceBase) return Audio_StopVoice(Audio_FindVoice(id), false);
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id && !v->stopped) Audio_StopVoice(v, false);
}

void Audio_StopAll(bool immediate) {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : g_Engine.voices) Audio_StopVoice(v, immediate);
}

void Audio_StopGroup(int32_t group) {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : g_Engine.voices) {
        const CAudioSound* s = v->inUse ? Audio_GetSound(v->soundId) : nullptr;
        if (s && s->group == group && v->soundId < kAudioBufferSoundBase) Audio_StopVoice(v, false);
    }
}

void Audio_PauseVoice(CAudioVoice* v) {
    if (SwitchedOff() || !v || !v->inUse || !Audio_GetSound(v->soundId)) return;
    if (Audio_GetSound(v->soundId)->IsStreamed()) return Ogg_PauseChannel(v->sourceIndex);
    if (SourceState(v) != AL_PLAYING) return;
    alSourcePause(VoiceSource(v));
    if (const int e = alGetError()) MainConsole()->Output("Error pausing sound %d error code %d\n", v->soundId, e);
}

void Audio_ResumeVoice(CAudioVoice* v) {
    if (SwitchedOff() || !v || !v->inUse || !Audio_GetSound(v->soundId)) return;
    if (Audio_GetSound(v->soundId)->IsStreamed()) return Ogg_ResumeChannel(v->sourceIndex);
    if (SourceState(v) != AL_PAUSED) return;
    alSetCurrentListenerMask(v->listenerMask);
    alSourcePlay(VoiceSource(v));
    if (const int e = alGetError()) MainConsole()->Output("Error resuming sound %d error code %d\n", v->soundId, e);
}

void Audio_PauseSound(int32_t id) {
    if (!Audio_IsActive()) return;
    if (id >= kAudioVoiceBase) return Audio_PauseVoice(Audio_FindVoice(id));
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id) Audio_PauseVoice(v);
}

void Audio_ResumeSound(int32_t id) {
    if (!Audio_IsActive()) return;
    if (id >= kAudioVoiceBase) return Audio_ResumeVoice(Audio_FindVoice(id));
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id) Audio_ResumeVoice(v);
}

void Audio_PauseAll() {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : g_Engine.voices)
        if (v->inUse) Audio_PauseVoice(v);
}

void Audio_ResumeAll() {
    if (!Audio_IsActive()) return;
    for (CAudioVoice* v : g_Engine.voices)
        if (v->inUse) Audio_ResumeVoice(v);
}

bool Audio_GroupIsIdle(int32_t group) {
    for (CAudioVoice* v : g_Engine.voices) {
        const CAudioSound* s = v->inUse && v->soundId < kAudioBufferSoundBase ? Audio_GetSound(v->soundId) : nullptr;
        if (s && s->group == group) return false;
    }
    return true;
}

// ---- emitters, listener, falloff ----

int32_t Audio_CreateEmitter() {
    if (!Audio_IsActive()) return -1;
    size_t i = 0;
    for (; i < g_Engine.emitters.size(); ++i) {
        if (!g_Engine.emitters[i]) g_Engine.emitters[i] = new CAudioEmitter();
        if (!g_Engine.emitters[i]->active) break;
    }
    if (i == g_Engine.emitters.size()) {
        g_Engine.emitters.resize(i + 8, nullptr);
        g_Engine.emitters[i] = new CAudioEmitter();
    }
    CAudioEmitter* e = g_Engine.emitters[i];
    std::vector<CAudioVoice*> voices;  // a reused emitter starts with an empty table
    e->voices.swap(voices);
    *e = CAudioEmitter{};
    e->listenerMask = g_Engine.defaultListenerMask;
    e->active = 1;
    return int32_t(i);
}

void Audio_FreeEmitter(int32_t index) {
    if (!Audio_IsActive()) return;
    CAudioEmitter* e = EmitterAt(index);
    if (!e) return;
    for (CAudioVoice* v : e->voices)
        if (v && v->inUse && !v->stopping && v->sourceIndex >= 0) Audio_StopSound(v->voiceId);
    e->active = 0;
}

bool Audio_EmitterExists(int32_t e) { return Audio_IsActive() && EmitterAt(e) && EmitterAt(e)->active; }

void Audio_EmitterSetPosition(int32_t index, float x, float y, float z) {
    if (CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr) e->position[0] = x, e->position[1] = y, e->position[2] = z;
}

void Audio_EmitterSetVelocity(int32_t index, float x, float y, float z) {
    if (CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr) e->velocity[0] = x, e->velocity[1] = y, e->velocity[2] = z;
}

void Audio_EmitterGetPosition(int32_t index, float out[3]) {
    const CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = e ? e->position[i] : 0.0f;
}

void Audio_EmitterGetVelocity(int32_t index, float out[3]) {
    const CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = e ? e->velocity[i] : 0.0f;
}

void Audio_EmitterSetGain(int32_t index, float gain) {
    if (CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr)
        if (gain >= 0) e->gain = gain;
}

float Audio_EmitterGetGain(int32_t index) {
    const CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    return e ? e->gain : 0.0f;
}

void Audio_EmitterSetPitch(int32_t index, float pitch) {
    CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    if (!e || pitch < 0) return;
    e->pitch = pitch;
    for (CAudioVoice* v : e->voices) {
        const CAudioSound* s = v && v->inUse && !v->stopping ? Audio_GetSound(v->soundId) : nullptr;
        if (s && VoiceSource(v)) alSourcef(VoiceSource(v), AL_PITCH, pitch * s->pitch);
    }
}

float Audio_EmitterGetPitch(int32_t index) {
    const CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    return e ? e->pitch : 1.0f;
}

void Audio_EmitterSetFalloff(int32_t index, float reference, float maximum, float factor) {
    CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    if (!e) return;
    e->referenceDistance = reference;
    e->maxDistance = maximum;
    e->factor = factor;
    for (CAudioVoice* v : e->voices) {
        if (!v || !Audio_IsVoicePlaying(v)) continue;
        alSourcef(VoiceSource(v), AL_MAX_DISTANCE, maximum);
        alSourcef(VoiceSource(v), AL_REFERENCE_DISTANCE, reference);
        alSourcef(VoiceSource(v), AL_ROLLOFF_FACTOR, factor);
    }
    if (alGetError()) MainConsole()->Output("Error updating emitter\n");
}

void Audio_EmitterSetListenerMask(int32_t index, int32_t mask) {
    if (CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr) e->listenerMask = mask;
}

int32_t Audio_EmitterGetListenerMask(int32_t index) {
    const CAudioEmitter* e = Audio_IsActive() ? EmitterAt(index) : nullptr;
    return e ? e->listenerMask : 1;
}

namespace {
int32_t FalloffLibraryModel() {
    return g_Engine.falloffModel >= 0 && g_Engine.falloffModel <= 6 ? kFalloffModels[g_Engine.falloffModel] : AL_NONE;
}
}  // namespace

int32_t Audio_PlaySound(int32_t index, int32_t soundId, int32_t loop, double priority) {
    if (!Audio_IsActive()) return -1;
    if (const int err = alGetError()) MainConsole()->Output("Error prior to playing sample 2 %d\n", err);
    if (index < 0 || size_t(index) >= g_Engine.emitters.size()) return -1;
    CAudioEmitter* e = g_Engine.emitters[size_t(index)];
    if (!e || !e->active) {
        MainConsole()->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", index);
        return -1;
    }
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        MainConsole()->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupReady(soundId, sound)) return 0;
    CAudioVoice* v = Audio_AllocVoice(soundId, float(priority));
    if (!v) return -1;
    TakeVoice(v, soundId, loop > 0 ? 1 : 0, float(priority), e->listenerMask);
    e->AddVoice(v);
    if (const int err = alGetError()) MainConsole()->Output("Error prior to playing sample %d\n", err);
    const int s = VoiceSource(v);
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    alSourcef(s, AL_MAX_DISTANCE, e->maxDistance);
    alSourcei(s, AL_DISTANCE_MODEL, FalloffLibraryModel());
    alSourcef(s, AL_GAIN, sound->gain * e->gain);
    alSourcef(s, AL_PITCH, e->pitch * sound->pitch);
    alSourcef(s, AL_REFERENCE_DISTANCE, e->referenceDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, e->factor);
    alSource3f(s, AL_POSITION, e->position[0], e->position[1], e->position[2]);
    alSource3f(s, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
    const bool started = Audio_StartVoice(sound, v);
    if (const int err = alGetError()) MainConsole()->Output("Error playing sample %d\n", err);
    if (!started && v->emitter) v->emitter->RemoveVoice(v);
    return started ? v->voiceId : -1;
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, double priority) {
    if (!Audio_IsActive()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        MainConsole()->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupReady(soundId, sound)) return 0;
    CAudioVoice* v = Audio_AllocVoice(soundId, float(priority));
    if (!v) return -1;
    TakeVoice(v, soundId, loop > 0 ? 1 : 0, float(priority), g_Engine.defaultListenerMask);
    if (alGetError()) MainConsole()->Output("Error prior to playing sample\n");
    const int s = VoiceSource(v);
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    alSourcef(s, AL_GAIN, sound->gain);
    alSourcef(s, AL_PITCH, sound->pitch);
    if (alGetError()) MainConsole()->Output("Error setting sample buffer\n");
    alSourcef(s, AL_MAX_DISTANCE, maximum);
    alSourcei(s, AL_DISTANCE_MODEL, FalloffLibraryModel());
    if (alGetError()) MainConsole()->Output("Error playing sample\n");
    alSourcef(s, AL_REFERENCE_DISTANCE, reference);
    alSourcef(s, AL_ROLLOFF_FACTOR, factor);
    alSource3f(s, AL_POSITION, x, y, z);
    alSource3f(s, AL_VELOCITY, 0, 0, 0);
    if (alGetError()) MainConsole()->Output("Error updating sample position\n");
    return Audio_StartVoice(sound, v) ? v->voiceId : -1;
}

void Audio_SetListenerPosition(int32_t index, float x, float y, float z) {
    if (Audio_IsActive() && index == 0) g_Engine.listener.position[0] = x, g_Engine.listener.position[1] = y, g_Engine.listener.position[2] = z;
}

void Audio_SetListenerVelocity(int32_t index, float x, float y, float z) {
    if (Audio_IsActive() && index == 0) g_Engine.listener.velocity[0] = x, g_Engine.listener.velocity[1] = y, g_Engine.listener.velocity[2] = z;
}

void Audio_SetListenerOrientation(int32_t index, float ax, float ay, float az, float ux, float uy, float uz) {
    if (!Audio_IsActive() || index != 0) return;
    AudioListener& l = g_Engine.listener;
    l.at[0] = ax, l.at[1] = ay, l.at[2] = az, l.up[0] = ux, l.up[1] = uy, l.up[2] = uz;
}

void Audio_SetMasterGain(int32_t index, float gain) {
    if (!Audio_IsActive() || index != 0) return;
    g_Engine.listener.gain = std::max(gain, 0.0f);
    alListenerf(AL_GAIN, g_Engine.listener.gain);
}

float Audio_GetMasterGain(int32_t index) { return Audio_IsActive() && index == 0 ? g_Engine.listener.gain : 0.0f; }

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

void Audio_SoundSetListenerMask(int32_t voiceId, int32_t mask) {
    CAudioVoice* v = Audio_IsActive() && voiceId >= kAudioVoiceBase ? Audio_FindVoice(voiceId) : nullptr;
    if (!v) return;
    v->listenerMask = mask;
    alSourceListenerMask(VoiceSource(v), mask);
}

void Audio_SetFalloffModel(int32_t model) {
    if (!Audio_IsActive()) return;
    g_Engine.falloffModel = model;
    if (model >= 0 && model <= 6) alDistanceModel(kFalloffModels[model]);
    else MainConsole()->Output("Attempting to set audio falloff to unknown model\n");
}

int32_t Audio_GetFalloffModel() { return g_Engine.falloffModel; }

// ---- gains and pitch ----

int32_t Audio_FadeFrames(int32_t ms, int32_t fps) {
    const int32_t perFrame = std::max(1, 1000 / std::max(1, fps));
    return std::max(1, ms / perFrame);
}

namespace {
// Starts a fade of a voice's or a sound's gain toward `gain` over `ms`, or sets it at once: true when it
// changed at once (its sources then take the new gain).
template <class Target>
bool SetGainOrFade(Target* t, float gain, int32_t ms) {
    if (ms != 0) {
        const int32_t frames = Audio_FadeFrames(ms, FadeFps());
        t->fadeStep = (gain - t->gain) / float(frames);
        t->fadeFrames = frames;
        return false;
    }
    if (gain == t->gain && t->fadeFrames == 0) return false;
    t->gain = gain;
    t->fadeFrames = 0;
    return true;
}
}  // namespace

void Audio_SetVoiceGain(CAudioVoice* v, float gain, int32_t ms) {
    if (SwitchedOff() || !v) return;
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
    if (!s || !SetGainOrFade(s, gain, ms)) return;
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id && v->inUse && !v->stopping) PushVoiceGain(v);
}

void Audio_SetGroupGain(int32_t group, float gain, int32_t ms) {
    for (size_t i = 0; i < g_Engine.sounds.size(); ++i)
        if (g_Engine.sounds[i] && g_Engine.sounds[i]->group == group) Audio_SetSoundGain(int32_t(i), gain, ms);
}

void Audio_SetSoundPitch(int32_t id, float pitch) {
    if (!Audio_IsActive()) return;
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (id < kAudioVoiceBase) {
        if (CAudioSound* s = Audio_GetSound(id)) s->pitch = pitch;
        for (CAudioVoice* v : g_Engine.voices)
            if (v->soundId == id && v->inUse && !v->stopping)
                alSourcef(VoiceSource(v), AL_PITCH, pitch * (v->emitter ? v->emitter->pitch : 1.0f));
        return;
    }
    if (CAudioVoice* v = Audio_FindVoice(id)) {
        v->pitch = pitch;
        if (VoiceSource(v)) alSourcef(VoiceSource(v), AL_PITCH, pitch);
    }
}

float Audio_SoundGetGain(int32_t id) {
    if (!Audio_IsActive()) return 0.0f;
    if (id < kAudioVoiceBase) {
        const CAudioSound* s = Audio_GetSound(id);
        return s ? s->gain : 0.0f;
    }
    const CAudioVoice* v = Audio_FindVoice(id);
    return v ? v->gain : 0.0f;
}

float Audio_SoundGetPitch(int32_t id) {
    if (!Audio_IsActive()) return 1.0f;
    if (id < kAudioVoiceBase) {
        const CAudioSound* s = Audio_GetSound(id);
        return s ? s->pitch : 1.0f;
    }
    const CAudioVoice* v = Audio_FindVoice(id);
    return v ? v->pitch : 1.0f;
}

// ---- queries ----

int32_t Audio_IsNewSystem() { return NewAudioMode() && !SwitchedOff() ? 1 : 0; }

bool Audio_IsVoicePlaying(const CAudioVoice* v) {
    if (!v || !v->inUse) return false;
    const CAudioSound* s = Audio_GetSound(v->soundId);
    if (s && s->IsStreamed()) return true;
    const int state = SourceState(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsVoicePaused(const CAudioVoice* v) { return v && v->inUse && SourceState(v) == AL_PAUSED; }

bool Audio_Exists(int32_t id) {
    if (SwitchedOff()) return false;
    if (id >= kAudioVoiceBase) return Audio_IsVoicePlaying(Audio_FindVoice(id));
    if (id >= kAudioQueueBase) return true;  // queues and streams, kept as the system answers
    return id >= 0 && size_t(id) < g_Engine.sounds.size() && g_Engine.sounds[size_t(id)];
}

int32_t Audio_GetType(int32_t id) {
    const CAudioSound* s = SwitchedOff() ? nullptr : Audio_GetSound(id);
    if (!s) return -1;
    return s->streamed ? 1 : 0;
}

const char* Audio_GetName(int32_t id) {
    if (!NewAudioMode()) return "<undefined>";
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        id = v ? v->soundId : -1;
    }
    if (id >= 0 && size_t(id) < g_Engine.names.size() && g_Engine.names[size_t(id)]) return g_Engine.names[size_t(id)];
    return "<undefined>";
}

bool Audio_SoundNameAndGain(const CAudioSound* sound, const char** name, float* gain) {
    for (size_t i = 0; i < g_Engine.sounds.size(); ++i)
        if (g_Engine.sounds[i] == sound) {
            *name = i < g_Engine.names.size() && g_Engine.names[i] ? g_Engine.names[i] : "<undefined>";
            *gain = sound->gain;
            return true;
        }
    for (const CAudioSound* s : g_Engine.streams)
        if (s == sound) {
            *name = s->fileName ? s->fileName : "<undefined>";
            *gain = s->gain;
            return true;
        }
    return false;
}

void Audio_DrawDebug() {
    if (SwitchedOff()) return;
    AudioLibrary_DrawDebug();
}

void Audio_DrawSyncGroupDebug() {
    if (SwitchedOff()) return;
    Ogg_DrawSyncGroupDebug();
}

int32_t Audio_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = g_Engine.names.size(); i-- > 0;)
        if (g_Engine.names[i] && strcmp(g_Engine.names[i], name) == 0) return int32_t(i);
    return -1;
}

int32_t Audio_GetSoundCount() { return int32_t(g_Engine.names.size()); }

bool Audio_IsPlaying(int32_t id) {
    if (!Audio_IsActive()) return false;
    if (id >= kAudioVoiceBase) return Audio_IsVoicePlaying(Audio_FindVoice(id));
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id && !v->stopping && Audio_IsVoicePlaying(v)) return true;
    return false;
}

bool Audio_IsPaused(int32_t id) {
    if (!Audio_IsActive()) return false;
    if (id >= kAudioVoiceBase) return Audio_IsVoicePaused(Audio_FindVoice(id));
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id && Audio_IsVoicePaused(v)) return true;
    return false;
}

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
        if (alGetError() || bits < 8 || channels <= 0 || frequency <= 0) return -1;
        const int samples = size / channels / (bits / 8);
        s->length = float(samples) / float(frequency);
    }
    return s->length < 0 ? 0.0 : s->length;
}

double Audio_GetTrackPos(int32_t id) {
    const CAudioVoice* v = nullptr;
    if (id >= kAudioVoiceBase) v = Audio_FindVoice(id);
    else if (IsQueueId(id)) v = Audio_FindVoiceBySound(id);
    else if (id >= 0) {
        const CAudioSound* s = Audio_GetSound(id);
        return s ? s->startOffset : 0.0;
    }
    CAudioSound* s = v ? Audio_GetSound(v->soundId) : nullptr;
    if (!s) return 0.0;
    if (s->IsStreamed()) {
        if (v->stopped) return 0.0;
        if (s->sampleRate <= 0) OggStreamProbe(s);
        double pos = 0.0;
        if (s->sampleRate <= 0 || !Ogg_ChannelPosition(v->sourceIndex, &pos)) return 0.0;
        if (s->length > 0 && pos > s->length) return v->loop ? std::fmod(pos, double(s->length)) : double(s->length);
        return pos;
    }
    float seconds = 0;
    alGetSourcef(VoiceSource(v), AL_SEC_OFFSET, &seconds);
    return seconds;
}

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
    if (IsQueueId(id)) {
        MainConsole()->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    CAudioSound* s = id >= 0 ? Audio_GetSound(id) : nullptr;
    if (s && double(seconds) < Audio_GetSoundLength(id)) s->startOffset = seconds;
}

void Audio_FreeAll() {
    for (char* n : g_Engine.names) MemoryManager_Free(n);
    g_Engine.names.clear();
    DeleteSounds(g_Engine.sounds);
}

// ---- the asset readers ----

namespace {
void ReadKind(CAudioSound* s, int32_t kind) {
    if (kind < 100) s->streamed = s->compressed = kind > 0 ? 1 : 0;
    else if (kind == 100) s->streamed = s->compressed = 1;
    else if (kind == 102) s->compressed = 1;
    else if (kind == 103) s->decompressOnLoad = 1;
}

bool FormatError(const char* what) {
    MainConsole()->Output("Format error loading %s\n", what);
    return false;
}

void PrepareSound(CAudioSound* s, int32_t group) {
    if (SwitchedOff() || !s->audoEntry) return;
    if (AudioGroupTable_Count() == 0) s->group = 0;
    else if (s->group != group) return;
    // Streamed Ogg data keeps no mixer buffer; Ogg data decoded at load gets one.
    if (s->IsStreamed()) return;
    if (s->decompressOnLoad) {
        if (const int buffer = DecompressOgg(s)) s->mixerBuffer = buffer;
        return;
    }
    if (s->audoSize > 0x7FFFFFFFu) return;
    const int buffer = alBufferFromWave(s->audoEntry, int(s->audoSize));
    if (buffer != 0 && alGetError() == 0) s->mixerBuffer = buffer;
}
}  // namespace

bool Audio_Load(const ChunkContext& c) {
    QuietConsole()->Output("Audio_Load()\n");
    Audio_FreeAll();
    const AssetView file(c.file, c.fileSize);
    uint32_t count = 0;
    if (c.length < 4 || !file.U32(c.bodyOffset, &count) || uint64_t(count) * 4 > c.length - 4) return FormatError("SOND");
    // Each entry takes 36 bytes of the chunk of its own: one record behind many entries is a damaged chunk.
    ChunkClaims claims(c.length);
    claims.Claim(count + 1ull, 4);
    g_Engine.sounds.assign(count, nullptr);
    g_Engine.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        file.U32(uint64_t(c.bodyOffset) + 4 + 4ull * i, &at);
        if (at == 0) continue;
        if (!file.Holds(at, 36) || !claims.Claim(1, 36)) return FormatError("SOND");
        uint32_t w[9];
        for (int k = 0; k < 9; ++k) file.U32(uint64_t(at) + 4u * k, &w[k]);
        const char *name = nullptr, *fileName = nullptr;
        if (!file.String(w[0], &name) || !file.String(w[3], &fileName)) return FormatError("SOND");
        auto* s = new CAudioSound();
        ReadKind(s, int32_t(w[1]));
        s->fileName = String_Duplicate(fileName ? fileName : "");
        memcpy(&s->gain, &w[5], 4);
        if (!std::isfinite(s->gain)) s->gain = 1.0f;
        s->group = int32_t(w[7]);
        s->audoIndex = int32_t(w[8]);
        s->mixerBuffer = 0;
        g_Engine.sounds[i] = s;
        g_Engine.names[i] = String_Duplicate(name ? name : "");
    }
    return true;
}

bool AudioGroup_Load(const ChunkContext& c) {
    QuietConsole()->Output("AudioGroup_Load()\n");
    if (!NewAudioMode()) return true;
    const AssetView file(c.file, c.fileSize);
    uint32_t count = 0;
    if (c.length < 4 || !file.U32(c.bodyOffset, &count) || uint64_t(count) * 4 > c.length - 4) return FormatError("AGRP");
    ChunkClaims claims(c.length);
    claims.Claim(count + 1ull, 4);
    std::vector<const char*> names(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameOffset = 0;
        file.U32(uint64_t(c.bodyOffset) + 4 + 4ull * i, &at);
        if (at == 0) continue;
        if (!file.U32(at, &nameOffset) || !claims.Claim(1, 4) || !file.String(nameOffset, &names[i])) return FormatError("AGRP");
    }
    if (count > 0) AudioGroupTable_SetCount(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        if (names[i]) AudioGroupTable_SetName(int32_t(i), names[i]);
    return true;
}

bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int32_t group) {
    QuietConsole()->Output("Audio_WAVs()\n");
    std::vector<AudoEntry> entries;
    if (!Audo_ReadEntries(body, length, image, imageSize, &entries)) return false;
    for (CAudioSound* s : g_Engine.sounds) {
        if (!s) continue;
        if (AudioGroupTable_Count() == 0) s->group = 0;
        if (s->group != group) continue;
        s->audoEntry = nullptr;
        s->audoSize = 0;
        if (s->audoIndex < 0 || uint32_t(s->audoIndex) >= entries.size()) continue;
        s->audoEntry = entries[size_t(s->audoIndex)].bytes;
        s->audoSize = entries[size_t(s->audoIndex)].size;
    }
    return true;
}

bool Audio_ReadAUDO(const ChunkContext& c) {
    if (!NewAudioMode()) return true;  // the legacy table's are Wave_Init's (Waves_ReadChunk chooses)
    if (!Audio_WAVs(c.body, c.length, c.file, c.fileSize, 0)) return FormatError("AUDO");
    return true;
}

void Audio_Prepare() {
    if (!Audio_IsActive()) return;
    AudioGroupTable_CountSounds(g_Engine.sounds);
    for (CAudioSound* s : g_Engine.sounds)
        if (s) PrepareSound(s, 0);
}

void Audio_PrepareGroupSound(CAudioSound* sound, int32_t group) {
    if (sound) PrepareSound(sound, group);
}

void Audio_ReleaseGroupData(int32_t group) {
    for (CAudioSound* s : g_Engine.sounds) {
        if (!s || s->group != group) continue;
        if (s->mixerBuffer > 0 && alIsBuffer(s->mixerBuffer)) alDeleteBuffers(1, &s->mixerBuffer);
        s->mixerBuffer = 0;
        s->audoEntry = nullptr;
        s->audoSize = 0;
    }
}

// ---- buffer sounds and play queues ----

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
    rate = std::clamp(rate, 1000, 48000);
    if (kind < 0 || kind > 2) {
        Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    offset = std::max(offset, 0);
    if (length < 0 || int64_t(offset) + length > b->UsedSize()) {
        MainConsole()->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                              offset, length);
        return -1;
    }
    if (length == 0) length = int32_t(b->UsedSize() - offset);
    const int32_t channels = kind == 1 ? 2 : 1;
    const int32_t bytes = format == 1 ? 1 : 2;
    // The library refuses a region of part frames and would leave the sound silent: refused here.
    if (length % (channels * bytes) != 0) {
        MainConsole()->Output("audio_create_buffer_sound: length %d is not a whole number of sample frames\n", length);
        return -1;
    }
    const size_t slot = FreeSlot(g_Engine.bufferSounds, 16);
    auto* s = new CAudioSound();
    g_Engine.bufferSounds[slot] = s;
    alGenBuffers(1, &s->mixerBuffer);
    CheckALError("Audio_CreateBufferSound(1)");
    const int alFormat = channels == 2 ? (bytes == 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                       : (bytes == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
    alBufferData(s->mixerBuffer, alFormat, b->Data() + offset, length, rate);
    CheckALError("Audio_CreateBufferSound(2)");
    s->channels = channels;
    s->length = float(length / (channels * bytes)) / float(rate);
    s->bufferIndex = buffer;
    s->sampleRate = 0;
    // The mixer reads the script buffer's bytes: the buffer stays while the sound exists.
    b->AddUse();
    return kAudioBufferSoundBase + int32_t(slot);
}

int32_t Audio_FreeBufferSound(int32_t id) {
    const int64_t slot = int64_t(id) - kAudioBufferSoundBase;
    if (slot < 0 || size_t(slot) >= g_Engine.bufferSounds.size() || !g_Engine.bufferSounds[size_t(slot)]) return 0;
    for (CAudioVoice* v : g_Engine.voices)
        if (v->soundId == id) Audio_StopVoice(v, true);
    CAudioSound* s = g_Engine.bufferSounds[size_t(slot)];
    if (IBuffer* b = Buffer_Get(s->bufferIndex)) b->DropUse();
    g_Engine.bufferSounds[size_t(slot)] = nullptr;
    delete s;
    return 1;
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
    const size_t slot = FreeSlot(g_Engine.queues, 1);
    auto* q = new CAudioSound();
    q->mixerBuffer = -1;
    q->length = 0;
    q->sampleRate = std::min(rate, 48000);
    q->queueFormat = format;
    q->queueKind = kind;
    q->isQueue = 1;
    g_Engine.queues[slot] = q;
    const int32_t id = kAudioQueueBase + int32_t(slot);
    MainConsole()->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length) {
    if (!Audio_IsActive()) return -1;
    CAudioSound* q = IsQueueId(queueId) ? Audio_GetSound(queueId) : nullptr;
    if (!q) {
        MainConsole()->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int32_t soundId = Audio_CreateBufferSound(buffer, q->queueFormat, q->sampleRate, offset, length, q->queueKind);
    CAudioSound* s = Audio_GetSound(soundId);
    if (!s) {
        MainConsole()->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    if (!q->queueVoice) {
        CAudioVoice* v = Audio_AllocVoice(queueId, 10.0f);
        if (!v) {
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        TakeVoice(v, queueId, 0, 10.0f, g_Engine.defaultListenerMask);
        const int src = VoiceSource(v);
        alSourcef(src, AL_MAX_DISTANCE, kDefaultMaxDistance);
        alSourcef(src, AL_GAIN, q->gain);
        alSourcef(src, AL_PITCH, q->pitch);
        alSourcei(src, AL_SOURCE_RELATIVE, 1);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
        q->queueVoice = v;
    }
    if (s->mixerBuffer > 0) {
        alSourceQueueBuffers(VoiceSource(q->queueVoice), 1, &s->mixerBuffer);
        if (alGetError()) MainConsole()->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        alSourcei(VoiceSource(q->queueVoice), AL_LOOPING, 0);
    }
    if (alGetError()) MainConsole()->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return q->queueVoice->voiceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId) {
    const int64_t slot = int64_t(queueId) - kAudioQueueBase;
    if (slot < 0 || size_t(slot) >= g_Engine.queues.size() || !g_Engine.queues[size_t(slot)]) return 0;
    CAudioSound* q = g_Engine.queues[size_t(slot)];
    if (CAudioVoice* v = q->queueVoice) {
        const int src = VoiceSource(v);
        alSourcePlay(src);
        alSourceStop(src);
        int processed = 0;
        alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
        for (int i = 0; i < processed; ++i) PostQueueEvent(queueId, UnqueueOne(src), true);
        Audio_StopVoice(v, true);
    }
    g_Engine.queues[size_t(slot)] = nullptr;
    delete q;
    return 1;
}

// ---- streams and sync groups ----

int32_t Audio_CreateStream(const char* name) {
    if (!name) name = "";
    std::string path;
    const bool found = (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(name, &path)) ||
                       (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(name, &path));
    if (!found) {
        MainConsole()->Output("audio_create_stream : could not file file '%s'\n", name);
        return -1;
    }
    const size_t slot = FreeSlot(g_Engine.streams, 1);
    auto* s = new CAudioSound();
    s->fileName = String_Duplicate(path.c_str());
    s->resolvedPath = String_Duplicate(path.c_str());
    s->streamed = s->compressed = 1;
    s->mixerBuffer = 0;
    s->channels = 1;
    s->length = 0.0f;  // known once the stream's header is read
    g_Engine.streams[slot] = s;
    const int32_t id = kAudioStreamBase + int32_t(slot);
    MainConsole()->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (id < kAudioStreamBase || id >= kAudioVoiceBase) {
        MainConsole()->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    const size_t slot = size_t(id - kAudioStreamBase);
    CAudioSound* s = slot < g_Engine.streams.size() ? g_Engine.streams[slot] : nullptr;
    if (!s || s->destroyed) return -1;
    for (CAudioVoice* v : g_Engine.voices)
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

void Audio_SetSyncGroupDebug(int32_t group) {
    Ogg_SetDebugGroup(group);
    DebugOverlay_SetFlag(OVERLAY_SYNC_GROUP, group != -1);
}
